// The server tab of the settings window against a real Apache (Debian's apache2-bin): the
// configuration that "ファーンキャッスル　の設定を反映する" writes for roots whose names hold
// characters that the server's patterns give a meaning, each served on a loopback port, and the
// listing of "条件確認".
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Process.h"
#include "settings_tool/window/FormSettei.h"
#include "support/TestSupport.h"

using settings_tool::FormSettei;

namespace {

const char* const kApache = "/usr/sbin/apache2";

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The status of GET path on 127.0.0.1:port; 0 when nothing answers.
int Status(int port, const std::string& path) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int status = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n";
    char buf[64] = {};
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
        recv(fd, buf, sizeof buf - 1, MSG_WAITALL) > 12)
      std::sscanf(buf, "HTTP/%*d.%*d %d", &status);
  }
  close(fd);
  return status;
}

// The server of one configuration, in the foreground of a child, ended with the test.
class Apache {
 public:
  Apache(const std::string& conf, int port) : port_(port) {
    std::string message;
    server_.Start(kApache, {"-X", "-f", conf}, platform::ProcessOptions(), message);
  }
  ~Apache() { server_.Kill(); }
  // Its first answer is the whole wait, bounded.
  bool Answers() {
    const long long deadline = platform::MonotonicMs() + 10000;
    while (server_.Running() && platform::MonotonicMs() < deadline && !Status(port_, "/"))
      poll(nullptr, 0, 20);
    return server_.Running() && Status(port_, "/") != 0;
  }

 private:
  platform::Process server_;
  int port_;
};

// A file that the server's own user can read.
void Put(const std::string& path, const std::string& bytes) {
  testsupport::WriteFile(path, bytes);
  chmod(path.c_str(), 0644);
}

}  // namespace

