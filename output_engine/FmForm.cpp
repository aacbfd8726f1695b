// FmForm: form definitions into the item table and cell records (see FmForm.h).
#include "output_engine/FmForm.h"

#include <string_view>
#include <algorithm>
#include <cstdio>

#include "foundation/FieldSplit.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "foundation/Tag.h"
#include "output_engine/RecTrace.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::StrToIntDef;

namespace {

// True when the line's first four characters are GNUM, even with more after them; a line shorter
// than four characters never matches.
bool BeginsWithGNUM(const std::string& line) { return line.compare(0, 4, "GNUM") == 0; }

// Blanks and control characters off both ends (the full-width blank stays).
std::string TrimBlanks(const std::string& text) {
  // Every byte up to 0x20 counts as a blank, so tabs, line ends and NUL go as well; a text made
  // only of such bytes becomes empty.
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') {
    // A byte up to 0x20 is never the second byte of a double-byte character.
    --end;
  }
  return text.substr(begin, end - begin);
}

int CellNumberOrZero(const std::string& text) { return StrToIntDef(text, 0); }
int CellNumberOrOne(const std::string& text) { return StrToIntDef(text, 1); }
// 1 is the fallback handed to StrToIntDef, and std::max then keeps a row or column at 0 or above:
// "-3" gives 0.
int CellRowCol(const std::string& text) { return std::max(0, StrToIntDef(text, 1)); }

}  // namespace

bool IsIntegerText(const std::string& text, int& number) {
  return foundation::TextToInt(text, number);
}

// Counts the item lines before the first line that begins with GNUM. When the file is not present,
// cannot be opened or fails part-way, the answer is 800, one above MaxItems.
int CountEntryLines(const std::string& path) {
  platform::TextFile file;
  if (file.OpenRead(path) != platform::FileAnswer::Present) return 800;
  int count = 0;
  std::string line;
  while (file.ReadLine(line) && !BeginsWithGNUM(line)) ++count;
  // A definition that cannot be read to its end counts as one that cannot be read.
  return file.ReadFailed() ? 800 : count;
}

// Clears the row, drops the line's first field, and fills columns 2 to 17 from the next sixteen
// fields; columns 0, 18 and 19 stay empty. Column 1 gets the position padded to three digits, so
// index 7 gives "007". Row 0 and rows past the table are refused.
bool ExtractFormData(TArForm& table, int index, const std::string& line) {
  if (index < 1 || index >= static_cast<int>(table.size())) return false;
  TArFormRow& row = table[index];
  row = TArFormRow{};
  std::string rest = line;
  foundation::NextField(rest);  // the item number as written; items are numbered by position
  for (int col = 2; col <= 17; ++col) row[col] = foundation::NextField(rest);
  char number[16];
  std::snprintf(number, sizeof number, "%3.3d", index);
  row[ColItemNo] = number;
  return true;
}

// The GNUM line holds the cell count, rows and columns. Rows and columns replace the grid size
// taken from the item lines only when both are non-zero. The count is raised to rows times columns
// and capped at MaxCells: "GNUM,5,3,4" gives 12 cells, and cells 0 to 15 are marked.
void SetTDGroup(LantrelRun& run, const std::string& line) {
  std::string rest = line;
  if (foundation::NextField(rest) != "GNUM"sv) return;
  run.curTDNumber[1] = CellNumberOrZero(foundation::NextField(rest));
  int rows = CellNumberOrZero(foundation::NextField(rest));
  int cols = CellNumberOrZero(foundation::NextField(rest));
  if (rows != 0 && cols != 0) {
    run.glGyou[1] = rows;
    run.glRetsu[1] = cols;
  }
  // Rows and columns may be any whole numbers: their product is taken without overflow.
  long long grid = static_cast<long long>(run.glGyou[1]) * run.glRetsu[1];
  run.curTDNumber[1] = static_cast<int>(
      std::min<long long>(std::max<long long>(run.curTDNumber[1], grid), MaxCells));
  // The grid uses the cell numbers 4 to count + 3: the array holds all of them.
  int marked = run.curTDNumber[1] + 3;
  // Table 1's cell records are rebuilt here, so cells read before this GNUM line are lost; the
  // span of -2 marks a cell that no cell line has set.
  run.arTDParm[1].assign(std::max(MaxCells, marked + 1), TDParm{});
  for (int cell = 0; cell <= marked; ++cell) run.arTDParm[1][cell].span = -2;
}

