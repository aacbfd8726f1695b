#include "site_generator/SiteSetup.h"
#include "site_generator/SiteFields.h"

#include <cstring>

#include "foundation/FilledText.h"
#include "foundation/Tag.h"
#include "foundation/pgCommon.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/SiteRegisters.h"

namespace site_generator {
namespace {

struct SubFolder {
  const char* name;
  const char* existsLog;
};
constexpr SubFolder kSubFolders[7] = {
    {"Entry", nullptr},         {"Data", "exists :data"},  {"HTML", "exists :html"},
    {"Images", "exists :images"}, {"LOG", "exists :log   "}, {"DB", "exists :DB    "},
    {"Doc", "exists :DOC   "},
};

}  // namespace

bool SetupUserDir(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  std::string userDir = r.UserDir(siteUser);
  r.Log(".SetupUserDir   " + siteUser);
  r.Log("userdir:" + userDir);
  // One look tells whether a folder is there and makes it when it is not.
  auto made = [&](const std::string& dir) {
    bool existed = false;
    return !r.Faulted() && platform::MakeDir(dir, &existed) && !existed;
  };
  // The site's folder: there already, or made now (nothing is made once the run is faulted).
  bool there = false;
  if (r.Faulted()) {
    there = platform::DirExists(userDir);
  } else {
    bool existed = false;
    there = platform::MakeDir(userDir, &existed);
    if (!there)
      r.NoteFault("Cannot Create : " + foundation::EscapeHtml(userDir), foundation::EscapeHtml(userDir));
  }
  if (!there) {
    message = "Cannot Create : " + foundation::EscapeHtml(userDir);
    return false;
  }
  for (const SubFolder& sub : kSubFolders) {
    std::string dir = userDir + "/" + sub.name;
    if (sub.existsLog == nullptr) r.Log("dir:" + dir);
    // A subfolder that is not made now (usually because it exists) is logged; the site can do
    // without any of them but Data, so only that one fails the run.
    if (!made(dir)) {
      r.Log(sub.existsLog ? std::string(sub.existsLog) : "exists :" + dir);
      if (std::strcmp(sub.name, "Data") == 0 && !platform::DirExists(dir)) {
        message = "Cannot Create : " + foundation::EscapeHtml(dir);
        return false;
      }
    }
  }
  return true;
}

bool SetupWebProtection(OmbraneRun& r, const std::string& siteUser, ProtectionPass pass,
                        std::string& message) {
  r.Log(".SetupWebProtection ");
  // One step: each protection file is asked for in the site's folders, read once for all.
  const platform::ListingStep step;
  bool result = true;
  for (int row = 0; row < 21; ++row) {
    const ProtectionFile& p = kProtectionFiles[row];
    if ((std::strcmp(p.folder, "Entry") == 0) != (pass == ProtectionPass::Entries)) continue;
    if (std::strcmp(p.kind, "M") != 0) {
      r.LogF(" 指定外:%d:%s ", row, p.kind);
      continue;
    }
    std::string from = r.UserDir(p.source) + "/" + p.folder + "/" + p.file;
    std::string to = r.UserDir(siteUser) + "/" + p.folder + "/" + p.file;
    if (r.WroteFile(to)) {
      r.Log("made:" + to);
      continue;
    }
    // The registers a site keeps in Data (levels, address lists, blacklist, BBS protection)
    // belong to the site once it has them.
    bool siteOwned = std::strcmp(p.folder, "Data") == 0;
    if (siteOwned && platform::FileExists(to)) {
      r.Log("keep:" + to);
      continue;
    }
    if (CopyRunFile(r, from, to, false)) {
      r.Log(to);
    } else {
      message = foundation::Format("Copy不可[%d] :%s -> %s ", row,
                                    foundation::EscapeHtml(from).c_str(),
                                    foundation::EscapeHtml(to).c_str());
      r.Log(message);
      result = false;
    }
  }
  message.clear();
  r.Log("end(WebProtectiton)");
  return result;
}

bool UserSetup(OmbraneRun& r, const std::string& siteUser, const std::string& nickname,
               std::string& message) {
  r.Log(".UserSetup : " + siteUser);
  // One step: the site's folders are asked for every file that goes into them, so each is read
  // once for all of them.
  const platform::ListingStep step;
  if (!SetupUserDir(r, siteUser, message)) return false;
  r.Log("end(SetupUserDir");
  std::string stepMessage;
  if (!SetupWebProtection(r, siteUser, ProtectionPass::RegistersAndPages, stepMessage))
    r.Log(stepMessage);
  r.curUser = siteUser;
  std::string siteFolder = r.UserDir(siteUser);
  if (!WriteNinshouLogin(r, siteFolder)) r.Log("False(WriteNinshouLogin)");
  if (!WriteMemberList(r, siteFolder, nickname, message)) {
    r.Log(message);
    return false;
  }
  stepMessage.clear();
  if (!AddUserList(r, siteUser, nickname, stepMessage)) r.Log(stepMessage);
  if (!CopyMbSiteFile(r, siteUser)) r.Log("False(CopyMbSiteFile)");
  return true;
}

void GetSetupData(OmbraneRun& r, const std::string& fileName, std::string& text) {
  r.Log(".GetSetupData:" + fileName);
  std::string path = r.DataPath("dm", fileName);
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    r.Log("Cannot Read: " + path);
    return;
  }
  foundation::FilledText joined;
  for (const std::string& model : lines) {
    // The texts are HTML; the site's name and user are text in them, never searched again, and
    // escaped where the text puts them.
    foundation::FilledText line(foundation::TemplateText::FromFile(model));
    line.Replace("$SITENAME", foundation::PageValue::Text(r.ArSite[site_field::SiteName]));
    line.Replace("$SITEID", foundation::PageValue::Text(r.curUser));
    joined.Append(line);
    joined.AppendTemplate("<br>");
  }
  text = Fragment(r, joined);
}

bool SaveAbout(OmbraneRun& r, std::string& message) {
  std::string path = r.DataPath(r.curUser, "U-About.dat");
  r.Log(".SaveAbout" + path);
  if (platform::FileExists(path)) {
    r.Log("作成済み");
    return true;
  }
  std::string invitation;
  GetSetupData(r, "Shoutai.txt", invitation);
  // The texts are HTML that the about page shows; the description, the password and the name
  // stand in them as text.
  using foundation::PageValue;
  std::vector<std::string> lines = {
      RegisterRecord({"0001", Fragment(r, PageValue::Text(r.ArSite[site_field::Description]) + "")}),
      RegisterRecord({"0002", Fragment(r, "メンバー用のパスワードは  <br><br><b>" + PageValue::Text(r.memberPassword) +
                                              "</b><br><br>です")}),
      RegisterRecord({"0003", Fragment(r, "ようこそ！ 　" + PageValue::Text(r.ArSite[site_field::SiteName]) + " へ")}),
      RegisterRecord({"0004", "お疲れさまでした"}),
      RegisterRecord({"0005", invitation}),
  };
  if (!WriteSecretRegister(r, path, JoinCrlf(lines))) {
    message = "Cannot Write: " + foundation::EscapeHtml(path);
    return false;
  }
  return true;
}

bool CopyResColumn(OmbraneRun& r, const std::string& siteUser) {
  std::string path = r.DataPath(siteUser, "TrSetup.dat");
  r.Log(".CopyResColumn:" + siteUser + " " + path);
  if (platform::FileExists(path)) return true;
  std::string model = r.DataPath("dm", "TrSetup.dat");
  r.Log(model);
  return CopyRunFile(r, model, path, false);
}

}  // namespace site_generator
