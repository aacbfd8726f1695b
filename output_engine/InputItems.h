// InputItems: text inputs and buttons. A text item becomes an input control whose value is the
// item's current value (hidden, password, masked and upload forms by attribute code); a Submit
// item becomes a submit or reset button. Controls are appended to the item text.
// A value holding both kinds of quote has its single quotes written as "&#39;"; in the fields that
// are always double-quoted (hidden copies, buttons) a double quote is written as "&quot;".
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool WriteInput(LantrelRun& run, int index);
bool WriteSubmit(LantrelRun& run, int index);
// True when the item is a record footer that is shown after the record, so it is left out here.
bool IsVisibleOnItem(LantrelRun& run, int index);

}  // namespace output_engine
