// MainSequence: the main block and RunOutput (see MainSequence.h).
// Names from the command line that become path components (site user, definition, entry) must
// be plain names, and the output and data files must stay below their folders when relative:
// anything else is answered like a missing entry, definition or data file, and nothing outside
// the installation is opened. Texts from the command line are escaped where they reach the page.
#include "output_engine/MainSequence.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "output_engine/EntryText.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/ValueLanding.h"
#include "output_engine/RecCommon.h"
#include "output_engine/RecList.h"
#include "output_engine/SysVars.h"
#include "output_engine/Settings.h"
#include "platform/Paths.h"

namespace output_engine {

namespace {

constexpr int kArgCount = 18;
constexpr const char* kEntryExt = ".ext";
constexpr size_t kPageBufferStart = 32 * 1024;

void Log(LantrelRun& run, const std::string& text) { run.log.LogOut(text); }

// The text after the first "=" (empty when there is none).
std::string AfterFirstEqual(const std::string& text) {
  size_t eq = text.find('=');
  return eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

// Writes one line (with CR LF) into the output file and closes it.
bool WriteOutLineAndClose(LantrelRun& run, const std::string& line) {
  bool written = run.slots[foundation::kOutputSlot].WriteLine(line);
  return run.slots[foundation::kOutputSlot].Close() && written;
}

// A failing step after the output file was opened: log, close the log, one line, close. The
// line's values are escaped where they stand and looked at again before it is written.
bool FailWithLine(LantrelRun& run, const std::string& logText, const foundation::FilledText& line) {
  Log(run, logText);
  std::vector<std::string> trace;
  const std::string page = foundation::RenderPage(line, trace, "body");
  for (const std::string& traced : trace) Log(run, " (page) " + traced);
  run.log.LogClose();
  WriteOutLineAndClose(run, page);
  return false;
}

const std::string& Column(const TArForm& table, int i, int col) { return table[i][col]; }

}  // namespace

bool OpenOutFile(LantrelRun& run, const std::string& fileName, std::string& message) {
  return run.slots.OpenTextFileRetry(foundation::kOutputSlot, platform::OpenMode::Answer, fileName,
                                     message);
}

bool FindUsrItem(const LantrelRun& run, std::string& message) {
  for (int i = 1; i <= run.LastItem(); ++i) {
    const std::string& value = Column(run.arForm, i, FM_VALUE);
    if (IsAttr(Column(run.arForm, i, ColAttr), attr::Message) && value.compare(0, 4, "/Usr") != 0) {
      message = value;
      return true;
    }
  }
  return false;
}

bool ExistsTblValid(const LantrelRun& run, bool& flag) {
  for (int i = 1; i <= run.LastItem(); ++i) {
    if (IsAttr(Column(run.arForm, i, ColAttr), attr::ListColours) &&
        Column(run.arForm, i, ColRelated) == "on") {
      flag = true;
      return true;
    }
  }
  return false;
}

void GetTarget(int count, const TArForm& table, std::string& result) {
  result.clear();
  int last = std::min(count, static_cast<int>(table.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    if (!IsAttr(table[i][ColAttr], attr::Target)) continue;
    std::string target = table[i][FM_VALUE];
    if (target == "SELF") target = "_self";
    else if (target == "BLANK") target = "_blank";
    else if (target == "TOP") target = "_top";
    else if (target == "PARENT") target = "_parent";
    if (!target.empty()) result = " tarGet=\"" + target + "\"";
    return;
  }
}

void ReplaceArgumentReferences(LantrelRun& run) {
  for (int i = 1; i <= run.LastItem(); ++i) {
    SetParmVariable(run, i);
    if (IsAttr(run.arForm[i][ColAttr], attr::ArgumentLimit) && run.arForm[i][FM_VALUE] == "FNUM") {
      Log(run, "************FNUM指定");
      break;
    }
  }
}

bool GetCommandParams(LantrelRun& run, std::string& siteUser, std::string& expandFolder,
                      std::string& formName, std::string& outFile, std::string& dataFile,
                      std::string& entryName, std::string& fileNoFilter, std::string& message) {
  std::vector<std::string> a(kArgCount + 1);
  for (int n = 1; n <= kArgCount; ++n) {
    a[n] = run.Arg(n);
    char head[32];
    std::snprintf(head, sizeof head, "Parm[%d]:", n);
    Log(run, head + a[n]);
  }
  run.curFileNo = 1;

  siteUser = a[2];
  expandFolder = a[3];
  formName = a[4];
  outFile = a[5];
  dataFile = a[6];
  entryName = a[7];
  fileNoFilter = a[9];
  run.sys_key[run.curFileNo] = a[10];
  run.curkey = a[11];
  run.recSkip = foundation::StrToIntDef(a[12], 0);
  Log(run, "recSkip:" + std::to_string(run.recSkip));
  Log(run, "curkey:" + run.curkey);
  run.recOrder = a[13];
  run.recfile = a[15];

  if (foundation::jFind("KS=", a[18]) != std::string::npos) {
    run.glPageKensuu = a[18];
    a[18].clear();
  }
  a[16] = AfterFirstEqual(a[16]);
  a[17] = AfterFirstEqual(a[17]);
  run.glPageKensuu = AfterFirstEqual(run.glPageKensuu);
  run.uxKey = a[16];
  Log(run, "uxKey: " + run.uxKey);
  Log(run, "recOrder:" + run.recOrder);
  Log(run, "glPageKensuu:" + run.glPageKensuu);

  if (!a[18].empty()) SetHihyoujiItem(run, a[18]);
  if (a[14] == "-0") a[14].clear();

  std::string& key = run.sys_key[run.curFileNo];
  if (key == "-1" && run.recOrder == "880") key = "99999";
  Log(run, "sys_key[curFileNo]:" + key);

  size_t semicolon = foundation::jFind(";", formName);
  size_t at = foundation::jFind("@", formName);
  if (semicolon != std::string::npos) {
    run.glRecord = formName.substr(semicolon + 1);
    formName.erase(semicolon);
    key = "99999";
    Log(run, "  レコード展開 glRecord:" + run.glRecord);
  } else if (at != std::string::npos) {
    run.glRecord = "SYSSUB";
    formName.erase(at);
    key = "99999";
    Log(run, "  サブマスター処理 glRecord :" + run.glRecord);
  }

  run.systemkey = foundation::StrToIntDef(key, -1);
  Log(run, "recfile:" + run.recfile + "  systemkey:" + std::to_string(run.systemkey));

  if (run.recfile != "-0" && !run.recfile.empty()) {
    std::string recMessage;
    if (!ReadRecordFile(run, run.recfile, recMessage)) {
      Log(run, " ERROR ReadRecordFile");
      if (!recMessage.empty()) run.recfileUnread = run.recfile;
    }
  }
  SetKeyword(run, a[14], run.keywordCount, run.keywords, 7);

  if (outFile.empty()) {
    message = "パラメータが指定されていません";
    return false;
  }
  return true;
}

bool RunOutput(LantrelRun& run, std::string& message) {
  if (!ReadSystemSetup(run, 1, "Lantrel.log", message, true) && run.refused) return false;
  Log(run, "******* Lantrel **************************************");
  run.pgm_entry = run.Arg(1);
  // The trace shows argument 1 on two lines, as it always has: once for the sort links and
  // $PGMENTRY, once for the menu, call, entry and calendar links.
  Log(run, "pgm_entry:" + run.pgm_entry);
  Log(run, "glCGI    :" + run.pgm_entry);
  run.PageBreak = 30;
  run.gwPGM = "Brevant.com";
  run.TableLayoutValid = true;

  if (!GetCommandParams(run, run.siteUser, run.expandFolder, run.formName, run.outFile,
                        run.dataFile, run.entryName, run.fileNoFilter, message)) {
    Log(run, message);
    run.log.LogClose();
    return false;
  }

  char user[64];
  std::snprintf(user, sizeof user, "%-8s", run.siteUser.c_str());
  Log(run, std::string("User:") + (run.siteUser.size() < 8 ? std::string(user) : run.siteUser) +
               " 【" + run.formName + "】 ＜" + run.entryName + "＞ outfile:" + run.outFile);

  SetUpEntryDir(run, run.siteUser, run.entryDir, run.dataDir);

  // The output file: a relative name lies below the root and may not leave it.
  std::string outPath;
  bool outOk = (run.ROOT.empty() && !platform::IsAbsolutePath(run.outFile))
                   ? false
                   : platform::ResolveCallerPath(run.ROOT, run.outFile, outPath);
  if (!outOk) outPath = run.ROOT + "/" + run.outFile;
  Log(run, "OpenOutFile :" + outPath);
  if (!outOk) {
    message = "ERROR OpenOutFile:Cannot Create : " + run.outFile;
    Log(run, message);
    run.log.LogClose();
    return false;
  }
  if (!OpenOutFile(run, outPath, message)) {
    message = "ERROR OpenOutFile:" + message;
    Log(run, message);
    run.log.LogClose();
    return false;
  }

  // Without its settings the run would build every path from nothing.
  if (!run.setupUnread.empty()) {
    const std::string unread = "Cannot Read : " + run.setupUnread;
    return FailWithLine(run, unread, foundation::FilledText(foundation::Built(ReadErrorLine(run.setupUnread))));
  }
  // Without the ticks of its record list the page would show other choices than were made.
  if (!run.recfileUnread.empty()) {
    const std::string unread = "Cannot Read : " + run.recfileUnread;
    return FailWithLine(run, unread, foundation::FilledText(foundation::Built(ReadErrorLine(run.recfileUnread))));
  }

  Log(run, "エントリ読込");
  std::string entryFile = run.entryDir + "/" + run.entryName + kEntryExt;
  Log(run, "EntryFile:" + entryFile);
  bool namesOk = platform::IsPlainName(run.siteUser) && platform::IsPlainName(run.entryName);
  if (!namesOk || !platform::FileExists(entryFile)) {
    return FailWithLine(run, message,
                        "<br><font color=red><b>エントリが指定されていません</b></font> :" +
                            foundation::PageValue::Text(entryFile));
  }

  // The item table is sized to the form by its reader.
  Log(run, "ReadFormEntry");
  if (!ReadFormEntry(run, run.glCount, run.arForm, run.formName, message)) {
    message = "(Brevant)" + run.formName + message;
    return FailWithLine(run, message, foundation::FilledText() + foundation::PageValue::Text(message));
  }
  Log(run, "glCount=" + std::to_string(run.glCount));

  if (ExistsTblValid(run, run.TBL_ALL_VALID)) Log(run, " Exists TBLValid");
  Log(run, run.TBL_ALL_VALID ? "TBL_ALL_VALID:True" : "TBL_ALL_VALID:False");

  // The data file: a relative name lies in the data folder and may not leave it.
  std::string dataPath = run.dataFile;
  bool dataOk = true;
  if (!platform::IsAbsolutePath(run.dataFile)) {
    run.dtname = run.dataFile.substr(0, run.dataFile.find('.'));
    dataOk = platform::ResolveCallerPath(run.dataDir, run.dataFile, dataPath);
    if (!dataOk) dataPath = run.dataDir + "/" + run.dataFile;
    Log(run, "dtname:" + run.dtname);
  }
  Log(run, "DataFile:" + dataPath);
  if (!dataOk || !platform::FileExists(dataPath)) {
    Log(run, "Not Found " + dataPath);
    if (!FindUsrItem(run, message)) message = "<font color=red><b>データが存在しません</b></font>";
    if (!WriteOutLineAndClose(run, message)) Log(run, " error");
    run.log.LogClose();
    return false;
  }

  Log(run, " End DataFile");
  ReplaceArgumentReferences(run);

  GetTarget(run.glCount, run.arForm, run.glTgOption);
  Log(run, std::string(" extent:") + kEntryExt + " etfile:" + entryFile);
  Log(run, " glTgOption:" + run.glTgOption);

  Log(run, "ReadEntryTextFile:" + entryFile);
  if (!ReadEntryText(run, entryFile, message))
    return FailWithLine(run, message, foundation::FilledText() + foundation::PageValue::Text(message));

  Log(run, "KaisekiEntryData");
  try {
    KaisekiEntryData(run);
    run.OutBuf.clear();
    // Room for a page of usual length at once: growing by doubling would leave each smaller
    // block behind, all of them fresh memory.
    run.OutBuf.reserve(kPageBufferStart);
    if (!run.glRecord.empty() && run.glRecord != "SYSSUB") {
      std::string fileName;
      YobidashiDataFile(run, run.expandFolder, fileName, message);
    }
    run.KinshiTagLevel = GetKinshiTagLevel(run, run.glCount, run.arForm);
    if (!ReadDataFile(run, dataPath, message)) Log(run, " No Record:" + message);
  } catch (...) {
    OutLineBR(run, "Error ReadDataFile(Brevant)");
  }
  return true;
}

void RunMainBlock(LantrelRun& run) {
  try {
    std::string message;
    if (!RunOutput(run, message)) return;
    // The page goes to the output file as it is, line end added in place: a copy of a large
    // page would take as much fresh memory again.
    // The last look parses the page only where a value could make markup once escaped.
    if (run.pageValuesOpen) LastLook(run);
    run.OutBuf += "\r\n";
    run.slots[foundation::kOutputSlot].Write(std::move(run.OutBuf));
    run.log.LogLine("  Normal End");
    try {
      run.log.LogClose();
      run.slots[foundation::kOutputSlot].Close();
    } catch (...) {
    }
  } catch (...) {
    // Whatever escapes ends the run silently.
  }
}

int LantrelMain(int argc, char** argv) {
  try {
    LantrelRun run;
    run.args.assign(argv, argv + argc);
    if (run.args.empty()) run.args.emplace_back();
    if (run.args.size() < kArgCount + 1) run.args.resize(kArgCount + 1);
    RunMainBlock(run);
    if (run.refused) return 1;
  } catch (...) {
  }
  return 0;
}

}  // namespace output_engine
