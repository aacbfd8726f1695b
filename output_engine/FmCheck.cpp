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
  for (const char* t : kEmptyEraTexts)
    if (value == t) return true;
  return false;
}

std::string Half(const std::string& v) { return ToHankaku(v, 1); }     // ASCII only
std::string HalfAll(const std::string& v) { return ToHankaku(v, 3); }  // ASCII and kana

std::string LowerText(const std::string& text) { return LowerCaseText(text, true); }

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
  std::uint16_t mask = CharClass(text) & ~CC_NUMBER;
  return mask != 0 && (mask & ~allowed) == 0;
}

bool Fail(const char* label, const std::string& shown, std::string& message) {
  message = MakeCheckMessage(label, shown);
  return false;
}

// The numbers of a date written year "年" month "月" day "日" (nothing after the day).
bool SplitKanjiDate(const std::string& value, int& year, int& month, int& day) {
  size_t y = foundation::jFind("年", value);
  size_t m = y == std::string::npos ? y : foundation::jFind("月", value, y + 2);
  size_t d = m == std::string::npos ? m : foundation::jFind("日", value, m + 2);
  return d != std::string::npos && d + 2 == value.size() && TextToInt(value.substr(0, y), year) &&
         TextToInt(value.substr(y + 2, m - y - 2), month) &&
         TextToInt(value.substr(m + 2, d - m - 2), day);
}

bool ReadKanjiDate(const std::string& value) {
  int year = 0, month = 0, day = 0;
  return SplitKanjiDate(value, year, month, day) && year >= 1 && year <= 9999 && day >= 1 &&
         day <= foundation::DaysInMonth(year, month);
}

std::string YmdText(const DateValue& d) { return Format("%4.4d/%2.2d/%2.2d", d.year, d.month, d.day); }

// Era date "Gyy.mm.dd" of an input value.
bool CheckEraInput(const std::string& value, std::string& converted, std::string& message) {
  if (IsEmptyEraText(value)) {
    message.clear();
    return false;
  }
  char letter = value.empty() ? '\0' : value[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  int era = 0;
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
    converted = std::string(1, letter) + rest;
    return true;
  }
  return Fail("Not 和暦", value, message);
}

bool CheckUrl(LantrelRun& run, const std::string& value, std::string& converted,
              std::string& message) {
  if (LowerText(value) == "http://") return true;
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
  if (at < 3 || foundation::jLength(half) - at < 2) return Fail("Not メール・アドレス", value, message);
  converted = half;
  return true;
}

