// Lantrel run as a process on the sample's product list (Shohin): pages from the start, the
// middle and the end of the data file, a keyword filter, hidden items, a record-list file (read
// and deleted) and an expansion record, each compared byte for byte with its expected CP932 file.
// And on a small sales list (tests/output_engine/sites/uriage): a header row of sort links in its
// own colour, record rows in the table format of the entry, a sum row of quantities and amounts
// (amounts of 1,000 and more included), the page-footer label and button, the next-page control
// and the key range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;

// Arguments 1 to 18 of a first page of a list (the definition, data file and output named so).
std::vector<std::string> ListArgs(const std::string& list = "Shohin") {
  return {"/cgi/front", "dm", "", list, "tmp/" + list + ".htm", list + ".dat", list, "", "",
          "", "", "0", "", "-0", "-0", "", "", ""};
}

struct Page {
  const char* name;
  std::map<int, std::string> args;  // changes to the first page's arguments
  const char* expected;
};

// Runs each page of the list and compares its output with the page's golden file.
template <size_t N>
void RunPages(const std::string& root, const std::string& list, const Page (&pages)[N]) {
  for (const Page& page : pages) {
    std::vector<std::string> args = ListArgs(list);
    for (const auto& change : page.args) args[change.first - 1] = change.second;
    const std::string out = root + "/tmp/" + list + ".htm";
    std::remove(out.c_str());
    auto result =
        testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
    EXPECT_EQ(0, result.exitCode) << page.name;
    EXPECT_GOLDEN(std::string("tests/output_engine/expected/") + page.expected, ReadFile(out))
        << page.name;
  }
}

TEST(RecordListRun, PagesOfTheSampleList) {
  const Page pages[] = {
      {"first page", {}, "shohin_first.htm"},
      {"middle page", {{12, "141"}}, "shohin_middle.htm"},
      {"last page", {{12, "291"}}, "shohin_last.htm"},
      {"keyword", {{14, "ソフト版"}}, "shohin_keyword.htm"},
      {"hidden items", {{18, "h=9;10"}}, "shohin_hidden.htm"},
      {"expansion record", {{3, "User/dm/Data"}, {4, "Shohin;0005"}}, "shohin_expand.htm"},
  };
  testsupport::ScratchDir dir("records");
  RunPages(testsupport::MakeInstallation(dir), "Shohin", pages);
}

TEST(RecordListRun, APipeOrDeviceAsTheDataFileIsRefusedAtOnce) {
  testsupport::ScratchDir dir("records");
  const std::string root = testsupport::MakeInstallation(dir);
  const std::string out = root + "/tmp/Shohin.htm";
  const auto timed = [&](long long& ms) {
    std::remove(out.c_str());
    return testsupport::TimedRun(testsupport::ProgramPath("Lantrel"), ListArgs(), ms,
                                 root + "/Home/vk");
  };
  long long usual = 0;
  ASSERT_EQ(0, timed(usual).exitCode);
  const std::string page = ReadFile(out);
  for (const char* kind : testsupport::kNonRegularKinds) {
    SCOPED_TRACE(kind);
    long long ms = 0;
    testsupport::RunResult run;
    {
      testsupport::NonRegularAt place(root + "/User/dm/Data/Shohin.dat", kind);
      ASSERT_TRUE(place.ok());
      run = timed(ms);
    }
    EXPECT_EQ(0, run.exitCode) << run.out;
    EXPECT_LT(ms, usual + 1000) << "the run waited";
    const std::string now = ReadFile(out);
    EXPECT_NE(page, now);
    EXPECT_NE(std::string::npos, now.find("Shohin.dat")) << "the page names the data file:\n" << now.substr(now.size() > 600 ? now.size() - 600 : 0);
  }
}

