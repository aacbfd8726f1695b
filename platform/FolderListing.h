// FolderListing: what the file layer reads of folders, and the one rule by which it answers.
// Windows finds a file whatever the case of its name; here a name that is not there as written
// is looked for among its folder's entries with ASCII letters folded. The listings read are kept
// for the run, but a kept listing only suggests where a name may be: a spelling it shows is used
// once a look at that name finds it. That a folder holds no such name is only ever answered from
// a listing read after the question. No answer depends on time stamps: they are kept in whole
// seconds on older ext4 and on FAT, and network file system clients cache a folder's attributes
// for seconds, so an unchanged time stamp does not mean an unchanged folder.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The file type that a listing shows for an entry.
enum class EntryType { Unknown, File, Folder, Link, Other };

struct FolderEntry {
  std::string name;  // as on disk
  EntryType type = EntryType::Unknown;
};

// What a fresh listing of a folder shows for one name.
struct FoundName {
  bool listed = false;  // the folder could be read; with an empty name it holds no such entry
  std::string name;     // the entry whose name equals the name with letters folded, the exact
                        // spelling first
  EntryType type = EntryType::Unknown;
};

// What the kept listing of dir suggests of name: suggestions only, which tell where to look
// first; the caller looks.
struct Suggestion {
  bool kept = false;    // a listing of dir is kept
  bool exact = false;   // it shows an entry of exactly this name
  std::string variant;  // the spelling, other than name itself, under which it shows name
                        // (letters folded); empty for none
  bool fresh = false;   // the listing was read during the step that is under way (ListingStep),
                        // so it answers the step's questions: it holds no other entry of the
                        // name than it shows
};
Suggestion Suggest(const std::string& dir, const std::string& name);

// A step of a program that asks one folder about many names (a site's entries, each with its
// definitions; the files of a new site): while it lasts, a listing read during it is a look made
// after the step's question, and answers the step's later questions of that folder together
// with this process's own changes, instead of a read for each name. Steps nest (the outermost
// one counts) and belong to the thread that takes them.
class ListingStep {
 public:
  ListingStep();
  ~ListingStep();
  ListingStep(const ListingStep&) = delete;
  ListingStep& operator=(const ListingStep&) = delete;
};

// Reads dir now (the listing is kept for later suggestions) and answers what it holds of name.
FoundName LookInFolder(const std::string& dir, const std::string& name);

// Every entry of dir, read now ("." and ".." included, in the folder's own order). False when
// the folder cannot be read. The listing is kept as LookInFolder keeps it.
bool ReadFolder(const std::string& dir, std::vector<FolderEntry>& entries);

// This process put name into dir, or took it out: a kept listing follows, so that it suggests
// the new spelling without a fresh read.
void NoteAdded(const std::string& dir, const std::string& name, EntryType type);
void NoteRemoved(const std::string& dir, const std::string& name);
// This process has just made the folder dir (its mkdir succeeded): it holds nothing yet, which
// is kept as a listing of it read now.
void NoteMadeFolder(const std::string& dir);

}  // namespace platform
