#include "site_generator/OmbraneRun.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/PasswordFiles.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "platform/Ascii.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace site_generator {

OmbraneRun::OmbraneRun() : ArPrivate(22), ArSite(kSiteFields) {
  for (int& n : arListCount) n = 3;
  arUserLevel[9].enabled = true;
}

bool FoldedLess::operator()(const std::string& a, const std::string& b) const {
  return foundation::CompareFolded(a, b) < 0;
}

std::string OmbraneRun::UserDir(const std::string& site) const {
  return Root() + "/User/" + site;
}

std::string OmbraneRun::DataPath(const std::string& site, const std::string& name) const {
  return UserDir(site) + "/Data/" + name;
}

bool OmbraneRun::ResultWriteLine(const std::string& line) {
  if (!resultFile.IsOpen()) return false;
  resultText += line;
  resultText += "\r\n";
  return resultFile.WriteLine(line);
}

void OmbraneRun::LogF(const char* format, ...) {
  if (!log.LogEnabled()) return;
  va_list ap;
  va_start(ap, format);
  log.LogOut(foundation::FormatList(format, ap));
  va_end(ap);
}

bool OmbraneRun::WroteFile(const std::string& path) const {
  // A path names a written file only when its letters match a written path's without regard to
  // case (the lookup keeps every component as written or as a case variant): no look at the
  // disk for the paths this run never wrote.
  if (writtenFolded.count(platform::FoldAsciiText(platform::ToSlashes(path))) == 0) return false;
  return written.count(platform::ResolvePath(path)) != 0;
}

void OmbraneRun::NoteFault(const std::string& text, const std::string& file) {
  Log(text);
  if (!fault.empty()) return;
  fault = text;
  faultFile = file;
}

std::string FieldOf(const std::vector<std::string>& fields, size_t n) {
  return (n >= 1 && n <= fields.size()) ? fields[n - 1] : std::string();
}

namespace {

// A write step: refused once the run is faulted; its failure becomes the fault.
bool WriteStep(OmbraneRun& r, const std::string& path, bool done) {
  if (!done) r.NoteFault("Cannot Write : " + foundation::EscapeHtml(path), foundation::EscapeHtml(path));
  return done;
}

}  // namespace

bool WriteRegister(OmbraneRun& r, const std::string& path, const std::string& bytes,
                   bool secret) {
  if (r.Faulted()) return false;
  std::string error;
  // A register that was there is flushed to disk before it is replaced; a new one needs no flush.
  // One that holds passwords comes out 0640 whatever mode it had.
  return WriteStep(r, path, foundation::ReplaceWholeFile(path, bytes, error, 0644, secret));
}

bool WriteGenerated(OmbraneRun& r, const std::string& path, const std::string& bytes) {
  if (r.Faulted()) return false;
  // A file that this run has written and that holds these very bytes (a page made again from
  // the same sources, as a site generation makes its pages twice) stays as it is: its rewrite
  // would only put a copy of it in its place, and on some file systems the rename over it sends
  // the new file to disk at once.
  const std::string folded = platform::FoldAsciiText(platform::ToSlashes(path));
  if (r.writtenFolded.count(folded) != 0) {
    const std::string real = platform::ResolvePath(path);
    if (r.written.count(real) != 0 && platform::FileHolds(real, bytes)) return true;
  }
  std::string error, real;
  if (!WriteStep(r, path,
                 platform::WriteFileAtomic(path, bytes, error, 0644, false,
                                           platform::ExistingMode::Keep, &real)))
    return false;
  r.written.insert(real);
  r.writtenFolded.insert(folded);
  return true;
}

bool WriteSecretRegister(OmbraneRun& r, const std::string& path, const std::string& bytes) {
  return WriteRegister(r, path, bytes, true);
}

bool CopyRunFile(OmbraneRun& r, const std::string& from, const std::string& to,
                 bool failIfExists, int mode) {
  if (r.Faulted()) return false;
  // No source file, or a target that is there already when it must not be, is no failure of
  // the run; a source that is there and could not be read is, and so is a copy that could not
  // be written.
  switch (platform::CopyFileChecked(from, to, failIfExists, foundation::CopyMode(from, to, mode))) {
    case platform::CopyOutcome::Copied:
      return true;
    case platform::CopyOutcome::NoSource:
    case platform::CopyOutcome::TargetExists:
      return false;
    case platform::CopyOutcome::SourceFailed:
      NoteUnreadable(r, from);
      return false;
    case platform::CopyOutcome::Failed:
      break;
  }
  return WriteStep(r, to, false);
}