TEST(RecordListRun, APipeOrDeviceAtItsOtherFilesIsRefusedAtOnce) {
  // The entry definition (form and entry text), the settings, the record-list file and the trace
  // log, each a named pipe or a link to /dev/zero in turn: the run ends within a second of its
  // usual time, writes no file but its page, and the page is the error of the file. The trace
  // log is best-effort: the usual page without a trace. Without its settings the run has no
  // root for its page: it writes none (run as root, it is refused for want of its installation).
  testsupport::ScratchDir dir("records");
  const std::string root = testsupport::MakeInstallation(dir);
  const std::string out = root + "/tmp/Shohin.htm", rec = root + "/tmp/rec.sys";
  std::vector<std::string> args = ListArgs();
  args[14] = "tmp/rec.sys";
  const auto timed = [&](long long& ms) {
    std::remove(out.c_str());
    return testsupport::TimedRun(testsupport::ProgramPath("Lantrel"), args, ms, root + "/Home/vk",
                                 20000);
  };
  long long usual = 0;
  testsupport::WriteFile(rec, "REC:8-0003\ton\r\n");
  ASSERT_EQ(0, timed(usual).exitCode);
  const std::string page = ReadFile(out);
  struct Place {
    const char* file;
    std::string answer;  // the page's beginning; empty: the usual page
    bool pageWritten = true;
  };
  const Place places[] = {
      // A definition that is there and cannot be read: its error names it, no busy file.
      {"User/dm/Entry/Shohin.ext",
       "(Brevant)ShohinERROR ReadFormEntry Cannot Read : " + root + "/User/dm/Entry/Shohin.ext"},
      {"Home/vk/SetupX.dat", "", false},
      {"tmp/rec.sys", "<font color=red><b>Cannot Read : tmp/rec.sys</b></font>\r\n"},
      {"Log/Lantrel.log", ""},
  };
  for (const Place& place : places) {
    for (const char* kind : testsupport::kNonRegularKinds) {
      SCOPED_TRACE(std::string(place.file) + " " + kind);
      testsupport::WriteFile(rec, "REC:8-0003\ton\r\n");
      std::remove(out.c_str());
      const testsupport::Snapshot before = testsupport::TakeSnapshot(root);
      long long ms = 0;
      testsupport::RunResult run;
      {
        testsupport::NonRegularAt at(root + "/" + place.file, kind);
        ASSERT_TRUE(at.ok());
        run = timed(ms);
      }
      EXPECT_TRUE(run.exitCode == 0 || (!place.pageWritten && geteuid() == 0 && run.exitCode == 1))
          << run.out;
      EXPECT_LT(ms, usual + 1000) << "the run waited";
      testsupport::Snapshot after = testsupport::TakeSnapshot(root);
      EXPECT_EQ(place.pageWritten, after.erase("/tmp/Shohin.htm") == 1);
      for (const auto& [path, bytes] : after) {
        auto was = before.find(path);
        EXPECT_TRUE(was != before.end() && was->second == bytes) << path << " was written";
      }
      if (!place.pageWritten) continue;
      const std::string now = ReadFile(out);
      if (place.answer.empty()) EXPECT_BYTES_EQ(page, now);
      else EXPECT_EQ(0u, now.rfind(place.answer, 0)) << now.substr(0, 300);
    }
  }
}

TEST(RecordListRun, PagesOfASalesListWithHeaderAndSums) {
  const Page pages[] = {
      // Three records: the page is full, so the next-page control and page footer follow.
      {"first page", {}, "uriage_first.htm"},
      // The two records left: their own totals, no next-page control.
      {"last page", {{12, "4"}}, "uriage_last.htm"},
      // A keyword that only the last record holds.
      {"keyword", {{14, "なし"}}, "uriage_keyword.htm"},
  };
  testsupport::ScratchDir dir("records");
  std::string root = testsupport::MakeInstallation(dir);
  for (const char* name : {"Entry/Uriage.ext", "Data/Uriage.dat"}) {
    std::string file = std::string(name).substr(std::string(name).find('/') + 1);
    ASSERT_TRUE(testsupport::WriteFile(
        root + "/User/dm/" + name,
        ReadFile(testsupport::SourcePath("tests/output_engine/sites/uriage/" + file))));
  }
  RunPages(root, "Uriage", pages);
}

// The sample's input form (Nyuryoku): a record list whose records show every item type: text,
// label, a selection from an option data file and one from its Option items, a radio group,
// a check box (ticked for the second record by the record-list file), memo, image, output and
// button.
TEST(RecordListRun, InputFormWithEveryItemType) {
  testsupport::ScratchDir dir("records");
  std::string root = testsupport::MakeInstallation(dir);
  testsupport::WriteFile(root + "/tmp/rec.sys", "REC:16-0002\ton\r\n");
  std::vector<std::string> args = ListArgs("Nyuryoku");
  args[14] = "tmp/rec.sys";
  auto result =
      testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
  EXPECT_EQ(0, result.exitCode);
  EXPECT_GOLDEN("tests/output_engine/expected/nyuryoku_form.htm",
                ReadFile(root + "/tmp/Nyuryoku.htm"));
}

TEST(RecordListRun, RecordListFileIsReadAndDeleted) {
  testsupport::ScratchDir dir("records");
  std::string root = testsupport::MakeInstallation(dir);
  testsupport::WriteFile(root + "/tmp/rec.sys", "REC:8-0003\ton\r\n");
  std::vector<std::string> args = ListArgs();
  args[14] = "tmp/rec.sys";
  auto result =
      testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
  EXPECT_EQ(0, result.exitCode);
  EXPECT_FALSE(testsupport::Exists(root + "/tmp/rec.sys"));
  EXPECT_GOLDEN("tests/output_engine/expected/shohin_first.htm", ReadFile(root + "/tmp/Shohin.htm"));
}

TEST(RecordListRun, PageSizeWithoutItem820NorKsIsThirty) {
  testsupport::ScratchDir dir("records");
  std::string root = testsupport::MakeInstallation(dir);
  // The sample form sets its page size with an item 820 (20): without it the default holds.
  const std::string form = root + "/User/dm/Entry/Shohin.ext";
  std::string bytes = ReadFile(form);
  const std::string item820 = "001\tSystem\t\t20\t\t\t820\t";
  ASSERT_EQ(0u, bytes.find(item820));
  bytes.replace(0, item820.size(), "001\tSystem\t\t20\t\t\t\t");
  testsupport::WriteFile(form, bytes);
  auto result =
      testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), ListArgs(), root + "/Home/vk");
  EXPECT_EQ(0, result.exitCode);
  std::string page = ReadFile(root + "/tmp/Shohin.htm");
  size_t records = 0;
  for (size_t p = 0; (p = page.find("<div class=rec>", p)) != std::string::npos; ++p) ++records;
  EXPECT_EQ(30u, records);  // of the 300 records of the data file
}

