// FieldSplit: every field of a delimited line in one walk, as taking NextField until nothing is
// left gives them. Used where a line from outside may hold very many fields: cutting such a line
// field by field copies its rest each time, which takes minutes on a line of a few hundred KB.
#pragma once
#include <string>
#include <vector>

namespace foundation {

// The fields of text cut at each delimiter byte that starts a character, up to the first zero
// byte; no empty field follows a delimiter at the end. The delimiter is one byte that is not a
// letter (TAB, ";", ","), so its match does not depend on case.
std::vector<std::string> SplitFieldsOnce(const std::string& text, char delimiter = '\t');

}  // namespace foundation
