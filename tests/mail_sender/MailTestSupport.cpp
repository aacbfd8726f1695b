/*
 * Builds the fixtures for the mail sender tests. SmtpTestServer runs smtp_server.py as a child
 * process, learns its pid and two ports from the first line it prints, and reads back the four
 * numbered files the server writes for each message. ClosedPort finds a loopback port with no
 * listener. Install lays out a scratch installation with an SMTP port in SetupX.dat and a fixed
 * member register. PrepareRun then fills a TressikRun from that installation, so an Install must
 * exist before any run is prepared.
 */
#include "MailTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "mail_sender/MailMain.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"

namespace mailtest {
namespace {

// How long the constructor waits for the server's first line before giving up.
constexpr long long kStartLimitMs = 30000;
constexpr unsigned kStopGraceMs = 5000;

// Scans lines split by end and stops at the first empty line, so only the header block is
// searched. It returns the text after "name: " on the first line that starts with it, or "" if no
// line does. For example, with "A: 1\r\n\r\nA: 2", the name "A" gives "1". The match is
// case-sensitive, and the ": " in the key keeps "To" from matching "Tox: ".
std::string FieldOf(const std::string& text, const std::string& name, const char* end) {
  std::string key = name + ": ";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find(end, pos);
    if (eol == std::string::npos) eol = text.size();
    if (eol == pos) break;  // the empty line ends the headers
    if (text.compare(pos, key.size(), key) == 0) return text.substr(pos + key.size(), eol - pos - key.size());
    // Skips the whole separator, which is two bytes for "\r\n" and one for "\n".
    pos = eol + std::string(end).size();
  }
  return std::string();
}

}  // namespace

// The raw message separates lines with CRLF, while the parser's text uses LF.
std::string Received::Header(const std::string& name) const { return FieldOf(raw, name, "\r\n"); }
std::string Received::ParsedField(const std::string& name) const {
  return FieldOf(parsed, name, "\n");
}
// The body is everything after the first "\n\n"; if there is no blank line, the result is empty.
std::string Received::ParsedBody() const {
  size_t pos = parsed.find("\n\n");
  return pos == std::string::npos ? std::string() : parsed.substr(pos + 2);
}
std::vector<std::string> Received::EnvelopeLines() const {
  std::vector<std::string> out;
  std::istringstream in(envelope);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// If the pipe can't be made, the ports stay 0, and that is what the tests see.
SmtpTestServer::SmtpTestServer() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  platform::ProcessOptions options;
  options.stdoutFd = fds[1];
  std::string message;
  bool started = server_.Start("/usr/bin/python3",
                               {testsupport::SourcePath("tests/mail_sender/smtp_server.py"), "--out", out_.path()},
                               options, message);
  // The parent closes its write end, so read returns 0 once the child closes or exits. A server
  // that dies before printing ends the loop instead of leaving it blocked.
  close(fds[1]);
  // The first line comes once both ports listen: reading it is the whole wait, bounded.
  std::string line;
  const long long deadline = platform::MonotonicMs() + kStartLimitMs;
  while (started && line.find('\n') == std::string::npos) {
    long long left = deadline - platform::MonotonicMs();
    pollfd p{fds[0], POLLIN, 0};
    // poll waits at most for the time left until the deadline. A timeout, an error or an empty
    // read ends the loop with whatever text arrived.
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int pid = 0;
  // The first line must be "pid port silentPort". If it fails to parse, the server is killed and
  // both ports are set to 0.
  if (std::sscanf(line.c_str(), "%d %d %d", &pid, &port_, &silentPort_) != 3) {
    std::fprintf(stderr, "SMTP test server did not start: %s%s\n", message.c_str(), line.c_str());
    server_.Kill();
    port_ = silentPort_ = 0;
  }
}

SmtpTestServer::~SmtpTestServer() { server_.Kill(); }

std::vector<Received> SmtpTestServer::Messages() const {
  std::vector<Received> out;
  for (int n = 1;; ++n) {
    char base[32];
    std::snprintf(base, sizeof base, "/%04d", n);
    std::string b = out_.path() + base;
    if (!testsupport::Exists(b + ".env")) break;
    Received r;
    r.envelope = testsupport::ReadFile(b + ".env");
    r.raw = testsupport::ReadFile(b + ".eml");
    r.parsed = testsupport::ReadFile(b + ".txt");
    r.peer = testsupport::ReadFile(b + ".peer");
    out.push_back(r);
  }
  return out;
}

// Binding to port 0 makes the system choose a free loopback port. getsockname reads that port
// back, and the socket is closed before the port is returned.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);  // nothing listens there now
  return ntohs(a.sin_port);
}

// Later lines in SetupX.dat override earlier ones, so appending is enough. Members.dat is replaced
// by the fixture every time.
Install::Install(int smtpPort, const std::string& extraSetup) {
  root = testsupport::MakeInstallation(dir);
  testsupport::InstallPrograms(root);
  std::string setup = root + "/Home/vk/SetupX.dat";
  std::string bytes = testsupport::ReadFile(setup);
  // A timeout that a loaded test machine never reaches by accident; the tests of a stalled
  // server set a short one of their own (a later line of a key wins).
  bytes += "SMTP_PORT\t" + std::to_string(smtpPort) + "\r\nSMTP_TIMEOUT\t20\r\n" + extraSetup;
  testsupport::WriteFile(setup, bytes);
  testsupport::WriteFile(Data("Members.dat"), MembersFixture());
  // Each test writes the site's operation options it needs.
  platform::RemoveFile(Data("MbSite.dat"));
}

// Six rows in the register layout, each with a different trait: 0003 has an empty address field,
// and 0004 has 0 in its tenth field where the others have 1.
std::string MembersFixture() {
  return "0001\tyamada\tpw1\tyamada@example.jp\ton\t3\t\t2024/01/01\t\t1\tx\r\n"
         "0002\tsuzuki\tpw2\tsuzuki@example.jp\ton\t3\t\t2024/01/01\t\t1\ty\r\n"
         "0003\tnomail\tpw3\t\ton\t3\t\t2024/01/01\t\t1\t\r\n"
         "0004\tclosed\tpw4\tclosed@example.jp\ton\t3\t\t2024/01/01\t\t0\t\r\n"
         "0005\tbad\tpw5\trefuse@example.jp\ton\t3\t\t2024/01/01\t\t1\t\r\n"
         "0006\tslow\tpw6\tstall@example.jp\ton\t3\t\t2024/01/01\t\t1\t\r\n";
}

// programFolder points at Home/vk, where Install wrote SetupX.dat, and it must be set before
// ReadSystemSetup is called. siteUser is set afterwards to the site Install populated.
void PrepareRun(mail_sender::TressikRun& run, const Install& install) {
  run.programFolder = install.root + "/Home/vk";
  std::string message;
  mail_sender::ReadSystemSetup(run, 1, "Tressik.log", message);
  run.siteUser = "dm";
}

// Zero-padded year, month and day with no separators, eight characters in all.
std::string Today() {
  platform::LocalTime t = platform::Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  return buf;
}

}  // namespace mailtest
