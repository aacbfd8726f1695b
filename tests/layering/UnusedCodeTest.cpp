// Routines and fields that a header of the suite offers and that no program uses, read from the
// sources themselves: a routine that no code of the programs names outside its own declaration
// and definition, and a field that the programs never read (only declared, or only ever
// assigned). A use by a test, a fuzz target or a benchmark does not count: what only they call is
// no part of the programs. The test seams (platform/FaultSeam.h) are the one exception: they exist
// so that a test can stand in for a failing disk, the clock or a racing process. The compiler
// already finds the unused routines and locals of a unit's own; this
// finds what a header offers that nobody takes, so a routine or field left behind by a change
// is found at once. Names compare as words: a name that several things share counts as used
// when any of them is, so the check never finds too much.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "layering/SourceCode.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using layering::CodeOnly;

// The folders of the suite's own code, whose headers are read for what they offer.
const std::vector<std::string> kCodeFolders{"platform",      "foundation",     "output_engine",
                                            "site_generator", "mail_sender",    "login_log",
                                            "settings_tool",  "programs"};
// The header whose routines only tests call, by design.
const char* const kSeamHeader = "platform/FaultSeam.h";

struct Offer {
  std::string name, header;
  int line = 0;
  bool field = false;
};

bool Word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The last identifier of text (a declarator's name).
std::string LastName(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && !Word(text[end - 1])) --end;
  size_t start = end;
  while (start > 0 && Word(text[start - 1])) --start;
  return text.substr(start, end - start);
}

int LineAt(const std::string& code, size_t pos) {
  return 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(pos), '\n'));
}

// What one header offers: the routines declared or defined at namespace or class scope and the
// fields of its classes. Statements with a word that the check cannot judge (operators,
// overrides the framework calls, constructors) are passed over.
void ReadOffers(const std::string& header, const std::string& source, std::vector<Offer>& offers,
                std::set<std::string>& types) {
  // The lines of the preprocessor go, their line breaks stay.
  std::string code = source;
  for (size_t at = 0; at < code.size(); at = code.find('\n', at) + 1) {
    const size_t text = code.find_first_not_of(" \t", at);
    if (text != std::string::npos && code[text] == '#')
      for (size_t k = text; k < code.size() && code[k] != '\n'; ++k) code[k] = ' ';
    if (code.find('\n', at) == std::string::npos) break;
  }
  static const std::regex typeName(R"(\b(?:struct|class|union)\s+(\w+))");
  for (std::sregex_iterator it(code.begin(), code.end(), typeName), end; it != end; ++it)
    types.insert((*it)[1]);
  enum Scope { kNamespace, kClass, kOther };
  std::vector<Scope> scopes{kNamespace};
  size_t start = 0;  // where the statement under way began
  int parens = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '(') ++parens;
    if (c == ')') --parens;
    if (scopes.back() == kOther) {
      if (c == '{') scopes.push_back(kOther);
      if (c == '}') {
        scopes.pop_back();
        if (scopes.back() != kOther) start = i + 1;
      }
      continue;
    }
    if (parens > 0) continue;
    if (c != ';' && c != '{' && c != '}' && c != ':') continue;
    std::string statement = code.substr(start, i - start);
    // Labels of access (public:) end a statement of their own; a "::" does not.
    if (c == ':') {
      if (i + 1 < code.size() && code[i + 1] == ':') {
        ++i;
        continue;
      }
      if (i > 0 && code[i - 1] == ':') continue;
      static const std::regex access(R"(^\s*(public|private|protected|signals|(public|private|protected)\s+slots)\s*$)");
      if (std::regex_match(statement, access)) start = i + 1;
      continue;
    }
    if (c == '}') {
      if (scopes.size() > 1) scopes.pop_back();
      start = i + 1;
      continue;
    }
    const size_t nameAt = start + statement.find_first_not_of(" \t\r\n");
    static const std::regex skip(
        R"(^\s*(using\b|typedef\b|friend\b|template\b|static_assert\b|return\b|enum\b|namespace\b|extern\s+"|Q_OBJECT))");
    const bool judged = !std::regex_search(statement, skip) &&
                        statement.find("operator") == std::string::npos &&
                        statement.find('~') == std::string::npos &&
                        statement.find_first_not_of(" \t\r\n") != std::string::npos;
    const size_t paren = statement.find('(');
    const size_t equals = statement.find('=');
    const bool routine = paren != std::string::npos && (equals == std::string::npos || paren < equals);
    if (c == '{') {
      static const std::regex named(R"(\b(namespace|struct|class|union|enum)\b)");
      if (routine) {
        if (judged && scopes.back() != kOther && statement.find("override") == std::string::npos)
          offers.push_back({LastName(statement.substr(0, paren)), header, LineAt(code, nameAt), false});
        scopes.push_back(kOther);
      } else if (std::regex_search(statement, named) && statement.find('=') == std::string::npos) {
        std::smatch m;
        std::regex_search(statement, m, named);
        scopes.push_back(m[1] == "namespace" ? kNamespace : m[1] == "enum" ? kOther : kClass);
      } else {
        scopes.push_back(kOther);  // an initializer
      }
      start = i + 1;
      continue;
    }
    // A statement ended by ";".
    start = i + 1;
    if (!judged) continue;
    if (routine) {
      if (statement.find("override") != std::string::npos) continue;
      offers.push_back({LastName(statement.substr(0, paren)), header, LineAt(code, nameAt), false});
      continue;
    }
    if (scopes.back() != kClass) continue;
    if (std::regex_search(statement, std::regex(R"(\b(static|constexpr)\b)"))) continue;
    // Declarators at depth 0, each without its initializer.
    std::vector<std::string> declarators(1);
    int depth = 0;
    for (char d : statement) {
      if (d == '<' || d == '(' || d == '[' || d == '{') ++depth;
      if (d == '>' || d == ')' || d == ']' || d == '}') --depth;
      if (d == ',' && depth == 0) declarators.emplace_back();
      else declarators.back() += d;
    }
    for (const std::string& declarator : declarators) {
      const std::string name = LastName(declarator.substr(0, declarator.find_first_of("=[{")));
      if (!name.empty()) offers.push_back({name, header, LineAt(code, nameAt), true});
    }
  }
}

