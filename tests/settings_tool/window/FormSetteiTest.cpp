// The settings window on the offscreen platform: its tabs and controls, the maintenance keys, a
// save from the window into a scratch installation, the log window, and a glyph in the font in
// use for every character of every text the windows show.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include <cstdlib>

#include "platform/Encoding.h"
#include "settings_tool/window/FormMemo.h"
#include "settings_tool/window/FormSettei.h"
#include "support/TestSupport.h"

using settings_tool::FormSettei;

class FormSetteiTest : public QObject {
  Q_OBJECT
 public:
  FormSetteiTest() {
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    root_ = testsupport::MakeInstallation(scratch_);
    testsupport::InstallPrograms(root_);
    settings_tool::UseJapaneseFont(*qApp);
  }

 private:
  testsupport::ScratchDir scratch_{"tallowbrook-window"};
  testsupport::ScratchDir config_{"tallowbrook-config"};
  std::string root_;

  std::string Vk() const { return root_ + "/Home/vk"; }
  static QStringList TabTexts(QTabWidget* t, bool visibleOnly) {
    QStringList out;
    for (int i = 0; i < t->count(); ++i)
      if (!visibleOnly || t->isTabVisible(i)) out << t->tabText(i);
    return out;
  }
  static void Key(FormSettei& w, int key) {
    QTest::keyClick(w.findChild<QLineEdit*>("EditSysRoot"), Qt::Key(key));
  }

 private slots:
  void TabsControlsAndDefaults() {
    FormSettei w(Vk());
    w.show();
    QCOMPARE(w.windowTitle(), QString::fromUtf8(u8"ファーンキャッスル　設定画面　"));
    QCOMPARE(TabTexts(w.pages(), true),
             (QStringList{QString::fromUtf8(u8"システム"), QString::fromUtf8(u8"サイトの設定"),
                          QString::fromUtf8(u8"HTTPサーバー")}));
    QCOMPARE(w.findChild<QLineEdit*>("EditSysRoot")->text(), QString::fromStdString(root_));
    QCOMPARE(w.findChild<QLineEdit*>("EditBin")->text(), QString::fromStdString(root_ + "/Home/vk"));
    QCOMPARE(w.findChild<QLineEdit*>("EditHTML")->text(), QString("index.htm"));
    QCOMPARE(w.findChild<QLineEdit*>("EditSite")->text(), QString("NS"));
    QCOMPARE(w.findChild<QLineEdit*>("EditStartURL")->text(), QString("http://localhost/Usr/NS/"));
    for (const char* name : {"EditKanriPass", "EditGroupPass", "EditShinkiPass"})
      QCOMPARE(w.findChild<QLineEdit*>(name)->echoMode(), QLineEdit::Password);
    QVERIFY(!w.findChild<QLineEdit*>("EditGroup")->isEnabled());
    QVERIFY(!w.findChild<QPushButton*>("BtJouken")->isEnabled());
    w.ComboServerSelect(1);
    QVERIFY(w.findChild<QPushButton*>("BtJouken")->isEnabled());
    auto* ck = w.findChild<QCheckBox*>("CkIP");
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
    QVERIFY(!w.maintenance());
    Key(w, settings_tool::kMaintenanceKey2);
    Key(w, settings_tool::kMaintenanceKey1);
    QVERIFY(w.maintenance());
    QCOMPARE(TabTexts(w.pages(), true).size(), 5);
    QVERIFY(!w.findChild<QPushButton*>("BtSite")->isHidden());
    QVERIFY(w.findChild<QLineEdit*>("EditSite")->isEnabled());
    w.pages()->setCurrentIndex(3);
    QVERIFY(!w.saveButton()->isVisible());
    w.pages()->setCurrentIndex(0);
    QVERIFY(w.saveButton()->isVisible());
  }

  void SaveFromTheWindow() {
    FormSettei w(Vk());
    w.show();
    w.findChild<QLineEdit*>("EditKanriPass")->setText("pw-window1");
    w.findChild<QLineEdit*>("EditGroupPass")->setText("pw-window2");
    w.findChild<QLineEdit*>("EditHost")->setText("www.example.jp");
    w.saveButton()->click();
    QCOMPARE(w.status(), QString::fromUtf8(u8"設定保存完了"));
    std::string setup = testsupport::ReadFile(Vk() + "/SetupX.dat");
    QVERIFY(setup.find("HOST\twww.example.jp\r\n") != std::string::npos);
    QVERIFY(setup.find("SMTP_HOST\t127.0.0.1\r\n") != std::string::npos);
    QVERIFY(testsupport::ReadFile(root_ + "/User/dm/Data/Members.dat").find("\tpw-window1\t") != std::string::npos);
    QString log = w.memo()->memoLog()->toPlainText();
    QVERIFY(log.contains(".SetteiHozon"));
    QVERIFY(!log.contains("pw-window1"));
    QVERIFY(!log.contains("pw-window2"));
    w.close();
    // The values come back in a new window.
    FormSettei again(Vk());
    QCOMPARE(again.findChild<QLineEdit*>("EditKanriPass")->text(), QString("pw-window1"));
    QCOMPARE(again.findChild<QLineEdit*>("EditGroupPass")->text(), QString("pw-window2"));
  }

  void LogWindow() {
    settings_tool::FormMemo memo;
    memo.WriteLog("one");
    memo.suppressItem()->setChecked(true);
    memo.WriteLog("two");
    memo.suppressItem()->setChecked(false);
    memo.WriteLog("three");
    QString text = memo.memoLog()->toPlainText();
    QVERIFY(text.contains("one") && !text.contains("two") && text.contains("three"));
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
    QList<QWidget*> widgets = w.findChildren<QWidget*>();
    widgets += w.memo()->findChildren<QWidget*>();
    for (QWidget* o : widgets) {
      if (auto* l = qobject_cast<QLabel*>(o)) texts << l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(o)) texts << b->text();
      if (auto* g = qobject_cast<QGroupBox*>(o)) texts << g->title();
      if (auto* t = qobject_cast<QTabWidget*>(o)) texts << TabTexts(t, false);
      if (auto* c = qobject_cast<QComboBox*>(o))
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
      for (QAction* a : o->actions()) texts << a->text();
    }
    texts << w.windowTitle() << w.memo()->windowTitle();
    for (const char* status : {u8"設定保存完了", u8"管理者ＩＤ（パスワード）未設定", u8"管理者サイトが存在しません",
                               u8"サイト作成完了", u8"サイト作成失敗", u8"実行中。。", u8"サイトが存在します（上書しますか？）",
                               u8"サイトＩＤと管理サイトＩＤが同一名称", u8"管理者名　未設定", u8"管理者パスワード　未設定",
                               u8"読込完了", u8"書込完了: ", u8"設定完了 : ", u8"Apahce の設定が見つかりません",
                               u8"追加完了: ", u8"設定保存失敗:", u8"保存失敗:", u8"フォルダを選択してください"})
      texts << QString::fromUtf8(status);
    QFontMetrics metrics(w.font());
    QStringList missing;
    for (const QString& t : texts)
      for (uint c : t.toUcs4())
        if (c > ' ' && !metrics.inFontUcs4(c)) missing << QString(t) + " [" + QString::number(c, 16) + "]";
    QVERIFY2(texts.size() > 60, qPrintable(QString::number(texts.size())));
    QVERIFY2(missing.isEmpty(), qPrintable(w.font().family() + ": " + missing.join(", ")));
  }
};

QTEST_MAIN(FormSetteiTest)
#include "FormSetteiTest.moc"
