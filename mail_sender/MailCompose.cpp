/*
 * Builds each outgoing message's body from the run's command and texts, and turns CP932 header
 * texts into MIME encoded words. ComposeBody picks a header line and a footer by glCommand:
 * MakeFooter for relayed mail, or the invitation footer completed by GetReplaceShinki. It then
 * turns TABs and the four spellings of <br> into CRLF and unescapes &LT;/&GT;. HeaderWords calls
 * EncodedWords, which asks FitsJis whether to make ISO-2022-JP or UTF-8 words and splits long
 * texts at character boundaries. The ISO-2022-JP path runs SjisToIso2022jp, which uses
 * SjisToJisChar per double-byte pair and HankanaToJis per half-width kana, and then Base64Encode.
 */
#include "mail_sender/MailCompose.h"

#include "platform/Ascii.h"

#include "foundation/jString.h"
#include "mail_sender/MailParm.h"
#include "foundation/UrlEncode.h"
#include "platform/Encoding.h"
#include "platform/TextFile.h"

namespace mail_sender {
namespace {

using platform::kCrLf;
constexpr const char* kEscTwoByte = "\x1B$B";
constexpr const char* kEscOneByte = "\x1B(J";

// JIS X 0208 codes of the half-width katakana 0xA1 to 0xDF, in the order of JIS X 0201.
constexpr unsigned short kHankanaJis[63] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529,
    0x2563, 0x2565, 0x2567, 0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B,
    0x252D, 0x252F, 0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, 0x2541,
    0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, 0x254E, 0x254F, 0x2552, 0x2555,
    0x2558, 0x255B, 0x255E, 0x255F, 0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569,
    0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C};

// The byte searches first: a body of thousands of characters is composed once per message, and
// most bodies hold none of what is replaced.
void TabsToCrLf(std::string& text) {
  if (text.find('\t') != std::string::npos) foundation::ReplaceAll("\t", kCrLf, text);
}


// Replaces the token (ASCII) by rep as the suite's split routine cuts it: while an exact-case
// token is left, the first token in any case before it is replaced; the text ends at a zero byte
// once something was replaced. One walk: cutting the rest again and again copied the whole rest
// for every token, and a body of many tokens took minutes.
std::string UnescapeOne(const std::string& text, const std::string& token, const std::string& rep) {
  // n stops at the visible end of the text, so bytes past it never reach the result.
  const size_t n = foundation::VisibleSize(text), len = token.size(), npos = std::string::npos;
  auto exactAt = [&](size_t pos) { return pos + len <= n && text.compare(pos, len, token) == 0; };
  auto foldedAt = [&](size_t pos) {
    if (pos + len > n) return false;
    for (size_t k = 0; k < len; ++k)
      if (platform::FoldAscii(text[pos + k]) != platform::FoldAscii(token[k])) return false;
    return true;
  };
  // First pass: finds the last exact-case token that starts on a single-byte character. A match
  // inside a double-byte character's trail byte is never taken.
  size_t last = npos;
  for (size_t pos = 0, step; (step = foundation::CharBytes(text, pos, n)) != 0; pos += step)
    if (step == 1 && exactAt(pos)) last = pos;
  if (len == 0 || last == npos) return text;
  std::string out;
  size_t done = 0, pos = 0;
  // Second pass: each match found in any case is replaced, until the walk is past the last
  // exact-case token. Example: with "&LT;", the text "&lt;a&LT;b&lt;" has its last exact match at
  // 5; matches at 0 and 5 are replaced and "b&lt;" is left, giving "<a<b&lt;".
  while (last >= done) {
    size_t step;
    while ((step = foundation::CharBytes(text, pos, n)) != 0 && !(step == 1 && foldedAt(pos))) pos += step;
    if (step == 0) break;  // cannot happen: the exact token at last is a match in any case
    out.append(text, done, pos - done);
    out += rep;
    pos += len;
    done = pos;
  }
  return out.append(text, done, n - done);
}

}  // namespace

// Each footer line ends in CRLF, so the footer can be appended straight after the body's SMTP
// footer.
void AddFooterLine(TressikRun& run, const std::string& text) { run.footer += text + kCrLf; }

// Rebuilds run.footer from nothing on every call and also returns it; ComposeBody stores the
// returned copy back into run.footer.
std::string MakeFooter(TressikRun& run) {
  run.Log(".MakeFooter");
  run.footer.clear();
  AddFooterLine(run, "---");
  if (run.senderHasAddress) {
    AddFooterLine(run, "  送信者に返信する場合は、下記のリンクをクリック！");
    std::string link = Format("http://%s/vk/%s?Parm=%s$TrMail&Init=CALL&Val=KEY!%s",
                              run.host.c_str(), "Orvo.exe", run.siteUser.c_str(),
                              run.replyKey.c_str());
    run.Log(link);
    AddFooterLine(run, link);
  } else {
    AddFooterLine(run, "  送信者はメールアドレスの設定を行っていませんので返信はできません");
  }
  return run.footer;
}

