// MenuBuffer: the buffers that the top menu, the side menu, the right side box and the popup
// scripts write into. Each menu line goes to the menu text and, keyed by section key, sequence
// number and kind, to the sorted list mnlist, from which a menu's text is read out in key order;
// script lines go to the script text that the page head receives. Also the link of one menu item
// from its address field, and the loader of a content list sorted by its second field onward.
// Values from the site's settings, list rows and records are put into the menu's markup as values
// of their kind, escaped where the markup puts them (text without & < > " ' keeps its bytes), and
// only addresses of a safe scheme become links.
#pragma once
#include <string>

#include "foundation/FilledText.h"
#include "site_generator/OmbraneRun.h"

namespace site_generator {

// Empties the menu text and mnlist and restarts the sequence numbers: the start of each builder.
void StartMenu(OmbraneRun& r);
void AddMenuLine(OmbraneRun& r, std::string line);
// style is empty or a background attribute (" style=...") and font a font tag, each filled.
void AddMenuTitle(OmbraneRun& r, const foundation::FilledText& style,
                  const foundation::FilledText& font, const std::string& text);
void AddMenuCell(OmbraneRun& r, std::string text);
void AddJavaLine(OmbraneRun& r, const std::string& line);
// The menu's text: every mnlist entry in order without its key and kind, each with CR LF. A
// line with outside values keeps them apart (mnValues), so that the page the menu goes into
// decides where each lands as it reads the whole page.
foundation::FilledText MenuText(OmbraneRun& r);

// The layout parameter of the links: "&ly=<n>", empty for layout 0.
std::string LayoutParm(const OmbraneRun& r);

// A fragment of built markup and outside values, each value escaped once where the markup puts
// it and the whole looked at once more as a browser reads it (traced where a value was written
// as plain text); the answer is built markup.
std::string Fragment(OmbraneRun& r, const foundation::FilledText& text);
// A menu line with outside values: kept with its values apart until the menu is read out. It
// goes to mnlist only; the menu text of the popup scripts takes built lines.
void AddMenuLine(OmbraneRun& r, const foundation::FilledText& line);
void AddMenuCell(OmbraneRun& r, const foundation::FilledText& text);
void AddMenuTitle(OmbraneRun& r, const foundation::FilledText& style,
                  const foundation::FilledText& font, const foundation::FilledText& text);

// A page of the front end: "<program>?Parm=<site>!<entry>", the three as values of the address.
foundation::FilledText PageAddress(const OmbraneRun& r, const std::string& site, const std::string& entry);
// "<a href="<page address><extra>">"; extra is the caller's (layout, further keys).
foundation::FilledText PageHref(const OmbraneRun& r, const std::string& site, const std::string& entry,
                                const foundation::FilledText& extra);
foundation::FilledText PageHref(const OmbraneRun& r, const std::string& site, const std::string& entry,
                                const std::string& extra);
// The address of one of the site's feeds: "http://<host>/Usr/<site user>/HTML/<file>".
foundation::FilledText FeedAddress(const OmbraneRun& r, const char* file);

// The link of one menu item from its address field and title.
void ConvKobetsuURL(OmbraneRun& r, const std::string& address, const std::string& title,
                    const std::string& prefix, foundation::FilledText& html, std::string& link,
                    const std::string& layout, const foundation::FilledText& font, const std::string& target,
                    const std::string& suffix);

bool GyoujiYoteiKakunin(OmbraneRun& r, const std::string& site, const std::string& file,
                        SortedList& list, std::string& msg);

}  // namespace site_generator
