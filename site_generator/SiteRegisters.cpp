/*
 * Reads and writes a member site's small tab-separated registers and the group-key files, logging
 * through the run r. Group keys live in the administration folder "dm" as <siteKey>NsData.dat.
 * CheckNinshouGroup checks, creates or reads them, SetDefaultNinshou creates them once the site
 * record is found, SetNinshouCGI derives the CGI authentication register from them, and
 * WriteNinshouLogin copies the three Ns files into the site. KeepGroupKeys takes a snapshot before
 * a command rewrites the keys, and PutBackGroupKeys restores it. GetMbSiteInfo reads the options,
 * falling back to the model site's file, and ends with DeriveStartPages.
 */
#include "site_generator/SiteRegisters.h"

#include "foundation/Tag.h"
#include "foundation/PasswordFiles.h"
#include "foundation/pgTextDB.h"
#include "site_generator/SiteFields.h"

#include "foundation/jString.h"
#include "platform/Clock.h"
#include "platform/Ascii.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "site_generator/SiteSettei.h"
#include "site_generator/SiteTables.h"

namespace site_generator {
namespace {

// Group keys and passwords become one line each: a TAB or a line end would add fields or lines.
bool IsSafeValue(const std::string& text) {
  // An empty value is refused as well.
  return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos;
}

std::string GroupKeyPath(const OmbraneRun& r, const std::string& siteKey) {
  // Site key "12" gives "12NsData.dat" in the "dm" data folder.
  return r.DataPath("dm", siteKey + "NsData.dat");
}

}  // namespace

// Finds the first line whose fields 2 and 3 equal id and password and compares its level in field
// 6 with the required one. Required 3 passes a member at level 2 but not one at level 5, and
// required 0 passes anyone. An unreadable register, or no matching line, gives false.
bool CHeckUserLeverl(OmbraneRun& r, const std::string& siteUser, const std::string& id,
                     const std::string& password, std::string& message,
                     const std::string& requiredLevel) {
  r.Log(".CHeckUserLeverl " + siteUser + " " + id + " " + requiredLevel);
  std::string path = r.DataPath(siteUser, "Members.dat");
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    message = "Cannot Read : " + foundation::EscapeHtml(path);
    return false;
  }
  int required = ToNumber(requiredLevel, 9);
  for (const std::string& line : lines) {
    std::vector<std::string> f = SplitFields(line);
    if (FieldOf(f, 2) != id || FieldOf(f, 3) != password) continue;
    int level = ToNumber(FieldOf(f, 6), 9);
    r.LogF("lv:%d  level:%d", level, required);
    if (required == 0 || required >= level) {
      r.Log("level OK");
      return true;
    }
    // The first matching line decides; later lines with the same id are never looked at.
    return false;
  }
  return false;
}

// Mode 1 needs a non-empty key file and then reads it, mode 2 only checks that the file is
// non-empty, and mode 3 writes the default keys. Any other mode reads without the size check.
bool CheckNinshouGroup(OmbraneRun& r, int mode, const std::string& siteKey,
                       std::vector<std::string>& list, std::string& message) {
  std::string path = GroupKeyPath(r, siteKey);
  r.Log(".CheckNinshouGroup : " + siteKey);
  r.Log(path);
  if (mode == 1 || mode == 2) {
    // An empty file counts as unset.
    if (platform::FileSize(path) <= 0) {
      message = "グループ認証未設定";
      return false;
    }
    if (mode == 2) return true;
  }
  if (mode == 3) {
    r.Log("MODE_CREATE");
    const std::string& admin = r.ArSite[site_field::AdminPassword];
    // The first two keys get the administrator's password and the third gets the run's group
    // password.
    std::string text = JoinCrlf({RegisterRecord({"ファーンキャッスル", admin}), RegisterRecord({"管理用", admin}),
                                 RegisterRecord({"一般用", r.groupPassword})});
    if (!WriteSecretRegister(r, path, text)) {
      message = "Cannot Write : " + foundation::EscapeHtml(path);
      return false;
    }
    return true;
  }
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    message = "Cannot Read : " + foundation::EscapeHtml(path);
    return false;
  }
  // Lines are appended, so the caller's list keeps what it already held.
  list.insert(list.end(), lines.begin(), lines.end());
  return true;
}

bool SetKanrishaInfo(OmbraneRun& r, const std::string& key, const std::string& password,
                     std::string& message) {
  r.Log(".SetKanrishaInfo : " + key);
  // Both values are checked before anything is written, so a refused value leaves the file
  // untouched.
  if (!IsSafeValue(key) || !IsSafeValue(password)) {
    message = "グループキーまたはパスワードが不正です";
    return false;
  }
  std::string path = GroupKeyPath(r, r.intext);
  if (!WriteSecretRegister(r, path, key + "\t" + password + "\r\n")) {
    message = "Cannot Write : " + foundation::EscapeHtml(path);
    return false;
  }
  return true;
}

