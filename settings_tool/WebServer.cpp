#include "settings_tool/WebServer.h"

#include <cstring>

#include "foundation/pgCommon.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/WebServerConfig.h"

namespace settings_tool {

namespace {

bool Has(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// What follows the first occurrence of word.
std::string After(const std::string& line, const char* word) {
  std::string rest = line, head;
  foundation::SplitAt(word, rest, head);
  return Trim(rest);
}

void AddInfo(ToolForm& f, const std::string& text) { f.memoInfo += " " + text + "\r\n"; }

// A value in double quotes, as the server's configuration reader gives it back: a double quote
// gets a backslash, and so does a backslash that stands before another, before a double quote or
// at the end (the reader turns those pairs into one character).
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || (c == '\\' && (i + 1 == s.size() || s[i + 1] == '\\' || s[i + 1] == '"'))) out += '\\';
    out += c;
  }
  return out + "\"";
}

// The folder of a <Directory> line. The server takes a path holding * ? [ or ] as a wildcard
// pattern; there each of these, and a backslash, is put alone in brackets to match itself.
std::string DirectoryPath(const std::string& path) {
  if (path.find_first_of("*?[]") == std::string::npos) return Quoted(path);
  std::string out;
  for (const char c : path) {
    if (c == '\\') out += "[\\\\]";
    else if (c == '*' || c == '?' || c == '[' || c == ']') out += std::string("[") + c + "]";
    else out += c;
  }
  return Quoted(out);
}

// A path as a regular expression that matches that path alone: every byte that the server's
// regular expressions give a meaning gets a backslash. Byte by byte, since the server matches
// bytes: a CP932 trail byte 0x5C is escaped like any backslash.
std::string RegexLiteral(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c != '\0' && std::strchr("\\^$.|?*+()[]{}", c)) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

bool FindConfig(const ToolContext& ctx, std::string& path) {
  return platform::FindWebServerConfig(ctx.form.webConfig, path);
}

bool JoukenKakunin(ToolContext& ctx, std::string& message) {
  ctx.Trace(".JoukenKakunin : " + std::to_string(ctx.form.server));
  ctx.form.memoInfo.clear();
  message.clear();
  if (ctx.form.server != 1) return false;
  std::string path;
  if (!FindConfig(ctx, path)) {
    message = "Apahce の設定が見つかりません";
    return false;
  }
  ctx.Trace(".GetApache : " + path);
  AddInfo(ctx.form, "Apache 設定ファイル : " + path);
  std::vector<std::string> lines;
  if (ReadLines(path, lines) != platform::FileAnswer::Present) {
    AddInfo(ctx.form, "Not Found: " + path);
    return false;
  }
  ctx.form.memoInfo += " \r\n";
  for (std::string line : lines) {
    if (Has(line, "#") || Trim(line).empty()) continue;
    if (Has(line, "DirectoryIndex")) AddInfo(ctx.form, "開始ＨＴＭＬ     : " + (line = After(line, "DirectoryIndex")));
    if (Has(line, "ServerAdmin")) {
      if (!Has(line, "@")) line += "\t" + ctx.form.serverAdmin;
      AddInfo(ctx.form, line);
    }
    if (Has(line, "ServerName")) AddInfo(ctx.form, line);
    if (Has(line, "DocumentRoot")) AddInfo(ctx.form, "ホームディレクトリ: " + (line = After(line, "DocumentRoot")));
    if (Has(line, "ScriptAlias")) AddInfo(ctx.form, "実行パス　  : " + (line = After(line, "ScriptAlias")));
  }
  return true;
}

std::vector<std::string> AliasBlock(const std::string& root) {
  std::string r = platform::ToSlashes(root), home = r + "/Home";
  return {kBlockBegin,
          "",
          "Alias /Usr/ " + Quoted(r + "/User/"),
          "<Directory  " + DirectoryPath(r + "/User") + ">",
          "    Options None",
          "    AllowOverride None",
          "    Require all granted",
          "</Directory>",
          "<DirectoryMatch  " + Quoted("^" + RegexLiteral(r) + "/User/[^/]+/(?i:Data|Entry|LOG|DB)(/|$)") + ">",
          "    Require all denied",
          "</DirectoryMatch>",
          "",
          "ScriptAlias  /vk/ " + Quoted(home + "/vk/"),
          "<Directory  " + DirectoryPath(home + "/vk") + ">",
          "    Options None",
          "    AllowOverride None",
          "    Require all granted",
          "    <FilesMatch \"^(?i:Lantrel|Ombrane|Tressik|Quenlo|Tallowbrook|TressikWindow\\.so|SetupX\\.dat)$\">",
          "        Require all denied",
          "    </FilesMatch>",
          "</Directory>",
          "<Directory  " + DirectoryPath(home + "/vk/wcount") + ">",
          "    Require all denied",
          "</Directory>",
          kBlockEnd};
}