class ServerTabTest : public QObject {
  Q_OBJECT
 public:
  ServerTabTest() { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

 private:
  testsupport::ScratchDir scratch_{"tallowbrook-server", true};
  testsupport::ScratchDir config_{"tallowbrook-server-config"};

  // An installation at root (CP932 bytes) with one site whose register folders hold files, and a
  // server configuration of the usual shape listening on port, folder/conf/httpd.conf, which
  // SetupX.dat names.
  std::string Arrange(const std::string& folder, const std::string& root, int port) {
    for (const char* d : {"Home/vk", "User/ns0012/Data", "User/ns0012/Entry", "User/ns0012/LOG", "User/ns0012/DB",
                          "User/ns0012/Images"})
      testsupport::MakeDirs(root + "/" + d);
    Put(root + "/Home/index.htm", "<HTML>home</HTML>\r\n");
    Put(root + "/User/ns0012/index.htm", "<HTML>site</HTML>\r\n");
    Put(root + "/User/ns0012/Images/site.css", "body { color: #000000; }\r\n");
    for (const char* f : {"Data/Members.dat", "Entry/Kokuchi.ext", "LOG/Count.log", "DB/Shohin.dat"})
      Put(root + "/User/ns0012/" + f, "not for the web\r\n");
    std::string conf = folder + "/conf/httpd.conf";
    Put(root + "/Home/vk/SetupX.dat", "GROUP_PASS\tsecret\r\nHTTPD_CONF\t" + conf + "\r\n");
    testsupport::MakeDirs(folder + "/conf");
    testsupport::MakeDirs(folder + "/htdocs");
    std::string text;
    for (const char* m : {"mpm_event", "authz_core", "alias", "dir", "mime"})
      text += std::string("LoadModule ") + m + "_module /usr/lib/apache2/modules/mod_" + m + ".so\r\n";
    if (getuid() == 0) text += "User nobody\r\nGroup nogroup\r\n";
    text += "ServerName www.old.jp\r\nListen 127.0.0.1:" + std::to_string(port) + "\r\nPidFile \"" + folder +
            "/apache.pid\"\r\nErrorLog \"" + folder + "/error.log\"\r\nDefaultRuntimeDir \"" + folder +
            "\"\r\nTypesConfig /etc/mime.types\r\n"
            "<Directory />\r\n    AllowOverride None\r\n    Require all denied\r\n</Directory>\r\n"
            "DocumentRoot \"" + folder + "/htdocs\"\r\n<Directory \"" + folder + "/htdocs\">\r\n"
            "    Require all granted\r\n</Directory>\r\nDirectoryIndex index.html\r\n";
    testsupport::WriteFile(conf, text);
    return conf;
  }

  // The window's rewrite of conf for root, as an operator makes it.
  static void Rewrite(FormSettei& w, const std::string& root, const std::string& conf) {
    const QString qroot = QString::fromStdString(platform::Cp932ToUtf8(root));
    w.chooseFolder = [qroot](const QString&) { return qroot; };
    w.findChild<QPushButton*>("Button1")->click();
    auto* combo = w.findChild<QComboBox*>("ComboServer");
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    w.findChild<QLineEdit*>("EditWebConfig")->setText(QString::fromStdString(conf));
    w.findChild<QPushButton*>("BtHannei")->click();
  }

 private slots:
  // Each root is served: the pages answer, every register folder and the programs' files are
  // refused. The servers, one for each root, run side by side.
  void RootsWithPatternCharactersAreServedAndTheirRegistersRefused() {
    QVERIFY2(testsupport::Exists(kApache), "apache2-bin is missing (scripts/setup installs it)");
    chmod(scratch_.path().c_str(), 0755);  // the server's own user reads below it
    struct Served {
      std::string folder, root;
      int port;
      std::unique_ptr<Apache> server;
    };
    std::vector<Served> served;
    for (const char* name : {"suite+1", "suite.1", "suite(1)", "suite[1]", "suite$1", "suite^1", "suite 1",
                             "a*b?c{2}|d", "ソフト[1]+", "all+.()[]$^ x"}) {
      Served s;
      s.folder = scratch_ / ("s" + std::to_string(served.size()));
      s.root = s.folder + "/" + name;
      s.port = FreePort();
      testsupport::MakeDirs(s.folder);
      chmod(s.folder.c_str(), 0755);
      const std::string conf = Arrange(s.folder, s.root, s.port);
      FormSettei w(s.root + "/Home/vk");
      w.show();
      Rewrite(w, s.root, conf);
      QVERIFY2(w.status() == QString::fromUtf8(u8"設定完了 : ") + QString::fromStdString(conf),
               qPrintable(w.status()));
      s.server.reset(new Apache(conf, s.port));
      served.push_back(std::move(s));
    }
    const std::pair<int, const char*> cases[] = {
        {200, "/"},
        {200, "/Usr/ns0012/index.htm"},
        {200, "/Usr/ns0012/Images/site.css"},
        {403, "/Usr/ns0012/Data/Members.dat"},
        {403, "/Usr/ns0012/Data/"},
        {403, "/Usr/ns0012/Entry/Kokuchi.ext"},
        {403, "/Usr/ns0012/LOG/Count.log"},
        {403, "/Usr/ns0012/DB/Shohin.dat"},
        {403, "/vk/SetupX.dat"},
    };
    for (Served& s : served) {
      const QString where = QString::fromStdString(platform::Cp932ToUtf8(s.root));
      QVERIFY2(s.server->Answers(),
               qPrintable(where + ": " + QString::fromStdString(testsupport::ReadFile(s.folder + "/error.log"))));
      for (const auto& c : cases) {
        int got = Status(s.port, c.second);
        QVERIFY2(got == c.first, qPrintable(where + " " + c.second + " answered " + QString::number(got)));
      }
    }
  }

  // "条件確認" gives a ServerAdmin line without an address a TAB and the default address, the
  // setting SERVER_ADMIN when SetupX.dat has one.
  void TheListingGivesServerAdminAnAddress() {
    struct Case {
      const char* setting;  // the SetupX.dat line, or ""
      const char* address;
    };
    const Case cases[] = {{"", "webmaster@localhost"}, {"SERVER_ADMIN\tops@example.jp\r\n", "ops@example.jp"}};
    int n = 0;
    for (const Case& c : cases) {
      const std::string folder = scratch_ / ("listing" + std::to_string(++n));
      const std::string root = folder + "/root";
      const std::string conf = Arrange(folder, root, 18080);
      testsupport::WriteFile(conf, testsupport::ReadFile(conf) + "ServerAdmin root\r\nServerAdmin a@example.jp\r\n");
      testsupport::WriteFile(root + "/Home/vk/SetupX.dat", "HTTPD_CONF\t" + conf + "\r\n" + c.setting);
      FormSettei w(root + "/Home/vk");
      w.show();
      auto* combo = w.findChild<QComboBox*>("ComboServer");
      combo->setCurrentIndex(1);
      emit combo->activated(1);
      w.findChild<QLineEdit*>("EditWebConfig")->setText(QString::fromStdString(conf));
      w.findChild<QPushButton*>("BtJouken")->click();
      const QString info = w.findChild<QPlainTextEdit*>("MemoInfo")->toPlainText() + "\n";
      QVERIFY2(info.contains("\n ServerAdmin root\t" + QString(c.address) + "\n"), qPrintable(info));
      QVERIFY2(info.contains("\n ServerAdmin a@example.jp\n"), qPrintable(info));
    }
  }
};

QTEST_MAIN(ServerTabTest)
#include "ServerTabTest.moc"
