/*
 * Keeps the administration site's registers in line with the settings window. ExistsKanriID looks
 * up the administrator in Members.dat, and its number and line tell AddKanrishaID whether to do
 * nothing, change only the password, or add a fresh numbered record. SaveNinshoudata writes the
 * two group keys into NSDATA.dat and, if the second write fails, puts the first back.
 * LoadAddressList fills the memo from KanriBK.dat as the owner and notes a file it could not read
 * in ctx.unreadAddressList. SaveAddressList checks that note and refuses before writing anything.
 */
#include "settings_tool/AdminRecord.h"

#include <cstdio>
#include <vector>

#include "foundation/FieldSplit.h"
#include "foundation/NumText.h"
#include "foundation/pgCommon.h"
#include "foundation/pgTextDB.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace settings_tool {

namespace {

// "%4.4d" pads with zeros to at least four digits: 7 gives "0007", while 12345 stays "12345".
std::string Number4(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4.4d", n);
  return buf;
}

}  // namespace

// Both checks always run; when both fail, the site's message is the one left, because it is
// assigned last.
bool CheckSiteHozon(ToolContext& ctx, std::string& message) {
  ctx.Trace(".CheckSiteHozon");
  bool ok = true;
  if (ctx.form.kanriID.empty() || ctx.form.kanriPass.empty()) {
    message = "管理者ＩＤ（パスワード）未設定";
    ok = false;
  }
  if (!platform::DirExists(ctx.Root() + "/User/" + ctx.form.kanriSite) ||
      !platform::IsPlainName(ctx.form.kanriSite)) {
    message = "管理者サイトが存在しません";
    ok = false;
  }
  return ok;
}

bool ExistsKanriID(ToolContext& ctx, const std::string& path, const std::string& name,
                   const std::string& password, int& number, std::string& found,
                   bool& unreadable) {
  ctx.Trace(".ExistsKanriID : " + name);
  // Set before anything else, so every path that finds nothing reports 1.
  number = 1;
  std::vector<std::string> lines;
  const platform::FileAnswer read = ReadLines(path, lines);
  // Only a failed read counts as unreadable; a missing register returns false with unreadable
  // false, which the caller treats as "add".
  unreadable = read == platform::FileAnswer::Failed;
  if (read != platform::FileAnswer::Present) {
    ctx.Trace((unreadable ? "Cannot Read : " : "Not Found : ") + path);
    return false;
  }
  for (const auto& line : lines) {
    std::vector<std::string> f = SplitFields(line);
    // Field 1 holds the name; lines with fewer than two fields are skipped.
    if (f.size() < 2 || f[1] != name) continue;
    ctx.Trace("FOUND : " + f[0]);
    // A record with no third field never matches, so its password is treated as one to change.
    if (f.size() > 2 && f[2] == password) {
      ctx.Trace("Match : ");
      // 0 tells the caller that nothing needs writing.
      number = 0;
    } else {
      // The record's number comes from its text: "0012" gives 12.
      number = std::atoi(f[0].c_str());
      found = line;
    }
    // Only the first record with the name counts; any later duplicates are never looked at.
    return true;
  }
  ctx.Trace("Not Exists ");
  return false;
}

bool AddKanrishaID(ToolContext& ctx, std::string& message) {
  ctx.Trace("AddKanrishaID");
  const ToolForm& f = ctx.form;
  std::string path = ctx.AdminData() + "/Members.dat";
  int number = 1;
  std::string line;
  bool unreadable = false;
  bool found = ExistsKanriID(ctx, path, f.kanriID, f.kanriPass, number, line, unreadable);
  if (unreadable) {
    // Without the register's content the administrator could be added a second time.
    message = "Cannot Read : " + path;
    return false;
  }
  foundation::TextSlots slots;
  foundation::TextDB db(slots);
  db.SetTextDBCount(8);
  // Slot 5 is the one every later call on db uses for Members.dat.
  if (!db.InitialTextDB(5, 1, 1, path, message)) return false;
  if (found) {
    ctx.Trace("num:" + std::to_string(number));
    // The password already matches, so nothing is written and no message is left.
    if (number == 0) {
      message.clear();
      return true;
    }
    ctx.Trace("更新モード");
    // Only the password changes: the mail address and the fields that Ombrane wrote stay.
    std::vector<std::string> fields = SplitFields(line);
    while (fields.size() < 3) fields.push_back("");
    // After the padding, a two-field line such as "0003" plus a name gets its password as a new
    // third field.
    fields[2] = f.kanriPass;
    // The record is found by its first field, the number text, so the line keeps its place and
    // number.
    return db.UpdateTextDB(5, foundation::kDbChange, 0, fields[0], RegisterRecord(fields), message);
  }
  ctx.Trace("追加");
  std::string date = Today();
  // Builds the record for whatever number AddNumberedTextDB draws; the date is fixed once, before
  // any attempt.
  auto make = [&](int n) {
    return RegisterRecord({Number4(n), f.kanriID, f.kanriPass, "", "0", "管理者", "", date});
  };
  return db.AddNumberedTextDB(5, 0, make, number, message);
}

