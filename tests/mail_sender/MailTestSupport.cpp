#include "MailTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

std::string FieldOf(const std::string& text, const std::string& name, const char* end) {
  std::string key = name + ": ";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find(end, pos);
    if (eol == std::string::npos) eol = text.size();
    if (eol == pos) break;  // the empty line ends the headers
    if (text.compare(pos, key.size(), key) == 0) return text.substr(pos + key.size(), eol - pos - key.size());
    pos = eol + std::string(end).size();
  }
  return std::string();
}

}  // namespace

std::string Received::Header(const std::string& name) const { return FieldOf(raw, name, "\r\n"); }
std::string Received::ParsedField(const std::string& name) const {
  return FieldOf(parsed, name, "\n");
}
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

SmtpTestServer::SmtpTestServer() {
  std::string cmd = "/usr/bin/python3 '" + testsupport::SourcePath("tests/mail_sender/smtp_server.py") +
                    "' --out '" + out_.path() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  pipe_ = p;
  if (!p) return;
  // The first line comes once both ports listen: reading it is the whole wait.
  if (std::fscanf(p, "%d %d %d", &pid_, &port_, &silentPort_) != 3) pid_ = -1;
}

SmtpTestServer::~SmtpTestServer() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  if (pipe_) pclose(static_cast<FILE*>(pipe_));
}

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

std::string MembersFixture() {
  return "0001\tyamada\tpw1\tyamada@example.jp\ton\t3\t\t2024/01/01\t\t1\tx\r\n"
         "0002\tsuzuki\tpw2\tsuzuki@example.jp\ton\t3\t\t2024/01/01\t\t1\ty\r\n"
         "0003\tnomail\tpw3\t\ton\t3\t\t2024/01/01\t\t1\t\r\n"
         "0004\tclosed\tpw4\tclosed@example.jp\ton\t3\t\t2024/01/01\t\t0\t\r\n"
         "0005\tbad\tpw5\trefuse@example.jp\ton\t3\t\t2024/01/01\t\t1\t\r\n"
         "0006\tslow\tpw6\tstall@example.jp\ton\t3\t\t2024/01/01\t\t1\t\r\n";
}

void PrepareRun(mail_sender::TressikRun& run, const Install& install) {
  run.programFolder = install.root + "/Home/vk";
  std::string message;
  mail_sender::ReadSystemSetup(run, 1, "Tressik.log", message);
  run.siteUser = "dm";
}

std::string Today() {
  platform::LocalTime t = platform::Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  return buf;
}

}  // namespace mailtest
