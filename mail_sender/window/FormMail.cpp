/*
 * The job's window: a send-button tab and a second tab of priority and read-receipt choices, which
 * is hidden once the job has run. The constructor hooks the run's status line and exit timer to
 * the window and then runs the job (MainShori) before the window is shown. The send button copies
 * the window's choices into the run, then sends. A close by the user stores the window's place and
 * size and ends the application, and the destructor removes the hooks so the run cannot call into
 * a destroyed window.
 */
#include "mail_sender/window/FormMail.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "mail_sender/MailMain.h"
#include "mail_sender/MailSend.h"
#include "platform/Encoding.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/Translation.h"

namespace mail_sender {
namespace {

// Design place and size: the size is always applied, and the place applies when no position is
// stored.
constexpr int kDesignLeft = 82, kDesignTop = 147, kDesignWidth = 480, kDesignHeight = 373;

// The job's texts are CP932 bytes; Qt widgets take UTF-8, so each status text is converted first.
QString FromSjis(const std::string& text) {
  return QString::fromStdString(platform::Cp932ToUtf8(text));
}

// The registry key \SoftWare\ZEK\Common of the current user.
std::unique_ptr<platform::SettingsStore> Store() { return platform::OpenUserSettings("SoftWare/ZEK", "Common"); }

}  // namespace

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
  sendButton_->setObjectName("Button4");
  firstLayout->addWidget(sendButton_);
  firstLayout->addStretch();
  pages_->addTab(first, QString::fromUtf8(u8"送信条件設定"));

  auto* second = new QWidget;
  auto* secondLayout = new QVBoxLayout(second);
  priority_ = new QComboBox(second);
  priority_->setObjectName("Priority");
  // The items follow kPriorityNames in order, so a combo index is a priority index as it stands.
  for (const char* name : kPriorityNames) priority_->addItem(QString::fromLatin1(name));
  priority_->setCurrentIndex(kPriorityNormal);
  receipt_ = new QCheckBox(QString::fromUtf8(u8"既読通知"), second);
  receipt_->setObjectName("Receipt");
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

  timerExit_->setObjectName("TimerExit");
  // Repeating, so TimerExitTimer stops it before quitting; an interval of 0 or less from the run
  // stops it too.
  timerExit_->setSingleShot(false);
  connect(timerExit_, &QTimer::timeout, this, &FormMail::TimerExitTimer);

  // FormCreate: the stored position, then the job.
  auto store = Store();
  move(store->ReadInteger("Window", "fmWinMail.Left", kDesignLeft),
       store->ReadInteger("Window", "fmWinMail.Top", kDesignTop));

  // The hooks are set before MainShori, as the job's status texts and exit-timer requests arrive
  // during that call.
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
  // The run outlives the window in RunInteractive; without clearing, a later StatusOut would reach
  // a deleted status bar.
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
  // The index doubles as the run's priority value: 2 is Normal.
  run_.priority = priority_->currentIndex();
  run_.readReceipt = receipt_->isChecked();
  // A send that fails says so in the status line, where "送信開始..." stood.
  if (mail_sender::Button4Click(run_) != SendOutcome::Sent)
    statusBar()->showMessage(FromSjis("送信失敗 : " + run_.lastSendError));
}

void FormMail::closeEvent(QCloseEvent* event) {
  // FormCloseQuery: the log ends; FormClose: the window's place is kept.
  run_.log.LogClose();
  auto store = Store();
  store->WriteInteger("Window", "fmWinMail.Left", x());
  store->WriteInteger("Window", "fmWinMail.Top", y());
  store->WriteInteger("Window", "fmWinMail.Width", width());
  store->WriteInteger("Window", "fmWinMail.Height", height());
  std::string message;
  (void)store->Save(message);  // the log is closed already: a failure has nowhere to go
  event->accept();
  // With no quit function given, this leaves the event loop with code 0, so app.exec in
  // RunInteractive returns.
  quit_();
}

void PrepareApplication(QCoreApplication& app) { platform::UseJapaneseTranslation(app); }

int RunInteractive(int argc, char** argv) {
  TressikRun run;
  SetArguments(run, argc, argv);
  QApplication app(argc, argv);
  PrepareApplication(app);
  FormMail window(run);
  // Shown minimized, after the constructor has already run the job.
  window.showMinimized();
  app.exec();
  return 0;
}

}  // namespace mail_sender
