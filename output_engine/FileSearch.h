// FileSearch: the folder searches and small routines that several output routines share.
// SearchFiles and ListFilesWithDate search folders as Windows' directory search does: the last
// component may be a wildcard pattern ("*" and "?", letters matched without regard to case,
// "*" and "*.*" also give "." and ".."), a plain path finds itself as its one entry, and entries
// come in name order. A link to a folder met inside a folder is listed but never descended into,
// so a link that points back up cannot make a search endless.
// AddCommas groups the digits of the integer part of an amount.
#pragma once
#include <string>
#include <vector>

namespace output_engine {

// A string list that belongs to the caller; a sorted one keeps its lines sorted (letters without
// regard to case) as they are added.
struct FileList {
  std::vector<std::string> lines;
  bool sorted = false;
  void Add(const std::string& line);
};

// Collects the files of a folder (a folder path, or a pattern) whose extension is one of the
// first extCount entries of extensions (written in lower case, ".*" any); with extCount 0 the
// names of the directories met instead. Descends into every subfolder when descend is set,
// otherwise into the first subfolder of each folder searched.
bool SearchFiles(bool descend, bool fullPaths, const std::string& folder,
                 const std::string& prefix, int extCount, const std::vector<std::string>& extensions,
                 int& count, FileList& list);
// "yyyy/mm/dd hh:nn:ss<TAB>path" for every file (not folder) the pattern finds.
void ListFilesWithDate(const std::string& pattern, int& count, FileList& list);
// "1234567" -> "1,234,567"; "-1234.5" -> "-1,234.5". A text that already holds "," or is not
// a number (an optional sign, digits, an optional "." and digits) is returned as it is.
void AddCommas(const std::string& text, std::string& result);
std::string AddCommas(const std::string& text);

}  // namespace output_engine
