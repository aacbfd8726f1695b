// PageBuffer: line writers of the page buffer (see PageBuffer.h).
#include "output_engine/PageBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/Tag.h"

namespace output_engine {

// Each line ends with a CR alone, no LF.
void OutLine(LantrelRun& run, const std::string& text) {
  run.OutBuf += text;
  run.OutBuf += '\r';
}

void OutLineBR(LantrelRun& run, const std::string& text) { OutLine(run, text + "<br>"); }

void OutCell(LantrelRun& run, int kind, std::string& text) {
  // An empty cell gets a full-width space so that it still shows. The text is cleared afterwards
  // so the caller can reuse it.
  if (text.empty()) text = "　";
  if (kind == 1)
    OutLine(run, "<th>" + text + "</th>");
  else
    OutLine(run, "<td>" + text + "</td>");
  text.clear();
}

void AddItemText(LantrelRun& run, const std::string& text) { run.glItemText += text; }

std::string ReadErrorLine(const std::string& path) {
  // The whole message, path included, is escaped.
  return "<font color=red><b>" + foundation::EscapeHtml("Cannot Read : " + path) + "</b></font>";
}

void OutReadError(LantrelRun& run, const std::string& path, bool inItem) {
  const std::string message = "Cannot Read : " + path;
  const std::string shown = ReadErrorLine(path);
  if (inItem)
    AddItemText(run, shown);
  else
    OutLine(run, shown);
  run.log.LogOut(message);
}

void MoveItemText(LantrelRun& run) {
  // Spans are offsets into the item text. Adding the page buffer's size before the item text is
  // appended makes them point at where the text will land there.
  const size_t at = run.OutBuf.size();
  for (foundation::ValueSpan span : run.itemSpans) {
    span.begin += at;
    span.end += at;
    run.pageSpans.push_back(span);
  }
  OutLine(run, run.glItemText);
  ClearItemText(run);
}

void ClearItemText(LantrelRun& run) {
  run.glItemText.clear();
  run.itemSpans.clear();
}

void CutItemText(LantrelRun& run, size_t size) {
  // A size beyond the current length leaves the text as it is. Spans ending past the size are
  // dropped, since they would point past the kept text.
  if (size < run.glItemText.size()) run.glItemText.resize(size);
  auto& spans = run.itemSpans;
  spans.erase(std::remove_if(spans.begin(), spans.end(),
                             [size](const foundation::ValueSpan& s) { return s.end > size; }),
              spans.end());
}

void FontSizeText(int size, std::string& result) { result = std::to_string(size); }

void SizeAttr(double size, std::string& result) {
  // The size rounded half away from zero, written as "%.0f" writes it. Below 2^52 the fraction
  // of a double is exact, so the rounding needs no library; larger values are whole already.
  std::string number;
  // 2^52 is the bound. For 2.5 the whole part is 2 and the rest 0.5, giving 3; -2.5 gives -3. For
  // -0.3 the whole part is 0 and the sign bit gives "-0", as "%.0f" writes it.
  if (std::fabs(size) < 4503599627370496.0) {
    long long whole = static_cast<long long>(size);
    const double rest = size - static_cast<double>(whole);
    if (rest >= 0.5) ++whole;
    if (rest <= -0.5) --whole;
    number = whole == 0 && std::signbit(size) ? "-0" : std::to_string(whole);
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", size);
    number = text;
  }
  result = " size=\"" + number + "\" ";
}

}  // namespace output_engine
