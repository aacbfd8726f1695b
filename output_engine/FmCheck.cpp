// FmCheck: value checks and output conversions by attribute code (see FmCheck.h).
#include "output_engine/FmCheck.h"

#include "foundation/Format.h"
#include "foundation/jString.h"
#include "output_engine/CharConv.h"
#include "output_engine/FileSearch.h"
#include "output_engine/FmForm.h"
#include "output_engine/RecTrace.h"
#include "output_engine/SysVars.h"
#include "output_engine/Zekdate.h"
#include "platform/Clock.h"

namespace output_engine {

using foundation::DateValue;
using foundation::Format;
using foundation::TextToDate;
using foundation::TextToInt;
using foundation::StrToIntDef;
using foundation::TextToReal;

namespace {

// The texts that stand in an era date field left empty.
constexpr const char* kEmptyEraTexts[] = {"明治年月日", "大正年月日", "昭和年月日",
                                          "平成年月日", "令和年月日", "年月日"};

bool IsEmptyEraText(const std::string& value) {
  // Only these exact texts count as empty; one with any digit or space in it is an entered value.
  for (const char* t : kEmptyEraTexts)
    if (value == t) return true;
  return false;
}

std::string Half(const std::string& v) { return ToHankaku(v, 1); }     // ASCII only
std::string HalfAll(const std::string& v) { return ToHankaku(v, 3); }  // ASCII and kana

std::string LowerText(const std::string& text) { return LowerCaseText(text, true); }

// Folds only ASCII A to Z; every other byte must match exactly.
bool StartsWithNoCase(const std::string& text, const std::string& head) {
  if (text.size() < head.size()) return false;
  for (size_t k = 0; k < head.size(); ++k) {
    char a = text[k], b = head[k];
    if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
    if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
    if (a != b) return false;
  }
  return true;
}

// Masks of the half-width classes: the mask may hold only these bits, and must hold one.
bool OnlyClasses(const std::string& text, std::uint16_t allowed) {
  // CC_NUMBER is cleared before both tests, so it neither counts as allowed nor as the one class
  // required.
  std::uint16_t mask = CharClass(text) & ~CC_NUMBER;
  return mask != 0 && (mask & ~allowed) == 0;
}

bool Fail(const char* label, const std::string& shown, std::string& message) {
  message = MakeCheckMessage(label, shown);
  return false;
}

// The numbers of a date written year "年" month "月" day "日" (nothing after the day).
bool SplitKanjiDate(const std::string& value, int& year, int& month, int& day) {
  // Positions are byte offsets, and each of 年, 月 and 日 is stepped over as two bytes. A missing
  // mark or any text after 日 fails.
  size_t y = foundation::jFind("年", value);
  size_t m = y == std::string::npos ? y : foundation::jFind("月", value, y + 2);
  size_t d = m == std::string::npos ? m : foundation::jFind("日", value, m + 2);
  return d != std::string::npos && d + 2 == value.size() && TextToInt(value.substr(0, y), year) &&
         TextToInt(value.substr(y + 2, m - y - 2), month) &&
         TextToInt(value.substr(m + 2, d - m - 2), day);
}

bool ReadKanjiDate(const std::string& value) {
  int year = 0, month = 0, day = 0;
  // The day must lie between 1 and the month length DaysInMonth gives, so a day past the end of
  // its month fails.
  return SplitKanjiDate(value, year, month, day) && year >= 1 && year <= 9999 && day >= 1 &&
         day <= foundation::DaysInMonth(year, month);
}

std::string YmdText(const DateValue& d) { return Format("%4.4d/%2.2d/%2.2d", d.year, d.month, d.day); }

// Era date "Gyy.mm.dd" of an input value.
bool CheckEraInput(const std::string& value, std::string& converted, std::string& message) {
  // An empty era placeholder fails with an empty message, so the caller gets false with nothing to
  // show.
  if (IsEmptyEraText(value)) {
    message.clear();
    return false;
  }
  char letter = value.empty() ? '\0' : value[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  int era = 0;
  // The letter is compared with every other entry of tblEraLetters. A match at k gives era k+1,
  // and a later match overrides an earlier one.
  for (int k = 0; k < EraCount; ++k)
    if (std::string(1, letter) == tblEraLetters[k * 2]) era = k + 1;
  if (era == 0) return Fail("元号", value, message);
  std::string rest = value.substr(1);
  size_t p1 = rest.find('.');
  size_t p2 = p1 == std::string::npos ? p1 : rest.find('.', p1 + 1);
  int year = 0, month = 0, day = 0;
  DateValue date;
  if (p2 != std::string::npos && TextToInt(rest.substr(0, p1), year) &&
      TextToInt(rest.substr(p1 + 1, p2 - p1 - 1), month) && TextToInt(rest.substr(p2 + 1), day) &&
      CheckWareki(era, year, month, day, date)) {
    // Once CheckWareki accepts the date, the stored value is the upper-cased letter followed by
    // the rest as entered.
    converted = std::string(1, letter) + rest;
    return true;
  }
  return Fail("Not 和暦", value, message);
}

bool CheckUrl(LantrelRun& run, const std::string& value, std::string& converted,
              std::string& message) {
  if (LowerText(value) == "http://") return true;
  // Ten bytes is the shortest value that goes on to the class and prefix tests.
  if (value.size() < 10) return Fail("Not URL", value, message);
  std::string half = Half(value);
  if (!OnlyClasses(half, CC_LETTER | CC_DIGIT | CC_SYMBOL)) {
    run.log.LogOut("     Not URL (Eikigou)");
    return Fail("Not URL", value, message);
  }
  if (StartsWithNoCase(half, "http")) {
    converted = half;
    return true;
  }
  // A value starting "//" gets "http:" put in front; anything else fails.
  if (half.compare(0, 2, "//") == 0) {
    converted = "http:" + half;
    return true;
  }
  return Fail("Not URL", value, message);
}

bool CheckMail(const std::string& value, std::string& converted, std::string& message) {
  if (value.empty()) return true;
  std::string half = HalfAll(value);
  int at = foundation::jPos("@", half);
  // The '@' must stand at jPos 3 or later, and at least two characters must remain from it to the
  // end as jLength counts them. An empty value passes unchanged.
  if (at < 3 || foundation::jLength(half) - at < 2) return Fail("Not メール・アドレス", value, message);
  converted = half;
  return true;
}

// Related-value comparison of codes 110 and 111: -1, 0 or 1 of value against related.
int CompareRelated(const std::string& value, const std::string& related) {
  double a = 0, b = 0;
  // When both texts are numeric they compare as numbers, so "9" is below "10". Otherwise byte
  // order decides, where "9" is above "10".
  if (TextToReal(Half(value), a) && TextToReal(Half(related), b)) return a < b ? -1 : a > b ? 1 : 0;
  int c = value.compare(related);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool IsHiraganaText(const std::string& value) {
  for (size_t pos = 0; pos < value.size();) {
    size_t bytes = 0;
    unsigned code = GetCharCode(value, pos, bytes);
    // Every character must be one of the listed codes; the empty text passes.
    if (!(code == 0x20 || code == 0x8140 || (code >= 0x829E && code <= 0x82F1))) return false;
    pos += bytes;
  }
  return true;
}

bool IntegerIn(const std::string& half, int low, int high) {
  int n = 0;
  return TextToInt(half, n) && n >= low && n <= high;
}

// A limit "$MAX=" or "$MIN=" of the reference: the text up to the next ";" or the end.
bool ReadLimit(const std::string& reference, const char* name, int& limit) {
  size_t p = reference.find(name);
  if (p == std::string::npos) return false;
  // Both names are five characters long, so p lands on the limit: "$MAX=100;$MIN=1" gives "100"
  // for $MAX and "1" for $MIN.
  p += 5;
  size_t end = reference.find(';', p);
  return TextToInt(reference.substr(p, end == std::string::npos ? std::string::npos : end - p),
                   limit);
}

}  // namespace

std::string MakeCheckMessage(const std::string& label, const std::string& shown) {
  return "エラー " + label + " : " + shown;
}

bool CheckWareki(int era, int year, int month, int day, DateValue& date) {
  TZekDate zek;
  // Convert answers 1 on success. The converted year with the given month and day must then also
  // read as a date through TextToDate.
  if (zek.Convert(era, year, month, day) != 1) return false;
  return TextToDate(Format("%d/%d/%d", zek.seireki, month, day), date);
}

bool TandokuHanniCheck(LantrelRun& run, const std::string& value, const std::string& reference,
                       std::string& message) {
  if (run.log.LogEnabled()) run.log.LogOut(".TandokuHanniCheck :" + value + " " + reference);
  int v = 0, limit = 0;
  // A value that is not an integer passes. Each limit applies only when it is present and
  // readable.
  if (!TextToInt(value, v)) return true;
  // $MAX is tested first. A value over it reports "value:limit", and a value under $MIN reports
  // "value/limit".
  if (ReadLimit(reference, "$MAX=", limit) && v > limit)
    return Fail("範囲外", value + Format(":%d", limit), message);
  if (ReadLimit(reference, "$MIN=", limit) && v < limit)
    return Fail("範囲外", value + Format("/%d", limit), message);
  return true;
}

namespace {

// What one value check of CheckText works on: the value, its related item's reference and
// value, and the converted value and message it hands back.
struct TextCheck {
  LantrelRun& run;
  const TArForm& table;
  int code;
  const std::string& value;
  const std::string& relatedValue;
  const std::string& relatedRef;
  // converted and message refer to the caller's own strings, so a check writes its result straight
  // into them; a TextCheck must not outlive the CheckText call.
  std::string& converted;
  std::string& message;

  bool Fail(const char* label, const std::string& shown) { return output_engine::Fail(label, shown, message); }
  // The value in half-width letters and digits, taken as the converted value when it passes.
  bool HalfOnly(std::uint16_t classes, const char* label) {
    const std::string half = Half(value);
    if (!OnlyClasses(half, classes)) return Fail(label, value);
    converted = half;
    return true;
  }
};

bool Accept(TextCheck&) { return true; }

bool GivenValueCheck(TextCheck& t) {
  // A reference that is not a number gives item 0 to GetItemValue. The value passes if it equals
  // the reference text itself or that item's value.
  const int n = StrToIntDef(t.relatedRef, 0);
  return t.value == t.relatedRef || t.value == GetItemValue(t.run, t.table, n) ||
         t.Fail("指定値以外", t.value + " <> " + t.relatedRef);
}

bool RealNumberCheck(TextCheck& t) {
  double d = 0;
  return TextToReal(Half(t.value), d) || t.Fail("Not 実数", t.value);
}

bool IntegerCheck(TextCheck& t) {
  int n = 0;
  const std::string half = Half(t.value);
  if (!TextToInt(half, n)) return t.Fail("Not 整数", t.value);
  t.converted = half;
  return true;
}

bool AtMostRelatedCheck(TextCheck& t) {
  // An empty value or an empty related value passes without any comparison.
  return t.value.empty() || t.relatedValue.empty() || CompareRelated(t.value, t.relatedValue) <= 0 ||
         t.Fail("最小値", t.relatedValue + " < " + t.value);
}

bool AtLeastRelatedCheck(TextCheck& t) {
  return t.value.empty() || t.relatedValue.empty() || CompareRelated(t.value, t.relatedValue) >= 0 ||
         t.Fail("最大値", t.relatedValue + " > " + t.value);
}

bool EraDateCheck(TextCheck& t) { return CheckEraInput(t.value, t.converted, t.message); }

bool DateCheck(TextCheck& t) {
  DateValue d;
  // Code ShortDate writes two-digit fields, with the year taken modulo 100; the other date code
  // writes a four-digit year.
  const bool shortForm = t.code == attr::ShortDate;
  if (!TextToDate(t.value, d))
    return t.Fail(shortForm ? "日付エラー　(yy/mm/dd)" : "日付エラー　(yyyy/mm/dd)", t.value);
  t.converted = shortForm ? Format("%2.2d/%2.2d/%2.2d", d.year % 100, d.month, d.day) : YmdText(d);
  return true;
}

// A year (1868 to 2100), month or day in half-width digits.
bool DatePartCheck(TextCheck& t) {
  const std::string half = HalfAll(t.value);
  // HalfAll turns full-width digits into half-width ones before reading. The day range is 1 to 31
  // whatever the month.
  const bool in = t.code == attr::Year    ? IntegerIn(half, 1868, 2100)
                  : t.code == attr::Month ? IntegerIn(half, 1, 12)
                                          : IntegerIn(half, 1, 31);
  if (!in) return t.Fail(t.code == attr::Year ? "年（西暦）" : t.code == attr::Month ? "月" : "日", t.value);
  t.converted = half;
  return true;
}

bool MoneyCheck(TextCheck& t) {
  // Always passes; only the digit grouping is applied.
  t.converted = AddCommas(t.value);
  return true;
}

bool DigitsCheck(TextCheck& t) { return t.HalfOnly(CC_DIGIT, "Not 数字"); }
bool LettersCheck(TextCheck& t) { return t.HalfOnly(CC_LETTER, "Not 英字"); }
bool LettersDigitsCheck(TextCheck& t) { return t.HalfOnly(CC_LETTER | CC_DIGIT, "Not 英数"); }
bool LettersSymbolsCheck(TextCheck& t) { return t.HalfOnly(CC_LETTER | CC_DIGIT | CC_SYMBOL, "Not 英記号"); }

bool DigitsHyphenCheck(TextCheck& t) {
  const std::string half = Half(t.value);
  // After the half-width conversion only ASCII digits and '-' may remain; the empty text passes.
  if (half.find_first_not_of("0123456789-") != std::string::npos) return t.Fail("Not 数字ハイフン", t.value);
  t.converted = half;
  return true;
}

// Digits and dots.
bool IpAddressCheck(TextCheck& t) {
  const std::string half = Half(t.value);
  std::string dots = half;
  // Dots are turned into '0' so the class test counts them as digits; digits and dots pass in any
  // arrangement.
  for (char& ch : dots)
    if (ch == '.') ch = '0';
  if (!OnlyClasses(dots, CC_DIGIT)) return t.Fail("Not 数字", t.value);
  t.converted = half;
  return true;
}

bool MailCheck(TextCheck& t) { return CheckMail(t.value, t.converted, t.message); }

bool MailLowerCaseCheck(TextCheck& t) {
  if (CheckMail(LowerText(t.value), t.converted, t.message)) return true;
  // A failure reports the value as typed rather than the lowered one, and replaces CheckMail's
  // message.
  t.message = MakeCheckMessage("Not メール・アドレス", t.value);
  return false;
}

bool UrlCheck(TextCheck& t) { return CheckUrl(t.run, t.value, t.converted, t.message); }

bool FullWidthCheck(TextCheck& t) {
  // Always passes; the value comes back full-width.
  t.converted = ToZenkaku(t.value, 3);
  return true;
}

bool HiraganaCheck(TextCheck& t) {
  if (!IsHiraganaText(t.value)) return t.Fail("Not ひらがな", t.value);
  t.converted = t.value;
  return true;
}

bool KatakanaCheck(TextCheck& t) {
  // The value is widened first. The class mask of the result must be exactly full-width katakana,
  // optionally with blanks or full-width spaces; any other mix fails.
  std::string wide = ToZenkaku(t.value, 2);
  const std::uint16_t mask = CharClass(wide);
  if (mask != (CC_DOUBLE | CC_ZKANA) && mask != (CC_DOUBLE | CC_ZKANA | CC_BLANK) &&
      mask != (CC_DOUBLE | CC_ZKANA | CC_ZSPACE))
    return t.Fail("Not カタカナ", t.value);
  t.converted = wide;
  return true;
}

// The check of each attribute code that CheckText knows. Codes without a check of their own
// accept any value.
struct CodeCheck {
  int code;
  bool (*check)(TextCheck&);
};
// TextCheckFor walks this table in order. A code missing from it is reported by CheckText as
// unknown, though the value still passes.
constexpr CodeCheck kTextChecks[] = {
    {attr::None, Accept},           {attr::WidePassword, Accept},       {attr::Hidden, Accept},
    {attr::Password, Accept},       {attr::Label, Accept},              {attr::Calculated, Accept},
    {attr::Upload, Accept},         {attr::Unconverted, Accept},        {attr::Entry, Accept},
    {1, Accept},                    {905, Accept},  // codes without a name of their own
    {attr::GivenValue, GivenValueCheck},
    {attr::RealNumber, RealNumberCheck},
    {attr::Integer, IntegerCheck},
    {attr::AtMostRelated, AtMostRelatedCheck},
    {attr::AtLeastRelated, AtLeastRelatedCheck},
    {attr::EraDate, EraDateCheck},
    {attr::ShortDate, DateCheck},   {attr::Date, DateCheck},
    {attr::Year, DatePartCheck},    {attr::Month, DatePartCheck},       {attr::Day, DatePartCheck},
    {attr::Money, MoneyCheck},
    {attr::Digits, DigitsCheck},    {attr::Letters, LettersCheck},      {attr::LettersDigits, LettersDigitsCheck},
    {attr::LettersSymbols, LettersSymbolsCheck},
    {attr::DigitsHyphen, DigitsHyphenCheck},
    {attr::IpAddress, IpAddressCheck},
    {attr::Mail, MailCheck},        {attr::MailLowerCase, MailLowerCaseCheck},
    {attr::Url, UrlCheck},
    {attr::FullWidth, FullWidthCheck},
    {attr::Hiragana, HiraganaCheck},
    {attr::Katakana, KatakanaCheck},
};

const CodeCheck* TextCheckFor(int code) {
  for (const CodeCheck& c : kTextChecks)
    if (c.code == code) return &c;
  return nullptr;
}

}  // namespace

bool CheckText(LantrelRun& run, const TArForm& table, int count, const std::string& code,
               const std::string& value, std::string relatedValue, std::string relatedRef,
               std::string& converted, std::string& message) {
  if (run.log.LogEnabled())
    TraceF(run, "(FmCheck).CheckText(code:%s;str:%s;kanren:%s;fmKanren:%s)", code.c_str(),
           Shown(run, value).c_str(), Shown(run, relatedValue).c_str(), relatedRef.c_str());
  message.clear();
  int number = 0;
  std::string named;
  // A '%' reference resolved by GetPercentKanren replaces both the related reference, as an item
  // number, and the related value before any check runs.
  if (GetPercentKanren(run, table, count, relatedRef, number, named)) {
    relatedRef = std::to_string(number);
    relatedValue = named;
    TraceF(run, " PerValue(kanren) :%s  fmKanren:%s ", Shown(run, relatedValue).c_str(),
           relatedRef.c_str());
  }
  converted.clear();
  int c = 0;
  // A code that is not an integer lets the value pass with converted left empty; the message is
  // set only for a non-empty code.
  if (!TextToInt(code, c)) {
    if (!code.empty()) message = "Error CheckText Code : " + code;
    run.log.LogOut(" error code");
    return true;
  }
  const CodeCheck* check = TextCheckFor(c);
  // An unknown code also passes: the value is copied unchanged into converted, and the message
  // says no attribute matched.
  if (!check) {
    message = "    ● 属性該当なし : " + code;
    run.log.LogOut(message);
    converted = value;
    return true;
  }
  TextCheck t{run, table, c, value, relatedValue, relatedRef, converted, message};
  if (!check->check(t)) {
    run.log.LogOut(" CheckText False");
    return false;
  }
  // The range limits are read from converted, so they only take effect for checks that put an
  // integer there; when converted is left empty they pass.
  if (!TandokuHanniCheck(run, converted, relatedRef, message)) {
    run.log.LogOut(" False(TandokuHanniCheck)");
    return false;
  }
  if (run.log.LogEnabled()) run.log.LogOut(" CheckText(OK) :" + Shown(run, converted));
  return true;
}

bool CheckOutputZokusei(LantrelRun& run, TArForm& table, int index, const std::string& code,
                        std::string& value, std::string& message) {
  if (run.log.LogEnabled())
    TraceF(run, "CheckOutputZokusei[%d]  属性:%s Data:%s", index, code.c_str(),
           foundation::jCopy(value, 1, 30).c_str());
  message.clear();
  std::string path;
  // The value is first replaced by ConvVkPath's result, and every later test works on that.
  ConvVkPath(run, value, path);
  value = path;
  // Index 0 and indexes past the table skip every write to the item, but the value is still
  // converted.
  const bool haveItem = index >= 1 && index < static_cast<int>(table.size());
  if (IsAttr(code, attr::EraDate)) {
    // The era name is the first two characters as jCopy counts them. The text after those bytes
    // must read as year 年 month 月 day 日.
    std::string name = foundation::jCopy(value, 1, 2);
    int era = 0;
    for (int k = 0; k < EraCount; ++k)
      if (name == tblEraNames[k]) era = k + 1;
    DateValue date;
    bool valid = false;
    if (era == 0) {
      run.log.LogOut("  ERROR 元号 " + name);
    } else {
      int year = 0, month = 0, day = 0;
      if (SplitKanjiDate(value.substr(name.size()), year, month, day))
        valid = CheckWareki(era, year, month, day, date);
      else
        run.log.LogOut(" error day  " + name);
    }
    if (valid) {
      value = YmdText(date);
      if (haveItem) table[index][FM_REQ] = value;
      TraceF(run, "arForm[%d][FM_REQ]:%s", index, value.c_str());
      return true;
    }
    // An invalid era date that is an empty placeholder passes unchanged.
    if (IsEmptyEraText(value)) return true;
    message = MakeCheckMessage("Not 和暦", value);
    run.log.LogOut(" Error " + message);
    return false;
  }
  if (IsAttr(code, attr::GregorianDate) || IsAttr(code, attr::DateWords)) {
    DateValue d;
    // GregorianDate also takes anything TextToDateTime reads. DateWords accepts a bare "年月日" only
    // when the item has no link.
    if (IsAttr(code, attr::GregorianDate) && foundation::TextToDateTime(value, d)) return true;
    if (IsAttr(code, attr::DateWords) && haveItem && table[index][FM_LINK].empty() && value == "年月日")
      return true;
    // For both codes, the empty text and a valid 年月日 date pass.
    if (value.empty() || ReadKanjiDate(value)) return true;
    message = MakeCheckMessage("Not 西暦", value);
    return false;
  }
  if (IsAttr(code, attr::Date)) {
    DateValue d;
    // A value that does not read as a date is replaced by today's date, so this branch never
    // fails.
    if (TextToDate(value, d)) {
      value = YmdText(d);
    } else {
      platform::LocalTime now = platform::Now();
      value = Format("%4.4d/%2.2d/%2.2d", now.year, now.month, now.day);
    }
    return true;
  }
  if (IsAttr(code, attr::Money)) {
    // A value already holding ',' is left as it is. Otherwise the grouped value is also stored in
    // the item's FM_REQ when the index is in range.
    if (value.find(',') == std::string::npos) {
      value = AddCommas(value);
      if (haveItem) table[index][FM_REQ] = value;
      run.log.LogOut("Kingaku:" + value + "/" + (haveItem ? table[index][FM_REQ] : std::string()));
    }
    return true;
  }
  // Codes not handled above pass with the converted path as their value.
  return true;
}

}  // namespace output_engine
