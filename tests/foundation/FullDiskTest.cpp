// A register change on a full disk: the change fails with its message, the register stays byte
// for byte and no temporary is left; once there is room again, the next change is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/Format.h"

#include "foundation/pgCommon.h"
#include "foundation/pgTextDB.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

TEST(RegisterOnAFullDisk, FailsWithItsMessageAndLeavesTheRegister) {
  testsupport::ScratchDir dir;
  testsupport::MakeDirs(dir / "Data");
  const std::string reg = dir / "Data/Members.dat";
  std::string before;
  for (int i = 1; i <= 60; ++i) before += foundation::Format("%4.4d\tmember%d\tpw\tm%d@example.jp\r\n", i, i, i);
  ASSERT_TRUE(testsupport::WriteFile(reg, before));
  SKIP_UNLESS_ROOT("mounting a file system");
  testsupport::SmallFolder data(dir / "Data", 256);
  ASSERT_TRUE(data.ok()) << data.error();
  ASSERT_TRUE(data.Fill());
  foundation::TextSlots slots;
  foundation::TextDB db(slots);
  db.SetTextDBCount(1);
  std::string message;
  ASSERT_TRUE(db.InitialTextDB(1, 1, 1, reg, message)) << message;
  const std::string line = "0061\tmember61\tpw\tm61@example.jp";
  EXPECT_FALSE(db.UpdateTextDB(1, foundation::kDbAdd, 0, "0061", line, message));
  EXPECT_EQ("Cannot Write " + reg, message);
  EXPECT_BYTES_EQ(before, testsupport::ReadFile(reg));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir / "Data")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".filler", "Members.dat"}), names);
  data.MakeRoom();
  ASSERT_TRUE(db.UpdateTextDB(1, foundation::kDbAdd, 0, "0061", line, message)) << message;
  EXPECT_BYTES_EQ(before + line + "\r\n", testsupport::ReadFile(reg));
}
