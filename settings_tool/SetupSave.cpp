#include "settings_tool/SetupSave.h"

#include <set>
#include <vector>

#include "foundation/PasswordFiles.h"
#include "foundation/SetupFile.h"
#include "platform/Ownership.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "settings_tool/AdminRecord.h"
#include "settings_tool/CounterHosts.h"

namespace settings_tool {

namespace {

const char* const kSetting = "Setting";
const char* const kWindow = "Window";

std::string Name(const char* value) { return std::string("fmFerncastle.") + value; }

// A sealed value. Missing: the box keeps its default. Clear text (what earlier installations
// stored): taken as it stands, and sealed at the next save. A sealed value that will not open
// (another key): the box is emptied and the value noted, so that no save puts a default
// password in its place.
void ReadSealed(const platform::SettingsStore& store, const Sealer& sealer, const char* value,
                std::string& box, std::vector<std::string>& unopened) {
  std::string stored, clear;
  if (!store.Read(kSetting, Name(value), stored)) return;
  if (sealer.unprotect && sealer.unprotect(stored, clear)) {
    box = clear;
  } else if (sealer.sealedForm && !sealer.sealedForm(stored)) {
    box = stored;
  } else {
    box.clear();
    unopened.push_back(value);
  }
}


bool WriteSealed(platform::SettingsStore& store, const Sealer& sealer, const char* value,
                 const std::string& clear, std::string& message) {
  std::string stored;
  if (!sealer.protect || !sealer.protect(clear, stored, message)) {
    if (message.empty()) message = "no protection";
    return false;
  }
  store.Write(kSetting, Name(value), stored);
  return true;
}

}  // namespace

void EditSysRootChange(ToolForm& form, const std::string& root) {
  form.sysRoot = root;
  form.bin = root + "/Home/vk";
  form.user = root + "/User";
}

void InitialPaths(ToolContext& ctx) {
  ToolForm& f = ctx.form;
  if (!f.sysRoot.empty()) return;
  std::string folder = ctx.programFolder;
  if (f.bin.empty()) f.bin = folder;
  // The root is the folder cut before its "/Home" folder (letters compared without case): the
  // last one, as an installation may lie below a user's home folder (/home/<user>/...).
  std::string lower = folder;
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  size_t at = std::string::npos;
  for (size_t p = lower.find("/home"); p != std::string::npos; p = lower.find("/home", p + 1))
    if (p + 5 == lower.size() || lower[p + 5] == '/') at = p;
  f.sysRoot = at == std::string::npos ? folder : folder.substr(0, at);
  if (f.user.empty()) f.user = f.sysRoot + "/User";
}

bool ReadSettei(ToolContext& ctx, std::string& message) {
  std::string path = ctx.SetupPath();
  ctx.Trace("ReadSettei " + path);
  std::vector<std::string> lines;
  const platform::FileAnswer read = ReadLines(path, lines);
  if (read != platform::FileAnswer::Present) {
    // One that is there and could not be read is noted: no save goes on without it.
    if (read == platform::FileAnswer::Failed) ctx.unreadSettings = path;
    message = "Cannot Read: " + path;
    return false;
  }
  ToolForm& f = ctx.form;
  for (const auto& line : lines) {
    std::string key, value;
    if (!foundation::SetupValues::ParseLine(line, foundation::SetupParse::SecondField, key, value)) continue;
    ctx.Trace(key);  // the key only: hand-written lines may hold passwords
    if (key == "ROOT") EditSysRootChange(f, value);
    else if (key == "HOST") f.host = value;
    else if (key == "DEFAULT") f.html = value;
    else if (key == "KANRI_SITE") f.kanriSite = value;
    else if (key == "PGM") f.pgm = value;
  }
  message = "読込完了";
  return true;
}

void ReadToolSettings(ToolContext& ctx) {
  foundation::SetupValues v;
  ctx.unreadSettings.clear();
  // A file that is there and could not be read leaves the defaults in the form, as for a
  // missing one, but noted: no save takes them for the settings.
  if (v.Read(ctx.SetupPath(), foundation::SetupParse::SecondField) == platform::FileAnswer::Failed)
    ctx.unreadSettings = ctx.SetupPath();
  ToolForm& f = ctx.form;
  f.kanriPass = v.Get(kAdminPassKey, kAdminPassDefault);
  f.groupPass = v.Get(kMenuGroupPassKey, kMenuGroupPassDefault);
  f.shinkiPass = v.Get(kInvitePassKey, kInvitePassDefault);
  f.generalPass = v.Get(foundation::kGroupPassKey, foundation::kGroupPassDefault);
  f.memberPass = v.Get(foundation::kMemberPassKey, foundation::kMemberPassDefault);
  f.countDomain = v.Get(kCountDomainKey, kCountDomainDefault);
  f.webConfig = v.Get(kWebConfigKey, f.webConfig);
  f.serverAdmin = v.Get(kServerAdminKey, kServerAdminDefault);
}

void LoadUserValues(const platform::SettingsStore& store, const Sealer& sealer, ToolForm& f) {
  f.left = store.ReadInteger(kWindow, Name("Left"), f.left);
  f.top = store.ReadInteger(kWindow, Name("Top"), f.top);
  f.ckInit = store.ReadBool(kSetting, Name("CkInit"), f.ckInit);
  if (f.ckInit) return;
  f.editor = store.ReadString(kSetting, Name("EdEditor"), f.editor);
  f.siteName = store.ReadString(kSetting, Name("EdSiteName"), f.siteName);
  f.kanriID = store.ReadString(kSetting, Name("KanriID"), f.kanriID);
  f.unopened.clear();
  ReadSealed(store, sealer, "KanriPass", f.kanriPass, f.unopened);
  ReadSealed(store, sealer, "ShinkiPass", f.shinkiPass, f.unopened);
  ReadSealed(store, sealer, "GroupPass", f.groupPass, f.unopened);
  f.ckIP = store.ReadBool(kSetting, Name("CkIP"), f.ckIP);
  f.webConfig = store.ReadString(kSetting, Name("WebConfig"), f.webConfig);
}

void SaveValuesOnClose(platform::SettingsStore& store, const ToolForm& f) {
  store.WriteInteger(kWindow, Name("Left"), f.left);
  store.WriteInteger(kWindow, Name("Top"), f.top);
  store.WriteInteger(kWindow, Name("Width"), f.width);
  store.WriteInteger(kWindow, Name("Height"), f.height);
  store.WriteBool(kSetting, Name("CkInit"), f.ckInit);
  store.Write(kSetting, Name("EditSysRoot"), f.sysRoot);
  store.Write(kSetting, Name("EdEditor"), f.editor);
  store.Write(kSetting, Name("EdSiteName"), f.siteName);
  std::string message;
  store.Save(message);
}

std::string PasswordCaption(const std::string& value) {
  if (value == "KanriPass") return "サイト管理者のパスワード";
  if (value == "GroupPass") return "管理者メニューのパスワード";
  if (value == "ShinkiPass") return "招待メールのパスワード";
  return value;
}

std::string UnopenedMessage(const ToolForm& f) {
  if (f.unopened.empty()) return std::string();
  std::string names;
  for (const auto& v : f.unopened) names += (names.empty() ? "" : "、") + PasswordCaption(v);
  return "保存されたパスワードを開けません（入力し直してください）: " + names;
}

bool SaveValuesOnSave(platform::SettingsStore& store, const Sealer& sealer, const ToolForm& f,
                      std::string& message) {
  store.WriteInteger(kSetting, Name("Server"), f.server);
  store.Write(kSetting, Name("VK"), "vk");
  store.Write(kSetting, Name("Usr"), "Usr");
  store.Write(kSetting, Name("Bin"), f.bin);
  store.Write(kSetting, Name("User"), f.user);
  store.Write(kSetting, Name("HTML"), f.html);
  store.Write(kSetting, Name("Host"), f.host);
  store.Write("Form", "sys_ROOT", f.sysRoot);
  store.Write(kSetting, Name("KanriID"), f.kanriID);
  store.WriteBool(kSetting, Name("CkIP"), f.ckIP);
  store.Write(kSetting, Name("WebConfig"), f.webConfig);
  std::string why;
  if (!WriteSealed(store, sealer, "KanriPass", f.kanriPass, why) ||
      !WriteSealed(store, sealer, "ShinkiPass", f.shinkiPass, why) ||
      !WriteSealed(store, sealer, "GroupPass", f.groupPass, why) || !store.Save(why)) {
    message = "設定保存失敗:" + store.Location() + " (" + why + ")";
    if (why.rfind("Cannot", 0) == 0) {
      // Mostly a user whose home folder is not its own (the web server's user's is root's).
      const std::string user = platform::CurrentUserName();
      message += "。" + user + " は自分の設定を保存できません（保存先のフォルダに書けません）。" + user +
                 " が書けるフォルダを HOME か XDG_CONFIG_HOME にして実行してください";
    }
    return false;
  }
  return true;
}

namespace {

// Why the settings file could not be saved, and what to do, when this user may not write it.
std::string SetupRefusal(const std::string& path) {
  std::string owner;
  if (platform::RunsAsRoot() || platform::OwnsPath(path, owner) || owner.empty()) return "設定保存失敗:" + path;
  return "設定保存失敗:" + path + "。" + path + " は " + owner + " のファイルで、" + platform::CurrentUserName() +
         " には書けません。設定ファイルの保存は root で実行してください";
}

}  // namespace

bool ReadSetupLines(ToolContext& ctx, std::vector<std::string>& lines, std::string& message) {
  const std::string path = ctx.SetupPath();
  if (ReadLines(path, lines) != platform::FileAnswer::Failed) return true;
  message = "設定保存失敗:Cannot Read : " + path;
  return false;
}

bool WriteSetupFile(ToolContext& ctx, std::string& message) {
  std::vector<std::string> lines;
  return ReadSetupLines(ctx, lines, message) && WriteSetupFile(ctx, lines, message);
}

bool WriteSetupFile(ToolContext& ctx, const std::vector<std::string>& lines, std::string& message) {
  std::string path = ctx.SetupPath();
  ctx.Trace(path);
  const ToolForm& f = ctx.form;
  const std::vector<std::pair<std::string, std::string>> owned = {
      {"HOST", f.host}, {"ROOT", f.sysRoot}, {"DEFAULT", f.html}, {"KANRI_SITE", f.kanriSite}, {"PGM", f.pgm}};
  // Each key it owns is written where its first line stood; later lines of the key would win
  // for the readers, so they go; every other line stays as it was.
  std::set<std::string> done;
  std::string out;
  for (const auto& line : lines) {
    std::string key, value;
    foundation::SetupValues::ParseLine(line, foundation::SetupParse::SecondField, key, value);
    bool mine = false;
    for (const auto& kv : owned) {
      if (kv.first != key) continue;
      mine = true;
      if (done.insert(key).second) out += RegisterRecord({kv.first, kv.second}) + "\r\n";
    }
    if (!mine) out += line + "\r\n";
  }
  for (const auto& kv : owned)
    if (!done.count(kv.first)) out += RegisterRecord({kv.first, kv.second}) + "\r\n";
  std::string error;
  if (!foundation::WriteWholeFile(path, out, error)) {
    message = SetupRefusal(path);
    return false;
  }
  return true;
}

bool SetteiHozon(ToolContext& ctx, platform::SettingsStore& store, const Sealer& sealer,
                 std::string& message) {
  ctx.Trace(".SetteiHozon");
  message = UnopenedMessage(ctx.form);
  if (!message.empty()) {
    ctx.Trace(message);
    return false;
  }
  // Settings that could not be read are no settings to save: the form holds their defaults.
  if (!ctx.unreadSettings.empty()) {
    message = "設定保存失敗:Cannot Read : " + ctx.unreadSettings;
    ctx.Trace(message);
    return false;
  }
  if (!ctx.unreadAddressList.empty()) {
    message = "保存失敗:" + ctx.unreadAddressList;
    ctx.Trace("Cannot Read : " + ctx.unreadAddressList);
    return false;
  }
  if (!CheckSiteHozon(ctx, message)) return false;
  // The settings file is read whole before anything is changed: one that cannot be read
  // leaves the store and every file as they were.
  std::vector<std::string> setupLines;
  if (!ReadSetupLines(ctx, setupLines, message)) {
    ctx.Trace(message);
    return false;
  }
  // What this user keeps: its own store and the settings file (root's). Both are tried, so a
  // user who may save neither learns of both.
  std::string storeMessage, setupMessage;
  const bool stored = SaveValuesOnSave(store, sealer, ctx.form, storeMessage);
  const bool written = WriteSetupFile(ctx, setupLines, setupMessage);
  if (!stored || !written) {
    message = !stored && !written ? storeMessage + "\r\n" + setupMessage : stored ? setupMessage : storeMessage;
    ctx.Trace(message);
    return false;
  }
  // The administration site's registers and the counter's list: the owner's files.
  const OwnerWork done = AsOwner(
      ctx,
      [](ToolContext& c, std::string& m, std::vector<std::string>&) {
        if (!AddKanrishaID(c, m)) return false;
        c.Trace(m);
        return HanneiCountConfig(c, m) && SaveAddressList(c, m) && SaveNinshoudata(c, m);
      },
      message);
  if (done == OwnerWork::Refused) message = "設定保存失敗:" + message;
  if (done != OwnerWork::Done) return false;
  message = "設定保存完了";
  return true;
}

}  // namespace settings_tool
