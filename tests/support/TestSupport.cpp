/*
 * Gives the test suites scratch folders that remove themselves, byte-exact file access, and a
 * scratch installation built from the sample tree with the built programs placed in it. It also
 * runs programs with a time limit and captured output, prints readable line diffs, and compares
 * output against golden files. FaultWalk resets an installation from a pristine copy, runs a
 * program with SUITE_FAIL_AT naming the nth step of a kind to fail, and checks that every file
 * holds its old or new content. A walk ends at the first run whose output does not report the
 * injected fault. Child coordinates a forked process through two pipes, and FastClock swaps the
 * platform's sleeps for a counting hook.
 */
#include "platform/FaultSeam.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Encoding.h"

namespace testsupport {

namespace {

// mkdtemp replaces the six X's in place and creates the folder with mode 0700, so the template
// must be a writable NUL-terminated buffer, hence the vector copy. An empty result means no folder
// was made.
std::string MakeTempDir(const std::string& below, const std::string& tag) {
  std::string tmpl = below + "/" + tag + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? made : "";
}

// Whether a user that is neither owner nor group of folder and its parents may enter it.
bool OthersMayEnter(const std::string& folder) {
  // Walks from the absolute path up to the root, and every folder on the way needs the others'
  // search bit. For example, /root/work with mode 0777 still fails when /root is 0700. A folder
  // that cannot be stat'ed counts as closed.
  for (std::filesystem::path p = std::filesystem::absolute(folder);; p = p.parent_path()) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (p == p.root_path()) return true;
  }
}

}  // namespace

// path_ stays empty when mkdtemp fails, and the destructor then does nothing.
ScratchDir::ScratchDir(const std::string& tag, bool served) {
  // Below TMPDIR when it is set, so a run of the suite can keep its scratch folders in one place
  // (SUITE_KEEP_SCRATCH) and scan what the programs wrote there.
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  const std::string below = tmp && *tmp ? tmp : "/tmp";
  // Only a served folder made as root is checked. A non-empty keptBelow_ later marks the folder as
  // one to move back when kept.
  if (served && getuid() == 0 && !OthersMayEnter(below)) {
    keptBelow_ = below;
    path_ = MakeTempDir("/tmp", tag);
  } else {
    path_ = MakeTempDir(below, tag);
  }
  // mkdtemp made the folder 0700; 0755 lets other users read it. A failing chmod is ignored.
  if (served && !path_.empty()) chmod(path_.c_str(), 0755);
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // Any value of SUITE_KEEP_SCRATCH keeps the folder. Only a folder made below /tmp for serving is
  // moved, under the same name, below keptBelow_.
  if (std::getenv("SUITE_KEEP_SCRATCH") == nullptr) {
    std::filesystem::remove_all(path_, ec);
  } else if (!keptBelow_.empty()) {
    const std::filesystem::path target = std::filesystem::path(keptBelow_) / std::filesystem::path(path_).filename();
    std::filesystem::rename(path_, target, ec);
    // rename cannot cross file systems, so the fallback copies the tree and removes the original.
    // Errors of both steps end up only in ec.
    if (ec) {
      std::filesystem::copy(path_, target, std::filesystem::copy_options::recursive, ec);
      std::filesystem::remove_all(path_, ec);
    }
  }
}

// A file that cannot be opened gives an empty string, just like an empty file. Binary mode keeps
// CR bytes.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// An existing file is truncated. The result is false when opening or writing failed.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Errors are ignored, including an existing file at path.
void MakeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

// Goes through RunProgram, so the copy is bounded by kProgramLimitMs and a timeout counts as
// failure.
bool CopyTree(const std::string& from, const std::string& to) {
  // cp -a keeps the files' times, which listings of the sample show.
  const RunResult r = RunProgram("/bin/cp", {"-a", from, to}, "", {}, kProgramLimitMs);
  return !r.timedOut && r.exitCode == 0;
}

