// Renkei: what a site publishes (its site news, What's new entries and columns) posted also as an
// article into a thread of each linked site that asks for it, under the member account the site
// holds there. The link list is the site's Data/Renkei.dat; the target row is found in the linked
// site's TopMenu.dat, and the member's level there must allow posting to it.
// Names from the link list become a folder and a file name: they must be plain names. The
// poster's password proves the account but is not copied into the article.
#include "site_generator/Renkei.h"

#include <vector>

#include "foundation/FieldSplit.h"
#include "foundation/Format.h"
#include "foundation/Tag.h"
#include "foundation/pgTextDB.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "site_generator/SiteRegisters.h"
#include "site_generator/SiteSettei.h"

namespace site_generator {

namespace {

constexpr int kLinkFields = 15;
constexpr int kMenuFields = 9;
constexpr int kThreadRecordFields = 12;

bool HoldsColumn(const std::string& command) { return command.find("Column") != std::string::npos; }

// The fields 1 to count of a TAB-separated line; element 0 is not used.
std::vector<std::string> Fields(const std::string& line, int count) {
  std::vector<std::string> split = SplitFields(line);
  std::vector<std::string> out(static_cast<size_t>(count) + 1);
  for (int i = 1; i <= count; ++i) out[static_cast<size_t>(i)] = FieldOf(split, static_cast<size_t>(i));
  return out;
}

// Name, title, body and thread of the command's item.
struct Item {
  std::string name, title, body, thread;
};

Item ItemOf(OmbraneRun& r, const std::string& command, const std::vector<std::string>& link) {
  auto parm = [&r](size_t n) { return n < r.ArPrivate.size() ? r.ArPrivate[n] : std::string(); };
  if (command == "UpSite18") return {link[4], parm(4), parm(7), link[8]};
  if (command == "Whats") return {parm(4), parm(7), parm(8), link[11]};
  return {parm(4), parm(7), parm(8), link[14]};
}

}  // namespace

bool ToukouShori(OmbraneRun& r, const std::string& siteUser, const std::string& thread,
                 const std::string& name, const std::string& title, const std::string& body,
                 std::string& message) {
  r.Log(".ToukouShori :" + name);
  if (!platform::IsPlainName(siteUser) || !platform::IsPlainName(thread)) {
    message = "Not Found : " + foundation::EscapeHtml(siteUser + "/" + thread);
    r.Log(message);
    return false;
  }
  const std::string path = r.DataPath(siteUser, thread + ".dat");
  r.Log(path);
  if (r.Faulted()) {
    message = r.fault;
    return false;
  }
  foundation::TextDB db(r.slots);
  db.SetTextDBCount(3);
  if (!db.InitialTextDB(0, 1, 1, path, message)) return false;
  const std::string now = foundation::Format("%s %s", TodayText().c_str(), NowTimeText().c_str());
  // The record: number, title, name, date, empty, body, an empty password field, five empty
  // fields; each field followed by a TAB. Title, name and body are the poster's text: a TAB or
  // a line end in them must not make fields or lines of their own.
  auto record = [&](int number) {
    std::vector<std::string> f(kThreadRecordFields);
    f[0] = foundation::Format(r.glRecNoFormat.c_str(), number);
    f[1] = title;
    f[2] = name;
    f[3] = now;
    f[5] = body;
    return foundation::RegisterRecord(f) + "\t";
  };
  int number = 0;
  if (!db.AddNumberedTextDB(0, 1, record, number, message)) {
    r.Log(message);
    return false;
  }
  r.Log(record(number));
  r.Log("投稿完了");
  return true;
}

bool RenkeiAdd(OmbraneRun& r, const std::string& command, const std::string& siteUser,
               const std::string& linkedSite, std::string& message,
               const std::vector<std::string>& menuRow, const std::vector<std::string>& link) {
  r.LogF(".RenkeiAdd %s  %s / %s", command.c_str(), siteUser.c_str(),
         linkedSite.c_str());
  std::string checkMessage;
  if (!CHeckUserLeverl(r, linkedSite, link[4], link[5], checkMessage, menuRow[8])) {
    r.Log(checkMessage);
    return false;
  }
  r.Log("Level OK");
  Item item = ItemOf(r, command, link);
  r.Log("表題:" + item.title);
  r.Log("本文:" + item.body);
  r.Log("Thread:" + item.thread);
  if (item.title.empty() || item.body.empty()) return false;
  return ToukouShori(r, linkedSite, item.thread, item.name, item.title, item.body, message);
}

bool HaneiRenkei(OmbraneRun& r, const std::string& command, const std::string& siteUser,
                 std::vector<std::string> link, std::string& message) {
  r.Log(".HaneiRenkei :" + command);
  const std::string linkedSite = link[3];
  if (link[6] != "on") link[7].clear();
  if (link[9] != "on") link[10].clear();
  if (link[12] != "on") link[13].clear();
  const std::string menuKey = command == "UpSite18" ? link[7] : command == "Whats" ? link[10] : link[13];
  r.Log(menuKey);
  if (!platform::IsPlainName(linkedSite)) {
    message = "Not Found : " + foundation::EscapeHtml(linkedSite);
    r.Log(message);
    return false;
  }
  const std::string path = r.DataPath(linkedSite, "TopMenu.dat");
  r.Log(path);
  std::vector<std::string> rows;
  if (!ReadTextLines(r, path, rows)) {
    message = "Not Found : " + foundation::EscapeHtml(path);
    return false;
  }
  for (const std::string& row : rows) {
    r.Log(row);
    std::vector<std::string> menu = Fields(row, kMenuFields);
    for (int i = 1; i <= kMenuFields; ++i)
      r.LogF("arSite[%d]:%s", i, menu[static_cast<size_t>(i)].c_str());
    if (!menuKey.empty() && menu[3] == menuKey) {
      std::string addMessage;
      if (!RenkeiAdd(r, command, siteUser, linkedSite, addMessage, menu, link) && !addMessage.empty())
        r.Log(addMessage);
    }
  }
  return true;
}

bool RenkeiShori(OmbraneRun& r, const std::string& parameterFile, const std::string& command,
                 const std::string& siteUser, std::string& message) {
  r.Log(".RenkeiShori : " + command);
  if (!ReadParmFile(r, parameterFile, message)) return false;
  const std::string path = r.DataPath(siteUser, "Renkei.dat");
  r.Log(path);
  std::vector<std::string> lines;
  if (!ReadTextLines(r, path, lines)) {
    message = "Not Found : " + foundation::EscapeHtml(path);
    return false;
  }
  for (const std::string& line : lines) {
    std::vector<std::string> link = Fields(line, kLinkFields);
    // The member password on the linked site stays out of the log.
    std::string shown;
    for (int i = 1; i <= kLinkFields; ++i) {
      if (i > 1) shown += "\t";
      if (i != 5) shown += link[static_cast<size_t>(i)];
    }
    r.Log(shown);
    bool wanted = (link[6] == "on" && command == "UpSite18") || (link[9] == "on" && command == "Whats") ||
                  (link[12] == "on" && HoldsColumn(command));
    if (!wanted) continue;
    std::string linkMessage;
    if (!HaneiRenkei(r, command, siteUser, link, linkMessage)) r.Log(linkMessage);
  }
  return true;
}

}  // namespace site_generator
