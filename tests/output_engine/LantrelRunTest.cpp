// Lantrel run as the front end runs it: in <root>/Home/vk with 18 arguments, on a scratch copy
// of the sample installation. Each outcome of a run is compared byte for byte with its
// expected output file (CP932; "@ROOT@" stands for the scratch root).
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "foundation/pgCommon.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The README's run of the sample definition, argument by argument (index 1 to 18).
std::vector<std::string> SampleArgs() {
  return {"/vk/Ulvard.exe", "dm", "Data", "Kokuchi", "tmp/Kokuchi.htm", "Kokuchi.dat", "Kokuchi",
          "", "", "-1", "", "0", "880", "-0", "-0", "KEY=", "", ""};
}

// The golden file tests/output_engine/expected/<name>, the installation's root written @ROOT@.
#define EXPECT_EXPECTED(name, root, actual) \
  EXPECT_GOLDEN("tests/output_engine/expected/" + std::string(name), (actual), \
                testsupport::Placeholders{{"@ROOT@", (root)}})

struct Installation {
  testsupport::ScratchDir dir{"lantrel"};
  std::string root = testsupport::MakeInstallation(dir);
  std::string Run(const std::vector<std::string>& args, int exitCode = 0) {
    auto result = testsupport::RunProgram(testsupport::ProgramPath("Lantrel"), args,
                                          root + "/Home/vk");
    EXPECT_EQ(exitCode, result.exitCode) << result.out;
    return result.out;
  }
  std::string Log() const { return ReadFile(root + "/Log/Lantrel.log"); }
};

// A definition of n items, each with a grid column.
std::string DefinitionOf(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "001\tLabel\t\tx\t\t\t200\t1\t1\r\n";
  return text;
}

struct Outcome {
  const char* name;
  std::map<int, std::string> args;  // changes to the sample's arguments
  std::function<void(Installation&)> prepare;
  const char* expected;  // nullptr: no output file may appear
  const char* logText;   // a line the log must hold
};

TEST(LantrelRun, OutcomesOfARun) {
  const Outcome outcomes[] = {
      {"argument 5 empty", {{5, ""}}, nullptr, nullptr, "パラメータが指定されていません"},
      {"output file leaves the root", {{5, "../escape.htm"}}, nullptr, nullptr,
       "ERROR OpenOutFile:"},
      {"entry file missing", {{7, "Nothing"}}, nullptr, "lantrel_entry_missing.htm",
       "EntryFile:"},
      {"site user not a plain name", {{2, "../dm"}}, nullptr, "lantrel_user_not_plain.htm",
       "EntryFile:"},
      {"definition missing", {{4, "Nothing"}}, nullptr, "lantrel_definition_missing.htm",
       "(Brevant)Nothing"},
      {"definition of 800 items", {{4, "Long"}},
       [](Installation& in) {
         WriteFile(in.root + "/User/dm/Entry/Long.ext", DefinitionOf(800));
       },
       "lantrel_definition_too_long.htm", "MAX Item Over"},
      {"data file missing, no message item", {{6, "None.dat"}, {4, "Plain"}},
       [](Installation& in) {
         WriteFile(in.root + "/User/dm/Entry/Plain.ext", DefinitionOf(3));
       },
       "lantrel_data_missing.htm", "Not Found "},
      {"data file missing, message items", {{6, "None.dat"}}, nullptr,
       "lantrel_data_missing_notice.htm", "Not Found "},
      {"data file leaves the data folder", {{6, "../Entry/Kokuchi.ext"}}, nullptr,
       "lantrel_data_missing_notice.htm", "Not Found "},
      {"success on an empty data file", {{4, "Plain"}, {6, "Empty.dat"}},
       [](Installation& in) {
         WriteFile(in.root + "/User/dm/Entry/Plain.ext", DefinitionOf(3));
         WriteFile(in.root + "/User/dm/Data/Empty.dat", "");
       },
       "lantrel_success.htm", "  Normal End"},
  };
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.name);
    Installation in;
    if (o.prepare) o.prepare(in);
    std::vector<std::string> args = SampleArgs();
    for (const auto& [n, value] : o.args) args[n - 1] = value;
    in.Run(args);
    std::string out = in.root + "/tmp/Kokuchi.htm";
    if (o.expected == nullptr) {
      EXPECT_FALSE(testsupport::Exists(out));
      EXPECT_FALSE(testsupport::Exists(in.root + "/escape.htm"));
    } else {
      EXPECT_EXPECTED(o.expected, in.root, ReadFile(out));
    }
    std::string log = in.Log();
    EXPECT_NE(std::string::npos, log.find(o.logText)) << testsupport::DescribeDifference("", log);
    EXPECT_NE(std::string::npos, log.find("ログ終了"));
  }
}

