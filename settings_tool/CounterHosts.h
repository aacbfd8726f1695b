// CounterHosts: the host list of the access counter's count.cfg, seen in three stretches: the
// prefix (the lines before the first line holding the default domain), the host list (that line
// up to the first line holding "}") and the rest. A write reads the file again first and keeps
// its prefix, its "}" line and its rest as they are now, putting only the memo's hosts between;
// a file that cannot be read, or that has no host list, is never written.
#pragma once
#include <string>
#include <vector>

#include "settings_tool/ToolForm.h"

namespace settings_tool {

struct CountConfig {
  std::vector<std::string> prefix, hosts, rest;  // rest starts with the "}" line
  bool hasList = false;
};

std::string CountConfigPath(const ToolContext& ctx);
// Splits the lines of the file into its stretches.
CountConfig SplitCountConfig(const std::vector<std::string>& lines, const std::string& domain);
// Reads the host list into the memo ("読込完了: " + path).
bool ReadCountConfig(ToolContext& ctx, std::string& message);
// Writes the memo's hosts back ("書込完了: " + path).
bool WriteCountConf(ToolContext& ctx, std::string& message);
// Part of the save: the settings' host joins the list when no line holds it (letters compared
// in lower case). A counter that is not installed (no count.cfg), or a file without the host
// list, is left alone.
bool HanneiCountConfig(ToolContext& ctx, std::string& message);

}  // namespace settings_tool
