// MailSend: turns the job into messages and hands them to the SMTP server: the SMTP settings, the
// choice between the given addresses and a mail-list file, the column and level rules of a list
// line, one message per connection, the counters and the send-log record of the run.
#pragma once
#include <string>

#include "mail_sender/TressikRun.h"

namespace mail_sender {

// raised: the server refused a message of a direct send, which ends the sending step.
bool SoushinShori(TressikRun& run, const std::string& recipient, std::string& message,
                  bool& raised);
bool CheckMailSoushin(TressikRun& run, std::string& message);
bool MailSend(TressikRun& run, const std::string& recipient, std::string& message, bool& raised);
bool GetAddress(TressikRun& run, const std::string& line, std::string& id, std::string& address);
SendOutcome ExecSMTP(TressikRun& run, const std::string& to, const std::string& cc,
                     const std::string& replyTo, const std::string& bcc);
// The whole message as it goes to the server (headers and base64 body), for one recipient set.
std::string BuildMessage(TressikRun& run, const std::string& to, const std::string& cc,
                         const std::string& replyTo, const std::string& body);
// The window's send button: one message to arSMTP slots 8, 7, 14 and 2.
SendOutcome Button4Click(TressikRun& run);

// A list line for the trace: its third field (a password in the member register's layout) left out.
std::string TraceListLine(const std::string& line);

}  // namespace mail_sender
