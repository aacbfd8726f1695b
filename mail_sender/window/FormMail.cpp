#include "mail_sender/window/FormMail.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "mail_sender/MailMain.h"
#include "mail_sender/MailSend.h"
#include "platform/Encoding.h"

namespace mail_sender {
namespace {

constexpr int kDesignLeft = 82, kDesignTop = 147, kDesignWidth = 480, kDesignHeight = 373;

QString FromSjis(const std::string& text) {
  return QString::fromStdString(platform::Cp932ToUtf8(text));
}

QSettings Store() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("SoftWare/ZEK"),
                   QStringLiteral("Common"));
}

}  // namespace

QString WindowSettingsFile() { return Store().fileName(); }

FormMail::FormMail(TressikRun& run, std::function<void()> quit, QWidget* parent)
    : QMainWindow(parent), run_(run), quit_(std::move(quit)) {
  // exit, not quit: quit closes the windows first, and a close would store the window values,
  // which only a close by the user does.
  if (!quit_) quit_ = [] { QCoreApplication::exit(0); };
  setWindowTitle(QString::fromUtf8(u8"メール送信処理"));
  resize(kDesignWidth, kDesignHeight);

  pages_ = new QTabWidget(this);
  auto* first = new QWidget;
  auto* firstLayout = new QVBoxLayout(first);
  sendButton_ = new QPushButton(QString::fromUtf8(u8"メール送信(&S)"), first);
  firstLayout->addWidget(sendButton_);
  firstLayout->addStretch();
  pages_->addTab(first, QString::fromUtf8(u8"送信条件設定"));

  auto* second = new QWidget;
  auto* secondLayout = new QVBoxLayout(second);
  priority_ = new QComboBox(second);
  for (const char* name : kPriorityNames) priority_->addItem(QString::fromLatin1(name));
  priority_->setCurrentIndex(kPriorityNormal);
  receipt_ = new QCheckBox(QString::fromUtf8(u8"既読通知"), second);
  secondLayout->addWidget(priority_);
  secondLayout->addWidget(receipt_);
  secondLayout->addStretch();
  pages_->addTab(second, QString());
  setCentralWidget(pages_);

  statusBar()->showMessage(QString());
  QAction* closeItem = menuBar()->addAction(QString::fromUtf8(u8"閉じる(&C)"));
  connect(closeItem, &QAction::triggered, this, &FormMail::Close1Click);
  connect(sendButton_, &QPushButton::clicked, this, &FormMail::Button4Click);

  timerExit_ = new QTimer(this);
  timerExit_->setSingleShot(false);
  connect(timerExit_, &QTimer::timeout, this, &FormMail::TimerExitTimer);

  // FormCreate: the stored position, then the job.
  QSettings store = Store();
  store.beginGroup(QStringLiteral("Window"));
  int left = store.value(QStringLiteral("fmWinMail.Left"), kDesignLeft).toInt();
  int top = store.value(QStringLiteral("fmWinMail.Top"), kDesignTop).toInt();
  store.endGroup();
  move(left, top);

  run_.showStatus = [this](const std::string& text) { statusBar()->showMessage(FromSjis(text)); };
  run_.setExitTimer = [this](int ms) {
    if (ms <= 0) {
      timerExit_->stop();
      return;
    }
    timerExit_->start(ms);
  };
  MainShori(run_);
  pages_->setTabVisible(1, false);
}

FormMail::~FormMail() {
  run_.showStatus = nullptr;
  run_.setExitTimer = nullptr;
}

void FormMail::TimerExitTimer() {
  timerExit_->stop();
  run_.Log("作動 (ExitTimer)");
  quit_();
}

void FormMail::Close1Click() { close(); }

void FormMail::Button4Click() {
  run_.priority = priority_->currentIndex();
  run_.readReceipt = receipt_->isChecked();
  // A send that fails says so in the status line, where "送信開始..." stood.
  if (mail_sender::Button4Click(run_) != SendOutcome::Sent)
    statusBar()->showMessage(FromSjis("送信失敗 : " + run_.lastSendError));
}

void FormMail::closeEvent(QCloseEvent* event) {
  // FormCloseQuery: the log ends; FormClose: the window's place is kept.
  run_.log.LogClose();
  QSettings store = Store();
  store.beginGroup(QStringLiteral("Window"));
  store.setValue(QStringLiteral("fmWinMail.Left"), QString::number(x()));
  store.setValue(QStringLiteral("fmWinMail.Top"), QString::number(y()));
  store.setValue(QStringLiteral("fmWinMail.Width"), QString::number(width()));
  store.setValue(QStringLiteral("fmWinMail.Height"), QString::number(height()));
  store.endGroup();
  store.sync();
  event->accept();
  quit_();
}

int RunInteractive(int argc, char** argv) {
  TressikRun run;
  SetArguments(run, argc, argv);
  QApplication app(argc, argv);
  FormMail window(run);
  window.showMinimized();
  app.exec();
  return 0;
}

}  // namespace mail_sender
