#include "site_generator/StartPage.h"

#include <cstring>
#include <exception>

#include "foundation/FilledText.h"
#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/UrlEncode.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/Clock.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "site_generator/Counter.h"
#include "site_generator/EntryCopy.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/SideMenu.h"
#include "site_generator/SiteFields.h"
#include "site_generator/SiteSetup.h"
#include "site_generator/TopMenu.h"

namespace site_generator {
namespace {

using foundation::CssKind;
using foundation::Built;
using foundation::FilledText;
using foundation::PageValue;

// The level of the tag filter for the start page's body text, which holds HTML: no script.
constexpr int kBodyTagLevel = 3;

// A byte search first: most lines hold none of the placeholders, and the character-wise
// routines only need to run where the bytes occur.
// Sub is a text or a literal: a literal becomes a string only once the plain search finds it.
template <typename Sub>
bool Holds(const std::string& text, const Sub& sub) {
  return text.find(sub) != std::string::npos && foundation::jFind(sub, text) != std::string::npos;
}

void ReplaceAll(const std::string& from, const std::string& to, std::string& text) {
  if (text.find(from) != std::string::npos) foundation::ReplaceAll(from, to, text);
}

bool IsSet(const std::string& setting) { return !setting.empty(); }

// What one page's lines share while the template is copied.
struct PageState {
  std::string site, page, title;
  bool topPage = false;
  bool skipping = false;
  bool headDone = false;
};

bool IsPublicPage(const OmbraneRun& r, const std::string& page) {
  return page == r.html_start || page == r.arHTML[9];
}

// The site number of a site user: the number after the site-user prefix. Once a site is
// numbered, its record's prefix field holds the whole site user ("ns0012"); the prefix is then
// its part before the trailing digits.
int SiteNumber(const OmbraneRun& r, const std::string& site) {
  std::string prefix = r.user_ns;
  while (!prefix.empty() && prefix.back() >= '0' && prefix.back() <= '9') prefix.pop_back();
  if (prefix.empty()) return 0;
  // SplitAt finds the prefix without regard to case and leaves nothing when it is absent.
  std::string rest = site, head;
  foundation::SplitAt(prefix, rest, head);
  return ToNumber(rest, 0);
}

// Whether a MsgLine.dat range covers the site number.
bool RangeCovers(const std::string& range, int number) {
  if (range.find(',') != std::string::npos) {
    std::string rest = range;
    while (!rest.empty()) {
      std::string item = foundation::NextField(rest, ",");
      if (IsNumber(item) && ToNumber(item, -1) == number) return true;
    }
    return false;
  }
  int from, to;
  size_t dash = range.find('-');
  if (dash != std::string::npos) {
    from = ToNumber(range.substr(0, dash), 0);
    std::string after = range.substr(dash + 1);
    to = ToNumber(after.substr(0, after.find('-')), 0);
  } else {
    from = to = ToNumber(range, 0);
  }
  return from <= number && number <= to;
}

// The head text (menu scripts) goes in before the first closing head tag of the template.
void WriteHeadText(OmbraneRun& r, PageState& s) {
  std::string head;
  try {
    WriteSideMenu(r, true, s.site, s.page, head);
    if (head.empty()) {
      try {
        WriteTopMenu(r, true, s.site, s.page, head);
      } catch (const std::exception&) {
        r.Log("error(WriteTopMenu)");
        head.clear();
      }
    }
    head += r.glScriptText;
  } catch (const std::exception&) {
    r.Log("ERROR(blTopPage)********************************");
    return;
  }
  if (!head.empty()) WriteSozaiLine(r, head);
  s.headDone = true;
}

// The heading line of a page: the site title linked to its start page, the subtitle and, when
// the site counts its visits, the counter.
FilledText Midashi(OmbraneRun& r) {
  const auto& A = r.ArSite;
  if (A[site_field::TitleStyle] == "0") return FilledText();
  FilledText text = "<a href=\"" + PageValue::Address(A[site_field::StartUrl]) +
                    "\" target=_top><Font color=\"" + PageValue::Text(A[site_field::HeadingColour]) +
                    "\">" + PageValue::Text(A[site_field::Heading]) + "</font></a>　<small>" +
                    PageValue::Text(A[site_field::SubHeading]) + "</small>";
  if (A[site_field::HeadingCounter] == "1") {
    FilledText tag;
    MakeCounter(r, r.curUser, tag);
    text.Append(tag);
  }
  return text;
}

// The address of a file of the site's Images folder, as a page's attribute holds it. A style
// writes it into url(...) without quotes, where a blank, a quote, a bracket or a backslash
// would end the address or begin more of the style: those are percent-encoded (the server
// reads the same file name), character by character, so a double-byte character stays whole.
// The page escapes it for the attribute.
std::string ImageAddress(const OmbraneRun& r, const std::string& image) {
  const std::string path = "/Usr/" + r.curUser + "/Images/" + image;
  std::string address;
  for (size_t i = 0; i < path.size();) {
    const size_t n = foundation::CharSize(path, i);
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (n == 1 && (c <= 0x20 || c == 0x7f || std::strchr("\"'()\\", c) != nullptr)) {
      address += '%';
      address += foundation::ByteToHex(c);
    } else {
      address.append(path, i, n);
    }
    i += n;
  }
  return address;
}

// An image of the site's Images folder as a style's background; the empty text without one.
// The setting must be a file name: a blank in it is written percent-encoded, but one with a
// quote, a bracket, a backslash or a control byte is given as it is, for the page to leave out,
// never encoded into a name.
FilledText ImageStyle(const OmbraneRun& r, const std::string& image) {
  if (!IsSet(image)) return FilledText();
  bool name = true;
  for (size_t i = 0, n; (n = foundation::CharSize(image, i)) != 0; i += n) {
    const unsigned char c = static_cast<unsigned char>(image[i]);
    if (n == 1 && (c < 0x20 || c == 0x7f || std::strchr("\"'()\\", c) != nullptr)) name = false;
  }
  return "BACKGROUND-IMAGE:url(" + PageValue::Css(name ? ImageAddress(r, image) : image, CssKind::kImage) + ")";
}

// One template line as the rules look at it. Which bytes follow a "$" in its template text,
// and whether that text holds a "class=" or a "DATE_" at all, is known at once: a line holds one
// or two of the markers at most, and the look for each of the others is spared. The values put
// into the line are never looked at again.
// A placeholder's replacement as RuleLine::Replace puts it in: the program's own bytes as
// template text never searched again, a value or a fragment as it is.
foundation::TemplateText Own(std::string built) { return Built(std::move(built)); }
const FilledText& Own(const FilledText& fragment) { return fragment; }
const PageValue& Own(const PageValue& value) { return value; }

class RuleLine {
 public:
  explicit RuleLine(const std::string& text) : line_(foundation::TemplateText::FromFile(text)) { Changed(); }
  FilledText& line() { return line_; }
  bool Has(const char* marker) const { return MayHold(marker) && line_.Holds(marker); }
  // The template's text changed (rewritten, replaced whole or cut): look at it again.
  void Changed() {
    follows_ = 0;
    classes_ = dates_ = false;
    for (const FilledText::Segment& part : line_.Segments()) {
      if (part.value) continue;
      const std::string& text = part.bytes;
      for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1))
        follows_ |= Bit(at + 1 < text.size() ? text[at + 1] : '\0');
      classes_ = classes_ || text.find("class=") != std::string::npos;
      dates_ = dates_ || text.find("DATE_") != std::string::npos;
    }
  }
  // Every occurrence of the marker becomes the value that make gives, made only when the line
  // holds the marker.
  template <typename Make>
  void Replace(const char* marker, Make make) {
    if (Has(marker)) {
      line_.Replace(marker, Own(make()));
      Changed();
    }
  }
  void Rewrite(const char* from, const char* to) {
    line_.Rewrite(from, Built(to));
    Changed();
  }

