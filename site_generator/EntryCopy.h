// EntryCopy: the entry definitions of a site, copied line by line from the model site "dm". On
// the way, the lines that carry site settings (titles, colours, list sizes, levels, addresses,
// editor kinds) are rewritten, and the System items through which the form engine applies group
// authentication, the error page, the embedded HTML, the tag level and the user check are
// replaced in place or inserted before the cell block. Markers are looked for in the model's
// text only, never in a setting put into a line, and a setting is written so that the form
// engine finds no placeholder in it either: a "$" or "%", and an "&" before a digit, stand as
// character references, which the browser shows as typed (a System item, which the engine does
// not search, keeps its "$" and "%"). A copy replaces the old file as a whole.
// Used by site generation (every CGI of the CGI list), the board and entry commands, the
// trackback command and the start pages (photo entries).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

// The three files of an entry definition, in the order they are copied.
inline constexpr const char* arExt[3] = {".ext", ".ent", ".ess"};

// Per BBS kind 0 to 5, the site-record fields of its settings: 0 editor kind, 1 and 2 (not used
// by the copy), 3 tag level, 4 title, 5 second colour, 6 first colour, 7 list count, 8 (unused
// here), 9 IP display. 0 means none.
inline constexpr int kBBSKindFields[6][10] = {
    {218, 0, 0, 80, 81, 82, 83, 84, 85, 86},          {221, 228, 229, 220, 111, 222, 223, 224, 225, 226},
    {231, 238, 239, 230, 112, 232, 233, 234, 235, 236}, {241, 248, 249, 240, 113, 242, 243, 244, 245, 246},
    {261, 268, 269, 260, 114, 262, 263, 264, 265, 266}, {251, 0, 259, 250, 115, 252, 253, 254, 255, 256},
};

// Fields 0 to 19 of an item line; a built line is the item number "%3.3d" followed by fields 1
// to 18, each followed by a TAB (field 1 stays empty).
using ItemRecord = std::array<std::string, 20>;
void ClearRecordFields(ItemRecord& record);
void JoinRecordFields(const ItemRecord& record, std::string& line);

bool MakeCGI(OmbraneRun& r, const std::string& site, std::string& message);
bool CGIGen(OmbraneRun& r, const std::string& site, const std::string& entry,
            const std::string& outputEntry, const std::string& groupKey,
            const std::string& modelEntry, const std::string& modelOutputEntry,
            std::string& message);
bool FukuseiEntry(OmbraneRun& r, bool isOutput, const std::string& site, const std::string& entry,
                  const std::string& source, const std::string& ext, std::string groupKey,
                  std::string& message);
bool ShiteiNinshouCGI(const OmbraneRun& r, const std::string& cgiName, std::string& groupKey);
void GetEditAreaParm(const OmbraneRun& r, int kind, std::string& code);
void GetHTMLArea(const std::string& caption, std::string& code);
void ExchangeThreadNum(const std::string& threadNumber, std::string& line);
void ExchangeSanpi(const std::string& setting, std::string& line);
bool CopyEntry(OmbraneRun& r, const std::string& name, std::string& message);
bool CopyShashinEntry(OmbraneRun& r, std::string& message);

// The setting of column col of the BBS kind table for the kind (empty without a kind).
std::string BBSKindSetting(const OmbraneRun& r, int kind, int col);

}  // namespace site_generator