std::string MakeInstallation(const ScratchDir& dir) {
  std::string root = dir / "root";
  CopyTree(SourcePath("sample"), root);
  std::string setup = root + "/Home/vk/SetupX.dat";
  std::string bytes = ReadFile(setup), out;
  // Point ROOT at the scratch copy; every other line stays as the sample has it.
  size_t pos = 0;
  // Splits after each LF and keeps the terminator, so untouched lines are written back byte for
  // byte, CRLF included. For example, "A\r\nROOT\t/x\r\nB" yields "A\r\n", "ROOT\t/x\r\n" and "B",
  // and only the middle piece is replaced.
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos + 1);
    // rfind at position 0 is a prefix test. Every ROOT line is replaced, always ending in CRLF.
    if (line.rfind("ROOT\t", 0) == 0) line = "ROOT\t" + root + "\r\n";
    out += line;
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  WriteFile(setup, out);
  AddSampleSite(root);
  return root;
}

void AddSampleSite(const std::string& root) {
  // What tests/fixtures/site_ns0012/add.sh does for the shell tests and the demo.
  const std::string fixture = SourcePath("tests/fixtures/site_ns0012");
  const std::string data = root + "/User/dm/Data";
  // Appends to the existing MkSite.dat, so a second call adds the record twice.
  WriteFile(data + "/MkSite.dat", ReadFile(data + "/MkSite.dat") + ReadFile(fixture + "/MkSite.line"));
  WriteFile(data + "/ns0012NsData.dat", ReadFile(fixture + "/ns0012NsData.dat"));
  for (const char* f : {"/MkSite.dat", "/ns0012NsData.dat"}) chmod((data + f).c_str(), 0640);
}

namespace {

// Whether every folder above path lets any user pass, so that the installation's owner can run
// a program there too (a checkout in root's own home does not).
bool OthersMayReach(const std::string& path) {
  // Starts at the parent, so the program file's own mode is not checked. A relative path ends when
  // parent_path becomes empty.
  for (std::filesystem::path p = std::filesystem::path(path).parent_path(); !p.empty();
       p = p.parent_path()) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (p == p.root_path()) break;
  }
  return true;
}

}  // namespace

void InstallPrograms(const std::string& root) {
  // Links are used when other users can reach the build, or when the tests do not run as root.
  const bool reached = OthersMayReach(ProgramPath("Lantrel")) || getuid() != 0;
  for (const char* name : {"Lantrel", "Ombrane", "Tressik", "Quenlo", "Tallowbrook", "TressikWindow.so"}) {
    std::string target = ProgramPath(name), link = root + "/Home/vk/" + name;
    // Programs absent from the build are skipped, and an entry already in place is left alone, so
    // calling again changes nothing.
    if (!Exists(target) || Exists(link)) continue;
    // Tressik's window module is found beside the program's own file: a link to the program
    // finds it in the build.
    if (reached && name == std::string("TressikWindow.so")) continue;
    // Where the build lies out of the owner's reach, the program itself stands in the
    // installation (a hard link), as a real installation has it.
    if (reached) {
      (void)symlink(target.c_str(), link.c_str());
    } else if (::link(target.c_str(), link.c_str()) != 0) {
      // Another file system (a small test image, where a copy would leave no room): the
      // symbolic link after all.
      (void)symlink(target.c_str(), link.c_str());
    }
  }
}

// SUITE_BIN_DIR and SUITE_SOURCE_DIR are fixed when the suite is compiled; the name is joined with
// "/" unchecked.
std::string ProgramPath(const std::string& name) { return std::string(SUITE_BIN_DIR) + "/" + name; }
std::string SourcePath(const std::string& relative) {
  return std::string(SUITE_SOURCE_DIR) + "/" + relative;
}

namespace {

// The default SUITE_TIME_SCALE=0 goes first and the caller's entries follow. It is added only when
// no caller entry starts with SUITE_TIME_SCALE=. For example, {"A=1"} becomes
// {"SUITE_TIME_SCALE=0","A=1"}, while {"SUITE_TIME_SCALE=1"} passes unchanged.
platform::ProcessOptions Options(const std::string& cwd, const std::vector<std::string>& env) {
  platform::ProcessOptions o;
  o.workDir = cwd;
  bool hasScale = false;
  for (const auto& e : env) hasScale = hasScale || e.rfind("SUITE_TIME_SCALE=", 0) == 0;
  if (!hasScale) o.environment.push_back("SUITE_TIME_SCALE=0");
  o.environment.insert(o.environment.end(), env.begin(), env.end());
  return o;
}

}  // namespace

RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::vector<std::string>& env) {
  RunningProgram child;
  std::string message;
  // A failed start is reported on stderr, and the returned object is one that never started.
  if (!child.Start(program, args, Options(cwd, env), message)) std::fprintf(stderr, "%s\n", message.c_str());
  return child;
}

int WaitProgram(RunningProgram& child) {
  return child.Finish(kProgramLimitMs);  // -1 for a child that never started
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const std::vector<std::string>& env,
                     unsigned limitMs) {
  platform::ProcessOptions options = Options(cwd, env);
  options.pipeOutput = true;
  platform::Process child;
  RunResult r;
  std::string message;
  // On a failed start, the error message takes the place of the output; exitCode stays -1 and
  // timedOut stays false.
  if (!child.Start(program, args, options, message)) {
    r.out = message;
    return r;
  }
  // Waits in 20 ms slices and checks the deadline after each slice, so a run may outlast limitMs
  // by about one slice.
  const long long deadline = platform::MonotonicMs() + limitMs;
  while (!child.Wait(20)) {
    r.out += child.TakeOutput();  // the pipe never fills while the program writes
    if (platform::MonotonicMs() >= deadline) break;
  }
  // Both branches collect the exit code with Finish(0); only the timedOut mark differs.
  if (child.Running()) {
    r.exitCode = child.Finish(0);
    r.timedOut = true;
  } else {
    r.exitCode = child.Finish(0);
  }
  // Collects what was written after the last slice.
  r.out += child.TakeOutput();
  // Whole seconds, truncated: a limit of 1500 ms shows "1 s" and one of 900 ms shows "0 s".
  if (r.timedOut) r.out += "\n(killed after " + std::to_string(limitMs / 1000) + " s)\n";
  return r;
}

std::string DescribeDifference(const std::string& expected, const std::string& actual) {
  // Lines end after LF, or after a CR that no LF follows (Lantrel's output lines).
  auto split = [](const std::string& s) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
      cur += s[i];
      // A CR followed by LF does not end a line, so CRLF stays in one line. For example,
      // "a\rb\r\nc" gives "a\r", "b\r\n" and "c".
      if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) {
        lines.push_back(cur);
        cur.clear();
      }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
  };
  auto show = [](const std::string& line) {
    // CP932 text is converted to UTF-8 so it reads in a terminal. CR, LF and tab are spelled out
    // so that differences in line endings are visible.
    std::string u = platform::Cp932ToUtf8(line), out;
    for (char c : u) {
      if (c == '\r') out += "\\r";
      else if (c == '\n') out += "\\n";
      else if (c == '\t') out += "\\t";
      else out += c;
    }
    return out;
  };
  std::vector<std::string> e = split(expected), a = split(actual);
  std::ostringstream os;
  os << "expected " << expected.size() << " bytes, got " << actual.size() << " bytes\n";
  const size_t n = std::max(e.size(), a.size());
  constexpr size_t kContext = 2;
  // An index past the end of either side also counts as a difference.
  auto differs = [&](size_t i) {
    return i >= e.size() || i >= a.size() || e[i] != a[i];
  };
  size_t shownUpTo = 0;  // lines before this index are already printed
  int blocks = 0;
  // A block starts two lines before a differing line and runs until two equal lines follow its
  // last difference. For example, with differences at indexes 5 and 8, the first block prints
  // 3..7, stops at j=8, and the next block continues from 8 without "...".
  for (size_t i = 0; i < n; ++i) {
    if (!differs(i)) continue;
    // At most ten blocks are shown; an eleventh only adds the note.
    if (++blocks > 10) {
      os << "  ... more differences\n";
      break;
    }
    size_t from = i > kContext ? i - kContext : 0;
    if (from < shownUpTo) from = shownUpTo;
    // "..." marks equal lines skipped between blocks. Printed numbers are 1-based.
    if (from > shownUpTo) os << "  ...\n";
    size_t j = from;
    size_t lastDiff = i;
    for (; j < n && j <= lastDiff + kContext; ++j) {
      if (differs(j)) {
        lastDiff = j;
        os << "- " << j + 1 << ": " << (j < e.size() ? show(e[j]) : "<none>") << "\n";
        os << "+ " << j + 1 << ": " << (j < a.size() ? show(a[j]) : "<none>") << "\n";
      } else {
        // Here j lies within both sides, so e[j] is the shared line.
        os << "  " << j + 1 << ": " << show(e[j]) << "\n";
      }
    }
    shownUpTo = j;
    // After ++i, the scan resumes at j, the first line not yet printed.
    i = j - 1;
  }
  return os.str();
}

