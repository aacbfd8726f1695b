/*
 * Builds the menu buffers. A plain menu line goes to the menu text with CR LF, and also into the
 * sorted mnlist under a key made of the section key, a three-digit line number and a two-digit
 * kind. A line with outside values goes only to mnlist, as its bare key, and its FilledText is
 * held in mnValues under that key. MenuText reads mnlist in key order, strips the key from plain
 * lines and passes held values on as value segments. StartMenu resets the line number that keeps
 * keys apart, so it must come before a builder's first line. The rest builds page addresses and
 * item links, and loads a tab-separated list with its first field moved to the end.
 */
#include "site_generator/MenuBuffer.h"

#include <charconv>
#include <string_view>

#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/Paths.h"
#include "site_generator/SiteFields.h"

namespace site_generator {
namespace {

using foundation::Built;
using foundation::FilledText;
using foundation::PageValue;

// The file extension as the file-name routine takes it: from the last full stop, unless a path
// or drive separator follows it; lowercased (ASCII letters that are characters of their own).
std::string LowerExtension(const std::string& name) {
  // Stepping by CharSize means a byte inside a multi-byte character is never taken as a full stop
  // or separator. A separator after the last full stop cancels it: "Pic.JPG" gives ".jpg", while
  // "a.b/c" gives an empty string.
  size_t dot = std::string::npos;
  for (size_t i = 0; i < name.size(); i += foundation::CharSize(name, i)) {
    char c = name[i];
    if (c == '.') dot = i;
    else if (c == '\\' || c == ':' || c == '/') dot = std::string::npos;
  }
  if (dot == std::string::npos) return std::string();
  std::string ext = name.substr(dot);
  for (size_t i = 0, n; i < ext.size(); i += n) {
    n = foundation::CharSize(ext, i);
    if (n == 1 && ext[i] >= 'A' && ext[i] <= 'Z') ext[i] = static_cast<char>(ext[i] - 'A' + 'a');
  }
  return ext;
}

bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// What printf's "%N.Nd" writes for n, appended: its decimal digits, at least N of them (zeros in
// front), after a "-" when n is negative. The sort key of every menu line takes two of them.
void AppendDigits(std::string& out, int n, int digits) {
  if (n < 0) out += '-';
  char buf[24];
  const long long value = n;
  // The value is widened before it is negated, so the smallest int still has a positive magnitude.
  // For example, n = -5 with 3 digits appends "-005".
  const unsigned long long magnitude = static_cast<unsigned long long>(value < 0 ? -value : value);
  char* end = std::to_chars(buf, buf + sizeof buf, magnitude).ptr;
  for (int have = static_cast<int>(end - buf); have < digits; ++have) out += '0';
  out.append(buf, end);
}

// The key "%s%3.3d\t%2.2d\t" of the next menu line: section key, line number and kind.
std::string NextEntryKey(const OmbraneRun& r, size_t room) {
  // A section outside 0 to 21 falls back to section 0's key instead of indexing past arMenuKey.
  int section = r.glMenuSection >= 0 && r.glMenuSection < 22 ? r.glMenuSection : 0;
  std::string entry = r.arMenuKey[section];
  // room is the size of the line the caller appends after the key, reserved once here.
  entry.reserve(entry.size() + 8 + room);
  AppendDigits(entry, r.glMenuLineNo, 3);
  entry += '\t';
  AppendDigits(entry, r.glMenuKind, 2);
  entry += '\t';
  return entry;
}

}  // namespace

void StartMenu(OmbraneRun& r) {
  r.glMenuText.clear();
  r.glMenuLineNo = 0;
  r.mnlist.clear();
  r.mnValues.clear();
}

void AddMenuLine(OmbraneRun& r, std::string line) {
  // Only for this front end, "?Parm=ns!" becomes "?" everywhere in the line. For example,
  // "x?Parm=ns!top" becomes "x?top".
  if (r.arPath[3] == "Zarn.exe" && line.find("?Parm=ns!") != std::string::npos)
    foundation::ReplaceAll("?Parm=ns!", "?", line);
  r.glMenuText += line;
  r.glMenuText += "\r\n";
  // The plain entry is the key followed by the line itself, so MenuText can recover the text
  // without a lookup.
  std::string entry = NextEntryKey(r, line.size());
  entry += line;
  r.mnlist.insert(std::move(entry));
  // The number advances for every line, so two lines of the same section and kind still get
  // distinct keys.
  ++r.glMenuLineNo;
}

namespace {

// A section title as a menu line, its style, font and text filled texts whose values stay apart.
void MenuTitle(OmbraneRun& r, const FilledText& style, const FilledText& font, const FilledText& text) {
  // Mobile pages get only the text and a line break; style and font are dropped.
  if (r.blMobile) {
    AddMenuLine(r, text + "<br>");
    return;
  }
  AddMenuLine(r, FilledText("<H3 class=stitle1") + style + ">" + font + text + "</Font></H3>");
}

}  // namespace

void AddMenuTitle(OmbraneRun& r, const FilledText& style, const FilledText& font,
                  const std::string& text) {
  MenuTitle(r, style, font, FilledText(Built(text)));
}

void AddMenuTitle(OmbraneRun& r, const FilledText& style, const FilledText& font,
                  const FilledText& text) {
  MenuTitle(r, style, font, text);
}

void AddMenuCell(OmbraneRun& r, std::string text) {
  // With the TopMenuTable setting at "1", each cell is wrapped in a centred table cell.
  if (r.ArSite[site_field::TopMenuTable] == "1") text = "<td align=center>" + text + "</td>";
  AddMenuLine(r, std::move(text));
}

void AddJavaLine(OmbraneRun& r, const std::string& line) {
  r.glScriptText += line;
  r.glScriptText += "\r\n";
}

FilledText MenuText(OmbraneRun& r) {
  FilledText result;
  bool logging = r.log.LogEnabled();
  for (const std::string& entry : r.mnlist) {
    auto held = r.mnValues.find(entry);
    if (held != r.mnValues.end()) {
      if (logging) r.Log("# " + foundation::jCopy(entry + held->second.Join(), 1, 40));
      // The line's own markup is built text from here: never searched again.
      for (const FilledText::Segment& s : held->second.Segments()) {
        // Value segments stay values so the final page escapes them where they land; only the
        // line's own bytes become built text.
        if (s.value) result.AppendSegment(s);
        else result.AppendBuilt(Built(s.bytes));
      }
    } else {
      if (logging) r.Log("# " + foundation::jCopy(entry, 1, 40));
      // A plain entry's text is whatever follows its second TAB. For example, "A007\t02\t<li>x"
      // gives "<li>x". An entry with fewer than two TABs adds only the CR LF.
      size_t tab = entry.find('\t');
      size_t second = tab == std::string::npos ? tab : entry.find('\t', tab + 1);
      if (second != std::string::npos) result.AppendBuilt(Built(entry.substr(second + 1)));
    }
    result.AppendBuilt("\r\n");
  }
  return result;
}

std::string LayoutParm(const OmbraneRun& r) {
  // For example, layout 3 gives "&ly=3".
  return r.curLayout == 0 ? std::string() : foundation::Format("&ly=%d", r.curLayout);
}

std::string Fragment(OmbraneRun& r, const FilledText& text) {
  std::vector<std::string> trace;
  std::string bytes = foundation::RenderPage(text, trace);
  // Each note traced by the renderer is logged with a "(menu)" prefix.
  for (const std::string& note : trace) r.Log(" (menu) " + note);
  return bytes;
}

void AddMenuLine(OmbraneRun& r, const FilledText& line) {
  // The one front end that takes its parameter without the site prefix has it cut from the
  // written line.
  if (r.arPath[3] == "Zarn.exe") {
    // Rendering to bytes first sends the line through the plain AddMenuLine. There its "?Parm=ns!"
    // rewrite applies, and the line also reaches the menu text.
    AddMenuLine(r, Fragment(r, line));
    return;
  }
  std::string entry = NextEntryKey(r, 0);
  // The values are stored only when the bare key is new in mnlist. The line number advances either
  // way.
  if (r.mnlist.insert(entry).second) r.mnValues.emplace(std::move(entry), line);
  ++r.glMenuLineNo;
}
void AddMenuCell(OmbraneRun& r, const FilledText& text) {
  if (r.ArSite[site_field::TopMenuTable] == "1") AddMenuLine(r, "<td align=center>" + text + "</td>");
  else AddMenuLine(r, text);
}

FilledText PageAddress(const OmbraneRun& r, const std::string& site, const std::string& entry) {
  return PageValue::Address(r.pgmExec) + "?Parm=" + PageValue::Text(site) + "!" + PageValue::Text(entry);
}

FilledText PageHref(const OmbraneRun& r, const std::string& site, const std::string& entry,
                    const FilledText& extra) {
  return "<a href=\"" + PageAddress(r, site, entry) + extra + "\">";
}

FilledText PageHref(const OmbraneRun& r, const std::string& site, const std::string& entry,
                    const std::string& extra) {
  return PageHref(r, site, entry, FilledText(Built(extra)));
}

FilledText FeedAddress(const OmbraneRun& r, const char* file) {
  return "http://" + PageValue::Text(r.host) + "/Usr/" + PageValue::Text(r.curUser) + "/HTML/" + Built(file);
}

void ConvKobetsuURL(OmbraneRun& r, const std::string& address, const std::string& title,
                    const std::string& prefix, FilledText& html, std::string& link,
                    const std::string& layout, const FilledText& font, const std::string& target,
                    const std::string& suffix) {
  r.Log(".ConvKobetsuURL :" + address + " :" + title + " :" + target + " ");
  // The target is written without quotes while nothing in it can end the value.
  FilledText targetAttr;
  if (!target.empty())
    targetAttr = foundation::IsUnquotedValue(target) ? " Target=" + PageValue::Text(target)
                                                     : " Target=\"" + PageValue::Text(target) + "\"";
  const FilledText caption = font + PageValue::Text(title) + "</Font></a>";
  // link is the address as the browser gets it; href the same as the attribute's values.
  FilledText href;
  // A protocol-relative address "//host/x" gets "http:" in front before it is checked.
  if (StartsWith(address, "//")) {
    link = foundation::SafeAddress("http:" + address);
    href.AppendValue(PageValue::Address(link));
  } else if (StartsWith(address, "http") || StartsWith(address, "/")) {
    link = foundation::SafeAddress(address);
    href.AppendValue(PageValue::Address(link));
  } else if (address.find('.') != std::string::npos) {
    std::string ext = LowerExtension(address);
    if (ext == ".htm" || ext == ".html") {
      link = r.pgmExec + "?Parm=" + r.curUser + "!kumi&KM=" + address;
      href = PageAddress(r, r.curUser, "kumi") + "&KM=" + PageValue::Text(address);
    } else {
      link = "/Usr/" + r.curUser + "/Images/" + address;
      href = "/Usr/" + PageValue::Text(r.curUser) + "/Images/" + PageValue::Text(address);
      targetAttr = FilledText(" target=\"IMAGE\"");
    }
  } else if (foundation::jFind("@", address) != std::string::npos) {  // "@" the character, not a second byte
    link = "mailto:" + address;
    href.AppendValue(PageValue::Address(link));
  } else {
    // Anything else is an entry of the site. Its link carries the layout parameter, and this
    // branch returns early without the "&nbsp;" that the other branches put after the caption.
    link = r.pgmExec + "?Parm=" + r.curUser + "!" + address + layout;
    html = Built(prefix) + ("<a href=\"" + PageAddress(r, r.curUser, address) + Built(layout) + "\"" +
                            targetAttr + ">" + caption + Built(suffix));
    r.Log("Result:" + html.Join());
    return;
  }
  html = Built(prefix) + ("<a href=\"" + href + "\"" + targetAttr + ">" + caption + "&nbsp;" + Built(suffix));
  r.Log(" -> " + html.Join());
}

bool GyoujiYoteiKakunin(OmbraneRun& r, const std::string& site, const std::string& file,
                        SortedList& list, std::string& msg) {
  std::string path = r.DataPath(site, file);
  r.Log(".GyoujiYoteiKakunin " + path);
  std::vector<std::string> lines;
  // A missing file and an unreadable one give different messages, each with the path HTML-escaped.
  switch (ReadTextFile(r, path, lines)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      msg = "Not Found " + foundation::EscapeHtml(path);
      r.Log(msg);
      return false;
    case platform::FileAnswer::Failed:
      msg = "Cannot Read : " + foundation::EscapeHtml(path);
      r.Log(msg);
      return false;
  }
  // The list is cleared only after a successful read, so on failure the caller's list keeps its
  // old contents.
  list.clear();
  for (const std::string& line : lines) {
    size_t tab = line.find('\t');
    std::string first = line.substr(0, tab);
    std::string rest = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    // The first field moves to the end so the list sorts by the second field onward. For example,
    // "7\tB\tC" becomes "B\tC\t7", and a line without a TAB, "x", becomes "\tx".
    list.insert(rest + "\t" + first);
  }
  return true;
}

}  // namespace site_generator
