// FmCheck: checks one value against its item's attribute code and converts it into the form
// the code asks for. CheckText checks a Text item's input value (and the range limits
// "$MAX=n;" and "$MIN=n;" of its related reference); CheckOutputZokusei converts an output
// item's value for display. The record checks call both and decide what a failure means.
// Every failure text is "エラー <label> : <shown text>". Era dates know 令和 as well.
#pragma once
#include <string>

#include "foundation/NumText.h"
#include "output_engine/LantrelRun.h"

namespace output_engine {

// converted: what the item's current value becomes; empty keeps the value unchanged.
bool CheckText(LantrelRun& run, const TArForm& table, int count, const std::string& code,
               const std::string& value, std::string relatedValue, std::string relatedRef,
               std::string& converted, std::string& message);
// The range limits of the related reference on a value; a value or a limit that does not read
// as an integer is not tested.
bool TandokuHanniCheck(LantrelRun& run, const std::string& value, const std::string& reference,
                       std::string& message);
bool CheckOutputZokusei(LantrelRun& run, TArForm& table, int index, const std::string& code,
                        std::string& value, std::string& message);
// An era date (era 1..5) as a Gregorian date; false when it does not exist in its era.
bool CheckWareki(int era, int year, int month, int day, foundation::DateValue& date);
std::string MakeCheckMessage(const std::string& label, const std::string& shown);

}  // namespace output_engine
