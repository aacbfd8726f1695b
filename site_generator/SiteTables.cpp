/*
 * Reads the model site's small steering tables into the run's fields: site types, member levels,
 * error pages, the administration-menu choice and the CGI list. Each reader takes the file's
 * lines, splits each into fields and fills its table on the OmbraneRun. A file that cannot be read
 * sets message to the escaped path and returns false. ChangeUserLevel looks names up in
 * arUserLevel, so GetSiteuserLevel has to run before it.
 */
#include "site_generator/SiteTables.h"

#include "foundation/Tag.h"
#include "platform/Paths.h"

namespace site_generator {
namespace {

// Site-type numbers above this are passed over: the table is indexed by the number, and a
// stray huge number must not make it huge.
constexpr int kMaxSiteType = 9999;

// Each entry is the text after a line's first TAB. A line with no TAB gives an empty entry, so
// entry k always matches line k.
bool ReadErrorPages(OmbraneRun& r, const char* label, std::string& message) {
  std::string path = r.DataPath("dm", "Error.dat");
  r.Log(std::string(label) + " " + path);
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    message = "Cannot Read :" + foundation::EscapeHtml(path);
    return false;
  }
  // The table is cleared only after the read succeeds, so a failed read leaves the previous pages
  // in place.
  r.arErrorHTML.clear();
  for (const std::string& line : lines) {
    r.Log(line);
    size_t tab = line.find('\t');
    r.arErrorHTML.push_back(tab == std::string::npos ? std::string() : line.substr(tab + 1));
  }
  r.Log("end(ReadErrorHTML)");
  return true;
}

}  // namespace

bool ReadSampleSite(OmbraneRun& r, std::string& message) {
  std::string path = r.DataPath("dm", "SiteType.dat");
  r.Log(".ReadSampleSite " + path);
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    message = "Cannot Read : " + foundation::EscapeHtml(path);
    return false;
  }
  // The table starts with two empty entries and grows to the highest type number plus two. For
  // example, a line numbered 5 makes it 7 long, and a later line numbered 3 does not shrink it.
  r.siteTypeCount = 0;
  r.arSiteType.assign(2, SiteTypeEntry());
  for (const std::string& line : lines) {
    std::vector<std::string> f = SplitFields(line);
    int n = ToNumber(f[0], 0);
    if (n < 0) continue;
    if (n > kMaxSiteType) {
      r.LogF("SiteType skipped:%d", n);
      continue;
    }
    if (n > r.siteTypeCount) {
      r.siteTypeCount = n;
      r.arSiteType.resize(static_cast<size_t>(n) + 2);
    }
    // A number that appears twice keeps its last line.
    r.arSiteType[n] = SiteTypeEntry{FieldOf(f, 2), FieldOf(f, 3), FieldOf(f, 4)};
  }
  return true;
}

bool GetSiteuserLevel(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  std::string path = r.DataPath(siteUser, "UserLevel.dat");
  r.Log(".GetSiteuserLevel " + path);
  std::vector<std::string> lines;
  // Only a site file that is not there passes to the model site's.
  platform::FileAnswer read =
      siteUser.empty() ? platform::FileAnswer::Absent : ReadTextFile(r, path, lines);
  // Only an absent site file falls back to the model site's file; an empty siteUser goes straight
  // there. A file that is present but unreadable fails the call.
  if (read == platform::FileAnswer::Absent) {
    path = r.DataPath("dm", "UserLevel.dat");
    r.Log(path);
    read = ReadTextFile(r, path, lines);
  }
  if (read != platform::FileAnswer::Present) {
    message = "Cannot Read : " + foundation::EscapeHtml(path);
    return false;
  }
  for (const std::string& line : lines) {
    std::vector<std::string> f = SplitFields(line);
    int n = ToNumber(f[0], 0);
    // Only levels 0 to 10 are taken, and each line overwrites that level's name, text and switch.
    if (n < 0 || n > 10) continue;
    UserLevelEntry& e = r.arUserLevel[n];
    e.name = FixedField(FieldOf(f, 2), 21);
    e.text = FixedField(FieldOf(f, 3), 21);
    e.enabled = FieldOf(f, 4) == "on";
    r.LogF("arUserLevel[%d]:%s  %s", n, e.name.c_str(), e.text.c_str());
  }
  // Level 9 is switched on whatever the file says, so MakeStartPage always generates its page.
  r.arUserLevel[9].enabled = true;
  return true;
}

std::int16_t ChangeUserLevel(OmbraneRun& r, const std::string& level) {
  // A numeric level is returned as it reads, so "3" gives 3. Any other text is matched against the
  // level names 0 to 10, and the first match wins.
  if (IsNumber(level)) {
    int v = ToNumber(level, 9);
    return static_cast<std::int16_t>(v);
  }
  for (int i = 0; i <= 10; ++i) {
    // A level that UserLevel.dat does not define has no name, and no text names it.
    if (!r.arUserLevel[i].name.empty() && r.arUserLevel[i].name == level) {
      r.LogF(" ChangeUserLevel(%s -> %d)", level.c_str(), i);
      return static_cast<std::int16_t>(i);
    }
  }
  // An unknown name falls back to level 9.
  return 9;
}

bool ReadErrorHTML(OmbraneRun& r, std::string& message) {
  return ReadErrorPages(r, ".ReadErrorHTML", message);
}

bool ReadHTMLError(OmbraneRun& r, std::string& message) {
  return ReadErrorPages(r, ".ReadHTMLError", message);
}

bool ReadKakuchousettei(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  std::string path = r.DataPath("dm", "MenuUX.dat");
  r.Log(".ReadKakuchousettei " + path);
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    message = "Not Found : " + foundation::EscapeHtml(path);
    return false;
  }
  for (const std::string& line : lines) {
    r.Log(line);
    std::vector<std::string> f = SplitFields(line);
    // Only the first line whose first field is siteUser counts. With no such line glKanriMenu
    // keeps its value and the call still succeeds.
    if (f[0] != siteUser) continue;
    for (size_t i = 2; i <= 10 && i <= f.size(); ++i) r.LogF("ArLine[%zu]:%s", i, f[i - 1].c_str());
    if (f.size() >= 2) {
      // A third field of "新メニュー" selects MenuXX; anything else, including a missing field, selects
      // MenuX.
      r.glKanriMenu = FieldOf(f, 3) == "新メニュー" ? "MenuXX" : "MenuX";
      r.Log("entry_menux:" + r.glKanriMenu);
    }
    break;
  }
  return true;
}

bool ReadCGISet(OmbraneRun& r, bool all, const std::string& user, std::string& message) {
  std::string path = r.DataPath(user, all ? "CGIAll.dat" : "CGISet.dat");
  r.Log(".ReadCGISet" + path);
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    message = "Cannot Read:" + foundation::EscapeHtml(path);
    return false;
  }
  // glCGICount counts only the file's records, so arCGI ends one longer than glCGICount because of
  // the spare record.
  r.glCGICount = 0;
  r.arCGI.clear();
  for (const std::string& line : lines) {
    std::vector<std::string> f = SplitFields(line);
    CGIRecord c;
    c.name = FixedField(FieldOf(f, 1), 41);
    c.description = FixedField(FieldOf(f, 2), 41);
    c.entry = FixedField(FieldOf(f, 3), 21);
    c.outputEntry = FixedField(FieldOf(f, 4), 21);
    c.authentication = FixedField(FieldOf(f, 7), 21);
    r.arCGI.push_back(c);
    ++r.glCGICount;
  }
  r.arCGI.emplace_back();  // the spare record
  return true;
}

}  // namespace site_generator
