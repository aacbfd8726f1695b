/*
 * Gathers a mail job's inputs into the shared TressikRun: ReadParm fills the SMTP slots and, for
 * relay commands, the subject, reply key and body; ReadBodyFile backs the transfer's body and
 * administrator texts; ReadMbSettei takes the site options and mail settings. For relay commands,
 * CheckDataBase loads Members.dat through MemberInit and then hands over to Toiawase (PASSWORD) or
 * TransMail (TRANS, Shoutai), which look members up with GetMeber and work out the recipient.
 * GetMeber only finds rows after MemberInit has filled run.members and glMemCt. Shift-JIS case
 * folding and the plain-address checks serve the lookups and the sending code.
 */
#include "mail_sender/MailParm.h"

#include <cerrno>

#include "platform/Ascii.h"

#include "foundation/jString.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace mail_sender {
namespace {

constexpr const char* kRelaySystemName = "取次メールシステム";
constexpr const char* kInviteName = "ファーンキャッスル";
using platform::kCrLf;

// Number 8 starts the body; -1 marks a line that carries on an already started body, because after
// the first 8 line any line without a readable number falls back to -1.
bool IsRelayBodyLine(int number) { return number == 8 || number == -1; }

// Body text may hold anything the sender wrote, passwords included: traces show its size only.
std::string SizeOnly(const std::string& text) {
  return Format("(%d bytes)", static_cast<int>(text.size()));
}

}  // namespace

// The path is built even for a site that is not a plain name, so callers can still name it in
// their message; the answer is false for such a site, e.g. one holding a slash.
bool SiteDataPath(const TressikRun& run, const std::string& site, const std::string& file,
                  std::string& path) {
  path = run.root + "/User/" + site + "/Data/" + file;
  return platform::IsPlainName(site);
}

platform::FileAnswer ReadParm(TressikRun& run, const std::string& path, std::string& message) {
  run.Log("○○○.ReadParm :" + path);
  platform::TextFile file;
  // An empty path is answered as Absent without any attempt to open it.
  const platform::FileAnswer opened =
      path.empty() ? platform::FileAnswer::Absent : file.OpenRead(path);
  if (opened != platform::FileAnswer::Present) {
    message = (opened == platform::FileAnswer::Failed ? "Cannot Read : " : "Cannot Open : ") + path;
    return opened;
  }
  // SEND and #ALL store each numbered line straight into its arSMTP slot, so they have no body,
  // subject or reply-key handling here.
  bool batch = run.glCommand == "SEND" || run.glCommand == "#ALL";
  int defaultNumber = 0;
  bool inBody = false;
  std::string line;
  while (file.ReadLine(line)) {
    std::string rest = line, numberPart;
    foundation::SplitAt("\t", rest, numberPart);
    bool hasTab = line.find('\t') != std::string::npos;
    // The number comes from the part before the TAB, falling back to defaultNumber (0 before the
    // body, -1 after it). Example in relay mode: "8\tHello" gives n 8, then "0312345678" without a
    // TAB becomes n -1 and stays in the body.
    int n = foundation::StrToIntDef(numberPart, defaultNumber);
    // Once the body has begun, a line without a TAB is always a body line, also one of digits
    // only (a telephone number must not vanish from a member's message).
    if (!batch && inBody && !hasTab) n = -1;
    if (!batch && IsRelayBodyLine(n))
      run.Log(std::string(n == 8 ? "8" : "-") + "\t" + SizeOnly(line));
    else if (batch && n == 9)
      run.Log("9\t" + SizeOnly(rest));
    else
      run.Log(line);
    if (batch) {
      // Numbers outside 0..kSmtpSlotCount-1 are dropped instead of indexing past the slots.
      if (n >= 0 && n < kSmtpSlotCount) run.arSMTP[n] = rest;
      continue;
    }
    switch (n) {
      case 5: run.replyKey = rest; break;
      case 7: run.arSMTP[smtp_slot::Subject] = rest; break;
      case 8:
        // Each 8 line adds its text after the TAB plus CR LF; from then on unnumbered lines count
        // as body.
        run.glHonbun += rest + kCrLf;
        defaultNumber = -1;
        inBody = true;
        break;
      case 9:
        if (run.glCommand == "Shoutai") run.arSMTP[smtp_slot::Subject] = rest;
        break;
      case 18: run.copyToSender = rest; break;
      // A continuation line is appended whole, not split at a TAB, so TABs inside the body
      // survive.
      case -1: run.glHonbun += line + kCrLf; break;
      default: break;
    }
  }
  if (file.ReadFailed()) {
    // Not the end of the file: what was read of it is not the whole job.
    message = "Cannot Read : " + path;
    return platform::FileAnswer::Failed;
  }
  file.Close();
  // Slots 1 to 18 are traced after the whole file is read; the footer slot shows only its size.
  for (int i = 1; i <= 18; ++i) {
    const std::string& value = run.arSMTP[i];
    run.Log(Format("arSMTP[%d]:%s", i, (i == smtp_slot::Footer ? SizeOnly(value) : value).c_str()));
  }
  return platform::FileAnswer::Present;
}

