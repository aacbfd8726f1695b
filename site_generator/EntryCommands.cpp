/*
 * Runs a site's entry set-up commands (member system, content blocks, new-member sign-up and
 * top-menu rows) on one shared OmbraneRun. Each command loads the site data, then sets curbbsno,
 * curLevel, curExec and curTitle on the run before each BBSSetup or CGIGen call. The member and
 * content commands are driven by fixed tables that map site fields to entry numbers. A failed
 * entry is logged and the loop goes on, and the command's result comes from rebuilding the start
 * page at the end.
 */
#include "site_generator/EntryCommands.h"
#include "site_generator/SiteFields.h"

#include <exception>
#include <initializer_list>

#include "foundation/pgCommon.h"
#include "site_generator/BBSSetup.h"
#include "site_generator/EntryCopy.h"
#include "site_generator/SiteSettei.h"
#include "site_generator/SiteSetup.h"
#include "site_generator/SiteTables.h"
#include "site_generator/StartPage.h"
#include "site_generator/TopMenu.h"

namespace site_generator {
namespace {

// With reload, KakuninList runs for the site user first, then the error pages are read. If either
// fails, the command returns false with message as those calls left it.
bool LoadSite(OmbraneRun& r, bool reload, const std::string& siteUser, std::string& message) {
  if (reload && !KakuninList(r, "CM_NOCHECK", siteUser, "0001", message)) return false;
  return ReadErrorHTML(r, message);
}

// Takes the site field's stored value and turns it into a numeric level with ChangeUserLevel.
std::int16_t LevelOf(OmbraneRun& r, int field) { return ChangeUserLevel(r, r.ArSite[field]); }

struct MemberEntry {
  const char* title;
  const char* logText;
};
// Index m pairs with entry number 28+m in MemberSet and with the member fields at offset m.
constexpr MemberEntry kMemberEntries[10] = {
    {"メンバー(ログイン)", "ログイン セットアップ"},
    {"取次メール", "取次メール セットアップ"},
    {"新規メンバー登録", "新規メンバー       セットアップ"},
    {"メンバー一覧・検索", "メンバー一覧・検索 セットアップ"},
    {"メンバー検索(項目別)", "メンバー検索（項目別） セットアップ"},
    {"メール転送設定", "メール転送設定     セットアップ"},
    {"一般情報更新", "一般情報更新       セットアップ"},
    {"一般情報更新管理用", "一般情報管理用     セットアップ"},
    {"パスワード再送信", "パスワード再送信       セットアップ"},
    {"詳細情報更新", "詳細情報更新（管理用）       セットアップ"},
};

// One block of content entries: shown unless its position field says "非表示".
struct ContentBlock {
  int positionField;
  int titleField;
  const char* titleSuffix;
  int levelField;
  int entries[4];  // entry numbers; -1 ends the list
  int keyField, flagField;  // 0: no group key
  const char* logText;
};
// Each row holds ArSite indices for position, title, level, group key and flag, plus up to four
// entry numbers. Only the write and manage rows have a key and a flag. CGISetup refers to row 3 by
// its index.
const ContentBlock kContentBlocks[15] = {
    {44, 7, "", 185, {38, -1, -1, -1}, 0, 0, "サイト情報 セットアップ"},
    {46, 7, "(変更)", 186, {39, -1, -1, -1}, 0, 0, "サイト情報変更 セットアップ"},
    {48, 18, "", 187, {53, 87, 55, -1}, 0, 0, "更新情報 セットアップ"},
    {50, 18, "(書込)", 212, {54, -1, -1, -1}, 206, 200, "更新情報 セットアップ"},
    {52, 19, "", 189, {43, 45, 44, 83}, 0, 0, " セットアップ（コラム）"},
    {42, 61, "", 184, {58, -1, -1, -1}, 0, 0, "ツリーコラムセットアップrescolumn"},
    {54, 19, "(書込)", 213, {83, -1, -1, -1}, 207, 201, " セットアップ"},
    {56, 20, "", 191, {49, 78, 50, 84}, 0, 0, " セットアップ"},
    {58, 20, "(書込)", 214, {84, -1, -1, -1}, 208, 202, " セットアップ"},
    {60, 21, "", 193, {51, 79, -1, -1}, 0, 0, " セットアップ"},
    {62, 21, "(管理）", 215, {52, -1, -1, -1}, 209, 203, " セットアップ"},
    {64, 40, "", 195, {46, 48, 80, 85}, 0, 0, "行事予定 セットアップ :"},
    {66, 40, "(書込)", 216, {47, -1, -1, -1}, 210, 204, "行事予定W セットアップ : "},
    {68, 41, "", 197, {40, 81, 42, 86}, 0, 0, " セットアップ"},
    {70, 41, "(管理)", 217, {41, -1, -1, -1}, 211, 205, " セットアップ"},
};

// An entry copied under its own name, without output entry or group key.
bool CopyOwnEntry(OmbraneRun& r, const std::string& siteUser, const char* entry,
                  std::string& message) {
  // With an empty output entry, group key and model names, CGIGen copies the model of the same
  // name as input definitions only.
  return CGIGen(r, siteUser, entry, "", "", "", "", message);
}

}  // namespace

bool MemberSet(OmbraneRun& r, bool reload, const std::string& siteUser, std::string& message) {
  r.Log(".MemberSet ");
  if (!LoadSite(r, reload, siteUser, message)) return false;
  auto& A = r.ArSite;
  r.curbbsno = -1;
  for (int m = 0; m < 10; ++m) {
    // The three flags of entry m lie 10 fields apart: for m=2 they are FirstMemberEntryFlags+2,
    // +12 and +22.
    bool flagged = A[site_field::FirstMemberEntryFlags + m] == "1" ||
                   A[site_field::FirstMemberEntryFlags + 10 + m] == "1" ||
                   A[site_field::FirstMemberEntryFlags + 20 + m] == "1";
    // Entry 0 (login) runs only when one of its flags is "1". The others also run when their level
    // is anything but "9".
    bool levelled = m >= 1 && A[site_field::FirstMemberEntryLevel + m] != "9";
    if (!flagged && !levelled) continue;
    r.Log(kMemberEntries[m].logText);
    r.curLevel = LevelOf(r, site_field::FirstMemberEntryLevel + m);
    r.curTitle = kMemberEntries[m].title;
    std::string step;
    // A failed entry is only logged, so MakeStartPage alone decides the result.
    if (!BBSSetup(r, 28 + m, siteUser, A[site_field::FirstMemberEntryKey + m],
                  A[site_field::FirstMemberEntryFlags + m], step))
      r.Log(step);
  }
  return MakeStartPage(r, siteUser, message);
}

bool CGISetup(OmbraneRun& r, bool reload, const std::string& siteUser, std::string& message) {
  r.Log(".CGISetup ");
  if (!LoadSite(r, reload, siteUser, message)) return false;
  auto& A = r.ArSite;
  r.curbbsno = -1;
  try {
    for (size_t b = 0; b < 15; ++b) {
      const ContentBlock& block = kContentBlocks[b];
      // Row 3, the write form for update info, runs even when hidden if FirstWriteGroupAuth is
      // "1".
      bool shown = A[block.positionField] != "非表示" || (b == 3 && A[site_field::FirstWriteGroupAuth] == "1");
      if (!shown) continue;
      r.Log(block.logText);
      r.curTitle = A[block.titleField] + block.titleSuffix;
      r.curLevel = LevelOf(r, block.levelField);
      // Content blocks use one level for both viewing and executing.
      r.curExec = r.curLevel;
      std::string key = block.keyField ? A[block.keyField] : std::string();
      std::string flag = block.flagField ? A[block.flagField] : std::string();
      // For row 2 this runs entries 53, 87 and 55, then stops at -1.
      for (int entry : block.entries) {
        if (entry < 0) break;
        std::string step;
        if (!BBSSetup(r, entry, siteUser, key, flag, step)) r.Log(step);
      }
    }
  } catch (const std::exception&) {
    // An exception ends the remaining blocks, but the start page and the two follow-up copies
    // still run.
    r.Log(" error cgisetup （多分　PrCommon) ");
  }
  bool result = MakeStartPage(r, siteUser, message);
  CopyResColumn(r, siteUser);
  ChangeMailTransName(r, siteUser);
  return result;
}

bool NewMemberShori(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  r.Log(".NewMemberShori");
  if (!LoadSite(r, true, siteUser, message)) return false;
  // New-member entries are always copied at level 9 for both viewing and executing.
  r.curLevel = 9;
  r.curExec = 9;
  if (r.ArSite[site_field::TermsOfUse] == "on") {
    r.Log("利用規約使用");
    if (!CopyOwnEntry(r, siteUser, "MbKiyaku", message)) {
      r.Log(message);
      return false;
    }
  } else {
    r.Log("利用規約使用不可");
  }
  // The first failing copy stops the command, so later entries are not copied. No start page is
  // made here.
  for (const char* entry : {"MemNew", "MemNewX"}) {
    if (!CopyOwnEntry(r, siteUser, entry, message)) {
      r.Log(message);
      return false;
    }
  }
  return true;
}

bool AddTopMenu(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  r.Log(".AddTopMenu : " + siteUser);
  // Every top-menu row is set up as kind 5.
  r.curbbsno = 5;
  try {
    if (!LoadSite(r, true, siteUser, message)) return false;
    if (!TopMenuTsuika(r, siteUser, message)) return false;
    // The rows are copied before the loop, and the run's list is cleared only after all rows are
    // done.
    std::vector<std::string> rows = r.topMenuList;
    for (const std::string& row : rows) {
      try {
        std::vector<std::string> f = SplitFields(row);
        // Row fields: 2 is the title, 3 the entry, 4 the owner, 5 the flag, 6 the key, 7 the view
        // level and 8 the exec level.
        std::string entry = FieldOf(f, 3), owner = FieldOf(f, 4);
        r.curTitle = FieldOf(f, 2);
        r.glTopMenuEntry = entry;
        if (entry.empty() && owner.empty()) {
          r.Log("多分メニュー");
          continue;
        }
        if (!owner.empty() && owner != siteUser) {
          r.Log("別ユーザー指定 :" + owner);
          continue;
        }
        std::string flag = FieldOf(f, 5);
        // The key counts only when the row's flag is "on".
        std::string key = flag == "on" ? FieldOf(f, 6) : std::string();
        r.LogF("nsck:%s  nskey:%s", flag.c_str(), key.c_str());
        r.curLevel = ChangeUserLevel(r, FieldOf(f, 7));
        // A level that ChangeUserLevel turns into 0 is taken as 9.
        if (r.curLevel == 0) r.curLevel = 9;
        r.curExec = ChangeUserLevel(r, FieldOf(f, 8));
        if (r.curExec == 0) r.curExec = 9;
        std::string step;
        // The row's own flag decides; the entry set-up takes a key with the flag "1".
        if (!BBSSetup(r, -1, siteUser, key, key.empty() ? "" : "1", step)) r.Log(step);
      } catch (const std::exception&) {
        // A failing row sets message, and the loop goes on with the next row.
        message = "ERROR(AddTopMenu )";
        r.Log(message);
      }
    }
    r.topMenuList.clear();
    return MakeStartPage(r, siteUser, message);
  } catch (const std::exception&) {
    // An exception outside the rows returns false and leaves topMenuList uncleared.
    r.Log("error addtopmenu");
    return false;
  }
}

}  // namespace site_generator
