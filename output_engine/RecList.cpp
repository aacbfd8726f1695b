// RecList: record-list file, keywords and hidden items (see RecList.h).
#include "output_engine/RecTrace.h"
#include "output_engine/RecList.h"

#include <vector>

#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/FmForm.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace output_engine {

using foundation::Format;

using foundation::SplitAt;
using foundation::StrToIntDef;

void SplitRecordLine(const std::string& line, int& item, int& keyNumber, std::string& text) {
  std::string rest = line, head;
  SplitAt("REC:", rest, head);
  std::string itemText, keyText;
  SplitAt("-", rest, itemText);
  SplitAt("\t", rest, keyText);
  item = 0;
  keyNumber = 0;
  // A failed item number leaves the key number 0 as well.
  if (IsIntegerText(itemText, item)) keyNumber = StrToIntDef(keyText, 0);
  text = rest;
}

bool ReadRecordFile(LantrelRun& run, const std::string& fileName, std::string& message) {
  run.log.LogOut(".ReadRecordFile " + fileName);
  std::string path;
  if (!platform::ResolveCallerPath(run.ROOT, fileName, path)) return false;
  // The file is deleted after reading: an absolute path that leads out of the installation
  // (by "..", or by a symbolic link) counts as missing, so nothing outside is ever deleted.
  if (platform::IsAbsolutePath(fileName) && !platform::LiesBelow(run.ROOT, path)) return false;
  platform::TextFile file;
  switch (file.OpenRead(path)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      return false;
    case platform::FileAnswer::Failed:
      message = "Cannot Read " + fileName;
      return false;
  }
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  if (file.ReadFailed()) {
    message = "Cannot Read " + fileName;  // kept for a run that can read it whole
    return false;
  }
  file.Close();
  run.RecCount = static_cast<int>(lines.size());
  run.arRecItem.assign(run.RecCount + 1, 0);
  run.arRecNum.assign(run.RecCount + 1, 0);
  run.arRecText.assign(run.RecCount + 1, std::string());
  for (int i = 0; i < run.RecCount; ++i)
    SplitRecordLine(lines[i], run.arRecItem[i], run.arRecNum[i], run.arRecText[i]);
  platform::RemoveFile(path);
  return true;
}

void SetKeyword(LantrelRun& run, const std::string& text, int& count,
                std::array<std::string, MaxKeywords>& keywords, int highest) {
  run.log.LogOut("SetKeyword " + text);
  if (text.empty()) return;
  const int last = std::min(highest, MaxKeywords - 1);
  auto add = [&](const std::string& word) {
    if (count <= last) keywords[count++] = word;
  };
  if (text.find(',') == std::string::npos) {
    add(text);
    return;
  }
  std::string rest = text, piece;
  while (!rest.empty()) {
    SplitAt(",", rest, piece);
    if (piece.empty()) break;  // an empty piece ends the list
    add(piece);
  }
}

void SetHihyoujiItem(LantrelRun& run, const std::string& text) {
  run.log.LogOut(".SetHihyoujiItem :" + text);
  std::string rest = text;
  size_t eq = rest.find('=');
  rest = (eq == std::string::npos) ? std::string() : rest.substr(eq + 1);
  rest += ";";
  std::string piece;
  while (!rest.empty()) {
    SplitAt(";", rest, piece);
    int n = 0;
    // The list holds 16-bit numbers: a number that does not fit ends it like a non-number.
    if (!IsIntegerText(piece, n) || n < -32768 || n > 32767) break;
    int position = run.HideCount;
    run.arHideItem.resize(run.HideCount + 2, 0);
    run.arHideItem[position] = static_cast<short>(n);
    run.arHideItem[position + 1] = 0;
    ++run.HideCount;
    TraceF(run, "arHideItem[%d]:%d", position, n);
  }
}

}  // namespace output_engine
