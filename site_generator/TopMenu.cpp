/*
 * Builds a site's top menu, the member-function links and the short content lists that go into
 * menus, all through the menu buffer on the OmbraneRun. WriteTopMenu returns an empty result
 * unless the site shows a top menu. Otherwise it starts the buffer and adds cells for the
 * site-info section and the top-menu rows. In the script pass it stops there and returns only the
 * script ending. In the HTML pass it goes on with the content sections, boards, member links,
 * admin link and closing lines, and returns the buffer's text. Before each cell, glMenuKind,
 * glMenuSection and arMenuKey are set on the run, so these values travel with that cell. TopRows
 * reads r.topMenuList, which TopMenuTsuika fills from the site's menu files.
 */
#include "site_generator/TopMenu.h"

#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "platform/Paths.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/PopupMenu.h"
#include "site_generator/SiteTables.h"
#include "site_generator/SiteFields.h"

namespace site_generator {

// Field numbers of the site record: caption, then position and level of each link.
const MenuSection kMenuSections[kMenuSectionCount] = {
    {1, 2, 7, 44, 185, "MbAbout", 46, 186, "MbAboutU", "MbAboutU", "(変更)"},
    {2, 3, 18, 48, 187, "NSWhatsL", 50, 212, "NsWhats", "Whats", "(書込)"},
    {6, 7, 40, 64, 195, "NSGyouji", 66, 216, "Gyouji", "Gyouji", "(書込)"},
    {0, 12, 61, 42, 184, "TrCLML", 75, 39, "TrCLMI", "TrCLMI", "(書込)"},
    {3, 4, 19, 52, 189, "NSColumnL", 54, 213, "Column", "Column", "(書込)"},
    {4, 5, 20, 56, 191, "NSLink", 58, 214, "Link", "Link", "(書込)"},
    {5, 6, 21, 60, 193, "NSNittei", 62, 215, "NitteiX", "NitteiX", "(管理)"},
    {7, 8, 41, 68, 197, "NSAnken", 70, 217, "AnkenX", "AnkenX", "(管理)"},
};

namespace {

// Indexed by board number k in WriteTopMenu; the same k selects that board's placement and level
// fields, and its name at FirstBoardName + 2 * k.
constexpr const char* kBoardEntries[6] = {"NSBBS-ST", "NSBBS-JS", "NSBBS-I",
                                          "NSBBS-G",  "TrSYSZ",   "NSKiji"};

// One member function of the member block.
struct MemberFunction {
  const char* entry;
  const char* caption;
};
// Index 0 is the login link and gives only the top-mode caption; indexes 1 to 8 pair with the
// flags at flags + n and the level fields at FirstMemberEntryLevel + n in AddMemberLink.
constexpr MemberFunction kMemberFunctions[9] = {
    {"NSLogin", "（ログイン）"},          {"TrMail", "取次メール"},
    {"MemNew", "新規メンバー登録"},        {"MemSearch", "メンバー一覧・検索"},
    {"MemKensaku", "メンバー検索(項目別)"}, {"MailTrans", "メール転送設定"},
    {"MemUPD", "メンバー情報更新"},        {"MemUPDX", "情報更新(管理用)"},
    {"MemberPass", "パスワード再送信"}};

using foundation::Built;
using foundation::FilledText;
using foundation::PageValue;
using foundation::TemplateText;

// At most n bytes of text for the log, never cutting a double-byte character.
std::string LogHead(const std::string& text, int n) { return FixedField(text, n + 1); }

// The date of a list line without its year: everything up to and including the first "/" goes.
std::string WithoutYear(const std::string& date) {
  // For example "Y/M/D" becomes "M/D"; a date without a slash is returned unchanged.
  size_t slash = date.find('/');
  return slash == std::string::npos ? date : date.substr(slash + 1);
}

// The lines of a content-list file; false, with the reason logged, when it is missing or unreadable.
bool ReadListFile(OmbraneRun& r, const std::string& path, const char* missing,
                  std::vector<std::string>& lines) {
  // An absent file logs the caller's own message, and a failed read logs the path; in both cases
  // the caller gets false.
  switch (ReadTextFile(r, path, lines)) {
    case platform::FileAnswer::Present:
      return true;
    case platform::FileAnswer::Absent:
      r.Log(missing);
      return false;
    case platform::FileAnswer::Failed:
      r.Log("Cannot Read : " + path);
      return false;
  }
  return false;
}

// With c absent, find gives npos and substr keeps the whole text; for example "12-3" with '-'
// gives "12".
std::string Before(const std::string& text, char c) { return text.substr(0, text.find(c)); }

// One line of a short content list: the record's date and title linked to the record.
FilledText ListLine(const OmbraneRun& r, const std::string& site, const std::string& entry,
                    const std::string& layout, const std::string& key, const FilledText& itemFont,
                    const std::string& date, const std::string& title) {
  // The key, date and title go in as page values and the layout and query prefix as built text;
  // the trailing "</a>" closes the anchor that PageHref opens.
  return "&nbsp;" + PageHref(r, site, entry, Built(layout + "&Init=CALL&SYSKEY=") + PageValue::Text(key)) +
         itemFont + PageValue::Text(date) + " " + PageValue::Text(title) + "</font></a><br>";
}

// The two links of a content section in the top menu, as one cell.
void TopSection(OmbraneRun& r, const MenuSection& s, const std::string& site,
                const FilledText& font) {
  const auto& A = r.ArSite;
  // The section's kind and number are set on the run before AddMenuCell, so the cell is filed
  // under this section.
  r.glMenuKind = s.kind;
  r.glMenuSection = s.section;
  const PageValue caption = PageValue::Text(A[s.caption]);
  FilledText caption2 = caption + Built(s.suffix);
  FilledText first, second;
  // When the first link is shown, the second shows only the suffix. With caption X and suffix
  // "(書込)", both links give "X | (書込) |"; with only the second link, it reads "X(書込) |".
  if (A[s.position1] == "上部" && LevelPasses(r, A[s.level1])) {
    first = PageHref(r, site, s.entry1, "") + font + caption + "</font></a>&nbsp;";
    caption2 = FilledText(Built(s.suffix));
  }
  if (A[s.position2] == "上部" && LevelPasses(r, A[s.level2]))
    second = PageHref(r, site, s.entry2Top, "") + font + caption2 + "</font></a>&nbsp;|&nbsp;";
  // When only the first link is shown, it takes the separator the second link would have carried.
  if (!first.Empty() && second.Empty()) first.AppendTemplate("|&nbsp;");
  // If neither position is "上部" with a passing level, no cell is added for the section.
  if (!first.Empty() || !second.Empty()) AddMenuCell(r, first + second);
}

// The rows of the top-menu list shown in the top menu; in the script pass the popup cases of its
// menu rows. Returns whether a menu row was met.
bool TopRows(OmbraneRun& r, bool scriptPass, const FilledText& font, const std::string& layout) {
  bool menuMet = false;
  int menuNo = 0;
  const std::vector<std::string>& rows = r.topMenuList;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> f = SplitFields(rows[i]);
    // Padding gives short rows empty fields up to f[14]; an empty f[13] counts as every layout.
    f.resize(15);
    // These values are reset for every row, skipped ones included, so the cell of each shown row
    // carries kind 11 and its own key.
    r.glMenuKind = 11;
    r.glMenuSection = 0;
    r.arMenuKey[0] = f[0];
    // A row is shown only for the current layout, with f[8] set to "on" and a passing level.
    if (!IsLayoutTarget(r, f[13]) || f[8] != "on" || !LevelPasses(r, f[6])) continue;
    const std::string& kind = f[10];
    if (kind == "メニュー") {
      // menuNo counts only shown menu rows, and popup numbers are menuNo + 1, so the first menu
      // row gets popup 2.
      ++menuNo;
      menuMet = true;
      if (scriptPass) {
        JavaFirstMenu(r);
        r.glPopupNo = static_cast<int>(menuNo + 1);
        // i + 1 is the index of the row after the menu row in the full list.
        JavaCaseWrite(r, false, r.glPopupNo, i + 1, rows, layout);
      } else {
        FilledText cell;
        JavaHontai(r, false, menuNo + 1, f[1], cell, f[11], f[12], font);
        AddMenuCell(r, cell + "&nbsp;|&nbsp;");
      }
    } else if (kind != "サブメニュー" && !scriptPass) {
      FilledText html;
      std::string link;
      ConvKobetsuURL(r, f[2], f[1], "", html, link, layout, font, f[3], "|&nbsp;");
      AddMenuCell(r, html);
    }
  }
  return menuMet;
}

}  // namespace

