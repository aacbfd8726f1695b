// One fuzzing harness for every reader of outside input. Run as
//   SuiteFuzz TARGET INPUT   the input file's bytes through the target's readers (a replay)
//   SuiteFuzz TARGET         (the fuzzing build only) inputs from the fuzzer, in a persistent loop
// An input becomes the file the target's reader takes (a form definition, a data file, a
// parameter file, a register...) inside a scratch installation, or goes to the reader as lines
// where the reader takes lines, and the programs' own reader runs over it. The scratch
// installation is made once per process; before each input, the folders that the target's
// readers write into get back what they held, so every input meets the same installation.
// scripts/fuzz builds the harness with GCC's coverage tracing and AFL++'s driver; the test build
// builds it plainly (with the sanitizers) and replays every seed and every kept finding.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Writes a scratch file plainly: the harness's own files need no replace-and-sync. (No file
// stream: the sanitizer's type checks of a stream's construction cost system calls of their own
// with each input.)
void Put(const std::string& rel, const std::string& bytes) {
  const int fd = ::open((g_root + "/" + rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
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

void LantrelDirs() {
  Dirs("Entry");
  Dirs("tmp");
}
void ListDirs() {
  LantrelDirs();
  Put("Entry/List.ext", kListForm);
}

void LantrelBase(output_engine::LantrelRun& run) {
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
  (void)foundation::ReadNumberedParms(g_root + "/parm.sys", values, nullptr, message);
}

void SetupTarget(const std::string& in) {
  Put("SetupX.dat", in);
  for (foundation::SetupParse rule : {foundation::SetupParse::RestOfLine,
                                      foundation::SetupParse::SecondField}) {
    foundation::SetupValues setup;
    (void)setup.Read(g_root + "/SetupX.dat", rule);
  }
}

void OmbraneDirs() {
  for (const char* d : {"User/dm/Data", "User/s1/Data", "Home/vk", "tmp", "Log"}) Dirs(d);
}
void OmbraneBase(site_generator::OmbraneRun& r) {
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
  bool first = true;
  for (std::string line : Lines(in)) {
    std::string copy = line;
    site_generator::HasNoBlockTag(copy);
    // The message replacement reads its register for each line it is given, whatever the line
    // holds: once per input is enough.
    if (first) site_generator::ReplaceMessage(r, "s1", copy);
    first = false;
    site_generator::WriteSozaiLine(r, line);
  }
}

void RenkeiDirs() {
  OmbraneDirs();
  Dirs("User/ns0012/Data");
  Dirs("User/ls0001/Data");
  Put("User/ls0001/Data/TopMenu.dat", "01\tnews\tnews\t\t\t\t\t0\t\r\n");
  Put("User/ls0001/Data/Members.dat", "0001\tpostman\tpw\tm@example.jp\t\t5\r\n");
  Put("tmp/FOut.sys", "04\ttitle\r\n07\tbody\r\n");
}

void RenkeiTarget(const std::string& in) {
  site_generator::OmbraneRun r;
  OmbraneBase(r);
  Put("User/ns0012/Data/Renkei.dat", in);
  r.curUser = "ns0012";
  std::string msg;
  site_generator::RenkeiShori(r, g_root + "/tmp/FOut.sys", "UpSite18", "ns0012", msg);
}

void TressikDirs() {
  for (const char* d : {"Home/vk", "User/dm/Data", "tmp", "Log"}) Dirs(d);
  Put("Home/vk/SetupX.dat", "ROOT\t" + g_root + "\r\n");
}
void TressikBase(mail_sender::TressikRun& run) {
  run.programFolder = g_root + "/Home/vk";
  std::string message;
  mail_sender::ReadSystemSetup(run, 1, "Tressik.log", message);
  run.siteUser = "dm";
}

void MailParmTarget(const std::string& in) {
  Put("tmp/parm.sys", in);
  for (const char* command : {"TRANS", "SEND"}) {
    mail_sender::TressikRun run;
    TressikBase(run);
    run.glCommand = command;
    std::string message;
    (void)mail_sender::ReadParm(run, g_root + "/tmp/parm.sys", message);
    (void)mail_sender::GetSoushinFile(run, g_root + "/tmp/parm.sys", message);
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

void CountConfigDirs() {
  OmbraneDirs();
  Dirs("Home/vk/wcount/conf");
  Dirs("Home/vk/wcount/Data");
}

// The access counter's count.cfg, as Ombrane adds a site's host and as the settings window reads
// and writes its host list.
void CountConfigTarget(const std::string& in) {
  site_generator::OmbraneRun r;
  OmbraneBase(r);
  Put("Home/vk/wcount/conf/count.cfg", in);
  // A new site's counter, which adds the site's host to the list (its count file is gone again
  // with the next input). One host: whether the list names it already, and where the line that
  // names localhost is, comes from the input.
  r.host = "www.example.jp";
  std::string tag;
  site_generator::MakeCounter(r, "s1", tag);
  settings_tool::ToolContext ctx;
  ctx.form.sysRoot = g_root;
  ctx.form.bin = g_root + "/Home/vk";
  ctx.programFolder = ctx.form.bin;
  ctx.form.host = "www.example.jp";
  // The window's reflection of its host (which reads the list, and writes it when the host is
  // missing), then its save of the host list it read over the same file.
  Put("Home/vk/wcount/conf/count.cfg", in);
  std::string msg;
  settings_tool::HanneiCountConfig(ctx, msg);
  Put("Home/vk/wcount/conf/count.cfg", in);
  settings_tool::WriteCountConf(ctx, msg);
}

void HttpdDirs() { Dirs("conf"); }

// The web server's configuration, as the settings window lists it and rewrites it for the suite
// (twice, so the second rewrite finds the suite's block).
void HttpdTarget(const std::string& in) {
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

struct Target {
  void (*make)();                    // the scratch installation's folders and fixed files
  void (*run)(const std::string&);   // the readers over one input
  std::vector<const char*> written;  // the folders the readers write into
};

const std::map<std::string, Target>& Targets() {
  static const std::map<std::string, Target> targets = {
      {"form", {LantrelDirs, FormTarget, {}}},
      {"entry", {LantrelDirs, EntryTarget, {}}},
      {"datafile", {ListDirs, DataTarget, {}}},
      {"expansion", {ListDirs, ExpansionTarget, {}}},
      {"reclist", {LantrelDirs, RecListTarget, {}}},
      {"parm", {[] {}, ParmTarget, {}}},
      {"setup", {[] {}, SetupTarget, {}}},
      {"mksite", {OmbraneDirs, MkSiteTarget, {}}},
      {"registers", {OmbraneDirs, RegistersTarget, {}}},
      {"template", {OmbraneDirs, TemplateTarget, {}}},
      {"renkei", {RenkeiDirs, RenkeiTarget, {"User/ls0001/Data", "User/ns0012/Data", "tmp"}}},
      {"mailparm", {TressikDirs, MailParmTarget, {"tmp", "Log"}}},
      {"maillist", {TressikDirs, MailListTarget, {"tmp", "Log"}}},
      {"menus", {OmbraneDirs, MenusTarget, {}}},
      {"countcfg", {CountConfigDirs, CountConfigTarget, {"Home/vk/wcount/conf", "Home/vk/wcount/Data"}}},
      {"httpd", {HttpdDirs, HttpdTarget, {"conf"}}},
  };
  return targets;
}

int Remove(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
void RemoveTree(const std::string& path) { ::nftw(path.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS); }

// A file of a written folder as the scratch installation was made: its bytes, and what tells
// whether a reader has replaced or changed it since.
struct Kept {
  std::string bytes;
  struct stat st;
};
bool Same(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The scratch installation of the chosen target.
class Scratch {
 public:
  explicit Scratch(const Target& target) : target_(target) {}

  bool Make() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/suitefuzz.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) return false;
    g_root = buf.data();
    target_.make();
    for (const char* folder : target_.written) {
      std::map<std::string, Kept>& files = kept_[folder];
      for (const std::string& name : Entries(folder)) {
        std::string path = g_root + "/" + folder + "/" + name;
        Kept k;
        if (::stat(path.c_str(), &k.st) != 0 || !S_ISREG(k.st.st_mode)) continue;
        std::ifstream file(path, std::ios::binary);
        k.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        files[name] = k;
      }
    }
    return true;
  }

  // Removes what the readers added to the written folders and restores the fixed files they
  // replaced or changed.
  void PutBack() {
    for (auto& [folder, files] : kept_) {
      for (const std::string& name : Entries(folder)) {
        if (!files.count(name)) RemoveTree(g_root + "/" + folder + "/" + name);
      }
      for (auto& [name, k] : files) {
        std::string path = g_root + "/" + folder + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && Same(st, k.st)) continue;
        RemoveTree(path);
        Put(folder + "/" + name, k.bytes);
        ::stat(path.c_str(), &k.st);
      }
    }
  }

  void Run(const std::string& in) {
    PutBack();
    target_.run(in);
  }

  void Remove() { RemoveTree(g_root); }

 private:
  // The names in a written folder, read through a descriptor kept open for the run with a
  // buffer on the stack: a listing for each input costs two system calls.
  std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    auto it = folderFds_.find(folder);
    if (it == folderFds_.end())
      it = folderFds_.emplace(folder, ::open((g_root + "/" + folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)).first;
    const int fd = it->second;
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return names;
    alignas(8) char buf[8192];
    for (;;) {
      long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
        at += e->d_reclen;
      }
    }
    return names;
  }

  const Target& target_;
  std::map<std::string, std::map<std::string, Kept>> kept_;
  std::map<std::string, int> folderFds_;
};

Scratch* g_scratch = nullptr;

}  // namespace

// One input from the fuzzer's persistent loop (or a replay).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_scratch->Run(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifdef SUITE_FUZZ_AFL
// AFL++'s driver: inputs through shared memory, many to one process.
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*test)(const uint8_t*, size_t));
#endif

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& t : Targets()) std::printf("%s\n", t.first.c_str());
    return 0;
  }