std::vector<std::string> RewriteConfig(ToolContext& ctx, const std::vector<std::string>& lines) {
  const ToolForm& f = ctx.form;
  const std::string home = platform::ToSlashes(f.sysRoot) + "/Home";
  std::vector<std::string> block = AliasBlock(f.sysRoot);
  // A block of an earlier run is replaced where it stands.
  bool hadBlock = false;
  for (const auto& l : lines) hadBlock = hadBlock || l == kBlockBegin;
  std::vector<std::string> out;
  bool docRoot = false, inBlock = false;
  int alias = hadBlock ? 9 : 0;
  for (const auto& line : lines) {
    if (line == kBlockBegin) {
      inBlock = true;
      out.insert(out.end(), block.begin(), block.end());
      ctx.Trace("OutALiAs ");
      continue;
    }
    if (inBlock) {
      if (line == kBlockEnd) inBlock = false;
      continue;
    }
    if (Has(line, "AddDefaultCharset")) {
      ctx.Trace("****** コメントアウト " + line);
      out.push_back("#" + line);
    } else if (Has(line, "#")) {
      out.push_back(line);
    } else if (Has(line, "DirectoryIndex")) {
      out.push_back("DirectoryIndex  " + f.html);
    } else if (Has(line, "ServerName")) {
      out.push_back("ServerName  " + f.host);
    } else if (Has(line, "DocumentRoot")) {
      out.push_back("DocumentRoot  " + Quoted(home));
      docRoot = true;
    } else if (docRoot && Has(line, "/htdocs")) {
      out.push_back("<Directory  " + DirectoryPath(home) + ">");
      docRoot = false;
    } else if (Has(line, "/manual/")) {
      out.push_back(line);
      if (alias == 0) alias = 1;
    } else if (!Has(line, "</Directory")) {
      out.push_back(line);
    } else {
      out.push_back(line);
      if (alias == 0 || alias == 1) {
        ctx.Trace("OutALiAs ");
        out.insert(out.end(), block.begin(), block.end());
        alias = 9;
      }
    }
  }
  return out;
}

bool SetConfApache(ToolContext& ctx, std::string& message) {
  ctx.form.memoInfo.clear();
  if (ctx.form.server != 1) return false;
  std::string target;
  // A missing httpd.conf is made from httpd.default.conf beside it; the default stays as it is.
  if (!FindConfig(ctx, target)) {
    std::string def = platform::DirName(ctx.form.webConfig) + "/httpd.default.conf";
    if (ctx.form.webConfig.empty() || !platform::FileExists(def)) {
      message = "Apahce の設定が見つかりません";
      return false;
    }
    target = ctx.form.webConfig;
  }
  // A configuration that is a symbolic link (a server's sites-enabled entry) is rewritten where
  // it leads, its backup beside that file: a rewrite never puts a file in the link's place.
  std::string linked;
  if (!platform::FollowLinks(target, linked)) {
    message = "Cannot Write: " + target;
    return false;
  }
  target = linked;
  ctx.Trace(".SetConfApache :" + target);
  std::string source = platform::FileExists(target) ? target : platform::DirName(target) + "/httpd.default.conf";
  std::string backup = platform::DirName(target) + "/httpd.bk";
  ctx.Trace(source + " -> " + backup);
  std::vector<std::string> lines;
  if (ReadLines(source, lines) != platform::FileAnswer::Present) {
    message = "Cannot Read:" + source;
    return false;
  }
  // The first backup holds the file before the suite touched it; later runs keep it.
  if (!platform::FileExists(backup) && !platform::CopyFile(source, backup, true)) {
    message = "Cannot Write: " + backup;
    return false;
  }
  std::string error;
  if (!platform::WriteFileAtomic(target, JoinCrlf(RewriteConfig(ctx, lines)), error)) {
    message = "Cannot Write: " + target;
    return false;
  }
  message = "設定完了 : " + target;
  return true;
}

}  // namespace settings_tool