 private:
  static unsigned long long Bit(char c) { return 1ull << (static_cast<unsigned char>(c) & 63); }
  // False only where the line cannot hold the marker: a "$" placeholder whose next byte follows
  // no "$" of the line, or a "class=" or "DATE_" marker in a line without one.
  bool MayHold(const char* marker) const {
    if (marker[0] == '$') return marker[1] == '\0' || (follows_ & Bit(marker[1])) != 0;
    if (marker[0] == 'c' && std::strncmp(marker, "class=", 6) == 0) return classes_;
    if (marker[0] == 'D' && std::strncmp(marker, "DATE_", 5) == 0) return dates_;
    return true;
  }

  FilledText line_;
  unsigned long long follows_ = 0;  // a bit for each byte that follows a "$" (its low six bits)
  bool classes_ = false, dates_ = false;
};

// The line up to the first occurrence of mark in its template text (all of it when there is
// none).
void CutBefore(FilledText& line, std::string_view mark) {
  FilledText cut;
  for (const FilledText::Segment& part : line.Segments()) {
    const size_t at = part.value ? std::string::npos : foundation::FindAtCharStart(part.bytes, mark);
    if (at == std::string::npos) {
      cut.AppendSegment(part);
      continue;
    }
    cut.AppendTemplate(Built(part.bytes.substr(0, at)));
    break;
  }
  line = std::move(cut);
}