namespace {
// Advancing past the inserted text keeps a replacement that contains from from being matched
// again. For example, "a"→"aa" on "a" gives "aa" once. An empty from would match everywhere, so it
// changes nothing.
void ReplaceEvery(const std::string& from, const std::string& to, std::string& text) {
  if (from.empty()) return;
  for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
    text.replace(p, from.size(), to);
}
}  // namespace

::testing::AssertionResult MatchesGolden(const std::string& relative, const std::string& actual,
                                         const Placeholders& placeholders) {
  const std::string path = SourcePath(relative);
  std::string expected = ReadFile(path);
  // Placeholders are applied in list order, so expected holds this run's values.
  for (const auto& p : placeholders) ReplaceEvery(p.first, p.second, expected);
  if (expected == actual) return ::testing::AssertionSuccess();
  const char* update = std::getenv("SUITE_UPDATE_EXPECTED");
  // Only the exact value "1" updates the file.
  if (update && std::string(update) == "1") {
    std::string golden = actual;
    for (const auto& p : placeholders) {
      // Values are turned back into placeholder text so the golden file does not hold this run's
      // paths.
      if (!p.second.empty()) ReplaceEvery(p.second, p.first, golden);
    }
    // A successful update passes, with a note naming the file.
    if (WriteFile(path, golden)) return ::testing::AssertionSuccess() << "updated " << relative;
    return ::testing::AssertionFailure() << "cannot update " << path;
  }
  return ::testing::AssertionFailure() << relative << " differs (SUITE_UPDATE_EXPECTED=1 rewrites it)\n"
                                       << DescribeDifference(expected, actual);
}

// ready_ carries bytes from child to parent, and go_ from parent to child. Each side closes the
// ends it does not use, so the child's read on go_ sees end-of-file once the parent's destructor
// closes go_[1]. If pipe fails, pid_ stays -1 and no child exists.
Child::Child(const std::function<int(Child&)>& body) {
  if (pipe(ready_) != 0 || pipe(go_) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready_[0]);
    close(go_[1]);
    // _exit keeps the child from returning into the test and running the rest of it, along with
    // its exit handlers.
    _exit(body(*this));
  }
  close(ready_[1]);
  close(go_[0]);
  // Marked -1 so the destructor does not close them again.
  ready_[1] = go_[0] = -1;
}

Child::~Child() {
  if (go_[1] >= 0) close(go_[1]);
  if (ready_[0] >= 0) close(ready_[0]);
  // A child that Wait has not reaped is killed and reaped here.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Child::Ready() {
  char c = 1;
  (void)!write(ready_[1], &c, 1);
}

void Child::WaitForGo() {
  char c;
  (void)!read(go_[0], &c, 1);  // a byte, or the end when the parent's object has gone
}

// The timeout is truncated to whole milliseconds. One successful call consumes one Ready byte. A
// child that ended without calling Ready gives end-of-file, so read returns 0 and the result is
// false.
bool Child::WaitReady(double seconds) {
  struct pollfd p = {ready_[0], POLLIN, 0};
  char c;
  return poll(&p, 1, static_cast<int>(seconds * 1000)) == 1 && read(ready_[0], &c, 1) == 1;
}

void Child::Go() {
  char c = 1;
  (void)!write(go_[1], &c, 1);
}

// Polls waitpid every millisecond. On timeout or a waitpid error the child is killed, reaped and
// -1 returned. A normal exit gives its status; a signal gives 128 plus its number, so SIGKILL
// gives 137.
int Child::Wait(double seconds) {
  if (pid_ <= 0 || reaped_) return -1;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
      return -1;
    }
    usleep(1000);
  }
  reaped_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The counters live on the heap so the hook captures pointers that stay valid. The hook only
// counts calls and adds up the requested milliseconds.
FastClock::FastClock() : count_(new unsigned(0)), total_(new unsigned(0)) {
  unsigned* c = count_;
  unsigned* t = total_;
  platform::SetSleepHook([c, t](unsigned ms) {
    ++*c;
    *t += ms;
  });
}

