// Folder search with Windows search semantics, the file list with dates, digit grouping.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"
#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/FileSearch.h"

using namespace output_engine;
using Lines = std::vector<std::string>;

namespace {

class FileSearchTest : public ::testing::Test {
 protected:
  // Builds Data with .dat files in two letter cases, a .txt file, files in nested folders and in
  // the hidden folder .h, and a link back to Data.
  void SetUp() override {
    data = dir / "Data";
    for (const char* f : {"a.dat", "B.DAT", "c.txt", "sub1/x.dat", "sub1/deep/w.dat", "sub2/y.dat",
                          ".h/z.dat"}) {
      // Creates each file's parent folders first, sub1/deep included, since WriteFile only writes
      // the file.
      testsupport::MakeDirs(std::filesystem::path(data + "/" + f).parent_path().string());
      testsupport::WriteFile(data + "/" + f, "x\r\n");
    }
    // A link back up the tree: followed, it would make the search endless.
    std::filesystem::create_directory_symlink(data, data + "/loop");
  }
  // Passes the extension count as ext.size() and checks that the count SearchFiles reports equals
  // the lines it returned. The count is handed back through countOut when that pointer is given.
  Lines Search(bool descend, bool full, const std::string& folder, const Lines& ext,
               const std::string& prefix = "", int* countOut = nullptr) {
    int count = 0;
    FileList list;
    // SearchFiles must return true in every case here, the missing folder below included.
    EXPECT_TRUE(SearchFiles(descend, full, folder, prefix, static_cast<int>(ext.size()), ext,
                            count, list));
    EXPECT_EQ(count, static_cast<int>(list.lines.size()));
    if (countOut) *countOut = count;
    return list.lines;
  }
  testsupport::ScratchDir dir{"filesearch"};
  std::string data;
};

}  // namespace

TEST_F(FileSearchTest, FirstSubfolderRuleAndDescendingEverywhere) {
  // Without descending, the search still enters the first subfolder, sub1, and its deep folder,
  // but not sub2. Descending adds sub2's y.dat. Neither search lists z.dat in .h or follows loop.
  EXPECT_EQ(Search(false, false, data, {".dat"}), (Lines{"a.dat", "B.DAT", "w.dat", "x.dat"}));
  EXPECT_EQ(Search(true, false, data, {".dat"}),
            (Lines{"a.dat", "B.DAT", "w.dat", "x.dat", "y.dat"}));
}

TEST_F(FileSearchTest, CaseInsensitiveWildcardsAndPrefix) {
  const std::string lower = dir / "data";
  // The folder is spelled "data", yet the files are found under "Data". With full set, each line
  // is the folder as given joined with the name.
  EXPECT_EQ(Search(false, true, lower + "/*.DAT", {".dat"}),
            (Lines{lower + "/a.dat", lower + "/B.DAT"}));
  EXPECT_EQ(Search(true, false, data + "/?.d*", {".dat"}), (Lines{"a.dat", "B.DAT"}));
  EXPECT_EQ(Search(true, false, data, {".dat"}, "b"), (Lines{"B.DAT"}));
  EXPECT_EQ(Search(false, false, data, {".*"}), (Lines{"a.dat", "B.DAT", "c.txt", "w.dat", "x.dat"}));
  // Four files match ".dat" and five match ".*", so four of the files appear twice, nine lines in
  // all.
  EXPECT_EQ(Search(false, false, data, {".dat", ".*"}).size(), 9u);  // matched twice, listed twice
  // A missing folder gives no lines and a count of 0 rather than a failed call.
  EXPECT_EQ(Search(false, false, dir / "missing", {".dat"}), Lines{});
}

TEST_F(FileSearchTest, DirectoriesWhenNoExtensionIsGiven) {
  // With no extensions, folder entries, "." and ".." among them, are listed for each folder the
  // search visits.
  EXPECT_EQ(Search(false, false, data + "/*.*", {}),
            (Lines{".", "..", ".h", "loop", "sub1", ".", "..", "deep", ".", "..", "sub2"}));
}

TEST_F(FileSearchTest, SortedListKeepsItsOrder) {
  FileList list;
  list.sorted = true;
  // A sorted list places each added line by comparing without case, so "C" lands after "b".
  for (const char* s : {"b", "C", "a"}) list.Add(s);
  EXPECT_EQ(list.lines, (Lines{"a", "b", "C"}));
}

TEST_F(FileSearchTest, FilesWithTheirDates) {
  // The count is added to, not reset. It starts at 1, and the two matching files, a.dat and B.DAT,
  // bring it to 3.
  int count = 1;
  FileList list;
  ListFilesWithDate(data + "/*.dat", count, list);
  ASSERT_EQ(count, 3);
  platform::LocalTime t;
  ASSERT_TRUE(foundation::GetFileDateTime(data + "/a.dat", t));
  // Each line is the file's local modification time as yyyy/mm/dd hh:mm:ss, a tab, then the full
  // path.
  EXPECT_EQ(list.lines[0], foundation::Format("%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d\t", t.year,
                                              t.month, t.day, t.hour, t.minute, t.second) +
                               data + "/a.dat");
  EXPECT_NE(list.lines[1].find("\t" + data + "/B.DAT"), std::string::npos);
  // A pattern that matches only folders adds no line and leaves the count at 3.
  ListFilesWithDate(data + "/sub*", count, list);  // folders only
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list.lines.size(), 2u);
}

TEST(AddCommas, GroupsTheIntegerDigits) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"123", "123"},          {"1234", "1,234"},          {"123456", "123,456"},
      {"1234567890", "1,234,567,890"}, {"", ""},            {"-1234", "-1,234"},
      {"-123", "-123"},        {"+1234567", "+1,234,567"}, {"1234.5678", "1,234.5678"},
      {"1,234", "1,234"},      {"12a34", "12a34"},          {"abcd", "abcd"},
      {"-", "-"},              {"1234.", "1,234."},         {"12 345", "12 345"},
  };
  // AddCommas groups only the digits before any '.' and keeps a leading sign and the fraction.
  // Text with any other character, or text already grouped, comes back unchanged.
  for (const Case& c : cases) EXPECT_EQ(AddCommas(c.text), c.expected) << c.text;
}