void PrependValue(FilledText& line, foundation::TemplateText value) {
  FilledText whole;
  whole.AppendBuilt(std::move(value));
  whole.Append(std::move(line));
  line = std::move(whole);
}

// A fragment before the line, never searched again.
void PrependFragment(FilledText& line, const FilledText& fragment) {
  FilledText whole("$");
  whole.Replace("$", fragment);
  whole.Append(std::move(line));
  line = std::move(whole);
}

// The top-menu tag of a line ("class=com") takes the top menu's colour and image as its style,
// when the site sets either: whatever followed the tag's ">" is dropped.
bool DesignTopMenuTag(OmbraneRun& r, FilledText& line) {
  const auto& A = r.ArSite;
  if (!IsSet(A[site_field::TopMenuBackground]) && !IsSet(A[site_field::TopMenuBackgroundImage]))
    return false;
  FilledText style;
  if (IsSet(A[site_field::TopMenuBackground]))
    style =
        " BACKGROUND-COLOR:" + PageValue::Css(A[site_field::TopMenuBackground], CssKind::kColour) +
        ";";
  if (IsSet(A[site_field::TopMenuBackgroundImage]))
    style = style + " " + ImageStyle(r, A[site_field::TopMenuBackgroundImage]);
  CutBefore(line, ">");
  FilledText tag(" style=\"$\">");
  tag.Replace("$", style);
  line.Append(tag);
  return true;
}

// A title line that breaks (holds "<br>") becomes a table cell, up to its heading's end.
void TableForm(FilledText& line) {
  CutBefore(line, "</H1>");
  PrependValue(line, "<TABLE><TR><TD>");
  line.AppendTemplate("</TD></TABLE></H1>");
}