// Cell numbers of MaxCells or more are ignored even when the array is longer. Positions 1 to 15
// each set one field; texts go through StrToBuf with the sizes 16 and 50.
void SetParmTDValue(LantrelRun& run, int position, int cellNumber, const std::string& value) {
  LazyArray<TDParm>& cells = run.arTDParm[1];
  if (cellNumber < 0 || cellNumber >= MaxCells || cellNumber >= static_cast<int>(cells.size()))
    return;
  TDParm& cell = cells[cellNumber];
  switch (position) {
    case 1: cell.number = CellNumberOrOne(value); break;
    case 2: cell.row = CellRowCol(value); break;
    case 3: cell.col = CellRowCol(value); break;
    case 4: cell.kind = CellNumberOrOne(value); break;
    case 5: cell.rowspan = CellNumberOrOne(value); break;
    case 6: cell.colspan = CellNumberOrOne(value); break;
    case 7: cell.span = CellNumberOrZero(value); break;
    case 8: foundation::StrToBuf(value, cell.text, 16); break;
    case 9: cell.align = CellNumberOrZero(value); break;
    case 10: cell.valign = CellNumberOrZero(value); break;
    case 11: cell.nowrap = CellNumberOrZero(value); break;
    case 12: foundation::StrToBuf(value, cell.member, 50); break;
    case 13: foundation::StrToBuf(value, cell.bgcolor, 16); break;
    case 14: cell.width = CellNumberOrZero(value); break;
    case 15: cell.height = CellNumberOrZero(value); break;
    default: break;  // position 0 and those above 15 are not taken
  }
}

// Group 0 is the GNUM line itself. On a cell line, field 0 is the cell number and field k goes to
// position k-1, so field 1 is dropped. An empty field leaves the cell's earlier value, such as
// span -2.
bool ReadTDParm(LantrelRun& run, int groupIndex, const std::string& line) {
  if (groupIndex == 0) {
    SetTDGroup(run, line);
    return true;
  }
  // One walk over the line: a cell line of very many fields must not be cut field by field.
  const std::vector<std::string> fields = foundation::SplitFieldsOnce(line);
  int cellNumber = CellNumberOrZero(fields.empty() ? std::string() : fields[0]);
  // False leaves the caller's group counter unchanged, but every later line still comes here.
  if (run.curTDNumber[1] <= 0) return false;
  for (size_t k = 1; k < fields.size(); ++k)
    if (!fields[k].empty()) SetParmTDValue(run, static_cast<int>(k - 1), cellNumber, fields[k]);
  return true;
}

// Opens entryDir/name.ext in the form slot and sizes the table from a separate count of the item
// lines. Each item line fills one row and widens its table's grid. From the first GNUM line on,
// every line is a cell line. KsTBLNumber is only ever raised here.
bool ReadFormEntry(LantrelRun& run, int& count, TArForm& table, const std::string& name,
                   std::string& message) {
  std::string path = run.entryDir + "/" + name + ".ext";
  // A name that is no plain file name is treated as a definition that does not exist.
  switch (platform::IsPlainName(name) ? run.slots.OpenTextFileRead(foundation::kFormSlot, path, message)
                                      : platform::FileAnswer::Absent) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      message = std::string("エントリが見つかりません ") + "  " + name + "  [Quorvane " + "Ver 2.40" + "]";
      return false;
    case platform::FileAnswer::Failed:
      message = "ERROR ReadFormEntry " + message;
      return false;
  }
  count = CountEntryLines(path);
  table.assign(count + 1, TArFormRow{});
  platform::TextFile& file = run.slots[foundation::kFormSlot];
  run.glGyou.fill(0);
  run.glRetsu.fill(0);
  int i = 0, g = 0;
  std::string line;
  count = 0;
  while (file.ReadLine(line)) {
    if (BeginsWithGNUM(line) || g > 0) {
      if (ReadTDParm(run, g, line)) ++g;
      continue;
    }
    ++i;
    // The 800th item line is refused because an entry holds at most MaxItems.
    if (i >= MaxItems + 1) {
      message = "MAX Item Over";
      file.Close();
      return false;
    }
    if (!ExtractFormData(table, i, line)) {
      message = "配列不足(ExtractForm)";
      file.Close();
      return false;
    }
    const TArFormRow& row = table[i];
    // The table number is clamped to 1..MaxTables: "20" gives 15, and "0" gives 1.
    int t = std::min(std::max(StrToIntDef(row[ColTable], 1), 1), MaxTables);
    run.KsTBLNumber = std::max(run.KsTBLNumber, t);
    bool hidden = row[FM_HIDE] == "on"sv;
    int r = 0;
    // Only visible rows below 300 widen the grid: row "12" raises a height of 5 to 12, and "TOP"
    // is not a number, so it is skipped.
    if (IsIntegerText(row[ColRow], r) && r > run.glGyou[t] && r < 300 && !hidden)
      run.glGyou[t] = r;
    if (row[FM_TYPE] != "System"sv) {
      int c = 0;
      // A non-System item whose column does not read as an integer keeps its row but leaves count
      // unchanged. count ends as the number of the last item that passed this point.
      if (!IsIntegerText(row[ColCol], c)) continue;
      if (c > run.glRetsu[t] && !hidden) run.glRetsu[t] = c;
    }
    count = i;
  }
  bool anyTable = false;
  for (int t = 1; t <= run.KsTBLNumber; ++t)
    if (run.glGyou[t] > 0 && run.glRetsu[t] > 0) anyTable = true;
  // TableLayoutValid is cleared here and never set.
  if (!anyTable) run.TableLayoutValid = false;
  // ReadLine also answers false on a failed read, so the failure is told apart only after the
  // loop.
  if (file.ReadFailed()) {
    message = "ERROR ReadFormEntry Cannot Read : " + file.Path();
    file.Close();
    return false;
  }
  file.Close();
  return true;
}

