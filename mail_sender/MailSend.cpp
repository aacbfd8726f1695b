#include "mail_sender/MailSend.h"

#include <vector>

#include "foundation/FieldSplit.h"
#include "foundation/jString.h"
#include "mail_sender/MailCompose.h"
#include "mail_sender/MailParm.h"
#include "mail_sender/SendLog.h"
#include "platform/Ascii.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SmtpClient.h"

namespace mail_sender {
namespace {

using platform::kCrLf;
constexpr const char* kMailer = "Ferncastle(Server)";

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }
// Whether the text holds an "@" character: the full-width space (81 40) holds none.
bool HoldsAt(const std::string& s) { return foundation::jFind("@", s) != std::string::npos; }

std::string DomainOf(const std::string& address) {
  size_t at = address.rfind('@');
  std::string d = at == std::string::npos ? std::string() : address.substr(at + 1);
  return d.empty() ? "localhost" : d;
}

// Base64 of the body in lines of 76 characters.
std::string Base64Lines(const std::string& bytes) {
  std::string b64 = Base64Encode(bytes), out;
  for (size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + kCrLf;
  return out;
}

// X-Priority values of the priority list (Normal adds no header).
constexpr const char* kPriorityHeader[5] = {"1 (Highest)", "2 (High)", "", "4 (Low)", "5 (Lowest)"};

bool IsListCandidate(const std::string& slot) { return !slot.empty() && platform::FileExists(slot); }

void Count(TressikRun& run, SendOutcome outcome) {
  if (outcome == SendOutcome::Sent)
    ++run.okCount;
  else
    ++run.ngCount;
  run.lastSendOk = outcome == SendOutcome::Sent;
}

}  // namespace

std::string TraceListLine(const std::string& line) {
  std::string out;
  const std::vector<std::string> fields = foundation::SplitFieldsOnce(line);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += "\t";
    if (i != 2) out += fields[i];
  }
  return out;
}

bool CheckMailSoushin(TressikRun& run, std::string&) {
  run.Log("CheckMailSoushin");
  if (run.arSMTP[smtp_slot::Host].empty()) {
    run.Log("Error Host =>");
    run.arSMTP[smtp_slot::Host] = run.smtpHost;
    run.arSMTP[smtp_slot::User] = run.smtpUser;
    run.arSMTP[smtp_slot::From] = run.smtpFrom;
  } else if (run.arSMTP[smtp_slot::User].empty()) {
    run.Log("Error UserID");
    run.arSMTP[smtp_slot::User] = run.smtpUser;
  } else if (run.arSMTP[smtp_slot::From].empty()) {
    run.Log("Error From");
    run.arSMTP[smtp_slot::From] = run.smtpFrom;
  }
  run.Log(" OK");
  return true;
}

bool SoushinShori(TressikRun& run, const std::string& recipient, std::string& message,
                  bool& raised) {
  StatusOut(run, "SoushinShori");
  CheckMailSoushin(run, message);
  run.Log("送信開始");
  bool ok = MailSend(run, recipient, message, raised);
  run.Log("end(soushinshori)");
  return ok;
}

std::string BuildMessage(TressikRun& run, const std::string& to, const std::string& cc,
                         const std::string& replyTo, const std::string& body) {
  const std::string& from = run.arSMTP[smtp_slot::From];
  std::string m;
  m += "Date: " + platform::MailDateNow() + kCrLf;
  std::string name = HeaderWords(run.arSMTP[smtp_slot::FromName] + " ", 6);
  size_t lastLine = name.rfind('\n');
  // A name folded onto several lines puts its address on a line of its own when it would make
  // the last one too long.
  bool foldAddress = lastLine != std::string::npos && name.size() - lastLine + from.size() + 3 > 76;
  m += "From: " + name + (foldAddress ? "\r\n <" : " <") + from + ">" + kCrLf;
  if (!to.empty()) m += "To: " + to + kCrLf;
  if (!cc.empty()) m += "Cc: " + cc + kCrLf;
  if (!replyTo.empty()) m += "Reply-To: " + replyTo + kCrLf;
  m += "Subject: " + HeaderWords(run.arSMTP[smtp_slot::Subject], 9) + kCrLf;
  m += Format("Message-ID: <%lld.%ld.%u@%s>", static_cast<long long>(platform::NowEpoch()),
              run.processId, ++run.messageSerial, DomainOf(from).c_str()) +
       kCrLf;
  m += std::string("MIME-Version: 1.0") + kCrLf;
  // A body that JIS X 0208 and JIS X 0201 carry goes out as its Shift-JIS bytes; one holding any
  // other CP932 character goes out as UTF-8, which readers show as written.
  if (run.encodedBody.empty() || run.encodedFrom != body) {
    run.encodedSjis = FitsJis(body);
    run.encodedBody = Base64Lines(run.encodedSjis ? body + kCrLf : platform::Cp932ToUtf8(body + kCrLf));
    run.encodedFrom = body;
  }
  const bool sjis = run.encodedSjis;
  m += std::string("Content-Type: text/plain; charset=") + (sjis ? "Shift_JIS" : "UTF-8") + kCrLf;
  m += std::string("Content-Transfer-Encoding: base64") + kCrLf;
  m += std::string("X-Mailer: ") + kMailer + kCrLf;
  int p = run.priority;
  if (p >= 0 && p < 5 && p != kPriorityNormal)
    m += std::string("X-Priority: ") + kPriorityHeader[p] + kCrLf;
  if (run.readReceipt && !from.empty()) m += "Disposition-Notification-To: " + from + kCrLf;
  m += kCrLf;
  m += run.encodedBody;
  return m;
}

