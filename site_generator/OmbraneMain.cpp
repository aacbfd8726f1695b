#include "site_generator/OmbraneMain.h"
#include "site_generator/SiteFields.h"

#include <cerrno>
#include <exception>
#include <optional>

#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "platform/Clock.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/TextFile.h"
#include "site_generator/BBSSetup.h"
#include "site_generator/EntryCommands.h"
#include "site_generator/Renkei.h"
#include "site_generator/SiteCommands.h"
#include "site_generator/SiteConfirm.h"
#include "site_generator/SiteGenerate.h"
#include "site_generator/SiteRegisters.h"
#include "site_generator/SiteSettei.h"
#include "site_generator/SiteTables.h"
#include "site_generator/TrackBack.h"

namespace site_generator {
namespace {

// The one site whose numbered sites are named with the prefix "Fc" instead of the settings'
// prefix: a command on it, or one that names it as its model site, numbers under "Fc".
constexpr const char* kFcModelSite = "ns0011";

constexpr const char* kOk = "OK(PGM)";
constexpr const char* kNg = "<!----- NG(PGM) ----->";

bool Holds(const std::string& text, const char* sub) {
  return foundation::jFind(sub, text) != std::string::npos;
}
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool OneOf(const std::string& command, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (command == w) return true;
  return false;
}

// Commands after which new items are reposted to linked sites.
bool Reposts(const std::string& command) {
  return command == "UpSite18" || command == "Whats" || Holds(command, "Column");
}

// The answer is what the caller waits for: a result file that another process holds for a
// moment (a caller still reading the last answer) is waited for as a held file is; any other
// failure to create it ends the run at once.
bool OpenResultFile(OmbraneRun& r) {
  std::string path;
  if (!platform::ResolveCallerPath(".", r.arg[kArgResultFile], path)) return false;
  for (int attempt = 1;; ++attempt) {
    int error = 0;
    if (r.resultFile.Open(path, platform::OpenMode::Answer, &error)) return true;
    if (error != EWOULDBLOCK || attempt == platform::kHoldAttempts) {
      r.Log("Cannot Create : " + path);
      return false;
    }
    platform::SleepMs(platform::kHoldPauseMs);
  }
}

// Closes the result file. When its lines could not all be written (a full disk, an error of
// the device), the answer is written once more from the start, so the caller still gets it
// whole; each failure goes to the log, which is closed last.
void Finish(OmbraneRun& r) {
  if (r.resultFile.IsOpen()) {
    const std::string path = r.resultFile.Path();
    if (!r.resultFile.Close()) {
      r.Log("Cannot Write : " + path);
      platform::TextFile again;
      bool written = again.Open(path, platform::OpenMode::Answer) && again.Write(r.resultText);
      written = again.Close() && written;
      r.Log(written ? "result written again : " + path : "Cannot Write : " + path);
    }
  }
  r.log.LogClose();
}

// A site user from the arguments becomes a folder name: it must be a plain name.
bool CheckSiteUserArgument(OmbraneRun& r, std::string& message) {
  const std::string& name = r.arg[kArgSiteKey].empty() ? r.arg[kArgAdminUser] : r.arg[kArgSiteKey];
  if (platform::IsPlainName(name)) return true;
  message = "サイトユーザー名が不正です : " + foundation::EscapeHtml(name);
  r.Log(message);
  return false;
}

}  // namespace

bool PerformMain(OmbraneRun& r, const std::string& parameterFile, const std::string& command,
                 const std::string& intext, const std::string& extra6, std::string& message) {
  (void)parameterFile;  // not read by these commands
  r.Log(".PerformMain :" + command);
  r.Log("sitetype:" + extra6);
  if (command != "CM_END" && command != "LIST" && command != "CM_GEN") return true;
  try {
    if (!KakuninList(r, command, "dm", intext, message)) return false;
    if (command == "CM_END") return DisplayList(r, intext, message);
    if (command == "LIST") return false;
    // CM_GEN
    if (!r.blKeyFound) {
      // Never build a site from a record that is not there (it would have empty passwords).
      message = "サイト生成不可 （該当なし）: " + foundation::EscapeHtml(intext);
      r.Log(message);
      return false;
    }
    r.Log("newip:" + extra6);
    r.Log("oldip:" + r.ArSite[site_field::ClientAddress]);
    bool operatorTool = extra6 == "127.0.0.1";
    if (extra6.empty() || (extra6 != r.ArSite[site_field::ClientAddress] && !operatorTool)) {
      message = "<Font color=red>エラー(端末属性アンマッチ）</font>";
      AddPgmEntryLine(r, message);
      std::string tableMessage;
      DisplayList(r, intext, tableMessage);
      message.clear();
      return false;
    }
    r.ArSite[site_field::Heading] = r.ArSite[site_field::SiteName];
    r.Log("サイト名称コピー");
    r.ArSite[site_field::AdminMenuPosition] = "上部";
    return Generate(r, true, intext, message);
  } catch (const std::exception&) {
    r.Log("ERROR (PerformMain)");
    return false;
  }
}

bool DispatchCommand(OmbraneRun& r, bool& stop) {
  const std::string& c = r.command;
  std::string& m = r.message;
  const std::string &P2 = r.arg[kArgParmFile], &P5 = r.arg[kArgSiteKey], &P6 = r.arg[kArgExtra], &P7 = r.arg[kArgGroupPassword];
  stop = false;
  if (c == "CM_12") return CheckSiteType(r, P6, r.intext, m);
  if (OneOf(c, {"UpSite52", "UpDesign", "UpSiteJouhou", "Narabi", "PhotoMenu", "UpSite20",
                "UpSite54"}) ||
      StartsWith(c, "Mb"))
    return UpdateSiteInfo(r, r.curUser, m);
  static constexpr struct {
    const char* command;
    std::int16_t kind;
  } kBBSCommands[] = {{"UpBBSSimple", 0}, {"UpBBSRes", 1},   {"UpBBSIcon", 2},
                      {"UpBBSTree", 4},   {"UpBBSGazou", 3}, {"UpBBSMulti", 5}};
  for (const auto& b : kBBSCommands)
    if (c == b.command) return ChangeBBSSettei(r, b.kind, r.curUser, m);
  if (c == "UpBBSSet") return AllBBSSet(r, true, r.curUser, m);
  if (c == "UpMember") return MemberSet(r, true, r.curUser, m);
  if (c == "UpCGI") return CGISetup(r, true, r.curUser, m);
  if (c == "UpMemNew") return NewMemberShori(r, r.curUser, m);
  if (c == "Gyouji" || Holds(c, "Column") || c == "Whats")
    return GeneralMakeStartPage(r, r.curUser, m);
  if (c == "BBSProtect") {
    r.curbbsno = static_cast<std::int16_t>(ToNumber(P6, 1) - 1);
    return ChangeBBSSettei(r, r.curbbsno, r.curUser, m);
  }
  if (c == "SiteType") return ModelSiteCopy(r, r.curUser, m);
  if (c == "TopMenu") return AddTopMenu(r, r.curUser, m);
  if (c == "About") {
    r.curUser = r.sys_user;
    r.intext = r.sys_user;
    return AboutSiteInfo(r, r.curUser, P2, P5, m);
  }
  if (c == "CM_20") return SetKanrishaInfo(r, P6, P7, m);
  std::vector<std::string> list;
  if (c == "CM_30") return SetDefaultNinshou(r, P5, list, m);
  if (c == "CM_40") return SetMemberInfo(r, P5, m);
  if (c == "CM_50") {
    // The default group keys, then the site's record: a change of the record that fails puts
    // the keys back as they were, so the two files never tell of two different changes.
    GroupKeysBefore keys;
    if (!KeepGroupKeys(r, P5, keys)) return false;
    SetDefaultNinshou(r, P5, list, m);
    const bool started = SetStartControl(r, P2, P6, m);
    if (!started || r.Faulted()) PutBackGroupKeys(r, keys);
    return started;
  }
  if (c == "CM_54") return CheckStartBBS(r, P2, m);
  if (c == "MkSite58") return YobidashiNinshou(r, P5, P6, m);
  if (c == "MemNew") return MemberShinki(r, r.curUser, P5, m);
  if (c == "CM_60") return SetBBSInit(r, m);
  if (c == "CM_80") return CheckNinshouGroup(r, 2, P5, list, m);
  if (c == "CM_84") return SetNinshouCGI(r, m);
  if (c == "CM_START") {
    if (!KakuninList(r, "CM_NOCHECK", "dm", r.intext, m)) {
      stop = true;
      return false;
    }
    return SiteNumberSetup(r, P5, "dm", m);
  }
  if (c == "RSS") {
    if (!KakuninList(r, "RSS", P5, "0001", m)) stop = true;
    return false;  // the feeds are the answer; the status line stays NG
  }
  return PerformMain(r, P2, c, P5, P6, m);
}

int OmbraneMain(int argc, char** argv) {
  OmbraneRun r;
  for (int i = kArgResultFile; i < kArgCount; ++i) r.arg[i] = i < argc ? argv[i] : "";
  r.arPath[0] = platform::RootFromResultFile(r.arg[kArgResultFile]);
  if (!platform::EnterInstallation("Ombrane", r.Root())) return 1;
  r.log.LogOpen(1, r.Root() + "/Log/Ombrane.log");
  for (int i = 1; i < argc; ++i) {
    if (i == kArgGroupPassword && r.arg[kArgCommand] == "CM_20") continue;
    r.LogF("Param[%d]:%s", i, argv[i]);
  }

  if (!CheckSiteUserArgument(r, r.message)) {
    // Nothing is built from a name that could leave its folder; the caller gets the reason.
    if (OpenResultFile(r)) {
      r.ResultWriteLine(kNg);
      r.ResultWriteLine(r.message);
    }
    Finish(r);
    return 0;
  }

  // One step until the command begins: the site's level, settings and member-site record are
  // asked for in the same folders, read once for all of them.
  std::optional<platform::ListingStep> startup(std::in_place);
  std::string stepMessage;
  if (!GetSiteuserLevel(r, r.arg[kArgSiteKey], stepMessage)) r.Log(stepMessage);
  r.sys_user = "dm";
  try {
    stepMessage.clear();
    if (!ReadSetteiFile(r, r.arg[kArgSiteKey], stepMessage)) {
      r.Log(stepMessage);
      r.user_protext = "ns";
    }
    r.LogF("intext:%s sys_user:%s", r.arg[kArgSiteKey].c_str(), r.sys_user.c_str());
    if (r.arg[kArgSiteKey] == kFcModelSite || r.arg[kArgExtra] == kFcModelSite) {
      r.user_protext = "Fc";
      r.Log("user_protect: " + r.user_protext);
    }
    if (!r.arg[kArgSiteKey].empty()) {
      r.curUser = r.arg[kArgSiteKey];
    } else {
      r.curUser = r.arg[kArgAdminUser];
      r.sys_user = r.arg[kArgAdminUser];
    }
    r.intext = r.arg[kArgSiteKey];
    r.command = r.arg[kArgCommand];
    r.LogF("command:%s; curUser:%s; intext:%s", r.command.c_str(), r.curUser.c_str(),
           r.intext.c_str());
    if (!OpenResultFile(r)) {
      Finish(r);
      return 0;
    }
    stepMessage.clear();
    ReadKakuchousettei(r, r.arg[kArgSiteKey], stepMessage);
    r.Log(stepMessage);
    if (r.command == "MbMemNew") r.command = "UpMemNew";
    else if (r.command == "UpContents") r.command = "UpCGI";
    stepMessage.clear();
    if (!GetMbSiteInfo(r, stepMessage)) r.Log(stepMessage);
    if (StartsWith(r.command, "Mb")) {
      if (r.command == "MbSiteKihon") {
        r.Log("サイト基本情報");
        r.glSiteKihon = true;
      } else if (r.command == "MbTrackBack") {
        stepMessage.clear();
        if (!MakeTrackBackEntry(r, stepMessage)) r.Log(stepMessage);
      }
      r.command = "UpDesign";
    }
    r.Log("command =====> " + r.command);
    startup.reset();
    bool stop = false;
    const bool faultedBefore = r.Faulted();
    bool result = DispatchCommand(r, stop);
    if (stop) {
      Finish(r);
      return 0;
    }
    if (r.Faulted()) {
      // A file step failed on the way: whatever the handler made of it, the command did not do
      // its whole job. A handler that failed on the very step that failed keeps its message (it
      // names that file); a file the run could not read, a failure before the command began, or
      // a handler whose message names another file (a step only refused because of the fault)
      // gets the fault itself as the answer.
      const bool namesFault = r.message.find(r.faultFile) != std::string::npos;
      if (result || r.message.empty() || r.faultIsRead || faultedBefore || !namesFault)
        r.message = r.fault;
      result = false;
    }
    r.Log(r.message);
    if (result) {
      r.Log("command:" + r.command);
      if (Reposts(r.command)) {
        std::string repostMessage;
        if (!RenkeiShori(r, r.arg[kArgParmFile], r.command, r.curUser, repostMessage)) r.Log(repostMessage);
      }
      r.ResultWriteLine(kOk);
      r.Log(kOk);
    } else {
      r.ResultWriteLine(kNg);
      r.Log("FALSE(main)");
    }
    r.ResultWriteLine(r.message);
  } catch (const std::exception&) {
    r.Log("MainERROR(TRY)");
  }
  Finish(r);
  return 0;
}

}  // namespace site_generator
