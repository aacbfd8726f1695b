// The calendar model (month layout by weekday start, leap years, day clamping) and the calendar
// items written from it for a fixed clock and a small tree of day files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RecordKit.h"
#include "output_engine/CalendarItems.h"
#include "output_engine/KvCalendar.h"
#include "platform/FaultSeam.h"
#include "support/TestSupport.h"

namespace {

using output_engine::KvCalendar;

std::string Row(const KvCalendar& cal, int row) {
  std::string out;
  for (int c = 0; c < 7; ++c) out += (c ? "," : "") + cal.CellText(c, row);
  return out;
}

// The calendar of a day: the model always starts on today's date.
KvCalendar CalendarOn(int year, int month, int day) {
  platform::SetNowHook([=] {
    platform::LocalTime t;
    t.year = year, t.month = month, t.day = day;
    return t;
  });
  KvCalendar cal;
  platform::SetNowHook(nullptr);
  return cal;
}

TEST(KvCalendar, MonthLayoutByFirstWeekday) {
  struct Case {
    int year, month;
    const char* row1;
    const char* lastRow;  // row 6
  };
  const Case cases[] = {
      {2024, 9, "1,2,3,4,5,6,7", ",,,,,,"},    // the 1st is a Sunday
      {2024, 5, ",,,1,2,3,4", ",,,,,,"},      // a Wednesday
      {2025, 3, ",,,,,,1", "30,31,,,,,"},     // a Saturday: 31 days reach row 6
      {2024, 3, ",,,,,1,2", "31,,,,,,"},      // a Friday
      {2026, 2, "1,2,3,4,5,6,7", ",,,,,,"},   // 28 days from a Sunday: rows 5 and 6 empty
  };
  for (const Case& c : cases) {
    for (int day : {1, 15, KvCalendar::DaysPerMonth(c.year, c.month)}) {
      KvCalendar cal = CalendarOn(c.year, c.month, day);
      EXPECT_EQ(c.year, cal.Year());
      EXPECT_EQ(c.month, cal.Month());
      EXPECT_EQ(day, cal.Day());
      EXPECT_EQ(c.row1, Row(cal, 1)) << c.year << "/" << c.month << "/" << day;
      EXPECT_EQ(c.lastRow, Row(cal, 6)) << c.year << "/" << c.month << "/" << day;
    }
  }
  EXPECT_EQ("日,月,火,水,木,金,土", Row(CalendarOn(2024, 3, 5), 0));
}

TEST(KvCalendar, LeapYears) {
  EXPECT_EQ(29, KvCalendar::DaysPerMonth(2000, 2));
  EXPECT_EQ(28, KvCalendar::DaysPerMonth(1900, 2));
  EXPECT_EQ(29, KvCalendar::DaysPerMonth(2004, 2));
  EXPECT_EQ(28, KvCalendar::DaysPerMonth(2023, 2));
  EXPECT_EQ(",,,,,,", Row(CalendarOn(2024, 2, 29), 6));
  EXPECT_EQ("25,26,27,28,29,,", Row(CalendarOn(2024, 2, 29), 5));
  EXPECT_EQ("26,27,28,,,,", Row(CalendarOn(2023, 2, 28), 5));
}

// A run of the sample's site user on 2024-03-05 with day files on the 5th and the 12th.
class CalendarItems : public ::testing::Test {
 protected:
  recordkit::FixedClock clock;
  testsupport::ScratchDir dir{"calendar"};
  output_engine::LantrelRun run;