namespace {

// Reads every line of a body file, each followed by CR LF.
platform::FileAnswer ReadBodyFile(const std::string& path, std::string& body) {
  // The target is emptied first, so an Absent, Failed or partly read file never leaves old or
  // partial text in it.
  body.clear();
  platform::TextFile file;
  if (path.empty()) return platform::FileAnswer::Absent;
  const platform::FileAnswer opened = file.OpenRead(path);
  if (opened != platform::FileAnswer::Present) return opened;
  std::string line;
  while (file.ReadLine(line)) body += line + kCrLf;
  if (!file.ReadFailed()) return platform::FileAnswer::Present;
  body.clear();
  return platform::FileAnswer::Failed;
}

}  // namespace

platform::FileAnswer GetSoushinFile(TressikRun& run, const std::string& path,
                                    std::string& message) {
  run.Log(".GetSoushinFile : " + path);
  const platform::FileAnswer read = ReadBodyFile(path, run.glHonbun);
  if (read != platform::FileAnswer::Present) {
    // A Failed read is reported as "Cannot Read : " and an Absent one as "Cannot Read " without
    // the colon, so the two stay apart in the message.
    message = (read == platform::FileAnswer::Failed ? "Cannot Read : " : "Cannot Read ") + path;
    run.Log(message);
    return read;
  }
  run.Log("glHonbun:" + SizeOnly(run.glHonbun));
  return read;
}

platform::FileAnswer GetKanrishaFile(TressikRun& run, const std::string& path,
                                     std::string& message) {
  std::string txt = path;
  size_t slash = txt.find_last_of('/');
  size_t dot = txt.rfind('.');
  // Only a dot inside the last path component counts as the extension: "/x/job.dat" becomes
  // "/x/job.txt", while "/x/a.b/job" becomes "/x/a.b/job.txt".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) txt.erase(dot);
  txt += ".txt";
  run.Log(".GetKanrishaFile : " + txt);
  run.kanribuf.clear();
  const platform::FileAnswer read =
      path.empty() ? platform::FileAnswer::Absent : ReadBodyFile(txt, run.kanribuf);
  run.kanriRead = read == platform::FileAnswer::Present;
  if (!run.kanriRead) {
    message = (read == platform::FileAnswer::Failed ? "Cannot Read : " : "Cannot Read ") + txt;
    run.Log(message);
    return read;
  }
  run.Log("kanribuf:" + SizeOnly(run.kanribuf));
  return read;
}

bool MemberInit(TressikRun& run, const std::string& site, std::string& message) {
  std::string path;
  bool plain = SiteDataPath(run, site, "Members.dat", path);
  run.Log(".MemberInit : " + site);
  run.Log(path);
  platform::TextFile file;
  if (!plain || file.OpenRead(path) != platform::FileAnswer::Present) {
    // Missing or unreadable, the member table is no table: the caller refuses the job.
    message = "Cannot Read : " + path;
    return false;
  }
  run.glMemCt = 0;
  // Rows are indexed by member number, so row 0 stays unused; the vector is always glMemCt + 2
  // long.
  run.members.assign(2, {});
  int lines = 0;
  std::string line;
  while (file.ReadLine(line)) {
    ++lines;
    std::string rest = line;
    std::string first = foundation::NextField(rest);
    int n = foundation::StrToIntDef(first, 0);
    // Lines whose first field is not a number from 1 to 32767 are skipped. A repeated number
    // reuses its row, and a shorter repeat keeps the earlier row's trailing fields.
    if (n < 1 || n > 32767) continue;
    if (n > run.glMemCt) {
      run.glMemCt = n;
      run.members.resize(static_cast<size_t>(run.glMemCt) + 2);
    }
    auto& row = run.members[n];
    row[kMemberNumber] = first;
    for (int slot = kMemberNickname; slot <= kMemberLastField && !rest.empty(); ++slot)
      row[slot] = foundation::NextField(rest);
    run.Log(Format(" ID:%s", row[kMemberNickname].c_str()));
  }
  if (file.ReadFailed()) {
    message = "Cannot Read : " + path;
    return false;
  }
  file.Close();
  // ct counts every line read, skipped ones included, while glMemCt is the highest member number
  // seen.
  message = Format("読込完了: ct:%d   glMemCt:%d", lines, run.glMemCt);
  return true;
}

