// PageBuffer: the fragment is collected in memory and written to the output file in one piece
// at the end of the run. Lines in the buffer end in a lone CR; no writer adds an LF.
// glItemText holds the HTML of the item or row being built until the layout moves it over; the
// spans of the values in it go along into the page buffer's spans.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

void OutLine(LantrelRun& run, const std::string& text);    // text + CR
void OutLineBR(LantrelRun& run, const std::string& text);  // text + "<br>" + CR
// One table cell as one line: kind 1 a header cell, any other a data cell. An empty text
// becomes one full-width blank; the text is emptied.
void OutCell(LantrelRun& run, int kind, std::string& text);
void AddItemText(LantrelRun& run, const std::string& text);
// A file that is there and cannot be read: "Cannot Read : " and its path in red, in the item's
// place (inItem) or as a page line before a control, and the same in the trace. What was read
// of it is never shown, as if it were the whole.
void OutReadError(LantrelRun& run, const std::string& path, bool inItem);
// That error's text: "<font color=red><b>Cannot Read : <path></b></font>", the path escaped.
std::string ReadErrorLine(const std::string& path);
// The item text as one line of the page buffer, the spans of its values with it; the item text
// is emptied.
void MoveItemText(LantrelRun& run);
void ClearItemText(LantrelRun& run);
// The item text cut back to its first size bytes, with the spans of its values there.
void CutItemText(LantrelRun& run, size_t size);
void FontSizeText(int size, std::string& result);
// ' size="N" ' with the size rounded to a whole number (halves away from zero).
void SizeAttr(double size, std::string& result);

}  // namespace output_engine
