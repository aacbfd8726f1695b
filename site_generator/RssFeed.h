// RssFeed: the RSS feeds of a site, written from its Rss.dat.
#pragma once
#include <cstdint>
#include <string>

#include "site_generator/OmbraneRun.h"

namespace site_generator {

bool MakeRSSXML(OmbraneRun& r, std::string& message);

}  // namespace site_generator
