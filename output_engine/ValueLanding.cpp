// ValueLanding: values escaped for their places and the last look (see ValueLanding.h).
#include "output_engine/ValueLanding.h"

#include <algorithm>

#include "foundation/PageContext.h"
#include "foundation/jString.h"
#include "output_engine/FmForm.h"
#include "output_engine/PageBuffer.h"
#include "output_engine/RecTrace.h"
#include "output_engine/SysVars.h"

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

}  // namespace

std::string LandedLine(LantrelRun& run, const FilledText& line,
                       std::vector<foundation::ValueSpan>& spans) {
  spans.clear();
  const auto& segments = line.Segments();
  std::vector<std::string> between(1);
  bool any = false;
  for (const FilledText::Segment& segment : segments) {
    if (segment.value && segment.kind != foundation::ValueKind::kBuilt) {
      between.emplace_back();
      any = true;
    } else {
      between.back() += segment.bytes;
    }
  }
  if (!any) return line.Join();
  const std::vector<foundation::InsertionPoint> points = foundation::DecideContexts(between);
  std::vector<std::string> trace;
  std::string out;
  size_t point = 0;
  for (const FilledText::Segment& segment : segments) {
    if (!segment.value || segment.kind == foundation::ValueKind::kBuilt) {
      out += segment.bytes;
      continue;
    }
    const foundation::InsertionPoint& at = points[point++];
    foundation::PageValue value{segment.kind, segment.bytes, segment.level, segment.css};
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
  std::vector<foundation::ValueSpan> spans;
  const std::string landed = LandedLine(run, FilledTextOf(run, line), spans);
  const size_t at = run.glItemText.size();
  for (foundation::ValueSpan span : spans) {
    span.begin += at;
    span.end += at;
    run.itemSpans.push_back(span);
  }
  AddItemText(run, landed);
}

void LastLook(LantrelRun& run) {
  if (run.pageSpans.empty()) return;
  // A value found to do more than it may is written as plain text; looked at again, one that
  // still does is written as nothing.
  for (int round = 0; round < 2 && !run.pageSpans.empty(); ++round) {
    std::vector<std::string> trace;
    std::vector<size_t> offenders =
        foundation::LastLook(run.OutBuf, run.pageSpans, kFragmentParent, trace);
    TraceAll(run, trace);
    if (offenders.empty()) return;
    std::sort(offenders.begin(), offenders.end());
    long long shift = 0;
    size_t next = 0;
    for (size_t k = 0; k < run.pageSpans.size(); ++k) {
      foundation::ValueSpan& span = run.pageSpans[k];
      span.begin = static_cast<size_t>(static_cast<long long>(span.begin) + shift);
      span.end = static_cast<size_t>(static_cast<long long>(span.end) + shift);
      if (next >= offenders.size() || offenders[next] != k) continue;
      ++next;
      const std::string bytes = run.OutBuf.substr(span.begin, span.end - span.begin);
      const std::string plain = round == 0 ? AttrValue(bytes) : std::string();
      run.log.LogOut(" (page) a value written as plain text: " + Shown(run, bytes));
      run.OutBuf.replace(span.begin, bytes.size(), plain);
      shift += static_cast<long long>(plain.size()) - static_cast<long long>(bytes.size());
      span.end = span.begin + plain.size();
      span.markup = false;
    }
  }
}

}  // namespace output_engine