#ifdef SUITE_FUZZ_AFL
  const bool fuzzing = argc == 2;
#else
  const bool fuzzing = false;
#endif
  if ((argc != 3 && !fuzzing) || !Targets().count(argv[1])) {
    std::fprintf(stderr, "usage: SuiteFuzz TARGET INPUT (SuiteFuzz --list names the targets)\n");
    return 2;
  }
  Scratch scratch(Targets().at(argv[1]));
  if (!scratch.Make()) return 2;
  g_scratch = &scratch;
#ifdef SUITE_FUZZ_AFL
  if (fuzzing) {
    // A fresh process after this many inputs, so what a reader leaves in memory does not pile up.
    char runs[] = "-10000";
    char* driverArgs[] = {argv[0], runs, nullptr};
    int driverCount = 2;
    char** driverArgv = driverArgs;
    return LLVMFuzzerRunDriver(&driverCount, &driverArgv, LLVMFuzzerTestOneInput);
  }
#endif
  std::ifstream file(argv[2], std::ios::binary);
  std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The reader's own time, without the start of the process: with SUITE_FUZZ_LIMIT_MS set, a
  // run that takes longer is reported (exit 3), so a replay can tell a slow input from a slow
  // start of the sanitizer build.
  auto start = std::chrono::steady_clock::now();
  scratch.Run(in);
  long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
  scratch.Remove();
  const char* limit = std::getenv("SUITE_FUZZ_LIMIT_MS");
  if (limit && *limit && ms > std::atol(limit)) {
    std::fprintf(stderr, "slow: %s took %ld ms\n", argv[1], ms);
    return 3;
  }
  return 0;
}
