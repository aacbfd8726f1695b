#include "mail_sender/MailMain.h"

#include <cstdio>
#include <cstring>

#include "foundation/SetupFile.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "mail_sender/MailParm.h"
#include "mail_sender/MailSend.h"
#include "mail_sender/SendLog.h"
#include "platform/Ascii.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/TextFile.h"

namespace mail_sender {
namespace {

// Cuts the folder before its first "/Home/vk" (letters without regard to case).
std::string RootOfFolder(const std::string& folder) {
  std::string folded = platform::FoldAsciiText(folder);
  size_t pos = folded.find("/home/vk");
  if (pos == std::string::npos) return folder;
  return folder.substr(0, pos);
}

// A path a caller passed: absolute as given, relative below the current folder.
std::string CallerPath(const std::string& path) {
  std::string out;
  if (!platform::ResolveCallerPath(".", path, out)) return std::string();
  return out;
}

void WriteResult(TressikRun& run, const std::string& line) {
  if (!run.hasResultFile || !run.resultFile.IsOpen()) return;
  // An answer that cannot be written is traced: the caller finds no line.
  if (!run.resultFile.WriteLine(line) || !run.resultFile.Flush())
    run.Log("Cannot Write " + run.resultPath);
}

// A message as the answer's line, which the front end shows in a page: the values in it (a
// nickname, an address, a path, the mail server's reply) are text there.
void WriteMessage(TressikRun& run, const std::string& message) {
  WriteResult(run, foundation::EscapeHtml(message));
}

}  // namespace

std::string ProgramFolderFor(const char* argv0) {
  std::string a = argv0 ? argv0 : "";
  size_t slash = a.rfind('/');
  if (slash == std::string::npos) return platform::ProgramFolder();
  std::string folder = slash == 0 ? "/" : a.substr(0, slash);
  if (folder[0] != '/') {
    while (folder.compare(0, 2, "./") == 0) folder.erase(0, 2);
    if (folder == ".") folder.clear();
    std::string cwd = platform::CurrentFolder();
    if (!cwd.empty()) folder = folder.empty() ? cwd : cwd + "/" + folder;
  }
  return folder;
}

void SetArguments(TressikRun& run, int argc, char** argv) {
  run.params.assign(argv, argv + argc);
  run.programFolder = ProgramFolderFor(argc > 0 ? argv[0] : nullptr);
}

void BlankPasswordArgument(int argc, char** argv) {
  // Relay mode: argument 6 carries the sender's password. Once copied, its bytes in the
  // process's own argument memory become blanks, so the process list no longer shows it.
  if (argc <= 6 || std::strcmp(argv[3], ".tmp") == 0) return;
  std::memset(argv[6], ' ', std::strlen(argv[6]));
}

bool ReadSystemSetup(TressikRun& run, int logMode, const std::string& logName,
                     std::string& message) {
  run.root = RootOfFolder(run.programFolder);
  std::string setupPath = platform::JoinPath(run.programFolder, "SetupX.dat");
  foundation::SetupValues setup;
  switch (setup.Read(setupPath, foundation::SetupParse::RestOfLine)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      message = "システム設定ファイルが見つかりません　" + setupPath;
      return false;
    case platform::FileAnswer::Failed:
      // There and unreadable: no setting (the server's port among them) may fall back to its
      // default, so the job answers this instead of running.
      message = "Cannot Read : " + setupPath;
      run.setupUnread = message;
      return false;
  }
  run.host = setup.Get("HOST");
  run.cgiPath = setup.Get("CGIPATH");
  run.sysUser = setup.Get("SYSUSER");
  run.pgmEntry = setup.Get("PGMENTRY");
  run.smtpHost = setup.Get("SMTP_HOST");
  run.smtpUser = setup.Get("SMTP_USER");
  run.smtpFrom = setup.Get("SMTP_FROM");
  // Settings of this implementation: the server's port, the timeout of one SMTP exchange step
  // (seconds), and the one-byte key of scrambled member passwords (decimal, or hex as 0x..).
  int port = foundation::StrToIntDef(setup.Get("SMTP_PORT"), 25);
  run.smtpPort = (port > 0 && port < 65536) ? port : 25;
  int timeout = foundation::StrToIntDef(setup.Get("SMTP_TIMEOUT"), 30);
  run.smtpTimeoutMs = (timeout > 0 ? timeout : 30) * 1000L;
  std::string key = setup.Get("MEMBER_PASS_KEY");
  long keyValue = kDefaultPasswordKey;
  if (!key.empty()) {
    char* end = nullptr;
    long v = std::strtol(key.c_str(), &end, 0);
    if (end && *end == '\0' && v >= 0 && v <= 255) keyValue = v;
  }
  run.passwordKey = static_cast<unsigned char>(keyValue);

  if (!run.log.LogOpen(logMode, platform::JoinPath(run.root, "LOG/" + logName)) &&
      run.showStatus)
    run.showStatus("ERROR LOGINIT");
  run.Log(setupPath);
  run.Log("HOST_ROOT : " + run.host);
  run.Log("SYS_ROOT  : " + run.root);
  run.Log("CGI_ROOT  : " + run.cgiPath);
  run.Log("PGM_ENTRY : " + run.pgmEntry);
  run.Log("kanri_site: " + run.sysUser);
  run.Log("SMTP_HOST : " + run.smtpHost);
  run.Log("SMTP_USER : " + run.smtpUser);
  run.Log("SMTP_FROM : " + run.smtpFrom);
  run.Log(Format("SMTP_PORT : %d", run.smtpPort));
  return true;
}

void TerminateShori(TressikRun& run, const std::string& message) {
  if (run.glOnline) return;
  if (run.hasResultFile) run.resultFile.Close();
  StatusOut(run, "TerminateShori " + message);
  run.log.LogClose();
  // Only the body file named by the program's own arguments is the caller's to lose: a path
  // from a parameter file line is never deleted.
  if (!run.ownBodyFile.empty()) platform::RemoveFile(run.ownBodyFile);
  if (run.setExitTimer) run.setExitTimer(500);
}

namespace {

// Transfer mode: the batch of a mail list or of every member; the body and parameter files are
// named by a plain base name inside the caller's exchange folder. False when the run ended here.
bool TakeTransferArguments(TressikRun& run, std::string& command, std::string& parmFile,
                           std::string& message) {
  run.Log("メール転送");
  run.gamenLevel = foundation::StrToIntDef(run.Param(7), 9);
  run.kyokafld = foundation::StrToIntDef(run.Param(5), 0);
  if (run.kyokafld != 0) run.Log("許可フィールド： " + run.Param(5));
  run.arMailField.clear();
  if (!run.Param(6).empty()) {
    std::string fields = run.Param(6) + ";";
    run.Log("ＭＡＩＬフィールド： " + fields);
    while (!fields.empty()) {
      std::string piece = foundation::NextField(fields, ";");
      if (piece.empty() || piece == "0") continue;
      run.arMailField.push_back(piece);
      run.Log(Format("arMailField[%d]:%s", run.ctMailField() - 1, piece.c_str()));
    }
  }
  // The exchange files are named by a plain base name inside the exchange folder: an absolute
  // or nested one would name (and at the end delete) a file elsewhere.
  if (!platform::IsPlainName(run.Param(2))) {
    message = "Invalid base name : " + run.Param(2);
    run.Log(message);
    TerminateShori(run, message);
    return false;
  }
  std::string folder = CallerPath(run.Param(1));
  if (run.Param(5) != ".htm") {
    std::string body;
    if (!folder.empty() && platform::ResolveCallerPath(folder, run.Param(2) + run.Param(3), body)) {
      // The body file is deleted at the end of the run: only one below the installation's root
      // is the caller's exchange file to lose.
      if (platform::FileExists(body) && !platform::LiesBelow(run.root, body)) {
        message = "Invalid body file : " + body;
        run.Log(message);
        TerminateShori(run, message);
        return false;
      }
      run.arSMTP[smtp_slot::BodyFile] = body;
      run.ownBodyFile = body;
    }
    run.Log("送信内容:" + run.arSMTP[smtp_slot::BodyFile]);
  } else {
    run.Log("HTMLファイル送信");
  }
  if (!folder.empty()) platform::ResolveCallerPath(folder, run.Param(2) + run.Param(4), parmFile);
  run.Log("parmfile :" + parmFile);
  if (run.Param(8).find("#ALL") != std::string::npos) {
    run.Log("一斉連絡:" + run.Param(8));
    command = "#ALL";
  } else {
    command = "SEND";
  }
  return true;
}

// The refusal of a transfer whose parameter file names a file that leaves its folder: a body
// file (line 10) or a mail list (the To, CC or BCC line naming a file) given by a relative name
// must lie below the current folder it is read from. Empty when every name may be used.
std::string TransferNameRefusal(const TressikRun& run) {
  std::string resolved;
  const std::string& body = run.arSMTP[smtp_slot::BodyFile];
  if (!body.empty() && !platform::ResolveCallerPath(".", body, resolved))
    return "Invalid body file : " + body;
  for (int slot : {smtp_slot::To, smtp_slot::Cc, smtp_slot::Bcc}) {
    const std::string& list = run.arSMTP[slot];
    if (!list.empty() && platform::FileExists(list) &&
        !platform::ResolveCallerPath(".", list, resolved))
      return "Invalid mail list : " + list;
  }
  return std::string();
}

// Relay mode: one mail to one member; the answer goes into the result file of argument 1.
void TakeRelayArguments(TressikRun& run, std::string& command, std::string& parmFile) {
  run.Log("取次メール");
  run.resultPath = CallerPath(run.Param(1));
  parmFile = CallerPath(run.Param(2));
  run.siteUser = run.Param(3);
  command = run.Param(4);
}

// The mail job once its arguments are taken: the parameter file, the recipients, the sending
// and the answer.
void RunMailJob(TressikRun& run, const std::string& command, const std::string& parmFile,
                std::string& message) {
  run.glCommand = command;
  run.Log("glCommand: " + command);
  if (command == "PASSWORD" && !run.Param(6).empty()) {
    run.siteUser = run.Param(6);
    run.Log("sys_user =>" + run.siteUser);
  }
  bool batchCommand = command == "SEND" || command == "#ALL";
  if (!batchCommand) {
    if (run.resultPath.empty() ||
        !run.resultFile.Open(run.resultPath, platform::OpenMode::Answer)) {
      run.Log("Cannot Create " + run.resultPath);
      return;  // no answer can be given; the job is abandoned
    }
    run.hasResultFile = true;
  }

  if (!run.setupUnread.empty()) {
    // Nothing is read, sent or deleted without the settings.
    message = run.setupUnread;
    run.Log(message);
    WriteMessage(run, message);
    run.ownBodyFile.clear();
    TerminateShori(run, message);
    return;
  }

  switch (ReadParm(run, parmFile, message)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      // A missing parameter file is logged and the job goes on.
      run.Log(message);
      break;
    case platform::FileAnswer::Failed:
      // One that is there but cannot be had (its writer still holds it, no permission, a
      // failed read) ends the job with its message as the answer: a mail built from nothing
      // would go out without its subject and body. The caller's body file stays, for the job
      // has not run.
      run.Log(message);
      WriteMessage(run, message);
      run.ownBodyFile.clear();
      TerminateShori(run, message);
      return;
  }

  std::string recipient;
  if (batchCommand) {
    const std::string refusal = TransferNameRefusal(run);
    if (!refusal.empty()) {
      // Nothing is read, sent or deleted.
      run.Log(refusal);
      run.ownBodyFile.clear();
      TerminateShori(run, refusal);
      return;
    }
    recipient = run.arSMTP[smtp_slot::To];
    run.Log("maillist:" + recipient);
    run.siteUser = run.arSMTP[smtp_slot::User];
    run.Log("sys_user:" + run.siteUser);
    std::string bodyMessage, textMessage;
    const std::string& bodyFile = run.arSMTP[smtp_slot::BodyFile];
    // A body or administrator's text that is there and could not be read is no mail to send:
    // nothing goes out and the caller's files stay.
    const bool bodyFailed = GetSoushinFile(run, bodyFile, bodyMessage) == platform::FileAnswer::Failed;
    const bool textFailed = GetKanrishaFile(run, bodyFile, textMessage) == platform::FileAnswer::Failed;
    if (bodyFailed || textFailed) {
      run.ownBodyFile.clear();
      TerminateShori(run, bodyFailed ? bodyMessage : textMessage);
      return;
    }
  } else {
    bool ok = CheckDataBase(run, command, recipient, message);
    // A relay mail goes to exactly one member address, never to a list or a file.
    if (ok && !IsOneMailAddress(recipient)) {
      message = "Invalid To アドレス";
      ok = false;
    }
    if (!ok) {
      run.Log(message);
      WriteMessage(run, message);
      TerminateShori(run, message);
      return;
    }
    run.Log("ok(checkdatabase");
  }
  run.glOnline = false;

  if (run.arSMTP[smtp_slot::Origin] == "ORG") {
    run.Log("ORG指定 MbSiteは参照しない");
  } else {
    std::string mbMessage;
    if (!ReadMbSettei(run, run.siteUser, mbMessage)) {
      run.Log(mbMessage);
      // Options that are there and cannot be read would send with other mail settings than the
      // site's: the relay answers the failure instead.
      if (mbMessage.rfind("Cannot Read : ", 0) == 0) {
        WriteMessage(run, mbMessage);
        TerminateShori(run, mbMessage);
        return;
      }
    }
  }

  bool raised = false;
  bool ok = SoushinShori(run, recipient, message, raised);
  if (raised) {
    run.Log("★ERROR(SoushinShori)");
    WriteResult(run, "ERROR（メール送信）");
    std::string logMessage;
    if (!MakeSoushinLog(run, false, 0, 1, logMessage, "", run.glCommand)) run.Log(logMessage);
  } else if (ok) {
    run.Log(" OK 送信処理");
    WriteResult(run, "OK(PGM)");
  } else {
    run.Log("Error SoushinShori");
    WriteMessage(run, message);
  }
  run.Log("終了。。。。");
  TerminateShori(run, message);
}

}  // namespace

void MainShori(TressikRun& run) {
  if (run.setExitTimer) run.setExitTimer(30000);
  std::string message;
  ReadSystemSetup(run, 1, "Tressik.log", message);
  run.Log("   Start Tressik.exe  " + run.root);

  if (run.ParamCount() < 2) {
    run.Log(" glOnline");
    run.glOnline = true;
    return;
  }
  bool transfer = run.Param(3) == ".tmp";
  for (size_t i = 1; i <= run.ParamCount(); ++i)
    run.Log(Format("Param[%d]:%s", static_cast<int>(i),
                   (!transfer && i == 6) ? "" : run.Param(i).c_str()));

  std::string command, parmFile;
  if (transfer) {
    if (!TakeTransferArguments(run, command, parmFile, message)) return;
  } else {
    TakeRelayArguments(run, command, parmFile);
  }
  RunMailJob(run, command, parmFile, message);
}

int RunBatch(int argc, char** argv) {
  TressikRun run;
  SetArguments(run, argc, argv);
  BlankPasswordArgument(argc, argv);
  if (!platform::EnterInstallation("Tressik", RootOfFolder(run.programFolder))) return 1;
  MainShori(run);
  // Relay and transfer runs end as soon as their job is done; the window's half-second exit
  // timer has nothing to wait for here.
  if (run.hasResultFile) run.resultFile.Close();
  run.log.LogClose();
  return 0;
}

namespace {

// A run that cannot show its window says so on standard error and in its log, and ends.
int WindowUnavailable(int argc, char** argv, const std::string& line) {
  TressikRun run;
  SetArguments(run, argc, argv);
  std::string message;
  ReadSystemSetup(run, 1, "Tressik.log", message);
  run.Log("   Start Tressik.exe  " + run.root);
  run.Log(line);
  run.log.LogClose();
  std::fprintf(stderr, "%s\n", line.c_str());
  return 0;
}

}  // namespace

int RunWindowMode(int argc, char** argv) {
  if (!platform::EnterInstallation("Tressik", RootOfFolder(ProgramFolderFor(argc > 0 ? argv[0] : nullptr))))
    return 1;
  if (!platform::DisplayAvailable())
    return WindowUnavailable(argc, argv,
                             "no display: the window of Tressik cannot open (DISPLAY is not set)");
  std::string module = platform::JoinPath(platform::ProgramFolder(), "TressikWindow.so"), error;
  int result = 0;
  if (!platform::RunModuleEntry(module, "TressikWindowMain", argc, argv, result, error))
    return WindowUnavailable(argc, argv, "the window of Tressik cannot open: " + error);
  return 0;
}

}  // namespace mail_sender