bool GetMeber(TressikRun& run, int slot, const std::string& value, int& row) {
  run.Log(".GetMeber ");
  if (value.empty() || slot < 0 || slot >= kMemberSlots) return false;
  // The compare is case-insensitive on both sides, and the lowest-numbered matching row wins; an
  // empty value or an out-of-range slot never matches.
  std::string wanted = jLowerCase(value);
  for (int i = 1; i <= run.glMemCt && i < static_cast<int>(run.members.size()); ++i) {
    if (jLowerCase(run.members[i][slot]) == wanted) {
      row = i;
      return true;
    }
  }
  return false;
}

bool CheckDataBase(TressikRun& run, const std::string& command, std::string& recipient,
                   std::string& message) {
  run.Log(".CheckDataBase : " + command);
  std::string sender, password;
  // Only TRANS and Shoutai carry a sender and password; PASSWORD carries just an address, and
  // KANRI returns before the member table is read.
  if (command == "TRANS") {
    sender = run.Param(5);
    password = run.Param(6);
    run.receiverLabel = run.Param(7);
    run.senderLabel = run.Param(5);
    run.Log("転送指定");
    run.Log(Format("送信者:%s  相手:%s", run.Param(5).c_str(), run.Param(7).c_str()));
  } else if (command == "PASSWORD") {
    recipient = run.Param(5);
  } else if (command == "Shoutai") {
    sender = run.Param(5);
    password = run.Param(6);
    run.receiverLabel = run.Param(7);
    recipient = run.Param(7);
    run.glPGM = run.Param(8);
    run.glFooter = run.Param(9);
    run.senderLabel = run.Param(5);
  } else if (command == "KANRI") {
    run.Log("管理者連絡メール");
    run.receiverLabel = run.Param(7);
    recipient = run.Param(7);
    run.senderLabel = run.Param(5);
    return true;
  } else {
    message = "コマンドエラー : " + command;
    return false;
  }
  std::string memberMessage;
  if (!MemberInit(run, run.siteUser, memberMessage)) {
    run.Log(memberMessage);
    message = memberMessage;
    return false;
  }
  // TRANS and Shoutai both go on to TransMail, where Shoutai keeps the recipient given in argument
  // 7.
  if (command == "PASSWORD") return Toiawase(run, recipient, message);
  return TransMail(run, command, sender, password, message, recipient);
}

bool TransMail(TressikRun& run, const std::string& command, const std::string& sender,
               const std::string& password, std::string& message, std::string& recipient) {
  run.Log(".TransMail " + sender + " " + recipient);
  int row = 0;
  if (!GetMeber(run, kMemberNickname, sender, row)) {
    message = "発信元 ニックネーム該当なし :" + sender;
    return false;
  }
  run.Log("送信者はメンバー");
  const auto& me = run.members[row];
  // A sender without an "@" in the stored mail field fails only when a copy to the sender was
  // asked for.
  if (foundation::jFind("@", me[kMemberMail]) != std::string::npos) {
    run.senderHasAddress = true;
  } else if (run.copyToSender == "on") {
    message = "発信者：メールアドレス未設定、送信不可";
    return false;
  }
  // The given password matches the stored one either as it stands or after XorString with
  // passwordKey; an empty one never matches.
  if (password.empty() ||
      (me[kMemberPassword] != password && me[kMemberPassword] != XorString(run.passwordKey, password))) {
    message = "パスワード　アンマッチ";
    return false;
  }
  run.Log("取次VALID:" + me[kMemberRelay]);
  // A relay flag of "0" shuts the member out of the relay service; any other value allows it.
  if (me[kMemberRelay] == "0") {
    message = Format("メール取次サービス未設定　【 %s 】", sender.c_str());
    return false;
  }
  if (run.copyToSender == "on") {
    run.senderOwnAddress = me[kMemberMail];
    run.Log(" 送信元にも送信する:" + run.senderOwnAddress);
  }
  // TRANS replaces the recipient with the receiving member's stored address; an invitation keeps
  // the address that was passed in.
  if (command == "TRANS") {
    run.Log("取次メール");
    run.arSMTP[smtp_slot::FromName] = kRelaySystemName;
    int other = 0;
    if (!GetMeber(run, kMemberNickname, run.receiverLabel, other)) {
      message = "送信先 ニックネーム該当なし : " + run.receiverLabel;
      return false;
    }
    const auto& you = run.members[other];
    run.Log("取次VALID（相手）:" + you[kMemberRelay]);
    std::string checkMessage;
    if (!CheckToritsugi(run, sender, run.receiverLabel, me[kMemberRelay], you[kMemberRelay], you[kMemberRelayNote], checkMessage)) {
      message = Format("メール取次サービス利用不可　【 %s 】", checkMessage.c_str());
      return false;
    }
    recipient = you[kMemberMail];
  } else {
    run.Log("招待メール :" + recipient);
    run.arSMTP[smtp_slot::FromName] = kInviteName;
  }
  run.Log("OK TransMail : " + recipient);
  return true;
}

