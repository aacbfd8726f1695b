#include "mail_sender/SendLog.h"

#include <algorithm>

#include "foundation/FieldSplit.h"
#include "foundation/pgTextDB.h"
#include "mail_sender/MailParm.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

namespace mail_sender {
namespace {

constexpr int kDayDb = 5, kHistoryDb = 4;

struct CommandLabel {
  const char* command;
  const char* label;
};
constexpr CommandLabel kLabels[] = {
    {"KANRI", "管理用"}, {"TRANS", "転送"},   {"PASSWORD", "パスワード"}, {"Shoutai", "招待"},
    {"SEND", "送信"},    {"#ALL", "一斉連絡"},
};

}  // namespace

std::string GetCommand(TressikRun& run, const std::string& command) {
  run.Log(".GetCommand " + command);
  for (const CommandLabel& l : kLabels)
    if (command == l.command) return l.label;
  return "汎用";
}

bool GetNextNumber(TressikRun& run, const std::string& path, int wanted, int& number,
                   bool& found) {
  foundation::RegisterNumbers numbers;
  const bool read = foundation::ReadRegisterNumbers(run.files, path, wanted, numbers);
  number = numbers.next;
  found = numbers.found;
  return read;
}

bool MakeSoushinLog(TressikRun& run, bool success, int sent, int failed, std::string& message,
                    const std::string& site, const std::string& command) {
  std::string user = site.empty() ? run.siteUser : site;
  run.Log(".MakeSoushinLog:" + user);
  platform::LocalTime t = platform::Now();
  std::string date = Format("%04d%02d%02d", t.year, t.month, t.day);
  std::string dayPath, historyPath, lockPath;
  bool plain = SiteDataPath(run, user, (success ? "S_" : "E_") + date + ".dat", dayPath);
  SiteDataPath(run, user, success ? "S_Rireki.dat" : "E_SendError.dat", historyPath);
  SiteDataPath(run, user, "SendLog.lck", lockPath);
  run.Log(dayPath);
  run.Log(historyPath);
  if (!plain) {
    message = "Cannot Write " + dayPath;
    return false;
  }
  foundation::TextDB db(run.files);
  run.Log("InitDBCount");
  db.SetTextDBCount(5);
  run.Log("InitTextDB");
  std::string bindMessage;
  bool dayBound = db.InitialTextDB(kDayDb, 1, 1, dayPath, bindMessage);
  if (!dayBound) run.Log(bindMessage);
  bool historyBound = db.InitialTextDB(kHistoryDb, 1, 1, historyPath, bindMessage);
  if (!historyBound) run.Log(bindMessage);
  std::string label = GetCommand(run, command);

  // The send-log lock of the site's Data folder: held while the numbers are drawn and both
  // records are added, so two runs cannot draw the same number.
  foundation::RegisterHold lock(lockPath);
  if (!lock.Take(message)) return false;
  // Sender, subject and addresses come from the caller's parameter file: each stays one field.
  auto record = [&](int number) {
    return foundation::RegisterRecord({Format("%4.4d", number),
                                       Format("%02d/%02d %02d:%02d", t.month, t.day, t.hour, t.minute),
                                       label, run.arSMTP[smtp_slot::FromName],
                                       run.arSMTP[smtp_slot::Subject], run.recipients,
                                       run.arSMTP[smtp_slot::From],
                                       std::to_string(sent), std::to_string(failed)});
  };
  bool ok = true;
  std::string failure;  // the message of the first add that failed
  int dayNumber = 0;
  // One log's add: its next number (at least atLeast), then the record under it. A register that
  // is there and cannot be read to its end has no known next number: its add stops with that
  // failure, as a number drawn from the part that was read could be a record's.
  auto addTo = [&](int which, const std::string& path, int atLeast, int& number) {
    bool found = false;
    std::string addMessage;
    bool added = false;
    if (!GetNextNumber(run, path, 0, number, found)) {
      run.Log("  *** ERROR *** Cannot GetNextNumber");
      addMessage = "Cannot Read : " + path;
    } else {
      number = std::max(number, atLeast);
      std::string line = record(number);
      run.Log("line:" + line);
      added = db.UpdateTextDB(which, foundation::kDbAdd, 0, Format("%4.4d", number), line,
                              addMessage);
    }
    if (!added) {
      // The first failure is the answer; a later one is traced, never hiding it.
      if (failure.empty())
        failure = addMessage;
      else
        run.Log(addMessage);
      ok = false;
    }
    message = addMessage;
  };
  if (dayBound) addTo(kDayDb, dayPath, 0, dayNumber);
  if (historyBound) {
    int number = 0;
    addTo(kHistoryDb, historyPath, dayNumber, number);
  }
  if (!ok) message = failure;
  return ok;
}

}  // namespace mail_sender
