/*
 * Builds a member site from its record in the run's site fields: it chooses and checks the site
 * user, then sets up folders and files, writes the CGI settings, start page, settings record and
 * bulletin boards, and finally the web protection. Only the user setup, start page and settings
 * record can fail the command, through Failed; every other step's failure is logged and generation
 * goes on. One listing step spans the whole run, so each folder is read once.
 */
#include "site_generator/SiteGenerate.h"
#include "site_generator/SiteFields.h"

#include "foundation/Tag.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "site_generator/BBSSetup.h"
#include "site_generator/EntryCopy.h"
#include "site_generator/SiteSettei.h"
#include "site_generator/SiteSetup.h"
#include "site_generator/SiteTables.h"
#include "site_generator/StartPage.h"

namespace site_generator {
namespace {

// Writes the command's answer from the step name and the step's own message, logs it, and returns
// false so that a caller can end with `return Failed(...)`.
bool Failed(OmbraneRun& r, const char* step, const std::string& detail, std::string& message) {
  message = std::string("サイト生成失敗（") + step + "）: " + detail;  // detail: a message already
  r.Log(message);
  return false;
}

}  // namespace

bool Generate(OmbraneRun& r, bool reload, const std::string& siteKey, std::string& message) {
  r.Log(".Generate " + siteKey);
  std::string siteUser;
  // A numeric key is appended to user_protext: for example "dm" and key "12" give "dm12".
  // Otherwise the site's user prefix is used, and without one the current user.
  if (IsNumber(siteKey)) siteUser = r.user_protext + siteKey;
  else if (!r.ArSite[site_field::UserPrefix].empty()) siteUser = r.ArSite[site_field::UserPrefix];
  else siteUser = r.curUser;
  // The name is checked before any folder is made from it.
  if (!platform::IsPlainName(siteUser))
    return Failed(r, "サイトユーザー", "不正な名前です : " + foundation::EscapeHtml(siteUser), message);
  r.Log("kanriuser:" + r.ArSite[site_field::AdminNickname]);

  // One step: the making of the site asks its new folders and the model's about every file it
  // copies or writes, so each folder is read once for the whole of it (the folders it makes
  // are known empty when made).
  const platform::ListingStep step;
  std::string stepMessage;
  if (!UserSetup(r, siteUser, r.ArSite[site_field::AdminNickname], stepMessage))
    return Failed(r, "UserSetup", stepMessage, message);
  stepMessage.clear();
  if (!ReadErrorHTML(r, stepMessage)) r.Log(stepMessage);
  // Set whether or not the error page could be read.
  r.sErrorHTML = 1;
  r.Log("Protect.Blacklist ..... CHECK_ON");
  stepMessage.clear();
  if (!ReadCGISet(r, true, "dm", stepMessage)) r.Log(stepMessage);

  if (r.ArSite[site_field::StartUrl].empty())
    r.ArSite[site_field::StartUrl] = foundation::Format("http://%s/Usr/%s/", r.host.c_str(), r.curUser.c_str());
  if (r.ArSite[site_field::Description].empty()) r.ArSite[site_field::Description] = "サイト説明";

  stepMessage.clear();
  // A MakeCGI failure is logged only when it left a message; it never stops generation.
  if (!MakeCGI(r, r.curUser, stepMessage) && !stepMessage.empty())
    r.Log("★False(MakeCGI) " + stepMessage);
  stepMessage.clear();
  if (!MakeStartPage(r, r.curUser, stepMessage)) {
    r.Log("ERROR(MakeStartPage)" + stepMessage);
    return Failed(r, "MakeStartPage", stepMessage, message);
  }
  stepMessage.clear();
  if (!MoveSettei(r, r.curUser, stepMessage)) return Failed(r, "MoveSettei", stepMessage, message);
  stepMessage.clear();
  // Bulletin boards and web protection are best effort: their failures are only logged.
  if (!AllBBSSet(r, reload, r.curUser, stepMessage)) r.Log(stepMessage);
  stepMessage.clear();
  if (!SetupWebProtection(r, siteUser, ProtectionPass::Entries, stepMessage)) r.Log(stepMessage);

  message = "サイト生成完了";
  r.Log("end(Generate)");
  return true;
}

}  // namespace site_generator