// Level 0 always passes; otherwise a field level of 3 passes for curLevel 2 and fails for curLevel
// 5.
bool LevelPasses(OmbraneRun& r, const std::string& levelField) {
  int n = ChangeUserLevel(r, levelField);
  return n == 0 || n >= r.curLevel;
}

// An empty colour takes the fallback as built text; a set colour goes in as a page value.
FilledText FontTag(const std::string& colour, const char* fallback) {
  if (colour.empty()) return FilledText(TemplateText("<Font color=\"") + Built(fallback) + "\">");
  return "<Font color=\"" + PageValue::Text(colour) + "\">";
}

// An empty string, "*" or "0" means every layout; otherwise each comma item is read with
// ToNumber(item, 0). For example, "1,3" matches curLayout 3.
bool IsLayoutTarget(const OmbraneRun& r, const std::string& layouts) {
  if (layouts.empty() || layouts == "*" || layouts == "0") return true;
  size_t start = 0;
  for (;;) {
    size_t comma = layouts.find(',', start);
    std::string item = layouts.substr(start, comma == std::string::npos ? comma : comma - start);
    if (ToNumber(item, 0) == r.curLayout) return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

// Builds the menu with values kept apart, then flattens it with Fragment.
void WriteTopMenu(OmbraneRun& r, bool scriptPass, const std::string& site, const std::string& page,
                  std::string& result) {
  FilledText menu;
  WriteTopMenu(r, scriptPass, site, page, menu);
  result = Fragment(r, menu);
}

void WriteTopMenu(OmbraneRun& r, bool scriptPass, const std::string& site, const std::string& page,
                  FilledText& result) {
  (void)page;
  const auto& A = r.ArSite;
  r.LogF(".WriteTopMenu :%s %s curLevel:%d", scriptPass ? "(JAVA) :" : "",
         site.c_str(), r.curLevel);
  result = FilledText();
  // Unless the setting is exactly "1", the result stays empty and the menu buffer is not started.
  if (A[site_field::TopMenuShown] != "1") return;
  std::string layout = LayoutParm(r);
  StartMenu(r);
  r.Log("mnlist created");
  r.glMenuSection = 0;
  r.arMenuKey[0] = "0000";
  // The table wrapper is written only in the HTML pass and only when the table setting is "1"; the
  // same setting adds the closing lines at the end.
  if (!scriptPass && A[site_field::TopMenuTable] == "1") AddMenuLine(r, "<Table style=\"FONT-SIZE:100%\"><tr>");
  const FilledText font = FontTag(A[site_field::TopMenuTextColour], "white");
  r.Log("kmfont:" + font.Join());
  // The site-info section comes before the top-menu rows in both passes.
  TopSection(r, kMenuSections[kSiteInfo], site, font);
  bool menuMet = TopRows(r, scriptPass, font, layout);
  // The script pass ends here, and its result is only JavaScriptPassEnd's text; the later sections
  // are never added in this pass.
  if (scriptPass) {
    result.AppendBuilt(Built(JavaScriptPassEnd(r, menuMet)));
    return;
  }
  for (int s = kWhatsNew; s < kMenuSectionCount; ++s) TopSection(r, kMenuSections[s], site, font);

  r.Log("掲示板　pgmExec..........................:" + r.pgmExec);
  r.glMenuKind = 21;
  r.glMenuSection = 11;
  // A board is shown only with placement "上部" and a level of at least curLevel. Boards 4 and 5
  // also pass at level 0, and boards 0 to 3 do not.
  for (int k = 0; k <= 5; ++k) {
    if (A[site_field::FirstBoardPlacement + k] != "上部") continue;
    int n = ChangeUserLevel(r, A[site_field::FirstBoardShowLevel + k]);
    if (!(n >= r.curLevel || (k >= 4 && n == 0))) continue;
    // curbbsno is set to the board number just before that board's cell is added.
    r.curbbsno = static_cast<std::int16_t>(k);
    AddMenuCell(r, PageHref(r, site, kBoardEntries[k], "") + font +
                       PageValue::Text(foundation::jCopy(A[site_field::FirstBoardName + 2 * k], 1, 20)) +
                       "</Font></a>&nbsp;|&nbsp;");
  }

  r.glMenuSection = 10;
  AddMemberLink(r, false, site, "", "", "|&nbsp;", "", font, FilledText(), font, layout);

  r.glMenuKind = 8;
  r.glMenuSection = 9;
  if (A[site_field::AdminMenuPosition] == "上部") {
    int n = ChangeUserLevel(r, A[site_field::AdminMenuLevel]);
    r.LogF("kanrimenu管理メニュー　レベル:%d curLevel:%d", n, r.curLevel);
    // With curLevel 0 the admin link never appears, whatever the level field holds.
    if (n >= r.curLevel && r.curLevel != 0)
      AddMenuCell(r, "|&nbsp;" + PageHref(r, "dm", r.glKanriMenu, "&dd=" + PageValue::Text(site)) +
                         "<Font color=\"Cyan\">管理メニュー</Font></a>&nbsp;|");
  }

  r.glMenuSection = 0;
  // The buffer ends with an empty cell under key "9999" in section 0.
  r.arMenuKey[0] = "9999";
  AddMenuCell(r, "");
  if (A[site_field::TopMenuTable] == "1")
    for (const char* line : {"<td>", "<!----- $LOGIN Font=YELLOW ----->", "</td>", "</tr></Table>"})
      AddMenuLine(r, line);
  // The RSS link appears only outside mobile and only when the mobile-site position is "トップメニュー".
  if (!r.blMobile && r.mbSitePos == "トップメニュー")
    AddMenuLine(r, "<a href=\"" + FeedAddress(r, "Rss.xml") + "\">" + font +
                       "RSSフィード</font></a>");
  if (r.blRightMenu || r.mbSitePos == "右側メニュー")
    AddMenuLine(r, "|&nbsp;</b><small>" + PageHref(r, r.curUser, "MbAbout", "&=off") +
                       "<font color=\"white\">右側メニュー</small>×</font></a>"
                       "   <!-- Nordag(RMENU) -->");
  // The result is read from the buffer only after every line above has been added.
  result = MenuText(r);
  r.Log("END(WriteTopMenu)");
}

void AddMemberLink(OmbraneRun& r, bool sideMode, const std::string& site,
                   const std::string& headingOpen, const std::string& headingClose,
                   const std::string& itemOpen, const std::string& itemClose,
                   const FilledText& loginFontIn, const FilledText& titleStyle,
                   const FilledText& itemFont, const std::string& layout) {
  (void)headingOpen;
  const auto& A = r.ArSite;
  r.Log(".AddMemberLink");
  // flags is the index of the login flag, and A[flags + n] is the flag of member function n; side
  // and top modes use separate flag ranges.
  int flags = sideMode ? site_field::FirstSideMemberFlag : site_field::FirstTopMemberFlag;
  const FilledText loginFont = sideMode ? loginFontIn : FilledText("<Font color=\"yellow\">");
  auto secureHref = [&](const std::string& entry) {
    return "<a href=\"https://" + PageValue::Text(A[site_field::LoginLinkScheme]) +
           PageAddress(r, site, entry) + Built(layout) + "\">";
  };

  FilledText block;
  // With command "CM_GEN" the login link is added whatever its level and flag.
  if ((LevelPasses(r, A[site_field::FirstMemberEntryLevel]) && A[flags] == "1") || r.command == "CM_GEN") {
    std::string caption = sideMode ? "メンバー（ログイン）" : kMemberFunctions[0].caption;
    FilledText href = r.blSSLAll ? secureHref("NSLogin") : PageHref(r, site, "NSLogin", layout);
    FilledText link = href + loginFont + Built(caption) + "</font></a>";
    if (sideMode) AddMenuTitle(r, titleStyle, FilledText(), link);
    else AddMenuCell(r, link + Built(headingClose));
  } else if (sideMode) {
    block = r.blMobile ? FilledText("メンバーシステム<br>")
                       : FilledText("<H3 class=stitle1") + titleStyle + ">" + loginFont +
                             "メンバーシステム</Font></H3>";
  }

  bool any = false;
  for (int n = 1; n <= 8; ++n) {
    int level = ChangeUserLevel(r, A[site_field::FirstMemberEntryLevel + n]);
    // Function 8 passes at level 9 or at a level of at least curLevel, but not at 0; the others
    // pass at 0 or at a level of at least curLevel.
    bool passes = n == 8 ? (level >= r.curLevel || level == 9) : (level == 0 || level >= r.curLevel);
    if (n == 8 && sideMode)
      r.LogF("passss level:%d curLevel:%d arHTML[%d]:%s", level, r.curLevel,
             r.curLevel, r.arHTML[r.curLevel >= 0 && r.curLevel <= 10 ? r.curLevel : 9].c_str());
    if (!passes || A[flags + n] != "1") continue;
    std::string entry = kMemberFunctions[n].entry;
    bool secure = false;
    // With terms of use on, function 2 links to "MbKiyaku". It uses the https form when SSL
    // entries exist or all links are SSL.
    if (n == 2 && A[site_field::TermsOfUse] == "on") {
      entry = "MbKiyaku";
      secure = r.sslEntryCount > 0 || r.blSSLAll;
    }
    // Function 7 is always cyan, and every other function uses itemFont.
    const FilledText font = n == 7 ? FilledText("<Font color=\"cyan\">") : itemFont;
    block = block + Built(itemOpen) + (secure ? secureHref(entry) : PageHref(r, site, entry, layout)) +
            font + Built(kMemberFunctions[n].caption) + "</font></a>" + Built(itemClose);
    any = true;
  }
  // All shown functions, with any side heading, go into one cell.
  if (any) AddMenuCell(r, block);
}

bool WhatsWrite(OmbraneRun& r, int kind, const std::string& site, const std::string& file,
                const std::string& entry, const FilledText& itemFont, const std::string& layout) {
  std::string path = r.DataPath(site, file);
  r.Log(".WhatsWrite（汎用処理） " + path);
  std::vector<std::string> lines;
  if (!ReadListFile(r, path, "更新情報未作成", lines)) return false;
  // A kind outside 0 to 20 gives a count of 0, so nothing is written but the call still returns
  // true.
  int count = kind >= 0 && kind <= 20 ? r.arListCount[kind] : 0;
  for (int i = 0; i < count && i < static_cast<int>(lines.size()); ++i) {
    r.Log(LogHead(lines[i], 30));
    std::vector<std::string> f = SplitFields(lines[i]);
    std::string title = foundation::jCopy(FieldOf(f, 4), 1, r.glTitleLength);
    // Field 3 loses its year, then everything from the first space, then everything from the first
    // '-'; for example "Y/M/D t" becomes "M/D".
    std::string date = Before(Before(WithoutYear(FieldOf(f, 3)), ' '), '-');
    AddMenuLine(r, ListLine(r, site, entry, layout, f[0], itemFont, date, title));
  }
  return true;
}

bool GyoujiOut(OmbraneRun& r, int kind, const std::string& site, const std::string& entry,
               const FilledText& sideFont, const FilledText& titleStyle,
               const FilledText& itemFont, const std::string& layout, SortedList& list) {
  (void)sideFont;
  (void)titleStyle;
  r.Log(".GyoujiOut");
  // Fields of the file line (the record key is its field 1) that hold the date and the title.
  int dateField = 11, titleField = 9;
  // The field numbers count from 1, as the file line does, so field 3 for kind 7 is read as f[2].
  // Kinds not listed use 11 and 9.
  if (kind == 7) dateField = 3, titleField = 5;
  else if (kind == 8) dateField = 3, titleField = 4;
  else if (kind == 6) dateField = 3, titleField = 6;
  else if (kind == 5) dateField = 11, titleField = 4;
  int count = kind >= 0 && kind <= 20 ? r.arListCount[kind] : 0;
  int i = 0;
  for (const std::string& line : list) {
    // Only the first count lines are written.
    if (i++ >= count) break;
    r.Log(LogHead(line, 40));
    // The list line is the file line with its key moved to the end.
    std::vector<std::string> f = SplitFields(line);
    // The key is taken from the last field, where the list line holds it.
    std::string key = f.back();
    std::string date = WithoutYear(FieldOf(f, static_cast<size_t>(dateField - 1)));
    std::string title =
        foundation::jCopy(FieldOf(f, static_cast<size_t>(titleField - 1)), 1, r.glTitleLength);
    AddMenuLine(r, ListLine(r, site, entry, layout, key, itemFont, date, title));
  }
  // The whole list is emptied, including any lines past the count.
  list.clear();
  return true;
}

bool TBWrite(OmbraneRun& r, int kind, const std::string& site, const std::string& file,
             const std::string& before, const FilledText& itemFont, const std::string& after) {
  (void)before;
  (void)after;
  std::string path = r.DataPath(site, file);
  r.Log(".TBWrite（トラックバック一覧） " + path);
  std::vector<std::string> lines;
  if (!ReadListFile(r, path, "未作成", lines)) return false;
  int count = kind >= 0 && kind <= 20 ? r.arListCount[kind] : 0;
  for (int i = 0; i < count && i < static_cast<int>(lines.size()); ++i) {
    std::vector<std::string> f = SplitFields(lines[i]);
    // A trackback comes from another site: its address links only with a safe scheme.
    FilledText link = "&nbsp;<a href=\"" + PageValue::Address(FieldOf(f, 4)) + "\" target=\"INFO\">" +
                      itemFont + PageValue::Text(FieldOf(f, 6)) + "</font></a>";
    // The date is field 8 up to its first space, followed by the sender from field 5.
    AddMenuLine(r, link + "&nbsp;<small>(" + PageValue::Text(Before(FieldOf(f, 8), ' ')) +
                       ")</small><br>" + "<Font color=\"white\">発信:</font>" +
                       PageValue::Text(FieldOf(f, 5)) + "<p>");
  }
  return true;
}

bool TopMenuTsuika(OmbraneRun& r, const std::string& site, std::string& message) {
  r.Log(".TopMenuTsuika");
  // The list and its count are cleared here because ExtraMenuURL only appends to them.
  r.topMenuList.clear();
  r.ctTopList = 0;
  ExtraMenuURL(r, site, "TopMenu.dat", message);
  ShashinMenuURL(r, site, "U-PhMenu.dat", message);
  // Only lines from the top-menu file count toward ctTopList. A site whose only menu file is the
  // photo file therefore gets false and an empty top list. Either read can clear message.
  if (r.ctTopList == 0) {
    r.topMenuList.clear();
    return false;
  }
  return true;
}

namespace {

// Reads one menu-list file of the site; false, with its message emptied, when it cannot be read.
bool ReadMenuFile(OmbraneRun& r, const std::string& site, const std::string& file,
                  const char* label, std::vector<std::string>& lines, std::string& message) {
  std::string path = r.DataPath(site, file);
  r.Log(label + path);
  if (ReadTextLines(r, path, lines)) return true;
  r.Log("Cannot Read: " + path);
  message.clear();
  return false;
}

}  // namespace

bool ExtraMenuURL(OmbraneRun& r, const std::string& site, const std::string& file,
                  std::string& message) {
  std::vector<std::string> lines;
  if (!ReadMenuFile(r, site, file, ".ExtraMenuURL ", lines, message)) return false;
  for (std::string& line : lines) {
    // Lines are moved into the run's list, and the counter follows them one for one.
    r.topMenuList.push_back(std::move(line));
    ++r.ctTopList;
  }
  r.LogF("ctTopList:%d 件", r.ctTopList);
  return true;
}

bool ShashinMenuURL(OmbraneRun& r, const std::string& site, const std::string& file,
                    std::string& message) {
  std::vector<std::string> lines;
  if (!ReadMenuFile(r, site, file, ".ShashinMenuURL ", lines, message)) return false;
  // The photo list is cleared only after a successful read, so a file that cannot be read leaves
  // the previous list and count in place.
  r.photoMenuList.clear();
  r.ctPhotoList = 0;
  for (std::string& line : lines) {
    r.Log(line);
    r.photoMenuList.push_back(std::move(line));
    ++r.ctPhotoList;
  }
  r.LogF("ctPhotoList:%d 件", r.ctPhotoList);
  return true;
}

}  // namespace site_generator
