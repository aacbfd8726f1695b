// Counter: the access-counter tag of a site's pages, the site's count file, and the counter's
// host list count.cfg, in which the HOST setting must stand for the counter to answer. A host
// counts as listed when a whole line, trimmed, equals it without regard to case; a missing host
// goes in once, before the line holding "localhost", and the list is replaced as a whole.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/FilledText.h"

#include "site_generator/OmbraneRun.h"

namespace site_generator {

void MakeCounter(OmbraneRun& r, const std::string& counterName, std::string& tag);
// The same with the tag as it goes into a page or menu, the counter's name a value in it.
void MakeCounter(OmbraneRun& r, const std::string& counterName, foundation::FilledText& tag);
bool SetConfigServer(OmbraneRun& r, std::string& message);
void AppendLine(const std::string& line, std::string& text);

}  // namespace site_generator