// Fills $SHINKI from the first line of the site's NSDATA.dat whose field before the first TAB is
// the new-member key. The rest of that line goes in URL-encoded. With no such line and no read
// failure, it returns false and leaves message as given.
bool GetReplaceShinki(TressikRun& run, std::string& text, std::string& message) {
  std::string path;
  bool plain = SiteDataPath(run, run.siteUser, "NSDATA.dat", path);
  run.Log(".GetReplaceShinki : ");
  run.Log(path);
  platform::TextFile file;
  if (!plain || file.OpenRead(path) != platform::FileAnswer::Present) {
    message = "Cannot Read : " + path;
    return false;
  }
  std::string line;
  while (file.ReadLine(line)) {
    std::string rest = line, key;
    foundation::SplitAt("\t", rest, key);
    if (key != "新規入会") continue;
    foundation::ReplaceAll("$SHINKI", foundation::UrlEncodeHigh(rest), text);
    file.Close();
    return true;
  }
  if (file.ReadFailed()) message = "Cannot Read : " + path;
  file.Close();
  return false;
}

// The cheap byte search runs first, and jFind then confirms a character-aligned &LT;. Without an
// exact-case &LT; the text comes back unchanged, &GT; included.
std::string UnescapeLtGt(const std::string& text) {
  if (text.find("&LT;") == std::string::npos || foundation::jFind("&LT;", text) == std::string::npos)
    return text;
  return UnescapeOne(UnescapeOne(text, "&LT;", "<"), "&GT;", ">");
}

// Only SEND and #ALL build the body whole. Every other command puts a header (empty for Shoutai),
// two CRLFs, glHonbun, CRLF, the SMTP footer and run.footer together.
std::string ComposeBody(TressikRun& run) {
  const std::string& cmd = run.glCommand;
  std::string header, body;
  bool whole = false;  // the body is complete (no header line, no footer step)
  if (cmd == "TRANS") {
    header = Format("【発信者: %s】- 【送信先: %s】%s", run.senderLabel.c_str(),
                    run.receiverLabel.c_str(),
                    (std::string(kCrLf) + " (当メールに返信しても送信者には届きません)").c_str());
    run.footer = MakeFooter(run);
  } else if (cmd == "SEND" || cmd == "#ALL") {
    // The administrator's text is used only when the admin line is set and that text was read;
    // otherwise glHonbun is sent.
    bool admin = run.adminLine && run.kanriRead;
    run.Log(admin ? "○○管理者" : "管理者以外");
    body = Format("%s%s%s", (admin ? run.kanribuf : run.glHonbun).c_str(), kCrLf,
                  run.arSMTP[smtp_slot::Footer].c_str());
    TabsToCrLf(body);
    whole = true;
  } else if (cmd == "Shoutai") {
    run.Log("glPGM: " + run.glPGM);
    run.Log("glFooter:" + run.glFooter);
    std::string link = Format("http://%s%s", run.cgiHost.c_str(), run.glPGM.c_str());
    run.Log("val:" + link);
    std::string footer = run.glFooter;
    // The footer's placeholders are replaced in order: CGI becomes the program link, $USER becomes
    // the site user, and $SHINKI is filled only if present. A failed lookup is logged and leaves
    // $SHINKI in the text.
    foundation::ReplaceAll("CGI", link, footer);
    foundation::ReplaceAll("$USER", run.siteUser, footer);
    if (footer.find("$SHINKI") != std::string::npos) {
      std::string message;
      if (!GetReplaceShinki(run, footer, message)) run.Log(message);
    }
    run.footer = footer;
  } else {
    header = Format("【発信者: %s】- 【送信先: %s】%s", run.senderLabel.c_str(),
                    run.receiverLabel.c_str(), "");
    run.footer.clear();
  }
  if (!whole) {
    std::string head = cmd == "Shoutai" ? std::string() : header;
    body = head + kCrLf + kCrLf + run.glHonbun + kCrLf + run.arSMTP[smtp_slot::Footer] + run.footer;
    TabsToCrLf(body);
  }
  if (body.empty()) body = run.glHonbun;
  body = UnescapeLtGt(body);
  if (body.find('<') != std::string::npos)
    for (const char* br : {"<BR>", "<Br>", "<br>", "<bR>"}) foundation::ReplaceAll(br, kCrLf, body);
  // The body can carry a password (reminder, invitation key): only its size is traced.
  run.Log(Format("Honbun2:(%d bytes)", static_cast<int>(body.size())));
  return body;
}