  void SetUp() override {
    run.dataDir = dir.path();
    run.ROOT = dir.path();
    run.pgm_entry = "/vk/Ulvard.exe";
    run.siteUser = "dm";
    testsupport::MakeDirs(dir / "2024/03");
    testsupport::WriteFile(dir / "2024/03/05.htm", "x");
    testsupport::WriteFile(dir / "2024/03/12.htm", "x");
  }
  std::string Calendar(const std::vector<std::string>& items, int index) {
    recordkit::SetItems(run, items);
    std::string html;
    EXPECT_TRUE(recordkit::WriteCalendar(run, index, run.arForm[index][output_engine::FM_VALUE], html));
    return html;
  }
};

TEST_F(CalendarItems, GridLinksTheDaysThatHaveADayFile) {
  run.calHeaderColor = "#CCCCFF";
  std::string html = Calendar({"Text\t\t\t10\t10\t311\t1\t1\t\t%Date",
                               "Label\t#FFFFEE\tDate\t\t\t340\t2\t1\t\tx\tday.htm?d=$CALENDAR"},
                              2);
  EXPECT_GOLDEN("tests/output_engine/expected/calendar_grid.htm", html);
  EXPECT_NE(html.find("<Input Type=Hidden Name=\"CALYMD\" Value=\"2024/3/5\">"), std::string::npos);
  // Today in bold, linked (it has a day file); the 6th has none and is plain text.
  EXPECT_NE(html.find("<a href=\"/vk/Ulvard.exe?Parm=dm!day.htm?d=2024/03/05\" "
                      "onClick=\"forms[0].elements['Text:1'].value='2024/3/5'\" ><font color=#000000>"
                      "<b>5</b></font></a>"),
            std::string::npos);
  EXPECT_NE(html.find("<td><font color=#000000>6</font></Td>"), std::string::npos);
}

TEST_F(CalendarItems, GridWithoutDayFilesLinksEveryDay) {
  std::string html = Calendar({"Label\t\tDate\t\t\t340\t1\t1\t\t\t"}, 1);
  EXPECT_NE(html.find("<a href=\"javaScript:;\" onClick=\"forms[0].elements[''].value='2024/3/6'\" >"
                      "<font color=#000000>6</font></a>"),
            std::string::npos);
  EXPECT_NE(html.find("<Table bgcolor=\"#FFFFFF\" border=0 cellpadding=2><TBODY ALIGN=LEFT>"), std::string::npos);
}

TEST_F(CalendarItems, ListFormShowsTheMonthListCutAtCharacters) {
  testsupport::WriteFile(dir / ".dat",
                         "0007\t2024/03/05\t春の\t集いのお知らせです\t駅前に集合してください\r\n"
                         "0008\t2024/04/05\t四月\t\t\r\n");
  std::string html =
      Calendar({"Label\t\tNSGyoujiV\t10\t200\t340\t1\t1\t#LIST\t\t"}, 1);
  EXPECT_GOLDEN("tests/output_engine/expected/calendar_list.htm", html);
  // 10 bytes of "春の 集いのお知らせです" end between characters; the 4th of April is not listed.
  EXPECT_NE(html.find("<td><a href=\"/vk/Ulvard.exe?Parm=dm!NSGyoujiV&Init=CALL&SYSKEY=0007\">春の 集い</a>"
                      "</td><td>駅前に集合</td></tr></tr>"),
            std::string::npos);
  EXPECT_EQ(html.find("四月"), std::string::npos);
  // The list moved the model over every day; it is back on today for what follows.
  EXPECT_EQ(5, run.CalendarModel->Day());
}

TEST_F(CalendarItems, SelectionOffersTheDaysThatHaveASelectionFile) {
  testsupport::WriteFile(dir / "Sel20240305.dat", "a\tb\tc\r\n");
  testsupport::WriteFile(dir / "Sel20240331.dat", "x\ty\r\n");
  testsupport::WriteFile(dir / "Sel20240312.dat", "only\r\n");  // no field 2: no option
  recordkit::SetItems(run, {"Select\t\tSel\t\t2\t340\t1\t1\t\t\t"});
  run.glItemText.clear();
  EXPECT_TRUE(output_engine::SelectCalendar(run, 1));
  EXPECT_EQ("<Option Value=\"20240305\"  SELECTED>&nbsp;5 b\r\n<Option Value=\"20240331\" >31 y\r\n</SELECT>",
            run.glItemText);
  // A value that is no plain name names no file.
  testsupport::MakeDirs(dir / "x");
  testsupport::WriteFile(dir / "x/20240305.dat", "a\tb\r\n");
  recordkit::SetItems(run, {"Select\t\t../x/\t\t2\t340\t1\t1\t\t\t"});
  run.glItemText.clear();
  EXPECT_TRUE(output_engine::SelectCalendar(run, 1));
  EXPECT_EQ("</SELECT>", run.glItemText);
  // A field number above 20 is refused in the page.
  recordkit::SetItems(run, {"Select\t\tSel\t\t21\t340\t1\t1\t\t\t"});
  EXPECT_FALSE(output_engine::SelectCalendar(run, 1));
  EXPECT_NE(run.OutBuf.find("不正な FieldNo "), std::string::npos);
}

TEST_F(CalendarItems, AListOrDayFileThatCannotBeReadShowsItsErrorAndNoList) {
  testsupport::WriteFile(dir / ".dat", "0007\t2024/03/05\t春の\t集い\t駅前\r\n");
  testsupport::WriteFile(dir / "Sel20240305.dat", "a\tb\r\n");
  const std::string error = "<font color=red><b>Cannot Read : ";
  for (const char* fault : {"read", "fifo"}) {
    SCOPED_TRACE(fault);
    for (const std::string& file : {std::string(".dat"), std::string("Sel20240305.dat")}) {
      SCOPED_TRACE(file);
      run.OutBuf.clear();
      run.glItemText = "before";
      std::unique_ptr<testsupport::NonRegularAt> at;
      if (std::string(fault) == "fifo") at = std::make_unique<testsupport::NonRegularAt>(dir / file, "fifo");
      else platform::FailNth(platform::FaultStep::Read, 1);
      if (file == ".dat") {
        // The month list: no table, the error in the item's place.
        EXPECT_EQ("", Calendar({"Label\t\tNSGyoujiV\t10\t200\t340\t1\t1\t#LIST\t\t"}, 1));
        EXPECT_EQ("before" + error + (dir / file) + "</b></font>", run.glItemText);
      } else {
        // A day of the selection: no options, the error before the control.
        recordkit::SetItems(run, {"Select\t\tSel\t\t2\t340\t1\t1\t\t\t"});
        EXPECT_FALSE(output_engine::SelectCalendar(run, 1));
        EXPECT_EQ("before", run.glItemText);
        EXPECT_EQ(error + (dir / file) + "</b></font>\r", run.OutBuf);
      }
      platform::FailNth(platform::FaultStep::Read, 0);
    }
  }
}

}  // namespace