// Applies the line rules to one template line; false when the line is dropped or already
// written. body tells whether it is a body line. Each placeholder's value goes into the line
// as a value: no later rule looks for placeholders or markers in it.
bool ApplyLineRules(OmbraneRun& r, PageState& s, RuleLine& L, bool& body) {
  body = false;
  const auto& A = r.ArSite;
  FilledText& line = L.line();
  if (L.Has("$MSGLINE")) {
    std::string text = line.Join();
    ReplaceMessage(r, s.site, text);
    line = FilledText(Built(text));
    L.Changed();
  }
  // Placeholders stand where the template puts them, in text or in attribute values.
  L.Replace("$USER", [&] { return PageValue::Text(s.site); });
  L.Replace("$TITLE", [&] {
    std::string piece = s.title;
    size_t nb = foundation::jFind("&nbsp;", s.title);
    if (nb != std::string::npos) {
      piece = s.title.substr(0, nb);
      s.title = s.title.substr(nb + 6);
    }
    return PageValue::Text(piece);
  });
  L.Replace("$MIDASHI", [&] { return Midashi(r); });
  if (L.Has("$LOGIN") && A[site_field::TopMenuShown] == "0") return false;
  bool rightMenu = r.mbSitePos == "右側メニュー" || r.blRightMenu;
  if (L.Has("<!-- _RMENU")) {
    line = FilledText(rightMenu ? "<!-- _RMENU_OK -->" : "<!-- _RMENU_NG -->");
    L.Changed();
  }
  if (L.Has("class=frame")) {
    if (rightMenu) L.Rewrite("class=frameall", "class=frame");
    else L.Rewrite("class=frame", "class=frameall");
  }
  if (L.Has("class=main")) {
    if (rightMenu) L.Rewrite("class=mainall", "class=main");
    if (A[site_field::LeftMenuShown] == "0" ||
        (A[site_field::LeftMenuShown] == "2" && IsPublicPage(r, s.page)))
      return false;
  }
  if (L.Has("class=content") && (A[site_field::LeftMenuShown] == "0" ||
                                 (A[site_field::LeftMenuShown] == "2" && IsPublicPage(r, s.page))))
    return false;
  if (L.Has("class=column")) L.Rewrite("side", "bottom");
  if (!s.topPage) return true;

  if (!s.headDone && (L.Has("</HEAD>") || L.Has("</head>"))) WriteHeadText(r, s);
  L.Replace("$BACKGROUND", [&] {
    // Both stand in a tag after its name ("<BODY$BACKGROUND>"): each attribute brings the blank
    // that parts it from the name, and its value is quoted and escaped, so a blank or a quote
    // in a setting cannot open an attribute of its own.
    if (r.blMobile)
      return " bgcolor=\"" + PageValue::Css(A[site_field::FirstColour], CssKind::kColour) + "\"";
    if (IsSet(A[site_field::TitleBackgroundImage]))
      return " BackGround=\"" +
             PageValue::Address(ImageAddress(r, A[site_field::TitleBackgroundImage])) + "\"";
    return FilledText();
  });
  L.Replace("$HAIKEI-TITLE", [&] { return ImageStyle(r, A[site_field::TitleBackgroundImage]); });
  L.Replace("$HAIKEI-SIDE", [&] { return ImageStyle(r, A[site_field::SideBackgroundImage]); });
  L.Replace("$HAIKEI-HONTAI", [&] { return ImageStyle(r, A[site_field::BodyBackgroundImage]); });
  if (L.Has("class=com") && DesignTopMenuTag(r, line)) L.Changed();
  if (L.Has("$LOGIN") && A[site_field::TopMenuTable] == "1") return false;
  // The colour settings land in style attributes: only a colour passes there.
  auto colour = [&](int field, int image) {
    return IsSet(A[image]) ? PageValue::Css(std::string(), CssKind::kColour)
                           : PageValue::Css(A[field], CssKind::kColour);
  };
  using namespace site_field;
  L.Replace("$BGCOLOR-TITLE", [&] { return colour(FirstColour, TitleBackgroundImage); });
  L.Replace("$BGCOLOR-MENU", [&] { return colour(MenuBackground, TopMenuBackgroundImage); });
  L.Replace("$BGCOLOR-HONBUN", [&] { return colour(BodyBackground, BodyBackgroundImage); });
  if (L.Has("$FONT-TITLE")) {
    line.Replace("$FONT-TITLE", PageValue::Text(A[site_field::HeadingColour]));
    if (IsSet(A[site_field::TitleImage]) && A[site_field::TitleStyle] != "0") {
      FilledText size;
      if (IsSet(A[site_field::TitleImageWidth]))
        size = "width=\"" + PageValue::Text(A[site_field::TitleImageWidth]) + "\" height=\"" +
               PageValue::Text(A[site_field::TitleImageHeight]) + "\"";
      PrependFragment(line, "<a href=\"" + PageValue::Address(A[site_field::StartUrl]) +
                                "\" target=_top><img src=\"" +
                                PageValue::Address(A[site_field::TitleImage]) + "\" border=0 " +
                                size + "></a>");
      if (line.Holds("<br>")) TableForm(line);
    }
    L.Changed();
  }
  L.Replace("$FONT-MENU", [&] { return PageValue::Text(A[site_field::MenuTextColour]); });
  L.Replace("$FONT-HONBUN", [&] { return PageValue::Text(A[site_field::BodyFontColour]); });
  L.Replace("$FTSIZE", [&] {
    return Holds(A[site_field::FontSize], "%")
               ? PageValue::Css(A[site_field::FontSize], CssKind::kLength)
               : PageValue{foundation::ValueKind::kBuilt, "90%"};
  });
  if (L.Has("$HONBUN")) {
    // The body text is the site's HTML: it passes the tag filter where the page puts it.
    L.Replace("$HONBUN", [&] { return PageValue::Html(A[site_field::AboutText], kBodyTagLevel); });
    body = true;
  }
  L.Replace("$DATE", [&] { return TodayText(); });
  if (L.Has("DATE_BEGIN")) {
    s.skipping = true;
    return false;
  }
  if (L.Has("DATE_END")) {
    s.skipping = false;
    return false;
  }
  if (L.Has("$HEADER_BEGIN")) {
    s.skipping = true;
    FilledText menu;
    try {
      WriteTopMenu(r, false, s.site, s.page, menu);
      if (!menu.Empty()) WriteMenuLines(r, menu);
    } catch (const std::exception&) {
      r.Log("ERROR(WriteTopMenu)**********************************");
      WriteSozaiLine(r, line);
    }
    return false;
  }
  if (L.Has("$HEADER_END")) {
    s.skipping = false;
    return false;
  }
  if (L.Has("$KANRI_END")) {
    FilledText menu;
    try {
      WriteSideMenu(r, false, s.site, s.page, menu);
      if (!menu.Empty()) WriteMenuLines(r, menu);
    } catch (const std::exception&) {
      r.Log("ERROR (kanri_end)");
    }
    return false;
  }
  if (L.Has("$RMENU")) {
    FilledText box;
    try {
      RightSideMenu(r, s.site, s.page, box);
      if (!box.Empty()) WriteMenuLines(r, box);
    } catch (const std::exception&) {
      r.Log("ERROR RMENU");
    }
    return false;
  }
  return !s.skipping;
}

}  // namespace