bool CheckToritsugi(TressikRun& run, const std::string&, const std::string&,
                    const std::string& senderValid, const std::string& receiverValid,
                    const std::string& receiverList, std::string& message) {
  run.Log(Format(".CheckToritsugi Valid:%s List:%s 相手:%s List:%s", senderValid.c_str(), "",
                 receiverValid.c_str(), receiverList.c_str()));
  // Only the two relay flags are compared; the names and the receiver's note appear in the trace
  // alone.
  if (senderValid != "0" && receiverValid != "0") {
    run.Log("チェックＯＫ");
    return true;
  }
  message = "取次不可";
  return false;
}

bool Toiawase(TressikRun& run, const std::string& address, std::string& message) {
  run.Log(".Toiawase " + address);
  int row = 0;
  // Looks the member up by mail address, case-insensitively, and builds the reminder body from
  // that row's number, nickname and password.
  if (!GetMeber(run, kMemberMail, address, row)) {
    message = "メールアドレス該当なし :" + address;
    return false;
  }
  const auto& m = run.members[row];
  run.arSMTP[smtp_slot::FromName] = kRelaySystemName;
  run.senderLabel = kRelaySystemName;
  run.receiverLabel = m[kMemberMail];
  run.glHonbun = Format("ユーザーNo　　:%s%sニックネーム  :%s%sパスワード　  ：%s", m[kMemberNumber].c_str(),
                        kCrLf, m[kMemberNickname].c_str(), kCrLf, m[kMemberPassword].c_str()) +
                 kCrLf + kCrLf + "(パスワード問合せ）";
  run.arSMTP[smtp_slot::Subject] = "ニックネーム、パスワード送信";
  return true;
}

bool ReadMbSettei(TressikRun& run, const std::string& site, std::string& message) {
  std::string path;
  bool plain = SiteDataPath(run, site, "MbSite.dat", path);
  run.Log("▼.ReadMbSettei:" + site);
  run.Log(path);
  platform::TextFile file;
  std::string line;
  // A site that is not a plain name is handled as an unreadable file.
  switch (plain ? file.OpenRead(path) : platform::FileAnswer::Failed) {
    case platform::FileAnswer::Present:
      break;
    case platform::FileAnswer::Absent:
      message = "メール転送指定(MbSite)なし";
      run.Log(message);
      // A missing MbSite.dat leaves every earlier setting in place and the job carries on.
      return true;
    case platform::FileAnswer::Failed:
      message = "Cannot Read : " + path;
      return false;
  }
  // Only the first line holds settings; fields are taken in order until it runs out, and the rest
  // stay empty.
  file.ReadLine(line);
  if (file.ReadFailed()) {
    message = "Cannot Read : " + path;
    return false;
  }
  file.Close();
  for (auto& f : run.arData) f.clear();
  for (int i = 1; i <= kMbSiteFields && !line.empty(); ++i) {
    run.arData[i] = foundation::NextField(line);
    run.Log(Format("arData[%d]:%s", i, run.arData[i].c_str()));
  }
  const std::string& mailSwitch = run.arData[site_option::MailSwitch];
  // Transfer is allowed only when the switch field reads "on" or "行う"; an empty or missing field
  // refuses it.
  if (mailSwitch != "on" && mailSwitch != "行う") {
    message = "メール転送不可指定";
    return false;
  }
  run.cgiHost = run.arData[site_option::FrontEndHost];
  run.Log("cgihost:" + run.cgiHost);
  // With KeepSettings "MailList" the SMTP slots from the parameter file are kept, though cgiHost
  // is still taken from the site.
  if (run.arSMTP[smtp_slot::KeepSettings] != "MailList") {
    run.arSMTP[smtp_slot::Host] = run.arData[site_option::SmtpHost];
    run.arSMTP[smtp_slot::User] = run.arData[site_option::SmtpUser];
    run.arSMTP[smtp_slot::From] = run.arData[site_option::From];
    run.arSMTP[smtp_slot::FromName] = run.arData[site_option::FromName];
    run.host = run.arData[site_option::FrontEndHost];
  }
  run.Log("smtp_host :" + run.arSMTP[smtp_slot::Host]);
  run.Log("smtp_user :" + run.arSMTP[smtp_slot::User]);
  run.Log("smtp_from :" + run.arSMTP[smtp_slot::FromName]);
  message = "サイト運営属性 読込完了 :" + site;
  return true;
}

