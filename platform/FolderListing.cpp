#include "platform/FolderListing.h"

#include "platform/Ascii.h"

#include <dirent.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// A kept listing: the names of one folder as on disk, under their folded form, in the order of
// the listing. Kept under a lock: the layer's memos are safe for a caller with threads.
using Listing = std::unordered_map<std::string, std::vector<FolderEntry>>;

std::mutex gMutex;
std::unordered_map<std::string, Listing> gListings;

std::string Folded(const std::string& name) {
  std::string f = name;
  for (char& c : f) c = FoldAscii(c);
  return f;
}

EntryType TypeOf(unsigned char type) {
  switch (type) {
    case DT_REG: return EntryType::File;
    case DT_DIR: return EntryType::Folder;
    case DT_LNK: return EntryType::Link;
    case DT_UNKNOWN: return EntryType::Unknown;
    default: return EntryType::Other;
  }
}

bool Read(const std::string& dir, std::vector<FolderEntry>& entries) {
  entries.clear();
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) entries.push_back({e->d_name, TypeOf(e->d_type)});
  closedir(d);
  return true;
}

void Keep(const std::string& dir, const std::vector<FolderEntry>& entries) {
  Listing listing;
  for (const FolderEntry& e : entries) listing[Folded(e.name)].push_back(e);
  std::lock_guard<std::mutex> hold(gMutex);
  gListings.insert_or_assign(dir, std::move(listing));
}

}  // namespace

std::string SuggestedSpelling(const std::string& dir, const std::string& name) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return std::string();
  auto found = it->second.find(Folded(name));
  if (found == it->second.end()) return std::string();
  for (auto v = found->second.rbegin(); v != found->second.rend(); ++v)
    if (v->name != name) return v->name;
  return std::string();
}

FoundName LookInFolder(const std::string& dir, const std::string& name) {
  FoundName out;
  std::vector<FolderEntry> entries;
  if (!Read(dir, entries)) return out;
  out.listed = true;
  const std::string folded = Folded(name);
  for (const FolderEntry& e : entries) {
    if (e.name == name) {
      out.name = e.name;
      out.type = e.type;
      break;
    }
    // Of several case variants, the last one listed, as a kept listing suggests it.
    if (e.name.size() == name.size() && Folded(e.name) == folded) {
      out.name = e.name;
      out.type = e.type;
    }
  }
  Keep(dir, entries);
  return out;
}

bool ReadFolder(const std::string& dir, std::vector<FolderEntry>& entries) {
  if (!Read(dir, entries)) return false;
  Keep(dir, entries);
  return true;
}

void NoteAdded(const std::string& dir, const std::string& name, EntryType type) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return;
  std::vector<FolderEntry>& v = it->second[Folded(name)];
  auto same = std::find_if(v.begin(), v.end(), [&](const FolderEntry& e) { return e.name == name; });
  if (same == v.end())
    v.push_back({name, type});
  else
    same->type = type;
}

void NoteRemoved(const std::string& dir, const std::string& name) {
  std::lock_guard<std::mutex> hold(gMutex);
  auto it = gListings.find(dir);
  if (it == gListings.end()) return;
  auto found = it->second.find(Folded(name));
  if (found == it->second.end()) return;
  std::vector<FolderEntry>& v = found->second;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const FolderEntry& e) { return e.name == name; }),
          v.end());
  if (v.empty()) it->second.erase(found);
}

}  // namespace platform
