/*
 * Creates a member site from the settings window and reads and adds entries in the sites'
 * registers. MakeSite checks the form, the user's right to create sites and any default passwords
 * still in use, then asks before overwriting an existing site folder. As the installation's owner,
 * it writes the site's NsData and MkSite records, then starts Ombrane with CM_GEN and polls its
 * result file until it answers, ends, or the attempts run out. ListSites and ReadSiteEntry read
 * each site's Data/MkSite.dat; AddMkSite puts an entry into the register. File work runs through
 * AsOwner, whose out vector carries results back from the owner's process.
 */
#include "settings_tool/SiteCreate.h"

#include "foundation/PasswordFiles.h"
#include "foundation/pgCommon.h"
#include "foundation/pgTextDB.h"
#include "platform/Clock.h"
#include "platform/Ownership.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextFile.h"

namespace settings_tool {

namespace {

std::string Register(const ToolContext& ctx) { return ctx.DmData() + "/MkSite.dat"; }

// The answer of Ombrane's result file: true when one of its lines is "OK(PGM)", known when it
// holds the OK or the NG line.
bool ResultSays(const std::string& path, bool& known) {
  std::vector<std::string> lines;
  // Reset first, so a missing or unreadable result file reads as no answer at all.
  known = false;
  if (ReadLines(path, lines) != platform::FileAnswer::Present) return false;
  for (const auto& l : lines) {
    // An OK returns at once; an NG line only marks the answer as known, so an OK on a later line
    // still wins.
    if (l == "OK(PGM)") return known = true;
    if (l == "<!----- NG(PGM) ----->") known = true;
  }
  return false;
}

}  // namespace

bool ValidSiteId(const std::string& site) {
  // "0001" is the template record's key in MkSite.dat, so no site may take it.
  if (site.empty() || site == "0001") return false;
  for (char c : site)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  // Only ASCII letters, digits, '_' and '-' pass: "my-site_2" is valid, "my.site" is not.
  return true;
}

std::string StartUrl(const ToolForm& f) { return "http://" + f.host + "/Usr/" + f.site + "/"; }

bool CheckTourokuSite(ToolContext& ctx, std::string& message) {
  const ToolForm& f = ctx.form;
  bool ok = true;
  // Each check runs and overwrites message, so the last failing one is reported; the ID's form is
  // checked only when the others passed.
  if (f.kanriID.empty()) ok = false, message = "管理者名　未設定";
  if (f.kanriPass.empty()) ok = false, message = "管理者パスワード　未設定";
  if (f.site == f.kanriSite) ok = false, message = "サイトＩＤと管理サイトＩＤが同一名称";
  if (ok && !ValidSiteId(f.site)) ok = false, message = "サイトＩＤ不正: " + f.site;
  return ok;
}

std::vector<std::string> PublishedDefaults(const ToolForm& f) {
  // Each pair names a setting key and whether its password still equals the published default.
  const std::pair<const char*, bool> keys[] = {
      {foundation::kGroupPassKey, f.generalPass == foundation::kGroupPassDefault},
      {foundation::kMemberPassKey, f.memberPass == foundation::kMemberPassDefault},
      {kAdminPassKey, f.kanriPass == kAdminPassDefault},
      {kMenuGroupPassKey, f.groupPass == kMenuGroupPassDefault},
      {kInvitePassKey, f.shinkiPass == kInvitePassDefault}};
  std::vector<std::string> out;
  for (const auto& k : keys)
    if (k.second) out.push_back(k.first);
  return out;
}

bool MayCreateSites(ToolContext& ctx, std::string& message) {
  // Root may always create sites; otherwise only the owner of User may, and so may anyone when no
  // owner name comes back.
  if (platform::RunsAsRoot()) return true;
  const std::string users = ctx.Root() + "/User";
  std::string owner;
  if (platform::OwnsPath(users, owner) || owner.empty()) return true;
  message = "サイト作成中止: " + platform::CurrentUserName() + " は root でも " + users + " の所有者（" +
            owner + "）でもありません。root か " + owner + " で実行してください";
  return false;
}

bool NinshouDataSakusei(ToolContext& ctx, const std::string& site, std::string& message) {
  ctx.Trace(".NinshouDataSakusei");
  const ToolForm& f = ctx.form;
  std::string path = ctx.DmData() + "/" + site + "NsData.dat";
  // Three records: the group, "管理用" (which shares the group's password) and "一般用"; the whole file
  // is replaced.
  std::string text = JoinCrlf({RegisterRecord({f.group, f.groupPass}), RegisterRecord({"管理用", f.groupPass}),
                               RegisterRecord({"一般用", f.generalPass})});
  std::string error;
  if (!foundation::WriteWholeFile(path, text, error)) {
    message = "Cannot Write : " + path;
    return false;
  }
  message = "完了";
  return true;
}

bool SakuseiMkSite(ToolContext& ctx, const std::string& site, std::string& message) {
  std::string path = Register(ctx);
  ctx.Trace(".SakuseiMkSite " + path);
  foundation::TextSlots slots;
  foundation::TextDB db(slots);
  db.SetTextDBCount(8);
  if (!db.InitialTextDB(0, 1, 1, path, message)) return false;
  std::string templ;
  // The record of "0001" is the template; without the register or that record nothing is written.
  if (!platform::FileExists(path) || !db.FindTextDB(0, "0001", "", templ)) {
    // Without the template there is nothing to build the record from.
    message = "Cannot Read : " + path;
    return false;
  }
  std::vector<std::string> fields = SplitFields(templ);
  const ToolForm& f = ctx.form;
  // Field numbers start at 1, so set(9, ...) writes fields[8]; a number past the template's length
  // is ignored.
  auto set = [&](size_t n, const std::string& v) {
    if (n <= fields.size()) fields[n - 1] = v;
  };
  // The name is the start page's title and heading too, as a colour pattern would set them, so
  // that a new site's page has both; a site created without a name is called by its ID.
  const std::string name = f.siteName.empty() ? site : f.siteName;
  set(9, name);
  set(8, name);
  set(38, name);
  set(11, f.kanriID);
  set(12, f.kanriPass);
  set(14, StartUrl(f));
  set(22, f.shinki);
  set(23, f.shinkiPass);
  set(24, BoolToOnOff(f.ckIP));
  set(25, MemoToComma(f.memoKanri));
  set(26, f.host);
  set(27, f.html);
  set(29, f.pgm);
  set(55, f.site);
  set(1, site);
  set(4, Today());
  set(5, "Tallowbrook");
  // Keyed by the site after set(1, site), so creating the same site again replaces its record.
  if (!db.UpdateTextDB(0, foundation::kDbAddOrChange, 0, site, RegisterRecord(fields), message)) return false;
  message = "作成完了";
  return true;
}

bool MakeSite(ToolContext& ctx, const SiteRun& run, std::string& message) {
  ctx.Trace("MakeSite");
  if (!CheckTourokuSite(ctx, message)) return false;
  if (!MayCreateSites(ctx, message)) {
    ctx.Trace(message);
    return false;
  }
  const std::vector<std::string> defaults = PublishedDefaults(ctx.form);
  if (!defaults.empty()) {
    std::string keys;
    for (const auto& k : defaults) keys += (keys.empty() ? "" : ", ") + k;
    message = "サイト作成中止: 公開されている既定のパスワードのままです: " + keys;
    ctx.Trace(message);
    return false;
  }
  // Everything below the root is done with the powers of the owner of its User folder, each
  // piece in a process of its own that has taken that user, and Ombrane starts as that user.
  const std::string site = ctx.form.site;
  std::string dirSite = ctx.Root() + "/User/" + site;
  ctx.Trace("dirSite: " + dirSite);
  std::vector<std::string> there;
  // The folder test runs in the owner's process and comes back as "1" or "0" in there.
  if (AsOwner(
          ctx,
          [&](ToolContext&, std::string&, std::vector<std::string>& out) {
            out.push_back(platform::DirExists(dirSite) ? "1" : "0");
            return true;
          },
          message, &there) != OwnerWork::Done) {
    message = "サイト作成中止: " + message;
    ctx.Trace(message);
    return false;
  }
  // The question is asked only when the folder exists and a confirm callback is given; a refusal
  // clears the message, so nothing is reported.
  if (there == std::vector<std::string>{"1"} && run.confirm && !run.confirm("サイトが存在します（上書しますか？）")) {
    message.clear();
    return false;
  }
  // Ombrane answers into <root>/tmp/Dummy.sys; an answer left from an earlier run proves nothing.
  std::string tmp = ctx.Root() + "/tmp", result = tmp + "/Dummy.sys";
  const OwnerWork written = AsOwner(
      ctx,
      [&](ToolContext& c, std::string& m, std::vector<std::string>&) {
        // NsData is written before MkSite; the tmp folder is made and any old answer removed only
        // when both succeed.
        if (!NinshouDataSakusei(c, site, m) || !SakuseiMkSite(c, site, m)) return false;
        platform::MakeDirs(tmp);
        platform::RemoveFile(result);
        return true;
      },
      message);
  if (written == OwnerWork::Refused) message = "サイト作成中止: " + message;
  if (written != OwnerWork::Done) return false;
  platform::Account owner;
  platform::ProcessOptions options;
  if (platform::RunsAsRoot()) {
    if (!platform::InstallationOwner(ctx.Root(), owner, message)) {
      message = "サイト作成中止: " + message;
      ctx.Trace(message);
      return false;
    }
    // An owner with uid 0 means Ombrane runs as root itself, with no account to take.
    if (owner.uid != 0) options.account = &owner;
  }
  // Ombrane works in the programs' folder. Started as the owner, what it says on its standard
  // output and error comes here through a pipe into the trace, never to root's terminal (it
  // goes on to its end should this process stop reading).
  options.workDir = ctx.programFolder;
  // Output is piped only when another account is taken.
  options.pipeOutput = options.account != nullptr;
  platform::Process child;
  std::string heard;
  auto hear = [&] { heard += child.TakeOutput(); };
  std::string why;
  std::string program = ctx.programFolder + "/Ombrane";
  ctx.Trace("exec: " + program + " CM_GEN " + site);
  const bool started =
      child.Start(program, {result, tmp + "/FOut.sys", "dm", "CM_GEN", site, "127.0.0.1"}, options, why);
  if (!started) {
    ctx.Trace("サイト作成実行失敗... " + why);
    message = "サイト作成失敗";
    return false;
  }
  ctx.Trace("result: " + result);
  // The window's events run between the checks; each look at the answer is the owner's.
  bool ok = false, known = false;
  // A refused owner step, or a reply without exactly two values, counts as no OK and leaves known
  // as it was.
  auto answer = [&] {
    std::vector<std::string> got;
    std::string m;
    if (AsOwner(
            ctx,
            [&](ToolContext&, std::string&, std::vector<std::string>& out) {
              bool k = false;
              out.push_back(ResultSays(result, k) ? "1" : "0");
              out.push_back(k ? "1" : "0");
              return true;
            },
            m, &got) != OwnerWork::Done ||
        got.size() != 2)
      return false;
    known = got[1] == "1";
    return got[0] == "1";
  };
  std::string status = "実行中。";
  // At most run.attempts rounds: each one adds a "。" to the status, runs the window's events,
  // collects output, and reads the answer after testing for the end, so an answer read after the
  // end is final.
  for (int i = 0; i < run.attempts && !known; ++i) {
    status += "。";
    if (run.pump) run.pump(status);
    hear();
    bool ended = !child.Running() || child.Wait(0);
    ok = answer();
    if (known || ended) break;
    platform::SleepOrWaitMs(run.pauseMs, [&](unsigned ms) { child.Wait(ms); });
  }
  // One last read when Ombrane ended after the loop's final look.
  if (!known && child.Wait(0)) ok = answer();
  hear();
  for (const std::string& line : MemoLines(heard)) ctx.Trace("Ombrane: " + line);
  // An Ombrane still at work when the wait ends finishes on its own (what it says then goes
  // nowhere).
  if (child.Running()) child.Detach();
  ctx.Trace(ok ? "Found : OK(PGM)" : "NG or no answer");
  // Only an OK line in the result file counts as success; an NG, a missing answer or a timeout all
  // report failure.
  message = ok ? "サイト作成完了" : "サイト作成失敗";
  return ok;
}

bool ReadSiteRecord(const std::string& path, std::vector<std::string>& fields) {
  std::vector<std::string> lines;
  if (ReadLines(path, lines) != platform::FileAnswer::Present) return false;
  // Only the first line is the record; an empty file gives 90 empty fields and still counts as
  // read.
  fields = SplitFields(lines.empty() ? std::string() : lines[0]);
  if (fields.size() > 90) fields.resize(90);
  // Always exactly 90 fields: a longer record is cut and a shorter one padded with empty fields.
  fields.resize(90);
  return true;
}

std::vector<std::string> ListSites(ToolContext& ctx) {
  std::string userDir = ctx.Root() + "/User";
  ctx.Trace(".SearchFolder : " + userDir);
  std::vector<std::string> out;
  std::string message;
  AsOwner(
      ctx,
      [&](ToolContext& c, std::string&, std::vector<std::string>& entries) {
        for (const auto& e : platform::FindEntries(userDir + "/*")) {
          // Plain files and names starting with '.' are skipped, as are folders without
          // Data/MkSite.dat.
          if (!e.isDir || e.name.empty() || e.name[0] == '.') continue;
          std::vector<std::string> f;
          const std::string path = userDir + "/" + e.name + "/Data/MkSite.dat";
          std::string shown;
          if (ReadSiteRecord(path, f)) {
            // Field 9 holds the site's name, the one SakuseiMkSite sets with set(9, ...).
            shown = f[8];
          } else if (platform::FileExists(path)) {
            // A site whose record cannot be read is listed as such, not left out.
            shown = "Cannot Read : " + path;
            c.Trace(shown);
          } else {
            continue;
          }
          std::string name = e.name;
          // The ID is padded to eight characters: "abc" shows as "abc" plus five spaces, then a
          // space and the name; longer IDs stay whole.
          if (name.size() < 8) name.resize(8, ' ');
          entries.push_back(name + " " + shown);
        }
        return true;
      },
      message, &out);
  return out;
}

bool ReadSiteEntry(ToolContext& ctx, const std::string& listEntry, SiteEntry& entry, std::string& path) {
  // The ID runs up to the first space, the same layout that ListSites builds.
  std::string site = listEntry.substr(0, listEntry.find(' '));
  path = ctx.Root() + "/User/" + site + "/Data/MkSite.dat";
  std::vector<std::string> f;
  std::string message;
  if (!platform::IsPlainName(site) ||
      AsOwner(
          ctx, [&](ToolContext&, std::string&, std::vector<std::string>& out) { return ReadSiteRecord(path, out); },
          message, &f) != OwnerWork::Done ||
      f.size() < 90)
    return false;
  // Field positions match SakuseiMkSite's: 55 for the site, 11 for the administrator, 9 for the
  // name, 5 for the product, 4 for the date, and 28 for the comment, with commas turned back into
  // CRLF line breaks.
  entry.site = f[54];
  entry.admin = f[10];
  entry.name = f[8];
  entry.product = f[4];
  entry.date = f[3];
  entry.comment = CommaToCrLf(f[27]);
  return true;
}

bool AddMkSite(ToolContext& ctx, const SiteEntry& e, std::string& message) {
  std::string path = Register(ctx);
  ctx.Trace(path);
  // An invalid ID is refused before anything is touched.
  if (!ValidSiteId(e.site)) {
    message = "Cannot Append : " + path;
    return false;
  }
  // Only the fields that ReadSiteEntry reads are filled, at the same positions, so an entry read
  // and added back keeps them.
  std::vector<std::string> f(56);
  f[0] = f[54] = e.site;
  f[3] = e.date;
  f[4] = e.product;
  f[8] = e.name;
  f[10] = e.admin;
  f[27] = MemoToComma(e.comment);
  std::string line = RegisterRecord(f) + "\t";
  const OwnerWork done = AsOwner(
      ctx,
      [&](ToolContext&, std::string& m, std::vector<std::string>&) {
        foundation::TextSlots slots;
        foundation::TextDB db(slots);
        db.SetTextDBCount(8);
        // The record is added, or replaces the one with the same site key.
        return db.InitialTextDB(0, 1, 1, path, m) && db.UpdateTextDB(0, foundation::kDbAddOrChange, 0, e.site, line, m);
      },
      message);
  if (done != OwnerWork::Done) {
    message = "Cannot Append : " + path + " " + message;
    return false;
  }
  message = "追加完了: " + path;
  return true;
}

}  // namespace settings_tool
