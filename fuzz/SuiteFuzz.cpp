// One fuzzing harness for every reader of outside input. Run as
//   SuiteFuzz TARGET INPUT
// The input file's bytes become the file the target's reader takes (a form definition, a data
// file, a parameter file, a register...) inside a fresh scratch installation, and the reader runs
// over it. Built with the fuzzer's GCC instrumentation by scripts/fuzz, and plainly (with the
// sanitizers) by the test build, which replays every seed and every kept finding.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ParmFile.h"
#include "foundation/SetupFile.h"
#include "mail_sender/MailMain.h"
#include "mail_sender/MailParm.h"
#include "mail_sender/MailSend.h"
#include "mail_sender/TressikRun.h"
#include "output_engine/EntryText.h"
#include "output_engine/FmForm.h"
#include "output_engine/LantrelRun.h"
#include "output_engine/RecCommon.h"
#include "output_engine/RecList.h"
#include "settings_tool/CounterHosts.h"
#include "settings_tool/ToolForm.h"
#include "settings_tool/WebServer.h"
#include "site_generator/Counter.h"
#include "site_generator/OmbraneRun.h"
#include "site_generator/Renkei.h"
#include "site_generator/SiteRegisters.h"
#include "site_generator/SiteSettei.h"
#include "site_generator/StartPage.h"
#include "site_generator/TopMenu.h"

