// LabelItems: label items, with their values, links, menus and calendars by attribute.
// WriteLabel decides whether a label is written and appends its line to the item text;
// LabelItemLine builds the line (it changes FM_LINK, FM_REQ and FM_VALUE of the item, which the
// record engine restores for every record). A call-up link carries its value percent-encoded.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// colour, when not empty, wins over the item's own font colour. True when the line was added.
bool WriteLabel(LantrelRun& run, int index, const std::string& colour);
// The HTML of the label, its values still apart from its template text (WriteLabel escapes each
// for its place); empty when a label that needs a link has none.
void LabelItemLine(LantrelRun& run, int index, const std::string& colour, std::string& line);
// The free-position radio button a label of attribute 259 stands for.
void WriteLabelRadio(LantrelRun& run, int index, std::string& line);
// 192.168.10.5 -> 192.XXX.XXX.5 with mode "2", 192.XXX.10.5 with any other mode.
void ChangeIPMask(const std::string& mode, std::string& address);

}  // namespace output_engine
