// OptionSources: the choices of a selection item or radio group that come from outside the form:
// an option data file of the site (<name>.dat in its data folder, one choice a line), the Option
// lines of a module or entry definition (<name>.ent), or the names of the site's data files.
// Each routine writes the choices and the closing tag into the item text and answers true; when
// it answers false it wrote no closing tag and the caller closes the control.
// File names and the fallback site user are taken only when they are plain names (no folder
// separators, no drive); any other name counts as a missing file.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// "%name" or "$name": the value of the first item whose column 11 is "%name".
bool ReplaceVarData(LantrelRun& run, const std::string& reference, std::string& value);
// Item number (a whole number) gets the value before its first TAB as its current value.
void MoveIsouValue(LantrelRun& run, const std::string& number, const std::string& value);
// kind "Select": options; kind "RdGrp": radio buttons, in a table unless tables are off.
bool WriteSentakuData(LantrelRun& run, int index, std::string name, const std::string& kind);
bool ModuleSubEntry(LantrelRun& run, int index, const std::string& name);
bool DataDirList(LantrelRun& run, int index);

}  // namespace output_engine