// Related-value comparison of codes 110 and 111: -1, 0 or 1 of value against related.
int CompareRelated(const std::string& value, const std::string& related) {
  double a = 0, b = 0;
  if (TextToReal(Half(value), a) && TextToReal(Half(related), b)) return a < b ? -1 : a > b ? 1 : 0;
  int c = value.compare(related);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool IsHiraganaText(const std::string& value) {
  for (size_t pos = 0; pos < value.size();) {
    size_t bytes = 0;
    unsigned code = GetCharCode(value, pos, bytes);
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
  if (zek.Convert(era, year, month, day) != 1) return false;
  return TextToDate(Format("%d/%d/%d", zek.seireki, month, day), date);
}

bool TandokuHanniCheck(LantrelRun& run, const std::string& value, const std::string& reference,
                       std::string& message) {
  if (run.log.LogEnabled()) run.log.LogOut(".TandokuHanniCheck :" + value + " " + reference);
  int v = 0, limit = 0;
  if (!TextToInt(value, v)) return true;
  if (ReadLimit(reference, "$MAX=", limit) && v > limit)
    return Fail("範囲外", value + Format(":%d", limit), message);
  if (ReadLimit(reference, "$MIN=", limit) && v < limit)
    return Fail("範囲外", value + Format("/%d", limit), message);
  return true;
}

bool CheckText(LantrelRun& run, const TArForm& table, int count, const std::string& code,
               const std::string& value, std::string relatedValue, std::string relatedRef,
               std::string& converted, std::string& message) {
  if (run.log.LogEnabled())
    TraceF(run, "(FmCheck).CheckText(code:%s;str:%s;kanren:%s;fmKanren:%s)", code.c_str(),
           Shown(run, value).c_str(), Shown(run, relatedValue).c_str(), relatedRef.c_str());
  message.clear();
  int number = 0;
  std::string named;
  if (GetPercentKanren(run, table, count, relatedRef, number, named)) {
    relatedRef = std::to_string(number);
    relatedValue = named;
    TraceF(run, " PerValue(kanren) :%s  fmKanren:%s ", Shown(run, relatedValue).c_str(),
           relatedRef.c_str());
  }
  converted.clear();
  int c = 0;
  if (!TextToInt(code, c)) {
    if (!code.empty()) message = "Error CheckText Code : " + code;
    run.log.LogOut(" error code");
    return true;
  }
  bool ok = true;
  switch (c) {
    case attr::None: case attr::WidePassword: case attr::Hidden: case attr::Password:
    case attr::Label: case attr::Calculated: case attr::Upload: case attr::Unconverted:
    case attr::Entry:
    case 1: case 905:  // codes without a name of their own
      break;
    case attr::GivenValue: {
      int n = StrToIntDef(relatedRef, 0);
      if (value != relatedRef && value != GetItemValue(run, table, n))
        ok = Fail("指定値以外", value + " <> " + relatedRef, message);
      break;
    }
    case attr::RealNumber: {
      double d = 0;
      if (!TextToReal(Half(value), d)) ok = Fail("Not 実数", value, message);
      break;
    }
    case attr::Integer: {
      int n = 0;
      std::string half = Half(value);
      if (TextToInt(half, n)) converted = half;
      else ok = Fail("Not 整数", value, message);
      break;
    }
    case attr::AtMostRelated:
      if (!value.empty() && !relatedValue.empty() && CompareRelated(value, relatedValue) > 0)
        ok = Fail("最小値", relatedValue + " < " + value, message);
      break;
    case attr::AtLeastRelated:
      if (!value.empty() && !relatedValue.empty() && CompareRelated(value, relatedValue) < 0)
        ok = Fail("最大値", relatedValue + " > " + value, message);
      break;
    case attr::EraDate:
      ok = CheckEraInput(value, converted, message);
      break;
    case attr::ShortDate:
    case attr::Date: {
      DateValue d;
      const bool shortForm = c == attr::ShortDate;
      if (!TextToDate(value, d))
        ok = Fail(shortForm ? "日付エラー　(yy/mm/dd)" : "日付エラー　(yyyy/mm/dd)", value, message);
      else
        converted = shortForm ? Format("%2.2d/%2.2d/%2.2d", d.year % 100, d.month, d.day) : YmdText(d);
      break;
    }
    case attr::Year:
    case attr::Month:
    case attr::Day: {
      std::string half = HalfAll(value);
      bool in = c == attr::Year    ? IntegerIn(half, 1868, 2100)
                : c == attr::Month ? IntegerIn(half, 1, 12)
                                   : IntegerIn(half, 1, 31);
      if (in) converted = half;
      else ok = Fail(c == attr::Year ? "年（西暦）" : c == attr::Month ? "月" : "日", value, message);
      break;
    }
    case attr::Money:
      converted = AddCommas(value);
      break;
    case attr::Digits: case attr::Letters: case attr::LettersDigits:
    case attr::LettersSymbols: case attr::DigitsHyphen: case attr::IpAddress: {
      std::string half = Half(value);
      switch (c) {
        case attr::Digits:
          ok = OnlyClasses(half, CC_DIGIT) || Fail("Not 数字", value, message);
          break;
        case attr::Letters:
          ok = OnlyClasses(half, CC_LETTER) || Fail("Not 英字", value, message);
          break;
        case attr::LettersDigits:
          ok = OnlyClasses(half, CC_LETTER | CC_DIGIT) || Fail("Not 英数", value, message);
          break;
        case attr::LettersSymbols:
          ok = OnlyClasses(half, CC_LETTER | CC_DIGIT | CC_SYMBOL) ||
               Fail("Not 英記号", value, message);
          break;
        case attr::DigitsHyphen:
          ok = half.find_first_not_of("0123456789-") == std::string::npos ||
               Fail("Not 数字ハイフン", value, message);
          break;
        default: {
          std::string dots = half;
          for (char& ch : dots)
            if (ch == '.') ch = '0';
          ok = OnlyClasses(dots, CC_DIGIT) || Fail("Not 数字", value, message);
        }
      }
      if (ok) converted = half;
      break;
    }
    case attr::Mail:
      ok = CheckMail(value, converted, message);
      break;
    case attr::MailLowerCase:
      ok = CheckMail(LowerText(value), converted, message);
      if (!ok) message = MakeCheckMessage("Not メール・アドレス", value);
      break;
    case attr::Url:
      ok = CheckUrl(run, value, converted, message);
      break;
    case attr::FullWidth:
      converted = ToZenkaku(value, 3);
      break;
    case attr::Hiragana:
      if (IsHiraganaText(value)) converted = value;
      else ok = Fail("Not ひらがな", value, message);
      break;
    case attr::Katakana: {
      std::string wide = ToZenkaku(value, 2);
      std::uint16_t mask = CharClass(wide);
      if (mask == (CC_DOUBLE | CC_ZKANA) || mask == (CC_DOUBLE | CC_ZKANA | CC_BLANK) ||
          mask == (CC_DOUBLE | CC_ZKANA | CC_ZSPACE))
        converted = wide;
      else
        ok = Fail("Not カタカナ", value, message);
      break;
    }
    default:
      message = "    ● 属性該当なし : " + code;
      run.log.LogOut(message);
      converted = value;
      return true;
  }
  if (!ok) {
    run.log.LogOut(" CheckText False");
    return false;
  }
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
  ConvVkPath(run, value, path);
  value = path;
  const bool haveItem = index >= 1 && index < static_cast<int>(table.size());
  if (IsAttr(code, attr::EraDate)) {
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
    if (IsEmptyEraText(value)) return true;
    message = MakeCheckMessage("Not 和暦", value);
    run.log.LogOut(" Error " + message);
    return false;
  }
  if (IsAttr(code, attr::GregorianDate) || IsAttr(code, attr::DateWords)) {
    DateValue d;
    if (IsAttr(code, attr::GregorianDate) && foundation::TextToDateTime(value, d)) return true;
    if (IsAttr(code, attr::DateWords) && haveItem && table[index][FM_LINK].empty() && value == "年月日")
      return true;
    if (value.empty() || ReadKanjiDate(value)) return true;
    message = MakeCheckMessage("Not 西暦", value);
    return false;
  }
  if (IsAttr(code, attr::Date)) {
    DateValue d;
    if (TextToDate(value, d)) {
      value = YmdText(d);
    } else {
      platform::LocalTime now = platform::Now();
      value = Format("%4.4d/%2.2d/%2.2d", now.year, now.month, now.day);
    }
    return true;
  }
  if (IsAttr(code, attr::Money)) {
    if (value.find(',') == std::string::npos) {
      value = AddCommas(value);
      if (haveItem) table[index][FM_REQ] = value;
      run.log.LogOut("Kingaku:" + value + "/" + (haveItem ? table[index][FM_REQ] : std::string()));
    }
    return true;
  }
  return true;
}

}  // namespace output_engine