bool HasNoBlockTag(const std::string& text) {
  for (const char* tag : {"<LINK", "<DIV", "</DIV", "<H1", "<span"})
    if (Holds(text, tag)) return false;
  return true;
}

void WriteSozaiLine(OmbraneRun& r, std::string text) {
  if (r.blMobile) {
    ReplaceAll("</DIV>", "<br>", text);
    ReplaceAll("|", "<br>", text);
    if (!HasNoBlockTag(text)) return;
  }
  // Built text (a menu, the head's scripts): its values were escaped where it was made.
  r.SozaiFile.AppendBuilt(Built(std::move(text)));
  r.SozaiFile.AppendTemplate("\r\n");
}

void WriteMenuLines(OmbraneRun& r, const FilledText& menu) {
  // The mobile copy reduces the menu's markup as it is written.
  if (r.blMobile) WriteSozaiLine(r, Fragment(r, menu));
  else WriteSozaiLine(r, menu);
}

void WriteSozaiLine(OmbraneRun& r, FilledText line) {
  if (r.blMobile) {
    // The mobile copy's reduced markup, in the template's text only.
    line.Rewrite("</DIV>", "<br>");
    line.Rewrite("|", "<br>");
    if (!HasNoBlockTag(line.Join())) return;
  }
  r.SozaiFile.Append(std::move(line));
  r.SozaiFile.AppendTemplate("\r\n");
}

bool GetOutMessageLine(OmbraneRun& r, const std::string& name, std::string& text,
                       std::string& msg) {
  // Named in messages as the model site's folder has always been spelled here; read under the
  // spelling of every other path, which the lookup finds at once.
  std::string path = r.Root() + "/user/dm/Doc/" + name + ".txt";
  const std::string file = r.UserDir("dm") + "/Doc/" + name + ".txt";
  std::vector<std::string> lines;
  if (!platform::IsPlainName(name) || !ReadTextLines(r, file, lines)) {
    msg = "Cannot Read : " + foundation::EscapeHtml(path);
    r.Log(msg);
    return false;
  }
  text = JoinCrlf(lines);
  return true;
}