TEST(LantrelRun, NoArgumentsWritesNothing) {
  Installation in;
  in.Run({});
  std::string log = in.Log();
  for (int n = 1; n <= 18; ++n)
    EXPECT_NE(std::string::npos, log.find("Parm[" + std::to_string(n) + "]:\r\n")) << n;
  EXPECT_NE(std::string::npos, log.find("パラメータが指定されていません"));
  EXPECT_TRUE(platform::ListDir(in.root + "/tmp", "*.htm").empty());
}

TEST(LantrelRun, BusyFilesAreWaitedForThenReported) {
  {  // The output file is held by another writer through every attempt: it is not touched.
    Installation in;
    platform::TextFile holder;
    ASSERT_TRUE(holder.Open(in.root + "/tmp/Kokuchi.htm", platform::OpenMode::Rewrite));
    holder.Write("old");
    holder.Flush();
    in.Run(SampleArgs());
    EXPECT_EQ("old", ReadFile(in.root + "/tmp/Kokuchi.htm"));
    EXPECT_NE(std::string::npos,
              in.Log().find("ERROR OpenOutFile:ファイル Ｂｕｓｙ Ｔｒｙ Ａｇａｉｎ! : "));
  }
  {  // The definition is being rewritten by another process through every attempt.
    Installation in;
    std::string def = in.root + "/User/dm/Entry/Kokuchi.ext";
    std::string bytes = ReadFile(def);
    platform::TextFile holder;
    ASSERT_TRUE(holder.Open(def, platform::OpenMode::Rewrite));
    holder.Write(bytes);
    holder.Flush();
    in.Run(SampleArgs());
    EXPECT_EXPECTED("lantrel_definition_busy.htm", in.root,
                    ReadFile(in.root + "/tmp/Kokuchi.htm"));
  }
  {  // The entry file (argument 7) is busy while the definition (argument 4) can be read.
    Installation in;
    std::string entry = in.root + "/User/dm/Entry/Kokuchi.ext";
    testsupport::WriteFile(in.root + "/User/dm/Entry/Plain.ext", DefinitionOf(3));
    std::string bytes = ReadFile(entry);
    platform::TextFile holder;
    ASSERT_TRUE(holder.Open(entry, platform::OpenMode::Rewrite));
    holder.Write(bytes);
    holder.Flush();
    std::vector<std::string> args = SampleArgs();
    args[3] = "Plain";
    in.Run(args);
    EXPECT_EXPECTED("lantrel_entry_text_busy.htm", in.root,
                    ReadFile(in.root + "/tmp/Kokuchi.htm"));
  }
}

TEST(LantrelRun, SuccessfulFragmentEndsInOneCrLf) {
  Installation in;
  in.Run(SampleArgs());
  std::string out = ReadFile(in.root + "/tmp/Kokuchi.htm");
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ("\r\n", out.substr(out.size() - 2));
  // Lines end in a lone CR; an LF stands only in the CR LF that opens a control tag.
  for (size_t at = out.find('\n'); at + 1 < out.size(); at = out.find('\n', at + 1)) {
    EXPECT_EQ('\r', out[at - 1]) << at;
    EXPECT_EQ('<', out[at + 1]) << at;
  }
  // The sample's notice list shows every notice.
  EXPECT_EXPECTED("kokuchi_sample.htm", in.root, out);
  std::string log = in.Log();
  EXPECT_NE(std::string::npos, log.find("glCount=8"));
  EXPECT_NE(std::string::npos, log.find("  Normal End"));
}

TEST(LantrelRun, WithoutSettingsARelativeOutputFileIsNotWritten) {
  // No settings: the root is empty, so a relative output file would land at the top of the
  // file system. Nothing is written there, nor anywhere else.
  Installation in;
  ASSERT_TRUE(platform::RemoveFile(in.root + "/Home/vk/SetupX.dat"));
  std::string name = "tmp/" + platform::BaseName(in.dir.path()) + ".htm";
  std::vector<std::string> args = SampleArgs();
  args[4] = name;
  // Started as root it knows no installation, so no owner whose powers to take: it refuses.
  const std::string out = in.Run(args, geteuid() == 0 ? 1 : 0);
  if (geteuid() == 0) {
    EXPECT_EQ(u8"Lantrel: root では実行できません: インストール先のフォルダが分かりません\n", out);
  }
  EXPECT_FALSE(testsupport::Exists("/" + name));
  EXPECT_FALSE(testsupport::Exists(in.root + "/" + name));
}

TEST(LantrelRun, AbsoluteOutputFileIsUsedAsGiven) {
  Installation in;
  std::vector<std::string> args = SampleArgs();
  args[4] = in.dir / "elsewhere.htm";
  in.Run(args);
  std::string out = ReadFile(in.dir / "elsewhere.htm");
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ("\r\n", out.substr(out.size() - 2));
  EXPECT_FALSE(testsupport::Exists(in.root + "/tmp/Kokuchi.htm"));
}

}  // namespace
