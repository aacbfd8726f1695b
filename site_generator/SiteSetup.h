// SiteSetup: the folder tree of a new member site and the files it gets from the model site
// "dm" (the protection-file table), the CGI list reader, and two default files of a site
// (U-About.dat, TrSetup.dat). Registers that a site owns are copied only when it has none.
#pragma once
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

// False (with the message) when the site folder, its Data folder or Members.dat cannot be made;
// every other step only logs.
bool UserSetup(OmbraneRun& r, const std::string& siteUser, const std::string& nickname,
               std::string& message);
bool SetupUserDir(OmbraneRun& r, const std::string& siteUser, std::string& message);
// The protection-file table in two passes: the site's registers and pages with the folders,
// its entry definitions once the generation has made its own (a definition that the
// generation made from its model stays; the others are copied), so each file of the site is
// written once in a run and a failure on the way leaves it old or new, never a first draft.
enum class ProtectionPass { RegistersAndPages, Entries };
bool SetupWebProtection(OmbraneRun& r, const std::string& siteUser, ProtectionPass pass,
                        std::string& message);
bool SaveAbout(OmbraneRun& r, std::string& message);
void GetSetupData(OmbraneRun& r, const std::string& fileName, std::string& text);
bool CopyResColumn(OmbraneRun& r, const std::string& siteUser);

// One row of the protection-file table: copied from <root>/User/<source>/<folder>/<file>.
struct ProtectionFile {
  const char* source;
  const char* folder;
  const char* file;
  const char* kind;
};
inline constexpr ProtectionFile kProtectionFiles[21] = {
    {"dm", "Entry", "EditFile.ext", "M"},     {"dm", "Entry", "NsData.ext", "M"},
    {"dm", "Entry", "MemUPN.ext", "M"},       {"dm", "Entry", "LogOut.ext", "M"},
    {"dm", "Entry", "WhatsNO.ext", "M"},      {"dm", "Entry", "UpBBSSimple.ext", "M"},
    {"dm", "Entry", "UpBBSMulti.ext", "M"},   {"dm", "Entry", "UpBBSGazou.ext", "M"},
    {"dm", "Entry", "UpBBSMB.ext", "M"},      {"dm", "Entry", "UpBBSRes.ext", "M"},
    {"dm", "Entry", "UpBBSIcon.ext", "M"},    {"dm", "Entry", "RSSDoc.ext", "M"},
    {"dm", "Data", "UserLevel.dat", "M"},     {"dm", "Data", "IP.dat", "M"},
    {"dm", "Data", "BlackList.IP", "M"},      {"dm", "Data", "BBSProtect.dat", "M"},
    {"dm", "HTML", "NSBBS-I.htm", "M"},       {"dm", "HTML", "NSIconEdit.htm", "M"},
    {"dm", "HTML", "NSIconUp.htm", "M"},      {"dm", "HTML", "XmKiji.htm", "M"},
    {"ns0002", "HTML", "RSSDoc.htm", "M"},
};

}  // namespace site_generator
