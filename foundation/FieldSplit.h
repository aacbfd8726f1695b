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

// The TAB-separated fields of a register line, every TAB a cut (a TAB is never the second byte
// of a character): at least one field, and an empty one after a TAB at the end.
std::vector<std::string> SplitFields(const std::string& line);
// A value from outside made fit to be one field of a register record: TAB, CR, LF and every other
// control character become a blank, so the record keeps its field count. The registers' own mark
// of a line break inside a field, the two bytes 0x0C 0x0B, stays. (No second byte of a
// double-byte character is a control character.)
std::string RegisterField(std::string value);
// One register record: each field made fit by RegisterField, joined by TABs.
std::string RegisterRecord(const std::vector<std::string>& fields);
// Lines joined into a text, each followed by CR LF.
std::string JoinCrlf(const std::vector<std::string>& lines);

}  // namespace foundation
