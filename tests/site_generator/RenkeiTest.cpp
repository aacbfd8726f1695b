// Reposting into the threads of linked sites, as Ombrane does after a site-news command: two
// linked sites, a thread each, with their menus and member registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class Renkei : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir{"renkei"};
  std::string root = testsupport::MakeInstallation(dir);

  void SetUp() override {
    ASSERT_EQ(0, Run("dm", "CM_GEN").exitCode);
    WriteFile(root + "/Log/Log.Out", "");
    for (const char* site : {"ls0001", "ls0002"}) {
      std::string data = root + "/User/" + std::string(site) + "/Data/";
      testsupport::MakeDirs(data);
      WriteFile(data + "Members.dat", "0001\tpostman\tpw-link\tm@example.jp\t\t5\r\n");
    }
    // ls0001: one row that level 5 may post to (0: everyone) and one it may not (3).
    WriteFile(root + "/User/ls0001/Data/TopMenu.dat",
              "01\tお知らせ\tnews\t\t\t\t\t0\t\r\n02\t役員会\tnews\t\t\t\t\t3\t\r\n");
    WriteFile(root + "/User/ls0001/Data/Topics.dat", "0041\t前の記事\t誰か\t2026/11/01 10:00:00\t\t本文\t\t\t\t\t\t\t\r\n");
    WriteFile(root + "/User/ls0002/Data/TopMenu.dat", "01\t近況\twhatsnew\t\t\t\t\t9\t\r\n");
    WriteFile(root + "/User/ns0012/Data/Renkei.dat",
              // fields 1-15: 3 site, 4 nickname, 5 password, 6-8 news, 9-11 What's new, 12-14 columns
              "1\t\tls0001\tpostman\tpw-link\ton\tnews\tTopics\t\t\t\t\t\t\t\r\n"
              "2\t\tls0002\tpostman\tpw-link\ton\twhatsnew\tBoard\ton\twhatsnew\tOther\t\t\t\t\r\n"
              "3\t\t../dm\tpostman\tpw-link\ton\tnews\tTopics\t\t\t\t\t\t\t\r\n"
              "4\t\tls0002\tpostman\tpw-link\t\t\t\ton\twhatsnew\tOther\t\t\t\t\r\n");
    WriteFile(root + "/tmp/FOut.sys", "04\t春の集い\r\n07\t四月に開きます。\r\n");
  }
  testsupport::RunResult Run(const std::string& site, const std::string& command) {
    return testsupport::RunProgram(testsupport::ProgramPath("Ombrane"),
                                   {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", site, command,
                                    "ns0012", "127.0.0.1"});
  }
  std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::string text = ReadFile(path), line;
    for (size_t p = 0, e; p < text.size(); p = e + 2) {
      e = text.find("\r\n", p);
      if (e == std::string::npos) break;
      out.push_back(text.substr(p, e - p));
    }
    return out;
  }
};

std::string Field(const std::string& line, int n) {
  size_t p = 0;
  for (int i = 1; i < n; ++i) p = line.find('\t', p) + 1;
  return line.substr(p, line.find('\t', p) - p);
}

TEST_F(Renkei, SiteNewsIsPostedIntoEachLinkedThreadTheMemberMayWriteTo) {
  ASSERT_EQ(0, Run("ns0012", "UpSite18").exitCode);
  EXPECT_EQ("OK(PGM)\r\n\r\n", ReadFile(root + "/tmp/Dummy.sys"));
  // Newest first: the thread's highest number was 0041; the level-3 row posted nothing.
  std::vector<std::string> topics = Lines(root + "/User/ls0001/Data/Topics.dat");
  ASSERT_EQ(2u, topics.size());
  EXPECT_EQ("0042", Field(topics[0], 1));
  EXPECT_EQ("春の集い", Field(topics[0], 2));
  EXPECT_EQ("postman", Field(topics[0], 3));
  EXPECT_EQ(19u, Field(topics[0], 4).size());  // yyyy/mm/dd hh:nn:ss
  EXPECT_EQ("四月に開きます。", Field(topics[0], 6));
  EXPECT_EQ("", Field(topics[0], 7));  // the password stays with the account, not the article
  EXPECT_EQ(12, std::count(topics[0].begin(), topics[0].end(), '\t'));
  // A thread that does not exist yet starts at 0001; the What's-new-only link did not post.
  std::vector<std::string> board = Lines(root + "/User/ls0002/Data/Board.dat");
  ASSERT_EQ(1u, board.size());
  EXPECT_EQ("0001", Field(board[0], 1));
  EXPECT_FALSE(testsupport::Exists(root + "/User/ls0002/Data/Other.dat"));
  // A site name that leaves its folder posts nothing anywhere.
  EXPECT_FALSE(testsupport::Exists(root + "/User/dm/Data/Topics.dat"));
  EXPECT_EQ(std::string::npos, ReadFile(root + "/Log/Ombrane.log").find("pw-link"));
}