// Standard Shift_JIS to JIS arithmetic. Example: 0x88 0x9F gives first 2*0x88-0xE1 = 0x2F; since
// the trail is at least 0x9F, first becomes 0x30 and second 0x9F-0x7E = 0x21, so the result is
// 0x3021. A lead of 0xE0 uses the other offset: 0x1C0-0x161 = 0x5F.
unsigned SjisToJisChar(unsigned char lead, unsigned char trail) {
  unsigned first = (lead < 0xA0 ? 2u * lead - 0xE1u : 2u * lead - 0x161u) & 0xFFu;
  unsigned second;
  if (trail >= 0x9F) {
    first = (first + 1) & 0xFFu;
    second = trail - 0x7Eu;
  } else if (trail >= 0x80) {
    second = trail - 0x20u;
  } else {
    second = (trail - 0x1Fu) & 0xFFu;
  }
  return (first << 8) | (second & 0xFFu);
}

// Precondition: text[pos] lies in 0xA1..0xDF, the range the 63-entry table covers. pos advances
// past the kana and past a following mark byte when that mark merges into it. One mark takes the
// next JIS cell and the other the cell after that, and one kana with its mark gets a fixed code.
unsigned HankanaToJis(const std::string& text, size_t& pos) {
  unsigned char c = static_cast<unsigned char>(text[pos]);
  unsigned code = kHankanaJis[c - 0xA1];
  ++pos;
  unsigned char next = pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
  bool voicable = (c >= 0xB6 && c <= 0xC4) || (c >= 0xCA && c <= 0xCE);
  if (next == 0xDE && voicable) {
    ++code;
    ++pos;
  } else if (next == 0xDF && c >= 0xCA && c <= 0xCE) {
    code += 2;
    ++pos;
  } else if (next == 0xDE && c == 0xB3) {
    code = 0x2574;
    ++pos;
  }
  return code;
}

// The escape sequence is written only when the character set changes, and the output always ends
// back in the one-byte set. A lead byte at the end of the text is paired with a zero trail.
std::string SjisToIso2022jp(const std::string& text) {
  std::string out;
  bool twoByte = false;
  size_t i = 0;
  auto toTwoByte = [&] {
    if (!twoByte) out += kEscTwoByte;
    twoByte = true;
  };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (twoByte) out += kEscOneByte;
      twoByte = false;
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    toTwoByte();
    unsigned code;
    if (c >= 0xA1 && c <= 0xDF) {
      code = HankanaToJis(text, i);
    } else {
      unsigned char trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      code = SjisToJisChar(c, trail);
      i += 2;
    }
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
  }
  if (twoByte) out += kEscOneByte;
  return out;
}

