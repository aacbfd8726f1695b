// Renkei: reposting of newly published items into the threads of linked sites.
#pragma once
#include <string>
#include <vector>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool RenkeiShori(OmbraneRun& r, const std::string& parameterFile, const std::string& command,
                 const std::string& siteUser, std::string& message);
// One line of the link list (fields 1 to 15, element 0 not used).
bool HaneiRenkei(OmbraneRun& r, const std::string& command, const std::string& siteUser,
                 std::vector<std::string> link, std::string& message);
bool RenkeiAdd(OmbraneRun& r, const std::string& command, const std::string& siteUser,
               const std::string& linkedSite, std::string& message,
               const std::vector<std::string>& menuRow, const std::vector<std::string>& link);
// Adds an article to the thread register <site>/Data/<thread>.dat, newest first.
bool ToukouShori(OmbraneRun& r, const std::string& siteUser, const std::string& thread,
                 const std::string& name, const std::string& title, const std::string& body,
                 std::string& message);

}  // namespace site_generator
