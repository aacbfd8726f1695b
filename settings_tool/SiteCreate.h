// SiteCreate: creating or regenerating a member site (its group keys and its record in the
// administration register, then Ombrane's CM_GEN, started from this program's own folder with an
// argument vector), and the list of the sites below <root>/User.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "settings_tool/ToolForm.h"

namespace settings_tool {

// How site creation asks and waits: confirm answers the overwrite question of an existing site
// (true: go on); pump lets the window breathe and shows the status text between the checks.
struct SiteRun {
  std::function<bool(const std::string& question)> confirm;
  std::function<void(const std::string& status)> pump;
  int attempts = 120;     // checks of the result file
  unsigned pauseMs = 500; // between the checks (ends early when Ombrane ends)
};

// A site ID that can name a folder, a register key and an argument: letters, digits, "_", "-".
bool ValidSiteId(const std::string& site);
// "http://<host>/Usr/<site>/".
std::string StartUrl(const ToolForm& form);
bool CheckTourokuSite(ToolContext& ctx, std::string& message);
// The settings of the passwords a new site gets (GROUP_PASS, MEMBER_PASS, ADMIN_PASS,
// MENU_GROUP_PASS, INVITE_PASS) that still hold the defaults printed in the README and the
// source, in this order.
std::vector<std::string> PublishedDefaults(const ToolForm& form);
// Whether this process may create a site: it runs as root, or as the owner of <root>/User; the
// message says why not.
bool MayCreateSites(ToolContext& ctx, std::string& message);
// <root>/User/dm/Data/<site>NsData.dat, three lines.
bool NinshouDataSakusei(ToolContext& ctx, const std::string& site, std::string& message);
// The site's record from the register's "0001" template, added or changed under its lock.
bool SakuseiMkSite(ToolContext& ctx, const std::string& site, std::string& message);
// The whole creation; "サイト作成完了" only when Ombrane's result file says "OK(PGM)". Nothing
// is written while PublishedDefaults names a setting or MayCreateSites refuses.
bool MakeSite(ToolContext& ctx, const SiteRun& run, std::string& message);

// Site list: "%-8s %s" of the folder name and field 9 of its Data/MkSite.dat.
bool ReadSiteRecord(const std::string& path, std::vector<std::string>& fields);
std::vector<std::string> ListSites(ToolContext& ctx);
// The entry of the site list "MkSite追加(&A)": one record of 56 fields, added or changed.
struct SiteEntry {
  std::string site, date, product, name, admin, comment;  // comment: lines joined by CR LF
};
bool ReadSiteEntry(ToolContext& ctx, const std::string& listEntry, SiteEntry& entry, std::string& path);
bool AddMkSite(ToolContext& ctx, const SiteEntry& entry, std::string& message);

}  // namespace settings_tool