namespace {

std::string g_root;

void Put(const std::string& rel, const std::string& bytes) {
  std::ofstream(g_root + "/" + rel, std::ios::binary) << bytes;
}
void Dirs(const std::string& rel) {
  std::string path = g_root;
  std::stringstream parts(rel);
  for (std::string part; std::getline(parts, part, '/');) {
    path += "/" + part;
    ::mkdir(path.c_str(), 0755);
  }
}
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::string line;
  for (char c : bytes) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// A record definition the data-file targets read their records against.
const char kListForm[] =
    "001\tText\t\t%code\t4\t\t\t1\t1\t\t%code\r\n"
    "002\tText\t\t%name\t10\t\t\t1\t2\t\t%name\r\n"
    "003\tText\t\t%price\t6\t\t\t1\t3\t\t%price\r\n";

void LantrelBase(output_engine::LantrelRun& run) {
  Dirs("Entry");
  Dirs("tmp");
  run.ROOT = g_root;
  run.entryDir = g_root + "/Entry";
}

void FormTarget(const std::string& in) {
  output_engine::LantrelRun run;
  LantrelBase(run);
  Put("Entry/Form.ext", in);
  std::string message;
  output_engine::ReadFormEntry(run, run.glCount, run.arForm, "Form", message);
  output_engine::CountEntryLines(g_root + "/Entry/Form.ext");
}

void EntryTarget(const std::string& in) {
  output_engine::LantrelRun run;
  LantrelBase(run);
  Put("Entry/Form.ext", in);
  std::string message;
  output_engine::ReadFormEntry(run, run.glCount, run.arForm, "Form", message);
  output_engine::ReadEntryText(run, g_root + "/Entry/Form.ext", message);
}

// A run with the record definition loaded.
void ListRun(output_engine::LantrelRun& run, std::string& message) {
  LantrelBase(run);
  Put("Entry/List.ext", kListForm);
  output_engine::ReadFormEntry(run, run.glCount, run.arForm, "List", message);
  output_engine::ReadEntryText(run, g_root + "/Entry/List.ext", message);
}

void DataTarget(const std::string& in) {
  output_engine::LantrelRun run;
  std::string message;
  ListRun(run, message);
  Put("Entry/list.dat", in);
  run.PageBreak = 10;
  output_engine::ReadDataFile(run, g_root + "/Entry/list.dat", message);
}

void ExpansionTarget(const std::string& in) {
  output_engine::LantrelRun run;
  std::string message;
  ListRun(run, message);
  Put("Entry/tenkai.dat", in);
  output_engine::ReadTenkaiData(run, g_root + "/Entry", "tenkai.dat", message);
  for (const std::string& line : Lines(in)) output_engine::TenkaiRecord(run, line);
}

void RecListTarget(const std::string& in) {
  output_engine::LantrelRun run;
  LantrelBase(run);
  Put("tmp/rec.sys", in);
  std::string message;
  output_engine::ReadRecordFile(run, "tmp/rec.sys", message);
}

void ParmTarget(const std::string& in) {
  Put("parm.sys", in);
  std::vector<std::string> values;
  std::string message;
  foundation::ReadNumberedParms(g_root + "/parm.sys", values, nullptr, message);
}

void SetupTarget(const std::string& in) {
  Put("SetupX.dat", in);
  for (foundation::SetupParse rule : {foundation::SetupParse::RestOfLine,
                                      foundation::SetupParse::SecondField}) {
    foundation::SetupValues setup;
    setup.Read(g_root + "/SetupX.dat", rule);
  }
}

void OmbraneBase(site_generator::OmbraneRun& r) {
  for (const char* d : {"User/dm/Data", "User/s1/Data", "Home/vk", "tmp", "Log"}) Dirs(d);
  r.arPath[0] = g_root;
  r.curUser = "s1";
}

void MkSiteTarget(const std::string& in) {
  site_generator::OmbraneRun r;
  OmbraneBase(r);
  Put("User/dm/Data/MkSite.dat", in);
  Put("User/s1/Data/MkSite.dat", in);
  std::string msg;
  site_generator::KakuninList(r, "CM_NOCHECK", "dm", "0001", msg);
  site_generator::KakuninList(r, "CM_NOCHECK", "s1", "0001", msg);
  site_generator::ReadParmFile(r, g_root + "/User/dm/Data/MkSite.dat", msg);
}

void RegistersTarget(const std::string& in) {
  site_generator::OmbraneRun r;
  OmbraneBase(r);
  Put("User/dm/Data/MbSite.dat", in);
  Put("Home/vk/SetupX.dat", in);
  std::string msg;
  site_generator::ReadSetteiFile(r, "s1", msg);
  site_generator::GetMbSiteInfo(r, msg);
  for (const std::string& line : Lines(in)) site_generator::SetListCount(r, line);
}

void TemplateTarget(const std::string& in) {
  site_generator::OmbraneRun r;
  OmbraneBase(r);
  for (std::string line : Lines(in)) {
    std::string copy = line;
    site_generator::HasNoBlockTag(copy);
    site_generator::ReplaceMessage(r, "s1", copy);
    copy = line;
    site_generator::ChangeTopMenuDesign(r, copy);
    copy = line;
    site_generator::ChangeToTableFormat(copy);
    site_generator::WriteSozaiLine(r, line);
  }
}

void RenkeiTarget(const std::string& in) {
  site_generator::OmbraneRun r;
  OmbraneBase(r);
  Dirs("User/ns0012/Data");
  Dirs("User/ls0001/Data");
  Put("User/ls0001/Data/TopMenu.dat", "01\tnews\tnews\t\t\t\t\t0\t\r\n");
  Put("User/ls0001/Data/Members.dat", "0001\tpostman\tpw\tm@example.jp\t\t5\r\n");
  Put("User/ns0012/Data/Renkei.dat", in);
  Put("tmp/FOut.sys", "04\ttitle\r\n07\tbody\r\n");
  r.curUser = "ns0012";
  std::string msg;
  site_generator::RenkeiShori(r, g_root + "/tmp/FOut.sys", "UpSite18", "ns0012", msg);
}

void TressikBase(mail_sender::TressikRun& run) {
  for (const char* d : {"Home/vk", "User/dm/Data", "tmp", "Log"}) Dirs(d);
  Put("Home/vk/SetupX.dat", "ROOT\t" + g_root + "\r\n");
  run.programFolder = g_root + "/Home/vk";
  std::string message;
  mail_sender::ReadSystemSetup(run, 1, "Tressik.log", message);
  run.siteUser = "dm";
}

void MailParmTarget(const std::string& in) {
  for (const char* command : {"TRANS", "SEND"}) {
    mail_sender::TressikRun run;
    TressikBase(run);
    run.glCommand = command;
    Put("tmp/parm.sys", in);
    std::string message;
    mail_sender::ReadParm(run, g_root + "/tmp/parm.sys", message);
    mail_sender::GetSoushinFile(run, g_root + "/tmp/parm.sys", message);
    run.log.LogClose();
  }
}

void MailListTarget(const std::string& in) {
  mail_sender::TressikRun run;
  TressikBase(run);
  run.glCommand = "SEND";
  run.kyokafld = 7;
  run.gamenLevel = 9;
  Put("tmp/list.dat", in);
  std::string listPath;
  mail_sender::CheckMailList(run, g_root + "/tmp/list.dat", listPath);
  for (const std::string& line : Lines(in)) {
    std::string id, address;
    mail_sender::GetAddress(run, line, id, address);
    mail_sender::TraceListLine(line);
  }
  run.log.LogClose();
}

// The site's menu registers (top menu, news, events, photo menu) as the menus read them.
void MenusTarget(const std::string& in) {
  site_generator::OmbraneRun r;
  OmbraneBase(r);
  for (const char* f : {"TopMenu.dat", "U-Whats.dat", "U-Gyouji.dat", "U-PhMenu.dat"})
    Put(std::string("User/s1/Data/") + f, in);
  std::string msg, out;
  site_generator::TopMenuTsuika(r, "s1", msg);
  site_generator::WriteTopMenu(r, false, "s1", "index.htm", out);
  site_generator::WriteTopMenu(r, true, "s1", "index1.png", out);
}

// The access counter's count.cfg, as Ombrane adds a site's host and as the settings window reads
// and writes its host list.
void CountConfigTarget(const std::string& in) {
  Dirs("Home/vk/wcount/conf");
  Dirs("Home/vk/wcount/Data");
  site_generator::OmbraneRun r;
  OmbraneBase(r);
  for (const char* host : {"www.example.jp", "localhost"}) {
    Put("Home/vk/wcount/conf/count.cfg", in);
    r.host = host;
    std::string msg, tag;
    site_generator::SetConfigServer(r, msg);
    site_generator::MakeCounter(r, "s1", tag);
  }
  settings_tool::ToolContext ctx;
  ctx.form.sysRoot = g_root;
  ctx.form.bin = g_root + "/Home/vk";
  ctx.programFolder = ctx.form.bin;
  ctx.form.host = "www.example.jp";
  Put("Home/vk/wcount/conf/count.cfg", in);
  std::string msg;
  settings_tool::SplitCountConfig(Lines(in), ctx.form.countDomain);
  settings_tool::ReadCountConfig(ctx, msg);
  settings_tool::WriteCountConf(ctx, msg);
  Put("Home/vk/wcount/conf/count.cfg", in);
  settings_tool::HanneiCountConfig(ctx, msg);
}

// The web server's configuration, as the settings window lists it and rewrites it for the suite
// (twice, so the second rewrite finds the suite's block).
void HttpdTarget(const std::string& in) {
  Dirs("conf");
  Put("conf/httpd.conf", in);
  settings_tool::ToolContext ctx;
  ctx.form.sysRoot = g_root;
  ctx.form.bin = g_root + "/Home/vk";
  ctx.programFolder = ctx.form.bin;
  ctx.form.server = 1;
  ctx.form.webConfig = g_root + "/conf/httpd.conf";
  std::string msg;
  settings_tool::JoukenKakunin(ctx, msg);
  settings_tool::RewriteConfig(ctx, Lines(in));
  settings_tool::SetConfApache(ctx, msg);
  settings_tool::SetConfApache(ctx, msg);
}

const std::map<std::string, std::function<void(const std::string&)>>& Targets() {
  static const std::map<std::string, std::function<void(const std::string&)>> targets = {
      {"form", FormTarget},         {"entry", EntryTarget},
      {"datafile", DataTarget},     {"expansion", ExpansionTarget},
      {"reclist", RecListTarget},   {"parm", ParmTarget},
      {"setup", SetupTarget},       {"mksite", MkSiteTarget},
      {"registers", RegistersTarget}, {"template", TemplateTarget},
      {"renkei", RenkeiTarget},     {"mailparm", MailParmTarget},
      {"maillist", MailListTarget}, {"menus", MenusTarget},
      {"countcfg", CountConfigTarget}, {"httpd", HttpdTarget},
  };
  return targets;
}

int Remove(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& t : Targets()) std::printf("%s\n", t.first.c_str());
    return 0;
  }
  if (argc != 3 || !Targets().count(argv[1])) {
    std::fprintf(stderr, "usage: SuiteFuzz TARGET INPUT (SuiteFuzz --list names the targets)\n");
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/suitefuzz.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return 2;
  g_root = buf.data();
  // The reader's own time, without the start of the process: with SUITE_FUZZ_LIMIT_MS set, a
  // run that takes longer is reported (exit 3), so a replay can tell a slow input from a slow
  // start of the sanitizer build.
  auto start = std::chrono::steady_clock::now();
  Targets().at(argv[1])(in);
  long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
  ::nftw(g_root.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
  const char* limit = std::getenv("SUITE_FUZZ_LIMIT_MS");
  if (limit && *limit && ms > std::atol(limit)) {
    std::fprintf(stderr, "slow: %s took %ld ms\n", argv[1], ms);
    return 3;
  }
  return 0;
}
