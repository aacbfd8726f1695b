// Tressik's window on the offscreen platform: its controls, the exit timer, and the window
// values written to the per-user INI store when the user closes it (not when the timer does).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <cstdlib>

#include "mail_sender/window/FormMail.h"
#include "support/TestSupport.h"

using mail_sender::FormMail;
using mail_sender::TressikRun;

class FormMailTest : public QObject {
  Q_OBJECT
 public:
  FormMailTest() {
    // Overwrites any XDG_CONFIG_HOME already set, so the per-user store that FormMail writes lands
    // under config_, the same tree that Store() looks in.
    setenv("XDG_CONFIG_HOME", (config_.path()).c_str(), 1);
    root_ = testsupport::MakeInstallation(scratch_);
  }

 private:
  // Members are built in declaration order before the constructor body runs, so both scratch
  // directories already exist when the constructor uses config_.path() and scratch_.
  testsupport::ScratchDir scratch_{"tressik-window"};
  testsupport::ScratchDir config_{"tressik-config"};
  std::string root_;

  // Fills a run the way a launch from the scratch installation would: the first parameter is the
  // program path, and programFolder is its parent folder.
  void Prepare(TressikRun& run) {
    run.params = {root_ + "/Home/vk/Tressik"};
    run.programFolder = root_ + "/Home/vk";
  }
  QString Store() { return QString::fromStdString(config_.path() + "/SoftWare/ZEK/Common.ini"); }

