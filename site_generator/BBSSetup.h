// BBSSetup: the set-up of one entry definition of a site (its model and output names from the
// entry table, the title and levels the copy carries, the board's protection record), and the
// bulletin-board commands: one BBS kind, every kind the site places on its pages, and the two
// mail-forwarding entries.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

// Entry table: row i is the model entry of entry number i, row i + 88 its output entry.
extern const char* const ArBBS[176];

bool BBSSetup(OmbraneRun& r, int entryNumber, const std::string& siteUser,
              const std::string& groupKey, const std::string& flag, std::string& message);
bool GetProtect(OmbraneRun& r, const std::string& siteUser, const std::string& key,
                std::string& message);
bool ChangeBBSSettei(OmbraneRun& r, std::int16_t bbsKind, const std::string& siteUser,
                     std::string& message);
bool AllBBSSet(OmbraneRun& r, bool reload, const std::string& siteUser, std::string& message);
void ChangeMailTransName(OmbraneRun& r, const std::string& siteUser);

}  // namespace site_generator
