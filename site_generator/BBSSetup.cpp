/*
 * Sets up a site's bulletin-board entries. Each call to BBSSetup picks an entry's model and output
 * names from ArBBS, reads the board's protection record, and hands the copy to CGIGen. BBSSetup
 * reads the board kind, levels and title from the shared OmbraneRun (curbbsno, curLevel, curExec,
 * curTitle), so callers set them first. ChangeBBSSettei sets up one board kind, and AllBBSSet sets
 * up every kind the site places, after the start page and the mail-forwarding entries.
 */
#include "site_generator/BBSSetup.h"
#include "site_generator/SiteFields.h"

#include <exception>
#include <initializer_list>

#include "foundation/jString.h"
#include "foundation/pgTextDB.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "site_generator/EntryCopy.h"
#include "site_generator/SiteSettei.h"
#include "site_generator/SiteTables.h"
#include "site_generator/StartPage.h"

namespace site_generator {

// Index i from 0 to 87 is the model entry and i + 88 its output entry, for example 18 "NSKiji" and
// 106 "NSKijiO". An empty string means the entry has no such name.
const char* const ArBBS[176] = {
    // model entries 0 to 87
    "NSBBS-ST", "NSBBS-SU", "NSBBS-SX", "NSBBS-SL", "NSBBS-JS", "NSBBS-JU", "NSBBS-JX", "NSBBS-I",
    "NSBBS-IU", "NSBBS-IX", "NSIconUp", "NSIconEdit", "NSIconList", "NSMenuM", "NSBBS-MW",
    "NSBBS-MG", "NSBBS-M", "NSLoginM", "NSKiji", "VmNew", "VmSearch", "VmList", "VmDisp",
    "VmRecord", "KijiKR", "NSBBS-G", "", "NSBBS-GX", "NSLogin", "TrMail", "MemNew", "MemSearch",
    "MemKensaku", "MailTrans", "MemUPD", "MemUPDX", "MemberPass", "MemDetX", "MbAbout", "MbAboutU",
    "NSAnken", "AnkenX", "Rireki", "Column", "NSColumnL", "NSColumnT", "NSGyouji", "Gyouji",
    "NSGyoujiP", "NSLink", "Link", "NSNittei", "NitteiX", "Whats", "Whatsx", "NSWhatsL",
    "MailTrans", "MailTransX", "TrCLML", "EditFile", "PhotoT", "PhotoK", "NsKijiA", "VmListA",
    "TrSYSZ", "TrSysL", "TrSysK", "TrSysT", "TrSysN", "TrSYSI", "TrSysU", "TrSysX", "TrSysH",
    "TrSysS", "TrSYSA", "NsKijiT", "NsKijiS", "NsKijiH", "NSLinkV", "NSNitteiV", "NSGyoujiV",
    "NSAnkenV", "MailTransX", "ColumnX", "LinkX", "GyoujiX", "AnkenBunrui", "NsWhats",
    // output entries 0 to 87
    "BBS-SO", "BBS-JSO", "BBS-JUO", "", "", "BBS-JXO", "BBS-IO", "BBS-IUO", "BBS-IXO", "", "", "",
    "", "", "", "", "", "", "NSKijiO", "", "", "", "VmKijiAO", "", "", "BBS-LMGO", "BBS-GO",
    "BBS-PO", "", "", "", "", "", "", "", "", "", "", "", "", "AnkenO", "", "RirekiO", "ColumnNO",
    "ColumnO", "", "", "", "", "", "", "", "", "WhatsNO", "WhatsO", "", "", "", "URLO", "", "", "",
    "NsKijiAO", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", ""};

namespace {

// Only the placements 上部 and 左側 count; any other value, an empty one included, leaves that board
// kind out of AllBBSSet.
bool IsPlaced(const std::string& placement) { return placement == "上部" || placement == "左側"; }

std::int16_t LevelOf(OmbraneRun& r, int field) { return ChangeUserLevel(r, r.ArSite[field]); }

// Each entry goes to BBSSetup in the listed order with one key and flag. A failure is logged and
// the remaining entries still run, so callers never see it.
void SetUpEntries(OmbraneRun& r, std::initializer_list<int> entries, const std::string& siteUser,
                  const std::string& key, const std::string& flag) {
  for (int entry : entries) {
    std::string message;
    if (!BBSSetup(r, entry, siteUser, key, flag, message)) r.Log(message);
  }
}

// The multi-thread board's pages, copied from the model site.
void CopyMultiBoardPages(OmbraneRun& r, const std::string& siteUser) {
  // The four pages come from the dm user's html folder into the site user's. A failed copy logs
  // ★COPY ERROR and the loop goes on.
  for (const char* page : {"XmKiji.htm", "VmNew.htm", "VmList.htm", "VmSearch.htm"}) {
    std::string from = r.UserDir("dm") + "/html/" + page;
    std::string to = r.UserDir(siteUser) + "/html/" + page;
    r.LogF("%s -> %s", from.c_str(), to.c_str());
    if (!CopyRunFile(r, from, to, false)) r.Log("★COPY ERROR");
  }
}

// VmNew (entry 19) runs and shows at the new-thread level instead of the board's levels. Callers
// therefore call this after the other kind-5 entries, which must keep the board's levels, and
// before entry 19.
void SetVmNewLevels(OmbraneRun& r) {
  r.curLevel = LevelOf(r, site_field::NewThreadLevel);
  r.curExec = r.curLevel;
  r.LogF("vmnew:curLevel:%d curExec:%d", r.curLevel, r.curExec);
}

}  // namespace

// On a hit, field 14 of the record minus one becomes r.sErrorHTML. For example, a field of "3"
// gives 2. On a miss, sErrorHTML keeps its earlier value.
bool GetProtect(OmbraneRun& r, const std::string& siteUser, const std::string& key,
                std::string& message) {
  std::string path = r.DataPath(siteUser, "BBSProtect.dat");
  r.Log(".GetProtect " + siteUser + " " + key);
  r.Log(path);
  foundation::TextDB db(r.slots);
  db.SetTextDBCount(9);
  if (!db.InitialTextDB(4, 1, 1, path, message)) return false;
  std::string line;
  if (!db.FindTextDB(4, key, "", line)) {
    message = "Not Found : " + key;
    // A lookup that failed because the file could not be read is reported apart from a key that is
    // simply absent.
    if (db.ReadFailed()) NoteUnreadable(r, path);
    return false;
  }
  r.sErrorHTML = ToNumber(FieldOf(SplitFields(line), 14), 0) - 1;
  r.LogF("sErrorHTML:%d", r.sErrorHTML);
  return true;
}

bool BBSSetup(OmbraneRun& r, int entryNumber, const std::string& siteUser,
              const std::string& groupKey, const std::string& flag, std::string& message) {
  r.LogF(".BBSSetup[%d] curbbsno:%d curLevel:%d curtitle:%s", entryNumber,
         r.curbbsno, r.curLevel, r.curTitle.c_str());
  std::string protectMessage;
  // The record key is the board number plus one in glRecNoFormat, so kind 0 looks up record 1. A
  // missing record is only logged, and the set-up goes on.
  std::string key = foundation::Format(r.glRecNoFormat.c_str(), r.curbbsno + 1);
  if (!GetProtect(r, siteUser, key, protectMessage)) r.Log(protectMessage);

  std::string entry, outputEntry, modelOutput;
  // Entry -1 is the top menu: it has no output entry and no title change.
  if (entryNumber == -1) {
    entry = r.glTopMenuEntry;
  } else if (entryNumber >= 0 && entryNumber < 88) {
    entry = ArBBS[entryNumber];
    outputEntry = ArBBS[entryNumber + 88];
    r.LogF("entry... ArBBS[%d]:%s", entryNumber, entry.c_str());
    // Board kinds 0 to 5 take their title from column 4 of their kBBSKindFields row. The
    // mail-transfer entries 33 and 82 keep the title ChangeMailTransName set.
    if (r.curbbsno >= 0 && r.curbbsno <= 5 && entryNumber != 33 && entryNumber != 82) {
      int field = kBBSKindFields[r.curbbsno][4];
      r.curTitle = r.ArSite[field];
      r.LogF("nm:%d curTitle:%s", field, r.curTitle.c_str());
    }
  } else {
    message = foundation::Format("entry number %d", entryNumber);
    return false;
  }
  // Entry 18 first looks for the site's own article output. When the vote switch is not "1",
  // modelOutput becomes entry + "SO" ("NSKijiSO"), which replaces any own output that was found.
  if (entryNumber == 18) {
    // A site may have an article output of its own, named after its site key.
    std::string own = "NSKiji" + foundation::jCopy(r.intext, 3, 4);
    std::string path = r.UserDir(r.arg[kArgSiteKey]) + "/Entry/" + own + ".ext";
    r.Log("org: " + path);
    if (platform::IsPlainName(r.arg[kArgSiteKey]) && platform::FileExists(path)) {
      modelOutput = own + "O";
      r.Log("ort元エントリ : " + modelOutput);
    } else {
      r.Log("Not Found " + path);
    }
    r.Log("賛否(sanpi)：" + r.ArSite[site_field::VoteSwitch]);
    if (r.ArSite[site_field::VoteSwitch] != "1") {
      modelOutput = entry + "SO";
      r.Log("EntryO: " + modelOutput);
    }
  }
  if (entry.empty()) {
    // Entry 26 has an output entry only: nothing can be copied for it.
    message = foundation::Format("エントリ名なし : ArBBS[%d]", entryNumber);
    r.Log(message);
    return false;
  }
  // The group key reaches CGIGen only when the flag is "1"; any other flag passes an empty key.
  return CGIGen(r, siteUser, entry, outputEntry, flag == "1" ? groupKey : "", entry, modelOutput,
                message);
}

bool ChangeBBSSettei(OmbraneRun& r, std::int16_t bbsKind, const std::string& siteUser,
                     std::string& message) {
  r.LogF(".ChangeBBSSettei bbsshu:%d  :%s ", bbsKind, siteUser.c_str());
  r.curbbsno = bbsKind;
  // The list and the error page are read again before anything else. A kind outside 0 to 5 then
  // returns true with nothing set up.
  if (!KakuninList(r, "CM_NOCHECK", siteUser, "0001", message)) return false;
  if (!ReadErrorHTML(r, message)) return false;
  if (bbsKind < 0 || bbsKind > 5) return true;  // no entries of its own
  // An exception from the set-up becomes the fixed message and false. Entries already written stay
  // written.
  try {
    const int k = bbsKind;
    r.curExec = LevelOf(r, site_field::FirstBoardRunLevel + k);
    r.curLevel = LevelOf(r, site_field::FirstBoardShowLevel + k);
    const std::string& key = r.ArSite[site_field::FirstBoardGroupKey + k];
    const std::string& flag = r.ArSite[site_field::FirstBoardGroupAuth + k];
    // These lists differ from AllBBSSet's: kind 0 adds entry 1, kind 1 leaves out 6, kind 3 leaves
    // out 26, and kind 5 leaves out 63, 62 and the page copy.
    switch (k) {
      case 0: SetUpEntries(r, {0, 1}, siteUser, key, flag); break;
      case 1: SetUpEntries(r, {4, 5}, siteUser, key, flag); break;
      case 2: SetUpEntries(r, {7, 8, 9, 10, 11, 12}, siteUser, key, flag); break;
      case 3: SetUpEntries(r, {25, 27}, siteUser, key, flag); break;
      case 4: SetUpEntries(r, {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74}, siteUser, key, flag); break;
      case 5:
        SetUpEntries(r, {18, 75, 77, 76, 20, 21, 22, 23}, siteUser, key, flag);
        SetVmNewLevels(r);
        SetUpEntries(r, {19}, siteUser, key, flag);
        break;
    }
  } catch (const std::exception&) {
    message = "ERROR(ChangeBBSSet )";
    return false;
  }
  return true;
}

void ChangeMailTransName(OmbraneRun& r, const std::string& siteUser) {
  r.Log(".ChangeMailTransName");
  static constexpr struct {
    int entry;
    const char* title;
  } kEntries[2] = {{33, "メール転送設定"}, {82, "メール転送設定(管理者用)"}};
  // Both entries use the sixth member entry's level, key and flag. Afterwards curLevel and
  // curTitle hold the values of entry 82.
  for (const auto& e : kEntries) {
    // The mail-transfer settings are the sixth member entry: its level, group key and flag.
    constexpr int kMailEntry = 5;
    r.curLevel = LevelOf(r, site_field::FirstMemberEntryLevel + kMailEntry);
    r.curTitle = e.title;
    std::string message;
    if (!BBSSetup(r, e.entry, siteUser, r.ArSite[site_field::FirstMemberEntryKey + kMailEntry],
                  r.ArSite[site_field::FirstMemberEntryFlags + kMailEntry], message))
      r.Log(message);
  }
}

bool AllBBSSet(OmbraneRun& r, bool reload, const std::string& siteUser, std::string& message) {
  r.Log(".AllBBSSet ");
  // One step: the boards' definitions and registers are asked for in the model's and the site's
  // folders, each read once for all of them.
  const platform::ListingStep step;
  // With reload false the list is not read again, and the run's current ArSite values are used as
  // they stand.
  if (reload && !KakuninList(r, "CM_NOCHECK", siteUser, "0001", message)) return false;
  if (!ReadErrorHTML(r, message)) return false;
  // Only the start page decides the result. Board and mail-entry failures are logged, and the
  // boards are set up even when the start page fails.
  bool result = MakeStartPage(r, siteUser, message);
  ChangeMailTransName(r, siteUser);
  for (int k = 0; k <= 5; ++k) {
    if (!IsPlaced(r.ArSite[site_field::FirstBoardPlacement + k])) continue;
    // curbbsno is set before each kind because BBSSetup derives the protection key and title from
    // it. After the loop it holds the last placed kind.
    r.curbbsno = static_cast<std::int16_t>(k);
    r.curLevel = LevelOf(r, site_field::FirstBoardShowLevel + k);
    r.curExec = LevelOf(r, site_field::FirstBoardRunLevel + k);
    const std::string& key = r.ArSite[site_field::FirstBoardGroupKey + k];
    const std::string& flag = r.ArSite[site_field::FirstBoardGroupAuth + k];
    switch (k) {
      case 0: SetUpEntries(r, {0}, siteUser, key, flag); break;
      case 1: SetUpEntries(r, {4, 5, 6}, siteUser, key, flag); break;
      case 2: SetUpEntries(r, {7, 8, 9, 10, 11, 12}, siteUser, key, flag); break;
      case 3: SetUpEntries(r, {25, 26, 27}, siteUser, key, flag); break;
      case 4: SetUpEntries(r, {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74}, siteUser, key, flag); break;
      case 5:
        r.Log(" multibbs... マルチスレッドＢＢＳ  記事  ");
        SetUpEntries(r, {18, 75, 77, 76, 20, 21, 22, 23, 63, 62}, siteUser, key, flag);
        CopyMultiBoardPages(r, siteUser);
        SetVmNewLevels(r);
        SetUpEntries(r, {19}, siteUser, key, flag);
        break;
    }
  }
  return result;
}

}  // namespace site_generator
