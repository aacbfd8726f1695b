// The layers of the source tree, read from the sources themselves: platform/ knows nothing of the
// suite, foundation/ stands on platform/, each subsystem on foundation/ and platform/ only (its
// window/ folder on its own subsystem too), each program on its own subsystem; and system
// facilities (POSIX, iconv, libcurl, libsodium, Qt) are reached only from platform/ and the
// window folders, where everything else sees only the standard C and C++ libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "layering/SourceCode.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kSubsystems{"output_engine", "site_generator", "mail_sender", "login_log",
                                        "settings_tool"};
// The folders whose units are held to floors (no two of them include each other).
const char* const kUnitFolders[] = {"platform",      "foundation",         "output_engine",
                                    "site_generator", "mail_sender",        "login_log",
                                    "settings_tool",  "mail_sender/window", "settings_tool/window"};
const std::map<std::string, std::string> kPrograms{{"Lantrel", "output_engine"},
                                                   {"Ombrane", "site_generator"},
                                                   {"Tressik", "mail_sender"},
                                                   {"Quenlo", "login_log"},
                                                   {"Tallowbrook", "settings_tool"}};

// The standard headers of C++17 and of C: all that a file outside platform/ and window/ may name
// in angle brackets.
const std::set<std::string> kStandardHeaders{
    "algorithm", "any", "array", "atomic", "bitset", "cassert", "cctype", "cerrno", "cfenv", "cfloat",
    "charconv", "chrono", "cinttypes", "climits", "clocale", "cmath", "codecvt", "complex",
    "condition_variable", "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib",
    "cstring", "ctime", "cuchar", "cwchar", "cwctype", "deque", "exception", "execution", "filesystem",
    "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip", "ios", "iosfwd",
    "iostream", "istream", "iterator", "limits", "list", "locale", "map", "memory", "memory_resource",
    "mutex", "new", "numeric", "optional", "ostream", "queue", "random", "ratio", "regex",
    "scoped_allocator", "set", "shared_mutex", "sstream", "stack", "stdexcept", "streambuf", "string",
    "string_view", "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo",
    "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector", "assert.h", "ctype.h",
    "errno.h", "float.h", "inttypes.h", "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h",
    "stdarg.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h", "time.h", "wchar.h",
    "wctype.h"};

// Calls of the operating system that a stray line could make through a header that pulls it in,
// and the shell: none of them belongs outside platform/ and window/.
const std::regex kSystemCall(
    R"(\b(getcwd|chdir|getpid|getppid|fork|vfork|execl|execlp|execle|execv|execvp|execve|posix_spawnp?|)"
    R"(waitpid|popen|system|flock|fcntl|readlink|symlink|unlink|rmdir|opendir|readdir|lstat|fstat|)"
    R"(usleep|nanosleep|iconv|iconv_open|curl_\w+|sodium_\w+|crypto_\w+)\s*\()");

struct Place {
  std::string folder;  // the first component below the source root
  bool window = false; // below a window/ folder
};

using layering::CodeOnly;

// The folders that a file of this place may include from.
std::set<std::string> AllowedFolders(const Place& place, const std::string& file) {
  if (place.folder == "platform") return {"platform"};
  if (place.folder == "foundation") return {"foundation", "platform"};
  if (place.folder == "programs") {
    auto it = kPrograms.find(fs::path(file).stem().string());
    if (it == kPrograms.end()) return {};
    return {it->second, "foundation", "platform"};
  }
  return {place.folder, "foundation", "platform"};
}

