// The member sites' captions: by content kind, nothing outside the table, CP932 bytes.
#include <gtest/gtest.h>

#include "foundation/MemConst.h"

using namespace foundation;

TEST(MemConst, CaptionsByKind) {
  EXPECT_EQ(ContentCaptionOf(10), "掲示板");
  EXPECT_EQ(ContentCaptionOf(99), "");
  EXPECT_EQ(ContentCaptionOf(-1), "");
  EXPECT_EQ(ContentCaptionOf(20), "");  // kinds without a caption
  EXPECT_EQ(ContentCaptionOf(34), "メンバー一覧\xA5検索");  // the half-width dot is one byte
  EXPECT_EQ(std::string(MemberFieldCaption[0]), "サイト");
  EXPECT_EQ(std::string(MemberFieldCaption[43]), "メール転送３");
}
