// The sites' RSS feeds as Ombrane writes them when a command loads a site record, read back by a
// real feed parser and a real XML checker.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Format.h"
#include "platform/Encoding.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class RssFeed : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"rss"};
  std::string root = testsupport::MakeInstallation(dir);
  std::string data = root + "/User/ns0012/Data/";
  std::string html = root + "/User/ns0012/HTML/";

  // A generated site whose item list is the model site's sample list.
  void SetUp() override {
    Run("CM_GEN");
    WriteFile(data + "Rss.dat", ReadFile(root + "/User/dm/Data/Rss.dat"));
  }
  void Run(const std::string& command) {
    auto result = testsupport::RunProgram(
        testsupport::ProgramPath("Ombrane"),
        {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "dm", command, "ns0012", "127.0.0.1"});
    ASSERT_EQ(0, result.exitCode) << result.out;
  }
  // LIST loads the site record, which rebuilds the site's feeds.
  void Load() { Run("LIST"); }
  void BoardFeed(bool on) {
    for (const char* site : {"dm", "ns0012"}) {
      std::string path = root + "/User/" + std::string(site) + "/Data/MbSite.dat";
      std::string mb = ReadFile(path);
      size_t p = mb.find("0009\t");
      ASSERT_NE(p, std::string::npos);
      mb.replace(p, 5, on ? "0009\ton" : "0009\t");
      WriteFile(path, mb);
    }
  }
  // Runs python on the feed; prints what the script prints.
  std::string Python(const std::string& script, const std::string& file) {
    auto r = testsupport::RunProgram("/usr/bin/python3", {"-c", script, file});
    EXPECT_EQ(0, r.exitCode) << r.out;
    return r.out;
  }
  std::string XmlLint(const std::string& file) {
    auto r = testsupport::RunProgram("/usr/bin/xmllint", {"--noout", file});
    return r.exitCode == 0 ? std::string("ok") : r.out;
  }
};

const char* kTitles =
    "import sys, feedparser\n"
    "d = feedparser.parse(sys.argv[1])\n"
    "assert not d.bozo, d.bozo_exception\n"
    "print(d.feed.title)\n"
    "for e in d.entries: print(e.title + '|' + e.link + '|' + e.get('updated', '') + '|' + "
    "e.get('author', '') + '|' + (e.tags[0].term if e.get('tags') else '') + '|' + e.get('summary', ''))\n";

std::string Utf8(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }

