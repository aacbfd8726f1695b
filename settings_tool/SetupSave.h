// SetupSave: the start-up of the settings window without the window (paths from the program's
// folder, SetupX.dat, the per-user values) and its save: the per-user values, SetupX.dat, the
// administrator record, the counter host, the admin-menu address list and the group keys, in
// this order. A save stops at the first step that fails and reports that step's message.
#pragma once
#include <string>

#include "settings_tool/ToolForm.h"

namespace settings_tool {

// Store of the main window: \SoftWare\ZEK\Quorvane.
constexpr const char* kStoreFolder = "SoftWare/ZEK";
constexpr const char* kStoreName = "Quorvane";

// A new root: the programs' and the sites' folders follow it.
void EditSysRootChange(ToolForm& form, const std::string& root);
// Without a root: the program folder gives the paths (the root is the folder before "/Home").
void InitialPaths(ToolContext& ctx);
// Reads SetupX.dat beside the program: ROOT, HOST, DEFAULT, KANRI_SITE, PGM into the boxes.
bool ReadSettei(ToolContext& ctx, std::string& message);
// The boxes' starting passwords and the tool's other settings from SetupX.dat.
void ReadToolSettings(ToolContext& ctx);
// The per-user values read at start (unless starting with defaults). A password stored as
// clear text is taken as it stands; one sealed under another key is noted in form.unopened.
void LoadUserValues(const platform::SettingsStore& store, const Sealer& sealer, ToolForm& form);
// What the operator knows a stored password ("KanriPass", "GroupPass", "ShinkiPass") by.
std::string PasswordCaption(const std::string& value);
// Names the stored passwords that did not open ("" when every one did); a save refuses with it.
std::string UnopenedMessage(const ToolForm& form);
// The values written on close.
void SaveValuesOnClose(platform::SettingsStore& store, const ToolForm& form);
// The values written on save; passwords sealed. False with a message when any cannot be kept.
bool SaveValuesOnSave(platform::SettingsStore& store, const Sealer& sealer, const ToolForm& form,
                      std::string& message);
// Rewrites SetupX.dat: its five keys in place, every other line kept, through a temporary file.
bool WriteSetupFile(ToolContext& ctx, std::string& message);
// The lines of SetupX.dat as they are before its rewrite (none for a missing file); false with
// the save's failure naming the file when it is there and could not be read whole.
bool ReadSetupLines(ToolContext& ctx, std::vector<std::string>& lines, std::string& message);
// The rewrite from lines read before.
bool WriteSetupFile(ToolContext& ctx, const std::vector<std::string>& lines, std::string& message);
// The whole save ("設定保存完了" when every step went through).
bool SetteiHozon(ToolContext& ctx, platform::SettingsStore& store, const Sealer& sealer,
                 std::string& message);

}  // namespace settings_tool