bool KeepGroupKeys(OmbraneRun& r, const std::string& siteKey, GroupKeysBefore& kept) {
  kept.path = GroupKeyPath(r, siteKey);
  // Absent is a valid snapshot too: existed=false later makes PutBackGroupKeys remove a file the
  // command created.
  switch (platform::ReadWholeFile(kept.path, kept.bytes)) {
    case platform::FileAnswer::Present:
      kept.existed = true;
      return true;
    case platform::FileAnswer::Absent:
      kept.existed = false;
      return true;
    case platform::FileAnswer::Failed:
      NoteUnreadable(r, kept.path);
      return false;
  }
  return false;
}

void PutBackGroupKeys(OmbraneRun& r, const GroupKeysBefore& kept) {
  std::string now, error;
  const platform::FileAnswer there = platform::ReadWholeFile(kept.path, now);
  // Nothing is done when the file already matches the snapshot (the same bytes, or still absent).
  if (kept.existed ? (there == platform::FileAnswer::Present && now == kept.bytes)
                   : there == platform::FileAnswer::Absent)
    return;  // as it was
  r.Log("put back: " + kept.path);
  const bool done = kept.existed ? platform::WriteFileAtomic(kept.path, kept.bytes, error,
                                                             foundation::kPasswordFileMode, true,
                                                             platform::ExistingMode::Replace)
                                 : platform::RemoveFile(kept.path);
  // A failed restore is only logged; the caller has no result to check.
  if (!done) r.Log("Cannot Write : " + kept.path);
}

bool SetDefaultNinshou(OmbraneRun& r, const std::string& siteKey, std::vector<std::string>& list,
                       std::string& message) {
  r.Log(".SetDefaultNinshou : " + siteKey);
  // KakuninList loads the record of r.intext into the site fields and sets blKeyFound.
  if (!KakuninList(r, "CM_NOCHECK", "dm", r.intext, message)) return false;
  // Default keys from a record that does not exist would carry empty passwords.
  if (!r.blKeyFound) {
    message = "グループ認証作成不可 （該当なし）: " + foundation::EscapeHtml(r.intext);
    return false;
  }
  // Mode 3 returns after writing, so list is not filled here.
  return CheckNinshouGroup(r, 3, siteKey, list, message);
}

bool SetNinshouCGI(OmbraneRun& r, std::string& message) {
  r.Log(".SetNinshouCGI");
  std::vector<std::string> keys;
  if (!CheckNinshouGroup(r, 1, r.intext, keys, message)) return false;
  std::string adminKey;
  // Takes the first field of the first line whose key contains 管理, else that of the last line.
  // With the default keys, "管理用", the second line, is chosen.
  for (const std::string& line : keys) {
    std::string first = SplitFields(line)[0];
    adminKey = first;
    if (foundation::jFind("管理", first) != std::string::npos) break;
  }
  r.Log("管理者用認証キーは　" + adminKey + "  とみなす");
  if (!ReadCGISet(r, false, "dm", message)) return false;
  std::string path = r.DataPath("dm", r.intext + "NsCGI.dat");
  r.Log(path);
  std::string text;
  int count = 0;
  for (int i = 0; i < r.glCGICount; ++i) {
    const CGIRecord& c = r.arCGI[i];
    // Only CGIs marked "X" get a line: the description twice, the admin key and the CGI name.
    if (c.authentication != "X") continue;
    text += RegisterRecord({c.description, c.description, adminKey, c.name}) + "\r\n";
    ++count;
  }
  // The register is written even with no lines.
  if (!WriteRegister(r, path, text)) {
    message = "Cannot Write " + foundation::EscapeHtml(path);
    return false;
  }
  message = foundation::Format("作成完了 : %d 件", count);
  return true;
}

bool WriteNinshouLogin(OmbraneRun& r, const std::string& siteFolder) {
  r.Log(".WriteNinshouLogin : ");
  bool ok = false;
  // Each of the three files goes from dm/<intext><name>.dat to the site's Data/<name>.dat.
  for (const char* name : {"NsData", "NsURL", "NsCGI"}) {
    std::string from = r.DataPath("dm", r.intext + name + ".dat");
    std::string to = siteFolder + "/Data/" + name + ".dat";
    r.LogF("%s -> %s", from.c_str(), to.c_str());
    // The group keys carry their passwords; their companions do not.
    ok = std::string(name) == "NsData" ? CopySecretFile(r, from, to, false)
                                       : CopyRunFile(r, from, to, false);
  }
  r.Log("end(WriteNinshouLogin)");
  return ok;
}