FastClock::~FastClock() {
  // The hook goes before the counters it writes to are freed.
  platform::SetSleepHook(nullptr);
  delete count_;
  delete total_;
}

// Keys are relative to root and start with "/": under root /s/r, the file /s/r/a/b is "/a/b". skip
// is compared only with top-level names. An error ends the walk quietly with what was gathered so
// far.
Snapshot TakeSnapshot(const std::string& root, const std::vector<std::string>& skip) {
  namespace fs = std::filesystem;
  Snapshot out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string rel = it->path().string().substr(root.size());
    if (it.depth() == 0) {
      // rel starts with "/", so substr(1) is the bare folder name.
      std::string top = rel.substr(1);
      bool skipped = false;
      for (const std::string& s : skip) skipped = skipped || top == s;
      if (skipped) {
        // Leaves out the folder and everything below it.
        it.disable_recursion_pending();
        continue;
      }
    }
    // Links are tested first because is_directory follows links. A link to a folder is recorded by
    // its target and is not descended.
    if (it->is_symlink(ec)) out[rel] = "-> " + fs::read_symlink(it->path(), ec).string();
    else if (it->is_directory(ec)) out[rel] = "/";
    else out[rel] = ReadFile(it->path().string());
  }
  return out;
}

const char* const kFaultKinds[8] = {"write", "sync", "rename", "lock",
                                    "mkdir", "open", "read", "stat"};

const char* const kNonRegularKinds[2] = {"fifo", "zero"};

NonRegularAt::NonRegularAt(const std::string& path, const std::string& kind)
    : path_(path), kept_(path + ".kept") {
  // hadFile_ makes the destructor restore only a file it moved aside. Any kind other than "fifo"
  // makes the /dev/zero link.
  hadFile_ = ::rename(path.c_str(), kept_.c_str()) == 0;
  ok_ = kind == "fifo" ? ::mkfifo(path.c_str(), 0644) == 0
                       : ::symlink("/dev/zero", path.c_str()) == 0;
}

// Removes whatever stands at path, the pipe or the link, before putting the kept file back.
NonRegularAt::~NonRegularAt() {
  ::unlink(path_.c_str());
  if (hadFile_) ::rename(kept_.c_str(), path_.c_str());
}

RunResult TimedRun(const std::string& program, const std::vector<std::string>& args, long long& ms,
                   const std::string& cwd, unsigned limitMs) {
  const auto started = std::chrono::steady_clock::now();
  // Because SUITE_TIME_SCALE=1 is given, Options adds no 0. ms covers the whole run, start-up
  // included.
  RunResult r = RunProgram(program, args, cwd, {"SUITE_TIME_SCALE=1"}, limitMs);
  ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                             started)
           .count();
  return r;
}

// Runs after the members are initialized in declaration order: dir first, then root inside it,
// then pristine.
FaultWalk::FaultWalk() { KeepAsPristine(); }

void FaultWalk::KeepAsPristine() {
  // The old copy goes first, because cp -a into an existing folder would copy into a subfolder of
  // it.
  std::filesystem::remove_all(pristine);
  CopyTree(root, pristine);
  // Records the state that Reset compares against.
  pristineEntries_ = Entries(pristine);
}

// lstat describes links themselves. Folders get no size or time, since those follow their
// contents. mtime is in nanoseconds. An entry gone before lstat is skipped.
std::map<std::string, FaultWalk::Entry> FaultWalk::Entries(const std::string& top) {
  std::map<std::string, Entry> out;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(top, ec), end; !ec && it != end;
       it.increment(ec)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    Entry e;
    e.type = S_ISLNK(st.st_mode) ? 3 : S_ISDIR(st.st_mode) ? 2 : 1;
    e.size = e.type == 2 ? 0 : static_cast<long long>(st.st_size);
    e.mtime = e.type == 2 ? 0 : st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    e.mode = st.st_mode & 07777;
    out[it->path().string().substr(top.size())] = e;
  }
  return out;
}

