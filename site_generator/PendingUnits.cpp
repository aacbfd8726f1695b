// PendingUnits: the routines of the generator's units that are not built yet. Each keeps its
// final signature so that callers are wired already; a command that reaches one answers NG
// with a message saying it is not available, and generation steps that call one go on
// without it. A unit that lands removes its routines from this file.
#include "site_generator/BBSSetup.h"
#include "site_generator/Counter.h"
#include "site_generator/EntryCommands.h"
#include "site_generator/EntryCopy.h"
#include "site_generator/Renkei.h"
#include "site_generator/RssFeed.h"
#include "site_generator/SideMenu.h"
#include "site_generator/SiteCommands.h"
#include "site_generator/TopMenu.h"
#include "site_generator/TrackBack.h"

namespace site_generator {
namespace {

// Overwrites whatever message held with NotAvailable's text for the routine and writes that text
// to the trace. No fault is noted on the run, so the false return is the only sign of failure and
// later file steps still go ahead.
bool Pending(OmbraneRun& r, const char* routine, std::string& message) {
  message = NotAvailable(routine);
  r.Log(message);
  return false;
}

}  // namespace

// Every argument besides the run and the message is ignored. The name handed to Pending is the
// routine's own, so the message names the routine a command reached.
bool CheckSiteType(OmbraneRun& r, const std::string&, const std::string&, std::string& m) {
  return Pending(r, "CheckSiteType", m);
}
bool SetStartPage(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "SetStartPage", m);
}
bool SetMemberInfo(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "SetMemberInfo", m);
}
bool SetStartControl(OmbraneRun& r, const std::string&, const std::string&, std::string& m) {
  return Pending(r, "SetStartControl", m);
}
// Takes no input of its own and answers like the rest: NG text in m, false returned.
bool SetBBSInit(OmbraneRun& r, std::string& m) { return Pending(r, "SetBBSInit", m); }
bool CheckStartBBS(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "CheckStartBBS", m);
}
bool YobidashiNinshou(OmbraneRun& r, const std::string&, const std::string&, std::string& m) {
  return Pending(r, "YobidashiNinshou", m);
}
bool MemberShinki(OmbraneRun& r, const std::string&, const std::string&, std::string& m) {
  return Pending(r, "MemberShinki", m);
}
bool UpdateSiteInfo(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "UpdateSiteInfo", m);
}
bool GeneralMakeStartPage(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "GeneralMakeStartPage", m);
}
bool AboutSiteInfo(OmbraneRun& r, const std::string&, const std::string&, const std::string&,
                   std::string& m) {
  return Pending(r, "AboutSiteInfo", m);
}
bool ModelSiteCopy(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "ModelSiteCopy", m);
}

// The BBS number, the flag and the text take no part: the same message comes whatever they are.
bool ChangeBBSSettei(OmbraneRun& r, std::int16_t, const std::string&, std::string& m) {
  return Pending(r, "ChangeBBSSettei", m);
}
bool AllBBSSet(OmbraneRun& r, bool, const std::string&, std::string& m) {
  return Pending(r, "AllBBSSet", m);
}

// All three texts are dropped; a caller gets only the not-available message and false.
bool RenkeiShori(OmbraneRun& r, const std::string&, const std::string&, const std::string&,
                 std::string& m) {
  return Pending(r, "RenkeiShori", m);
}

// Unlike the routines that answer NG, this one returns nothing and writes no trace. The tag it
// gives back is empty, so a page that places a counter gets no text there.
void MakeCounter(OmbraneRun&, const std::string&, std::string& tag) { tag.clear(); }

bool MemberSet(OmbraneRun& r, bool, const std::string&, std::string& m) {
  return Pending(r, "MemberSet", m);
}
bool CGISetup(OmbraneRun& r, bool, const std::string&, std::string& m) {
  return Pending(r, "CGISetup", m);
}
bool NewMemberShori(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "NewMemberShori", m);
}
bool AddTopMenu(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "AddTopMenu", m);
}

// The menu routines that fill a result only empty it, with no trace and no message. A page made
// with them has no top menu, side menu or right-side menu.
void WriteTopMenu(OmbraneRun&, bool, const std::string&, const std::string&, std::string& result) {
  result.clear();
}
bool TopMenuTsuika(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "TopMenuTsuika", m);
}
// Same as WriteTopMenu: the mode and both texts are ignored and result comes back empty.
void WriteSideMenu(OmbraneRun&, bool, const std::string&, const std::string&, std::string& result) {
  result.clear();
}
// The right-side menu is empty too, whatever the two texts hold.
void RightSideMenu(OmbraneRun&, const std::string&, const std::string&, std::string& result) {
  result.clear();
}

// MakeCGI, the entry copies, the trackback entry and the feed report through Pending, so a
// caller's message ends up naming them.
bool MakeCGI(OmbraneRun& r, const std::string&, std::string& m) { return Pending(r, "MakeCGI", m); }
bool CopyEntry(OmbraneRun& r, const std::string&, std::string& m) {
  return Pending(r, "CopyEntry", m);
}
// Takes only the run and the message, and always answers false.
bool CopyShashinEntry(OmbraneRun& r, std::string& m) { return Pending(r, "CopyShashinEntry", m); }

bool MakeTrackBackEntry(OmbraneRun& r, std::string& m) {
  return Pending(r, "MakeTrackBackEntry", m);
}

// No feed file is written, so a feed already on disk stays as it was.
bool MakeRSSXML(OmbraneRun& r, std::string& m) { return Pending(r, "MakeRSSXML", m); }

}  // namespace site_generator
