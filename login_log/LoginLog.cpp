#include "login_log/LoginLog.h"

#include "foundation/ParmFile.h"

#include <exception>

#include "foundation/FieldSplit.h"
#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/TextFile.h"

namespace login_log {
namespace {

constexpr int kLoginLogSlot = foundation::kOutputSlot;

// The slots whose values may reach the trace log; every other value (the password among them)
// is logged empty.
bool IsLoggedSlot(int n) { return n == 1 || n == 3 || n == 14 || n == 15 || n == 16; }

std::string Slot(const QuenloRun& run, size_t n) {
  return n < run.ArParm.size() ? run.ArParm[n] : std::string();
}

}  // namespace

bool ReadParmFile(QuenloRun& run, const std::string& path, std::string& message) {
  run.log.LogOut(".ReadParmFile : " + path);
  auto trace = [&run](int number, const std::string& value) {
    run.log.LogOut(foundation::Format("ArParm[%2.2d]:%s", number,
                                      IsLoggedSlot(number) ? foundation::jCopy(value, 1, 30).c_str() : ""));
  };
  // Quenlo answers a missing parameter file and one it could not read alike, with the message.
  if (foundation::ReadNumberedParms(path, run.ArParm, trace, message) != platform::FileAnswer::Present)
    return false;
  run.log.LogOut("End(ReadParmFile)");
  return true;
}

bool MakeLogRireki(QuenloRun& run, const std::string& siteUser, std::string& message) {
  std::string path = run.root + "/User/" + siteUser + "/Data/LoginR.dat";
  run.log.LogOut(".MakeLogRireki:" + siteUser + " " + path);
  // Five fields whatever the form held: a TAB or a line end in a value stays inside its field.
  std::string record = foundation::RegisterRecord(
      {Slot(run, 15), Slot(run, 1), Slot(run, 3), Slot(run, 14), Slot(run, 16)});
  // Through the slot's retry loop: another Quenlo that holds the file is waited out, so its
  // record and this one are both kept. A site without its Data folder is not waited for. The
  // log holds member data: a new one is for its owner and group only.
  std::string ignored;
  const bool existed = platform::FileExists(path);
  if (!platform::DirExists(platform::DirName(path)) ||
      !run.slots.OpenTextFileRetry(kLoginLogSlot, platform::OpenMode::Append, path, ignored, 0640)) {
    message = "Cannot Write:" + path;
    return false;
  }
  platform::TextFile& file = run.slots[kLoginLogSlot];
  // Buffered: the whole line goes out in one write.
  if (!file.WriteLine(record) || !file.Flush()) {
    // A log this run created and could not write its line into goes again, while the file is
    // still held (nobody else has written to it): a failed first login leaves no empty log.
    if (!existed && platform::FileSize(path) == 0) platform::RemoveFile(path);
    file.Close();
    message = "Cannot Write:" + path;
    return false;
  }
  if (!file.Close()) {
    message = "Cannot Write:" + path;
    return false;
  }
  return true;
}

int QuenloMain(const std::vector<std::string>& args) {
  QuenloRun run;
  const std::string resultPath = args.size() > 0 ? args[0] : std::string();
  const std::string parmPath = args.size() > 1 ? args[1] : std::string();
  const std::string siteUser = args.size() > 2 ? args[2] : std::string();
  run.root = platform::RootFromResultFile(resultPath);
  if (!platform::EnterInstallation("Quenlo", run.root)) return 1;
  run.log.LogOpen(1, run.root + "/Log/Quenlo.log");
  for (size_t i = 0; i < args.size(); ++i) {
    run.log.LogOut(foundation::Format("Param[%d]:%s", static_cast<int>(i + 1), args[i].c_str()));
  }
  platform::TextFile result;
  std::string resultReal;  // a relative path must stay below the current folder
  if (!platform::ResolveCallerPath(".", resultPath, resultReal) ||
      !result.Open(resultReal, platform::OpenMode::Answer)) {
    // No answer can be given and no record is written; the trace says why.
    run.log.LogOut("Cannot Create " + resultPath);
    run.log.LogClose();
    return 0;
  }
  std::string message;
  bool parmRead = false;
  if (!platform::IsPlainName(siteUser)) {
    // The site user becomes a folder name: refuse anything that could leave <root>/User.
    message = "サイトユーザー名が不正です : " + siteUser;
  } else {
    parmRead = ReadParmFile(run, parmPath, message);
  }
  if (!parmRead) {
    // The front end shows the answer in a page: the site user or path in it is text there.
    result.WriteLine("ReadParmError:" + foundation::EscapeHtml(message));
    result.Close();
    run.log.LogClose();
    return 0;
  }
  bool written = false;
  try {
    written = MakeLogRireki(run, siteUser, message);
    run.log.LogOut(message);
  } catch (const std::exception& e) {
    message = e.what();
    run.log.LogOut(std::string("ERROR:") + message);
  }
  // A login that the log could not take is answered as a failure, in the form of the answer
  // to a parameter file that cannot be read, never with the empty answer of success.
  if (!written) result.WriteLine("WriteLogError:" + foundation::EscapeHtml(message));
  result.Close();
  run.log.LogClose();
  return 0;
}

}  // namespace login_log
