// LantrelRun: everything one Lantrel run knows, from its arguments to its page buffer.
// Every unit of the program works on one LantrelRun passed by reference; it owns the run's
// text-file slots and its trace log, so nothing of a run lives in a process-wide global.
// A test builds a fresh one.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/FilledText.h"
#include "foundation/LogCommon.h"
#include "foundation/PageContext.h"
#include "foundation/PasswordFiles.h"
#include "foundation/pgCommon.h"
#include "output_engine/KvCalendar.h"
#include "output_engine/FmConst.h"
#include "output_engine/LazyArray.h"

namespace output_engine {

// One cell of a table's cell block. Texts are fixed fields (StrToBuf), as the cell lines give them.
struct TDParm {
  int number = 0;     // a number kept with the cell
  int row = 0;        // replaced by the computed row during layout
  int col = 0;        // replaced by the computed column during layout
  int kind = 0;       // 0 header cell, 1 data cell
  int rowspan = 0;
  int colspan = 0;
  int span = 0;       // -2 no item, above 0 covered by another cell's span
  char text[17] = {};
  int align = 0;      // index into tblAlign
  int valign = 0;     // index into tblVAlign
  int nowrap = 0;     // above 0: on
  char member[51] = {};   // the cell's item numbers, ";"-separated, "-" a line break
  char bgcolor[17] = {};
  int width = 0;
  int height = 0;
};

constexpr int MaxRecordVars = 800;
constexpr int MaxKeywords = 8;
// The tag filter's level for record values where no attribute-260 item sets one: 3, no script.
// A site that wants script or forms in its values chooses 4 or 5 itself.
constexpr int DefaultKinshiTagLevel = 3;

struct LantrelRun {
  foundation::TextSlots slots;   // 1 output file, 2 data file, 3 definitions, 4 expansion data
  foundation::TraceLog log;

  // The command line as given: args[0] the program, args[1..18] the arguments (missing: empty).
  std::vector<std::string> args;

  // Settings (SetupX.dat) and the paths built from them.
  std::string ROOT;
  bool refused = false;   // started as root, it could not take the installation owner's powers
  std::string USERDIR;
  std::string SMTP_FROM;
  std::string entryDir;   // <USERDIR>/<site user>/Entry
  std::string dataDir;    // <USERDIR>/<site user>/Data

  // Taken from the arguments.
  // Argument 1, the calling program's path: the start of the links back to it (sort, menu, call,
  // entry and calendar links) and what $PGMENTRY stands for.
  std::string pgm_entry;
  std::string gwPGM;         // the entry front end's name
  std::string siteUser;      // argument 2
  std::string expandFolder;  // argument 3
  std::string formName;      // argument 4 without its expansion part
  std::string outFile;       // argument 5
  std::string dataFile;      // argument 6
  std::string entryName;     // argument 7
  std::string fileNoFilter;  // argument 9
  std::array<std::string, 4> sys_key;  // 1..3; only [curFileNo] is used
  int curFileNo = 1;
  int systemkey = -1;
  std::string curkey;        // argument 11, logged only
  std::string glRecord;      // "", "SYSSUB" or a record key to expand
  int recSkip = 0;
  std::string recOrder;
  std::string glPageKensuu;  // page size text of "KS="
  std::string uxKey;
  std::string recfile;
  // The record-list file when it is there and could not be read: the page is its error.
  std::string recfileUnread;
  // The settings file when it is there and could not be read: the page is its error.
  std::string setupUnread;
  std::string dtname;
  std::string glTgOption;

  // Run switches.
  int PageBreak = 30;
  bool TableLayoutValid = true;
  bool TBL_ALL_VALID = false;
  int KinshiTagLevel = DefaultKinshiTagLevel;

  // Page buffer, item text buffer and the checks' collected messages.
  std::string OutBuf;
  std::string glItemText;
  // The values' bytes in the item text and in the page buffer, in order, for the last look.
  std::vector<foundation::ValueSpan> itemSpans;
  std::vector<foundation::ValueSpan> pageSpans;
  // Whether a value put into the page could make markup once escaped (a record's HTML in element
  // content or a text area, a name, a meta tag's value, an address whose scheme is still open):
  // only then is the last look needed.
  bool pageValuesOpen = false;

