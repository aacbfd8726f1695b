// RssFeed: the RSS 1.0 feeds of a site, HTML/Rss.xml and, when the site keeps its boards apart,
// HTML/RssB.xml, written from the first 15 items of its Data/Rss.dat. The feeds are built as
// CP932 text, escaped for XML there (the characters that XML reserves are single bytes that a
// double-byte character never holds), converted to UTF-8 as a whole and written through a
// temporary file and a rename, so a reader never sees half a feed.
#include "site_generator/RssFeed.h"

#include <cstdio>
#include <tuple>
#include <vector>

#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "platform/Ascii.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "site_generator/SiteFields.h"

namespace site_generator {

namespace {

constexpr int kMaxItems = 15;
constexpr int kFirstBoardKind = 12;
// Widths of the item record's texts, in bytes.
constexpr size_t kKeyWidth = 7, kAuthorWidth = 25, kTitleWidth = 51, kSubjectWidth = 51,
                 kLinkWidth = 256, kDescriptionWidth = 501;

struct RssItem {
  int kind = 0;
  std::string date;  // W3C form
  std::string key, author, title, subject, link, description;
};

struct KindRow {
  int kind;
  const char* entry;
  int subjectField;  // the site's caption of the content
};

constexpr KindRow kKinds[] = {
    {4, "TrCLMT", site_field::TreeTitle},      {5, "MbAbout", site_field::InfoTitle},
    {6, "NSWhats", site_field::WhatsNewTitle}, {7, "NSColumnT", site_field::ColumnTitle},
    {8, "NSLinkV", site_field::LinkListTitle}, {9, "NSNitteiV", site_field::ScheduleTitle},
    {10, "NSGyoujiV", site_field::EventsTitle}, {11, "NsAnkenV", site_field::ProjectsTitle},
    {12, "NsBBS-ST", site_field::FirstBoardName}, {13, "NSBBS-JS", site_field::FirstBoardName + 2},
    {14, "NSBBS-I", site_field::FirstBoardName + 4}, {15, "NSBBS-G", site_field::FirstBoardName + 6},
    {16, "NSBBS-M", site_field::FirstBoardName + 8}, {17, "NsKiji", site_field::FirstBoardName + 10},
};

const KindRow* FindKind(int kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

// Text for XML: the reserved characters as entities (the quote too, for attribute values) and
// control characters dropped, so that no record can break the document. A lead byte without its
// second byte becomes 0xFD, which the feed's UTF-8 has as U+FFFD, so that it never joins the
// byte after a dropped one.
std::string XmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, step; (step = foundation::CharSize(text, i)) != 0; i += step) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    if (step == 2) out.append(text, i, 2);
    else if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (u < 0x20 || u == 0x7F) continue;
    else if (foundation::IsLeadByte(u)) out += '\xFD';
    else out += c;
  }
  return out;
}

// "yyyy/mm/dd hh:nn:ss" (the time, or its seconds, may be missing) as the fields of a date;
// false when the text is no date.
bool ReadDateTime(const std::string& text, platform::LocalTime& t) {
  t = platform::LocalTime{};
  std::string s = foundation::jTrim(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, n = 0;
  int got = std::sscanf(s.c_str(), "%d/%d/%d%n", &y, &mo, &d, &n);
  if (got != 3) return false;
  std::string rest = s.substr(static_cast<size_t>(n));
  if (!rest.empty()) {
    int m = 0;
    int parts = std::sscanf(rest.c_str(), " %d:%d%n", &h, &mi, &m);
    if (parts != 2) return false;
    std::string tail = rest.substr(static_cast<size_t>(m));
    if (!tail.empty()) {
      int k = 0;
      if (std::sscanf(tail.c_str(), ":%d%n", &se, &k) != 1 || static_cast<size_t>(k) != tail.size())
        return false;
    }
  }
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59)
    return false;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = se;
  return true;
}

}  // namespace

// Japan time, whatever zone the server is set to: the service and its members are in Japan, and
// the dates of a site's records are written in Japan time without a zone, so the feed states
// that offset rather than the server's. The time of writing (platform::Now) is the server's
// local time: a server of the service runs on Japan time (TZ=Asia/Tokyo) for its records too.
std::string W3CDate(const platform::LocalTime& t) {
  return foundation::Format("%4.4d-%2.2d-%2.2dT%2.2d:%2.2d:%2.2d+09:00", t.year, t.month, t.day,
                            t.hour, t.minute, t.second);
}

