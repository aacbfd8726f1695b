// The run's lazily made arrays: they answer like a full array of their length, whether an
// element was reached before or not, and a new length forgets what was made.
#include <gtest/gtest.h>

#include <string>

#include "output_engine/LazyArray.h"

namespace {

using output_engine::LazyArray;

TEST(LazyArray, AnswersLikeAFullArray) {
  LazyArray<std::string> texts(801);
  const LazyArray<std::string>& view = texts;
  EXPECT_EQ(801u, texts.size());
  EXPECT_EQ("", view[800]);  // never reached: the fill value
  texts[12] = "twelve";
  texts[3] += "three";
  const struct {
    size_t index;
    const char* text;
  } cases[] = {{0, ""}, {3, "three"}, {11, ""}, {12, "twelve"}, {13, ""}, {800, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, view[c.index]) << c.index;
    EXPECT_EQ(c.text, texts[c.index]) << c.index;
  }
  EXPECT_EQ(801u, texts.size());
  // Elements made earlier keep their place while later ones are made.
  std::string& twelve = texts[12];
  EXPECT_EQ("twelve", twelve);
  texts[700] = "far";
  EXPECT_EQ("twelve", texts[12]);
  EXPECT_EQ("far", view[700]);
}

TEST(LazyArray, AssignGivesANewLengthAndFill) {
  LazyArray<int> numbers;
  EXPECT_EQ(0u, numbers.size());
  numbers.assign(300, 0);
  numbers[9] = -2;
  numbers.assign(5, 7);
  const LazyArray<int>& view = numbers;
  EXPECT_EQ(5u, numbers.size());
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(7, view[k]) << k;
    EXPECT_EQ(7, numbers[k]) << k;
  }
  numbers[2] = 1;
  EXPECT_EQ(7, numbers[1]);
  EXPECT_EQ(1, numbers[2]);
  EXPECT_EQ(7, view[4]);
}

}  // namespace
