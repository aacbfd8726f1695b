// The start of every program: the process becomes non-dumpable (no core file, no attachment).
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include "platform/ProgramStart.h"

TEST(ProgramStart, TheProcessIsNoLongerDumpable) {
  ASSERT_EQ(1, prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
  EXPECT_TRUE(platform::ProgramStart());
  EXPECT_EQ(0, prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
}