bool SaveNinshoudata(ToolContext& ctx, std::string& message) {
  ctx.Trace("SaveNinshoudata");
  const ToolForm& f = ctx.form;
  foundation::TextSlots slots;
  foundation::TextDB db(slots);
  db.SetTextDBCount(8);
  std::string path = ctx.AdminData() + "/NSDATA.dat";
  if (!db.InitialTextDB(0, 1, 1, path, message)) return false;
  // The keys are what the record's first field holds once made fit for it.
  const std::string group = RegisterField(f.group), shinki = RegisterField(f.shinki);
  // The two records are one change: the group's record as it stood is kept, so that a second
  // step that fails puts it back, and the register is read whole before the first step.
  std::vector<std::string> lines;
  // A missing register passes: lines stays empty, oldGroup stays empty, and a rollback then
  // deletes the new group record.
  if (ReadLines(path, lines) == platform::FileAnswer::Failed) {
    message = "Cannot Read : " + path;
    return false;
  }
  std::string oldGroup;
  // Only the first line whose key is the group is kept for the rollback.
  for (const std::string& line : lines)
    if (SplitFields(line)[0] == group) {
      oldGroup = line;
      break;
    }
  if (!db.UpdateTextDB(0, foundation::kDbAddOrChange, 0, group, RegisterRecord({group, f.groupPass}), message))
    return false;
  // Only a success of both steps returns true.
  if (db.UpdateTextDB(0, foundation::kDbAddOrChange, 0, shinki, RegisterRecord({shinki, f.shinkiPass}), message))
    return true;
  // The rollback's own message goes into undone, so message still reports why the second step
  // failed.
  std::string undone;
  // A group that was not there before is removed again; otherwise its old line is written back
  // whole.
  if (oldGroup.empty())
    db.UpdateTextDB(0, foundation::kDbDelete, 0, group, std::string(), undone);
  else
    db.UpdateTextDB(0, foundation::kDbChange, 0, group, oldGroup, undone);
  return false;
}

bool SaveAddressList(ToolContext& ctx, std::string& message) {
  // The memo is rewritten as CRLF lines, so both files get the same normalised text.
  std::string text = JoinCrlf(MemoLines(ctx.form.memoKanri));
  std::string error;
  std::string bk = ctx.DmData() + "/KanriBK.dat", ip = ctx.DmData() + "/KanriIP.dat";
  // This check comes before any write, so a list that was never read leaves both files untouched.
  if (!ctx.unreadAddressList.empty()) {
    ctx.Trace("Cannot Read : " + ctx.unreadAddressList);
    message = "保存失敗:" + ctx.unreadAddressList;
    return false;
  }
  // KanriBK.dat is written first; if that fails, KanriIP.dat stays as it was.
  if (!platform::WriteFileAtomic(bk, text, error)) {
    message = "保存失敗:" + bk;
    return false;
  }
  if (ctx.form.ckIP) {
    if (!platform::WriteFileAtomic(ip, text, error)) {
      message = "保存失敗:" + ip;
      return false;
    }
  } else if (platform::FileExists(ip) && !platform::RemoveFile(ip)) {
    message = "保存失敗:" + ip;
    return false;
  }
  return true;
}

void LoadAddressList(ToolContext& ctx) {
  std::string message;
  // Cleared first, so a later load that succeeds lifts an earlier refusal.
  ctx.unreadAddressList.clear();
  AsOwner(
      ctx,
      [](ToolContext& c, std::string&, std::vector<std::string>&) {
        std::string bytes;
        const std::string path = c.DmData() + "/KanriBK.dat";
        switch (platform::ReadWholeFile(path, bytes)) {
          case platform::FileAnswer::Present:
            c.form.memoKanri = JoinCrlf(MemoLines(bytes));
            break;
          // A missing file leaves whatever the memo already holds.
          case platform::FileAnswer::Absent:
            break;
          case platform::FileAnswer::Failed:
            c.unreadAddressList = path;
            break;
        }
        return true;
      },
      message);
}

}  // namespace settings_tool
