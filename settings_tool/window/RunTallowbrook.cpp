// Tallowbrook's start: the settings window with a Japanese font, or "--save": the save of the
// stored values without a window (what an operator's script or the demo runs), printing what it
// wrote with every password masked.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/PasswordFiles.h"
#include "foundation/jString.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/settings/ProtectedValue.h"
#include "platform/settings/SettingsStore.h"
#include "settings_tool/AdminRecord.h"
#include "settings_tool/CounterHosts.h"
#include "settings_tool/SetupSave.h"
#include "settings_tool/SiteCreate.h"
#include "settings_tool/WebServer.h"
#include "settings_tool/window/FormSettei.h"

namespace settings_tool {

namespace {

// Every password of the form replaced by asterisks.
std::string Masked(const ToolForm& f, std::string text) {
  for (const std::string* p : {&f.kanriPass, &f.groupPass, &f.shinkiPass, &f.generalPass})
    if (!p->empty()) {
      for (size_t at = text.find(*p); at != std::string::npos; at = text.find(*p, at + 8))
        text.replace(at, p->size(), "********");
    }
  return text;
}

// SetupX.dat with the value of every key that names a password (MEMBER_PASS and the other
// programs' as well as the form's own) replaced by asterisks.
std::string MaskedSettings(const std::string& text) {
  std::string out;
  for (const std::string& line : MemoLines(text)) {
    size_t tab = line.find('\t');
    bool secret = tab != std::string::npos && line.substr(0, tab).find("PASS") != std::string::npos;
    out += (secret ? line.substr(0, tab + 1) + "********" : line) + "\r\n";
  }
  return out;
}

void Print(const ToolForm& f, const std::string& title, const std::string& cp932) {
  std::string out = platform::Cp932ToUtf8(Masked(f, cp932));
  // The CRs go in one pass over the text, so a large file prints in time that grows with its size.
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  std::printf("== %s\n%s", platform::Cp932ToUtf8(title).c_str(), out.c_str());
  if (!out.empty() && out.back() != '\n') std::printf("\n");
}

std::string FileText(const std::string& path) {
  std::vector<std::string> lines;
  return ReadLines(path, lines) == platform::FileAnswer::Present ? JoinCrlf(lines)
                                                                 : std::string("(none)\r\n");
}

// A register of the installation as printed, read with the powers of its owner: every password
// field of every line masked (the other members' too).
std::string RegisterText(ToolContext& ctx, const std::string& path) {
  std::vector<std::string> lines;
  std::string message;
  if (AsOwner(
          ctx, [&](ToolContext&, std::string&, std::vector<std::string>& out) { return ReadLines(path, out) == platform::FileAnswer::Present; },
          message, &lines) != OwnerWork::Done)
    return "(none)\r\n";
  const foundation::PasswordFile kind = foundation::PasswordFileOf(path);
  for (std::string& line : lines) line = foundation::MaskPasswordFields(kind, line);
  return JoinCrlf(lines);
}

int ConsoleSave(int argc, char** argv) {
  std::string site, httpd;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--site")) site = argv[i + 1];
    if (!std::strcmp(argv[i], "--httpd")) httpd = argv[i + 1];
  }
  ToolContext ctx;
  ctx.programFolder = platform::ProgramFolder();
  Sealer sealer;
  sealer.protect = [](const std::string& c, std::string& s, std::string& m) { return platform::ProtectValue(c, s, m); };
  sealer.unprotect = [](const std::string& s, std::string& c) { return platform::UnprotectValue(s, c); };
  sealer.sealedForm = platform::HasProtectedForm;
  auto store = platform::OpenUserSettings(kStoreFolder, kStoreName);
  ReadToolSettings(ctx);
  LoadUserValues(*store, sealer, ctx.form);
  InitialPaths(ctx);
  std::string message;
  ReadSettei(ctx, message);
  LoadAddressList(ctx);
  ReadCountConfig(ctx, message);
  const ToolForm& f = ctx.form;
  SetteiHozon(ctx, *store, sealer, message);
  Print(f, "save", message + "\r\n");
  Print(f, ctx.SetupPath(), MaskedSettings(FileText(ctx.SetupPath())));
  Print(f, store->Location() + " (sealed values shown as ********)",
        "KanriID\t" + f.kanriID + "\r\nKanriPass\t" + f.kanriPass + "\r\nGroupPass\t" + f.groupPass +
            "\r\nShinkiPass\t" + f.shinkiPass + "\r\n");
  Print(f, ctx.AdminData() + "/Members.dat", RegisterText(ctx, ctx.AdminData() + "/Members.dat"));
  Print(f, ctx.AdminData() + "/NSDATA.dat", RegisterText(ctx, ctx.AdminData() + "/NSDATA.dat"));
  if (!httpd.empty()) {
    ctx.form.server = 1;
    ctx.form.webConfig = httpd;
    SetConfApache(ctx, message);
    std::string text = FileText(httpd), block;
    size_t a = text.find(kBlockBegin), b = text.find(kBlockEnd);
    if (a != std::string::npos && b != std::string::npos) block = text.substr(a, b - a) + kBlockEnd + "\r\n";
    Print(f, message, block);
  }
  if (!site.empty()) {
    ctx.form.site = site;
    SiteRun run;
    run.confirm = [](const std::string&) { return true; };
    MakeSite(ctx, run, message);
    std::vector<std::string> lines;
    std::string record;
    const std::string path = ctx.DmData() + "/MkSite.dat";
    std::string readMessage;
    AsOwner(
        ctx, [&](ToolContext&, std::string&, std::vector<std::string>& out) { return ReadLines(path, out) == platform::FileAnswer::Present; },
        readMessage, &lines);
    for (const auto& l : lines)
      if (l.rfind(site + "\t", 0) == 0)
        record = foundation::CutBytes(
                     foundation::MaskPasswordFields(foundation::PasswordFile::SiteRecords, l), 200) +
                 "...\r\n";
    Print(f, message + " " + site, record);
  }
  return 0;
}

}  // namespace


// A font with the Japanese glyphs of the window's texts, when the machine has one.
void UseJapaneseFont(QApplication& app) {
  for (const char* family : {"Noto Sans CJK JP", "Noto Sans JP", "IPAGothic", "VL Gothic"}) {
    if (QFontDatabase::hasFamily(family)) {
      app.setFont(QFont(family, 10));
      return;
    }
  }
}


int RunTallowbrook(int argc, char** argv) {
  if (argc > 1 && !std::strcmp(argv[1], "--save")) return ConsoleSave(argc, argv);
  QApplication app(argc, argv);
  UseJapaneseFont(app);
  UseJapaneseTranslation(app);
  FormSettei window(platform::ProgramFolder());
  window.show();
  app.exec();
  return 0;
}

}  // namespace settings_tool
