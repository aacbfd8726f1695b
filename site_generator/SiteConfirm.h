// SiteConfirm: the settings confirmation table that CM_END (and a refused CM_GEN) answers with:
// the new site's record as the administrator will check it, each group of rows linked to the
// front-end page where it is edited. Passwords show as asterisks. Written as one line.
#pragma once
#include <string>

#include "foundation/FilledText.h"
#include "site_generator/OmbraneRun.h"

namespace site_generator {

// Appends a line of the table; "$PGMENTRY" in the table's own text becomes the front-end program,
// while the values in the line (the record's settings) are shown as they are.
void AddPgmEntryLine(OmbraneRun& r, foundation::FilledText text);
void AddPgmEntryLine(OmbraneRun& r, const std::string& text);
bool DisplayList(OmbraneRun& r, const std::string& siteKey, std::string& message);

}  // namespace site_generator
