// The settings window on the offscreen platform: its tabs and controls, the maintenance keys, a
// save from the window into a scratch installation, the log window, and a glyph in the font in
// use for every character of every text the windows show.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/FaultSeam.h"
#include "platform/settings/ProtectedValue.h"
#include "platform/settings/SettingsStore.h"
#include "settings_tool/SetupSave.h"
#include "settings_tool/window/FormMemo.h"
#include "settings_tool/window/FormSettei.h"
#include "support/TestSupport.h"

using settings_tool::FormSettei;

// QTest runs the private slots in order on this one instance. Every slot therefore shares the
// installation and per-user store that the constructor prepares. Slots that depend on stored
// passwords set them first through StorePasswords.
class FormSetteiTest : public QObject {
  Q_OBJECT
 public:
  FormSetteiTest() {
    // This is set before any window opens, so OpenUserSettings puts the per-user store under
    // config_. ALongSaveMessageShowsWholeAtTheWindowsSize redirects it and then restores this
    // path.
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    root_ = testsupport::MakeInstallation(scratch_);
    testsupport::InstallPrograms(root_);
    // QTEST_MAIN creates qApp before this constructor runs. The font and translation installed
    // here are what the glyph and dialog checks rely on.
    settings_tool::UseJapaneseFont(*qApp);
    settings_tool::UseJapaneseTranslation(*qApp);
  }

 private:
  // scratch_ holds the installation and any other files a slot makes; config_ holds the per-user
  // store.
  testsupport::ScratchDir scratch_{"tallowbrook-window"};
  testsupport::ScratchDir config_{"tallowbrook-config"};
  std::string root_;

