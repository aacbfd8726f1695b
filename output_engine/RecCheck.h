// RecCheck: brings every item's current value up to date before a record is written. Input
// items take their defined value (when the record gave them none) and pass the check of their
// attribute code; calculated items (attribute 300) get the sum of the items they name; output
// items get environment values, dates, system variables or their own value, converted for
// output by their attribute code; attributes 220 and 221 set the title and the calendar's header
// colour. No check stops a run: failures reach the log, and the record is still written.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool DealCheck(LantrelRun& run, TArForm& table, int count, std::string& message);
// Whether an item of this type and attribute code is calculated: a Label or Text item of the
// calculated code, or an Output item that is no list header or footer, plain label or item left
// out of the calculation.
bool IsCalculated(const std::string& type, const std::string& attr);
// False when the item's input value fails its required-value or attribute check. The message
// is the routine's own copy.
bool EntryCheckTextZokusei(LantrelRun& run, TArForm& table, int count, int index,
                           const std::string& label, std::string message);
// Of the items sharing a group number in column 12, one filled item satisfies all.
bool GroupHissu(LantrelRun& run, const TArForm& table, int count, int index,
                const std::string& group);
bool EnzanCheckEntry(LantrelRun& run, TArForm& table, int count, int index,
                     const std::string& label, std::string& value, std::string& message);
// False when an item of attribute 841 does not hold "on".
bool KyokaEnzan(LantrelRun& run, const TArForm& table, int count);
// "$2+$3": the sum of the numbers of the items named, or their texts joined when any is text.
void ReceiveOutValue(LantrelRun& run, int count, const TArForm& table, int index,
                     const std::string& expression, std::string& result);
// True when the item's attribute has an environment or date value.
bool KankyouHensuu(LantrelRun& run, const TArForm& table, int count, int index, std::string& value);
void SetDefault(std::string& text, const std::string& defaultText);

}  // namespace output_engine