// A poster's TAB, line end or other control character stays inside its field: the article keeps
// its twelve fields, so no posted text becomes the name, the date or the password of the record.
// The register's own line-break mark stays in the body.
TEST_F(Renkei, PostedTextStaysInsideItsFields) {
  const std::string forged = "Title\tsomeone\t1999/01/01\t\tx\tPASS";
  const std::string shown = "Title someone 1999/01/01  x PASS";
  WriteFile(root + "/User/ns0012/Data/Renkei.dat",
            "1\t\tls0002\tpostman\tpw-link\ton\twhatsnew\tNews\ton\twhatsnew\tWhats\ton\twhatsnew\tCols\t\r\n");
  struct Case {
    const char* command;
    std::string parm, thread, title, name, body;
  } cases[] = {
      {"UpSite18", "04\t" + forged + "\r\n07\tbody\x01\tand\x7f" "more\r\n", "News", shown, "postman",
       "body  and more"},
      {"Whats", "04\tname\t2\r\n07\t" + forged + "\r\n08\tline\x0C\x0B" "next\tx\x0B\r\n", "Whats", shown, "name 2",
       "line\x0C\x0B" "next x "},
      {"UpColumn", "04\t\tlead\r\n07\t" + forged + "\r\n08\t\t\t\t\r\n", "Cols", shown, " lead", "   "},
  };
  for (const Case& c : cases) {
    WriteFile(root + "/tmp/FOut.sys", c.parm);
    ASSERT_EQ(0, Run("ns0012", c.command).exitCode) << c.command;
    std::vector<std::string> posts = Lines(root + "/User/ls0002/Data/" + c.thread + ".dat");
    ASSERT_EQ(1u, posts.size()) << c.command;
    const std::string& post = posts[0];
    EXPECT_EQ(12, std::count(post.begin(), post.end(), '\t')) << c.command;
    EXPECT_EQ("0001", Field(post, 1)) << c.command;
    EXPECT_BYTES_EQ(c.title, Field(post, 2)) << c.command;
    EXPECT_BYTES_EQ(c.name, Field(post, 3)) << c.command;
    EXPECT_EQ(19u, Field(post, 4).size()) << c.command;
    EXPECT_BYTES_EQ(c.body, Field(post, 6)) << c.command;
    EXPECT_EQ("", Field(post, 7)) << c.command;
  }
}

TEST_F(Renkei, WhatsNewWithoutItsBodyPostsNothing) {
  // What's new takes name 4, title 7 and body 8: without a body there is no article.
  ASSERT_EQ(0, Run("ns0012", "Whats").exitCode);
  EXPECT_FALSE(testsupport::Exists(root + "/User/ls0002/Data/Other.dat"));
}

TEST_F(Renkei, ConcurrentPostsDrawDistinctNumbers) {
  // The writers queue up for the thread's lock. Its waits keep their real length: a waiter is
  // woken when the lock is let go, and six writers on a busy machine cannot outlast them.
  std::vector<testsupport::RunningProgram> children;
  for (int i = 0; i < 6; ++i)
    children.push_back(testsupport::StartProgram(
        testsupport::ProgramPath("Ombrane"),
        {root + "/tmp/Dummy" + std::to_string(i) + ".sys", root + "/tmp/FOut.sys", "ns0012",
         "UpSite18", "ns0012", "127.0.0.1"},
        std::string(), {"SUITE_TIME_SCALE=1"}));
  for (auto& child : children) EXPECT_EQ(0, testsupport::WaitProgram(child));
  std::vector<std::string> board = Lines(root + "/User/ls0002/Data/Board.dat");
  ASSERT_EQ(6u, board.size());
  for (size_t i = 0; i < board.size(); ++i)
    EXPECT_EQ(std::string("000") + std::to_string(6 - i), Field(board[i], 1));
}