  // Item table and table sizes (index 1..15 for tables).
  TArForm arForm;
  int glCount = 0;
  std::array<int, MaxTables + 1> glGyou{};
  std::array<int, MaxTables + 1> glRetsu{};
  int KsTBLNumber = 1;
  std::array<int, MaxTables + 1> curTDNumber{};
  std::array<LazyArray<TDParm>, MaxTables + 1> arTDParm;

  // Record variables of the entry text (index 1..800).
  int ValCnt = 0;
  LazyArray<std::string> arValue = LazyArray<std::string>(MaxRecordVars + 1);
  LazyArray<int> arIndex = LazyArray<int>(MaxRecordVars + 1);
  LazyArray<std::string> arData = LazyArray<std::string>(MaxRecordVars + 1);
  int etKeyNumber = 0;
  std::string masterfile;
  std::string entryfile;

  // Record-list file, keywords and hidden items.
  int RecCount = 0;
  std::vector<int> arRecItem;
  std::vector<int> arRecNum;
  std::vector<std::string> arRecText;
  int keywordCount = 0;
  std::array<std::string, MaxKeywords> keywords;
  std::vector<short> arHideItem = std::vector<short>(1);
  int HideCount = 0;

  // Page and record texts and the record being written: the form's markup, a caller's argument
  // in them a text value.
  foundation::FilledText pageHeader;
  foundation::FilledText pageFooter;
  foundation::FilledText recHeader;
  foundation::FilledText recFooter;  // template text, with the keys of its buttons apart
  std::string curKey;
  std::string glNextKey;
  std::string prevKey;
  bool glNoTable = false;
  bool SumEnabled = false;
  bool EnzanKyoka = false;
  TArSum tblSum;
  std::string titleText;
  std::string calHeaderColor;   // the calendar's header colour: the first attribute-221 value

  // Calendar items: the one calendar model of the run, created on first use, and the days that
  // may still be links (grid) or options (selection); cleared days stay cleared for the run.
  std::unique_ptr<KvCalendar> CalendarModel;
  std::array<bool, 32> DayLinkVisible{};  // 1..31

  // ---- record-list state: kept by the record engine's units ----
  bool timeReferenceItem = false;    // the entry has a time-reference item
  std::array<std::string, 4> tblColor;  // " bgcolor=..." of header, two record rows, footer
  // Table attributes per table number, in the order of the table-tag attribute names.
  std::array<std::array<std::string, 16>, MaxTables + 1> FmTBL;
  std::array<bool, MaxTables + 1> glDone{};  // table produced for the current record
  int produceCount = 0;              // tables produced for the current record
  std::vector<std::pair<int, std::string>> nestedDone;  // nested-table items shown, old FM_HIDE
  std::string glSelData;             // the choice of the selection item being written
  int nextPageSkip = 0;              // the next page's first line; 0 when the file ended
  // Items whose totals the sum row shows (a total may itself be -1, so -1 cannot tell).
  std::vector<char> tblSumOn;
  // Where the sum row stands in the page buffer: written before the records, filled after them.
  size_t sumRowAt = 0, sumRowEnd = 0;
  bool sumRowWritten = false;
  bool maskValues = false;           // a password item's value is handled: traces show "***"
  // The texts that the substitutions made, with the values they put in, for as long as a record
  // is written: a later substitution on the same text leaves those values alone, so a value that
  // holds a placeholder name ("$SETUP" in a Referer, "%NAME" in a record) stays as it came.
  std::unordered_map<std::string, foundation::FilledText> filledTexts;
  // The same for the values of the whole run (the command-line values items take): every record
  // starts with these.
  std::unordered_map<std::string, foundation::FilledText> runFilledTexts;
  // The items whose value is a caller's argument ("&n"), with the argument's bytes.
  std::unordered_map<int, std::string> argumentItems;
  // The item whose substitutions run: its own definition texts are template text, whatever
  // values made the same text elsewhere (ItemTemplates).
  const TArFormRow* templateItem = nullptr;
  // The kind of register the records come from: its password fields never reach a trace.
  foundation::PasswordFile dataKind = foundation::PasswordFile::None;
  // The last item an index may name: the item count, within the table as it is sized.
  int LastItem() const {
    int rows = static_cast<int>(arForm.size()) - 1;
    return glCount < rows ? glCount : rows;
  }
  // ---- end of record-list state ----

  // The argument n of the command line; empty when there is none.
  std::string Arg(int n) const {
    return (n >= 0 && n < static_cast<int>(args.size())) ? args[n] : std::string();
  }
};

}  // namespace output_engine
