// RssFeed: the RSS 1.0 feeds of a site (HTML/Rss.xml, and HTML/RssB.xml for its boards when it
// keeps them apart), written from its Data/Rss.dat whenever a command loads the site record.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "site_generator/OmbraneRun.h"

namespace site_generator {

// The feeds of curUser. False when the site has no Rss.dat; true otherwise, also when a feed
// could not be read or written (message then says why).
bool MakeRSSXML(OmbraneRun& r, std::string& message);

// Parts of the feed text, for the tests.
std::string W3CDate(const platform::LocalTime& time);  // "yyyy-mm-ddThh:nn:ss+09:00"
void AddRssLine(const std::string& line, std::string& text);
void WriteRSSHeader(OmbraneRun& r, const std::string& feedName, std::string& text);
// One row of the content kinds: the subject and the link parameter; false for an unknown kind.
bool HenshuuDispparm(OmbraneRun& r, int kind, const std::string& key, const std::string& dataName,
                     std::string& subject, std::string& parameter);

}  // namespace site_generator