TEST_F(Renkei, FiveDigitNumbersForTheFrontEndThatUsesThem) {
  std::string setup = ReadFile(root + "/Home/vk/SetupX.dat");
  size_t p = setup.find("PGM\t");
  ASSERT_NE(p, std::string::npos);
  setup.replace(p, setup.find("\r\n", p) - p, "PGM\tKelm.exe");
  WriteFile(root + "/Home/vk/SetupX.dat", setup);
  ASSERT_EQ(0, Run("ns0012", "UpSite18").exitCode);
  EXPECT_EQ("00001", Field(Lines(root + "/User/ls0002/Data/Board.dat")[0], 1));
}

TEST_F(Renkei, APipeOrDeviceAtItsFilesIsRefusedAtOnce) {
  // The settings, the parameter file, the link list, a linked site's menu, member register and
  // thread, and the trace log, each a named pipe or a link to /dev/zero in turn: the post ends
  // within a second of its usual time. Without its settings the command answers NG and writes
  // nothing. The reposting follows the command's answer and only logs its failures: the command
  // still answers OK, the trace names the refused file and the link it belongs to posts nothing
  // (another link's thread may get its post). The trace log is best-effort.
  const std::string program = testsupport::ProgramPath("Ombrane");
  const std::vector<std::string> args = {root + "/tmp/Dummy.sys", root + "/tmp/FOut.sys", "ns0012",
                                         "UpSite18", "ns0012", "127.0.0.1"};
  long long usual = 0;
  ASSERT_EQ(0, testsupport::TimedRun(program, args, usual, "", 20000).exitCode);
  const std::string ok = "OK(PGM)\r\n\r\n";
  ASSERT_EQ(ok, ReadFile(root + "/tmp/Dummy.sys"));
  struct Place {
    const char* file;
    const char* answer;  // the answer's beginning
    bool othersMay;      // ls0002's thread may get its post
  };
  const Place places[] = {
      {"Home/vk/SetupX.dat", "<!----- NG(PGM) ----->\r\nCannot Read : ", false},
      {"tmp/FOut.sys", "OK(PGM)", false},
      {"User/ns0012/Data/Renkei.dat", "OK(PGM)", false},
      {"User/ls0001/Data/TopMenu.dat", "OK(PGM)", true},
      {"User/ls0001/Data/Members.dat", "OK(PGM)", true},
      {"User/ls0001/Data/Topics.dat", "OK(PGM)", true},
      {"Log/Ombrane.log", "OK(PGM)", true},
  };
  for (const Place& place : places) {
    for (const char* kind : testsupport::kNonRegularKinds) {
      SCOPED_TRACE(std::string(place.file) + " " + kind);
      const bool traced = std::string(place.file) != "Log/Ombrane.log";
      if (traced) WriteFile(root + "/Log/Ombrane.log", "");
      testsupport::Snapshot before = testsupport::TakeSnapshot(root);
      long long ms = 0;
      testsupport::RunResult run;
      {
        testsupport::NonRegularAt at(root + "/" + place.file, kind);
        ASSERT_TRUE(at.ok());
        run = testsupport::TimedRun(program, args, ms, "", 20000);
      }
      EXPECT_EQ(0, run.exitCode) << run.out;
      EXPECT_LT(ms, usual + 1000) << "the run waited";
      const std::string now = ReadFile(root + "/tmp/Dummy.sys");
      EXPECT_EQ(0u, now.rfind(place.answer, 0)) << now;
      if (traced) {
        EXPECT_NE(std::string::npos, ReadFile(root + "/Log/Ombrane.log")
                                         .find("Cannot Read : " + root + "/" + place.file));
      }
      testsupport::Snapshot after = testsupport::TakeSnapshot(root);
      for (testsupport::Snapshot* s : {&before, &after}) s->erase("/tmp/Dummy.sys");
      if (!traced) {  // the usual work without a trace
        EXPECT_NE(before["/User/ls0001/Data/Topics.dat"], after["/User/ls0001/Data/Topics.dat"]);
        continue;
      }
      if (place.othersMay) {
        for (testsupport::Snapshot* s : {&before, &after}) s->erase("/User/ls0002/Data/Board.dat");
      }
      EXPECT_TRUE(before == after) << "a file was written";
    }
  }
}

}  // namespace
