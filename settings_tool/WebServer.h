// WebServer: the web server's configuration file, listed into the server tab and rewritten for
// the suite. The rewrite goes through a temporary file and a rename; the file as it was before
// the first rewrite is kept as httpd.bk beside it; the suite's block is marked, so a second
// rewrite replaces it instead of adding another. The block serves <root>/User under /Usr/
// without directory listings and denies the sites' register folders; under /vk/ it serves the
// front ends and denies the suite's programs, Tressik's window module, SetupX.dat and the
// counter's folder wcount, which a CGI folder would otherwise run or hand out to any visitor. Its access rules are Require lines: the older Order and Allow
// lines cannot open a folder that the server's own <Directory /> closes with "Require all denied".
#pragma once
#include <string>
#include <vector>

#include "settings_tool/ToolForm.h"

namespace settings_tool {

constexpr const char* kBlockBegin = "# ---- member-site suite: begin (written by Tallowbrook) ----";
constexpr const char* kBlockEnd = "# ---- member-site suite: end ----";

// The configuration file: the setting, else the usual places.
bool FindConfig(const ToolContext& ctx, std::string& path);
// "条件確認": the main directives into the memo.
bool JoukenKakunin(ToolContext& ctx, std::string& message);
// The suite's block for the root.
std::vector<std::string> AliasBlock(const std::string& root);
// The rewritten lines of a configuration (the old block, when there is one, replaced in place).
std::vector<std::string> RewriteConfig(ToolContext& ctx, const std::vector<std::string>& lines);
// "ファーンキャッスル　の設定を反映する".
bool SetConfApache(ToolContext& ctx, std::string& message);

}  // namespace settings_tool
