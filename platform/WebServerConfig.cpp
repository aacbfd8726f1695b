/*
 * Finds the web server's configuration file by trying three sources in order: an explicit setting,
 * a list of usual file places, and then the file that an installed server binary reports in its
 * "-V" listing. FindWebServerConfig drives the search. CompiledInWebServerConfig runs a binary
 * under a time limit and passes its output to ConfigFromVersionListing, which uses Define to pick
 * out the compiled-in values. A relative SERVER_CONFIG_FILE is placed below HTTPD_ROOT. The only
 * state kept between calls is the two static default lists.
 */
#include "platform/WebServerConfig.h"

#include "platform/Paths.h"
#include "platform/Process.h"

namespace platform {
namespace {

// Each binary's "-V" run gets at most this many milliseconds before it counts as a failure.
constexpr unsigned kVersionLimitMs = 10000;

// The quoted value of a " -D NAME=\"value\"" line of the listing.
std::string Define(const std::string& listing, const std::string& name) {
  // For name "HTTPD_ROOT" the key is -D HTTPD_ROOT=" and the text up to the next quote is
  // returned. Only the first occurrence counts, and a missing key or a missing closing quote gives
  // "".
  std::string key = "-D " + name + "=\"";
  size_t at = listing.find(key);
  if (at == std::string::npos) return std::string();
  at += key.size();
  size_t end = listing.find('"', at);
  return end == std::string::npos ? std::string() : listing.substr(at, end - at);
}

}  // namespace

const std::vector<std::string>& UsualWebServerConfigs() {
  // The list is built on the first call and kept until exit, and its order is the order in which
  // places are tried.
  static const std::vector<std::string> configs{"/etc/httpd/conf/httpd.conf",
                                                "/usr/local/apache2/conf/httpd.conf",
                                                "/etc/apache2/apache2.conf"};
  return configs;
}

const std::vector<std::string>& UsualWebServerBinaries() {
  static const std::vector<std::string> binaries{"/usr/sbin/apache2", "/usr/sbin/httpd",
                                                 "/usr/local/apache2/bin/httpd"};
  return binaries;
}

std::string ConfigFromVersionListing(const std::string& listing) {
  std::string file = Define(listing, "SERVER_CONFIG_FILE");
  // An empty result or an absolute path is returned as it is. For example, "conf/httpd.conf" with
  // HTTPD_ROOT "/etc/httpd" goes through JoinPath("/etc/httpd", "conf/httpd.conf"), and without a
  // root the relative name comes back unjoined.
  if (file.empty() || file[0] == '/') return file;
  std::string root = Define(listing, "HTTPD_ROOT");
  return root.empty() ? file : JoinPath(root, file);
}

bool CompiledInWebServerConfig(const std::string& binary, unsigned limitMs, std::string& path) {
  ProcessResult r = RunProcess(binary, {"-V"}, ProcessOptions(), limitMs);
  // A binary that did not start or ran past the limit gives false and leaves path untouched; the
  // exit status is not looked at, only the output.
  if (!r.started || r.timedOut) return false;
  path = ConfigFromVersionListing(r.output);
  return !path.empty();
}

bool FindWebServerConfig(const std::string& setting, std::string& path,
                         const std::vector<std::string>& configs, const std::vector<std::string>& binaries) {
  // A non-empty setting ends the search either way: if its file is missing the result is false,
  // and no other place is tried.
  if (!setting.empty()) {
    if (!FileExists(setting)) return false;
    path = setting;
    return true;
  }
  for (const auto& c : configs) {
    if (FileExists(c)) {
      path = c;
      return true;
    }
  }
  for (const auto& b : binaries) {
    std::string c;
    // A binary is used only when it exists, its listing names a file, and that file exists;
    // otherwise the next binary is tried, and c starts empty on each try.
    if (FileExists(b) && CompiledInWebServerConfig(b, kVersionLimitMs, c) && FileExists(c)) {
      path = c;
      return true;
    }
  }
  return false;
}

}  // namespace platform