TEST_F(RssFeed, SampleSiteFeedParsesWithItsJapaneseTexts) {
  Load();
  const std::string feed = html + "Rss.xml";
  ASSERT_TRUE(testsupport::Exists(feed));
  EXPECT_EQ("ok", XmlLint(feed));
  std::string out = Python(kTitles, feed);
  // The channel is titled with the heading of the loaded record; items keep their source order.
  EXPECT_NE(out.find(Utf8("さくら会の新しいお知らせ|http://")), std::string::npos) << out;
  EXPECT_NE(out.find(Utf8("コラム：桜と&の話|")), std::string::npos) << out;
  EXPECT_NE(out.find(Utf8("|2026-12-01T10:30:00+09:00|事務局|更新情報|春の集いを四月に開きます。")),
            std::string::npos)
      << out;
  std::string bytes = ReadFile(feed);
  EXPECT_NE(bytes.find("!NSWhats&amp;Init=CALL&amp;SYSKEY=0012\"/>"), std::string::npos);
  EXPECT_NE(bytes.find("<item rdf:about=\"http://"), std::string::npos);
  EXPECT_NE(bytes.find("!NsKiji&amp;Val=DATA!Haru</link>"), std::string::npos);
  EXPECT_EQ(bytes.find('\x0C'), std::string::npos);
  EXPECT_EQ(0u, bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<rdf:RDF\r\n"));
  EXPECT_FALSE(testsupport::Exists(html + "RssB.xml"));  // the site keeps its boards in one feed
}

TEST_F(RssFeed, BoardsGoToTheirOwnFeedAndFifteenItemsAtMost) {
  BoardFeed(true);
  std::string text;
  for (int i = 1; i <= 20; ++i) {
    int kind = i % 3 == 0 ? 6 : 12 + i % 6;  // 10 board items among the first 15
    text += foundation::Format("%4.4d\t著者\t題%d\t本文\t2026/12/%2.2d 08:00:00\t%d\t%4.4d\t\r\n", i, i,
                               i, kind, i);
  }
  WriteFile(data + "Rss.dat", text);
  Load();
  const char* count =
      "import sys, feedparser\n"
      "d = feedparser.parse(sys.argv[1])\n"
      "assert not d.bozo, d.bozo_exception\n"
      "print(len(d.entries))\n";
  EXPECT_EQ("5\n", Python(count, html + "Rss.xml"));
  EXPECT_EQ("10\n", Python(count, html + "RssB.xml"));
  EXPECT_EQ("ok", XmlLint(html + "RssB.xml"));
  std::string boards = ReadFile(html + "RssB.xml");
  EXPECT_NE(boards.find("<channel rdf:about=\"http://"), std::string::npos);
  EXPECT_NE(boards.find("/HTML/Rss.xml\">"), std::string::npos);  // names Rss.xml, as the main one
  EXPECT_EQ(boards.find(Utf8("題16")), std::string::npos);        // past the fifteenth item
}

TEST_F(RssFeed, RecordTextCannotBreakTheDocument) {
  // Markup in a title is removed, a "<" written as text and control characters dropped; a date
  // that is no date is written as the zero date; long texts are cut between characters; an empty
  // kind is no item.
  std::string longTitle;
  for (int i = 0; i < 40; ++i) longTitle += "桜";
  std::string text =
      "0001\tA<i>B</i>\tx < y & \"z\"\x01\x0B end\tdesc\tnot a date\t6\t00\"12\t\r\n"
      "0002\t著者\t" + longTitle + "\tdesc\t2026/02/30 00:00:00\t8\t0002\t\r\n"
      "0003\t著者\tno kind\tdesc\t2026/12/01 00:00:00\t\t0003\t\r\n";
  WriteFile(data + "Rss.dat", text);
  Load();
  const std::string feed = html + "Rss.xml";
  EXPECT_EQ("ok", XmlLint(feed));
  std::string out = Python(kTitles, feed);
  EXPECT_NE(out.find("x < y & \"z\" end|"), std::string::npos) << out;
  EXPECT_NE(out.find("|1899-12-30T00:00:00+09:00|AB|"), std::string::npos) << out;
  // 51 bytes hold 25 double-byte characters.
  std::string cut;
  for (int i = 0; i < 25; ++i) cut += "桜";
  EXPECT_NE(out.find(Utf8(cut) + "|"), std::string::npos) << out;
  EXPECT_EQ(out.find("no kind"), std::string::npos) << out;
  EXPECT_NE(ReadFile(feed).find("SYSKEY=00&quot;12\"/>"), std::string::npos);
}

// A lead byte that no second byte follows reads in a browser as the replacement character, and
// the byte after it as itself: the feed says the same in UTF-8, at the ends of a text too.
// (A "<" after it starts no tag that the markup removal takes away: "a<" has no tag name.)
TEST_F(RssFeed, ALoneLeadByteIsTheReplacementCharacter) {
  struct Case {
    std::string title, shown;
  };
  std::vector<Case> cases;
  const std::string fffd = "\xEF\xBF\xBD";
  for (const std::string lead : {"\x81", "\x9F", "\xE0", "\xFC"}) {
    cases.push_back({"a" + lead + "'b" + lead + "\"c" + lead + "&d" + lead + ">e" + lead,
                     "a" + fffd + "'b" + fffd + "\"c" + fffd + "&d" + fffd + ">e" + fffd});
    cases.push_back({"a" + lead + "<", "a" + fffd + "<"});
  }
  // Before DEL, a control byte or a tag, which the feed drops: the lead byte still reads as the
  // replacement character and does not take the byte after the dropped one (a feed holds 15).
  for (const std::string lead : {"\x81", "\xE0"}) {
    cases.push_back({"x" + lead + "\x7f" "A", "x" + fffd + "A"});
    cases.push_back({"x" + lead + "\x01" "B", "x" + fffd + "B"});
  }
  cases.push_back({"x\x9F<b>C</b>", "x" + fffd + "C"});
  // Bytes that begin no character, and a lead byte first.
  cases.push_back({"\xA0x\xFDy\xFF", fffd + "x" + fffd + "y" + fffd});
  cases.push_back({"\x81'x", fffd + "'x"});
  std::string text;
  for (size_t i = 0; i < cases.size(); ++i)
    text += foundation::Format("%4.4zu\tx\x81\t%s\tdesc\t2026/12/01 08:00:00\t6\t%4.4zu\t\r\n", i,
                               cases[i].title.c_str(), i);
  WriteFile(data + "Rss.dat", text);
  Load();
  const std::string feed = html + "Rss.xml";
  EXPECT_EQ("ok", XmlLint(feed));
  std::string out = Python(kTitles, feed);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_NE(out.find("\n" + cases[i].shown + "|http://"), std::string::npos) << i << "\n" << out;
  EXPECT_NE(out.find("|x\xEF\xBF\xBD|"), std::string::npos) << out;
  EXPECT_EQ(out.find('?'), out.find("?Parm=")) << out;
}

TEST_F(RssFeed, EmptyListGivesACompleteDocumentAndNoListGivesNone) {
  WriteFile(data + "Rss.dat", "");
  Load();
  EXPECT_EQ("ok", XmlLint(html + "Rss.xml"));
  std::string bytes = ReadFile(html + "Rss.xml");
  EXPECT_NE(bytes.find("<rdf:Seq>\r\n  </rdf:Seq>\r\n </items>\r\n</channel>\r\n\r\n</rdf:RDF>\r\n"),
            std::string::npos);
  std::remove((data + "Rss.dat").c_str());
  std::remove((html + "Rss.xml").c_str());
  Load();
  EXPECT_FALSE(testsupport::Exists(html + "Rss.xml"));
}

TEST_F(RssFeed, FrontEndWithoutSiteUserInThePathGetsShortLinks) {
  std::string setup = ReadFile(root + "/Home/vk/SetupX.dat");
  WriteFile(root + "/Home/vk/SetupX.dat", setup + "PGM\tZarn.exe\r\n");
  WriteFile(data + "Rss.dat", "0001\t著者\t題\t本文\t2026/12/01 08:00:00\t6\t0012\t\r\n");
  Load();
  std::string bytes = ReadFile(html + "Rss.xml");
  EXPECT_EQ(bytes.find("?Parm=ns!"), std::string::npos);
}

}  // namespace
