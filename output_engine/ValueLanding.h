// ValueLanding: the values of an item's line escaped once, for the place where the browser reads
// them. A line built by the substitutions keeps its values apart (FilledText); the page context
// decides each value's place by reading the template text around it as HTML, and writes the
// value for that place. The page buffer keeps the byte spans of the values, so that the last look
// over the finished fragment can tell whether a value's bytes made markup they may not make.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/FilledText.h"
#include "output_engine/LantrelRun.h"

namespace output_engine {

// The line with its values escaped for their places, and the spans (from the line's start) of
// the bytes each value became.
std::string LandedLine(LantrelRun& run, const foundation::FilledText& line,
                       std::vector<foundation::ValueSpan>& spans);
// Adds an item's line to the item text: its values landed, their spans kept.
void AddLandedText(LantrelRun& run, const std::string& line);
// The same for a control's markup built as template text with its outside values apart (a
// record's value, an argument, an environment value, a setting), each a typed value; the bytes
// added.
std::string AddLandedText(LantrelRun& run, const foundation::FilledText& text);

// A line of the page buffer (the line end added) with its values landed, their spans kept.
void OutLandedLine(LantrelRun& run, const foundation::FilledText& line);

// The last look over the page buffer before it is written: a value whose bytes make markup they
// may not make (an element or attribute from a text value; a forbidden element, a handler, a
// script address, base, meta refresh, srcdoc or style with url( from a record's HTML) is written
// as plain text, and the trace says so.
void LastLook(LantrelRun& run);

}  // namespace output_engine