bool WriteMemberList(OmbraneRun& r, const std::string& siteFolder, const std::string& nickname,
                     std::string& message) {
  r.Log(".WriteMemberList   : " + nickname);
  std::string path = siteFolder + "/Data/Members.dat";
  // The administrator's record always has key "0001", today's date and level "2".
  auto adminLine = [&](const std::string& password) {
    return RegisterRecord({"0001", r.ArSite[site_field::AdminNickname], password, r.ArSite[site_field::AdminMail],
                           "", "管理者", "", TodayText(), "管理者", "2"});
  };
  // The members of a site that is generated again stay; the administrator's line is renewed.
  std::vector<std::string> lines;
  // Only a failed read stops here; an absent list is written fresh with just the administrator.
  if (ReadTextFile(r, path, lines) == platform::FileAnswer::Failed) {
    message = "Cannot Read : " + foundation::EscapeHtml(path);
    return false;
  }
  bool replaced = false;
  for (std::string& line : lines) {
    // Only the first "0001" line is renewed; every other line is kept as read.
    if (SplitFields(line)[0] != "0001") continue;
    line = adminLine(r.ArSite[site_field::AdminPassword]);
    replaced = true;
    break;
  }
  // Without one, the administrator's line goes first.
  if (!replaced) lines.insert(lines.begin(), adminLine(r.ArSite[site_field::AdminPassword]));
  if (!WriteSecretRegister(r, path, JoinCrlf(lines))) {
    message = "Cannot Write : " + foundation::EscapeHtml(path);
    return false;
  }
  // Logged with an empty password, so the password never reaches the log.
  r.Log("ＯＫ (WriteMembers): " + adminLine(""));
  return true;
}

bool AddUserList(OmbraneRun& r, const std::string& siteUser, const std::string& nickname,
                 std::string& message) {
  r.Log(".AddUserList :" + siteUser);
  std::string path = r.DataPath("dm", "NsMember.dat");
  r.Log(path);
  // The check and the append run under the list's register lock: two generations of one site
  // at once would otherwise both find it unlisted and list it twice.
  foundation::TextDB db(r.slots);
  db.SetTextDBCount(1);
  // A failed open or lock records the run's fault and returns before anything is written.
  if (!db.InitialTextDB(0, 1, 1, path, message) || !db.LockTextDB(0, message)) {
    r.NoteFault(foundation::EscapeHtml(message), foundation::EscapeHtml(path));
    return false;
  }
  bool listed = false;
  std::vector<std::string> lines;
  ReadTextLines(r, path, lines);
  // A site counts as listed when any line's first field equals siteUser.
  for (const std::string& line : lines) listed = listed || SplitFields(line)[0] == siteUser;
  const std::string line = RegisterRecord({siteUser, nickname});
  bool ok = true;
  // A run that has already faulted writes nothing.
  if (!listed && !r.Faulted()) {
    // A list that is not there yet is written whole, so a failed write leaves no empty list.
    ok = platform::FileExists(path) ? AppendRunLine(r, path, line)
                                    : WriteRegister(r, path, line + platform::kCrLf);
    if (!ok) message = "Cannot Write: " + path;
  }
  // Reached on every path after the lock was taken.
  db.UnlockTextDB(0);
  // Also false when the run faulted during the check, even with no write failure.
  return ok && !r.Faulted();
}

bool CopyMbSiteFile(OmbraneRun& r, const std::string& siteUser) {
  r.Log(".CopyMbSiteFile:" + r.ArSite[site_field::SiteType]);
  // One question, whether the site has the record and else copying it: one read of each folder.
  const platform::ListingStep step;
  std::string from = r.DataPath("dm", "MbSite.dat");
  std::string to = r.DataPath(siteUser, "MbSite.dat");
  r.Log("fname:" + from);
  // A missing model is only logged; the copy is still attempted.
  if (!platform::FileExists(from)) r.Log(" not found : " + from);
  r.Log("tname:" + to);
  // A site that already has its own options file keeps it.
  if (platform::FileExists(to)) return true;
  return CopyRunFile(r, from, to, true);
}

void DeriveStartPages(OmbraneRun& r) {
  // With "index.htm", name_start becomes "index"; the name is cut at its first dot, so "a.b.htm"
  // gives "a".
  if (r.html_start.empty()) r.html_start = "index.htm";
  size_t dot = r.html_start.find('.');
  r.name_start = dot == std::string::npos ? r.html_start : r.html_start.substr(0, dot);
  r.Log("name_start  :" + r.name_start);
  // Slots 0 to 10 become "index0.png" to "index10.png", except slot 9, which becomes "index.htm".
  for (int i = 0; i <= 10; ++i) {
    r.arHTML[i] = i == 9 ? r.name_start + ".htm" : foundation::Format("%s%d.png", r.name_start.c_str(), i);
    r.LogF("arHTML[%d]:%s", i, r.arHTML[i].c_str());
  }
}

