/*
 * Builds the settings confirmation table for a site record and writes it as the run's result.
 * AddRows reads the record in r.ArSite and appends each row through AddPgmEntryLine, which puts
 * the caller's program address in place of "$PGMENTRY" and adds the line to r.glListPage. The
 * table's own markup goes in as template text, while record values go in as PageValue text, so
 * RenderPage escapes them where they sit. DisplayList reads the sample sites first and returns
 * false before adding any row if that fails.
 */
#include "site_generator/SiteConfirm.h"

#include <exception>

#include "foundation/FilledText.h"
#include "foundation/PageContext.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgCommon.h"
#include "site_generator/MenuBuffer.h"
#include "site_generator/SiteFields.h"
#include "site_generator/SiteRegisters.h"
#include "site_generator/SiteTables.h"

namespace site_generator {
namespace {

// Shown in place of the administrator password and of each group key's password, so neither stored
// value reaches the table.
constexpr const char* kMask = "********";

using foundation::Built;
using foundation::FilledText;
using foundation::PageValue;

// A line of the table around one value: the table's own text before and after it, the value
// (a link with the site key, a record's setting) between them.
FilledText Around(const std::string& before, const FilledText& value, const std::string& after) {
  return Built(before) + value + Built(after);
}

// Link to front-end page MkSite<page> of user "dm" carrying the site key as "SiteNo!<key>"; for
// example, page 12 gives MkSite12. The caller opens the anchor in the text before it and closes it
// with "</a>" in the text after.
FilledText Link(const OmbraneRun& r, int page, const std::string& siteKey) {
  return PageHref(r, "dm", foundation::Format("MkSite%d", page),
                  "&Val=SiteNo!" + PageValue::Text(siteKey));
}

// A value cell; the record's values are shown as the text they are.
FilledText Cell(const std::string& value) {
  return Around("<td bgcolor=\"white\" colspan=2>", FilledText() + PageValue::Text(value), "</td></tr>");
}

void AddRows(OmbraneRun& r, const std::string& siteKey) {
  auto& A = r.ArSite;
  AddPgmEntryLine(r, "</Font>");
  AddPgmEntryLine(r, "<Table border=1 bgcolor=LightCyan style=\"FONT-SIZE:100%\">");

  // A type number from 1 to arSiteType.size()-1 shows that entry's name. Any other value shows the
  // stored field as it is, such as a model site user.
  int type = ToNumber(A[site_field::SiteType], 0);
  std::string typeName = A[site_field::SiteType];
  if (type > 0 && type < static_cast<int>(r.arSiteType.size())) typeName = r.arSiteType[type].name;
  AddPgmEntryLine(r, Around("<tr><th rowspan=3 width=90>", Link(r, 12, siteKey), "サイトのタイプ</a></th>"));
  AddPgmEntryLine(r, "<td width=100>サイトタイプ</td>");
  AddPgmEntryLine(r, Cell(typeName));

  // Empty title fields take the site name in r.ArSite itself, not only in the table.
  if (A[site_field::PageTitle].empty()) A[site_field::PageTitle] = A[site_field::SiteName];
  if (A[site_field::Heading].empty()) A[site_field::Heading] = A[site_field::SiteName];
  AddPgmEntryLine(r, "<tr><td>サイト名称</td>");
  AddPgmEntryLine(r, Cell(A[site_field::Heading]));
  AddPgmEntryLine(r, foundation::Format("<tr><td>%s</td>", "サイト説明"));
  AddPgmEntryLine(r, Cell(A[site_field::AboutText]));

  AddPgmEntryLine(r, Around("<tr><th rowspan=5>", Link(r, 20, siteKey), "管理者情報</a></th>"));
  AddPgmEntryLine(r, "<td>管理者名</td>");
  AddPgmEntryLine(r, Cell(A[site_field::AdminNickname]));
  AddPgmEntryLine(r, "<tr><td>パスワード</td>");
  AddPgmEntryLine(r, Cell(kMask));
  AddPgmEntryLine(r, "<tr><td>メールアドレス</td>");
  AddPgmEntryLine(r,
                  Around("<td bgcolor=\"white\"  colspan=2>",
                         FilledText() + PageValue::Text(A[site_field::AdminMail]), "</td></tr>"));
  AddPgmEntryLine(r, "<tr><td>ホームページ</td>");
  AddPgmEntryLine(r, Cell(""));
  AddPgmEntryLine(r, "<tr><td>プロファイル</td>");
  AddPgmEntryLine(r, Cell(""));

  AddPgmEntryLine(r, Around("<tr><th rowspan=3>", Link(r, 50, siteKey),
                            "開始ページ</a></th><td>デザイン</td><td bgcolor=white colspan=2>"));
  r.Log("modelsite:" + A[site_field::ModelSite]);
  r.Log("pattern  :" + A[site_field::ColourPattern]);
  std::string design;
  // A model site of three or more characters, or a pattern that is not a number, means the colours
  // were copied. Otherwise pattern "3" shows kPatternNames[3], and a number outside 1 to 8 shows
  // an empty name.
  if (foundation::jLength(A[site_field::ModelSite]) >= 3 ||
      !IsNumber(A[site_field::ColourPattern])) {
    design = "配色は、モデルサイトをコピー";
  } else {
    int n = ToNumber(A[site_field::ColourPattern], 0);
    design = foundation::Format("配色パターン: %s<br>", (n >= 1 && n <= 8) ? kPatternNames[n] : "");
  }
  r.Log("haishoku : val:" + design);
  AddPgmEntryLine(r, foundation::Format("%s</td></tr>", design.c_str()));
  AddPgmEntryLine(r, "<tr><td>トップメニュー</td>");
  AddPgmEntryLine(
      r, foundation::Format("<td colspan=2 bgcolor=white>%s</td></tr>",
                            A[site_field::TopMenuShown] == "1" ? "表示する" : "表示しない"));
  AddPgmEntryLine(r, "<tr><td>左側メニュー</td>");
  AddPgmEntryLine(
      r, foundation::Format("<td colspan=2 bgcolor=white>%s</td></tr>",
                            A[site_field::LeftMenuShown] == "1" ? "表示する" : "表示しない"));

  std::vector<std::string> keys;
  std::string keyMessage;
  // If the group keys cannot be read, the group row is left out, but DisplayList still closes and
  // writes the table.
  if (!CheckNinshouGroup(r, 1, siteKey, keys, keyMessage)) {
    r.Log("False : " + keyMessage);
    return;
  }
  r.Log("OK(CheckNinshouGroup)");
  AddPgmEntryLine(r, Around("<tr><th rowspan=1>", Link(r, 60, siteKey),
                            "グループ認証</a></th><td>キー、パスワード</td><td bgcolor=white colspan=2>"));
  FilledText text;
  // Only the first field of each key line is shown, in red, followed by the mask.
  for (const std::string& line : keys) {
    text.AppendTemplate("<Font color=red>");
    text.AppendValue(PageValue::Text(SplitFields(line)[0]));
    text.AppendTemplate("</Font>&nbsp;&nbsp;" + Built(kMask) + "<BR>");
  }
  AddPgmEntryLine(r, text);
  AddPgmEntryLine(r, "</td></tr>");
}

}  // namespace

// Takes the text by value because the replacement changes this copy before it is appended.
void AddPgmEntryLine(OmbraneRun& r, FilledText text) {
  // The program's address is the caller's: a value of the link it stands in.
  text.Replace("$PGMENTRY", PageValue::Address(r.arPath[3]));
  r.glListPage.Append(text);
}

// The whole string becomes template text, so it must hold no record value.
void AddPgmEntryLine(OmbraneRun& r, const std::string& text) { AddPgmEntryLine(r, FilledText(Built(text))); }

bool DisplayList(OmbraneRun& r, const std::string& siteKey, std::string& message) {
  r.Log(".DisplayList ");
  if (!ReadSampleSite(r, message)) return false;
  // Rows appended before an exception stay in the page; the table is still closed and written.
  try {
    AddRows(r, siteKey);
  } catch (const std::exception&) {
    r.Log("error");
  }
  AddPgmEntryLine(r, "</table>");
  // The record's values escaped where the table puts them, and the table looked at once more.
  std::vector<std::string> trace;
  // RenderPage fills trace with notes about the rendered table, and each note is logged.
  const std::string table = foundation::RenderPage(r.glListPage, trace);
  for (const std::string& note : trace) r.Log(" (table) " + note);
  r.ResultWriteLine(table);
  r.Log("End(TABLE)");
  return true;
}

}  // namespace site_generator
