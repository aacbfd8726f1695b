/*
 * Copies each of the eight trackback and comment entries from the user's "dm" entry folder, once
 * per extension in arExt, through FukuseiEntry, logging each name and each failure.
 */
#include "site_generator/TrackBack.h"

#include "site_generator/EntryCopy.h"
#include "site_generator/SiteTables.h"

namespace site_generator {

bool MakeTrackBackEntry(OmbraneRun& r, std::string& message) {
  static constexpr const char* kEntries[8] = {"Comment", "CommentW",    "CommentU", "CommentWU",
                                              "WhatsTB", "ColumnTB",    "WhatsTBSend",
                                              "ColumnTBSEND"};
  r.Log(".MakeTrackBackEntry");
  bool result = true;
  std::string step;
  // A failed ReadHTMLError is only logged; the copying still runs.
  if (!ReadHTMLError(r, step)) r.Log(step);
  for (const char* ext : arExt) {
    for (const char* name : kEntries) {
      r.Log(std::string("エントリ：") + name);
      std::string source = r.UserDir("dm") + "/Entry/" + name + ext;
      if (!FukuseiEntry(r, false, r.curUser, name, source, ext, "", message)) {
        r.Log(message);
        // A failure does not stop the loops, so later entries are still tried and message keeps
        // the last failure's text.
        result = false;
      }
    }
  }
  // The completion text replaces message only when every copy succeeded.
  if (result) message = "トラックバックエントリ作成完了";
  return result;
}

}  // namespace site_generator