 private slots:
  // A machine set up by scripts/setup shows no boxes: the font in use has a glyph for every
  // character of every text the window shows.
  void everyTextHasItsGlyphs() {
    TressikRun run;
    Prepare(run);
    FormMail w(run, [] {});
    w.show();
    // The two status-line texts are added by hand because no widget holds them yet when the window
    // has just opened; the failed-send test later shows the second one.
    QStringList texts{w.windowTitle(), QString::fromUtf8(u8"送信開始..."), QString::fromUtf8(u8"送信失敗 : ")};
    for (QWidget* o : w.findChildren<QWidget*>()) {
      if (auto* l = qobject_cast<QLabel*>(o)) texts << l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(o)) texts << b->text();
      if (auto* t = qobject_cast<QTabWidget*>(o))
        for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
      if (auto* c = qobject_cast<QComboBox*>(o))
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
      for (QAction* a : o->actions()) texts << a->text();
    }
    for (QAction* a : w.menuBar()->actions()) texts << a->text();
    QFontMetrics metrics(w.font());
    QStringList missing;
    // Code points up to and including the space are skipped. Each missing glyph is reported as its
    // text plus the hex code point, so a missing 0x3042 appears as "... [3042]".
    for (const QString& t : texts)
      for (uint c : t.toUcs4())
        if (c > ' ' && !metrics.inFontUcs4(c)) missing << t + " [" + QString::number(c, 16) + "]";
    // Requiring more than 8 texts keeps the glyph check from passing on a window whose texts were
    // not found.
    QVERIFY2(texts.size() > 8, qPrintable(QString::number(texts.size())));
    QVERIFY2(missing.isEmpty(), qPrintable(w.font().family() + ": " + missing.join(", ")));
  }

  void controls() {
    TressikRun run;
    Prepare(run);
    FormMail w(run, [] {});
    QCOMPARE(w.windowTitle(), QString::fromUtf8(u8"メール送信処理"));
    // QtTest runs the slots in declaration order, and the store is only written by the later close
    // test, so these are the values used when nothing is stored.
    QCOMPARE(w.size(), QSize(480, 373));
    QCOMPARE(w.pos(), QPoint(82, 147));
    QCOMPARE(w.pages()->count(), 2);
    QCOMPARE(w.pages()->tabText(0), QString::fromUtf8(u8"送信条件設定"));
    QVERIFY(w.pages()->isTabVisible(0));
    // The second tab exists but stays hidden, so only the settings page can be reached.
    QVERIFY(!w.pages()->isTabVisible(1));
    QCOMPARE(w.findChild<QPushButton*>("Button4")->text(), QString::fromUtf8(u8"メール送信(&S)"));
    QStringList priorities;
    for (int i = 0; i < w.findChild<QComboBox*>("Priority")->count(); ++i) priorities << w.findChild<QComboBox*>("Priority")->itemText(i);
    QCOMPARE(priorities, (QStringList{"Highest", "High", "Normal", "Low", "Lowest"}));
    QCOMPARE(w.findChild<QComboBox*>("Priority")->currentText(), QString("Normal"));
    QCOMPARE(w.findChild<QCheckBox*>("Receipt")->text(), QString::fromUtf8(u8"既読通知"));
    QVERIFY(!w.findChild<QCheckBox*>("Receipt")->isChecked());
    QList<QAction*> menu = w.menuBar()->actions();
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu[0]->text(), QString::fromUtf8(u8"閉じる(&C)"));
    // Building the window alone marks the run online and arms a 30-second exit timer.
    QVERIFY(run.glOnline);
    QVERIFY(w.findChild<QTimer*>("TimerExit")->isActive());
    QCOMPARE(w.findChild<QTimer*>("TimerExit")->interval(), 30000);
  }

  void failedSendShowsInTheStatusLine() {
    TressikRun run;
    Prepare(run);
    FormMail w(run, [] {});
    // Nothing listens on port 1 of the loopback address, so the send fails at connect time. The
    // error then shows in the status line after the "送信失敗 : " prefix.
    run.arSMTP[3] = "127.0.0.1";
    run.arSMTP[5] = "site@example.jp";
    run.arSMTP[8] = "member@example.jp";
    run.smtpPort = 1;  // nothing listens there
    w.Button4Click();
    QVERIFY(w.statusBar()->currentMessage().startsWith(QString::fromUtf8(u8"送信失敗 : cannot connect")));
    // A recipient with "> NOTIFY=SUCCESS" attached is rejected as an invalid address. The message
    // is compared whole, so it carries no connect error.
    run.arSMTP[8] = "member@example.jp> NOTIFY=SUCCESS";
    w.Button4Click();
    QCOMPARE(w.statusBar()->currentMessage(), QString::fromUtf8(u8"送信失敗 : invalid address"));
  }

  void exitTimerEndsWithoutStoringTheWindow() {
    QFile::remove(Store());
    TressikRun run;
    Prepare(run);
    int quits = 0;
    FormMail w(run, [&] { ++quits; });
    // The slot is called directly instead of waiting the 30 seconds.
    w.TimerExitTimer();
    QCOMPARE(quits, 1);
    QVERIFY(!w.findChild<QTimer*>("TimerExit")->isActive());
    QVERIFY(!QFile::exists(Store()));
    // The log is closed before its file is read back.
    run.log.LogClose();
    std::string log = testsupport::ReadFile(root_ + "/Log/Tressik.log");
    QVERIFY(log.find("作動 (ExitTimer)") != std::string::npos);
    QVERIFY(log.find(" glOnline") != std::string::npos);
    // The same with the application's own ending, on a window that is shown.
    TressikRun shown;
    Prepare(shown);
    // With no callback given, the window uses the application's own ending. exec() returns 0 only
    // if the timer path ends the loop before the 5-second fallback exits with 1.
    FormMail real(shown);
    real.showMinimized();
    QTimer::singleShot(0, &real, [&real] { real.TimerExitTimer(); });
    QTimer::singleShot(5000, &real, [] { QCoreApplication::exit(1); });  // in case nothing ends it
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!QFile::exists(Store()));
  }

  void closeStoresTheWindowAndTheNextOneComesBackThere() {
    QFile::remove(Store());
    {
      TressikRun run;
      Prepare(run);
      int quits = 0;
      FormMail w(run, [&] { ++quits; });
      w.show();
      w.move(100, 120);
      w.resize(500, 400);
      w.Close1Click();
      QCOMPARE(quits, 1);
    }
    QVERIFY(QFile::exists(Store()));
    QSettings ini(Store(), QSettings::IniFormat);
    // The geometry is stored as text, so each value is compared as a string.
    QCOMPARE(ini.value("Window/fmWinMail.Left").toString(), QString("100"));
    QCOMPARE(ini.value("Window/fmWinMail.Top").toString(), QString("120"));
    QCOMPARE(ini.value("Window/fmWinMail.Width").toString(), QString("500"));
    QCOMPARE(ini.value("Window/fmWinMail.Height").toString(), QString("400"));
    TressikRun run;
    Prepare(run);
    FormMail again(run, [] {});
    QCOMPARE(again.pos(), QPoint(100, 120));
    // The stored position comes back, but the size stays at the default 480×373 even though
    // 500×400 was stored.
    QCOMPARE(again.size(), QSize(480, 373));
  }

  // The interactive run's application gets Qt's own Japanese texts: the buttons of the standard
  // dialogs speak Japanese, as the settings tool's do.
  void standardDialogsSpeakJapanese() {
    // Prepares the application the way the interactive run does. After that, a standard dialog's
    // Cancel button shows Qt's Japanese text.
    mail_sender::PrepareApplication(*qApp);
    QMessageBox box(QMessageBox::Question, "Tressik", "?", QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8(u8"キャンセル"));
  }
};

QTEST_MAIN(FormMailTest)
#include "FormMailTest.moc"