  // The folder holding the programs and SetupX.dat; every window in these tests is opened on it.
  std::string Vk() const { return root_ + "/Home/vk"; }
  // With visibleOnly false, hidden tabs are listed too; the glyph check uses this so that
  // maintenance-only tab titles are covered.
  static QStringList TabTexts(QTabWidget* t, bool visibleOnly) {
    QStringList out;
    for (int i = 0; i < t->count(); ++i)
      if (!visibleOnly || t->isTabVisible(i)) out << t->tabText(i);
    return out;
  }
  // keyClick sends the press and release straight to EditSysRoot, so the window's response to the
  // maintenance keys is tested through that box whatever has focus.
  static void Key(FormSettei& w, int key) {
    QTest::keyClick(w.findChild<QLineEdit*>("EditSysRoot"), Qt::Key(key));
  }
  // The order key1, key2, key1 is the one MaintenanceKeys shows turning on the five-tab mode.
  // There, a leading key2 is ignored.
  static void Maintenance(FormSettei& w) {
    for (int key : {settings_tool::kMaintenanceKey1, settings_tool::kMaintenanceKey2, settings_tool::kMaintenanceKey1})
      Key(w, key);
  }
  static QString U(const char* utf8) { return QString::fromUtf8(utf8); }
  // A new store handle is opened on each call and nothing is cached, so each read sees what was
  // last saved.
  std::unique_ptr<platform::SettingsStore> Store() const {
    return platform::OpenUserSettings(settings_tool::kStoreFolder, settings_tool::kStoreName);
  }
  // The per-user passwords as a test leaves them: set as given (nullptr: removed).
  void StorePasswords(const char* kanri, const char* shinki, const char* group = nullptr) {
    auto store = Store();
    const std::pair<const char*, const char*> values[] = {
        {"fmFerncastle.KanriPass", kanri}, {"fmFerncastle.ShinkiPass", shinki}, {"fmFerncastle.GroupPass", group}};
    // Each key is removed before any write, so a nullptr value leaves the key absent rather than
    // keeping an older value.
    for (const auto& v : values) {
      store->Remove("Setting", v.first);
      if (v.second) store->Write("Setting", v.first, v.second);
    }
    std::string message;
    // On failure, QVERIFY2 returns from this helper and marks the test failed, but the calling
    // slot carries on.
    QVERIFY2(store->Save(message), message.c_str());
  }
  // The files a save writes, as they are now.
  std::vector<std::string> Written() const {
    std::vector<std::string> out;
    // Comparing this vector before and after a click shows whether a refused save changed any of
    // the four data files or the per-user store.
    for (const std::string& f : {Vk() + "/SetupX.dat", root_ + "/User/dm/Data/Members.dat",
                                 root_ + "/User/dm/Data/NSDATA.dat", root_ + "/User/dm/Data/KanriBK.dat",
                                 Store()->Location()})
      out.push_back(testsupport::ReadFile(f));
    return out;
  }
  // Runs check on the modal dialog that action opens, then closes it.
  static void WithDialog(const std::function<void()>& action, const std::function<void(QDialog*)>& check) {
    bool seen = false;
    // A zero-delay timer runs only once an event loop spins, which here is the modal dialog's own
    // loop started by action. If no modal dialog is active, seen stays false and the QVERIFY below
    // fails.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      seen = true;
      check(dialog);
      // Rejecting ends the dialog's loop, so action returns and the test goes on.
      dialog->reject();
    });
    action();
    QVERIFY(seen);
  }
  // Centred by the program itself (an explicit position, which the platform keeps also where no
  // window manager places windows).
  static void ExpectCentredOn(QWidget* window, QWidget* owner) {
    // Qt sets WA_Moved only after an explicit move or setGeometry, so this shows the position was
    // chosen by the program.
    QVERIFY(window->testAttribute(Qt::WA_Moved));
    QPoint want = owner->frameGeometry().center(), got = window->frameGeometry().center();
    // Up to two pixels of Manhattan distance are allowed for rounding. For example, an owner
    // centre of 640,400 and a dialog centre of 639,401 differ by 2 and pass.
    QVERIFY2((want - got).manhattanLength() <= 2,
             qPrintable(QString("at %1,%2, not %3,%4").arg(got.x()).arg(got.y()).arg(want.x()).arg(want.y())));
  }
  // Centred on the screen as CenterWindow places it, and wholly on it.
  static void ExpectCentredOnScreen(QWidget* window) {
    QVERIFY(window->testAttribute(Qt::WA_Moved));
    const QRect screen = window->screen()->geometry(), frame = window->frameGeometry();
    // For example, on a 1280x800 screen a 600x400 frame is wanted at 340,200.
    const QPoint want(screen.x() + (screen.width() - frame.width()) / 2,
                      screen.y() + (screen.height() - frame.height()) / 2);
    QVERIFY2(frame.topLeft() == want, qPrintable(QString("at %1,%2, not %3,%4 on a %5x%6 screen")
                                                     .arg(frame.x()).arg(frame.y()).arg(want.x())
                                                     .arg(want.y()).arg(screen.width()).arg(screen.height())));
    // When the frame is wider or taller than the screen, want goes negative and this check fails.
    QVERIFY(screen.contains(frame));
  }

 private slots:
  void TabsControlsAndDefaults() {
    FormSettei w(Vk());
    w.show();
    // The title is compared with its trailing full-width space, so the Japanese translation must
    // be in use.
    QCOMPARE(w.windowTitle(), QString::fromUtf8(u8"ファーンキャッスル　設定画面　"));
    // Without maintenance mode only these three tabs are visible; MaintenanceKeys expects five
    // once the mode is on.
    QCOMPARE(TabTexts(w.pages(), true),
             (QStringList{QString::fromUtf8(u8"システム"), QString::fromUtf8(u8"サイトの設定"),
                          QString::fromUtf8(u8"HTTPサーバー")}));
    // The starting values come from the scratch installation and the program folder the window was
    // opened on.
    QCOMPARE(w.findChild<QLineEdit*>("EditSysRoot")->text(), QString::fromStdString(root_));
    QCOMPARE(w.findChild<QLineEdit*>("EditBin")->text(), QString::fromStdString(root_ + "/Home/vk"));
    QCOMPARE(w.findChild<QLineEdit*>("EditHTML")->text(), QString("index.htm"));
    QCOMPARE(w.findChild<QLineEdit*>("EditSite")->text(), QString("NS"));
    QCOMPARE(w.findChild<QLineEdit*>("EditStartURL")->text(), QString("http://localhost/Usr/NS/"));
    for (const char* name : {"EditKanriPass", "EditGroupPass", "EditShinkiPass"})
      QCOMPARE(w.findChild<QLineEdit*>(name)->echoMode(), QLineEdit::Password);
    // EditGroup and BtJouken start disabled; selecting server entry 1 enables BtJouken.
    QVERIFY(!w.findChild<QLineEdit*>("EditGroup")->isEnabled());
    QVERIFY(!w.findChild<QPushButton*>("BtJouken")->isEnabled());
    w.ComboServerSelect(1);
    QVERIFY(w.findChild<QPushButton*>("BtJouken")->isEnabled());
    auto* ck = w.findChild<QCheckBox*>("CkIP");
    // isVisible needs the window shown. MemoKanri becomes visible only once CkIP is checked.
    QVERIFY(!w.findChild<QPlainTextEdit*>("MemoKanri")->isVisible());
    ck->setChecked(true);
    QVERIFY(w.findChild<QPlainTextEdit*>("MemoKanri")->isVisible());
    // The group password follows what is typed as the administrator password.
    QTest::keyClicks(w.findChild<QLineEdit*>("EditKanriPass"), "z");
    QVERIFY(w.findChild<QLineEdit*>("EditGroupPass")->text().endsWith("z"));
  }

  void MaintenanceKeys() {
    FormSettei w(Vk());
    w.show();
    Key(w, settings_tool::kMaintenanceKey2);  // the second key first does nothing
    Key(w, settings_tool::kMaintenanceKey1);
    // Only "fewer than five" is checked, so the test does not depend on how many tabs show before
    // maintenance.
    QVERIFY(TabTexts(w.pages(), true).size() < 5);  // no maintenance yet
    Key(w, settings_tool::kMaintenanceKey2);
    Key(w, settings_tool::kMaintenanceKey1);
    QCOMPARE(TabTexts(w.pages(), true).size(), 5);
    QVERIFY(!w.findChild<QPushButton*>("BtSite")->isHidden());
    QVERIFY(w.findChild<QLineEdit*>("EditSite")->isEnabled());
    // The save button is hidden on page 3 and shown again on page 0, so its visibility follows the
    // current page.
    w.pages()->setCurrentIndex(3);
    QVERIFY(!w.findChild<QPushButton*>("BtSetteiHozon")->isVisible());
    w.pages()->setCurrentIndex(0);
    QVERIFY(w.findChild<QPushButton*>("BtSetteiHozon")->isVisible());
  }

  void SaveFromTheWindow() {
    FormSettei w(Vk());
    w.show();
    w.findChild<QLineEdit*>("EditKanriPass")->setText("pw-window1");
    w.findChild<QLineEdit*>("EditGroupPass")->setText("pw-window2");
    w.findChild<QLineEdit*>("EditHost")->setText("www.example.jp");
    w.findChild<QPushButton*>("BtSetteiHozon")->click();
    QCOMPARE(w.status(), QString::fromUtf8(u8"設定保存完了"));
    std::string setup = testsupport::ReadFile(Vk() + "/SetupX.dat");
    // SetupX.dat is written as tab-separated lines ending in CRLF. The SMTP_HOST line shows that a
    // value the window did not change is written too.
    QVERIFY(setup.find("HOST\twww.example.jp\r\n") != std::string::npos);
    QVERIFY(setup.find("SMTP_HOST\t127.0.0.1\r\n") != std::string::npos);
    // The administrator password is written to Members.dat between tabs.
    QVERIFY(testsupport::ReadFile(root_ + "/User/dm/Data/Members.dat").find("\tpw-window1\t") != std::string::npos);
    QString log = w.memo()->findChild<QPlainTextEdit*>("MemoLog")->toPlainText();
    // The log names the save step but holds neither typed password.
    QVERIFY(log.contains(".SetteiHozon"));
    QVERIFY(!log.contains("pw-window1"));
    QVERIFY(!log.contains("pw-window2"));
    w.close();
    // The values come back in a new window.
    FormSettei again(Vk());
    // A second window reads both passwords back, so they outlived the first window's close.
    QCOMPARE(again.findChild<QLineEdit*>("EditKanriPass")->text(), QString("pw-window1"));
    QCOMPARE(again.findChild<QLineEdit*>("EditGroupPass")->text(), QString("pw-window2"));
  }

  // A save that cannot write the per-user store says so at length (the path, why, what to do):
  // the status line wraps it, and it shows whole at the window's own size. So does the longest
  // of these, the web server's user's, whose store and settings file both fail.
  void ALongSaveMessageShowsWholeAtTheWindowsSize() {
    // A plain file stands where a folder is needed, so no store can be created beneath it and the
    // store's save fails.
    const std::string blocked = scratch_ / "not-a-folder";
    QVERIFY(testsupport::WriteFile(blocked, "x"));
    setenv("XDG_CONFIG_HOME", (blocked + "/config").c_str(), 1);
    FormSettei w(Vk());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The size is taken before the click, to show that the failure message does not resize the
    // window.
    const QSize size = w.size();
    // The room for the message keeps the window within the README's virtual display (1280x800).
    QVERIFY2(w.frameGeometry().width() <= 1280 && w.frameGeometry().height() <= 800,
             qPrintable(QString("%1x%2").arg(w.frameGeometry().width()).arg(w.frameGeometry().height())));
    w.findChild<QLineEdit*>("EditKanriPass")->setText("pw-window1");
    w.findChild<QLineEdit*>("EditGroupPass")->setText("pw-window2");
    w.findChild<QPushButton*>("BtSetteiHozon")->click();
    // The variable is restored straight after the click, so that later slots open their store
    // under config_ again.
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    QVERIFY2(w.status().startsWith(U(u8"設定保存失敗:")) && w.status().endsWith(U(u8"にして実行してください")),
             qPrintable(w.status()));
    auto* line = w.findChild<QLabel*>("StatusLine");
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->text(), w.status());
    // A fixed message of the longest kind, with two failures joined by a newline, is measured
    // against the same status line as the real one.
    const QString owner = U(u8"設定保存失敗:/var/www/.config/SoftWare/ZEK/Quorvane.ini (Cannot Create : "
                            u8"/var/www/.config/SoftWare/ZEK)。www-data は自分の設定を保存できません（保存先のフォルダに"
                            u8"書けません）。www-data が書けるフォルダを HOME か XDG_CONFIG_HOME にして実行してください\n"
                            u8"設定保存失敗:/srv/suite/Home/vk/SetupX.dat。/srv/suite/Home/vk/SetupX.dat は root の"
                            u8"ファイルで、www-data には書けません。設定ファイルの保存は root で実行してください");
    for (const QString& text : {line->text(), owner}) {
      QLabel same(text);
      same.setFont(line->font());
      same.setWordWrap(true);
      // With word wrap, heightForWidth gives the height the text needs at the label's inner width.
      // If that is more than the label has, part of the message would be cut off.
      const int needed = same.heightForWidth(line->contentsRect().width());
      QVERIFY2(needed <= line->contentsRect().height(),
               qPrintable(QString("%1 px needed, %2 px there: %3").arg(needed).arg(line->contentsRect().height()).arg(text)));
    }
    // The line lies wholly inside the window, which kept its size.
    QCOMPARE(w.size(), size);
    // mapTo gives the label's top-left corner in window coordinates, so its rectangle can be
    // checked against the window's.
    const QRect inWindow(line->mapTo(&w, QPoint(0, 0)), line->size());
    QVERIFY2(w.rect().contains(inWindow), qPrintable(QString("%1,%2 %3x%4 in %5x%6").arg(inWindow.x()).arg(inWindow.y())
                                                         .arg(inWindow.width()).arg(inWindow.height()).arg(w.width()).arg(w.height())));
  }

  // A site that would get a published default password is refused: the status line and the log
  // window name the settings, and nothing of the site is written.
  void ASiteWithAPublishedPasswordIsRefused() {
    // Both stored passwords are removed and only the administrator password is typed. The refusal
    // then lists the four settings still at their defaults.
    StorePasswords(nullptr, nullptr);
    FormSettei w(Vk());
    w.show();
    Maintenance(w);
    w.findChild<QLineEdit*>("EditSite")->setText("ns0061");
    w.findChild<QLineEdit*>("EditKanriPass")->setText("pw-window1");
    // MkSite.dat is read before the click so its bytes can be compared afterwards.
    const std::string before = testsupport::ReadFile(root_ + "/User/dm/Data/MkSite.dat");
    w.findChild<QPushButton*>("BtSite")->click();
    const QString refusal = U(u8"サイト作成中止: 公開されている既定のパスワードのままです: GROUP_PASS, MEMBER_PASS, "
                              u8"MENU_GROUP_PASS, INVITE_PASS");
    QCOMPARE(w.status(), refusal);
    QVERIFY(w.memo()->findChild<QPlainTextEdit*>("MemoLog")->toPlainText().contains(refusal));
    // Neither the site's folder nor its data file may exist after the refusal.
    QVERIFY(!testsupport::Exists(root_ + "/User/ns0061"));
    QVERIFY(!testsupport::Exists(root_ + "/User/dm/Data/ns0061NsData.dat"));
    QCOMPARE(testsupport::ReadFile(root_ + "/User/dm/Data/MkSite.dat"), before);
  }

  // Passwords stored in clear by an earlier installation reach the registers unchanged and are
  // sealed by the save.
  void ClearStoredPasswordsAreKept() {
    // StorePasswords writes these values as given, without sealing them.
    StorePasswords("やまだpass01", "招待pass02");
    {
      FormSettei w(Vk());
      w.show();
      QCOMPARE(w.findChild<QLineEdit*>("EditKanriPass")->text(), U(u8"やまだpass01"));
      QCOMPARE(w.findChild<QLineEdit*>("EditShinkiPass")->text(), U(u8"招待pass02"));
      // Setting an ID gives Members.dat a row in which the ID and the password sit next to each
      // other.
      w.findChild<QLineEdit*>("EditKanriID")->setText(U(u8"山田"));
      w.findChild<QPushButton*>("BtSetteiHozon")->click();
      QCOMPARE(w.status(), U(u8"設定保存完了"));
      w.close();
    }
    QVERIFY(testsupport::ReadFile(root_ + "/User/dm/Data/Members.dat").find("\t山田\tやまだpass01\t") != std::string::npos);
    // NSDATA's invite line must carry the invite password, not the administrator's.
    QVERIFY(testsupport::ReadFile(root_ + "/User/dm/Data/NSDATA.dat").find("新規入会\tやまだpass01") == std::string::npos);
    QVERIFY(testsupport::ReadFile(root_ + "/User/dm/Data/NSDATA.dat").find("新規入会\t招待pass02\r\n") != std::string::npos);
    std::string ini = testsupport::ReadFile(Store()->Location());
    // After the save, neither password's readable tail appears in the store file, so only sealed
    // forms remain.
    QVERIFY(ini.find("pass01") == std::string::npos && ini.find("pass02") == std::string::npos);
    // The sealed value still opens in a new window and fills the box.
    FormSettei again(Vk());
    QCOMPARE(again.findChild<QLineEdit*>("EditKanriPass")->text(), U(u8"やまだpass01"));
  }

  // A stored password that does not open (sealed under another key) is reported at the start in
  // the status line and the log; no save goes through, and no register changes, until it is
  // typed again.
  void AnUnopenedPasswordIsReportedAndStopsTheSave() {
    std::string foreign, message;
    // The value is sealed with a different key file, so the window's own key cannot open it.
    QVERIFY(platform::ProtectValue("lost", foreign, message, scratch_ / "other.key"));
    StorePasswords(foreign.c_str(), "招待pass02");
    // The snapshot is taken before the window opens, so any write made at start-up would also be
    // caught.
    const std::vector<std::string> before = Written();
    FormSettei w(Vk());
    w.show();
    const QString report = U(u8"保存されたパスワードを開けません（入力し直してください）: サイト管理者のパスワード");
    QCOMPARE(w.status(), report);
    QVERIFY(w.memo()->findChild<QPlainTextEdit*>("MemoLog")->toPlainText().contains(report));
    // A password that does not open leaves its box empty instead of showing the sealed text.
    QCOMPARE(w.findChild<QLineEdit*>("EditKanriPass")->text(), QString());
    w.findChild<QPushButton*>("BtSetteiHozon")->click();
    // Clicking save leaves the same report in place and writes nothing.
    QCOMPARE(w.status(), report);
    QVERIFY(Written() == before);
    QTest::keyClicks(w.findChild<QLineEdit*>("EditKanriPass"), "newpass03");
    w.findChild<QPushButton*>("BtSetteiHozon")->click();
    QCOMPARE(w.status(), U(u8"設定保存完了"));
    QVERIFY(testsupport::ReadFile(root_ + "/User/dm/Data/Members.dat").find("\tnewpass03\t") != std::string::npos);
  }

  // A value that Shift-JIS cannot hold is refused, naming its box, and nothing is written.
  void ValuesShiftJisCannotHoldAreRefused() {
    StorePasswords("pw-window1", "pw-window3");
    struct Case {
      const char* box;
      const char* value;
      const char* caption;
    };
    // Each value mixes characters Shift-JIS can hold with at least one it cannot, such as an emoji
    // or a character outside the Basic Multilingual Plane.
    const Case cases[] = {
        {"EditKanriPass", u8"pass😀𠮷", u8"サイト管理者のパスワード"},
        {"EditShinkiPass", u8"𠮷", u8"招待メールのパスワード"},
        {"EditSiteName", u8"サイト😀", u8"名称"},
        {"EditHost", u8"www.ex😀.jp", "Host"},
        {"MemoKanri", u8"127.0.0.1\n😀", u8"IPアドレス、ドメインの限定"},
    };
    for (const Case& c : cases) {
      // A new window per case keeps a refused value in one box from affecting the next case.
      FormSettei w(Vk());
      w.show();
      const std::vector<std::string> before = Written();
      // For a given name only one of the two casts succeeds, so one case table serves both line
      // edits and MemoKanri.
      if (auto* e = w.findChild<QLineEdit*>(c.box)) e->setText(U(c.value));
      if (auto* m = w.findChild<QPlainTextEdit*>(c.box)) m->setPlainText(U(c.value));
      w.findChild<QPushButton*>("BtSetteiHozon")->click();
      QCOMPARE(w.status(), U(u8"Shift-JIS で表せない文字があるため保存しません: ") + U(c.caption));
      QVERIFY2(Written() == before, c.box);
      // The log does not echo the refused value.
      QVERIFY(!w.memo()->findChild<QPlainTextEdit*>("MemoLog")->toPlainText().contains(U(c.value)));
    }
    // Closing with such a site name keeps nothing of the window.
    {
      FormSettei w(Vk());
      w.show();
      // The store file is read before typing, so the effect of the close can be compared.
      const std::string ini = testsupport::ReadFile(Store()->Location());
      w.findChild<QLineEdit*>("EditSiteName")->setText(U(u8"サイト😀"));
      w.close();
      QVERIFY(testsupport::ReadFile(Store()->Location()) == ini);
    }
    // Characters of CP932 beyond JIS X 0208 are held.
    FormSettei w(Vk());
    w.show();
    w.findChild<QLineEdit*>("EditSiteName")->setText(U(u8"髙橋①～"));
    w.findChild<QPushButton*>("BtSetteiHozon")->click();
    QCOMPARE(w.status(), U(u8"設定保存完了"));
  }

  // Every control of every tab is at least one text line high, inside its page, and overlaps no
  // other, with and without maintenance mode and with the address list shown.
  void EveryControlHasRoomInEveryMode() {
    FormSettei w(Vk());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The smallest size the window must keep in every mode: 560 wide and 520 high.
    const QSize design(560, 520);
    for (int mode = 0; mode < 3; ++mode) {
      if (mode == 1) Maintenance(w);
      if (mode == 2) w.findChild<QCheckBox*>("CkIP")->setChecked(true);
      QVERIFY(w.width() >= design.width() && w.height() >= design.height());
      // Minimum, maximum and actual width are equal, so growing to make room has not made the
      // window resizable.
      QVERIFY(w.width() == w.minimumWidth() && w.width() == w.maximumWidth());  // still one fixed size
      for (int i = 0; i < w.pages()->count(); ++i) {
        if (!w.pages()->isTabVisible(i)) continue;
        w.pages()->setCurrentIndex(i);
        // Processing events lets the new page lay itself out before geometry is read.
        QApplication::processEvents();
        QWidget* page = w.pages()->widget(i);
        const QString where = QString("mode %1, tab %2").arg(mode).arg(w.pages()->tabText(i));
        QList<QWidget*> controls;
        for (QWidget* c : page->findChildren<QWidget*>()) {
          // Only these widget kinds count as controls. The internal children of a combo box are
          // left out by the parent check.
          bool control = qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QAbstractButton*>(c) ||
                         qobject_cast<QPlainTextEdit*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QListWidget*>(c);
          if (control && c->isVisibleTo(page) && c->parentWidget() && !qobject_cast<QComboBox*>(c->parentWidget()))
            controls << c;
        }
        QVERIFY2(!controls.isEmpty(), qPrintable(where));
        for (QWidget* c : controls) {
          const QRect r(c->mapTo(page, QPoint(0, 0)), c->size());
          const QString name = where + ": " + c->metaObject()->className() + " " + c->objectName();
          // Every control must be at least as tall as one line of its own font.
          QVERIFY2(c->height() >= QFontMetrics(c->font()).height(), qPrintable(name + " " + QString::number(c->height())));
          QVERIFY2(page->rect().contains(r), qPrintable(name + " outside its page"));
          for (QWidget* d : controls) {
            const QRect o(d->mapTo(page, QPoint(0, 0)), d->size());
            // Every pair is compared both ways; a control is skipped only when compared with
            // itself.
            QVERIFY2(c == d || !r.intersects(o), qPrintable(name + " overlaps " + d->objectName()));
          }
        }
      }
    }
  }

  // The standard dialogs speak Japanese (Qt's own translation); the folder picker opens centred
  // on the screen, wherever the window stands (in a corner its centre would put the picker
  // partly off the screen), the question centred on the window.
  void DialogsSpeakJapaneseAndOpenCentred() {
    FormSettei w(Vk());
    // Placing the window in the corner means a picker centred on the window would stick out. The
    // screen.contains check in ExpectCentredOnScreen would catch that.
    w.move(0, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    WithDialog([&] { w.findChild<QPushButton*>("Button1")->click(); },
               [&](QDialog* dialog) {
                 QVERIFY(qobject_cast<QFileDialog*>(dialog));
                 QCOMPARE(dialog->windowTitle(), U(u8"フォルダを選択してください"));
                 // lookInLabel is an object name inside Qt's own file dialog, so this needs the
                 // non-native dialog and Qt's translation.
                 QCOMPARE(dialog->findChild<QLabel*>("lookInLabel")->text(), U(u8"アドレス:"));
                 QCOMPARE(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(),
                          U(u8"キャンセル"));
                 ExpectCentredOnScreen(dialog);
               });
    WithDialog([&] { w.confirm(U(u8"サイトが存在します（上書しますか？）")); },
               [&](QDialog* dialog) {
                 auto* box = qobject_cast<QMessageBox*>(dialog);
                 QVERIFY(box);
                 QCOMPARE(box->button(QMessageBox::Cancel)->text(), U(u8"キャンセル"));
                 ExpectCentredOn(dialog, &w);
               });
  }

  // Root's window over an installation of another user's: the save, a site and the log window's
  // file are made by the owner's children, whose traces come back into the log window.
  void AsRootItWorksBelowTheRootAsTheOwner() {
    // QSKIP marks the slot skipped and returns at once when not running as root.
    if (geteuid() != 0) QSKIP("needs root: an installation of another user's");
    testsupport::ScratchDir dir("tallowbrook-owner", true);  // others may enter it
    const std::string root = testsupport::MakeInstallation(dir), vk = root + "/Home/vk";
    testsupport::InstallPrograms(root);
    testsupport::WriteFile(vk + "/SetupX.dat", testsupport::ReadFile(vk + "/SetupX.dat") +
                                                   "GROUP_PASS\tpw-general7\r\nMEMBER_PASS\tpw-member7\r\n");
    // These trees are given uid 40001 and gid 40011. lchown changes symbolic links themselves, not
    // their targets.
    for (const char* kept : {"User", "Log", "tmp", "Home/vk/wcount"}) {
      const std::string top = root + "/" + kept;
      QCOMPARE(lchown(top.c_str(), 40001, 40011), 0);
      for (const auto& e : std::filesystem::recursive_directory_iterator(top))
        QCOMPARE(lchown(e.path().c_str(), 40001, 40011), 0);
    }
    // SetupX.dat stays owned by root, and its group is set to 40011.
    QCOMPARE(chown((vk + "/SetupX.dat").c_str(), 0, 40011), 0);  // readable by the owner's group
    // ownerOf returns -1 when lstat fails, so a missing file fails the comparisons below instead
    // of matching.
    auto ownerOf = [](const std::string& path) {
      struct stat st {};
      return lstat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1L;
    };
    FormSettei w(vk);
    w.show();
    w.findChild<QLineEdit*>("EditKanriPass")->setText("pw-window7");
    w.findChild<QLineEdit*>("EditGroupPass")->setText("pw-window8");
    w.findChild<QLineEdit*>("EditShinkiPass")->setText("pw-window9");
    w.findChild<QPushButton*>("BtSetteiHozon")->click();
    QCOMPARE(w.status(), U(u8"設定保存完了"));
    const std::string members = root + "/User/dm/Data/Members.dat";
    QVERIFY(testsupport::ReadFile(members).find("\tpw-window7\t") != std::string::npos);
    QCOMPARE(ownerOf(members), 40001L);
    QVERIFY(w.memo()->findChild<QPlainTextEdit*>("MemoLog")->toPlainText().contains("AddKanrishaID"));
    Maintenance(w);
    w.findChild<QLineEdit*>("EditSite")->setText("ns0062");
    // The waits for Ombrane's answer take a tenth of their time (this test's others take none).
    platform::SetSleepHook([](unsigned ms) { usleep(ms * 100); });
    w.findChild<QPushButton*>("BtSite")->click();
    // The hook is cleared right after the click, so later code sleeps for the full time.
    platform::SetSleepHook(nullptr);
    // On failure, the message shows the log from the site step onward, so the owner's children's
    // traces can be read.
    QVERIFY2(w.status() == U(u8"サイト作成完了"), qPrintable(w.memo()->findChild<QPlainTextEdit*>("MemoLog")->toPlainText().mid(w.memo()->findChild<QPlainTextEdit*>("MemoLog")->toPlainText().indexOf("MakeSite"))));
    QCOMPARE(ownerOf(root + "/User/ns0062"), 40001L);
    QCOMPARE(ownerOf(root + "/User/dm/Data/ns0062NsData.dat"), 40001L);
    QVERIFY(w.memo()->findChild<QPlainTextEdit*>("MemoLog")->toPlainText().contains(".SakuseiMkSite"));
    w.memo()->SetLogFile(root + "/Log/Logfile.log", root);
    w.memo()->SaveLog();
    // SaveLog reports in the log window's status bar, with "OK " on success and "ERR " on failure.
    QVERIFY(w.memo()->statusBar()->currentMessage().startsWith("OK "));
    QCOMPARE(ownerOf(root + "/Log/Logfile.log"), 40001L);
    QVERIFY(testsupport::ReadFile(root + "/Log/Logfile.log").find("MakeSite") != std::string::npos);
    w.close();
  }

  void LogWindow() {
    settings_tool::FormMemo memo;
    memo.WriteLog("one");
    // While Yokushi is checked, WriteLog adds nothing; unchecking it lets lines through again.
    memo.findChild<QAction*>("Yokushi")->setChecked(true);
    memo.WriteLog("two");
    memo.findChild<QAction*>("Yokushi")->setChecked(false);
    memo.WriteLog("three");
    QString text = memo.findChild<QPlainTextEdit*>("MemoLog")->toPlainText();
    QVERIFY(text.contains("one") && !text.contains("two") && text.contains("three"));
    // The parent folder does not exist, so the save fails. The next path lies directly in
    // scratch_, and that save succeeds.
    memo.SetLogFile(scratch_.path() + "/no/folder/Logfile.log");
    memo.SaveLog();
    QVERIFY(memo.statusBar()->currentMessage().startsWith("ERR "));
    memo.SetLogFile(scratch_.path() + "/Logfile.log");
    memo.SaveLog();
    QVERIFY(memo.statusBar()->currentMessage().startsWith("OK "));
  }

  void EveryTextHasItsGlyphs() {
    FormSettei w(Vk());
    w.show();
    QStringList texts;
    // The log window's children are added, because its texts are shown in the same font.
    QList<QWidget*> widgets = w.findChildren<QWidget*>();
    widgets += w.memo()->findChildren<QWidget*>();
    for (QWidget* o : widgets) {
      if (auto* l = qobject_cast<QLabel*>(o)) texts << l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(o)) texts << b->text();
      if (auto* g = qobject_cast<QGroupBox*>(o)) texts << g->title();
      if (auto* t = qobject_cast<QTabWidget*>(o)) texts << TabTexts(t, false);
      if (auto* c = qobject_cast<QComboBox*>(o))
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
      // Action texts cover menu entries as well as widget texts.
      for (QAction* a : o->actions()) texts << a->text();
    }
    texts << w.windowTitle() << w.memo()->windowTitle();
    // These texts are added by hand: status and dialog messages that are not on screen when the
    // window first opens.
    for (const char* status : {u8"設定保存完了", u8"管理者ＩＤ（パスワード）未設定", u8"管理者サイトが存在しません",
                               u8"サイト作成完了", u8"サイト作成失敗", u8"実行中。。", u8"サイトが存在します（上書しますか？）",
                               u8"サイトＩＤと管理サイトＩＤが同一名称", u8"管理者名　未設定", u8"管理者パスワード　未設定",
                               u8"読込完了", u8"書込完了: ", u8"設定完了 : ", u8"Apahce の設定が見つかりません",
                               u8"追加完了: ", u8"設定保存失敗:", u8"保存失敗:", u8"フォルダを選択してください",
                               u8"保存されたパスワードを開けません（入力し直してください）: サイト管理者のパスワード、"
                               u8"管理者メニューのパスワード、招待メールのパスワード",
                               u8"Shift-JIS で表せない文字があるため保存しません: IPアドレス、ドメインの限定"})
      texts << QString::fromUtf8(status);
    QFontMetrics metrics(w.font());
    QStringList missing;
    for (const QString& t : texts)
      for (uint c : t.toUcs4())
        if (c > ' ' && !metrics.inFontUcs4(c)) missing << QString(t) + " [" + QString::number(c, 16) + "]";
    // The count guards against a collection that found almost nothing, which would make the glyph
    // check pass with nothing tested.
    QVERIFY2(texts.size() > 60, qPrintable(QString::number(texts.size())));
    QVERIFY2(missing.isEmpty(), qPrintable(w.font().family() + ": " + missing.join(", ")));
  }
};

// QTEST_MAIN creates the QApplication and runs the slots. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(FormSetteiTest)
#include "FormSetteiTest.moc"
