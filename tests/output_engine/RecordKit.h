// Helpers for the record-list tests: a run whose item table is built from definition lines
// (fields 2 to 17, TAB-separated, as an entry file holds them after the item number), a fixed
// clock, and the keys of the records a page wrote.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "output_engine/CalendarItems.h"
#include "output_engine/FmForm.h"
#include "output_engine/LantrelRun.h"
#include "output_engine/ValueLanding.h"
#include "platform/Clock.h"
#include "platform/FaultSeam.h"

namespace recordkit {

inline void SetItems(output_engine::LantrelRun& run, const std::vector<std::string>& lines) {
  run.arForm.assign(lines.size() + 1, output_engine::TArFormRow{});
  for (size_t i = 0; i < lines.size(); ++i)
    output_engine::ExtractFormData(run.arForm, static_cast<int>(i + 1), "000\t" + lines[i]);
  run.glCount = static_cast<int>(lines.size());
}

// An item table built column by column: item k + 1 gets the columns of items[k].
using ItemColumns = std::map<int, std::string>;
inline void SetItemColumns(output_engine::LantrelRun& run, const std::vector<ItemColumns>& items) {
  run.arForm.assign(items.size() + 1, output_engine::TArFormRow{});
  for (size_t i = 0; i < items.size(); ++i)
    for (const auto& [column, text] : items[i]) run.arForm[i + 1][column] = text;
  run.glCount = static_cast<int>(items.size());
}

// Record variables named as given ("%code", "%name", ...), variable k from line k.
inline void SetVariables(output_engine::LantrelRun& run, const std::vector<std::string>& names) {
  run.ValCnt = static_cast<int>(names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    run.arValue[k + 1] = names[k];
    run.arIndex[k + 1] = static_cast<int>(k + 1);
  }
}

// Table 1 as one row of data cells, cell k showing item k (items 1 to 9).
inline void OneRowGrid(output_engine::LantrelRun& run, int columns) {
  run.glRetsu[1] = columns;
  run.glGyou[1] = 1;
  run.curTDNumber[1] = columns;
  run.arTDParm[1].assign(columns + 4, output_engine::TDParm{});
  for (int k = 4; k < columns + 4; ++k) {
    run.arTDParm[1][k].kind = 1;
    run.arTDParm[1][k].member[0] = static_cast<char>('1' + (k - 4));
  }
}

// 2024-03-05 09:07:02, a Tuesday, for as long as the object lives.
class FixedClock {
 public:
  FixedClock() {
    platform::SetNowHook([] {
      platform::LocalTime t;
      t.year = 2024, t.month = 3, t.day = 5, t.hour = 9, t.minute = 7, t.second = 2;
      return t;
    });
  }
  ~FixedClock() { platform::SetNowHook(nullptr); }
};

// The record keys of the controls named "REC:<item>-<key>" in the text, in order.
inline std::vector<std::string> KeysOf(const std::string& text, int item) {
  std::vector<std::string> keys;
  const std::string mark = "Name=\"REC:" + std::to_string(item) + "-";
  for (size_t pos = text.find(mark); pos != std::string::npos; pos = text.find(mark, pos + 1)) {
    size_t start = pos + mark.size(), end = text.find('"', start);
    keys.push_back(text.substr(start, end - start));
  }
  return keys;
}

// The calendar table of label index as its page gets it: its values escaped where they stand.
inline bool WriteCalendar(output_engine::LantrelRun& run, int index, const std::string& name, std::string& html) {
  foundation::FilledText text;
  if (!output_engine::CalendarText(run, index, name, text)) return false;
  std::vector<foundation::ValueSpan> spans;
  html = output_engine::LandedLine(run, text, spans);
  return true;
}

}  // namespace recordkit
