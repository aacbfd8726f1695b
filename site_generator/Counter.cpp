#include "site_generator/Counter.h"

#include "foundation/Tag.h"
#include "foundation/jString.h"
#include "foundation/pgTextDB.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "site_generator/MenuBuffer.h"

namespace site_generator {
namespace {

std::string CounterDir(const OmbraneRun& r) { return r.Root() + "/Home/vk/wcount"; }

bool SameHost(const std::string& line, const std::string& host) {
  return foundation::CompareFolded(foundation::jTrim(line), foundation::jTrim(host)) == 0;
}

}  // namespace

void AppendLine(const std::string& line, std::string& text) {
  text += line;
  text += "\r\n";
}

void MakeCounter(OmbraneRun& r, const std::string& counterName, std::string& tag) {
  foundation::FilledText filled;
  MakeCounter(r, counterName, filled);
  if (!filled.Empty()) tag = Fragment(r, filled);
}

void MakeCounter(OmbraneRun& r, const std::string& counterName, foundation::FilledText& tag) {
  r.Log(".MakeCounter..... : " + r.Root() + " " + counterName);
  if (r.blMobile) return;
  std::string path = CounterDir(r) + "/Data/" + counterName + ".dat";
  r.Log(path);
  tag = "<img src=\"/vk/Count.exe?df=" + foundation::PageValue::Text(counterName) + ".dat" +
        (r.curUser == "ns0040" ? foundation::TemplateText("&md=7") : foundation::TemplateText()) + "\">";
  // A count file that is there is the counter's; one that is there and no file to read (a pipe,
  // a device) or cannot be read is the run's fault, never one to make anew.
  {
    platform::TextFile file;
    switch (file.OpenReadWaiting(path)) {
      case platform::FileAnswer::Present:
        r.Log("Already Exists");
        return;
      case platform::FileAnswer::Absent:
        break;
      case platform::FileAnswer::Failed:
        NoteUnreadable(r, path);
        return;
    }
  }
  std::string message;
  if (!SetConfigServer(r, message)) r.Log(message);
  // The access counter is a program of its own, installed apart: without its folders there
  // is no count file to make, which is no failure of the page.
  if (!platform::IsPlainName(counterName) || !platform::DirExists(platform::DirName(path)) ||
      !WriteGenerated(r, path, "0001\r\n"))
    r.Log("Cannot Create :" + path);
}

bool SetConfigServer(OmbraneRun& r, std::string& message) {
  r.Log(".SetConfigServer :" + r.host);
  std::string path = CounterDir(r) + "/conf/count.cfg";
  // The list is read, changed and written under its lock file: generations of several sites at
  // once would otherwise each write the list they read and lose the others' hosts.
  foundation::RegisterHold hold(path);
  std::vector<std::string> lines;
  if (platform::FileExists(path) && !hold.Take(message)) {
    r.Log(message);
    message = "Cannot Write: " + path;
    return false;
  }
  if (!ReadTextLines(r, path, lines)) {
    message = "Cannot Read: " + foundation::EscapeHtml(path);
    return false;
  }
  // An empty host name has nothing to list.
  if (foundation::jTrim(r.host).empty()) return true;
  for (const std::string& line : lines)
    if (SameHost(line, r.host)) return true;
  std::string text;
  bool inserted = false;
  for (const std::string& line : lines) {
    if (!inserted && line.find("localhost") != std::string::npos) {
      r.Log("未登録");
      // The host comes from the settings file: it stays one line of the list.
      AppendLine(foundation::RegisterField(r.host), text);
      inserted = true;
    }
    AppendLine(line, text);
  }
  if (!inserted) return true;
  r.Log("書き換え");
  CopyRunFile(r, path, CounterDir(r) + "/conf/configbk.conf", false);
  if (!WriteRegister(r, path, text + "\r\n")) {
    message = "Cannot Write: " + foundation::EscapeHtml(path);
    return false;
  }
  return true;
}

}  // namespace site_generator
