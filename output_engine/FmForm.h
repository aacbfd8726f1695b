// FmForm: reads a form definition <entry>.ext into the item table arForm (one item a line,
// at most 799) and its cell block (a "GNUM" group line, then cell lines) into the cell records of
// table 1; and the accessors through which the writers and checks read items.
// The cell array of a table holds every cell the group line marks (count + 3), never fewer than 300.
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

bool ReadFormEntry(LantrelRun& run, int& count, TArForm& table, const std::string& name,
                   std::string& message);
bool ExtractFormData(TArForm& table, int index, const std::string& line);
// Item lines before the first "GNUM" line; 800 when the file cannot be opened.
int CountEntryLines(const std::string& path);
bool ReadTDParm(LantrelRun& run, int groupIndex, const std::string& line);
void SetTDGroup(LantrelRun& run, const std::string& line);
void SetParmTDValue(LantrelRun& run, int position, int cellNumber, const std::string& value);

// The item's value as writers and checks see it, filtered by the entry's forbidden-tag level.
void GetItemValue(const LantrelRun& run, const TArForm& table, int index, std::string& value);
std::string GetItemValue(const LantrelRun& run, const TArForm& table, int index);
// A value from the record or the site's data as the page shows it: through the tag filter at
// the entry's forbidden-tag level.
std::string FilteredText(const LantrelRun& run, const std::string& text);
// A value for an attribute, escaped there (unquoted: for a format that writes it without
// quotes). The tag filter's own escapes of a forbidden tag ("&LT;", "&GT;") are read back
// first, so the control shows and posts the value as it was written, a record key as it is.
std::string AttrValue(const std::string& text, bool unquoted = false);
// The text with the tag filter's "&LT;" and "&GT;" read back as brackets, for a value that the
// page context escapes where it lands.
std::string DecodedBrackets(const std::string& text);
// "Type:12", or "REC:12-0005" when a record key is given.
void GetNameField(int number, const std::string& key, const std::string& typeWord,
                  std::string& name);
// The first related item number of column 11; the item's own index when there is none.
int GetKanrenNumbers(const TArForm& table, int index);
bool IsNonInputType(const std::string& typeWord);

// Whether text is a whole number, as the definitions write them; its value in number.
bool IsIntegerText(const std::string& text, int& number);
// A fixed text field of a cell record as a string (it may lack a terminator).
template <size_t N>
std::string CellText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

// An item whose value must never reach a trace line (password inputs).
bool IsSecretItem(const LantrelRun& run, int index);

// The item an item's number column names when it holds a number (a copy of another item); else index.
int ChangeMotoNumber(LantrelRun& run, int index);

}  // namespace output_engine
