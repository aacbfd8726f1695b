// OmbraneRun: the state of one Ombrane run, shared by every handler of the site generator.
// It owns the arguments, the site settings record ArSite, the parameter values ArPrivate, the
// tables read from the model site, the page-generation state, the text-file slots, the trace
// log and the open result file. Built once by the main sequence; tests build a fresh one.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/FieldSplit.h"
#include "foundation/FilledText.h"
#include "foundation/Format.h"
#include "foundation/LogCommon.h"
#include "foundation/pgCommon.h"
#include "platform/TextFile.h"

namespace site_generator {

// One member level of UserLevel.dat.
struct UserLevelEntry {
  bool enabled = false;
  std::string name;  // kept to 21 bytes
  std::string text;  // kept to 21 bytes
};

// One row of SiteType.dat.
struct SiteTypeEntry {
  std::string name, text, model;
};

// One CGI of CGIAll.dat / CGISet.dat (fields 5 and 6 of its line are read by nobody).
struct CGIRecord {
  std::string name, description, entry, outputEntry;
  std::string authentication;
};

// Orders texts as the sorted lists of the registers do: ASCII letters folded (never the second
// byte of a double-byte character), then bytes. Two texts that differ only in case are equal.
struct FoldedLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
// A sorted list of texts without duplicates, in that order.
using SortedList = std::set<std::string, FoldedLess>;

constexpr int kSiteFields = 298;   // ArSite[0..297]; fields 1 to 295 are stored
constexpr int kLastSiteField = 295;

// The places of Ombrane's command-line arguments (0 is the program).
enum OmbraneArg {
  kArgResultFile = 1,  // the answer's file; it also gives the installation root
  kArgParmFile,        // the caller's parameter lines
  kArgAdminUser,       // the administration site user, used when the site key is empty
  kArgCommand,
  kArgSiteKey,         // the site user or number the command works on
  kArgExtra,           // model site, client address, BBS kind, group key or site type
  kArgGroupPassword,   // the second value of CM_20
  kArgCount
};

struct OmbraneRun {
  OmbraneRun();

  foundation::TextSlots slots;
  foundation::TraceLog log;

  // The result file, open from before dispatch to the end of the run, and every line written
  // into it (written again whole when the file could not take them).
  platform::TextFile resultFile;
  std::string resultText;

  // The command line's arguments by their place (OmbraneArg); a missing argument is empty.
  std::string arg[kArgCount];

  // Installation paths: [0] root, [2] SSL mode, [3] front-end program.
  std::string arPath[5];
  std::string curUser, sys_user = "dm", intext, command;
  std::string user_protext = "dm", user_ns;
  bool glSiteKihon = false;
  std::int16_t curbbsno = 0;
  std::string message;
  // The first file step of the run that failed: a file that is there and could not be read, or
  // a file or folder that could not be written or made. From then on the run changes no file,
  // so nothing is built from content it could not read or on top of a step that is missing,
  // and the run answers NG with this message whatever its handler reports.
  std::string fault;
  bool faultIsRead = false;  // the fault is a file that could not be read
  std::string faultFile;     // the file or folder of the fault, as its message shows it
  // The files this run has written as generated files (resolved paths).
  std::set<std::string> written;
  std::set<std::string> writtenFolded;  // the same paths as asked for, letters folded
  // Text files read in this run (ReadTextLines), by the path asked for: used again while the
  // file's stamp is the one it was read with.
  struct CachedLines {
    std::string resolved;
    platform::FileStamp stamp;
    std::vector<std::string> lines;
  };
  std::unordered_map<std::string, CachedLines> readCache;

  // The entry being set up: its title, and for a top-menu entry its name (entry number -1).
  std::string curTitle, glTopMenuEntry;
  // CGIs with a group authentication of their own: CGI name and group key.
  std::vector<std::pair<std::string, std::string>> arNinshouCGI;

  // Settings of SetupX.dat.
  std::string host, html_start, pgmExec, glRecNoFormat = "%4.4d";
  std::string groupPassword, memberPassword;  // built-in passwords, now settings
  std::string rssRights;                      // the rights line of the sites' feeds

  std::vector<std::string> ArPrivate;
  using SiteRecord = std::vector<std::string>;
  SiteRecord ArSite;
  bool blKeyFound = false;  // the last KakuninList found its key

  // Operation options (MbSite.dat).
  std::string name_start, arHTML[11];
  bool blMobilePages = false, blRightMenu = false, blSSLAll = false;
  std::string mbSiteRSS, mbSitePos, glFromName, mbHTMLArea, glBlacklist, glToMail;
  int arListCount[21] = {};
  int glTitleLength = 10;
  int curExec = 9;

  // Tables of the model site.
  UserLevelEntry arUserLevel[11];
  std::vector<SiteTypeEntry> arSiteType;
  int siteTypeCount = 0;
  std::vector<std::string> arErrorHTML;
  std::string glKanriMenu = "MenuX";
  std::vector<CGIRecord> arCGI;
  int glCGICount = 0;
  // The error-page index of the BBS protection being applied: 1 (the second page) until a
  // protection record is loaded.
  int sErrorHTML = 1;

  // Settings confirmation table.
  foundation::FilledText glListPage;  // the settings table, rendered when it is answered

  // Page generation.
  std::int16_t curLayout = 0, curLevel = 9;
  bool blMobile = false;
  std::string glNoMenuPage;
  std::string glScriptText;
  int glPopupNo = 1;
  bool blJavaHeader = false, blJavaMouse = false, blJavaFirst = false, blJavaMenu = false;
  std::vector<std::string> topMenuList, photoMenuList;
  std::int16_t ctTopList = 0, ctPhotoList = 0;

