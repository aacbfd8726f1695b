#include "settings_tool/CounterHosts.h"

#include "foundation/pgTextDB.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace settings_tool {

namespace {

std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string CountConfigPath(const ToolContext& ctx) { return ctx.form.bin + "/wcount/conf/count.cfg"; }

CountConfig SplitCountConfig(const std::vector<std::string>& lines, const std::string& domain) {
  CountConfig c;
  int stretch = 0;  // 0 prefix, 1 host list, 2 rest
  for (const auto& line : lines) {
    if (stretch == 0 && !domain.empty() && line.find(domain) != std::string::npos) {
      stretch = 1;
      c.hasList = true;
    } else if (stretch == 1 && line.find('}') != std::string::npos) {
      stretch = 2;
    }
    (stretch == 0 ? c.prefix : stretch == 1 ? c.hosts : c.rest).push_back(line);
  }
  return c;
}

namespace {

// Reads the list into the form; hasList tells whether the file has the host list at all.
bool ReadCountConfigInto(ToolContext& ctx, bool& hasList, std::string& message) {
  std::string path = CountConfigPath(ctx);
  ctx.Trace(".ReadCountConfig " + path);
  std::vector<std::string> lines;
  if (ReadLines(path, lines) != platform::FileAnswer::Present) {
    message = "Cannot Read : " + path;
    return false;
  }
  CountConfig config = SplitCountConfig(lines, ctx.form.countDomain);
  ctx.form.hostList = std::move(config.hosts);
  hasList = config.hasList;
  message = "読込完了: " + path;
  return true;
}

}  // namespace

bool ReadCountConfig(ToolContext& ctx, std::string& message) {
  // The counter's folder is the web server's user's.
  const OwnerWork done = AsOwner(
      ctx,
      [](ToolContext& c, std::string& m, std::vector<std::string>&) {
        bool hasList = false;
        return ReadCountConfigInto(c, hasList, m);
      },
      message);
  if (done == OwnerWork::Refused) message = "Cannot Read : " + CountConfigPath(ctx) + " " + message;
  return done == OwnerWork::Done;
}

namespace {

// The rewrite of the list; the caller holds the list's lock file.
bool WriteCountConfHeld(ToolContext& ctx, std::string& message) {
  std::string path = CountConfigPath(ctx);
  std::vector<std::string> lines;
  if (ReadLines(path, lines) != platform::FileAnswer::Present) {
    message = "Cannot Read : " + path;
    return false;
  }
  CountConfig now = SplitCountConfig(lines, ctx.form.countDomain);
  if (!now.hasList) {
    ctx.Trace("no host list: " + ctx.form.countDomain);
    message = "Cannot Write : " + path;
    return false;
  }
  std::vector<std::string> out = now.prefix;
  // One host a line, whatever the form's list holds.
  for (const std::string& host : ctx.form.hostList) out.push_back(RegisterField(host));
  if (now.rest.empty()) out.push_back("}");
  out.insert(out.end(), now.rest.begin(), now.rest.end());
  std::string error;
  if (!platform::WriteFileAtomic(path, JoinCrlf(out), error)) {
    message = "Cannot Write : " + path;
    return false;
  }
  message = "書込完了: " + path;
  return true;
}

}  // namespace

bool WriteCountConf(ToolContext& ctx, std::string& message) {
  ctx.Trace(".WriteCountConf " + CountConfigPath(ctx));
  const OwnerWork done = AsOwner(
      ctx,
      [](ToolContext& c, std::string& m, std::vector<std::string>&) {
        // The same lock file as Ombrane's change of the list: neither loses the other's hosts.
        foundation::RegisterHold hold(CountConfigPath(c));
        if (platform::FileExists(CountConfigPath(c)) && !hold.Take(m)) return false;
        return WriteCountConfHeld(c, m);
      },
      message);
  if (done == OwnerWork::Refused) message = "Cannot Write : " + CountConfigPath(ctx) + " " + message;
  return done == OwnerWork::Done;
}

bool HanneiCountConfig(ToolContext& ctx, std::string& message) {
  ctx.Trace("HanneiCountConfig");
  std::string host = Lower(ctx.form.host);
  if (host.empty()) return true;
  if (!platform::FileExists(CountConfigPath(ctx))) {
    ctx.Trace(" no counter : " + CountConfigPath(ctx));
    return true;
  }
  // What Ombrane added since the start counts too: the list is read and written under its lock.
  foundation::RegisterHold hold(CountConfigPath(ctx));
  if (!hold.Take(message)) return false;
  std::string readMessage;
  bool hasList = false;
  if (!ReadCountConfigInto(ctx, hasList, readMessage)) {
    message = readMessage;
    return false;
  }
  if (!hasList) {
    // A list this tool cannot find is left to the operator: the save goes on.
    ctx.Trace(" no host list : " + ctx.form.countDomain);
    return true;
  }
  for (const auto& line : ctx.form.hostList)
    if (Lower(line) == host) return true;
  ctx.Trace(" not found : " + host);
  ctx.form.hostList.push_back(ctx.form.host);
  ctx.Trace(".WriteCountConf " + CountConfigPath(ctx));
  return WriteCountConfHeld(ctx, message);
}

}  // namespace settings_tool
