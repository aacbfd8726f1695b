// PageBuffer: line writers of the page buffer (see PageBuffer.h).
#include "output_engine/PageBuffer.h"

#include <cmath>
#include <cstdio>

namespace output_engine {

void OutLine(LantrelRun& run, const std::string& text) {
  run.OutBuf += text;
  run.OutBuf += '\r';
}

void OutLineBR(LantrelRun& run, const std::string& text) { OutLine(run, text + "<br>"); }

void OutCell(LantrelRun& run, int kind, std::string& text) {
  if (text.empty()) text = "　";
  if (kind == 1)
    OutLine(run, "<th>" + text + "</th>");
  else
    OutLine(run, "<td>" + text + "</td>");
  text.clear();
}

void AddItemText(LantrelRun& run, const std::string& text) { run.glItemText += text; }

void FontSizeText(int size, std::string& result) { result = std::to_string(size); }

void SizeAttr(double size, std::string& result) {
  char number[64];
  std::snprintf(number, sizeof number, "%.0f", std::round(size));
  result = std::string(" size=\"") + number + "\" ";
}

}  // namespace output_engine
