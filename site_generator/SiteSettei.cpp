#include "site_generator/SiteSettei.h"
#include "site_generator/SiteFields.h"

#include "foundation/FieldSplit.h"
#include "foundation/FilledText.h"
#include "foundation/PasswordFiles.h"
#include "foundation/PageContext.h"
#include "foundation/ParmFile.h"

#include "foundation/SetupFile.h"
#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgTextDB.h"
#include "platform/Paths.h"
#include "site_generator/RssFeed.h"

namespace site_generator {

bool IsPasswordField(int n) { return foundation::IsSitePasswordField(n); }

std::string SiteRecordLine(const OmbraneRun& r, const std::string& key) {
  // Settings come from callers' forms and arguments too: each stays one field.
  std::vector<std::string> fields{key};
  for (int n = 2; n <= kLastSiteField; ++n) fields.push_back(r.ArSite[n]);
  return foundation::RegisterRecord(fields);
}

bool ReadSetteiFile(OmbraneRun& r, const std::string& site, std::string& message) {
  r.Log(".ReadSetteiFile:" + site);
  // Defaults first, so a run without settings goes on with them.
  r.arPath[3] = "Ulvard.exe";
  r.groupPassword = foundation::kGroupPassDefault;
  r.memberPassword = foundation::kMemberPassDefault;
  r.rssRights = kRssRightsDefault;
  // The site's own settings, else the installation's: only a site file that is not there
  // passes to the installation's (one that could not be read is the run's fault).
  std::string path = r.DataPath(site, "SetupX.dat");
  std::vector<std::string> lines;
  platform::FileAnswer read = platform::FileAnswer::Absent;
  if (!site.empty()) read = ReadTextFile(r, path, lines);
  if (read == platform::FileAnswer::Absent) {
    r.Log("Not Found ... " + path);
    path = r.Root() + "/Home/vk/SetupX.dat";
    read = ReadTextFile(r, path, lines);
  }
  r.Log(path);
  bool ok = read == platform::FileAnswer::Present;
  if (!ok) {
    message = "Cannot Read : " + foundation::EscapeHtml(path);
    r.Log(message);
  }
  std::string key, value;
  for (const std::string& line : lines) {
    bool parsed = foundation::SetupValues::ParseLine(line, foundation::SetupParse::SecondField,
                                                     key, value);
    // The file also holds the other programs' passwords (ADMIN_PASS, INVITE_PASS, ...): no line
    // whose key names a password is logged, whoever reads it.
    bool secret = parsed && key.find("PASS") != std::string::npos;
    if (!secret) r.Log(line);
    if (!parsed) continue;
    if (key == "HOST") r.host = value;
    else if (key == "DEFAULT") r.html_start = value;
    else if (key == "PGM") r.arPath[3] = value;
    else if (key == foundation::kGroupPassKey) r.groupPassword = value;
    else if (key == foundation::kMemberPassKey) r.memberPassword = value;
    else if (key == kRssRightsKey) r.rssRights = value;
  }
  if (ok) r.Log("name_pgm: " + r.arPath[3]);
  r.pgmExec = "/vk/" + r.arPath[3];
  r.glRecNoFormat = r.arPath[3] == "Kelm.exe" ? "%5.5d" : "%4.4d";
  bool fromNs = !r.user_ns.empty();
  r.user_protext = fromNs ? r.user_ns : "dm";
  if (!ok) return false;
  r.Log("pgmExec:" + r.pgmExec);
  r.Log("user_dn:dm");
  r.Log("user_protext:" + std::string("dm"));
  r.Log("html_start  :" + r.html_start);
  if (fromNs) r.Log("->user_protext:" + r.user_protext);
  return true;
}

bool ReadParmFile(OmbraneRun& r, const std::string& path, std::string& message) {
  r.Log(".ReadParmFile : " + path);
  // Form values may carry passwords: the log gets their numbers and sizes only.
  auto trace = [&r](int number, const std::string& value) {
    r.LogF("ArPrivate[%2.2d]:(%zu bytes)", number, value.size());
  };
  const platform::FileAnswer read = foundation::ReadNumberedParms(path, r.ArPrivate, trace, message);
  if (read != platform::FileAnswer::Present) {
    message = foundation::EscapeHtml(message);  // it names the caller's path: text in the answer
    // A parameter file that is there and could not be read is no missing one.
    std::string real;
    if (read == platform::FileAnswer::Failed && platform::ResolveCallerPath(".", path, real))
      NoteUnreadable(r, real);
    return false;
  }
  r.Log("End(ReadParmFile)");
  return true;
}

bool KakuninList(OmbraneRun& r, const std::string& loadCommand, const std::string& user,
                 const std::string& key, std::string& message) {
  r.LogF(".KakuninList : command:%s user:%s intext:%s", loadCommand.c_str(), user.c_str(),
         key.c_str());
  std::string path = loadCommand == "SetStartPage" ? r.DataPath("dm", user + ".dat")
                                                   : r.DataPath(user, "MkSite.dat");
  r.Log(path);
  // Another process's change of the register holds it for a moment: that is waited out with the
  // tries of a register reader (slot 0), so that a record is not refused while others change
  // theirs. A register that is not there fails at once; one that stays held fails the run.
  std::string busy;
  const platform::FileAnswer opened = r.slots.OpenTextFileRead(foundation::kRegisterSlot, path, busy);
  if (opened != platform::FileAnswer::Present) {
    if (opened == platform::FileAnswer::Failed) NoteUnreadable(r, path);
    message = "Cannot Read: " + foundation::EscapeHtml(path);
    r.Log(message);
    return false;
  }
  platform::TextFile& file = r.slots[foundation::kRegisterSlot];
  bool list = loadCommand == "LIST";
  // The table of the record's fields, its values escaped where it puts them when it is answered.
  foundation::FilledText table("<Table border=1 bgcolor=LightCyan style=\"FONT-SIZE:100%\">\r\n");
  r.blKeyFound = false;
  std::string line;
  while (file.ReadLine(line)) {
    std::vector<std::string> f = SplitFields(line);
    r.ArSite[site_field::Key] = f[0];
    if (f[0] != key) continue;
    r.blKeyFound = true;
    for (size_t i = 1; i < f.size() && i < static_cast<size_t>(kLastSiteField); ++i) {
      int n = static_cast<int>(i) + 1;
      r.ArSite[n] = f[i];
      if (r.Logging() && !f[i].empty() && !IsPasswordField(n))
        r.LogF("[%2.2d]:%s", n, FixedField(f[i], 20).c_str());
      if (list) {
        table.AppendTemplate(foundation::Built(foundation::Format("<tr><td>%2.2d</td><td>", n)));
        if (IsPasswordField(n)) table.AppendTemplate("********");
        else table.AppendValue(foundation::PageValue::Text(f[i]));
        table.AppendTemplate("</td></tr>\r\n");
      }
    }
    break;
  }
  if (file.ReadFailed()) {
    // Not the end of the register: the site's record may stand after the failed read.
    file.Close();
    NoteUnreadable(r, path);
    message = "Cannot Read: " + foundation::EscapeHtml(path);
    r.Log(message);
    return false;
  }
  file.Close();
  if (list) {
    table.AppendTemplate("</table>");
    std::vector<std::string> trace;
    const std::string bytes = foundation::RenderPage(table, trace);
    for (const std::string& note : trace) r.Log(" (table) " + note);
    r.ResultWriteLine(bytes);
  }
  r.Log(" readend");
  r.user_ns = r.ArSite[site_field::UserPrefix].empty() ? "ns" : r.ArSite[site_field::UserPrefix];
  r.Log("user_ns:" + r.user_ns);
  if (r.mbSitePos != "表示しない") {
    message = "RSS(XML) OK";
    r.Log(message);
    if (loadCommand != "CM_GEN") {
      std::string rssMessage;
      MakeRSSXML(r, rssMessage);
    }
  }
  message.clear();
  if (r.glSiteKihon) {
    std::string sslMessage;
    if (SSLSettei(r, sslMessage)) {
      message = sslMessage;
      r.Log(sslMessage);
    }
  }
  r.Log("end(kakuninlist)");
  return true;
}

namespace {

bool ChangeRecord(OmbraneRun& r, int dbCount, int db, const std::string& path,
                  const std::string& key, std::string& message) {
  if (r.Faulted()) {
    message = r.fault;
    return false;
  }
  foundation::TextDB textDB(r.slots);
  textDB.SetTextDBCount(dbCount);
  bool changed = textDB.InitialTextDB(db, 1, 1, path, message) &&
                 textDB.UpdateTextDB(db, foundation::kDbChange, 0, key, SiteRecordLine(r, key), message);
  // The database's message names the file or the key: text in the answer.
  message = foundation::EscapeHtml(message);
  return changed;
}

}  // namespace

bool SaveSetfile(OmbraneRun& r, const std::string& user, const std::string& key,
                 std::string& message) {
  std::string path = r.DataPath(user, "MkSite.dat");
  r.Log(".SaveSetfile" + path);
  return ChangeRecord(r, 9, 0, path, key, message);
}

bool MoveSettei(OmbraneRun& r, const std::string& siteUser, std::string& message) {
  std::string path = r.DataPath(siteUser, "MkSite.dat");
  r.Log(".MoveSettei " + path);
  if (!WriteSecretRegister(r, path, SiteRecordLine(r, "0001") + "\t\r\n")) {
    message = "Cannot Write: " + foundation::EscapeHtml(path);
    return false;
  }
  return true;
}

bool SiteNumberSetup(OmbraneRun& r, const std::string& siteNumber, const std::string& user,
                     std::string& message) {
  r.Log(".SiteNumberSetup:" + siteNumber);
  r.ArSite[site_field::UserPrefix] += siteNumber;
  r.Log("サイトＩＤ: " + r.ArSite[site_field::UserPrefix]);
  std::string path = r.DataPath(user, "MkSite.dat");
  r.Log(path);
  OmbraneRun::SiteRecord shown = r.ArSite;
  for (int n = 1; n <= kLastSiteField; ++n)
    if (IsPasswordField(n)) r.ArSite[n].clear();
  r.Log(SiteRecordLine(r, siteNumber));
  r.ArSite.swap(shown);
  if (!ChangeRecord(r, 5, 5, path, siteNumber, message)) return false;
  r.Log("更新ＯＫ");
  return true;
}

bool SSLSettei(OmbraneRun& r, std::string& message) {
  std::string model = r.DataPath("dm", "SSLEntry.dat");
  std::string site = r.DataPath(r.curUser, "SSLEntry.dat");
  r.Log(".SSLSettei :" + r.arPath[2]);
  r.Log("cname:" + model);
  r.Log("fname:" + site);
  if (r.arPath[2] == "メンバー新規") {
    std::vector<std::string> lines;
    if (!CopyRunFile(r, model, site, false) || !ReadTextLines(r, site, lines)) {
      r.Log("ERROR: " + model);
      return true;
    }
    r.sslEntryCount = static_cast<int>(lines.size());
    message = foundation::Format("メンバー新規 :%zu 件", lines.size());
    return true;
  }
  if (r.arPath[2] == "全体") {
    if (!WriteRegister(r, site, "")) {
      message = "ERROR: " + foundation::EscapeHtml(site);
      return true;
    }
    message = "全体";
    r.blSSLAll = true;
    return true;
  }
  RemoveRunFile(r, site);
  return false;
}

}  // namespace site_generator
