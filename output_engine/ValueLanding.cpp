// ValueLanding: values escaped for their places and the last look (see ValueLanding.h).
#include "output_engine/ValueLanding.h"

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
  std::vector<std::string> trace;
  std::string out;
  // An item's value comes through the tag filter, which wrote the brackets of the tags it
  // refused as "&LT;" and "&GT;": text, and a record's value outside element content, are
  // read as the browser reads those references.
  if (foundation::LandText(line, out, spans, trace, "*", &FilterEscapesRead)) run.pageValuesOpen = true;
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
  std::vector<std::string> trace;
  foundation::MendPage(run.OutBuf, run.pageSpans, kFragmentParent, trace);
  TraceAll(run, trace);
}

}  // namespace output_engine