void ReplaceMessage(OmbraneRun& r, const std::string& site, std::string& line) {
  int number = SiteNumber(r, site);
  std::string path = r.Root() + "/user/dm/Data/MsgLine.dat";  // as GetOutMessageLine names it
  std::vector<std::string> entries;
  if (!ReadTextLines(r, r.DataPath("dm", "MsgLine.dat"), entries)) {
    r.Log("Cannot Read : " + path);
    return;
  }
  for (const std::string& entry : entries) {
    r.Log(entry);
    std::vector<std::string> f = SplitFields(entry);
    if (!RangeCovers(FieldOf(f, 2), number)) continue;
    r.Log("found!");
    std::string text, msg;
    if (GetOutMessageLine(r, f[0], text, msg)) line = text;
    return;
  }
}

bool FukuseiSozai(OmbraneRun& r, int level, const std::string& model, const std::string& site,
                  const std::string& title, const std::string& folder, const std::string& page,
                  std::string& msg) {
  std::string pageFolder = level == 9 ? std::string() : folder;
  r.LogF(".FukuseiSozai : level:%d model:%s site:%s folder:%s page:%s", level, model.c_str(),
         site.c_str(), pageFolder.c_str(), page.c_str());
  r.blJavaHeader = r.blJavaMouse = r.blJavaFirst = r.blJavaMenu = false;
  r.glPopupNo = 1;
  r.glScriptText.clear();

  PageState s;
  s.site = site;
  s.page = page;
  s.title = title;
  s.topPage = !r.name_start.empty() && Holds(page, r.name_start);
  std::string templateName = s.topPage ? "StartO.htm" : page;
  auto in = [](const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "/" + name;
  };
  std::string modelDir = r.UserDir(model);
  std::string candidates[3] = {r.UserDir(site) + "/HTML/StartO.htm",
                               in(modelDir + (pageFolder.empty() ? "" : "/" + pageFolder),
                                  templateName),
                               modelDir + "/HTML/StartO.htm"};
  std::string templatePath = candidates[2];
  for (const std::string& c : candidates)
    if (platform::FileExists(c)) {
      templatePath = c;
      break;
    }
  std::string pagePath = in(r.UserDir(site) + (pageFolder.empty() ? "" : "/" + pageFolder), page);
  r.Log(pagePath + "->" + templatePath);

  std::vector<std::string> lines;
  if (!ReadTextLines(r, templatePath, lines)) {
    msg = "Cannot Read : " + foundation::EscapeHtml(templatePath);
    return false;
  }
  r.Log("READ BEGIN");
  r.SozaiFile = FilledText();
  try {
    for (const std::string& text : lines) {
      bool body = false;
      RuleLine line(text);
      if (!ApplyLineRules(r, s, line, body)) continue;
      if (s.topPage && !body) {
        WriteSozaiLine(r, line.line());
      } else if (page == r.html_start) {
        r.Log("WRITESozai:" + page);
        WriteSozaiLine(r, line.line());
      } else {
        r.Log(" (FukuseiSozai)not write: " + r.html_start + " " + page);
      }
    }
  } catch (const std::exception&) {
    r.Log("ERROR(Fukuseisozai)&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&");
    msg = "ERROR(Fukuseisozai) : " + foundation::EscapeHtml(pagePath);
    r.SozaiFile = FilledText();
    return false;
  }
  // Each setting escaped for where the page puts it, and the page read once more as a browser
  // reads it before it replaces the old one.
  std::vector<std::string> trace;
  const std::string bytes = foundation::RenderPage(r.SozaiFile, trace);
  for (const std::string& note : trace) r.Log(" (page) " + note);
  bool written = WriteGenerated(r, pagePath, bytes);
  r.SozaiFile = FilledText();
  if (!written) {
    msg = "Cannot Write: " + foundation::EscapeHtml(pagePath);
    r.Log(msg);
    return false;
  }
  r.Log(" end(Fukuseisozai)");
  return true;
}

