// ListTable: the record-list table. The items of attributes 382 to 396 configure it: the row
// colours (382), the header cells (383), the footer and sum definition (384), sort links in the
// header (388) and the attributes of table 1 (389 to 396). This unit reads them, writes the
// table opening with its header row and the next-page control, sets up the sum table the footer
// uses, and holds three small text routines of the item writers: tag lists, one HTML attribute
// and the list of a site's data files.
#pragma once
#include <string>
#include <vector>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// Colours of the 382 item (the last one decides): header, record rows, and its background.
void SetTableColor(LantrelRun& run, const TArForm& table, int count, int part, int& colourItem,
                   std::string& background, std::string& colour0, std::string& colour1,
                   std::string& colour2);
// The table opening and its header row (383), the footer colour and the sum set-up (384).
void ShowTableHeader(LantrelRun& run, const TArForm& table, int count, std::string& headerOption,
                     bool& footerFlag, short& headerCells, std::string& rowTag);
// Marks the items that the footer definition names as "@n"; true when it names one.
bool SumRecordSetup(LantrelRun& run, int count, const std::string& definition);
// A footer of "@SUM"/"@AVE" cells: only marked in the trace.
bool SetShuukeiFooter(LantrelRun& run, const std::string& definition, bool& flag);
// Attributes 389 to 396 into the table format of table 1; false for any other code.
bool SetTableFormat(LantrelRun& run, int index, const std::string& code, const std::string& value);
// The next-page button and its hidden fields.
void TsuginoPageOut(LantrelRun& run, int doneCount, const std::string& doneKey);

// Tag lists ("b;i;br"): paired tags wrap a text, single tags only open.
bool WrapTag(const std::string& tag, std::string& open, std::string& close);
bool OpenTag(const std::string& tag, std::string& open);
// Opening and closing text of a tag list; the closing tags come in reverse order, so that the
// wrapped text nests properly. True when there is an opening text.
bool ApplyTagList(const std::string& list, std::string& open, std::string& close);
// " name="value"", or empty when the value is empty.
void FormatAttr(const std::string& name, const std::string& value, std::string& result);

// The ".dat" files of a folder (and of its first subfolder, and so on down), sorted by name
// without regard to ASCII case. False with a message when the folder does not exist.
bool DisplayEntryList(LantrelRun& run, bool flag, const std::string& folder,
                      std::vector<std::string>& list, std::string& message);

}  // namespace output_engine
