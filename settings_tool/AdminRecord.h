// AdminRecord: the administration site's registers that a save keeps in line with the window:
// the administrator's member record, the admin-menu and invitation group keys, and the list of
// addresses allowed to use the admin menu.
#pragma once
#include <string>

#include "settings_tool/ToolForm.h"

namespace settings_tool {

// Administrator name and password set, administration site present.
bool CheckSiteHozon(ToolContext& ctx, std::string& message);
// Looks for the administrator in Members.dat. Found: number is the record's number, or 0 when
// its password is already the one given. Not found: number 1 (the next free one is drawn when
// the record is added).
// unreadable: the register is there and could not be read whole (then nothing is known of it).
bool ExistsKanriID(ToolContext& ctx, const std::string& path, const std::string& name,
                   const std::string& password, int& number, std::string& line,
                   bool& unreadable);
// Adds the administrator, or changes the password of the record found (its other fields stay).
bool AddKanrishaID(ToolContext& ctx, std::string& message);
// Adds or changes the two group lines of the administration site's NSDATA.dat.
bool SaveNinshoudata(ToolContext& ctx, std::string& message);
// KanriBK.dat always; KanriIP.dat while the restriction is on, removed otherwise. Refused when
// the list could not be read at the start.
bool SaveAddressList(ToolContext& ctx, std::string& message);
// The address list back into the memo at start (a missing file leaves it; one that is there
// and cannot be read leaves it too, and is noted in ctx.unreadAddressList).
void LoadAddressList(ToolContext& ctx);

}  // namespace settings_tool
