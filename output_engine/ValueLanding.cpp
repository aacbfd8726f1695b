// ValueLanding: values escaped for their places and the last look (see ValueLanding.h).
#include "output_engine/ValueLanding.h"

#include <algorithm>
#include <cctype>

#include "foundation/PageContext.h"
#include "foundation/jString.h"
#include "output_engine/FmForm.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/RecTrace.h"
#include "output_engine/SysVars.h"
#include "platform/Ascii.h"

namespace output_engine {

namespace {

using foundation::FilledText;

// Lantrel's fragment stands in the body of the page that includes it.
constexpr const char* kFragmentParent = "body";

void TraceAll(LantrelRun& run, const std::vector<std::string>& trace) {
  for (const std::string& line : trace) run.log.LogOut(" (page) " + Shown(run, line));
}

std::string FilterEscapesRead(std::string text) {
  if (text.find("&LT;") == std::string::npos && text.find("&GT;") == std::string::npos) return text;
  foundation::ReplaceAll("&LT;", "<", text);
  foundation::ReplaceAll("&GT;", ">", text);
  return text;
}

// Whether text holds the end tag of a text area, in any case: only that ends the area's text.
bool EndsTextArea(const std::string& text) {
  static const std::string kEnd = "</textarea";
  for (size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 1)) {
    if (text.size() - at < kEnd.size()) return false;
    size_t k = 2;
    while (k < kEnd.size() && platform::FoldAscii(text[at + k]) == kEnd[k]) ++k;
    if (k == kEnd.size()) return true;
  }
  return false;
}

// The length of the character reference at text[at] ("&amp;", "&#39;", "&#xFFFD;"), 0 when
// none stands there.
size_t ReferenceAt(const std::string& text, size_t at) {
  size_t k = at + 1;
  const bool numeric = k < text.size() && text[k] == '#';
  const bool hex = numeric && k + 1 < text.size() && (text[k + 1] == 'x' || text[k + 1] == 'X');
  k += numeric ? (hex ? 2 : 1) : 0;
  const size_t first = k;
  while (k < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[k]))
                             : numeric ? std::isdigit(static_cast<unsigned char>(text[k]))
                                       : std::isalnum(static_cast<unsigned char>(text[k]))))
    ++k;
  return k > first && k < text.size() && text[k] == ';' ? k + 1 - at : 0;
}

