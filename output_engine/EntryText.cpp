// EntryText: record variables, page texts and expansion data of an entry (see EntryText.h).
#include "output_engine/RecTrace.h"
#include "output_engine/EntryText.h"

#include <array>

#include "foundation/Tag.h"
#include "foundation/FieldSplit.h"
#include "foundation/jString.h"
#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/ListTable.h"
#include "output_engine/Shuukei.h"
#include "output_engine/Settings.h"
#include "output_engine/SysVars.h"
#include "output_engine/FmForm.h"
#include "output_engine/ValueLanding.h"
#include "platform/Paths.h"

namespace output_engine {

using foundation::Format;

using foundation::jFind;
using foundation::SplitAt;
using foundation::StrToIntDef;

namespace {

// Fields 1 to 18 of a definition line (index 0 unused).
std::array<std::string, 19> SplitFields(const std::string& line) {
  // Splits at TABs into f[1] to f[18]: "a\t\tb" gives "a", "" and "b". A last field with no TAB
  // after it takes the rest of the line, and anything after an eighteenth TAB is dropped. Fields
  // past the end of a short line stay empty.
  std::array<std::string, 19> f;
  std::string rest = line;
  for (int k = 1; k <= 18 && !rest.empty(); ++k) {
    size_t tab = rest.find('\t');
    if (tab == std::string::npos) {
      f[k] = rest;
      break;
    }
    f[k] = rest.substr(0, tab);
    rest.erase(0, tab + 1);
  }
  return f;
}

// Input lines and Submit lines go on to define variables; radio buttons do not (their group does).
bool DefinesVariableType(const std::string& type) {
  // Submit always defines a variable and Radio never does; any other type defines one unless
  // IsNonInputType names it.
  return type == "Submit" || (!IsNonInputType(type) && type != "Radio");
}

}  // namespace

void SetItemNumber(LantrelRun& run, int lineNumber, std::string& reference) {
  if (reference.find('%') == std::string::npos) reference = Format("%%%3.3d", lineNumber);
  int last = run.LastItem();
  // Only the first item whose related text contains the reference takes the line number; later
  // items with the same reference keep theirs.
  for (int k = 1; k <= last; ++k) {
    if (jFind(reference, run.arForm[k][ColRelated]) != std::string::npos) {
      run.arForm[k][FM_NUMBER] = std::to_string(lineNumber);
      TraceF(run, "   arForm[%d][FM_NUMBER]:%d", k, lineNumber);
      break;
    }
  }
}

bool ReadEntryText(LantrelRun& run, const std::string& path, std::string& message) {
  run.log.LogOut("ReadEntryText " + path);
  std::string slotMessage;
  if (run.slots.OpenTextFileRead(foundation::kFormSlot, path, slotMessage) !=
      platform::FileAnswer::Present) {
    // Missing or unreadable: the run stops with the message either way.
    message = "ReadEntryText:" + slotMessage;
    return false;
  }
  // Variable count, tag level and key line are reset so each read starts a fresh set of record
  // variables. masterfile is not reset here, so a name already held makes the first data-file line
  // fill entryfile instead.
  run.ValCnt = 0;
  int lineNumber = 0;
  bool callFlag = false;
  run.KinshiTagLevel = DefaultKinshiTagLevel;
  TraceF(run, "  fileNo:%s;", run.fileNoFilter.c_str());
  run.etKeyNumber = 0;
  std::string line;
  try {
    while (run.slots[foundation::kFormSlot].ReadLine(line)) {
      try {
        ++lineNumber;
        auto f = SplitFields(line);
        // The key line is the first line whose third field is #AUTO or #KEY. It is kept only if
        // some line carries %CALL in field 11; see the end of the read.
        if ((f[3] == "#AUTO" || f[3] == "#KEY") && run.etKeyNumber == 0)
          run.etKeyNumber = lineNumber;
        if (IsAttr(f[7], attr::TagLevel)) {
          // A field 4 that is not a number sets the default level back.
          run.KinshiTagLevel = StrToIntDef(f[4], DefaultKinshiTagLevel);
          TraceF(run, "禁止タグレベル %d", run.KinshiTagLevel);
        }
        if (f[11] == "%CALL") callFlag = true;
        if (IsAttr(f[7], attr::DataFile)) {
          std::string name;
          HenkanLine(run, f[4], name);
          // The first data-file line names the master file while masterfile is empty; every later
          // one overwrites entryfile, so the last one wins.
          if (run.masterfile.empty()) {
            run.masterfile = name;
            run.log.LogOut("★MasterFile:" + name);
          } else {
            run.entryfile = name;
          }
          run.log.LogOut("  masterfile:" + run.masterfile);
          run.log.LogOut("  entryfile:" + run.entryfile);
        }
        if (!DefinesVariableType(f[2])) continue;
        // Item numbers are set before the file-number filter, so a line skipped below still
        // numbers its items.
        SetItemNumber(run, lineNumber, f[11]);
        // With filter "1", a line whose field 14 is filled but holds no '1' defines no variable;
        // an empty field 14 passes.
        if (run.fileNoFilter == "1" && !f[14].empty() && f[14].find('1') == std::string::npos) {
          run.log.LogOut("     NG");
          continue;
        }
        // The '%' test passes for every line here, since SetItemNumber supplied one. References
        // holding "%\"", Submit lines and file numbers 2 and 3 make no variable.
        if (f[11].find('%') != std::string::npos && jFind("%\"", f[11]) == std::string::npos &&
            f[2] != "Submit" && f[14] != "2" && f[14] != "3") {
          // Variables beyond the 800th are not taken.
          if (run.ValCnt >= MaxRecordVars) continue;
          // Variables are numbered from 1, so ValCnt is both the count and the last index; arIndex
          // keeps each variable's definition line.
          ++run.ValCnt;
          SplitPercentVar(f[11], run.arValue[run.ValCnt]);
          run.arIndex[run.ValCnt] = lineNumber;
          TraceF(run, "◆ arValue[%d]:%s; arIndex[Oix:%d]:【%d】  ◆", run.ValCnt,
                             run.arValue[run.ValCnt].c_str(), run.ValCnt, lineNumber);
        }
      } catch (...) {
        // A failure inside one line is traced and the read goes on with the next line, keeping the
        // variables taken so far.
        TraceF(run, "■error(readentrytext)num:%d", lineNumber);
      }
    }
  } catch (...) {
    // An exception from the read itself ends the read of this file: the message is shown, the slot
    // closed and false returned.
    message = Format(" ERROR ReadEntryText(%d) %s", run.ValCnt, "");
    OutLineBR(run, message);
    run.slots[foundation::kFormSlot].Close();
    return false;
  }
  // A read that stopped early on an error is told apart from the end of the file here.
  if (run.slots[foundation::kFormSlot].ReadFailed()) {
    message = " ERROR ReadEntryText Cannot Read : " + run.slots[foundation::kFormSlot].Path();
    OutLandedLine(run, foundation::PageValue::Text(message) + "<br>");
    run.slots[foundation::kFormSlot].Close();
    return false;
  }
  TraceF(run, "...ValCnt:%d", run.ValCnt);
  // Without a %CALL line, the key line found above is dropped.
  if (!callFlag) run.etKeyNumber = 0;
  TraceF(run, "  etKeyNumber:%d", run.etKeyNumber);
  run.slots[foundation::kFormSlot].Close();
  return true;
}

void KaisekiEntryData(LantrelRun& run) {
  run.log.LogOut("○　KaisekiEntryData");
  // Counts the items handled before any exception. An exception ends the walk early, but the KS=
  // override below still applies.
  int passed = 0;
  try {
    int last = run.LastItem();
    for (int i = 1; i <= last; ++i) {
      TArFormRow& item = run.arForm[i];
      const std::string& attr = item[ColAttr];
      SetTableFormat(run, i, attr, item[FM_VALUE]);
      if (IsAttr(attr, attr::PageSize)) {
        // A page-size item that is not a number gives 30; a later page-size item overwrites an
        // earlier one.
        run.PageBreak = StrToIntDef(item[FM_VALUE], 30);
        TraceF(run, "pageBreak:%d ", run.PageBreak);
      }
      if (item[FM_TYPE] == "System" && IsAttr(attr, attr::TimeReference) &&
          item[FM_VALUE] == "時刻参照型") {
        run.timeReferenceItem = true;
        run.log.LogOut(" ▲▲　時刻参照型");
      }
      // Page header, page footer and record header keep the last item of their attribute, while
      // each record footer item is handed to AddPageFooter together with recFooter.
      if (IsAttr(attr, attr::PageHeader)) run.pageHeader = ItemMarkup(run, i);
      if (IsAttr(attr, attr::PageFooter)) run.pageFooter = ItemMarkup(run, i);
      if (IsAttr(attr, attr::RecordHeaderText)) run.recHeader = ItemMarkup(run, i);
      if (IsAttr(attr, attr::RecordFooterText)) AddPageFooter(run, i, run.recFooter);
      int number = 0;
      if (!item[ColRelated].empty() && ExtractVariable(run, item[ColRelated], number))
        TraceF(run, " ※※※　arForm[%d][FM_NUMBER]:%s", i, item[FM_NUMBER].c_str());
      ++passed;
    }
  } catch (...) {
  }
  run.log.LogOut("   recHeader  : " + run.recHeader.Join());
  run.log.LogOut("   recFooter  : " + run.recFooter.Join());
  if (!run.glPageKensuu.empty()) {
    // The KS= argument, when given, beats the items' size; if it is not a number, the size taken
    // from the items stays.
    run.PageBreak = StrToIntDef(run.glPageKensuu, run.PageBreak);
    TraceF(run, "pageBreak:%d ", run.PageBreak);
  }
  TraceF(run, "   End KaisekiEntryData %d件", passed);
}

bool YobidashiDataFile(LantrelRun& run, const std::string& folder, std::string& fileName,
                       std::string& message) {
  run.log.LogOut(run.glRecord + " " + folder + "YobidashiDataFile(RecCommon) ");
  // The entry file chosen by ReadEntryText becomes the file to read, and the caller sees it
  // through fileName.
  fileName = run.entryfile;
  bool found = ReadTenkaiData(run, folder, fileName, message);
  if (found) run.log.LogOut("    End of YobidashiDataFile");
  return found;
}

bool ReadTenkaiData(LantrelRun& run, const std::string& folder, const std::string& fileName,
                    std::string& message) {
  run.log.LogOut("  ReadTenkaiData(RecCommon) " + fileName);
  // The folder is the caller's (below the root unless absolute); the file name comes from the
  // definition and must stay a plain name inside it.
  std::string base, path;
  // A failed name or folder check is answered as a missing file: no path is built and nothing is
  // opened.
  bool safe = platform::IsPlainName(fileName) && !folder.empty() &&
              platform::ResolveCallerPath(run.ROOT, folder, base);
  if (safe) GetFormMasterName(run.ROOT, base, fileName, ".dat", path);
  std::string slotMessage;
  switch (safe ? run.slots.OpenTextFileRead(foundation::kSubDataSlot, path, slotMessage)
               : platform::FileAnswer::Absent) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      message = "Not Exists " + fileName;
      run.log.LogOut(message);
      return false;
    case platform::FileAnswer::Failed:
      message = slotMessage;
      return false;
  }
  bool found = false;
  std::string line;
  // With a named record the walk stops at its first matching line. With "ALL" every line is
  // expanded, except that a line keyed "ALL" itself matches the first test and ends the walk.
  while (run.slots[foundation::kSubDataSlot].ReadLine(line)) {
    std::string rest = line, key;
    SplitAt("\t", rest, key);
    run.log.LogOut("        " + key);  // expansion lines are traced by their key
    if (key == run.glRecord) {
      run.log.LogOut("   FOUND! " + key);
      TenkaiRecord(run, rest);
      found = true;
      break;
    }
    if (run.glRecord == "ALL") {
      TenkaiRecord(run, rest);
      found = true;
    }
  }
  const bool unread = run.slots[foundation::kSubDataSlot].ReadFailed();
  run.slots[foundation::kSubDataSlot].Close();
  // The table end is written after the file is closed, whether a record was found or not and even
  // when the read failed.
  OutLine(run, "</TBODY></TABLE>");
  if (unread) {
    message = "Cannot Read : " + path;
    OutLandedLine(run, " <p><font color=Red><b>" + foundation::PageValue::Text(message) + "</b></font><br>");
    run.log.LogOut(message);
    return false;
  }
  if (!found) {
    // The key comes from the command line: shown escaped, as every failure line is.
    OutLandedLine(run, " <p><font color=Red><b>データが見つかりません : </b></font> " +
                           foundation::PageValue::Text(run.glRecord) + "<br>");
    run.log.LogOut(" <p><font color=Red><b>データが見つかりません(Read Tenkai Data) : </b></font> " +
                   run.glRecord);
    return false;
  }
  return true;
}

