// SplitFieldsOnce gives the fields that taking NextField until nothing is left gives.
#include <gtest/gtest.h>

#include "foundation/FieldSplit.h"
#include "foundation/pgCommon.h"

namespace {

std::vector<std::string> ByNextField(std::string rest, char delimiter) {
  std::vector<std::string> fields;
  while (!rest.empty()) fields.push_back(foundation::NextField(rest, std::string(1, delimiter)));
  return fields;
}

TEST(FieldSplit, SameFieldsAsNextField) {
  const std::pair<std::string, char> cases[] = {
      {"", '\t'},          {"a", '\t'},           {"a\tb\tc", '\t'},   {"a\t", '\t'},
      {"\t\t", '\t'},      {"\ta\t\tb", '\t'},    {"a\x81\tb\tc", '\t'},  // the TAB inside a character
      {"ab\x81", '\t'},    {std::string("a\tb\0c\td", 7), '\t'},          // a zero byte ends the text
      {"1;2;;3;", ';'},    {"\x82\xa0;x", ';'},   {"a,b", ','},
  };
  for (const auto& [text, delimiter] : cases)
    EXPECT_EQ(ByNextField(text, delimiter), foundation::SplitFieldsOnce(text, delimiter)) << text;
}

TEST(FieldSplit, LongLineInOneWalk) {
  std::string line = "k";
  for (int i = 0; i < 300000; ++i) line += "\tv";
  std::vector<std::string> fields = foundation::SplitFieldsOnce(line);
  ASSERT_EQ(300001u, fields.size());
  EXPECT_EQ("k", fields.front());
  EXPECT_EQ("v", fields.back());
}

TEST(FieldSplit, RegisterFieldKeepsTheFieldCount) {
  EXPECT_EQ("plain \x88\xc4\x93\xe0 \x95\x5c", foundation::RegisterField("plain \x88\xc4\x93\xe0 \x95\x5c"));
  const std::string forged = "Title\tsomeone\t1999/01/01\t\tx\tPASS\r\nnext\x01\x1f\x7f" "end";
  const std::string field = foundation::RegisterField(forged);
  EXPECT_EQ("Title someone 1999/01/01  x PASS  next   end", field);
  EXPECT_EQ(3u, foundation::SplitFields("k\t" + field + "\tz").size());
  // The stored line-break mark stays; either of its bytes alone is a control like any other.
  EXPECT_EQ("a\x0C\x0B" "b c d", foundation::RegisterField("a\x0C\x0B" "b\x0B" "c\x0C" "d"));
  EXPECT_EQ("k\ta b\t\tc", foundation::RegisterRecord({"k", "a\tb", "", "c"}));
  EXPECT_EQ("", foundation::RegisterRecord({}));
}

}  // namespace