SendOutcome ExecSMTP(TressikRun& run, const std::string& to, const std::string& cc,
                     const std::string& replyTo, const std::string& bcc) {
  if (run.showStatus && run.glOnline) run.showStatus("送信開始... " + run.glCommand);
  run.lastSendError.clear();
  // Every address goes on the wire and into the headers only when it is plain; the text of one
  // that is not is never traced.
  if (!IsPlainMailAddress(run.arSMTP[smtp_slot::From]) || !PlainAddressList(to) ||
      !PlainAddressList(cc) || !PlainAddressList(bcc) || !PlainAddressList(replyTo)) {
    run.Log("■ExecSMTP----------- " + run.glCommand);
    run.Log(IsPlainMailAddress(run.arSMTP[smtp_slot::From]) ? " ERROR ADDRESS (invalid address)"
                                               : " ERROR ADDRESS (invalid sender address)");
    run.lastSendError = "invalid address";
    return SendOutcome::Failed;
  }
  run.Log("■ExecSMTP----------- " + run.glCommand);
  run.Log(Format(" to:%s cc:%s Bcc:%s", to.c_str(), cc.c_str(), bcc.c_str()));
  run.recipients += to + " ";
  std::string body = ComposeBody(run);
  run.Log("From      : " + run.arSMTP[smtp_slot::From]);
  run.Log("Name      : " + run.arSMTP[smtp_slot::FromName]);
  // No header may be injected: a line break in an address, the display name or the subject
  // makes this message fail, and nothing is sent for it.
  for (const std::string* field : std::initializer_list<const std::string*>{
           &to, &cc, &replyTo, &bcc, &run.arSMTP[smtp_slot::From], &run.arSMTP[smtp_slot::FromName],
           &run.arSMTP[smtp_slot::Subject]}) {
    if (HasLineBreak(*field)) {
      run.Log(" ERROR HEADER");
      run.lastSendError = "line break in a header";
      return SendOutcome::Failed;
    }
  }
  platform::SmtpEnvelope envelope;
  envelope.host = run.arSMTP[smtp_slot::Host];
  envelope.port = run.smtpPort;
  envelope.mailFrom = run.arSMTP[smtp_slot::From];
  for (const std::string* list : {&to, &cc, &bcc})
    for (const std::string& a : SplitAddresses(*list)) envelope.recipients.push_back(a);
  run.Log("SMTP.Host: " + envelope.host);
  run.Log("SMTP.User: " + run.arSMTP[smtp_slot::User]);
  std::string message = BuildMessage(run, to, cc, replyTo, body);
  platform::SmtpTimeouts timeouts;
  timeouts.connectMs = run.smtpTimeoutMs;
  timeouts.readMs = run.smtpTimeoutMs;
  std::string error;
  run.log.Flush();  // the trace up to here is on disk before the exchange, which may hang
  platform::SmtpOutcome outcome = envelope.host.empty()
                                      ? platform::SmtpOutcome::NotConnected
                                      : run.smtp.Send(envelope, message, timeouts, error);
  switch (outcome) {
    case platform::SmtpOutcome::NotConnected:
      run.Log(" ERROR CONNECT " + error);
      run.lastSendError = "cannot connect: " + error;
      return SendOutcome::Failed;
    case platform::SmtpOutcome::TimedOut:
      run.Log(" ERROR TIMEOUT " + error);
      run.Log("smtp.disconnect(ExecSMTP)");
      run.lastSendError = "no answer: " + error;
      return SendOutcome::Failed;
    case platform::SmtpOutcome::Refused:
      run.Log("connect ok");
      run.Log(" ERROR SEND " + error);
      run.lastSendError = "refused: " + error;
      run.Log("smtp.disconnect(ExecSMTP)");
      return SendOutcome::Refused;
    case platform::SmtpOutcome::Sent:
      break;
  }
  run.Log("connect ok");
  run.Log("送信完了 :" + to);
  run.Log("smtp.disconnect(ExecSMTP)");
  run.Log("ok.....");
  platform::LocalTime t = platform::Now();
  run.Log(Format("%04d/%02d/%02d %02d:%02d  %s", t.year, t.month, t.day, t.hour, t.minute,
                 to.c_str()));
  run.Log("end(ExecSMTP)........................");
  return SendOutcome::Sent;
}