void AddRssLine(const std::string& line, std::string& text) {
  text += line;
  text += platform::kCrLf;
}

bool HenshuuDispparm(OmbraneRun& r, int kind, const std::string& key, const std::string& dataName,
                     std::string& subject, std::string& parameter) {
  r.LogF(".HenshuuDispparm[%d]", kind);
  const KindRow* row = FindKind(kind);
  if (row == nullptr) return false;
  if (kind == 5) parameter.clear();
  else if (kind == 17) parameter = "&Val=DATA!" + dataName;
  else parameter = "&Init=CALL&SYSKEY=" + key;
  subject = r.ArSite[row->subjectField];
  r.Log("subj:" + subject);
  return true;
}

void WriteRSSHeader(OmbraneRun& r, const std::string& feedName, std::string& text) {
  AddRssLine("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", text);
  AddRssLine("<rdf:RDF", text);
  AddRssLine("xmlns=\"http://purl.org/rss/1.0/\"", text);
  AddRssLine("xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"", text);
  AddRssLine("xmlns:dc=\"http://purl.org/dc/elements/1.1/\"", text);
  AddRssLine("xml:lang=\"ja\">", text);
  AddRssLine("<channel rdf:about=\"" +
                 XmlText("http://" + r.host + "/Usr/" + r.curUser + "/HTML/" + feedName) + "\">",
             text);
  using namespace site_field;
  AddRssLine("<title>" + XmlText(foundation::TagDelete(r.ArSite[Heading])) + "</title>", text);
  // Feed readers follow the channel's link: only an address of a safe scheme is given.
  AddRssLine("<link>" + XmlText(foundation::SafeAddress(r.ArSite[StartUrl])) + "</link>", text);
  AddRssLine("<description>" + XmlText(foundation::TagDelete(r.ArSite[AboutText])) +
                 "</description>",
             text);
  AddRssLine("<dc:creator>" + XmlText(r.ArSite[AdminNickname]) + "</dc:creator>", text);
  AddRssLine("<dc:rights>" + XmlText(r.rssRights) + "</dc:rights>", text);
  AddRssLine("<dc:date>" + W3CDate(platform::Now()) + "</dc:date>", text);
}

namespace {

// Steps after the channel head: the item sequence, the items, the end of the document.
void WriteRSSItems(const std::vector<const RssItem*>& items, std::string& text) {
  AddRssLine("", text);
  AddRssLine("<items>", text);
  AddRssLine("<rdf:Seq>", text);
  for (const RssItem* item : items)
    AddRssLine("<rdf:li rdf:resource=\"" + XmlText(item->link) + "\"/>", text);
  AddRssLine("  </rdf:Seq>", text);
  AddRssLine(" </items>", text);
  AddRssLine("</channel>", text);
  for (const RssItem* item : items) {
    AddRssLine("<item rdf:about=\"" + XmlText(item->link) + "\">", text);
    AddRssLine("<title>" + XmlText(item->title) + "</title>", text);
    AddRssLine("<description>" + XmlText(item->description) + "</description>", text);
    AddRssLine("<link>" + XmlText(item->link) + "</link>", text);
    AddRssLine("<dc:date>" + item->date + "</dc:date>", text);
    AddRssLine("<dc:subject>" + XmlText(item->subject) + "</dc:subject>", text);
    AddRssLine("<dc:creator>" + XmlText(item->author) + "</dc:creator>", text);
    AddRssLine("</item>", text);
    AddRssLine("", text);
  }
  AddRssLine("", text);
  AddRssLine("</rdf:RDF>", text);
}

// The feed as it is stored: front ends that take the site user from the path ("Zarn.exe") are
// linked without it, and the text goes out in UTF-8 as a browser reads the Shift-JIS text (a
// lone lead byte is the replacement character U+FFFD).
std::string FeedBytes(OmbraneRun& r, std::string text) {
  if (r.arPath[3] == "Zarn.exe") foundation::ReplaceAll("?Parm=ns!", "?", text);
  return platform::Cp932ToUtf8(text);
}

bool ReadItem(OmbraneRun& r, const std::string& line, int count, RssItem& item) {
  std::vector<std::string> f = SplitFields(line);
  std::string kindText = FieldOf(f, 6);
  int kind = foundation::StrToIntDef(foundation::jTrim(kindText), -1);
  std::string subject, parameter;
  // A line of an unknown content kind would link nowhere: it is no item.
  if (!HenshuuDispparm(r, kind, FieldOf(f, 7), FieldOf(f, 8), subject, parameter)) {
    r.LogF("ERROR : %d", count);
    return false;
  }
  item.kind = kind;
  item.key = foundation::CutBytes(FieldOf(f, 7), kKeyWidth);
  item.author = foundation::CutBytes(foundation::TagDelete(FieldOf(f, 2)), kAuthorWidth);
  item.title = foundation::CutBytes(foundation::TagDelete(FieldOf(f, 3)), kTitleWidth);
  item.description = foundation::CutBytes(foundation::TagDelete(FieldOf(f, 4)), kDescriptionWidth);
  item.subject = foundation::CutBytes(subject, kSubjectWidth);
  const KindRow* row = FindKind(kind);
  item.link = foundation::CutBytes(foundation::Format("http://%s%s?Parm=%s!%s%s", r.host.c_str(),
                                                      r.pgmExec.c_str(), r.curUser.c_str(),
                                                      row->entry, parameter.c_str()),
                                   kLinkWidth);
  platform::LocalTime t;
  std::string dateText = FieldOf(f, 5);
  r.Log("ymd..:" + dateText);
  if (!ReadDateTime(dateText, t)) {
    r.Log("ERROR: " + dateText);
    t = platform::LocalTime{1899, 12, 30, 0, 0, 0};
  }
  item.date = W3CDate(t);
  return true;
}

}  // namespace

bool MakeRSSXML(OmbraneRun& r, std::string& message) {
  r.Log(".MakeRSSXML");
  const std::string source = r.DataPath(r.curUser, "Rss.dat");
  const std::string html = r.UserDir(r.curUser) + "/HTML/";
  const std::string feedPath = html + "Rss.xml", boardPath = html + "RssB.xml";
  const bool boardFeed = r.mbSiteRSS == "on";
  r.Log("fname:" + source);
  r.Log("xname:" + feedPath);
  if (boardFeed) r.Log("bname:" + boardPath);
  if (!platform::FileExists(source)) {
    r.Log("RSS データファイル無し");
    return false;
  }
  platform::LocalTime sourceTime, feedTime;
  if (foundation::GetFileDateTime(feedPath, feedTime) &&
      foundation::GetFileDateTime(source, sourceTime) &&
      std::tie(feedTime.year, feedTime.month, feedTime.day, feedTime.hour, feedTime.minute,
               feedTime.second) > std::tie(sourceTime.year, sourceTime.month, sourceTime.day,
                                           sourceTime.hour, sourceTime.minute, sourceTime.second)) {
    message = "RSS(XML)作成済み";
    r.Log(message);
  }
  std::vector<std::string> lines;
  if (!ReadTextLines(r, source, lines)) {
    message = "Cannot Read : " + foundation::EscapeHtml(source);
    return true;
  }
  std::vector<RssItem> items;
  items.reserve(kMaxItems);
  for (const std::string& line : lines) {
    if (static_cast<int>(items.size()) >= kMaxItems) break;
    RssItem item;
    if (ReadItem(r, line, static_cast<int>(items.size()), item)) items.push_back(item);
  }
  std::vector<const RssItem*> mainItems, boardItems;
  for (const RssItem& item : items)
    (boardFeed && item.kind >= kFirstBoardKind ? boardItems : mainItems).push_back(&item);

  std::string head;
  WriteRSSHeader(r, "Rss.xml", head);
  std::string feed = head, boards = head;
  WriteRSSItems(mainItems, feed);
  if (!WriteGenerated(r, feedPath, FeedBytes(r, feed))) {
    message = "Cannot Write : " + foundation::EscapeHtml(feedPath);
    r.Log(message);
    return true;
  }
  if (boardFeed) {
    WriteRSSItems(boardItems, boards);
    if (!WriteGenerated(r, boardPath, FeedBytes(r, boards))) {
      message = "Cannot Write : " + foundation::EscapeHtml(boardPath);
      r.Log(message);
      return true;
    }
  }
  message = "RSS作成完了";
  r.Log(message);
  return true;
}

}  // namespace site_generator