void TenkaiStub(int, int, const std::string& c) { (void)StrToIntDef(c, 0); }

void TenkaiRecord(LantrelRun& run, const std::string& text) {
  run.log.LogOut(Format("   .TenkaiRecord (%d bytes)", static_cast<int>(text.size())));
  // Only the text after the first "@#" holds cells; a record without it expands to nothing.
  size_t mark = jFind("@#", text);
  if (mark == std::string::npos) return;
  // The cells in one walk: a record of very many TABs must not be cut cell by cell.
  for (const std::string& cell : foundation::SplitFieldsOnce(text.substr(mark + 2))) {
    if (cell.empty()) continue;
    // Each cell reads "a|b`c": a is split off at the first '|', b at the next '`', and c keeps the
    // rest, so "3|4`x" gives 3, 4 and "x".
    std::string a, b, c = cell;
    SplitAt("|", c, a);
    SplitAt("`", c, b);
    int ia = 0, ib = 0;
    // A cell whose first two parts are not both integers is reported on the page and in the log,
    // then skipped; the remaining cells are still handled.
    if (!IsIntegerText(a, ia) || !IsIntegerText(b, ib)) {
      OutLandedLine(run, "  ★ERROR " + foundation::PageValue::Text(c) + "<br>");  // text of the sub data file
      run.log.LogOut("  ★ERROR " + c + "<br>");
      continue;
    }
    TenkaiStub(ia, ib, c);
  }
}

}  // namespace output_engine