SendOutcome Button4Click(TressikRun& run) {
  // Without its settings the window sends nothing (no default server or port is tried).
  if (!run.setupUnread.empty()) {
    StatusOut(run, run.setupUnread);
    return SendOutcome::Failed;
  }
  const auto& s = run.arSMTP;
  return ExecSMTP(run, s[smtp_slot::To], s[smtp_slot::Cc], s[smtp_slot::ReplyTo], s[smtp_slot::Bcc]);
}

bool GetAddress(TressikRun& run, const std::string& line, std::string& id, std::string& address) {
  bool result = false;
  id.clear();
  address.clear();
  run.adminLine = false;
  std::string firstAddress;
  std::string tracedFirst, tracedAddress;  // the same as traced: column 3 left out
  const int K = run.kyokafld, m = run.ctMailField(), G = run.gamenLevel;
  std::string traced = TraceListLine(line);
  run.Log(".GetAddress : " + foundation::jCopy(traced, 1, 50));
  run.Log(Format(" ctMailField:%d  kyokafld:%d", m, K));
  bool all = run.glCommand.find("#ALL") != std::string::npos;
  const std::vector<std::string> fields = foundation::SplitFieldsOnce(line);
  for (int n = 1; n <= static_cast<int>(fields.size()); ++n) {
    std::string field = fields[n - 1];
    if (!field.empty() && n != 3)
      run.Log(Format("str[%d]:%s", n, foundation::jCopy(field, 1, 20).c_str()));
    if (n == 6) {
      run.Log("FIELD_USER_LEVEL:" + field);
      int level = foundation::StrToIntDef(field, 0);
      if (level == 1) {
        run.adminLine = true;
        run.Log("★ 管理者");
      }
      run.Log(Format("userLevel:%d  gamenLevel:%d", level, G));
      if (level > G) {
        run.Log("ユーザーレベル不足 ");
        return false;
      }
    }
    if (n == 1 && HoldsAt(field)) {
      address = field;
      run.Log("メールアップロード固定リスト:" + field);
      return true;
    }
    // The next field, looked at without taking it.
    const std::string next = n < static_cast<int>(fields.size()) ? fields[n] : std::string();
    if (K != 0 && n == K) {
      run.Log("★許可フィールド : " + (n == 3 ? std::string() : field));
      if (!field.empty()) {
        result = true;
        if (address.empty()) {
          address = firstAddress;
          tracedAddress = tracedFirst;
        }
        run.Log("★address:" + tracedFirst);
      }
      if (address.empty()) result = false;
      if (m == 0) break;
    }
    if (m > 0) {
      for (const std::string& entry : run.arMailField) {
        if (entry != std::to_string(n)) continue;
        // Column 3 holds the password in the member register's layout: its text is never traced.
        const std::string shown = n == 3 ? std::string() : field;
        run.Log("mailFld : " + shown);
        if (firstAddress.empty()) {
          firstAddress = field;
          tracedFirst = shown;
        }
        if (all || (!next.empty() && next != "0")) {
          tracedAddress += (address.empty() ? "" : ",") + shown;
          address += (address.empty() ? "" : ",") + field;
          run.Log("★ : " + tracedAddress);
        } else {
          run.Log("不許可(on)");
          field.clear();
          firstAddress.clear();
          tracedFirst.clear();
        }
      }
    } else {
      size_t at = foundation::jFind("@", field);
      if (at == std::string::npos || at == 0 || !address.empty()) {
        if (n != 3) id = field;
      } else if (K != 0) {
        address = field;
      } else if (!all && (next == "on" || next == "0")) {
        run.Log("False(メール転送不可指定):" + next);
        return false;
      } else {
        result = true;
        address = field;
      }
    }
  }
  if (address.empty()) result = false;
  return result;
}

