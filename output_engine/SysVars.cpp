// SysVars: system variables and placeholder substitution (see SysVars.h).
#include "output_engine/RecTrace.h"
#include "output_engine/SysVars.h"

#include <algorithm>
#include <cstdint>

#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/FieldSplit.h"
#include "foundation/jString.h"
#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/EnvVar.h"
#include "output_engine/FmForm.h"
#include "platform/Clock.h"

namespace output_engine {

using foundation::Format;

using foundation::jCopy;
using foundation::jFind;
using foundation::StrToIntDef;

namespace {

// The product banner of "$VER".
constexpr const char* kVersionBanner =
    "<i><big><a href=\"https://www.quorvane.example/\">Quorvane</a></big></i>";

bool Contains(const std::string& text, const std::string& sub) {
  return jFind(sub, text) != std::string::npos;
}

std::string D2(int n) { return Format("%02d", n); }
std::string D4(int n) { return Format("%04d", n); }

// A forwarded-for list holds addresses only: digits, hexadecimal letters, ".", ":", "," and blanks.
bool LooksLikeAddressList(const std::string& text) {
  for (unsigned char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
              c == '.' || c == ':' || c == ',' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

std::string RecordKeyText(const LantrelRun& run) {
  // curKey is "-" followed by the key of the record being written.
  if (!run.curKey.empty() && run.curKey[0] == '-') return run.curKey.substr(1);
  return run.curKey;
}

}  // namespace

void GetPublicValue(LantrelRun& run, int number, std::string& value) {
  value.clear();
  if (number < 1 || number > static_cast<int>(std::size(tblSystemVars))) return;
  TraceF(run, "  .GetPublicValue[%d]:%s ", number, tblSystemVars[number - 1]);
  platform::LocalTime now = platform::Now();
  const std::string date = D4(now.year) + "/" + D2(now.month) + "/" + D2(now.day);
  const std::string hms = D2(now.hour) + ":" + D2(now.minute) + ":" + D2(now.second);
  switch (number) {
    case 1: case 29: value = date + " " + hms; break;                       // $NOW, $TNOW
    case 2: value = hms; break;                                              // $HHNNSS
    case 3: value = D2(now.hour) + ":" + D2(now.minute); break;              // $HHNN
    case 4:                                                                  // $MDHN
      value = D2(now.month) + "/" + D2(now.day) + " " + D2(now.hour) + ":" + D2(now.minute);
      break;
    case 5: value = date; break;                                             // $TODAY
    case 6: value = D4(now.year); break;                                     // $YEAR
    case 7: value = D2(now.year % 100) + D2(now.month) + D2(now.day); break; // $YYMMDD
    case 9: value = run.pgm_entry; break;                                    // $PGMENTRY
    case 10: value = run.entryName; break;                                   // $ENTRY
    case 11: value = run.siteUser; break;                                    // $USER
    case 13: GetRefererDir(value); break;                                    // $DIR
    case 14: {                                                               // $PROXY
      GetEnvVar("HTTP_X_FORWARDED_FOR", value);
      if (!IPPart(value) || !LooksLikeAddressList(value)) value.clear();
      break;
    }
    case 15: value = "Quorvane "; break;                                     // $VERSION
    case 16: value = kVersionBanner; break;                                  // $VER
    case 18: value = run.titleText; break;                                   // $TITLE
    case 25: value = D2(now.month); break;                                   // $MM
    case 26: value = D2(now.day); break;                                     // $DD
    case 28: {                                                               // $RECKEY
      const std::string& key = run.sys_key[run.curFileNo];
      value = key.empty() ? RecordKeyText(run) : key;
      break;
    }
    case 36: value = run.SMTP_FROM; break;                                   // $SYSMAIL
    case 38: value = run.ROOT + "/Home/vk/Setup.dat"; break;                 // $SETUP
    case 39: {                                                               // $TEXTKEY4
      auto key16 = static_cast<std::uint16_t>(StrToIntDef(RecordKeyText(run), 0));
      value = Format("%4.4d", static_cast<int>(key16));
      break;
    }
    default: break;  // the variables that stand for nothing in this program
  }
  run.log.LogOut(" (GetPublicValue) Result:" + value);
}

ItemTemplates::ItemTemplates(LantrelRun& run, int i) : run_(run), saved_(run.templateItem) {
  run.templateItem = (i >= 1 && i < static_cast<int>(run.arForm.size())) ? &run.arForm[i] : nullptr;
}

ItemTemplates::~ItemTemplates() { run_.templateItem = saved_; }

void AppendLike(foundation::FilledText& text, const foundation::FilledText::Segment& kind,
                std::string bytes) {
  foundation::FilledText::Segment piece = kind;
  piece.bytes = std::move(bytes);
  text.AppendSegment(std::move(piece));
}

foundation::PageValue RecordValue(const LantrelRun& run, std::string value) {
  return foundation::PageValue::Html(std::move(value), run.KinshiTagLevel);
}


namespace {

// The system variables whose values come from the caller's arguments, the environment or the
// settings: text, never markup. The title comes from a record, which the tag filter has seen;
// the dates, the times and the product banner are the program's own.
constexpr int kTitleVariable = 18;  // "$TITLE": the one system value that comes from a record

bool IsTextVariable(int number) {
  switch (number) {
    case 9: case 10: case 11: case 13: case 14: case 28: case 36: case 38: return true;
    default: return false;
  }
}

using foundation::FilledText;

bool IsOwnTemplate(const LantrelRun& run, const std::string& text) {
  if (!run.templateItem || run.runFilledTexts.count(text)) return false;
  const TArFormRow& item = *run.templateItem;
  for (int column : {ColValueTpl, ColTable, ColItemNo, ColRelated, ColSize2})
    if (item[column] == text) return true;
  return false;
}

// The text as the substitutions made it, with its values apart, or a template text as it is.
FilledText Filled(const LantrelRun& run, const std::string& text) {
  auto it = run.filledTexts.find(text);
  return it != run.filledTexts.end() && !IsOwnTemplate(run, text) ? it->second : FilledText(foundation::Built(text));
}

// The filled text as an item's value shows it (GetItemValue): each piece through the tag filter,
// the blanks and control characters off the ends of the whole.
FilledText AsItemValue(const LantrelRun& run, const FilledText& filled) {
  std::vector<FilledText::Segment> pieces;
  for (const FilledText::Segment& segment : filled.Segments())
    pieces.push_back({foundation::FilterTagsByLevel(run.KinshiTagLevel, segment.bytes), segment.value,
                      segment.kind, segment.level, segment.css});
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  for (size_t k = 0; k < pieces.size(); ++k) {
    std::string& bytes = pieces[k].bytes;
    size_t n = 0;
    while (n < bytes.size() && blank(bytes[n])) ++n;
    bytes.erase(0, n);
    if (!bytes.empty()) break;
  }
  for (size_t k = pieces.size(); k-- > 0;) {
    std::string& bytes = pieces[k].bytes;
    while (!bytes.empty() && blank(bytes.back())) bytes.pop_back();
    if (!bytes.empty()) break;
  }
  FilledText out;
  for (const FilledText::Segment& piece : pieces) AppendLike(out, piece, piece.bytes);
  return out;
}

// The bytes of a filled text into result; kept for the later substitutions of the record (and of
// the whole run, forRun) when a value holds anything but letters and digits: a character that
// starts a placeholder, or one that the page writer escapes for the value's place.
void Remember(LantrelRun& run, const FilledText& filled, std::string& result,
              bool forRun = false) {
  static constexpr const char* kPlain =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  result = filled.Join();
  for (const FilledText::Segment& segment : filled.Segments()) {
    if (segment.value && (segment.kind == foundation::ValueKind::kText ||
                          segment.bytes.find_first_not_of(kPlain) != std::string::npos)) {
      // The text may come back as an item's value, filtered and trimmed: kept in that form too.
      FilledText shown = AsItemValue(run, filled);
      std::string shownText = shown.Join();
      for (auto* texts : {&run.filledTexts, forRun ? &run.runFilledTexts : nullptr}) {
        if (!texts) continue;
        (*texts)[result] = filled;
        if (shownText != result) (*texts)[shownText] = shown;
      }
      return;
    }
  }
}

bool HasValues(const FilledText& filled) {
  for (const FilledText::Segment& segment : filled.Segments())
    if (segment.value) return true;
  return false;
}

void HenkanLineFill(LantrelRun& run, FilledText& line) {
  if (!line.Holds("$")) return;
  for (int n = 1; n <= static_cast<int>(std::size(tblSystemVars)); ++n) {
    const std::string name = tblSystemVars[n - 1];
    if (!line.Holds(name)) continue;
    std::string value;
    GetPublicValue(run, n, value);
    if (IsTextVariable(n))
      line.ReplaceFirst(name, foundation::PageValue::Text(value));
    else if (n == kTitleVariable && IsPlainValue(run, value))
      line.ReplaceFirst(name, foundation::PageValue::Text(value));  // a title from an argument
    else if (n == kTitleVariable)
      line.ReplaceFirst(name, RecordValue(run, value));
    else
      line.ReplaceFirst(name, foundation::Built(value));  // the program's own: a date, a time
    if (run.log.LogEnabled()) run.log.LogOut(" => " + Shown(run, line.Join()));
  }
}

// The first "$n" of the template text, after the system variables, becomes item n's value.
void ParmHenkanFill(LantrelRun& run, const TArForm& table, FilledText& text) {
  if (!text.Holds("$")) return;
  HenkanLineFill(run, text);
  FilledText out;
  bool done = false;
  const auto& segments = text.Segments();
  for (size_t k = 0; k < segments.size(); ++k) {
    const FilledText::Segment& segment = segments[k];
    size_t dollar = (done || segment.value) ? std::string::npos
                                            : foundation::FindAtCharStart(segment.bytes, "$");
    if (dollar == std::string::npos) {
      AppendLike(out, segment, segment.bytes);
      continue;
    }
    done = true;
    std::string after = segment.bytes.substr(dollar + 1), digits, remainder;
    if (!SplitLeadingDigits(after, digits, remainder)) {
      run.log.LogOut("      ERROR(ParmHenkan) " + Shown(run, after));
      return;  // the text stays as the system variables left it
    }
    TraceF(run, "   str:%s  res:%s  val:%s", Shown(run, after).c_str(),
           Shown(run, remainder).c_str(), digits.c_str());
    int n = StrToIntDef(digits, -1);
    if (n < 0) return;
    TraceF(run, "  num:%d", n);
    std::string v = GetItemValue(run, table, n);
    // A reference to a password item brings its value along: trace neither.
    MaskedTrace mask(run, IsSecretItem(run, n));
    run.log.LogOut("str:" + Shown(run, v));
    out.AppendTemplate(foundation::Built(segment.bytes.substr(0, dollar)));
    // An item whose value is an argument or another text from outside keeps it as text.
    if (IsPlainValue(run, v))
      out.AppendValue(foundation::PageValue::Text(v));
    else
      out.AppendValue(RecordValue(run, v));
    out.AppendTemplate(foundation::Built(remainder));
  }
  if (!done) return;
  text = out;
  run.log.LogOut(" (ParmHenkan) ==> " + Shown(run, text.Join()));
}

// Every record variable, in list order, once: the values put in are not searched by the next.
bool ConvOneVarFill(LantrelRun& run, FilledText& text) {
  bool any = false;
  for (int k = 1; k <= run.ValCnt && k <= MaxRecordVars; ++k) {
    const std::string& name = run.arValue[k];
    if (name.empty() || !text.Holds(name)) continue;
    text.ReplaceFirst(name, RecordValue(run, run.arData[k]));
    any = true;
  }
  return any;
}

}  // namespace

FilledText FilledTextOf(const LantrelRun& run, const std::string& text) { return Filled(run, text); }

std::string KeepFilled(LantrelRun& run, const FilledText& filled) {
  std::string result;
  Remember(run, filled, result);
  return result;
}

std::string AsValue(LantrelRun& run, const std::string& value, bool forRun) {
  FilledText filled;
  filled.AppendValue(foundation::PageValue::Text(value));
  std::string result;
  Remember(run, filled, result, forRun);
  return result;
}

std::string Joined(LantrelRun& run, std::initializer_list<std::string> parts) {
  FilledText filled;
  for (const std::string& part : parts) filled.Append(Filled(run, part));
  std::string result;
  Remember(run, filled, result);
  return result;
}

std::string Wrapped(LantrelRun& run, const std::string& open, const std::string& text,
                    const std::string& close) {
  return Joined(run, {open, text, close});
}

std::string AsData(LantrelRun& run, const std::string& text) {
  FilledText out;
  const FilledText filled = Filled(run, text);
  for (const FilledText::Segment& segment : filled.Segments())
    if (segment.value)
      AppendLike(out, segment, segment.bytes);
    else
      out.AppendValue(RecordValue(run, segment.bytes));
  if (text.empty()) out.AppendValue(RecordValue(run, ""));
  return KeepFilled(run, out);
}

std::string EachPiece(LantrelRun& run, const std::string& text,
                      std::string (*change)(const std::string&)) {
  FilledText out;
  const FilledText filled = Filled(run, text);
  for (const FilledText::Segment& segment : filled.Segments())
    AppendLike(out, segment, change(segment.bytes));
  return KeepFilled(run, out);
}

std::string ReplacedInPieces(LantrelRun& run, const std::string& text, const std::string& from,
                             const foundation::TemplateText& insert, bool contentOnly) {
  if (text.find(from) == std::string::npos) return text;
  FilledText out;
  const FilledText filled = Filled(run, text);
  std::vector<foundation::InsertionPoint> points;
  if (contentOnly) points = foundation::DecideContexts(filled);
  size_t point = 0;
  for (const FilledText::Segment& segment : filled.Segments()) {
    if (contentOnly && segment.value && segment.kind != foundation::ValueKind::kBuilt &&
        points[point++].context != foundation::Context::kText) {
      out.AppendSegment(segment);
      continue;
    }
    size_t start = 0;
    for (size_t at = segment.bytes.find(from); at != std::string::npos;
         start = at + from.size(), at = segment.bytes.find(from, start)) {
      AppendLike(out, segment, segment.bytes.substr(start, at - start));
      out.AppendTemplate(insert);
    }
    AppendLike(out, segment, segment.bytes.substr(start));
  }
  return KeepFilled(run, out);
}

std::string Slice(LantrelRun& run, const std::string& text, size_t begin, size_t end) {
  const FilledText filled = Filled(run, text);
  FilledText out;
  size_t pos = 0;
  for (const FilledText::Segment& segment : filled.Segments()) {
    const size_t from = std::max(begin, pos), to = std::min(end, pos + segment.bytes.size());
    if (from < to) AppendLike(out, segment, segment.bytes.substr(from - pos, to - from));
    pos += segment.bytes.size();
  }
  return KeepFilled(run, out);
}

std::string FilteredPieces(LantrelRun& run, const std::string& text) {
  return KeepFilled(run, AsItemValue(run, Filled(run, text)));
}

bool IsPlainValue(const LantrelRun& run, const std::string& text) {
  const FilledText filled = Filled(run, text);
  const auto& parts = filled.Segments();
  return parts.size() == 1 && parts[0].value && parts[0].kind == foundation::ValueKind::kText;
}

std::string InsertedAt(LantrelRun& run, const std::string& text, const std::vector<size_t>& offsets,
                       const std::string& insert) {
  const FilledText filled = Filled(run, text), inserted = Filled(run, insert);
  FilledText out;
  size_t pos = 0, k = 0;
  for (const FilledText::Segment& segment : filled.Segments()) {
    auto add = [&](const std::string& bytes) { AppendLike(out, segment, bytes); };
    size_t start = 0;
    for (; k < offsets.size() && offsets[k] < pos + segment.bytes.size(); ++k) {
      add(segment.bytes.substr(start, offsets[k] - pos - start));
      out.Append(inserted);
      start = offsets[k] - pos;
    }
    add(segment.bytes.substr(start));
    pos += segment.bytes.size();
  }
  for (; k < offsets.size(); ++k) out.Append(inserted);
  std::string result;
  Remember(run, out, result);
  return result;
}

void HenkanLine(LantrelRun& run, const std::string& line, std::string& result) {
  if (run.log.LogEnabled()) run.log.LogOut("  .HenkanLine:" + Shown(run, jCopy(line, 1, 20)));
  if (line.find('$') == std::string::npos) {
    result = line;
  } else {
    FilledText text = Filled(run, line);
    HenkanLineFill(run, text);
    Remember(run, text, result);
  }
  if (run.log.LogEnabled())
    run.log.LogOut("      End(HenkanLine):" + Shown(run, jCopy(result, 1, 20)));
}

void ConvSystemHensuu(LantrelRun& run, const std::string& text, const std::string& related,
                      std::string& result) {
  result = text;
  if (Contains(text, "%\"")) {
    run.log.LogOut(" 変換対象外(ConvSystemHensuu):" + Shown(run, text));
    return;
  }
  if (text == "$COOKIE") {
    result.clear();
  } else if (text == "$HIDDEN") {
    std::string rest = related, head;
    foundation::SplitAt("%", rest, head);
    run.log.LogOut("  SysHidden " + rest);
  } else {
    HenkanLine(run, text, result);
  }
}

void ConvSystemTag(LantrelRun& run, const std::string& text, const std::string& related,
                   std::string& result) {
  size_t dollar = jFind("$", text);
  if (dollar == std::string::npos || jFind("<", text) == std::string::npos) {
    ConvSystemHensuu(run, text, related, result);
    return;
  }
  std::string head = text.substr(0, dollar);
  size_t lt = jFind("<", text, dollar + 1);
  std::string conv;
  if (lt == std::string::npos) {
    ConvSystemHensuu(run, text.substr(dollar), related, conv);
    result = head + conv;
  } else {
    ConvSystemHensuu(run, text.substr(dollar, lt - dollar), related, conv);
    result = head + conv + "<" + text.substr(lt + 1);
  }
}

void SystemHensuu(LantrelRun& run, const std::string& text, const std::string& related,
                  std::string& result) {
  if (run.log.LogEnabled()) run.log.LogOut("  .SystemHensuu :" + Shown(run, jCopy(text, 1, 30)));
  const FilledText filled = Filled(run, text);
  if (HasValues(filled)) {
    // The text holds values that substitutions put in: only its template text is taken word by
    // word, and a word with a value in it has only its template text converted.
    // As below, a first word that converts to nothing is not followed by a blank.
    FilledText out = Filled(run, result), word;
    bool empty = result.empty();
    auto endWord = [&] {
      FilledText conv = word;
      if (HasValues(word)) {
        HenkanLineFill(run, conv);
      } else {
        std::string converted;
        ConvSystemTag(run, word.Join(), related, converted);
        conv = Filled(run, converted);
      }
      if (empty) {
        out = conv;
        empty = conv.Join().empty();
      } else {
        out.AppendTemplate(" ");
        out.Append(conv);
      }
      word = FilledText();
    };
    for (const FilledText::Segment& segment : filled.Segments()) {
      if (segment.value) {
        AppendLike(word, segment, segment.bytes);
        continue;
      }
      size_t start = 0;
      for (size_t blank = segment.bytes.find(' '); blank != std::string::npos;
           start = blank + 1, blank = segment.bytes.find(' ', start)) {
        word.AppendTemplate(foundation::Built(segment.bytes.substr(start, blank - start)));
        endWord();
      }
      word.AppendTemplate(foundation::Built(segment.bytes.substr(start)));
    }
    if (!word.Segments().empty()) endWord();
    Remember(run, out, result);
    return;
  }
  // The words in one walk: a text of very many blanks must not be cut word by word.
  if (run.filledTexts.empty()) {
    for (const std::string& word : foundation::SplitFieldsOnce(text, ' ')) {
      std::string conv;
      ConvSystemTag(run, word, related, conv);
      if (result.empty())
        result = conv;
      else
        result += " " + conv;
    }
    return;
  }
  FilledText out = Filled(run, result);
  bool empty = result.empty();
  for (const std::string& word : foundation::SplitFieldsOnce(text, ' ')) {
    std::string conv;
    ConvSystemTag(run, word, related, conv);
    if (empty) {
      out = Filled(run, conv);
      empty = conv.empty();
    } else {
      out.AppendTemplate(" ");
      out.Append(Filled(run, conv));
    }
  }
  Remember(run, out, result);
}

bool SplitLeadingDigits(const std::string& text, std::string& digits, std::string& rest) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  digits = text.substr(0, n);
  rest = text.substr(n);
  return n > 0;
}

void ParmHenkan(LantrelRun& run, const TArForm& table, const std::string& text,
                std::string& result) {
  if (run.log.LogEnabled()) run.log.LogOut("  .ParmHenkan " + Shown(run, jCopy(text, 1, 30)));
  if (!Contains(text, "$")) {
    result = text;
    return;
  }
  FilledText filled = Filled(run, text);
  ParmHenkanFill(run, table, filled);
  Remember(run, filled, result);
}

void ParmhenkanAll(LantrelRun& run, const TArForm& table, const std::string& text,
                   std::string& result) {
  run.log.LogOut(".ParmhenkanAll:" + Shown(run, text));
  size_t dollar = jFind("$", text);
  if (dollar == std::string::npos) {
    result = text;
    return;
  }
  const FilledText filled = Filled(run, text);
  if (filled.Holds("\\$")) {
    run.log.LogOut("変換対象外:" + Shown(run, text));
    result = text;
    return;
  }
  // The text before the first "$" of the template text, then the pieces from one "$" to the
  // next, each converted on its own; a "$" at the very end of the text disappears.
  std::vector<FilledText> pieces(1);
  for (const FilledText::Segment& segment : filled.Segments()) {
    if (segment.value) {
      AppendLike(pieces.back(), segment, segment.bytes);
      continue;
    }
    size_t start = 0;
    for (size_t at = foundation::FindAtCharStart(segment.bytes, "$"); at != std::string::npos;
         at = foundation::FindAtCharStart(segment.bytes, "$", start)) {
      pieces.back().AppendTemplate(foundation::Built(segment.bytes.substr(start, at - start)));
      pieces.emplace_back("$");
      start = at + 1;
    }
    pieces.back().AppendTemplate(foundation::Built(segment.bytes.substr(start)));
  }
  if (pieces.size() > 1 && pieces.back().Join() == "$") pieces.pop_back();
  FilledText out = pieces[0];
  for (size_t k = 1; k < pieces.size(); ++k) {
    ParmHenkanFill(run, table, pieces[k]);
    out.Append(pieces[k]);
  }
  Remember(run, out, result);
}

bool ConvPercentVar(LantrelRun& run, const std::string& text, std::string& result) {
  const std::string source = text;  // the result may be the text itself
  result.clear();
  if (source.empty()) return false;
  // Names (and the mark that keeps a text from conversion) are looked for in the template text
  // only, never in a value put in before.
  FilledText filled = Filled(run, source);
  if (filled.Holds("%\"")) {
    run.log.LogOut("変換対象外:" + Shown(run, source));
    result = source;
    return true;
  }
  int best = 0;
  for (int k = 1; k <= run.ValCnt && k <= MaxRecordVars; ++k) {
    const std::string& name = run.arValue[k];
    if (name.empty() || !filled.Holds(name)) continue;
    if (best == 0 || name.size() > run.arValue[best].size()) best = k;
  }
  result = source;
  if (best == 0 || run.arData[best].empty()) return false;
  filled.ReplaceFirst(run.arValue[best], RecordValue(run, run.arData[best]));
  Remember(run, filled, result);
  return true;
}

void ReplacePercentVars(LantrelRun& run, const std::string& mark, const std::string& text,
                        std::string& result) {
  FilledText filled = Filled(run, text);
  if (!filled.Holds(mark)) {
    result = text;
    return;
  }
  if (ConvOneVarFill(run, filled)) {
    result = filled.Join();
    TraceF(run, " str:%s  value:%s", Shown(run, result).c_str(), Shown(run, result).c_str());
  } else {
    filled = Filled(run, text);
  }
  // One leading "%" of the template text is dropped; a value keeps its own.
  const auto& segments = filled.Segments();
  if (!segments.empty() && !segments[0].value && !segments[0].bytes.empty() &&
      segments[0].bytes[0] == '%') {
    FilledText rest(foundation::Built(segments[0].bytes.substr(1)));
    for (size_t k = 1; k < segments.size(); ++k) {
      AppendLike(rest, segments[k], segments[k].bytes);
    }
    filled = rest;
  }
  Remember(run, filled, result);
  run.log.LogOut("  => " + Shown(run, result));
}

void ConvVkPath(LantrelRun& run, const std::string& text, std::string& result) {
  std::string t;
  ReplacePercentVars(run, "%", text, t);
  ReplacePercentVars(run, "$", t, result);
  foundation::ReplaceAll("/vk//vk/", "/vk/", result);
}

void SplitPercentVar(const std::string& text, std::string& result) {
  if (Contains(text, "%\"")) {
    result = text;
    return;
  }
  std::string rest = text, head;
  if (Contains(rest, ";")) foundation::SplitAt(";", rest, head);
  foundation::SplitAt("%", rest, head);
  size_t semi = jFind(";", rest);
  if (semi != std::string::npos) rest.erase(semi);
  result = "%" + rest;
}

bool GetPercentKanren(LantrelRun& run, const TArForm& table, int count,
                      const std::string& reference, int& number, std::string& value) {
  if (!reference.empty() && reference[0] == '%') return false;
  int n = StrToIntDef(reference, 0);
  if (n != 0) {
    number = n;
    return false;
  }
  number = 0;
  int last = std::min(count, static_cast<int>(table.size()) - 1);
  for (int k = 1; k <= last; ++k) {
    if (table[k][ColRelated] == "%" + reference) {
      number = k;
      value = GetItemValue(run, table, k);
      return true;
    }
  }
  return false;
}

void SetParmVariable(LantrelRun& run, int i) {
  if (i < 1 || i >= static_cast<int>(run.arForm.size())) return;
  TArFormRow& item = run.arForm[i];
  const std::string& v = item[FM_VALUE];
  if (v.empty() || v[0] != '&') return;
  int n = 0;
  if (!IsIntegerText(v.substr(1), n)) {
    run.log.LogOut("Error パラメータ変数 " + v);
    return;
  }
  // Arg gives the empty text for a number that names no argument (a negative one included).
  // A value of the caller: no substitution of this run searches it.
  std::string arg = AsValue(run, run.Arg(n), true);
  item[FM_VALUE] = arg;
  item[FM_REQ] = arg;
  run.argumentItems[i] = arg;
}

std::string FrontEndLink(LantrelRun& run, const std::string& query) {
  return KeepFilled(run, foundation::PageValue::Address(run.pgm_entry) + foundation::Built(query));
}

bool IsArgumentItem(const LantrelRun& run, int i) {
  auto it = run.argumentItems.find(i);
  return it != run.argumentItems.end() && i >= 1 && i < static_cast<int>(run.arForm.size()) &&
         run.arForm[i][FM_VALUE] == it->second;
}

foundation::FilledText ItemMarkup(const LantrelRun& run, int i, const std::string& bytes) {
  if (IsArgumentItem(run, i) && bytes == run.argumentItems.at(i))
    return FilledText() + foundation::PageValue::Text(bytes);
  return FilledText(foundation::TemplateText::FromFile(bytes));
}

foundation::FilledText ItemMarkup(const LantrelRun& run, int i) {
  if (i < 1 || i >= static_cast<int>(run.arForm.size())) return FilledText();
  if (IsArgumentItem(run, i))
    return FilledText() + foundation::PageValue::Text(run.argumentItems.at(i));
  return FilledText(foundation::TemplateText::FromFile(run.arForm[i][FM_VALUE]));
}

int GetKinshiTagLevel(LantrelRun& run, int count, const TArForm& table) {
  (void)run;
  int last = std::min(count, static_cast<int>(table.size()) - 1);
  for (int k = 1; k <= last; ++k)
    if (IsAttr(table[k][ColAttr], attr::TagLevel))
      return StrToIntDef(table[k][FM_VALUE], DefaultKinshiTagLevel);
  return DefaultKinshiTagLevel;
}

namespace {

// Whether a text area is open after the template text, given whether one was before it.
bool InTextAreaAfter(const std::string& bytes, bool open) {
  const std::string lower = platform::FoldAsciiText(bytes);
  const size_t start = lower.rfind("<textarea"), end = lower.rfind("</textarea");
  if (start == std::string::npos && end == std::string::npos) return open;
  if (start == std::string::npos) return false;
  return end == std::string::npos || start > end;
}

}  // namespace

void ConvSpaceToNBSP(LantrelRun& run, const std::string& text, std::string& result) {
  run.log.LogOut(".ConvSpaceToNBSP");
  // Piece by piece, so the values that substitutions put in stay apart from the template text.
  // A blank of a plain value becomes a blank of the page's own: the value is text, and its
  // writer escapes it once.
  const FilledText filled = Filled(run, text);
  FilledText out;
  bool inTag = false;
  // A text area's text is no element content: the browser shows a "&nbsp;" there as written.
  bool inTextArea = false;
  for (const FilledText::Segment& segment : filled.Segments()) {
    if (!segment.value) inTextArea = InTextAreaAfter(segment.bytes, inTextArea);
    if (segment.value && inTextArea) {
      AppendLike(out, segment, segment.bytes);
      continue;
    }
    if (segment.kind == foundation::ValueKind::kText) {
      // Text makes no tags; its blanks outside a tag of the template are the page's own.
      if (inTag) {
        AppendLike(out, segment, segment.bytes);
        continue;
      }
      size_t start = 0;
      for (size_t blank = segment.bytes.find(' '); blank != std::string::npos;
           start = blank + 1, blank = segment.bytes.find(' ', start)) {
        AppendLike(out, segment, segment.bytes.substr(start, blank - start));
        out.AppendTemplate("&nbsp;");
      }
      AppendLike(out, segment, segment.bytes.substr(start));
      continue;
    }
    // A value inside a tag of the template stays as it is; one in element content has the
    // blanks outside its own tags turned, and its tags end with it.
    if (segment.value && inTag) {
      AppendLike(out, segment, segment.bytes);
      continue;
    }
    bool tag = !segment.value && inTag;
    std::string piece;
    for (char c : segment.bytes) {
      if (c == '<') tag = true;
      if (c == '>') tag = false;
      if (c == ' ' && !tag)
        piece += "&nbsp;";
      else
        piece += c;
    }
    if (!segment.value) inTag = tag;
    AppendLike(out, segment, piece);
  }
  Remember(run, out, result);
}

void GetRefererDir(std::string& result) {
  std::string referer;
  GetEnvVar("HTTP_REFERER", referer);
  result.clear();
  size_t last = referer.rfind('/');
  if (last == std::string::npos) return;
  std::string dir = referer.substr(0, last);
  if (!dir.empty() && dir[0] == '/') dir.erase(0, 1);  // an empty first piece is dropped
  result = dir;
}

bool IPPart(std::string& address) {
  std::string head = address.substr(0, address.find('.'));
  if (head.empty() || StrToIntDef(head, -1) < 0 ||
      head.find_first_not_of("0123456789") != std::string::npos) {
    address.clear();
    return false;
  }
  return true;
}

bool ExtractVariable(LantrelRun& run, const std::string& text, int& itemNumber) {
  run.log.LogOut(".ExtractVariable " + text);
  if (text.find('%') == std::string::npos) return false;
  std::string name;
  SplitPercentVar(text, name);
  for (int k = 1; k <= run.ValCnt && k <= MaxRecordVars; ++k) {
    if (run.arValue[k] == name) {
      itemNumber = run.arIndex[k];
      TraceF(run, "   Exists:%d", itemNumber);
      return true;
    }
  }
  return false;
}


}  // namespace output_engine
