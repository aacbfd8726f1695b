// ToolForm: the values of the settings window as the operations see them, and what they need
// around them: where the installation and the programs are, the trace sink (the log window), and
// how passwords are sealed for the per-user store. Every operation of the settings tool works on
// a ToolForm, so each runs and is tested without a window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "foundation/FieldSplit.h"
#include "foundation/SetupFile.h"
#include "platform/settings/SettingsStore.h"

namespace settings_tool {

// Built-in passwords are settings of SetupX.dat with these defaults.
constexpr const char* kAdminPassKey = "ADMIN_PASS";            // administrator
constexpr const char* kAdminPassDefault = "ほしぞらく";
constexpr const char* kMenuGroupPassKey = "MENU_GROUP_PASS";   // admin-menu group key
constexpr const char* kMenuGroupPassDefault = "むぎのーた";
constexpr const char* kInvitePassKey = "INVITE_PASS";          // invitation key
constexpr const char* kInvitePassDefault = "ゆれそ";
// GROUP_PASS and MEMBER_PASS, which Ombrane reads too, are in foundation/SetupFile.h.
// The line of count.cfg that starts its host list.
constexpr const char* kCountDomainKey = "COUNT_DOMAIN";
constexpr const char* kCountDomainDefault = "www.example.jp";
// Where the web server's configuration is (empty: the usual places).
constexpr const char* kWebConfigKey = "HTTPD_CONF";
// The address that the listing of the server tab gives a ServerAdmin line without one.
constexpr const char* kServerAdminKey = "SERVER_ADMIN";
constexpr const char* kServerAdminDefault = "webmaster@localhost";

struct ToolForm {
  // System tab.
  std::string sysRoot, bin, user;
  std::string html = "index.htm", host = "localhost";
  bool ckIP = false;
  std::string memoKanri = "127.0.0.1";  // lines joined by CR LF
  // Site tab.
  std::string site = "NS", siteName;
  std::string kanriID = "管理人", kanriPass, kanriSite = "dm";
  std::string group = "ファーンキャッスル", groupPass;
  std::string shinki = "新規入会", shinkiPass;
  std::string generalPass = foundation::kGroupPassDefault;
  std::string memberPass = foundation::kMemberPassDefault;  // Ombrane's, read here only to see it was set
  // Web server tab.
  int server = 0;  // 1: Apache
  std::string webConfig;
  std::string serverAdmin = kServerAdminDefault;
  std::string memoInfo;  // the listing, lines joined by CR LF
  // Counter tab.
  std::string countDomain = kCountDomainDefault;
  std::vector<std::string> hostList;
  // Maintenance.
  std::string pgm = "Ulvard.exe", editor;
  bool ckInit = false;
  // Window geometry kept on close.
  int left = 0, top = 0, width = 0, height = 0;
  // The stored passwords ("KanriPass", "GroupPass", "ShinkiPass") that are sealed values but
  // did not open: their boxes stay empty and no save goes through until each is typed again.
  std::vector<std::string> unopened;
};

// Sealing of passwords for the per-user store (the window gives the platform's protection).
struct Sealer {
  std::function<bool(const std::string& clear, std::string& stored, std::string& message)> protect;
  std::function<bool(const std::string& stored, std::string& clear)> unprotect;
  // Whether a stored text is a sealed value at all (else it is clear text of an earlier
  // installation, taken as it stands).
  std::function<bool(const std::string& stored)> sealedForm;
};

struct ToolContext {
  ToolForm form;
  std::string programFolder;   // where Tallowbrook, Ombrane and SetupX.dat are
  // The address list when it was there at the start and could not be read: no save replaces it
  // with what the memo holds without it.
  std::string unreadAddressList;
  // The settings file when it is there and could not be read whole: nothing is saved from the
  // defaults that stand in the form meanwhile.
  std::string unreadSettings;
  std::function<void(const std::string&)> trace;  // the log window; never given a password
  void Trace(const std::string& line) const {
    if (trace) trace(line);
  }
  std::string SetupPath() const { return programFolder + "/SetupX.dat"; }
  std::string Root() const { return form.sysRoot; }
  std::string AdminData() const { return form.sysRoot + "/User/" + form.kanriSite + "/Data"; }
  std::string DmData() const { return form.sysRoot + "/User/dm/Data"; }
};

// How a piece of work as the owner ended.
enum class OwnerWork {
  Done,     // work answered true
  Failed,   // work answered false: its message
  Refused,  // the owner could not be taken (or its child gave no answer): the reason
};
// The work done with the powers of the owner of <root>/User: it gets the context, traces into
// it and answers with a message; extra carries anything more it has to give back.
using OwnerTask = std::function<bool(ToolContext& ctx, std::string& message, std::vector<std::string>& extra)>;
// Runs task as the owner (platform::RunAsOwner): in a process of its own when this one runs as
// root, so the task's changes to the context come back here as a whole: its traces, in order,
// go to this context's trace, and the form's fields that owner work reads into (the address
// list memo, the unread address list, the counter's host list) are taken over.
OwnerWork AsOwner(ToolContext& ctx, const OwnerTask& task, std::string& message,
                  std::vector<std::string>* extra = nullptr);

// "on" / "off".
std::string BoolToOnOff(bool b);
// Every "," into CR LF (a register field shown as a memo's lines).
std::string CommaToCrLf(const std::string& text);
// A memo's lines joined by "," (what a register field holds).
std::string MemoToComma(const std::string& memo);
// Lines of a memo text (CR LF or LF ends a line; no empty last line).
std::vector<std::string> MemoLines(const std::string& text);
using foundation::JoinCrlf;  // each line + CR LF
// The file's lines (CR LF / LF). Absent: no such file; Failed: there and could not be read
// whole. No lines unless Present.
[[nodiscard]] platform::FileAnswer ReadLines(const std::string& path, std::vector<std::string>& lines);
// The TAB-separated fields of a register line, and back: a value of the form (or of a stored
// line) joined into a record is made one field first (foundation::RegisterField).
using foundation::SplitFields;
using foundation::RegisterField;
using foundation::RegisterRecord;
// Today as yyyy/mm/dd.
std::string Today();

}  // namespace settings_tool
