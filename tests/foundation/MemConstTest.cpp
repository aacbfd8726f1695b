// The member sites' captions: by content kind, nothing outside the table, CP932 bytes.
#include <gtest/gtest.h>

#include "foundation/MemConst.h"

using namespace foundation;

TEST(MemConst, CaptionsByKind) {
  EXPECT_EQ(std::string(ContentCaption[10]), "掲示板");
  EXPECT_EQ(std::string(ContentCaption[20]), "");  // kinds without a caption
  EXPECT_EQ(std::string(ContentCaption[34]), "メンバー一覧\xA5検索");  // the half-width dot is one byte
  EXPECT_EQ(std::string(MemberFieldCaption[0]), "サイト");
  EXPECT_EQ(std::string(MemberFieldCaption[43]), "メール転送３");
}
