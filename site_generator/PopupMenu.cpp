#include "site_generator/PopupMenu.h"

#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/SiteFields.h"

namespace site_generator {
namespace {

void AddMenuLines(OmbraneRun& r, std::initializer_list<const char*> lines) {
  for (const char* line : lines) AddMenuLine(r, line);
}

void AddJavaLines(OmbraneRun& r, std::initializer_list<const char*> lines) {
  for (const char* line : lines) AddJavaLine(r, line);
}

// One class of the style block: the lines between its opening and its closing brace.
void StyleClass(OmbraneRun& r, const char* name, std::initializer_list<std::string> lines) {
  AddMenuLine(r, std::string(".") + name + " {");
  for (const std::string& line : lines) AddMenuLine(r, line);
  AddMenuLine(r, "}");
}

// A field that is not a whole number, or one outside the 16-bit range that ToNumber keeps, gives
// 100. For example, "abc" and "40000" both give 100, while "-5" gives -5.
int OffsetOrDefault(const std::string& field) {
  return IsNumber(field) ? ToNumber(field, 100) : 100;
}

// The popup function writes each title into the page as HTML (innerHTML): the string holds the
// title escaped for HTML.
std::string PopupTitle(const std::string& title) {
  // The outer EscapeJsString is for the double-quoted PopMenuItem.push literal that JavaCaseWrite
  // writes the title into. The HTML escape underneath is what innerHTML receives once the script
  // string is read.
  return foundation::EscapeJsString(foundation::EscapeHtml(title));
}

// The popup function writes each address into a single-quoted script string inside a quoted
// onclick attribute: the string holds the address escaped for that script string and for the
// attribute. An address of another scheme than the safe ones leads nowhere.
std::string PopupAddress(const std::string& address) {
  // The layers from the inside out are SafeAddress, then escaping for the single-quoted UrlJump
  // argument, then for the double-quoted onclick attribute, and last for the double-quoted push
  // literal that holds it all.
  return foundation::EscapeJsString(foundation::EscapeAttr(
      foundation::EscapeJsString(foundation::SafeAddress(address))));
}

// A colour setting as the text of a style element: a colour, or nothing (traced).
std::string StyleColour(OmbraneRun& r, const std::string& setting) {
  foundation::InsertionPoint style;
  style.context = foundation::Context::kStyle;
  std::vector<std::string> trace;
  std::string colour =
      foundation::EscapeFor(style, foundation::PageValue::Css(setting, foundation::CssKind::kColour), trace);
  // Each note the escape produces becomes a trace line of its own.
  for (const std::string& note : trace) r.Log(note);
  return colour;
}

}  // namespace

void JavaHeaderWrite(OmbraneRun& r, const std::string& linkBackground,
                     const std::string& subBackground, const std::string& subColour) {
  r.Log(".JavaHeaderWrite");
  // The flag is set before any line is added, so any later call in the run adds nothing and the
  // page gets one style block.
  if (r.blJavaHeader) return;
  r.blJavaHeader = true;
  // The colours come from the site's settings and stand inside the style element: only a colour
  // passes there.
  const std::string linkColour = StyleColour(r, linkBackground);
  const std::string subColourText = StyleColour(r, subColour);
  const std::string subColourBack = StyleColour(r, subBackground);
  AddMenuLines(r, {"<style type=\"text/css\">", "<!--"});
  StyleClass(r, "LinkTop01", {"\tpadding:3px 0px 2px 5px;", "\ttext-align:center;"});
  // linkColour goes only into LinkMenu01, and the two sub colours only into submenu01. LinkMenu02
  // and submenu02, the classes that rollOver switches to on mouse-over, have fixed colours.
  StyleClass(r, "LinkMenu01",
             {"\twidth:154px;", "\tpadding:3px 0px 2px 5px;",
              "\tbackground-color:" + linkColour + ";", "\tborder-top:1px solid #ffddcc;",
              "\tborder-right:1px solid maroon;", "\tborder-bottom:1px solid maroon;",
              "\tborder-left:1px solid #ffddcc;", "\ttext-align:center;"});
  StyleClass(r, "LinkMenu02",
             {"\twidth:154px;", "\tpadding:3px 0px 2px 5px;", "\tbackground-color:lightgreen;",
              "\tborder-top:1px solid #ffeeee;", "\tborder-right:1px solid maroon;",
              "\tborder-bottom:1px solid maroon;", "\tborder-left:1px solid #ffeeee;",
              "\ttext-align:center;"});
  StyleClass(r, "submenu01",
             {"\tcolor:" + subColourText + ";", "\twidth:200px;", "\tpadding:3px 0px 2px 5px;",
              "\tbackground-color:" + subColourBack + ";", "\tborder-top:1px solid #ddeeff;",
              "\tborder-right:1px solid #000008;", "\tborder-bottom:1px solid #000008;",
              "\tborder-left:1px solid #ccddff;"});
  StyleClass(r, "submenu02",
             {"\tcolor:orangered;", "\twidth:200px;", "\tpadding:3px 0px 2px 5px;",
              "\tbackground-color:lightblue;", "\tborder-top:1px solid #ffffff;",
              "\tborder-right:1px solid maroon;", "\tborder-bottom:1px solid maroon;",
              "\tborder-left:1px solid #ffffff;"});
  // The script element opened here is left open; its closing "//-->" and "</script>" lines come
  // from JavaMenuWrite.
  AddMenuLines(r, {"//-->", "</style>", "",
                   "<script language=\"JavaScript\">", "<!----",
                   "// メニュー･ロールオーバー", "function rollOver(obj,val) {",
                   "\tobj.className = val;", "}", "",
                   "// URLリンク", "function UrlJump(url) {", "\twindow.open(url,\"_self\");", "}",
                   "",
                   "// 表示モード切替", "function displayMode(mode) {",
                   "\tdocument.getElementById('submenu').style.display = mode;", "}", ""});
}

void JavaMousePosition(OmbraneRun& r) {
  r.Log(".JavaMousePosition");
  if (r.blJavaMouse) return;
  r.blJavaMouse = true;
  // Shows the pointer's page coordinates in the status bar, with branches for document.all,
  // document.layers and other browsers. JavaScriptPassEnd adds this block only when curLevel is 1.
  AddMenuLines(r, {"function mousecursor(evt){", "if(document.all){ ", "X = event.x;",
                   "Y = event.y;}", "else{", "X = evt.pageX;", "Y = evt.pageY}",
                   "window.status = X + \",\" + Y;", "}",
                   "if(document.all) document.onmousemove = mousecursor;",
                   "else if(document.layers){", "window.onmousemove = mousecursor;",
                   "window.captureEvents(Event.MOUSEMOVE);}",
                   "else window.document.onmousemove = mousecursor;", ""});
}

void JavaFirstMenu(OmbraneRun& r) {
  r.Log(".JavaFirstMenu");
  if (r.blJavaFirst) return;
  r.blJavaFirst = true;
  // Opens the PopMenu function and its switch on item without closing either. JavaCaseWrite adds
  // the cases, JavaScriptPassEnd closes the switch and JavaMenuWrite writes the rest of the
  // function.
  AddJavaLines(r, {"// ポップアップメニュー", "function PopMenu(obj, item, w, h) {", "",
                   "\tvar submenu = document.getElementById('submenu');", "",
                   "\t// メニュー項目", "\tPopMenuItem = new Array();", "\tswitch (item) {"});
  r.Log("end(JavaFirstMenu)");
}

void JavaCaseWrite(OmbraneRun& r, bool sideMode, int caseNo, size_t startRow,
                   const std::vector<std::string>& list, const std::string& layout) {
  // caseNo must match the number JavaHontai passes to PopMenu for the same menu, or the mouse-over
  // opens another menu's items.
  AddJavaLine(r, foundation::Format("case %d:", caseNo));
  for (size_t i = startRow; i < list.size(); ++i) {
    r.Log(list[i]);
    std::vector<std::string> f = SplitFields(list[i]);
    // The resize to 14 makes a short row read as empty fields. The fields used are title 1, entry
    // 2, user 3, the top and side flags 8 and 9, and kind 10.
    f.resize(14);
    const std::string &title = f[1], &entry = f[2], &user = f[3], &kind = f[10];
    std::string url = user;
    // With an entry, the address runs the program. For example, pgmExec "x.cgi", empty user,
    // curUser "abc", entry "12" and layout "&L=1" give "x.cgi?Parm=abc!12&L=1". Without an entry,
    // the user field is the address itself.
    if (!entry.empty())
      url = r.pgmExec + "?Parm=" + (user.empty() ? r.curUser : user) + "!" + entry + layout;
    r.Log("val:" + title + " entry:" + entry + " url:" + user);
    r.Log("url:" + url);
    r.Log("list:" + kind);
    // A hidden row is passed over without ending the case.
    if (kind == "非表示") continue;
    // Rows from startRow on are read as one menu's run of submenu rows, and the first row of any
    // other kind ends the case. Side mode needs flag 9 set to "on".
    if (sideMode) {
      if (kind != "サブメニュー") break;
      if (f[9] != "on") continue;
    } else {
      // The top menu passes over link-title and menu rows, then needs flag 8 set to "on".
      if (kind == "リンクタイトル" || kind == "メニュー") continue;
      if (kind != "サブメニュー") break;
      if (f[8] != "on") continue;
    }
    // Title first, address second: JavaMenuWrite's loop reads even places as titles and odd places
    // as addresses.
    std::string push =
        "\tPopMenuItem.push(\"" + PopupTitle(title) + "\", \"" + PopupAddress(url) + "\");";
    r.Log(push);
    AddJavaLine(r, push);
  }
  // A case with no pushed rows still ends here; PopMenu then builds an empty popup div.
  AddJavaLine(r, "break;");
}

void JavaMenuWrite(OmbraneRun& r) {
  r.Log(".JavaMenuWrite");
  if (r.blJavaMenu) return;
  r.blJavaMenu = true;
  // Each push adds a pair, so PopMenuItem.length / 2 is a whole count. For example, three rows
  // give 6 items and 3 submenu divs. w and h set the div's left and top.
  AddJavaLines(
      r,
      {"// メニュー作成", "var layer;", "var roop;", "var url;", "var subject;",
       "layer = \"<div id='popmenu' style='position:absolute;top:\" + h + \";left:\" + w + "
       "\";'>\\n\";",
       "roop = PopMenuItem.length / 2;", "for (i=0; i<roop; i++) {", "\turl = i * 2 + 1;",
       "\tsubject = i * 2;",
       "\tlayer += \"\t<div id='submenu\" + i + \"' class='submenu01'\";",
       "\tlayer += \"\t  onclick=\\\"UrlJump('\" + PopMenuItem[url] + \"')\\\"\";",
       "\tlayer += \"\t  onmouseover=rollOver(this,'submenu02');displayMode('block');\";",
       "\tlayer += \"\t  onmouseout=rollOver(this,'submenu01');displayMode('none');>\" + "
       "PopMenuItem[subject] + \"</div>\\n\";",
       "}", "layer += \"</div>\\n\";", "", "submenu.style.display = 'block';",
       "submenu.innerHTML = layer;", "", "}", "//-->", "</script>"});
}

std::string JavaScriptPassEnd(OmbraneRun& r, bool menuMet) {
  // menuMet says a PopMenu function was opened. Only then is its switch closed and the other
  // blocks added.
  if (menuMet) AddJavaLine(r, "}");
  // Cleared first so the returned text holds only what is added to r.glMenuText during this call.
  r.glMenuText.clear();
  if (menuMet) {
    r.Log("blJava");
    // The side title background becomes the link background, and the menu background and text
    // colour become the submenu's.
    JavaHeaderWrite(r, r.ArSite[site_field::SideTitleBackground], r.ArSite[site_field::MenuBackground], r.ArSite[site_field::MenuTextColour]);
    if (r.curLevel == 1) JavaMousePosition(r);
    JavaMenuWrite(r);
  }
  return r.glMenuText;
}

void JavaHontai(OmbraneRun& r, bool sideMode, int caseNo, const std::string& title,
                foundation::FilledText& html, const std::string& left, const std::string& top,
                const foundation::FilledText& font) {
  r.Log(".JavaHontai:" + title);
  const char* tag = sideMode ? "div" : "span";
  const char* cls = sideMode ? "LinkMenu01" : "LinkTop01";
  // left and top become PopMenu's w and h, each 100 when not a number. onmouseout returns the
  // element to its own class cls.
  html = foundation::Built(foundation::Format("<%s class=\"%s\" onmouseover=\"PopMenu(this, %d, %d, %d);"
                                              "rollOver(this,'LinkMenu02');\" onmouseout=\"displayMode("
                                              "'none');rollOver(this,'%s');\">",
                                              tag, cls, caseNo, OffsetOrDefault(left),
                                              OffsetOrDefault(top), cls)) +
         font + "<b>" + foundation::PageValue::Text(title) + "</b></font></" + foundation::Built(tag) + ">";
  // Only the first 40 characters of the element go to the trace.
  r.Log(foundation::jCopy(html.Join(), 1, 40));
}

void JavaHontai(OmbraneRun& r, bool sideMode, int caseNo, const std::string& title,
                std::string& html, const std::string& left, const std::string& top,
                const foundation::FilledText& font) {
  // This overload renders the filled element through Fragment, escaping its outside values there.
  foundation::FilledText filled;
  JavaHontai(r, sideMode, caseNo, title, filled, left, top, font);
  html = Fragment(r, filled);
}

}  // namespace site_generator
