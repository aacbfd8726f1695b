// WebServerConfig: where the web server's configuration file is on this machine (what Windows
// finds through the local machine's registry). The operator's setting wins; without one, the
// first file that exists of the usual places, and last the file that an installed server binary
// was built to read (its SERVER_CONFIG_FILE, below HTTPD_ROOT when relative).
#pragma once
#include <string>
#include <vector>

namespace platform {

// /etc/httpd/conf/httpd.conf, /usr/local/apache2/conf/httpd.conf, /etc/apache2/apache2.conf.
const std::vector<std::string>& UsualWebServerConfigs();
// /usr/sbin/apache2, /usr/sbin/httpd, /usr/local/apache2/bin/httpd.
const std::vector<std::string>& UsualWebServerBinaries();

// The configuration file named by the "-V" listing of a server binary ("" when it names none).
std::string ConfigFromVersionListing(const std::string& listing);
// Runs "<binary> -V" (at most limitMs) and reads the configuration file it names.
bool CompiledInWebServerConfig(const std::string& binary, unsigned limitMs, std::string& path);

// The configuration file: setting when it is not empty (it must exist; nothing else is tried
// then), otherwise the first existing file of configs, then the compiled-in file of the first
// of binaries that exists and names one that exists. False when nothing is found.
bool FindWebServerConfig(const std::string& setting, std::string& path,
                         const std::vector<std::string>& configs = UsualWebServerConfigs(),
                         const std::vector<std::string>& binaries = UsualWebServerBinaries());

}  // namespace platform
