// Helpers of the mail sender's tests: the loopback SMTP server (smtp_server.py under
// /usr/bin/python3 with aiosmtpd), the messages it received, and a scratch installation with a
// member site and a run state pointing at it.
#pragma once
#include <string>
#include <vector>

#include "mail_sender/TressikRun.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

namespace mailtest {

// One message as the server took it.
struct Received {
  std::string envelope;  // MAIL FROM line, then one RCPT a line
  std::string raw;       // the message bytes
  std::string parsed;    // the standard parser's reading, UTF-8
  std::string peer;      // the client's address and port of the connection
  std::string Header(const std::string& name) const;  // raw header value, "" when absent
  std::string ParsedField(const std::string& name) const;
  std::string ParsedBody() const;  // UTF-8
  std::vector<std::string> EnvelopeLines() const;
};

class SmtpTestServer {
 public:
  SmtpTestServer();
  ~SmtpTestServer();
  int port() const { return port_; }
  int silentPort() const { return silentPort_; }
  const std::string& folder() const { return out_.path(); }
  // Messages received so far, in order.
  std::vector<Received> Messages() const;

 private:
  testsupport::ScratchDir out_{"smtp-out"};
  platform::Process server_;  // ended when the server object goes, on every path
  int port_ = 0, silentPort_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

// A scratch installation for Tressik: Tressik linked into Home/vk, SetupX.dat with the SMTP port
// and a one-second SMTP timeout, and the member register of the site dm.
struct Install {
  testsupport::ScratchDir dir{"tressik"};
  std::string root;
  explicit Install(int smtpPort, const std::string& extraSetup = std::string());
  std::string Data(const std::string& file) const { return root + "/User/dm/Data/" + file; }
  std::string Tmp(const std::string& file) const { return root + "/tmp/" + file; }
  std::string Program() const { return root + "/Home/vk/Tressik"; }
};

// The member register used by the tests (CP932, CRLF).
std::string MembersFixture();

// A run state for in-process tests, with the settings of an installation read.
void PrepareRun(mail_sender::TressikRun& run, const Install& install);

// Today's date as "yyyymmdd".
std::string Today();

}  // namespace mailtest
