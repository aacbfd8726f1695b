// SmtpClient: hands one finished message to an SMTP server, one connection per message.
// The caller composes every byte of the message (headers, encoded words, body); this layer adds
// nothing to it but the SMTP exchange (libcurl: greeting, EHLO, MAIL, RCPT, DATA with dot-stuffing,
// QUIT). No authentication. Connect and read timeouts are finite, so a server that stops answering
// ends the attempt instead of blocking the program.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct SmtpEnvelope {
  std::string host;
  int port = 25;
  std::string mailFrom;                 // envelope sender, a bare address
  std::vector<std::string> recipients;  // bare addresses; duplicates are sent once
};

struct SmtpTimeouts {
  long connectMs = 30000;  // reaching the server
  long readMs = 30000;     // longest wait for one reply or one piece of the transfer
};

enum class SmtpOutcome {
  Sent,         // the server took the message
  NotConnected, // the server could not be reached (or not resolved)
  TimedOut,     // the server stopped answering
  Refused,      // the server refused the message (4xx/5xx), or the exchange broke off
};

// The client of one run: it keeps its set-up from message to message, while each message still
// gets a connection of its own (opened, used for one message, closed).
class SmtpSession {
 public:
  SmtpSession();
  ~SmtpSession();
  SmtpSession(const SmtpSession&) = delete;
  SmtpSession& operator=(const SmtpSession&) = delete;
  // Sends message (CRLF lines, without the final "." line). errorText describes a failure.
  SmtpOutcome Send(const SmtpEnvelope& envelope, const std::string& message,
                   const SmtpTimeouts& timeouts, std::string& errorText);

 private:
  void* handle_ = nullptr;
  std::string ehloPath_;  // the EHLO name as the URL's path ("" lets libcurl find it)
  char error_[256] = {0};
};

// The local time as an RFC 5322 date ("Wed, 16 Dec 2026 09:05:00 +0900"), for the Date header.
std::string MailDateNow();

}  // namespace platform