std::vector<std::string> Violations() {
  const fs::path root = testsupport::SourcePath("");
  std::vector<std::string> out;
  std::vector<std::string> top{"platform", "foundation", "programs"};
  top.insert(top.end(), kSubsystems.begin(), kSubsystems.end());
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  for (const auto& folder : top) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::string rel = fs::relative(entry.path(), root).string();
      Place place{folder, rel.find("/window/") != std::string::npos};
      bool system = folder == "platform" || place.window;
      std::set<std::string> allowed = AllowedFolders(place, rel);
      std::istringstream lines(testsupport::ReadFile(entry.path().string()));
      std::string line;
      for (int n = 1; std::getline(lines, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        std::string name = m[2];
        std::string where = rel + ":" + std::to_string(n) + ": ";
        if (m[1] == "<") {
          if (!system && !kStandardHeaders.count(name))
            out.push_back(where + "<" + name + "> is a system header outside platform/ and window/");
          continue;
        }
        size_t slash = name.find('/');
        if (name.find("..") != std::string::npos) {
          out.push_back(where + "\"" + name + "\" climbs out of its folder");
        } else if (slash == std::string::npos) {
          if (!fs::exists(entry.path().parent_path() / name))
            out.push_back(where + "\"" + name + "\" names no file of its own folder");
        } else if (!allowed.count(name.substr(0, slash))) {
          out.push_back(where + "\"" + name + "\" lies outside the layers below " + folder);
        }
      }
      if (system) continue;
      std::istringstream code(CodeOnly(testsupport::ReadFile(entry.path().string())));
      for (int n = 1; std::getline(code, line); ++n) {
        for (std::sregex_iterator it(line.begin(), line.end(), kSystemCall), end; it != end; ++it) {
          size_t at = static_cast<size_t>(it->position(0));
          // A member of the suite's own (x.system(), p->unlink()) is not the system's.
          if (at > 0 && (line[at - 1] == '.' || (line[at - 1] == '>' && at > 1 && line[at - 2] == '-')))
            continue;
          out.push_back(rel + ":" + std::to_string(n) + ": " + (*it)[1].str() +
                        "() belongs behind a platform routine");
        }
      }
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

}  // namespace

TEST(Layering, IncludesAndSystemCallsKeepToTheirLayers) {
  std::vector<std::string> found = Violations();
  EXPECT_TRUE(found.empty()) << Joined(found);
}

// The libraries that a target of the build may link: the suite's own below it, and the system
// libraries of its layer.
struct LinkRule {
  std::set<std::string> suite;
  std::vector<std::string> systemPrefixes;  // Qt6::, CURL::, PkgConfig::SODIUM
};

LinkRule RuleFor(const std::string& target) {
  // The HTML5 parser is the platform's own: every page writer reads its pages through it.
  if (target == "platform") return {{}, {"PkgConfig::GUMBO"}};
  if (target == "platform_smtp") return {{"platform"}, {"CURL::"}};
  if (target == "platform_settings") return {{"platform"}, {"Qt6::Core", "PkgConfig::SODIUM"}};
  if (target == "foundation") return {{"platform"}, {}};
  const std::string window = "_window";
  if (target.size() > window.size() && target.compare(target.size() - window.size(), window.size(), window) == 0)
    return {{target.substr(0, target.size() - window.size()), "platform_settings", "foundation", "platform"},
            {"Qt6::"}};
  auto program = kPrograms.find(target);
  if (program != kPrograms.end()) return {{program->second, program->second + "_window"}, {}};
  // A subsystem may bring the platform libraries it needs (the mail sender its SMTP client).
  return {{"foundation", "platform", "platform_smtp"}, {}};
}

TEST(Layering, LibrariesLinkOnlyTheLayersBelow) {
  std::set<std::string> suite;
  std::vector<std::pair<std::string, std::string>> links;
  std::istringstream in(testsupport::ReadFile(SUITE_LINKS_FILE));
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    links.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    suite.insert(line.substr(0, tab));
  }
  ASSERT_TRUE(suite.count("platform") && suite.count("foundation")) << testsupport::ReadFile(SUITE_LINKS_FILE);
  std::set<std::string> found;
  const std::regex name(R"([A-Za-z0-9_]+(::[A-Za-z0-9_]+)*)");
  for (const auto& [target, libs] : links) {
    LinkRule rule = RuleFor(target);
    for (std::sregex_iterator it(libs.begin(), libs.end(), name), end; it != end; ++it) {
      std::string lib = it->str();
      if (lib == target) continue;
      if (suite.count(lib)) {
        if (!rule.suite.count(lib)) found.insert(target + " links " + lib);
      } else if (lib.find("::") != std::string::npos) {
        bool ok = false;
        for (const auto& p : rule.systemPrefixes) ok = ok || lib.rfind(p, 0) == 0;
        if (!ok) found.insert(target + " links the system library " + lib);
      }
    }
  }
  EXPECT_TRUE(found.empty()) << Joined({found.begin(), found.end()});
}

