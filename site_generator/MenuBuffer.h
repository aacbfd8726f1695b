// MenuBuffer: the buffers that the top menu, the side menu, the right side box and the popup
// scripts write into. Each menu line goes to the menu text and, keyed by section key, sequence
// number and kind, to the sorted list mnlist, from which a menu's text is read out in key order;
// script lines go to the script text that the page head receives. Also the link of one menu item
// from its address field, and the loader of a content list sorted by its second field onward.
// Values from the site's settings, list rows and records are text: every writer escapes them for
// where they land (text without & < > " ' keeps its bytes), and only addresses of a safe scheme
// become links.
#pragma once
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

// Empties the menu text and mnlist and restarts the sequence numbers: the start of each builder.
void StartMenu(OmbraneRun& r);
void AddMenuLine(OmbraneRun& r, std::string line);
void AddMenuTitle(OmbraneRun& r, const std::string& style, const std::string& font,
                  const std::string& text);
void AddMenuCell(OmbraneRun& r, std::string text);
void AddJavaLine(OmbraneRun& r, const std::string& line);
// The menu's text: every mnlist entry in order without its key and kind, each with CR LF.
std::string MenuReadOut(OmbraneRun& r);

// The layout parameter of the links: "&ly=<n>", empty for layout 0.
std::string LayoutParm(const OmbraneRun& r);

// A page of the front end for a double-quoted attribute: "<program>?Parm=<site>!<entry>", the
// three escaped for the attribute.
std::string PageAddress(const OmbraneRun& r, const std::string& site, const std::string& entry);
// "<a href="<page address><extra>">"; extra is the caller's own text (layout, further keys),
// already fit for the attribute.
std::string PageHref(const OmbraneRun& r, const std::string& site, const std::string& entry,
                     const std::string& extra);
// The address of one of the site's feeds for a double-quoted attribute:
// "http://<host>/Usr/<site user>/HTML/<file>".
std::string FeedAddress(const OmbraneRun& r, const char* file);
// An address from outside for a double-quoted href or src: empty unless its scheme is safe,
// then escaped for the attribute.
std::string HrefAddress(const std::string& address);

void ConvKobetsuURL(OmbraneRun& r, const std::string& address, const std::string& title,
                    const std::string& prefix, std::string& html, std::string& link,
                    const std::string& layout, const std::string& font, const std::string& target,
                    const std::string& suffix);

bool GyoujiYoteiKakunin(OmbraneRun& r, const std::string& site, const std::string& file,
                        SortedList& list, std::string& msg);

}  // namespace site_generator