namespace {

// One message of the run, counted. A refused list message counts as failed and the list goes
// on: one bad address must not stop a broadcast half-way or lose the counts of what went out.
void SendCounted(TressikRun& run, const std::string& to, const std::string& cc,
                 const std::string& replyTo, const std::string& bcc) {
  Count(run, ExecSMTP(run, to, cc, replyTo, bcc));
}

// The direct send: the message to the addresses of the job (To, else CC, else BCC as To), then
// the copy to the sender. False when there is no address at all, or when the message itself
// ended the step (raised is then set); success tells whether the last message went out.
bool DirectSend(TressikRun& run, std::string& message, bool& raised, bool& success) {
  auto& s = run.arSMTP;
  run.Log("  Direct " + s[smtp_slot::To]);
  if (s[smtp_slot::To].empty()) {
    run.Log(" To:指定無し ");
    if (!s[smtp_slot::Cc].empty()) {
      s[smtp_slot::To] = s[smtp_slot::Cc];
      run.Log(" 代替(CC) " + s[smtp_slot::To]);
    } else if (!s[smtp_slot::Bcc].empty()) {
      s[smtp_slot::To] = s[smtp_slot::Bcc];
      run.Log(" 代替(BCC) " + s[smtp_slot::To]);
    } else {
      return false;
    }
  }
  // A refusal of a direct message ends the sending step (the caller answers with its error),
  // and so does any failure of a relay command's own message: its answer must not say OK
  // when nothing went out.
  const bool relay = run.glCommand != "SEND" && run.glCommand != "#ALL";
  SendOutcome first =
      ExecSMTP(run, s[smtp_slot::To], s[smtp_slot::Cc], s[smtp_slot::ReplyTo], s[smtp_slot::Bcc]);
  if (first == SendOutcome::Refused || (relay && first != SendOutcome::Sent)) {
    raised = true;
    return false;
  }
  Count(run, first);
  if (run.lastSendOk) message = Format("  # Direct 送信完了 %d 件", run.okCount);
  run.Log(message);
  if (run.copyToSender == "on") {
    // The copy to the sender only counts: the mail itself went out, and an error answer would
    // make the caller send it again.
    if (!IsOneMailAddress(run.senderOwnAddress))
      Count(run, SendOutcome::Failed);
    else
      SendCounted(run, run.senderOwnAddress, "", "", "");
    message = Format("  # Direct 送信完了 %d 件", run.okCount);
    run.Log(message);
  }
  run.Log("end(mailsend)");
  success = run.lastSendOk;
  return true;
}

// The list send: one message for each line of the list file whose address is plain, in the
// list's position (To, CC or BCC), then the job's own addresses and the copy to the sender.
// False when the list cannot be opened; success tells whether any message went out. The list is
// read whole before the first message: one that could not be read to its end sends nothing and
// sets failure, which the run answers.
bool ListSend(TressikRun& run, const std::string& listPath, std::string& message, bool& success,
              std::string& failure) {
  auto& s = run.arSMTP;
  run.Log("MailList送信？:(WaitOpen):" + listPath);
  if (run.files.OpenTextFileRead(foundation::kDataSlot, listPath, message) !=
      platform::FileAnswer::Present)
    return false;
  run.Log("☆open(OK)maillist..");
  std::string line, id, address;
  std::vector<std::string> lines;
  while (run.files[foundation::kDataSlot].ReadLine(line)) lines.push_back(line);
  const bool readFailed = run.files[foundation::kDataSlot].ReadFailed();
  run.files[foundation::kDataSlot].Close();
  if (readFailed) {
    failure = "Cannot Read : " + listPath;
    run.Log(failure);
    success = false;
    return true;
  }
  std::vector<std::string> held;
  // A message's trace lines go out together, before its exchange.
  run.log.Gather(true);
  for (int lineNumber = 1; lineNumber <= static_cast<int>(lines.size()); ++lineNumber) {
    line = lines[static_cast<size_t>(lineNumber - 1)];
    // The line's traces wait until its addresses are known to be plain: a line that would put
    // anything else on the wire counts as failed and leaves no text of its own in the log.
    held.clear();
    run.heldLog = &held;
    run.Log("line:" + TraceListLine(line));
    bool accepted = GetAddress(run, line, id, address);
    run.heldLog = nullptr;
    if (accepted && !PlainAddressList(address)) {
      run.Log(Format("invalid address in line %d", lineNumber));
      Count(run, SendOutcome::Failed);
      continue;
    }
    for (const std::string& text : held) run.Log(text);
    if (accepted) {
      run.Log(Format("★(OK)ID:%s;  アドレス:%s;", id.c_str(), address.c_str()));
      const std::string none;
      switch (run.listPosition) {
        case ListPosition::Cc: SendCounted(run, none, address, s[smtp_slot::ReplyTo], none); break;
        case ListPosition::Bcc: SendCounted(run, none, none, s[smtp_slot::ReplyTo], address); break;
        default: SendCounted(run, address, none, s[smtp_slot::ReplyTo], none); break;
      }
    } else {
      run.Log("※(False):" + foundation::jCopy(TraceListLine(line), 1, 30));
    }
  }
  run.log.Gather(false);
  run.adminLine = false;
  if (!s[smtp_slot::To].empty()) SendCounted(run, s[smtp_slot::To], "", s[smtp_slot::ReplyTo], "");
  if (!s[smtp_slot::Cc].empty()) SendCounted(run, "", s[smtp_slot::Cc], s[smtp_slot::ReplyTo], "");
  if (!s[smtp_slot::Bcc].empty())
    SendCounted(run, "", "", s[smtp_slot::ReplyTo], s[smtp_slot::Bcc]);
  if (run.copyToSender == "on" && !run.senderOwnAddress.empty())
    SendCounted(run, run.senderOwnAddress, "", s[smtp_slot::ReplyTo], "");
  success = run.okCount > 0;
  return true;
}

}  // namespace

