// Japanese-era dates: the first and last days of every era, 令和 included.
#include <gtest/gtest.h>

#include "output_engine/Zekdate.h"

using output_engine::TZekDate;

// Each row gives an era, year, month and day and the status Convert must return for that date.
TEST(Zekdate, StatusOfEachCase) {
  struct Case {
    int era, year, month, day, status;
  } cases[] = {
      {1, 1, 1, 1, 1},    {1, 45, 7, 30, 1},  {1, 45, 7, 31, 7},  {1, 46, 1, 1, 7},
      {2, 1, 1, 1, 1},    {2, 15, 12, 25, 1}, {2, 15, 12, 26, 7},
      {3, 1, 1, 1, 1},    {3, 64, 1, 7, 1},   {3, 64, 1, 8, 7},   {3, 64, 2, 1, 7},
      {4, 1, 1, 1, 1},    {4, 31, 4, 30, 1},  {4, 31, 5, 1, 7},   {4, 99, 12, 31, 7},
      {5, 1, 5, 1, 1},    {5, 1, 1, 1, 1},    {5, 99, 12, 31, 1}, {5, 100, 1, 1, 7},
      {4, 12, 2, 29, 1},  {1, 33, 2, 29, 5},  {5, 6, 2, 29, 1},   {5, 7, 2, 29, 5},
      {6, 1, 1, 1, 2},    {0, 1, 1, 1, 2},    {4, 0, 1, 1, 3},    {4, 1, 13, 1, 4},
      {4, 1, 0, 1, 4},    {4, 1, 1, 0, 5},    {4, 1, 4, 31, 5},
  };
  for (const Case& c : cases) {
    // A fresh object per case, so no field set by an earlier Convert can sway the next one.
    TZekDate z;
    // The streamed numbers name the failing date in the failure message.
    EXPECT_EQ(z.Convert(c.era, c.year, c.month, c.day), c.status)
        << c.era << " " << c.year << "." << c.month << "." << c.day;
  }
}

TEST(Zekdate, GregorianYears) {
  struct Case {
    // Rows {4, 31, 2019} and {5, 1, 2019} reach the same Gregorian year from two eras.
    int era, year, gregorian;
  } cases[] = {{1, 1, 1868}, {2, 1, 1912}, {3, 1, 1926}, {4, 1, 1989}, {4, 31, 2019}, {5, 1, 2019},
               {5, 8, 2026}};
  for (const Case& c : cases) {
    TZekDate z;
    // Only seireki is checked here, not the returned status.
    z.Convert(c.era, c.year, 1, 1);
    EXPECT_EQ(z.seireki, c.gregorian) << c.era << " " << c.year;
  }
  TZekDate z;
  // Era 7 is outside the table, so it returns 2, as eras 6 and 0 do above.
  EXPECT_EQ(z.Convert(7, 1, 1, 1), 2);
  EXPECT_EQ(z.era, 0);  // the other fields stay as they were
}