struct Source {
  std::string path, code;
};

std::vector<Source> ReadSources(const fs::path& root, const std::vector<std::string>& folders) {
  std::vector<Source> out;
  for (const auto& folder : folders) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      out.push_back({fs::relative(entry.path(), root).string(), CodeOnly(testsupport::ReadFile(entry.path().string()))});
    }
  }
  return out;
}

// Whether the occurrence of a name at pos of code declares or defines it: the text before it on
// its line is a type and perhaps a class ("bool TextDB::"), with no operator, call or keyword
// that makes it an expression.
bool DeclaresAt(const std::string& code, size_t pos, size_t length) {
  size_t lineStart = code.rfind('\n', pos);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  const std::string before = code.substr(lineStart, pos - lineStart);
  size_t after = pos + length;
  while (after < code.size() && (code[after] == ' ' || code[after] == '\t')) ++after;
  if (after >= code.size() || code[after] != '(') return false;
  static const std::regex declaration(
      R"(^\s*(?:(?:static|inline|virtual|explicit|constexpr)\s+)*(?:const\s+)?[\w:]+(?:<[\w:<>,\s\*&]*>)?(?:\s*[\*&]+\s*|\s+)(?:\w+::)*$)");
  static const std::regex keyword(R"(^\s*(return|else|case|throw|new|delete|goto)\b)");
  return std::regex_match(before, declaration) && !std::regex_search(before, keyword);
}