bool CopySecretFile(OmbraneRun& r, const std::string& from, const std::string& to,
                    bool failIfExists) {
  return CopyRunFile(r, from, to, failIfExists, static_cast<int>(foundation::kPasswordFileMode));
}

bool AppendRunLine(OmbraneRun& r, const std::string& path, const std::string& line) {
  if (r.Faulted()) return false;
  platform::TextFile file;
  bool done = file.OpenWaiting(path, platform::OpenMode::Append) && file.WriteLine(line);
  done = file.Close() && done;
  if (!done) r.NoteFault("Cannot Append : " + foundation::EscapeHtml(path), foundation::EscapeHtml(path));
  return done;
}

bool RemoveRunFile(OmbraneRun& r, const std::string& path) {
  if (r.Faulted()) return false;
  return platform::RemoveFile(path);
}

void NoteUnreadable(OmbraneRun& r, const std::string& path) {
  if (!r.Faulted()) r.faultIsRead = true;
  const std::string shown = foundation::EscapeHtml(platform::ResolvePath(path));
  r.NoteFault("Cannot Read : " + shown, shown);
}

bool ReadTextLines(OmbraneRun& r, const std::string& path, std::vector<std::string>& lines) {
  return ReadTextFile(r, path, lines) == platform::FileAnswer::Present;
}

platform::FileAnswer ReadTextFile(OmbraneRun& r, const std::string& path,
                                  std::vector<std::string>& lines) {
  // A file read before in this run is read again only when its stamp changed: the templates and
  // model files that several pages use are read once.
  auto cached = r.readCache.find(path);
  if (cached != r.readCache.end()) {
    platform::FileStamp now;
    if (platform::StampOf(cached->second.resolved, now) && now == cached->second.stamp) {
      lines.insert(lines.end(), cached->second.lines.begin(), cached->second.lines.end());
      return platform::FileAnswer::Present;
    }
    r.readCache.erase(cached);
  }
  platform::TextFile file;
  switch (file.OpenReadWaiting(path)) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      return platform::FileAnswer::Absent;
    case platform::FileAnswer::Failed:
      NoteUnreadable(r, path);
      return platform::FileAnswer::Failed;
  }
  const size_t first = lines.size();
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  if (file.ReadFailed()) {
    lines.resize(first);
    NoteUnreadable(r, path);
    return platform::FileAnswer::Failed;
  }
  const platform::FileStamp& stamp = file.Stamp();
  if (stamp.Steady() && stamp.size >= 0 && stamp.size <= kReadCacheFileBytes) {
    OmbraneRun::CachedLines& entry = r.readCache[path];
    entry.resolved = file.Path();
    entry.stamp = stamp;
    entry.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
  }
  return platform::FileAnswer::Present;
}

bool ReadRunFile(OmbraneRun& r, const std::string& path, std::string& bytes) {
  switch (platform::ReadWholeFile(path, bytes)) {
    case platform::FileAnswer::Present:
      return true;
    case platform::FileAnswer::Absent:
      return false;
    case platform::FileAnswer::Failed:
      NoteUnreadable(r, path);
      return false;
  }
  return false;
}

int ToNumber(const std::string& text, int def) {
  int v = foundation::StrToIntDef(text, def);
  if (v != def && (v < -32768 || v > 32767)) return def;
  return v;
}

bool IsNumber(const std::string& text) {
  int n = 0;
  return foundation::TextToInt(text, n);
}

std::string FixedField(const std::string& text, int n) {
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  foundation::StrToBuf(text, buf.data(), n - 1);
  size_t len = 0;
  while (len < static_cast<size_t>(n) && buf[len] != '\0') ++len;
  return std::string(buf.data(), len);
}

std::string TodayText() {
  platform::LocalTime t = platform::Now();
  return foundation::Format("%4.4d/%2.2d/%2.2d", t.year, t.month, t.day);
}

std::string NowTimeText() {
  platform::LocalTime t = platform::Now();
  return foundation::Format("%2.2d:%2.2d:%2.2d", t.hour, t.minute, t.second);
}

}  // namespace site_generator