std::string XorString(unsigned char key, const std::string& text) {
  std::string out = text;
  // Each byte is XORed with the key, so applying it twice with one key gives the text back; e.g.
  // 0x41 with key 0x01 becomes 0x40.
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
  return out;
}

size_t jCaseChar(std::string& text, size_t pos, bool upper, bool dbcs) {
  // NextChar gives the byte length of the character at pos, and 0 at the end, which ends
  // jCaseString's loop.
  size_t step = foundation::NextChar(text, pos);
  if (step == 1) {
    char& c = text[pos];
    c = upper ? platform::UpperAscii(c) : platform::FoldAscii(c);
  } else if (step == 2 && dbcs) {
    // Full-width Latin letters: upper 82 60..82 79, lower 82 81..82 9A.
    unsigned code = foundation::CharCodeAt(text, pos);
    // Only the second byte changes, since both cases share lead byte 0x82: lower 82 81 becomes
    // upper 82 60.
    if (upper && code >= 0x8281 && code <= 0x829A) text[pos + 1] = static_cast<char>(code - 0x8281 + 0x60);
    if (!upper && code >= 0x8260 && code <= 0x8279) text[pos + 1] = static_cast<char>(code - 0x8260 + 0x81);
  }
  return step;
}

void jCaseString(std::string& text, bool dbcs) {
  // The loop always folds to lower case.
  for (size_t pos = 0, step; (step = jCaseChar(text, pos, false, dbcs)) != 0; pos += step) {
  }
}

std::string jLowerCase(const std::string& text) {
  std::string out = foundation::VisibleText(text);
  jCaseString(out, false);
  return out;
}

bool IsPlainMailAddress(const std::string& text) {
  size_t at = text.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == text.size()) return false;
  if (text.find('@', at + 1) != std::string::npos) return false;
  for (unsigned char c : text) {
    // Any byte at or below 0x20 or at or above 0x7F fails, so Shift-JIS text never counts as
    // plain.
    if (c <= 0x20 || c >= 0x7F) return false;
    if (std::string("<>()[],;:\"\\").find(static_cast<char>(c)) != std::string::npos) return false;
  }
  return true;
}

std::vector<std::string> SplitAddresses(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  // The loop runs to pos == size so the last piece after a comma is checked; "a@b, c@d ," yields
  // "a@b" and "c@d", and blank pieces are dropped.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    size_t b = text.find_first_not_of(" \t", pos);
    if (b != std::string::npos && b < comma) {
      // A non-blank byte lies at b before comma, so e is found and never comes before b.
      size_t e = text.find_last_not_of(" \t", comma - 1);
      out.push_back(text.substr(b, e - b + 1));
    }
    pos = comma + 1;
  }
  return out;
}

bool PlainAddressList(const std::string& text) {
  for (const std::string& a : SplitAddresses(text))
    if (!IsPlainMailAddress(a)) return false;
  return true;
}

bool IsOneMailAddress(const std::string& text) {
  // A text naming an existing file is refused here, since the sending code would treat it as a
  // mail list.
  return IsPlainMailAddress(text) && !platform::PathExists(text);
}

}  // namespace mail_sender