// With FM_REQ filled, a non-Check item gives FM_REQ. A Check item gives FM_VALUE when FM_HAICHI is
// empty, FM_REQ when FM_HAICHI is an integer, and otherwise FM_HAICHI. Without FM_REQ, a Check
// item gives empty and any other gives FM_VALUE. Indexes outside 1..glCount give empty.
void GetItemValue(const LantrelRun& run, const TArForm& table, int index, std::string& value) {
  value.clear();
  if (index < 1 || index > run.glCount || index >= static_cast<int>(table.size())) return;
  const TArFormRow& row = table[index];
  bool check = row[FM_TYPE] == "Check"sv;
  if (!row[FM_REQ].empty()) {
    if (check) {
      int n = 0;
      if (row[FM_HAICHI].empty())
        value = row[FM_VALUE];
      else if (IsIntegerText(row[FM_HAICHI], n))
        value = row[FM_REQ];
      else
        value = row[FM_HAICHI];
    } else {
      value = row[FM_REQ];
    }
  } else if (!check) {
    value = row[FM_VALUE];
  }
  value = TrimBlanks(FilteredText(run, value));
}

std::string FilteredText(const LantrelRun& run, const std::string& text) {
  return foundation::FilterTagsByLevel(run.KinshiTagLevel, text);
}

// Only the upper-case forms are decoded; a text holding neither comes back as it is.
std::string DecodedBrackets(const std::string& text) {
  if (text.find("&LT;") == std::string::npos && text.find("&GT;") == std::string::npos) return text;
  std::string value = text;
  foundation::ReplaceAll("&LT;", "<", value);
  foundation::ReplaceAll("&GT;", ">", value);
  return value;
}

// Decoding comes first, so EscapeAttr receives the plain < and > characters.
std::string AttrValue(const std::string& text, bool unquoted) {
  return foundation::EscapeAttr(DecodedBrackets(text), unquoted);
}

std::string GetItemValue(const LantrelRun& run, const TArForm& table, int index) {
  std::string value;
  GetItemValue(run, table, index, value);
  return value;
}

// Number 5 with an empty key and "Text" gives "Text:5"; with key "_A" it gives "REC:5_A".
void GetNameField(int number, const std::string& key, const std::string& typeWord,
                  std::string& name) {
  name = (key.empty() ? typeWord : std::string("REC")) + ":" + std::to_string(number) + key;
}

// Takes the first ";" field of the related column: "12;3" gives 12, while "abc" or an index
// outside the table gives the index back.
int GetKanrenNumbers(const TArForm& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) return index;
  std::string related = table[index][ColRelated];
  std::string first = foundation::NextField(related, ";");
  int n = 0;
  return IsIntegerText(first, n) ? n : index;
}

// The match is exact and case-sensitive, so "Label" and "text" both count as non-input.
bool IsNonInputType(const std::string& typeWord) {
  static constexpr const char* kInputTypes[] = {"Text",   "RdGrp",  "Radio",  "Check",
                                                "Memo",   "Select", "Output", "Password"};
  for (const char* type : kInputTypes)
    if (typeWord == type) return false;
  return true;
}

bool IsSecretItem(const LantrelRun& run, int index) {
  // Every line of the definition has its row, counted among the items or not: a password item
  // after the last counted one still defines a record variable whose value the traces show.
  if (index < 1 || index >= static_cast<int>(run.arForm.size())) return false;
  const TArFormRow& item = run.arForm[index];
  // Codes compare as exact texts, so "053" is not a password code.
  return item[FM_TYPE] == "Password"sv || IsAttr(item[ColAttr], attr::WidePassword) ||
         IsAttr(item[ColAttr], attr::Password);
}

// Column 17 is shared with FM_COOKIE. An integer there replaces i, and otherwise i is kept, as it
// is for an index outside 1..LastItem.
int ChangeMotoNumber(LantrelRun& run, int i) {
  if (i < 1 || i > run.LastItem()) return i;
  const std::string& number = run.arForm[i][FM_NUMBER];
  TraceF(run, " ChangeMotoNumber  arForm[%d][FM_NUMBER]%s", i, number.c_str());
  int n = 0;
  if (!IsIntegerText(number, n)) return i;
  TraceF(run, " Changed =>  arForm[%d][FM_NUMBER]:%s", i, number.c_str());
  return n;
}


}  // namespace output_engine
