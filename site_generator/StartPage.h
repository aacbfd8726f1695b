// StartPage: the start pages of a member site, made from the model site's HTML templates.
// Each template line has its "$" placeholders replaced by the site's settings, marker lines
// replaced by the generated menus, and is kept or dropped by the site's menu settings; mobile
// copies get reduced markup. A setting put into a line is never searched again for placeholders
// or markers: only the template's own text is. A page is built in memory and replaces the old
// one as a whole, so a page that fails half-way leaves the old page in place and is reported as
// a failure.
#pragma once
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool MakeStartPage(OmbraneRun& r, const std::string& site, std::string& msg);
bool FukuseiSozai(OmbraneRun& r, int level, const std::string& model, const std::string& site,
                  const std::string& title, const std::string& folder, const std::string& page,
                  std::string& msg);
bool SetStartDesign(OmbraneRun& r, const std::string& pattern, std::string& msg);
// Built text (a menu) or a template line with its values, as the next line of the page.
void WriteSozaiLine(OmbraneRun& r, std::string text);
void WriteSozaiLine(OmbraneRun& r, foundation::FilledText line);
// A menu into the page with its values apart, decided where the page puts them (the mobile copy
// as built text).
void WriteMenuLines(OmbraneRun& r, const foundation::FilledText& menu);
bool HasNoBlockTag(const std::string& text);
void ReplaceMessage(OmbraneRun& r, const std::string& site, std::string& line);
bool GetOutMessageLine(OmbraneRun& r, const std::string& name, std::string& text,
                       std::string& msg);
bool GetNarabijun(OmbraneRun& r, const std::string& site, std::string& msg);

}  // namespace site_generator