// A value's bytes as plain text: every "< > \" '" and every "&" that begins no reference as a
// reference. The references the value holds already (its escape's, a blank written as "&nbsp;")
// read as they did, and none of them makes markup.
std::string PlainText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '&') {
      const size_t n = ReferenceAt(bytes, i);
      if (n != 0) {
        out.append(bytes, i, n);
        i += n - 1;
      } else {
        out += "&amp;";
      }
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string LandedLine(LantrelRun& run, const FilledText& line,
                       std::vector<foundation::ValueSpan>& spans) {
  spans.clear();
  const auto& segments = line.Segments();
  bool any = false;
  for (const FilledText::Segment& segment : segments)
    any = any || (segment.value && segment.kind != foundation::ValueKind::kBuilt);
  if (!any) return line.Join();
  const std::vector<foundation::InsertionPoint>& points = foundation::DecidedContexts(line);
  std::vector<std::string> trace;
  std::string out;
  out.reserve(line.Segments().size() * 16);
  size_t point = 0;
  for (const FilledText::Segment& segment : segments) {
    if (!segment.value || segment.kind == foundation::ValueKind::kBuilt) {
      out += segment.bytes;
      continue;
    }
    const foundation::InsertionPoint& at = points[point++];
    foundation::PageValue value{segment.kind, segment.bytes, segment.level, segment.css};
    if ((segment.kind == foundation::ValueKind::kHtml && at.context == foundation::Context::kText) ||
        at.context == foundation::Context::kName || at.element == "meta" ||
        (at.attr == foundation::AttrKind::kAddress && !at.valueStart && !at.schemeDecided))
      run.pageValuesOpen = true;
    if (segment.kind == foundation::ValueKind::kHtml && at.context == foundation::Context::kRcdata &&
        at.element == "textarea") {
      // A record's HTML as a text area's text: the area reads it as text, references decoded,
      // so it is written as it is. Where its bytes end the area, the last look judges what
      // follows as the record's markup at its level.
      std::string landed = value.bytes;
      foundation::EndLoneLead(landed);
      if (EndsTextArea(landed)) run.pageValuesOpen = true;
      if (!landed.empty())
        spans.push_back(
            foundation::ValueSpan{out.size(), out.size() + landed.size(), true, segment.level});
      out += landed;
      continue;
    }
    // An item's value comes through the tag filter, which wrote the brackets of the tags it
    // refused as "&LT;" and "&GT;": text, and a record's value outside element content, are
    // read as the browser reads those references.
    if ((segment.kind == foundation::ValueKind::kHtml && at.context != foundation::Context::kText) ||
        segment.kind == foundation::ValueKind::kText)
      value.bytes = FilterEscapesRead(value.bytes);
    const std::string landed = foundation::EscapeFor(at, value, trace);
    if (!landed.empty()) {
      const bool markup = segment.kind == foundation::ValueKind::kHtml &&
                          at.context == foundation::Context::kText;
      spans.push_back(foundation::ValueSpan{out.size(), out.size() + landed.size(), markup,
                                            segment.level});
    }
    out += landed;
  }
  TraceAll(run, trace);
  return out;
}

void AddLandedText(LantrelRun& run, const std::string& line) {
  AddLandedText(run, FilledTextOf(run, line));
}

std::string AddLandedText(LantrelRun& run, const FilledText& text) {
  std::vector<foundation::ValueSpan> spans;
  const std::string landed = LandedLine(run, text, spans);
  const size_t at = run.glItemText.size();
  for (foundation::ValueSpan span : spans) {
    span.begin += at;
    span.end += at;
    run.itemSpans.push_back(span);
  }
  AddItemText(run, landed);
  return landed;
}

void OutLandedLine(LantrelRun& run, const FilledText& line) {
  std::vector<foundation::ValueSpan> spans;
  const std::string landed = LandedLine(run, line, spans);
  const size_t at = run.OutBuf.size();
  for (foundation::ValueSpan span : spans) {
    span.begin += at;
    span.end += at;
    run.pageSpans.push_back(span);
  }
  OutLine(run, landed);
}

void LastLook(LantrelRun& run) {
  if (run.pageSpans.empty()) return;
  // A value found to do more than it may is written as plain text; found again, it is written
  // as nothing. A value mended can let the next one show what it does (a comment that a value
  // opened held the values after it), so the page is looked at until no value offends.
  std::vector<unsigned char> stage(run.pageSpans.size(), 0);
  for (bool mended = true; mended;) {
    mended = false;
    std::vector<std::string> trace;
    std::vector<size_t> offenders =
        foundation::LastLook(run.OutBuf, run.pageSpans, kFragmentParent, trace);
    TraceAll(run, trace);
    std::sort(offenders.begin(), offenders.end());
    offenders.erase(std::unique(offenders.begin(), offenders.end()), offenders.end());
    long long shift = 0;
    size_t next = 0;
    for (size_t k = 0; k < run.pageSpans.size(); ++k) {
      foundation::ValueSpan& span = run.pageSpans[k];
      span.begin = static_cast<size_t>(static_cast<long long>(span.begin) + shift);
      span.end = static_cast<size_t>(static_cast<long long>(span.end) + shift);
      if (next >= offenders.size() || offenders[next] != k) continue;
      ++next;
      if (stage[k] == 2) continue;
      const std::string bytes = run.OutBuf.substr(span.begin, span.end - span.begin);
      const std::string plain = stage[k]++ == 0 ? PlainText(bytes) : std::string();
      run.log.LogOut(" (page) a value written as plain text: " + Shown(run, bytes));
      run.OutBuf.replace(span.begin, bytes.size(), plain);
      shift += static_cast<long long>(plain.size()) - static_cast<long long>(bytes.size());
      span.end = span.begin + plain.size();
      span.markup = false;
      mended = true;
    }
  }
}

}  // namespace output_engine