bool GetNarabijun(OmbraneRun& r, const std::string& site, std::string& msg) {
  std::string path = r.DataPath(site, "Narabi.dat");
  platform::TextFile file;
  platform::FileAnswer opened = file.OpenReadWaiting(path);
  if (opened == platform::FileAnswer::Absent) {
    std::string model = r.DataPath("dm", "Narabi.dat");
    r.Log("コピーファイル " + model);
    CopyRunFile(r, model, path, true);
    opened = file.OpenReadWaiting(path);
  }
  if (opened != platform::FileAnswer::Present) {
    msg = "Cannot Read: " + foundation::EscapeHtml(path);
    if (opened == platform::FileAnswer::Failed) NoteUnreadable(r, path);
  }
  return false;
}

bool MakeStartPage(OmbraneRun& r, const std::string& site, std::string& msg) {
  r.Log(".MakeStartPage : " + site);
  // One step: the site's folders are asked for every page and register it makes, so each is
  // read once for all of them.
  const platform::ListingStep step;
  std::string stepMsg;
  if (!GetNarabijun(r, site, stepMsg)) r.Log(stepMsg);
  stepMsg.clear();
  if (!SaveAbout(r, stepMsg)) r.Log(stepMsg);
  stepMsg.clear();
  if (!TopMenuTsuika(r, site, stepMsg)) r.Log(stepMsg);

  r.curLayout = 0;
  for (int i = 0; i <= 10; ++i) {
    if (i >= 1 && !r.arUserLevel[i].enabled) continue;
    r.curLevel = static_cast<std::int16_t>(i);
    if (i == 0) r.glNoMenuPage = r.arHTML[0];
    bool ok = FukuseiSozai(r, i, "dm", site, r.ArSite[site_field::PageTitle], "HTML", r.arHTML[i], msg);
    if (ok && r.blMobilePages) {
      r.blMobile = true;
      std::string mobilePage = r.arHTML[i];
      ReplaceAll(r.name_start, r.name_start + "i", mobilePage);
      ok = FukuseiSozai(r, i, "dm", site, r.ArSite[site_field::PageTitle], "HTML", mobilePage, msg);
    }
    r.blMobile = false;
    r.glNoMenuPage.clear();
    if (!ok) return false;
  }
  if (!r.topMenuList.empty()) r.topMenuList.clear();
  if (!r.photoMenuList.empty()) {
    stepMsg.clear();
    if (!CopyEntry(r, "km", stepMsg)) r.Log(stepMsg);
    stepMsg.clear();
    if (!CopyShashinEntry(r, stepMsg)) r.Log(stepMsg);
    r.photoMenuList.clear();
  }
  r.Log("end(MakeStartPage)");
  return true;
}

bool SetStartDesign(OmbraneRun& r, const std::string& pattern, std::string& msg) {
  auto& A = r.ArSite;
  r.Log(".SetStartDesign : " + pattern);
  r.Log("モデルサイト:" + A[site_field::ModelSite]);
  if (foundation::jLength(A[site_field::ModelSite]) >= 4) {
    r.Log("★ 既存サイトのコピー　処理不可");
    return false;
  }
  int n = ToNumber(pattern, 1);
  if (n > 9 || n < 0) return false;
  r.Log(kPatternNames[n]);
  A[site_field::PageTitle] = A[site_field::SiteName];
  A[site_field::Heading] = A[site_field::SiteName];
  std::string path = r.DataPath("dm", "Haishoku.dat");
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    msg = "Cannot Read : " + foundation::EscapeHtml(path);
    return false;
  }
  std::vector<std::string> arColor[10];
  for (auto& row : arColor) row.assign(10, std::string());
  for (size_t k = 1; k <= lines.size() && k <= 9; ++k) {
    std::vector<std::string> f = SplitFields(lines[k - 1]);
    for (size_t c = 0; c < f.size() && c < 10; ++c) {
      arColor[k][c] = f[c];
      r.LogF("arColor[%zu][%zu]:%s", k, c, f[c].c_str());
    }
  }
  constexpr int kTargets[8] = {30, 32, 166, 74, 33, 35, 34, 36};
  for (int c = 2; c <= 9; ++c) A[kTargets[c - 2]] = arColor[n][c];
  r.Log("配色: " + arColor[n][1]);
  return true;
}

}  // namespace site_generator
