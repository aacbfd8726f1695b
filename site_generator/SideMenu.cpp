/*
 * Builds a site page's left side menu and its right box from the site record (ArSite) and the
 * top-menu list, either as filled text or as a finished fragment. WriteSideMenu runs in two
 * passes. The script pass walks only the top-menu rows to write the popup cases and returns the
 * head text from JavaScriptPassEnd. The page pass writes the rows, then the content sections with
 * their lists, the boards, and the member, feed, admin and counter lines. Both passes number
 * popups from 1 in the same row order, so each opener matches its case. Lines go in through
 * AddMenuLine and AddMenuTitle between StartMenu and MenuText, and glMenuKind and glMenuSection
 * are set before each group.
 */
#include "site_generator/SideMenu.h"

#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "site_generator/Counter.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/PopupMenu.h"
#include "site_generator/SiteTables.h"
#include "site_generator/TopMenu.h"
#include "site_generator/SiteFields.h"

namespace site_generator {
namespace {

using foundation::CssKind;
using foundation::Built;
using foundation::FilledText;
using foundation::PageValue;
using foundation::TemplateText;

// The board of kind k: its placement, display level and name fields, and its entry.
struct BoardLink {
  int position, level, label;
  const char* entry;
};
// Placement and display-level fields are consecutive per board, while name fields are two apart;
// for k = 3 this gives FirstBoardPlacement+3, FirstBoardShowLevel+3 and FirstBoardName+6.
constexpr BoardLink Board(int k, const char* entry) {
  return {site_field::FirstBoardPlacement + k, site_field::FirstBoardShowLevel + k,
          site_field::FirstBoardName + 2 * k, entry};
}
constexpr BoardLink kBoards[6] = {Board(0, "NSBBS-ST"), Board(1, "NSBBS-JS"), Board(2, "NSBBS-I"),
                                  Board(3, "NSBBS-G"),  Board(4, "TrSYSZ"),   Board(5, "NSKiji")};

// The fonts and the title style that the side menu and the right box share.
struct SideStyle {
  FilledText sideFont, titleStyle, itemFont;
};

// When no title background colour is set, or a background image is set, titleStyle stays empty and
// the titles' H3 tags carry no style attribute.
SideStyle StyleOf(OmbraneRun& r) {
  const auto& A = r.ArSite;
  SideStyle s;
  s.sideFont = FontTag(A[site_field::SideFontColour], "black");
  // The title background lands in the style of the titles' H3 tag: only a colour passes there.
  if (!A[site_field::SideTitleBackground].empty() && A[site_field::TitleBackgroundImage].empty())
    s.titleStyle = TemplateText(" style=\"BACKGROUND-COLOR: ") +
                   PageValue::Css(A[site_field::SideTitleBackground], CssKind::kColour) + "\"";
  s.itemFont = FontTag(A[site_field::MenuTextColour], "white");
  return s;
}

// The title text of a section on the left: its first link and its second link, joined.
// firstShown tells whether the first link was made.
FilledText SectionLinks(OmbraneRun& r, int index, const std::string& site,
                         const std::string& layout, const FilledText& font, bool& firstShown) {
  const MenuSection& s = kMenuSections[index];
  const auto& A = r.ArSite;
  r.glMenuKind = s.kind;
  r.glMenuSection = s.section;
  const PageValue title = PageValue::Text(A[s.caption]);
  // The schedule's label is its caption alone; every other section appends its suffix to the
  // caption.
  FilledText label = index == kSchedule ? FilledText() + title : title + Built(s.suffix);
  bool events = index == kEvents;
  FilledText first, second;
  // When the first link is shown it already carries the caption, so the second link's label drops
  // to the suffix alone. With both links shown the result is a caption link plus a suffix link;
  // with only the second shown, it is one link reading caption plus suffix.
  firstShown = A[s.position1] == "左側" && LevelPasses(r, A[s.level1]);
  if (firstShown) {
    label = FilledText(Built(s.suffix));
    // For the events section the spacing goes before the link instead of after it.
    first = events ? "&nbsp;" + PageHref(r, site, s.entry1, layout) + font + title + "</font></a>"
                   : PageHref(r, site, s.entry1, layout) + font + title + "</font></a>&nbsp;";
  }
  if (A[s.position2] == "左側" && LevelPasses(r, A[s.level2]))
    second = (events ? TemplateText("&nbsp;") : TemplateText()) + PageHref(r, site, s.entry2Side, layout) +
             font + label + (events ? TemplateText("</Font></a>") : TemplateText("</font></a>"));
  // Empty when neither link is on the left or neither level passes; callers then skip the section
  // title and its list.
  return first + second;
}

// The site information's and the what's new section's titles.
FilledText AboutLinks(OmbraneRun& r, const std::string& site, const std::string& layout,
                      const FilledText& font) {
  r.Log(".SideAbout");
  bool firstShown;
  return SectionLinks(r, kSiteInfo, site, layout, font, firstShown);
}

FilledText WhatsLinks(OmbraneRun& r, const std::string& site, const std::string& layout,
                      const FilledText& font) {
  r.Log(".SideWhats :" + r.ArSite[kMenuSections[kWhatsNew].position1]);
  bool firstShown;
  FilledText text = SectionLinks(r, kWhatsNew, site, layout, font, firstShown);
  r.Log(" end(SideWhats)");
  return text;
}

// A content list loaded into a sorted list and written by the list writer.
void SortedContentList(OmbraneRun& r, int kind, const std::string& site, const char* file,
                       const char* entry, const SideStyle& st, const std::string& layout) {
  SortedList list;
  std::string msg;
  if (GyoujiYoteiKakunin(r, site, file, list, msg))
    GyoujiOut(r, kind, site, entry, st.sideFont, st.titleStyle, st.itemFont, layout, list);
}

void FeedLinks(OmbraneRun& r, const SideStyle& st) {
  r.Log("...RSS(XML)");
  auto feed = [&](const char* file, const char* label) {
    AddMenuLine(r, "<H5 class=stitle2><a href=\"" + FeedAddress(r, file) + "\">" + st.itemFont +
                       Built(label) + "</Font></a></H5>");
  };
  if (r.mbSiteRSS == "on") {
    feed("Rss.xml", "RSS(コンテンツ)");
    feed("RssB.xml", "RSS(掲示板)");
  } else {
    feed("Rss.xml", "RSS(XML)");
  }
}

// The rows of the top-menu list shown on the left. Returns whether a menu row was met.
bool SideRows(OmbraneRun& r, bool scriptPass, const SideStyle& st, const std::string& layout) {
  bool menuMet = false;
  const std::vector<std::string>& rows = r.topMenuList;
  // Only rows that target this layout, have field 9 "on" and pass the display level of field 6 are
  // used; rows of any other kind are skipped.
  for (size_t i = 0; i < rows.size(); ++i) {
    r.Log(rows[i]);
    std::vector<std::string> f = SplitFields(rows[i]);
    // Padding to 15 fields lets a short row index fields up to 14, which then read as empty.
    f.resize(15);
    r.arMenuKey[0] = f[0];
    // A row's own colour in field 14 overrides the shared item font, but only 通常 rows use it.
    const FilledText itemFont = f[14].empty() ? st.itemFont : FontTag(f[14], "");
    if (!IsLayoutTarget(r, f[13]) || f[9] != "on" || !LevelPasses(r, f[6])) continue;
    const std::string& kind = f[10];
    FilledText line;
    if (kind == "リンクタイトル") {
      // Link titles belong only to the page pass; the script pass has no text for them.
      if (scriptPass) continue;
      line = r.blMobile ? PageValue::Text(f[1]) + "<br>"
                        : FilledText("<H3 class=stitle1") + st.titleStyle + ">" + st.sideFont + "&nbsp;" +
                              PageValue::Text(f[1]) + "</H3>";
    } else if (kind == "メニュー") {
      // The support script that goes before the cases is written once, at the first menu row of
      // the script pass.
      if (!menuMet && scriptPass) JavaFirstMenu(r);
      menuMet = true;
      // The case for this popup lists the サブメニュー rows that follow it, starting at the next row.
      if (scriptPass) JavaCaseWrite(r, true, r.glPopupNo, i + 1, rows, layout);
      FilledText cell;
      JavaHontai(r, true, r.glPopupNo, f[1], cell, f[11], f[12], st.sideFont);
      // The counter advances in both passes, so opener number n in the page pass refers to case n
      // from the script pass.
      ++r.glPopupNo;
      line = TemplateText("<br>") + cell;
    } else if (kind == "通常") {
      std::string link;
      ConvKobetsuURL(r, f[2], f[1], "<H5 class=stitle2>", line, link, layout, itemFont, f[3],
                     "</H5>");
    } else {
      continue;
    }
    AddMenuLine(r, line);
  }
  return menuMet;
}

void SideSections(OmbraneRun& r, const std::string& site, const SideStyle& st,
                  const std::string& layout) {
  for (int i = 0; i < kMenuSectionCount; ++i) {
    bool firstShown = false;
    FilledText text;
    if (i == kSiteInfo) {
      text = AboutLinks(r, site, layout, st.sideFont);
    } else if (i == kWhatsNew) {
      text = WhatsLinks(r, site, layout, st.sideFont);
    } else {
      if (i == kTreeColumn && r.ArSite[kMenuSections[i].position1] == "左側")
        r.Log("ツリーコラム(CheckOn)");
      text = SectionLinks(r, i, site, layout, st.sideFont, firstShown);
    }
    // The what's new, tree column and column titles get no font tag of their own.
    bool titleFont = i != kWhatsNew && i != kTreeColumn && i != kColumn;
    if (!text.Empty()) AddMenuTitle(r, st.titleStyle, titleFont ? st.sideFont : FilledText(), text);
    // The what's new, tree column and column lists follow when either of their links is shown. The
    // events, links, schedule and projects lists follow only when the first link is shown.
    switch (i) {
      case kWhatsNew:
        if (!text.Empty()) WhatsWrite(r, 3, site, "U-Whats.dat", "NsWhats", st.itemFont, layout);
        break;
      case kTreeColumn:
        if (!text.Empty()) WhatsWrite(r, 12, site, "TrCLM_.dat", "TrCLMT", st.itemFont, layout);
        break;
      case kColumn:
        if (!text.Empty())
          WhatsWrite(r, 4, site, "U-Column.dat", "NSColumnT", st.itemFont, layout);
        break;
      case kEvents:
        if (firstShown) SortedContentList(r, 7, site, "U-Gyouji.dat", "NSGyoujiV", st, layout);
        break;
      case kLinks:
        if (firstShown) SortedContentList(r, 5, site, "U-Link.dat", "NSLinkV", st, layout);
        break;
      case kSchedule:
        if (firstShown) {
          r.Log("NitteiIchiran");
          SortedContentList(r, 6, site, "U-Nittei.dat", "NSNitteiV", st, layout);
        }
        break;
      case kProjects:
        if (firstShown) SortedContentList(r, 8, site, "U-Anken.dat", "NSAnkenV", st, layout);
        break;
      default:
        break;
    }
  }
}

void SideBoards(OmbraneRun& r, const std::string& site, const SideStyle& st,
                const std::string& layout) {
  const auto& A = r.ArSite;
  r.glMenuKind = 21;
  r.glMenuSection = 11;
  FilledText heading;
  // The heading is built when any board is placed on the left, but it is written only once, just
  // before the first board whose level passes; if no level passes, no heading appears.
  for (const BoardLink& b : kBoards)
    if (A[b.position] == "左側")
      heading = r.blMobile ? FilledText("掲示板<br>")
                           : FilledText("<H3 class=stitle1") + st.titleStyle + ">" + st.sideFont +
                                 "掲示板</Font></H3>";
  r.LogF("★ curLevel:%d", r.curLevel);
  for (const BoardLink& b : kBoards) {
    if (A[b.position] != "左側") continue;
    if (b.position == site_field::FirstBoardPlacement + 4) r.Log(std::string("n_bbs5_hc :") + b.entry);
    if (!LevelPasses(r, A[b.level])) continue;
    if (!heading.Empty()) {
      AddMenuLine(r, heading);
      heading = FilledText();
    }
    // The board's name is shortened with jCopy(…, 1, 10) and escaped as page text.
    AddMenuLine(r, "<H5 class=stitle2>" + PageHref(r, site, b.entry, layout) + st.itemFont +
                       PageValue::Text(foundation::jCopy(A[b.label], 1, 10)) + "</Font></a></H5>");
  }
}

}  // namespace

void WriteSideMenu(OmbraneRun& r, bool scriptPass, const std::string& site,
                   const std::string& page, std::string& result) {
  FilledText menu;
  WriteSideMenu(r, scriptPass, site, page, menu);
  result = Fragment(r, menu);
}

void WriteSideMenu(OmbraneRun& r, bool scriptPass, const std::string& site,
                   const std::string& page, FilledText& result) {
  const auto& A = r.ArSite;
  result = FilledText();
  // A page listed as having no menu gets an empty result before the buffer is started or the popup
  // counter is reset.
  if (r.glNoMenuPage == r.arHTML[0]) return;
  r.Log((scriptPass ? "SideMenu（Ｊ） :" : "SideMenu :") + site + " " + page);
  std::string layout = LayoutParm(r);
  StartMenu(r);
  // Numbering restarts on each call so the script pass and the page pass count alike.
  r.glPopupNo = 1;
  r.Log(" Created mnlist......");
  // A setting of "0" hides the menu on every page, and "2" hides it only on the start page; in
  // both cases the result stays empty.
  if (A[site_field::LeftMenuShown] == "0") {
    r.Log("NONDISP");
    return;
  }
  if (A[site_field::LeftMenuShown] == "2" && page == r.html_start) {
    r.Log("..NonDisp");
    return;
  }
  SideStyle st = StyleOf(r);
  r.Log("******  SideMenu(サイドメニュー）");
  r.glMenuKind = 11;
  r.glMenuSection = 0;
  bool menuMet = SideRows(r, scriptPass, st, layout);
  // In the script pass the result is only the head text from JavaScriptPassEnd; the sections,
  // boards and other lines are not written.
  if (scriptPass) {
    result.AppendBuilt(Built(JavaScriptPassEnd(r, menuMet)));
    return;
  }
  SideSections(r, site, st, layout);
  SideBoards(r, site, st, layout);

  r.Log("メンバー情報SIDE %%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%&");
  r.glMenuKind = 9;
  r.glMenuSection = 10;
  AddMemberLink(r, true, site, "<H4 class=stitle3>", "</H4>", "<H5 class=stitle2>", "</H5>",
                st.sideFont, st.titleStyle, st.itemFont, layout);

  // The feed links appear here only when the site places them in the left menu; RightSideMenu
  // handles the right-menu case. Mobile pages never show them.
  if (!r.blMobile && r.mbSitePos == "左側メニュー") {
    AddMenuTitle(r, st.titleStyle, st.sideFont, st.sideFont + "RSSフィード</font></a>&nbsp;");
    FeedLinks(r, st);
  }

  r.glMenuKind = 8;
  r.glMenuSection = 9;
  // The admin link passes the site as escaped page text in &dd=, followed by the layout parameter.
  if (A[site_field::AdminMenuPosition] == "左側" && LevelPasses(r, A[site_field::AdminMenuLevel]))
    AddMenuLine(r, "<H4 class=stitle3>" +
                       PageHref(r, "dm", r.glKanriMenu, "&dd=" + PageValue::Text(site) + Built(layout)) +
                       "<Font color=\"Cyan\">管理メニュー</Font></a></H4><BR>");

  r.glMenuKind = 13;
  r.glMenuSection = 0;
  r.arMenuKey[0] = "9999";
  // The counter is drawn only when the setting is "1", for the current user's site.
  if (A[site_field::SideMenuCounter] == "1") {
    FilledText tag;
    MakeCounter(r, r.curUser, tag);
    AddMenuLine(r, "<center>" + tag + "</center>");
  }
  result = MenuText(r);
  r.Log(" End(WriteSideMenu)");
}

void RightSideMenu(OmbraneRun& r, const std::string& site, const std::string& page,
                   std::string& result) {
  FilledText box;
  RightSideMenu(r, site, page, box);
  result = Fragment(r, box);
}

void RightSideMenu(OmbraneRun& r, const std::string& site, const std::string& page,
                   FilledText& result) {
  r.Log(".RightSideMenu :" + site + " " + page);
  result = FilledText();
  if (r.glNoMenuPage == r.arHTML[0]) return;
  StartMenu(r);
  SideStyle st = StyleOf(r);
  // These feed links appear only on non-mobile pages whose feed position is the right menu,
  // mirroring the left-menu case in WriteSideMenu.
  if (!r.blMobile && r.mbSitePos == "右側メニュー") {
    AddMenuTitle(r, st.titleStyle, st.sideFont, st.sideFont + "RSSフィード</font>&nbsp;");
    FeedLinks(r, st);
  }
  if (r.blRightMenu) {
    AddMenuTitle(r, st.titleStyle, st.sideFont,
                 st.sideFont + "最新トラックバック</font></a>&nbsp;");
    // Up to 15 entries from TBList.dat, written with the item font and no layout parameter.
    TBWrite(r, 15, site, "TBList.dat", "", st.itemFont, "");
  }
  result = MenuText(r);
  r.Log(" End(RightSideMenu)");
}

}  // namespace site_generator