  // Menu buffers: the unsorted menu text, the sorted menu list mnlist (entries keyed by section
  // key, sequence number and kind) and the section keys.
  std::string glMenuText;
  SortedList mnlist;
  // The mnlist lines that hold outside values, by their entry (key and kind), kept apart.
  std::map<std::string, foundation::FilledText> mnValues;
  std::string arMenuKey[22];
  std::int16_t glMenuSection = 0, glMenuKind = 0, glMenuLineNo = 0;
  int sslEntryCount = 0;  // lines of the site's SSLEntry.dat, when its SSL mode was applied
  // The page being written, its outside values escaped where they land when it goes to disk as
  // a whole.
  foundation::FilledText SozaiFile;

  // Helpers.
  void Log(const std::string& text) { log.LogOut(text); }
  // Whether the trace is on: a line that takes work to make is made only then.
  bool Logging() const { return log.LogEnabled(); }
  // A formatted trace line (foundation::Format), formatted only while the trace is on.
  void LogF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const std::string& Root() const { return arPath[0]; }
  std::string UserDir(const std::string& site) const;                  // <root>/User/<site>
  std::string DataPath(const std::string& site, const std::string& name) const;  // .../Data/name
  bool ResultWriteLine(const std::string& line);
  bool Faulted() const { return !fault.empty(); }
  // Logs the failed step (text, which shows file as it is named there); the first one becomes
  // the run's fault.
  void NoteFault(const std::string& text, const std::string& file);
  bool WroteFile(const std::string& path) const;
};


// The TAB-separated fields of a line (at least one).
using foundation::SplitFields;
// One register record of outside values, each kept to its field.
using foundation::RegisterRecord;
// Field n (from 1) of a split line, empty when missing.
std::string FieldOf(const std::vector<std::string>& fields, size_t n);

// Every file step of the run goes through the routines below: each refuses to change anything
// once the run is faulted, and notes its own failure as the run's fault.

// Rewrites a register as a whole through a temporary file and a rename. The flush to disk that
// protects the old content runs only when there is old content: a register created anew (a
// new site) has nothing to lose, and skipping it keeps site creation fast.
// A file that holds passwords (foundation/PasswordFiles), or any file when secret, comes out
// 0640 whatever mode it had; any other keeps its mode (0644 when new).
bool WriteRegister(OmbraneRun& r, const std::string& path, const std::string& bytes,
                   bool secret = false);
// Replaces a generated file (a page, an entry definition, a feed) as a whole, without the flush
// to disk: it is made again from its sources anyway, and the rename still shows readers the old
// or the new file whole.
bool WriteGenerated(OmbraneRun& r, const std::string& path, const std::string& bytes);

// A file that holds passwords under a name of its own (a copy of a site's record): 0640 like the
// registers that hold passwords, whatever mode it had.
// The largest file that ReadTextLines keeps for the rest of the run.
constexpr long long kReadCacheFileBytes = 1 << 20;
bool WriteSecretRegister(OmbraneRun& r, const std::string& path, const std::string& bytes);
// Copies a file as a whole (mode -1: the source's permissions; a copy of or onto a file that
// holds passwords is 0640). False without a fault when the source is missing, or when
// failIfExists and the target is there; a source that is there and could not be read (no
// regular file, a failed read) is the run's fault "Cannot Read : <source>".
bool CopyRunFile(OmbraneRun& r, const std::string& from, const std::string& to,
                 bool failIfExists, int mode = -1);
bool CopySecretFile(OmbraneRun& r, const std::string& from, const std::string& to,
                    bool failIfExists);
// Appends one line (CR LF added), creating the file when it is missing.
bool AppendRunLine(OmbraneRun& r, const std::string& path, const std::string& line);
bool RemoveRunFile(OmbraneRun& r, const std::string& path);

// Reads every line of a text file (opened once); false when it cannot be opened. A file that is
// there and cannot be had (held by a writer, unreadable) is noted as the run's fault, so the
// caller's handling of a missing file builds nothing from it.
bool ReadTextLines(OmbraneRun& r, const std::string& path, std::vector<std::string>& lines);
// The same, telling a missing file (Absent, no fault) from one that could not be read (Failed,
// noted as the run's fault).
[[nodiscard]] platform::FileAnswer ReadTextFile(OmbraneRun& r, const std::string& path,
                                                std::vector<std::string>& lines);
// The same for a whole file as bytes.
bool ReadRunFile(OmbraneRun& r, const std::string& path, std::string& bytes);
// Notes a file that is there and could not be read as the run's fault.
void NoteUnreadable(OmbraneRun& r, const std::string& path);
// Joins lines, each followed by CR LF.
using foundation::JoinCrlf;

// Whole-number text in the 16-bit range, as the registers number things; def otherwise.
int ToNumber(const std::string& text, int def);
bool IsNumber(const std::string& text);

// At most n bytes of text, never cutting a double-byte character (a fixed character field).
std::string FixedField(const std::string& text, int n);

// Today's date as "yyyy/mm/dd".
std::string TodayText();
// The time of day as "hh:nn:ss".
std::string NowTimeText();

// Names of the colour patterns 1 to 8 (0 and 9 have none).
inline constexpr const char* kPatternNames[10] = {"",   "青", "赤", "茶", "緑",
                                                  "黄", "紫", "黒", "白", ""};

}  // namespace site_generator