TEST(RecordListRun, MissingExpansionKeyIsShownAsText) {
  testsupport::ScratchDir dir("records");
  std::string root = testsupport::MakeInstallation(dir);
  std::vector<std::string> args = ListArgs();
  args[2] = "User/dm/Data";
  args[3] = "Shohin;<script>alert(1)</script>";
  auto result =
      testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
  EXPECT_EQ(0, result.exitCode);
  std::string page = ReadFile(root + "/tmp/Shohin.htm");
  EXPECT_NE(page.find("データが見つかりません : </b></font> &lt;script&gt;alert(1)&lt;/script&gt;"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos);
}

// Runs a first page of the form over the data file of the site dm; the trace it wrote.
std::string TraceOfList(const std::string& root, const std::string& form, const std::string& data) {
  std::vector<std::string> args = ListArgs();
  args[3] = form, args[5] = data, args[6] = form;
  auto result =
      testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args, root + "/Home/vk");
  EXPECT_EQ(0, result.exitCode) << form << " " << data;
  return ReadFile(root + "/Log/Lantrel.log");
}

TEST(RecordListRun, TracesNameRecordsByKey) {
  testsupport::ScratchDir dir("records");
  std::string root = testsupport::MakeInstallation(dir);
  // A member list whose second and third fields are passwords: the trace may show the key, not
  // the line, and the password inputs above the grid (by variable and by field number) are
  // written without their values reaching the trace.
  testsupport::WriteFile(root + "/User/dm/Entry/Pw.ext",
                         "001\tText\t\t%id\t4\t\t\t1\t1\t\t%id\r\n"
                         "002\tPassword\t\t%pw\t4\t\t53\t1\t2\t\t%pw\r\n"
                         "003\tText\t\t%pw2\t4\t\t53\tTOP\t1\t\t%pw2\r\n"
                         "004\tText\t\t%2\t4\t\t51\tTOP\t1\r\n");
  testsupport::WriteFile(root + "/User/dm/Data/Pw.dat", "0001\tsecret-word\tsecond-word\r\n");
  std::string log = TraceOfList(root, "Pw", "Pw.dat");
  EXPECT_NE(std::string::npos, log.find("0001"));
  EXPECT_EQ(std::string::npos, log.find("secret-word"));
  EXPECT_EQ(std::string::npos, log.find("second-word"));
  std::string page = ReadFile(root + "/tmp/Shohin.htm");
  EXPECT_NE(std::string::npos, page.find("type=password Name=\"REC:3-0001\" Value=\"second-word\""));
  EXPECT_NE(std::string::npos, page.find("Name=\"REC:4-0001\" Value=\"secret-word\""));

  // The sample's group-key form holds no item that the item count takes in (no row, no
  // column), so its Password item lies beyond the counted items: over the member site's group
  // keys, and over the same lines under a name that tells nothing of passwords, the trace shows
  // none of them. A Text item and a label that take the password field of a member register
  // trace it masked as well, also in the escaped form the label shows.
  testsupport::WriteFile(root + "/User/dm/Entry/Mem.ext",
                         "001\tText\t\t%id\t4\t\t\t1\t1\t\t%id\r\n"
                         "002\tText\t\t%nick\t4\t\t\t1\t2\t\t%nick\r\n"
                         "003\tText\t\t%pass\t4\t\t\t1\t3\t\t%pass\r\n"
                         "004\tLabel\t\t<b>%pass</b>\t4\t\t\t1\t4\r\n");
  testsupport::WriteFile(root + "/User/dm/Data/Members.dat",
                         "0001\tyamada\tsecret-word\r\n0002\tsuzuki\tsecond-word<&\"\r\n");
  testsupport::WriteFile(root + "/User/dm/Data/Keys.dat",
                         ReadFile(root + "/User/dm/Data/ns0012NsData.dat"));
  const struct {
    const char* form;
    const char* data;
    const char* password;  // as typed, the first characters of its escaped forms too
    const char* masked;  // the trace line of the password's field
  } cases[] = {{"NsData", "ns0012NsData.dat", "pw-sakura1", "arData[2]:***"},
               {"NsData", "Keys.dat", "pw-sakura1", "arData[2]:***"},
               {"Mem", "Members.dat", "secret-word", "arData[3]:***"},
               {"Mem", "Members.dat", "second-word", "arData[3]:***"}};
  for (const auto& c : cases) {
    const std::string trace = TraceOfList(root, c.form, c.data);
    EXPECT_NE(std::string::npos, trace.find(c.masked)) << c.data;
    EXPECT_EQ(std::string::npos, trace.find(c.password)) << c.data;
  }
}

}  // namespace