std::vector<std::string> UnusedOffers() {
  const fs::path root = testsupport::SourcePath("");
  std::vector<Source> code = ReadSources(root, kCodeFolders);
  std::vector<Offer> offers;
  std::set<std::string> types;
  for (const Source& s : code)
    if (s.path.size() > 2 && s.path.compare(s.path.size() - 2, 2, ".h") == 0 && s.path != kSeamHeader)
      ReadOffers(s.path, s.code, offers, types);
  // Every occurrence of every word: a use, a declaration, or the target of an assignment.
  struct Count {
    int uses = 0;
  };
  std::map<std::string, Count> counts;
  std::set<std::string> wanted;
  for (const Offer& o : offers) wanted.insert(o.name);
  std::map<std::string, bool> isField;
  for (const Offer& o : offers) isField[o.name] = isField.count(o.name) ? isField[o.name] && o.field : o.field;
  std::set<std::pair<std::string, int>> declaredAt;
  for (const Offer& o : offers) declaredAt.insert({o.header + ":" + o.name, o.line});
  {
    for (const Source& s : code) {
      const std::string& text = s.code;
      for (size_t i = 0; i < text.size();) {
        if (!Word(text[i]) || (i > 0 && Word(text[i - 1]))) {
          ++i;
          continue;
        }
        size_t end = i;
        while (end < text.size() && Word(text[end])) ++end;
        const std::string name = text.substr(i, end - i);
        if (wanted.count(name)) {
          bool use = true;
          if (declaredAt.count({s.path + ":" + name, LineAt(text, i)})) use = false;
          else if (!isField[name] && DeclaresAt(text, i, name.size())) use = false;
          else if (isField[name]) {
            // An assignment is no read: "x = ..." but not "x == ...".
            size_t after = end;
            while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
            if (after + 1 < text.size() && text[after] == '=' && text[after + 1] != '=') use = false;
          }
          if (use) ++counts[name].uses;
        }
        i = end;
      }
    }
  }
  std::vector<std::string> out;
  std::set<std::string> said;
  for (const Offer& o : offers) {
    if (o.name.empty() || types.count(o.name) || counts[o.name].uses > 0 || !said.insert(o.name).second) continue;
    out.push_back(o.header + ":" + std::to_string(o.line) + ": " + o.name +
                  (o.field ? " (a field nothing reads)" : " (a routine nothing calls)"));
  }
  return out;
}

TEST(UnusedCode, EveryRoutineAndFieldAHeaderOffersIsUsed) {
  const std::vector<std::string> unused = UnusedOffers();
  std::string list;
  for (const std::string& u : unused) list += "  " + u + "\n";
  EXPECT_TRUE(unused.empty()) << "used by no program:\n" << list;
}

// The reading itself, on a small header and its users: what it must find and what it must not.
TEST(UnusedCode, TheReadingFindsWhatNothingUses) {
  const std::string header = CodeOnly(
      "// A header.\n"
      "namespace n {\n"
      "struct Run {\n"
      "  int read = 0, onlySet = 0;\n"
      "  std::string text;  // \"quoted\"\n"
      "  bool Held() const { return held_; }\n"
      "  void Take(int a);\n"
      " private:\n"
      "  bool held_ = false;\n"
      "};\n"
      "bool Called(const std::string& s, int n = 2);\n"
      "void Never(Run& r);\n"
      "}  // namespace n\n");
  std::vector<Offer> offers;
  std::set<std::string> types;
  ReadOffers("h.h", header, offers, types);
  std::set<std::string> names;
  for (const Offer& o : offers) names.insert(o.name + (o.field ? "=" : "()"));
  EXPECT_EQ((std::set<std::string>{"read=", "onlySet=", "text=", "Held()", "Take()", "held_=", "Called()", "Never()"}),
            names);
  EXPECT_TRUE(types.count("Run"));
  EXPECT_TRUE(DeclaresAt("bool Run::Take(int a) {", 10, 4));
  EXPECT_TRUE(DeclaresAt("  const std::string& Called(x);", 21, 6));
  EXPECT_FALSE(DeclaresAt("  return Called(x);", 9, 6));
  EXPECT_FALSE(DeclaresAt("  ok = Called(x);", 7, 6));
  EXPECT_FALSE(DeclaresAt("  Called(x);", 2, 6));
}

}  // namespace