// The units of one folder (a header and its source, named alike) and the units of the same
// folder each of them includes.
std::map<std::string, std::set<std::string>> UnitIncludes(const fs::path& root, const std::string& folder) {
  std::map<std::string, std::set<std::string>> graph;
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\.h")");
  for (const auto& entry : fs::directory_iterator(root / folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string unit = entry.path().stem().string();
    std::set<std::string>& uses = graph[unit];
    std::istringstream lines(testsupport::ReadFile(entry.path().string()));
    std::string line;
    while (std::getline(lines, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string name = m[1];
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos || name.substr(0, slash) != folder) continue;
      if (name.substr(slash + 1) != unit) uses.insert(name.substr(slash + 1));
    }
  }
  return graph;
}

// Each circle of units that include each other, as "A -> B -> A".
std::vector<std::string> Circles(const std::map<std::string, std::set<std::string>>& graph) {
  std::vector<std::string> out;
  std::map<std::string, int> state;  // 0 not seen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& unit) {
    state[unit] = 1;
    path.push_back(unit);
    auto it = graph.find(unit);
    if (it != graph.end()) {
      for (const std::string& next : it->second) {
        if (state[next] == 1) {
          std::string circle;
          for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) circle += *at + " -> ";
          out.push_back(circle + next);
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    }
    path.pop_back();
    state[unit] = 2;
  };
  for (const auto& [unit, uses] : graph)
    if (state[unit] == 0) visit(unit);
  return out;
}

// Inside a folder the units stand in floors: what a lower unit needs of a higher one moves down,
// so no two units reach each other through their includes.
TEST(Layering, NoUnitsOfAFolderIncludeEachOther) {
  const fs::path root = testsupport::SourcePath("");
  std::vector<std::string> found;
  for (const char* folder : kUnitFolders) {
    for (const std::string& circle : Circles(UnitIncludes(root, folder))) found.push_back(std::string(folder) + ": " + circle);
  }
  EXPECT_TRUE(found.empty()) << Joined(found);
  // The check itself finds a circle of three and passes a chain.
  EXPECT_EQ(1u, Circles({{"A", {"B"}}, {"B", {"C"}}, {"C", {"A"}}}).size());
  EXPECT_TRUE(Circles({{"A", {"B"}}, {"B", {"C"}}, {"C", {}}}).empty());
}

// The maintainers' layout names every unit of the source tree, so a new unit gets its line.
TEST(Layering, TheLayoutNamesEveryUnit) {
  const fs::path root = testsupport::SourcePath("");
  const std::string layout = testsupport::ReadFile((root / "docs/layout.md").string());
  std::vector<std::string> missing;
  std::set<std::string> units;
  for (const char* folder : {"platform", "foundation", "output_engine", "site_generator", "mail_sender", "login_log",
                             "settings_tool", "programs"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      units.insert(fs::relative(entry.path(), root).replace_extension().string());
    }
  }
  for (const std::string& unit : units)
    if (layout.find("`" + unit + "`") == std::string::npos) missing.push_back(unit);
  EXPECT_TRUE(missing.empty()) << "docs/layout.md has no line for:\n" << Joined(missing);
}

TEST(Layering, TheCheckSeesWhatItLooksFor) {
  // The scanner itself: comments and literals are not code, members are not system calls.
  std::string code = CodeOnly("a(); // getpid()\n/* fork()\n*/ s = \"system(x)\"; c = '\\'';\n");
  EXPECT_EQ(code, "a(); \n\n s = \"\"; c = '';\n");
  EXPECT_TRUE(std::regex_search(std::string("  long id = ::getpid();"), kSystemCall));
  EXPECT_TRUE(std::regex_search(std::string("std::system (cmd)"), kSystemCall));
  EXPECT_FALSE(std::regex_search(std::string("platform::SleepMs(10); GetPid(); systemName(x)"), kSystemCall));
}
