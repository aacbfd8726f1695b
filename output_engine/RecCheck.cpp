// RecCheck: the per-record pass over the items (see RecCheck.h).
#include "output_engine/RecCheck.h"

#include "foundation/NumText.h"
#include "foundation/jString.h"
#include "output_engine/EnvVar.h"
#include "output_engine/FmCheck.h"
#include "output_engine/FmForm.h"
#include "output_engine/RecTrace.h"
#include "output_engine/SysVars.h"
#include "output_engine/ValueLanding.h"
#include "platform/Clock.h"

namespace output_engine {

// Comparisons with literal texts as views: the length is known, no search for the end.
using namespace std::string_view_literals;

using foundation::Format;
using foundation::jCopy;

namespace {

// Column 12 of an item row holds its required mark. An empty mark makes the item optional. Any
// other text makes an empty item fail unless GroupHissu accepts it, and GroupHissu only does so
// when the mark reads as a nonzero integer that another filled item shares.
constexpr int ColRequired = 12;  // the required mark: a group number or any other text

// Highest row index a loop may visit: count clamped to the table's last row, since rows are used
// from 1. A table of 11 rows gives 10 for count 15 and 4 for count 4. An empty table gives -1, so
// every loop bounded by it runs zero times.
int LastOf(const TArForm& table, int count) {
  int rows = static_cast<int>(table.size()) - 1;
  return count < rows ? count : rows;
}

// Only these four types go through the entry check in DealCheck; other types are touched there
// only when IsCalculated picks them.
bool IsInputType(const std::string& type) {
  return type == "Text"sv || type == "Memo"sv || type == "RdGrp"sv || type == "Password"sv;
}

// The value of an output item for its check. The tag filter judges the text as the output
// writer puts it into the page, each value put into its template escaped for its place: when
// that text passes unchanged (and has no blanks to trim), the value is the text as it is, which
// the writer still knows apart from its values (the hidden copy escapes the whole once);
// otherwise the item's value as the filter leaves it, its values still apart from its template
// text (never searched again for placeholders). So a record value inside a quoted
// attribute of the template, whose raw quotes would seem to give the template's tag a handler,
// stays inside the attribute instead of the tag becoming text.
std::string OutputValue(LantrelRun& run, TArForm& table, int index) {
  const TArFormRow& item = table[index];
  // A value the record put into FM_REQ is judged in preference to the defined value in FM_VALUE.
  const std::string& text = item[FM_REQ].empty() ? item[FM_VALUE] : item[FM_REQ];
  std::vector<foundation::ValueSpan> spans;
  const std::string html = LandedLine(run, FilledTextOf(run, text), spans);
  // Both tests must hold for the raw text to be kept: no blanks at either end, and the filter
  // returning the landed HTML byte for byte. Any change, even one that only trims, sends the value
  // through FilteredPieces.
  if (foundation::jTrim(text) == text && FilteredText(run, html) == html) return text;
  return FilteredPieces(run, text);
}

}  // namespace

bool IsCalculated(const std::string& type, const std::string& attr) {
  // Label and Text items are calculated only with the Calculated attribute; an Output item is
  // calculated by default and only the four listed attributes exclude it.
  if (type == "Label"sv || type == "Text"sv) return IsAttr(attr, attr::Calculated);
  return type == "Output"sv && !IsAttr(attr, attr::ListHeader) && !IsAttr(attr, attr::ListFooter) &&
         !IsAttr(attr, attr::NotCalculated) && !IsAttr(attr, attr::Label);
}

void SetDefault(std::string& text, const std::string& defaultText) {
  // Only an empty target is filled, so DealCheck keeps a header colour already on the run and only
  // fills an empty one.
  if (text.empty()) text = defaultText;
}

// Walks every item from 1 to the clamped count and does not stop at a failing item: each item's
// input check and calculation run, and answer only records that some item failed. A non-empty
// FM_REQ then becomes the item's FM_VALUE, so later writers see the checked or calculated value;
// an empty FM_REQ leaves the defined value in place. On success the message is emptied before
// returning.
bool DealCheck(LantrelRun& run, TArForm& table, int count, std::string& message) {
  foundation::TraceLog& log = run.log;
  const bool tracing = log.LogEnabled();
  if (tracing) log.LogOut(Format("■.DealCheck (OutEnt) %d", count));
  bool answer = true;
  // A negative level marks it as not yet computed; it is worked out once from the first table
  // checked and reused for every later record of the run.
  if (run.KinshiTagLevel < 0) run.KinshiTagLevel = GetKinshiTagLevel(run, count, table);
  // Checks run with an empty label, so a message prefixed by a check becomes a blank followed by
  // the check's own text: "x" becomes " x".
  const std::string label;
  const int last = LastOf(table, count);
  for (int i = 1; i <= last; ++i) {
    TArFormRow& item = table[i];
    const std::string& type = item[FM_TYPE];
    const std::string& attr = item[ColAttr];
    // Both guards live for one iteration: the masking for a secret item and the item's templates
    // are set up for item i and end when the loop moves on.
    MaskedTrace mask(run, IsSecretItem(run, i));
    ItemTemplates templates(run, i);
    bool failed = false;
    if (IsInputType(type)) {
      // A value the record put in stays; only an item without one takes its defined value.
      if (item[FM_REQ].empty()) ParmHenkan(run, table, item[FM_VALUE], item[FM_REQ]);
      if (tracing)
        log.LogOut(Format(" req:%s val:%s temp:%s ", Shown(run, item[FM_REQ]).c_str(),
                          Shown(run, item[FM_VALUE]).c_str(), Shown(run, item[ColValueTpl]).c_str()));
      if (!EntryCheckTextZokusei(run, table, count, i, label, message)) {
        failed = true;
        log.LogOut(" エラー扱い");
      } else {
        log.LogOut(" OK 扱い...");
        message.clear();
      }
    }
    // An input Text item that also has the Calculated attribute passes both steps, and a
    // successful calculation then replaces whatever the entry check left in FM_REQ.
    if (IsCalculated(type, attr)) {
      std::string value;
      if (!EnzanCheckEntry(run, table, count, i, label, value, message)) {
        failed = true;
      } else {
        item[FM_REQ] = value;
        TraceF(run, "  => arForm[%d][REQ]:%s", i, Shown(run, value).c_str());
      }
    }
    if (!item[FM_REQ].empty()) item[FM_VALUE] = item[FM_REQ];
    // Every titled item with a value overwrites run.titleText, so the last such item in table
    // order sets the title.
    if (IsAttr(attr, attr::Title) && !item[FM_REQ].empty()) run.titleText = item[FM_REQ];
    if (IsAttr(attr, attr::HeaderColour) && !item[FM_REQ].empty())
      SetDefault(run.calHeaderColor, item[FM_REQ]);
    if (failed) answer = false;
  }
  if (!answer) {
    if (tracing) log.LogOut("◆◆ DealCheck(False):" + message + " sysmsg:");
  } else {
    message.clear();
    if (tracing) log.LogOut("      DealCheck OK " + message + " sysmsg:");
  }
  return answer;
}

// Works on the trimmed FM_REQ and, separately, on the value GetItemValue gives for the item. An
// empty entry is settled first. A hidden item ("on" in FM_HIDE) takes its defined value. An
// optional item passes unless it is a Text item whose attribute code FindZokuseiName does not
// find. A required item with no input passes only through its group. A Text item that then has
// data, a required mark or a nonzero related number goes through CheckText. The converted text
// replaces FM_REQ only when the check passes.
bool EntryCheckTextZokusei(LantrelRun& run, TArForm& table, int count, int index,
                           const std::string& label, std::string message) {
  foundation::TraceLog& log = run.log;
  const bool tracing = log.LogEnabled();
  TArFormRow& item = table[index];
  std::string data = foundation::jTrim(item[FM_REQ]);
  const std::string& code = item[ColAttr];
  const std::string& required = item[ColRequired];
  const std::string& related = item[ColRelated];
  if (tracing)
    log.LogOut(Format(".EntryCheckTextZokusei(%d)  data:%s  zokusei:%s 必須:%s", index,
                      Shown(run, jCopy(data, 1, 20)).c_str(), code.c_str(), required.c_str()));
  const std::string input = GetItemValue(run, table, index);
  if (tracing) log.LogOut(" InputValue:" + Shown(run, jCopy(input, 1, 20)));
  bool ok = true;
  int n = 0;
  // The related column names another item by number, and that item's FM_REQ is handed to
  // CheckText. A number out of range leaves relatedValue empty but still counts as related below:
  // related "40" in a table of 10 rows gives an empty relatedValue, and the check still runs.
  const bool relatedIsNumber = foundation::TextToInt(related, n);
  std::string relatedValue;
  if (relatedIsNumber && n >= 1 && n <= LastOf(table, count)) relatedValue = table[n][FM_REQ];
  if (data.empty()) {
    int row = 0;
    if (item[FM_HIDE] == "on"sv) {
      data = item[FM_VALUE];
      if (tracing) log.LogOut("   DEFAULT値:" + Shown(run, data));
    } else if (required.empty()) {
      if (item[FM_TYPE] == "Text"sv && !code.empty() && !FindZokuseiName(code, row)) {
        ok = false;
      }
    } else if (input.empty()) {
      if (GroupHissu(run, table, count, index, required)) {
        log.LogOut("グループ必須OK");
      } else {
        log.LogOut("入力必須 : ");
        ok = false;
      }
    }
  }
  std::string converted;
  if (ok) {
    if (tracing)
      log.LogOut(Format("関連[%d]:%s  必須:%s  Val:%s", index, related.c_str(), required.c_str(),
                        Shown(run, jCopy(data, 1, 20)).c_str()));
    // Only an item with no nonzero related number, no required mark and no data skips CheckText;
    // non-Text items never reach it.
    if (!(relatedIsNumber && n != 0) && required.empty() && data.empty()) {
      log.LogOut(" not 関連 not 必須 and ブランク");
    } else if (item[FM_TYPE] == "Text"sv) {
      ok = CheckText(run, table, count, code, data, relatedValue, related, converted, message);
      if (!ok) {
        message = label + " " + message;
        log.LogOut(" Result=False " + message);
      }
    }
  }
  if (ok && !converted.empty()) item[FM_REQ] = converted;
  if (!ok) log.LogOut(" EntryCheckTextZokusei : False");
  return ok;
}

// The group mark must read as an integer, or the answer is false. Items whose column 12 is no
// integer or is 0 are passed over, so group "0" never finds a partner. Example: items 4 and 7 are
// both marked 2, item 4 is empty and item 7 holds a value; checking item 4 returns true at item 7.
// The item being checked never counts for its own group.
bool GroupHissu(LantrelRun& run, const TArForm& table, int count, int index,
                const std::string& group) {
  TraceF(run, ".GroupHissu :%d  %s", index, group.c_str());
  int g = 0;
  if (!foundation::TextToInt(group, g)) return false;
  const int last = LastOf(table, count);
  for (int k = 1; k <= last; ++k) {
    int mark = 0;
    if (!foundation::TextToInt(table[k][ColRequired], mark) || mark == 0) continue;
    TraceF(run, " =ghx:%d", k);
    if (k != index && mark == g && !GetItemValue(run, table, k).empty()) {
      run.log.LogOut(" GroupHissu(OK):");
      return true;
    }
  }
  return false;
}

// Starts from an empty value; an index outside the clamped range returns true with that empty
// value. For an Output item the value comes from KankyouHensuu first, else from HenkanLine when
// its defined value holds a "$", else from OutputValue. When calculation is refused, EnzanKyoka is
// set false and a non-Output item keeps FM_VALUE. Otherwise an item with the Calculated attribute
// evaluates its FM_VALUE with ReceiveOutValue. The result is trimmed and judged by
// CheckOutputZokusei, and on failure the label goes before the message.
bool EnzanCheckEntry(LantrelRun& run, TArForm& table, int count, int index,
                     const std::string& label, std::string& value, std::string& message) {
  foundation::TraceLog& log = run.log;
  const bool tracing = log.LogEnabled();
  value.clear();
  if (index < 1 || index > LastOf(table, count)) return true;
  TArFormRow& item = table[index];
  if (tracing)
    log.LogOut(Format("(OutEnt) EnzanCheckEntry value:%s ItemLabel:%s",
                      jCopy(item[FM_VALUE], 1, 30).c_str(), label.c_str()));
  const std::string code = item[ColAttr];
  if (item[FM_TYPE] == "Output"sv && !KankyouHensuu(run, table, count, index, value)) {
    if (item[FM_VALUE].find('$') != std::string::npos)
      HenkanLine(run, item[FM_VALUE], value);
    else
      value = OutputValue(run, table, index);
  }
  if (!KyokaEnzan(run, table, count)) {
    run.EnzanKyoka = false;
    // A calculated label or text that may not be calculated keeps its uncomputed value.
    if (item[FM_TYPE] != "Output"sv) value = item[FM_VALUE];
    if (tracing) log.LogOut(" value=" + value);
    return true;
  }
  // The flag on the run records the outcome of the latest permission test.
  run.EnzanKyoka = true;
  if (tracing) log.LogOut("  属性:" + code + " Value:" + jCopy(value, 1, 40));
  if (IsAttr(code, attr::Calculated)) {
    if (tracing) {
      log.LogOut("  演算エラー(EnzanCheckEntry) " + message);
      log.LogOut("  gwPGM:" + run.gwPGM);
    }
    // The calculated value replaces whatever the Output branch above produced.
    ReceiveOutValue(run, count, table, index, item[FM_VALUE], value);
  }
  // The ends trimmed, the values in it still apart from the rest.
  const std::string trimmed = foundation::jTrim(value);
  if (trimmed != value) {
    // The trimmed text begins with a non-blank byte, so find returns the position of the first
    // non-blank byte. Example: "  12 " trims to "12", begin is 2 and the slice covers bytes 2 to
    // 4. An all-blank value gives begin 0 and an empty slice.
    const size_t begin = trimmed.empty() ? 0 : value.find(trimmed);
    value = Slice(run, value, begin, begin + trimmed.size());
  }
  bool ok = CheckOutputZokusei(run, table, index, code, value, message);
  if (tracing)
    log.LogOut(Format("  arForm[%d]:req:%s;value:%s;", index, jCopy(item[FM_REQ], 1, 30).c_str(),
                      jCopy(item[FM_VALUE], 1, 30).c_str()));
  if (ok) {
    message.clear();
  } else {
    log.LogOut("   FALSE (EnzanCheckEntry) " + message);
    message = label + " " + message;
  }
  return ok;
}

// Every item carrying CalculationAllowed must give exactly "on" from GetItemValue. One that does
// not makes the answer false, though the loop goes on and logs each refusal. With no such item,
// calculation is allowed.
bool KyokaEnzan(LantrelRun& run, const TArForm& table, int count) {
  run.log.LogOut(" KyokaEnzan");
  bool ok = true;
  const int last = LastOf(table, count);
  for (int k = 1; k <= last; ++k) {
    if (!IsAttr(table[k][ColAttr], attr::CalculationAllowed)) continue;
    if (GetItemValue(run, table, k) != "on"sv) {
      run.log.LogOut("   不許可");
      ok = false;
    }
  }
  return ok;
}

// An expression without "+" is returned as it stands, so a lone "$3" is not evaluated. Otherwise
// each "+"-separated term contributes through the item number after its "$". Text before the "$"
// is ignored, and a term without "$" adds nothing.
void ReceiveOutValue(LantrelRun& run, int count, const TArForm& table, int index,
                     const std::string& expression, std::string& result) {
  result = expression;
  if (expression.find('+') == std::string::npos) return;
  const int last = LastOf(table, count);
  // Summing applies only when the item being computed has the Calculated attribute; otherwise
  // terms are matched against each item's FM_NUMBER text.
  const bool summing =
      index >= 1 && index <= last && IsAttr(table[index][ColAttr], attr::Calculated);
  double sum = 0;
  std::string text;
  size_t start = 0;
  for (;;) {
    size_t plus = expression.find('+', start);
    std::string term = expression.substr(start, plus == std::string::npos ? plus : plus - start);
    size_t dollar = term.find('$');
    int n = 0;
    if (dollar != std::string::npos) {
      const std::string number = term.substr(dollar + 1);
      if (!summing) {
        // Outside summing, every item whose FM_NUMBER equals the term's text, other than Option
        // and hidden items, has its FM_VALUE appended, so two items sharing a number both
        // contribute.
        for (int k = 1; k <= last; ++k)
          if (table[k][FM_NUMBER] == number && table[k][FM_TYPE] != "Option"sv &&
              table[k][FM_HIDE] != "on"sv)
            text += table[k][FM_VALUE];
      } else if (foundation::TextToInt(number, n) && n >= 1 && n <= last) {
        const TArFormRow& named = table[n];
        double real = 0;
        int whole = 0;
        // Integer and RealNumber items add their value when it parses; any other item adds its
        // text. Example: for "$2+$3", item 2 Integer "5" and item 3 RealNumber "1.5" sum to 6.5.
        // If item 3 is plain "ab" instead, the text "ab" is collected.
        if (IsAttr(named[ColAttr], attr::RealNumber)) {
          if (foundation::TextToReal(named[FM_VALUE], real)) sum += real;
        } else if (IsAttr(named[ColAttr], attr::Integer)) {
          if (foundation::TextToInt(named[FM_VALUE], whole)) sum += whole;
        } else {
          text += named[FM_VALUE];
        }
      }
    }
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  (void)run;
  // Any collected text wins and the numeric sum is dropped, so the second example above gives
  // "ab". With no text the sum is formatted, which gives FloatToStr of 0 when no term named an
  // item.
  result = text.empty() ? foundation::FloatToStr(sum) : text;
}

// Out of range returns false, so the caller falls back to its own value. A Pattern item returns
// true without touching value, which leaves EnzanCheckEntry's cleared value empty. Environment
// attributes read a variable and date attributes format the local time; any other attribute
// returns false.
bool KankyouHensuu(LantrelRun& run, const TArForm& table, int count, int index, std::string& value) {
  TraceF(run, "(OutEnt) .KankyouHensuu[%d]", index);
  if (index < 1 || index > LastOf(table, count)) return false;
  const TArFormRow& item = table[index];
  if (item[FM_TYPE] == "Pattern"sv) return true;
  // No host name is known: the remote host is the remote address.
  const std::string code =
      IsAttr(item[ColAttr], attr::RemoteHost) ? std::to_string(attr::RemoteAddress) : item[ColAttr];
  if (IsAttr(code, attr::UserAgent) || IsAttr(code, attr::Referer) ||
      IsAttr(code, attr::RemoteAddress) || IsAttr(code, attr::ForwardedFor)) {
    // FindKankyouIndex gives a row counted from 1, hence the minus one; that entry's second
    // element is what GetEnvVar reads. A forwarded-for value is cut by IPPart before AsValue marks
    // the result as a value.
    int row = FindKankyouIndex(code);
    GetEnvVar(tblEnvItems[row - 1].second, value);
    if (IsAttr(code, attr::ForwardedFor)) IPPart(value);
    value = AsValue(run, value);
  } else if (IsAttr(code, attr::GregorianDate) || IsAttr(code, attr::MonthDay) ||
             IsAttr(code, attr::MonthDayTime) || IsAttr(code, attr::DateTime)) {
    // Fields are zero-padded to fixed widths, four digits for the year and two for the others, so
    // a month of 3 prints as "03".
    platform::LocalTime t = platform::Now();
    if (IsAttr(code, attr::GregorianDate))
      value = Format("%4.4d/%2.2d/%2.2d", t.year, t.month, t.day);
    else if (IsAttr(code, attr::MonthDay)) value = Format("%2.2d/%2.2d", t.month, t.day);
    else if (IsAttr(code, attr::MonthDayTime))
      value = Format("%2.2d/%2.2d %2.2d:%2.2d", t.month, t.day, t.hour, t.minute);
    else value = Format("%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", t.year, t.month, t.day, t.hour,
                        t.minute, t.second);
  } else {
    return false;
  }
  run.log.LogOut("  環境変数(value):" + value);
  return true;
}

}  // namespace output_engine