// Example: 4 bytes reserve 8 characters; one full group gives 4 characters and the leftover byte
// gives 2 characters plus "==". Two leftover bytes give 3 characters plus "=".
std::string Base64Encode(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t left = bytes.size() - i;
  if (left) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string EncodedWord(const std::string& text) {
  return "=?ISO-2022-JP?B?" + Base64Encode(SjisToIso2022jp(text)) + "?=";
}

namespace {

// Assigned cells of JIS X 0208 rows 1 to 84 as ranges of cells (rows 9 to 15 have none).
struct CellRange {
  unsigned char row, first, last;
};
constexpr CellRange kJisCells[] = {
    {1, 1, 94},   {2, 1, 14},  {2, 26, 33}, {2, 42, 48}, {2, 60, 74}, {2, 82, 89}, {2, 94, 94},
    {3, 16, 25},  {3, 33, 58}, {3, 65, 90}, {4, 1, 83},  {5, 1, 86},  {6, 1, 24},  {6, 33, 56},
    {7, 1, 33},   {7, 49, 81}, {8, 1, 32},  {47, 1, 51}, {84, 1, 6}};

bool JisCellAssigned(unsigned code) {
  unsigned row = (code >> 8) - 0x20, cell = (code & 0xFF) - 0x20;
  if (row < 1 || row > 84 || cell < 1 || cell > 94) return false;
  if ((row >= 16 && row <= 46) || (row >= 48 && row <= 83)) return true;
  for (const CellRange& r : kJisCells)
    if (r.row == row && cell >= r.first && cell <= r.last) return true;
  return false;
}

// Bytes of the character at pos as the ISO-2022-JP conversion takes it: a half-width kana with
// the mark merged into it counts as one character.
size_t JisUnitBytes(const std::string& text, size_t pos) {
  unsigned char c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return 1;
  if (c >= 0xA1 && c <= 0xDF) {
    size_t p = pos;
    HankanaToJis(text, p);
    return p - pos;
  }
  // A lead byte with no trail counts as one byte, so the split loop still moves forward.
  return pos + 1 < text.size() ? 2 : 1;
}

constexpr size_t kWordMax = 75;      // longest encoded word
constexpr size_t kFoldedLineMax = 76;  // longest line that holds encoded words

// Base64 characters that fit into an encoded word of at most room characters.
size_t PayloadRoom(size_t room, size_t overhead) { return room > overhead ? room - overhead : 0; }

// The chunk grows one character at a time. Its Base64 length is recomputed from the converted
// chunk, because escape sequences add bytes. After the first word the room is 75-18 = 57, which
// allows 56 Base64 characters, or 42 converted bytes. An over-long first character is still taken
// because the chunk is empty, and an empty text gives one empty word.
std::vector<std::string> SplitJisWords(const std::string& text, size_t firstRoom) {
  std::vector<std::string> words;
  const size_t overhead = std::string("=?ISO-2022-JP?B?" "?=").size();
  std::string chunk;
  size_t room = firstRoom;
  for (size_t pos = 0; pos < text.size();) {
    size_t n = JisUnitBytes(text, pos);
    std::string longer = chunk + text.substr(pos, n);
    size_t encoded = (SjisToIso2022jp(longer).size() + 2) / 3 * 4;
    if (!chunk.empty() && encoded > PayloadRoom(room, overhead)) {
      words.push_back(EncodedWord(chunk));
      chunk.clear();
      room = kWordMax;
      // The character that did not fit is retried at the same pos in a fresh word.
      continue;
    }
    chunk = longer;
    pos += n;
  }
  if (!chunk.empty() || words.empty()) words.push_back(EncodedWord(chunk));
  return words;
}

// A unit here is a lead byte plus its continuation bytes, so no character is cut across two words.
// After the first word the room is 75-12 = 63, which allows 60 Base64 characters, or 45 bytes.
std::vector<std::string> SplitUtf8Words(const std::string& utf8, size_t firstRoom) {
  std::vector<std::string> words;
  const size_t overhead = std::string("=?UTF-8?B?" "?=").size();
  auto word = [](const std::string& bytes) { return "=?UTF-8?B?" + Base64Encode(bytes) + "?="; };
  std::string chunk;
  size_t room = firstRoom;
  for (size_t pos = 0; pos < utf8.size();) {
    size_t n = 1;
    while (pos + n < utf8.size() && (static_cast<unsigned char>(utf8[pos + n]) & 0xC0) == 0x80) ++n;
    size_t encoded = (chunk.size() + n + 2) / 3 * 4;
    if (!chunk.empty() && encoded > PayloadRoom(room, overhead)) {
      words.push_back(word(chunk));
      chunk.clear();
      room = kWordMax;
      continue;
    }
    chunk.append(utf8, pos, n);
    pos += n;
  }
  if (!chunk.empty() || words.empty()) words.push_back(word(chunk));
  return words;
}

}  // namespace

// Single bytes below 0x80 and half-width kana pass as they are. A double-byte pair must have a
// lead in 0x81..0x9F or 0xE0..0xEF, a trail in 0x40..0xFC other than 0x7F, and an assigned JIS
// cell. A lead byte at the end makes the text fail.
bool FitsJis(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      ++i;
      continue;
    }
    if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) || i + 1 >= text.size())
      return false;
    unsigned char t = static_cast<unsigned char>(text[i + 1]);
    if (t < 0x40 || t == 0x7F || t > 0xFC || !JisCellAssigned(SjisToJisChar(c, t))) return false;
    i += 2;
  }
  return true;
}

// firstRoom is capped at 75. A text that fits one whole word is never split.
std::vector<std::string> EncodedWords(const std::string& text, size_t firstRoom) {
  if (firstRoom > kWordMax) firstRoom = kWordMax;
  if (FitsJis(text)) {
    std::string whole = EncodedWord(text);
    if (whole.size() <= kWordMax) return {whole};
    return SplitJisWords(text, firstRoom);
  }
  std::string utf8 = platform::Cp932ToUtf8(text);
  std::string whole = "=?UTF-8?B?" + Base64Encode(utf8) + "?=";
  if (whole.size() <= kWordMax) return {whole};
  return SplitUtf8Words(utf8, firstRoom);
}

// Example: "Subject: " takes 9 characters, so the first word gets 76-9 = 67. A prefix of 46 or
// more still leaves 30. Words after the first are joined by CRLF and a space, which folds them
// onto continuation lines.
std::string HeaderWords(const std::string& text, size_t prefixLength) {
  size_t room = prefixLength < kFoldedLineMax ? kFoldedLineMax - prefixLength : 0;
  std::vector<std::string> words = EncodedWords(text, room < 30 ? 30 : room);
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? "\r\n " : "") + words[i];
  return out;
}

}  // namespace mail_sender
