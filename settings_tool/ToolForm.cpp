/*
 * Runs work with the powers of the owner of the installation and converts between the memo,
 * register-field and file-line forms of text. When the process is not root, AsOwner runs the task
 * directly on the caller's context. As root, the task runs on a copy inside platform::RunAsOwner,
 * and its result, message, traces, extra output and three form fields come back packed into one
 * length-prefixed string. They are unpacked in the same order and copied into the caller's
 * context.
 */
#include "settings_tool/ToolForm.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/pgCommon.h"
#include "platform/Clock.h"
#include "platform/Ownership.h"
#include "platform/TextFile.h"

namespace settings_tool {

namespace {

// Strings in one text and back: each as its length, ":" and its bytes.
void Pack(std::string& out, const std::string& value) {
  // Example: "ab" packs as "2:ab" and an empty string as "0:"; the length prefix lets a value hold
  // ":" or line breaks unharmed.
  out += std::to_string(value.size()) + ":" + value;
}
void Pack(std::string& out, const std::vector<std::string>& values) {
  // The element count goes first, packed as a string, so the reader knows how many values follow.
  Pack(out, std::to_string(values.size()));
  for (const auto& v : values) Pack(out, v);
}
bool Unpack(const std::string& in, size_t& at, std::string& value) {
  const size_t colon = in.find(':', at);
  // No colon, or no digits before it, means the answer was cut off or malformed.
  if (colon == std::string::npos || colon == at) return false;
  size_t n = 0;
  for (size_t i = at; i < colon; ++i) {
    if (in[i] < '0' || in[i] > '9') return false;
    n = n * 10 + static_cast<size_t>(in[i] - '0');
  }
  // Rejects a length that runs past the end of the text, so a truncated answer fails instead of
  // yielding a short value.
  if (n > in.size() - colon - 1) return false;
  value = in.substr(colon + 1, n);
  at = colon + 1 + n;
  return true;
}
bool Unpack(const std::string& in, size_t& at, std::vector<std::string>& values) {
  std::string count;
  if (!Unpack(in, at, count)) return false;
  values.assign(static_cast<size_t>(std::atol(count.c_str())), std::string());
  for (auto& v : values)
    if (!Unpack(in, at, v)) return false;
  return true;
}

}  // namespace

OwnerWork AsOwner(ToolContext& ctx, const OwnerTask& task, std::string& message, std::vector<std::string>* extra) {
  std::vector<std::string> more;
  // Not root: the task works on ctx itself, so its changes are already in place and nothing needs
  // packing.
  if (!platform::RunsAsRoot()) {
    const bool ok = task(ctx, message, more);
    if (extra) *extra = std::move(more);
    return ok ? OwnerWork::Done : OwnerWork::Failed;
  }
  std::string answer, why;
  const bool ran = platform::RunAsOwner(
      ctx.Root(),
      [&]() {
        // A copy in the child: what it changes travels back in the answer.
        ToolContext there = ctx;
        std::vector<std::string> traces;
        there.trace = [&traces](const std::string& line) { traces.push_back(line); };
        std::string said;
        std::vector<std::string> out;
        const bool ok = task(there, said, out);
        std::string packed;
        Pack(packed, ok ? "1" : "0");
        Pack(packed, said);
        Pack(packed, traces);
        Pack(packed, out);
        Pack(packed, there.form.memoKanri);
        Pack(packed, there.unreadAddressList);
        Pack(packed, there.form.hostList);
        return packed;
      },
      answer, why);
  std::string ok, said, memo, unread;
  std::vector<std::string> traces, hosts;
  size_t at = 0;
  // The unpack order must match the pack order in the child field by field; a short or malformed
  // answer sets why and falls through to Refused.
  if (ran && !(Unpack(answer, at, ok) && Unpack(answer, at, said) && Unpack(answer, at, traces) &&
               Unpack(answer, at, more) && Unpack(answer, at, memo) && Unpack(answer, at, unread) &&
               Unpack(answer, at, hosts))) {
    why = "所有者の権限の作業の答えが途中で切れました";
  } else if (ran) {
    for (const auto& t : traces) ctx.Trace(t);
    ctx.form.memoKanri = memo;
    ctx.unreadAddressList = unread;
    ctx.form.hostList = hosts;
    message = said;
    if (extra) *extra = std::move(more);
    return ok == "1" ? OwnerWork::Done : OwnerWork::Failed;
  }
  // Reached when RunAsOwner could not run the task (why comes from it) or its answer was cut off;
  // no form field is taken over then.
  message = why;
  ctx.Trace(why);
  return OwnerWork::Refused;
}

std::string BoolToOnOff(bool b) { return b ? "on" : "off"; }

std::string CommaToCrLf(const std::string& text) {
  std::string out = text;
  foundation::ReplaceAll(",", "\r\n", out);
  return out;
}

std::string MemoToComma(const std::string& memo) {
  std::string out;
  std::vector<std::string> lines = MemoLines(memo);
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "," : "") + lines[i];
  return out;
}

std::vector<std::string> MemoLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, so "a\r\n\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // A final line end adds no empty last line; empty text gives no lines at all.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

platform::FileAnswer ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  lines.clear();
  const platform::FileAnswer read = platform::ReadWholeFile(path, bytes);
  if (read == platform::FileAnswer::Present) lines = MemoLines(bytes);
  return read;
}

std::string Today() {
  platform::LocalTime t = platform::Now();
  char buf[16];
  // The modulo bounds each field's digits so the ten-character date fits buf.
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", t.year % 10000, t.month % 100, t.day % 100);
  return buf;
}

}  // namespace settings_tool