bool MailSend(TressikRun& run, const std::string& recipient, std::string& message, bool& raised) {
  raised = false;
  run.Log("●MailSend :" + recipient);
  auto& s = run.arSMTP;
  s[smtp_slot::To] = recipient;
  run.okCount = run.ngCount = 0;
  run.lastSendOk = false;
  run.listPosition = ListPosition::None;
  std::string listPath;
  if (IsListCandidate(s[smtp_slot::To])) {
    listPath = s[smtp_slot::To];
    s[smtp_slot::ListInUse] = listPath;
    s[smtp_slot::To].clear();
    run.listPosition = ListPosition::To;
  } else if (!HoldsAt(s[smtp_slot::To])) {
    run.Log(" Invalid To アドレス");
    s[smtp_slot::To].clear();
    run.Log(" ★FALSE");
    message = "Invalid To アドレス";
  }
  if (listPath.empty() && IsListCandidate(s[smtp_slot::Cc])) {
    listPath = s[smtp_slot::Cc];
    s[smtp_slot::ListInUse] = listPath;
    s[smtp_slot::Cc].clear();
    run.listPosition = ListPosition::Cc;
  }
  if (listPath.empty() && IsListCandidate(s[smtp_slot::Bcc])) {
    listPath = s[smtp_slot::Bcc];
    s[smtp_slot::ListInUse] = listPath;
    s[smtp_slot::Bcc].clear();
    run.listPosition = ListPosition::Bcc;
  }
  run.Log(" toList:" + listPath);

  bool success = false;
  std::string listFailure;  // a list that could not be read to its end
  if (listPath.empty() ? !DirectSend(run, message, raised, success)
                       : !ListSend(run, listPath, message, success, listFailure))
    return false;
  if (run.okCount + run.ngCount > 0) {
    std::string logMessage;
    if (!MakeSoushinLog(run, success, run.okCount, run.ngCount, logMessage, run.siteUser,
                        run.glCommand)) {
      // A record that the send logs could not take: the run answers with that failure, as for
      // any other, and never as on success.
      run.Log(logMessage);
      message = logMessage;
      return false;
    }
  }
  if (!listFailure.empty()) {
    message = listFailure;
    return false;
  }
  message = Format("# 送信完了 OK:%d 件  NG:%d 件", run.okCount, run.ngCount);
  StatusOut(run, message);
  return true;
}

}  // namespace mail_sender
