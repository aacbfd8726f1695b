// FileSearch: folder searches, the file list with dates, and digit grouping (see FileSearch.h).
#include "output_engine/FileSearch.h"

#include <algorithm>

#include "foundation/Format.h"
#include "foundation/pgCommon.h"
#include "output_engine/CharConv.h"
#include "platform/Paths.h"

namespace output_engine {

namespace {

// The folder part of a search text: up to and including its last separator.
std::string FolderPart(const std::string& search) {
  // Backslashes become slashes first, so "dir\*.txt" gives "dir/"; a text without any separator
  // gives an empty folder part.
  std::string p = platform::ToSlashes(search);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

bool IsPlainSearch(const std::string& search) {
  std::string p = platform::ToSlashes(search);
  size_t slash = p.rfind('/');
  std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
  // Only the last component counts: wildcards in a folder above it still leave a plain search.
  return last.find_first_of("*?") == std::string::npos;
}

bool FoldedLess(const std::string& a, const std::string& b) {
  // Compares the lower-cased texts, so "B" sorts after "a".
  return LowerCaseText(a, false) < LowerCaseText(b, false);
}

}  // namespace

void FileList::Add(const std::string& line) {
  if (!sorted) {
    lines.push_back(line);
    return;
  }
  // upper_bound puts a new line after its equals, so equal names keep the order they came in; this
  // relies on the list being sorted already.
  lines.insert(std::upper_bound(lines.begin(), lines.end(), line, FoldedLess), line);
}

bool SearchFiles(bool descend, bool fullPaths, const std::string& folder,
                 const std::string& prefix, int extCount, const std::vector<std::string>& extensions,
                 int& count, FileList& list) {
  std::vector<platform::FoundEntry> entries = platform::FindEntries(folder);
  if (entries.empty()) return true;
  const std::string folderPart = FolderPart(folder);
  const bool plain = IsPlainSearch(folder);
  const std::string lowPrefix = LowerCaseText(prefix, false);
  // An extCount larger than the size of extensions is cut to that size.
  const int wanted = std::min<int>(extCount, static_cast<int>(extensions.size()));
  bool mayDescend = true;
  for (const platform::FoundEntry& e : entries) {
    if (e.isDir) {
      if (extCount == 0) {
        list.Add(e.name);
        ++count;
      }
      // A link met inside a folder is never followed: it may lead back up the tree.
      if (e.name[0] != '.' && mayDescend && (plain || !e.isLink)) {
        if (!descend) mayDescend = false;
        SearchFiles(descend, fullPaths, folderPart + e.name + "/*.*", prefix, extCount, extensions,
                    count, list);
      }
      continue;
    }
    const std::string lowName = LowerCaseText(e.name, false);
    size_t dot = lowName.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : lowName.substr(dot);
    if (!lowPrefix.empty() && lowName.compare(0, lowPrefix.size(), lowPrefix) != 0) continue;
    for (int k = 0; k < wanted; ++k) {
      // The extension includes its dot and is lower case, so "Report.TXT" matches ".txt". A name
      // without a dot matches only ".*", and a file matching two entries is added and counted
      // twice.
      if ((!ext.empty() && ext == extensions[k]) || extensions[k] == ".*") {
        ++count;
        list.Add(fullPaths ? folderPart + e.name : e.name);
      }
    }
  }
  return true;
}

void ListFilesWithDate(const std::string& pattern, int& count, FileList& list) {
  const std::string folderPart = FolderPart(pattern);
  for (const platform::FoundEntry& e : platform::FindEntries(pattern)) {
    if (e.isDir) continue;
    const std::string path = folderPart + e.name;
    platform::LocalTime t;
    foundation::GetFileDateTime(path, t);
    ++count;
    list.Add(foundation::Format("%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", t.year, t.month, t.day,
                                t.hour, t.minute, t.second) +
             "\t" + path);
  }
}

void AddCommas(const std::string& text, std::string& result) {
  result = text;
  // An optional sign is kept in front, and the digit run after it is grouped from the right. For
  // "-1234.5" the digits are "1234", a comma goes before the last three, and the result is
  // "-1,234.5".
  size_t start = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  // No digits after the sign, as in "" or ".5", leaves the text unchanged.
  if (end == start) return;
  if (end < text.size()) {
    // Only a fraction may follow the digits.
    if (text[end] != '.') return;
    for (size_t k = end + 1; k < text.size(); ++k)
      if (text[k] < '0' || text[k] > '9') return;
  }
  std::string grouped = text.substr(0, start);
  for (size_t k = start; k < end; ++k) {
    grouped += text[k];
    size_t after = end - k - 1;
    if (after > 0 && after % 3 == 0) grouped += ',';
  }
  result = grouped + text.substr(end);
}

std::string AddCommas(const std::string& text) {
  std::string result;
  AddCommas(text, result);
  return result;
}

}  // namespace output_engine
