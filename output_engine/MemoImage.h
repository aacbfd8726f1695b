// MemoImage: memo items (a text area whose stored line breaks show as line breaks) and image
// items (a picture of the site's Images folder, a sound-file link, a picture that is a link),
// with alias lists (a value looked up in Data/<name>.dat) and enlarged pictures (photo_.jpg
// beside photo.jpg makes the picture a link to it).
#pragma once
#include <string>

#include "output_engine/LantrelRun.h"

namespace output_engine {

// Always true for an item of the table.
bool WriteMemo(LantrelRun& run, int index);
// True when a picture, a sound link or a picture link was written; false when the item is
// hidden or only "&nbsp;" stands in its place.
bool WriteImage(LantrelRun& run, int index);
// The picture that the item's value names in its alias list; fileName stays as it is when there
// is no list, and becomes empty when no line names the value. False when the list is there and
// cannot be read: its error stands in the picture's place.
bool GetAliasFile(LantrelRun& run, int index, std::string& fileName);

}  // namespace output_engine
