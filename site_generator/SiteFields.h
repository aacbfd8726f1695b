// SiteFields: names of the fields of the site settings record (ArSite[N] is field N of a
// MkSite.dat line). Only fields that the generator reads or writes by number have names; runs of
// fields (colours, board settings, member entries) name their first field, and the code adds the
// offset. Field numbers are part of the stored format.
#pragma once

namespace site_generator {
namespace site_field {

inline constexpr int Key = 1;                 // site key, or "0001"
inline constexpr int ClientAddress = 2;       // address the site was requested from
inline constexpr int CreationDate = 4;        // "yyyy/mm/dd"
inline constexpr int CreatedBy = 5;
inline constexpr int SiteType = 6;            // site-type number, or a model site user
inline constexpr int InfoTitle = 7;           // title of the site-information section
inline constexpr int Heading = 8;
inline constexpr int SiteName = 9;
inline constexpr int AboutText = 10;          // description and body text of the start page
inline constexpr int AdminNickname = 11;
inline constexpr int AdminPassword = 12;      // never logged, masked in tables
inline constexpr int AdminMail = 13;
inline constexpr int StartUrl = 14;
inline constexpr int Description = 15;
inline constexpr int NewMemberLevel = 16;
inline constexpr int MemberPages = 17;        // member-page switch
inline constexpr int WhatsNewTitle = 18;
inline constexpr int ColumnTitle = 19;
inline constexpr int LinkListTitle = 20;
inline constexpr int ScheduleTitle = 21;
inline constexpr int LoginLinkScheme = 26;
inline constexpr int FirstColour = 30;        // 30 to 36, then 74 and 166
inline constexpr int TitleImage = 31;         // the heading's image, linked to the start page
inline constexpr int HeadingColour = 32;
inline constexpr int MenuBackground = 33;
inline constexpr int BodyBackground = 34;
inline constexpr int MenuTextColour = 35;   // also the item font of the side menu
inline constexpr int BodyFontColour = 36;
inline constexpr int ColourPattern = 37;      // 1 to 8
inline constexpr int PageTitle = 38;
inline constexpr int EventsTitle = 40;
inline constexpr int ProjectsTitle = 41;
inline constexpr int TreePosition = 42;       // "非表示" hides the tree column
inline constexpr int FirstBoardName = 43;     // 43, 45 ... 53: boards of kinds 0 to 5
inline constexpr int FirstContentPosition = 44;  // 44, 46 ... 70: content entries and write entries
inline constexpr int UserPrefix = 55;         // user_ns
inline constexpr int ModelSite = 57;
inline constexpr int TreeWriteLevel = 39;   // level of the tree column's write link
inline constexpr int TreeTitle = 61;
inline constexpr int AdminMenuPosition = 72;  // "上部" in the top menu, "左側" in the left menu
inline constexpr int SideFontColour = 74;
inline constexpr int TreeWritePosition = 75;
inline constexpr int MenuSwitch = 76;
inline constexpr int FontSize = 77;
inline constexpr int BoardKeepSettings = 79;  // "1" keeps CM_60 from saving
inline constexpr int FirstBoardPlacement = 87;    // 87 to 92: "上部" or "左側"
inline constexpr int FirstBoardGroupKey = 93;     // 93 to 98
inline constexpr int FirstBoardGroupAuth = 99;    // 99 to 104
inline constexpr int FirstMemberEntryKey = 116;   // 116 to 125
inline constexpr int FirstMemberEntryFlags = 126; // 126-135, 136-145, 146-155
inline constexpr int FirstMemberEntryLevel = 156; // 156 to 165
inline constexpr int FirstTopMemberFlag = 136;   // 136 to 144: member functions in the top menu
inline constexpr int FirstSideMemberFlag = 146;  // 146 to 154: member functions in the side menu
inline constexpr int SideTitleBackground = 166;
inline constexpr int TopMenuShown = 167;      // "1" shows the top menu
inline constexpr int LeftMenuShown = 168;     // "1" shows the left menu
inline constexpr int SubHeading = 169;
inline constexpr int HeadingCounter = 170;    // "1": counter in the heading
inline constexpr int SideMenuCounter = 171;   // "1": counter at the foot of the side menu
inline constexpr int FirstBoardRunLevel = 172;    // 172 to 177
inline constexpr int FirstBoardShowLevel = 178;   // 178 to 183
inline constexpr int FirstContentLevel = 184;     // 184 to 197
inline constexpr int AdminMenuLevel = 199;
inline constexpr int FirstWriteGroupAuth = 200;   // 200-205, keys 206-211, levels 212-217
inline constexpr int ThreadNumber = 219;      // the boards' thread number
inline constexpr int BoardImageSize = 247;    // "$GSIZE" of the boards' forms
inline constexpr int MultiBoardKey = 257;     // what the multi-thread board's forms name for "NS0001"
inline constexpr int NewThreadLevel = 258;    // level of the multi-thread new-post entry
inline constexpr int VoteSwitch = 259;        // "1": the for-and-against vote
inline constexpr int TitleStyle = 271;        // 271 to 281: title style, top-menu colour, images
inline constexpr int TopMenuBackground = 272;
inline constexpr int TopMenuTextColour = 273;
inline constexpr int TopMenuTable = 274;      // "1": the top menu is a table row
inline constexpr int TitleImageWidth = 276;
inline constexpr int TitleImageHeight = 277;
inline constexpr int TitleBackgroundImage = 278;
inline constexpr int TopMenuBackgroundImage = 279;
inline constexpr int SideBackgroundImage = 280;
inline constexpr int BodyBackgroundImage = 281;
inline constexpr int MetaKeywords = 286;
inline constexpr int MetaDescription = 287;
inline constexpr int BaseTag = 288;
inline constexpr int EntryDuplication = 290;
inline constexpr int TermsOfUse = 291;        // "on" sets up the terms entry

}  // namespace site_field
}  // namespace site_generator