// Field i of rest sets arListCount[i+2], so "5\t7" sets [2]=5 and [3]=7. Only 18 fields are used,
// up to slot 19, and slot 15 also sets glTitleLength.
void SetListCount(OmbraneRun& r, const std::string& rest) {
  r.Log(".SetListCount");
  std::vector<std::string> f = SplitFields(rest);
  for (size_t i = 0; i < f.size(); ++i) {
    int n = static_cast<int>(i) + 2;
    if (n > 19) break;
    r.arListCount[n] = ToNumber(f[i], 0);
    r.LogF("arListCount[%d]:%d", n, r.arListCount[n]);
    if (n == 15) r.glTitleLength = ToNumber(f[i], 10);
  }
}

bool GetMbSiteInfo(OmbraneRun& r, std::string& message) {
  r.Log(".GetMbSiteInfo");
  // Every count is reset to 3, so the counts that record "0010" leaves out stay 3.
  for (int& n : r.arListCount) n = 3;
  std::string path = r.DataPath(r.curUser, "MbSite.dat");
  std::vector<std::string> lines;
  // The site's own options, else the model site's: only a site file that is not there passes
  // to the model's (one that could not be read is the run's fault).
  platform::FileAnswer read =
      r.curUser.empty() ? platform::FileAnswer::Absent : ReadTextFile(r, path, lines);
  if (read == platform::FileAnswer::Absent) {
    path = r.DataPath("dm", "MbSite.dat");
    r.Log(" -> " + path);
    read = ReadTextFile(r, path, lines);
  }
  bool ok = read == platform::FileAnswer::Present;
  // Parsing still runs over whatever lines were read; with none, only the defaults change.
  if (!ok) message = "Cannot Read : " + path;
  for (const std::string& line : lines) {
    std::vector<std::string> f = SplitFields(line);
    const std::string& key = f[0];
    if (key == "0001") {
      r.Log("KEY:0001");
      if (!FieldOf(f, 15).empty()) {
        r.html_start = FieldOf(f, 15);
        r.Log("html_start  :" + r.html_start);
      }
      r.blMobilePages = FieldOf(f, 17) == "on";
      if (r.blMobilePages) r.Log("　=> 携帯対応 ON");
      r.glFromName = FieldOf(f, 21);
      r.Log("glFromName:" + r.glFromName);
      r.mbHTMLArea = FieldOf(f, 22);
      r.Log(" => mbHTMLArea: " + r.mbHTMLArea);
      // Field 25 becomes arPath[2], the SSL mode that SSLSettei compares with "メンバー新規" and "全体".
      r.arPath[2] = FieldOf(f, 25);
    } else if (key == "0009") {
      r.Log("KEY:0009");
      r.mbSiteRSS = FieldOf(f, 2);
      r.mbSitePos = FieldOf(f, 3);
      r.LogF("mbSiteRSS:%s mbSitePos:%s", r.mbSiteRSS.c_str(), r.mbSitePos.c_str());
    } else if (key == "0010") {
      r.Log("KEY:0010");
      size_t tab = line.find('\t');
      // The list counts are the fields after the record's key.
      SetListCount(r, tab == std::string::npos ? std::string() : line.substr(tab + 1));
    } else if (key == "0011") {
      r.Log("KEY:0011(Trackback)");
      r.glToMail = FieldOf(f, 10);
      std::string memberClass = FieldOf(f, 11);
      if (!memberClass.empty()) {
        // The class becomes the new members' level; curLevel is set to 4 and curExec to that
        // level.
        int level = ChangeUserLevel(r, memberClass);
        r.ArSite[site_field::NewMemberLevel] = std::to_string(level);
        r.curLevel = 4;
        r.curExec = level;
        r.LogF("メンバークラス指定:%s -> curExec:%d ", memberClass.c_str(), level);
      }
      // Anything but "on" leaves glBlacklist as it was.
      if (FieldOf(f, 12) == "on") {
        r.glBlacklist = "Blacklist";
        r.Log("　ブラックリスト: " + r.glBlacklist);
      }
      r.blRightMenu = FieldOf(f, 13) == "on";
      if (r.blRightMenu) r.Log("　RMENU表示");
    }
  }
  // Without the file the defaults stand, the start-page names included.
  DeriveStartPages(r);
  // False when neither file could be read, though the start-page names are derived anyway.
  return ok;
}

}  // namespace site_generator