void FaultWalk::Reset() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::map<std::string, Entry> now = Entries(root);
  // What the run added goes; a folder that stands where a file was goes with its content.
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    auto p = pristineEntries_.find(it->first);
    if (p == pristineEntries_.end() || p->second.type != it->second.type)
      fs::remove_all(root + it->first, ec);
  }
  // What it changed or removed comes back from the pristine copy, parents first.
  for (const auto& [rel, entry] : pristineEntries_) {
    // Ascending order restores parents before their children.
    auto n = now.find(rel);
    // Only kind, size, time and mode are compared.
    if (n != now.end() && n->second == entry) continue;
    const std::string from = pristine + rel, to = root + rel;
    if (entry.type == 2) {
      fs::create_directory(to, ec);
      // Resets the mode of an existing folder whose permissions the run changed.
      fs::permissions(to, static_cast<fs::perms>(entry.mode), ec);
    } else if (entry.type == 3) {
      fs::remove(to, ec);
      fs::copy_symlink(from, to, ec);
    } else {
      fs::remove(to, ec);  // a file of the run may be read-only or a hard link
      fs::copy_file(from, to, ec);
      fs::permissions(to, static_cast<fs::perms>(entry.mode), ec);
      // Copies the pristine time so the next Reset sees the file as unchanged.
      fs::last_write_time(to, fs::last_write_time(from, ec), ec);
    }
  }
}

RunResult FaultWalk::Run(const std::string& program, const std::vector<std::string>& args,
                         const std::string& failAt, const std::string& cwd,
                         const std::vector<std::string>& env) {
  std::vector<std::string> all = env;
  // An empty failAt adds no variable, so the run has no fault.
  if (!failAt.empty()) all.push_back("SUITE_FAIL_AT=" + failAt);
  return RunProgram(program, args, cwd, all);
}

RunResult FaultWalk::Step(const std::string& program, const std::vector<std::string>& args,
                          const std::string& failAt, const Snapshot& before, const Snapshot& after,
                          const std::vector<std::string>& ignore, Snapshot& now) {
  Reset();
  RunResult run = Run(program, args, failAt);
  // Even with a fault, the program must end with exit code 0; failAt names the step in the failure
  // message.
  EXPECT_EQ(0, run.exitCode) << failAt;
  // The default skip leaves out Log.
  now = TakeSnapshot(root);
  ExpectOldOrNew(before, after, now, failAt, ignore);
  return run;
}

int WalkFaults(const std::function<RunResult(const std::string& failAt)>& step,
               const std::vector<std::string>& kinds) {
  int failed = 0;
  // Walks each kind in full, with stride 1.
  for (const std::string& kind : kinds) failed += WalkFaultShard(step, kind, 1, 1);
  return failed;
}

int WalkFaultShard(const std::function<RunResult(const std::string& failAt)>& step,
                   const std::string& kind, int first, int stride) {
  int failed = 0;
  // 5000 bounds a walk. The run for the first unreached n is still made: with three write steps,
  // write:1..4 run and 3 is returned.
  for (int n = first; n < 5000; n += stride) {
    std::string at = kind + ":" + std::to_string(n);
    RunResult run = step(at);
    // The report must match exactly, with its LF.
    if (run.out.find("fault injected: " + kind + " " + std::to_string(n) + "\n") ==
        std::string::npos)
      break;
    ++failed;
  }
  return failed;
}

void ExpectOldOrNew(const Snapshot& before, const Snapshot& after, const Snapshot& now,
                    const std::string& context, const std::vector<std::string>& ignore) {
  auto ignored = [&](const std::string& path) {
    for (const std::string& i : ignore)
      if (path == i) return true;
    return false;
  };
  // Each entry must equal its before or after content byte for byte; a path that neither state has
  // fails.
  for (const auto& [path, bytes] : now) {
    if (ignored(path)) continue;
    auto b = before.find(path);
    auto a = after.find(path);
    bool old = b != before.end() && b->second == bytes;
    bool fresh = a != after.end() && a->second == bytes;
    EXPECT_TRUE(old || fresh) << context << ": " << path << " is neither old nor new";
  }
  // A file both states have must still be there.
  for (const auto& [path, bytes] : before) {
    // A path in both states must remain; one only in before may be gone.
    if (ignored(path) || now.count(path) || !after.count(path)) continue;
    ADD_FAILURE() << context << ": " << path << " is gone";
  }
}

}  // namespace testsupport
