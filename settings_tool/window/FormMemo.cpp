/*
 * Keeps the tool's trace log: a main window with one read-only text tab, to which WriteLog appends
 * lines stamped with the date and time unless the suppression item is checked. Its menu hides the
 * window, clears the text or saves it. The constructor reads position, size and the suppression
 * switch from a per-user store, and closeEvent writes them back. SaveLog turns the UTF-8 text into
 * CP932 with CR LF line ends and writes it atomically to the path given by SetLogFile, inside
 * RunAsOwner when a root was given with it.
 */
#include "settings_tool/window/FormMemo.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>

#include "platform/Encoding.h"
#include <memory>

#include "platform/Ownership.h"
#include "platform/TextFile.h"
#include "platform/settings/SettingsStore.h"

namespace settings_tool {

namespace {

// Each call opens the store afresh: the constructor only reads from its copy, and closeEvent
// writes to its own copy and saves it.
std::unique_ptr<platform::SettingsStore> Store() { return platform::OpenUserSettings("SoftWare/ZEK", "Common"); }

}  // namespace

FormMemo::FormMemo(QWidget* parent) : QMainWindow(parent) {
  setObjectName("FormMemo");
  setWindowTitle("Memo");
  auto* pages = new QTabWidget(this);
  memoLog_ = new QPlainTextEdit;
  memoLog_->setObjectName("MemoLog");
  memoLog_->setReadOnly(true);
  pages->addTab(memoLog_, "LOG");
  setCentralWidget(pages);
  statusBar()->showMessage(QString());
  QAction* close = menuBar()->addAction(QString::fromUtf8(u8"閉じる(&C)"));
  // Close only hides the window, so the log keeps its lines and the Memo item can show it again;
  // closeEvent runs only when the window is really closed.
  connect(close, &QAction::triggered, this, &QWidget::hide);
  QAction* erase = menuBar()->addAction(QString::fromUtf8(u8"消去(&E)"));
  connect(erase, &QAction::triggered, this, &FormMemo::E1Click);
  QAction* save = menuBar()->addAction(QString::fromUtf8(u8"ログ保存(&S)"));
  connect(save, &QAction::triggered, this, &FormMemo::SaveLog);
  QMenu* record = menuBar()->addMenu(QString::fromUtf8(u8"ログ記録(L)"));
  yokushi_ = record->addAction(QString::fromUtf8(u8"抑止(&Y)"));
  yokushi_->setObjectName("Yokushi");
  yokushi_->setCheckable(true);

  auto store = Store();
  // When a key is missing the defaults apply: left 429, top 95, width 415, height 484.
  setGeometry(store->ReadInteger("Window", "fmFormMemo.Left", 429), store->ReadInteger("Window", "fmFormMemo.Top", 95),
              store->ReadInteger("Window", "fmFormMemo.Width", 415),
              store->ReadInteger("Window", "fmFormMemo.Height", 484));
  yokushi_->setChecked(store->ReadBool("Setting", "fmFormMemo.Yokushi", false));
}

FormMemo::~FormMemo() = default;

void FormMemo::WriteLog(const std::string& text) {
  // While suppressed, a line is dropped, not held back for later.
  if (yokushi_->isChecked()) return;
  memoLog_->appendPlainText(QDateTime::currentDateTime().toString("MM/dd hh:mm:ss ") +
                            QString::fromStdString(platform::Cp932ToUtf8(text)));
}

void FormMemo::E1Click() { memoLog_->clear(); }

void FormMemo::SaveLog() {
  // Converting back to CP932 keeps the file in the suite's own encoding; the loop then turns every
  // LF into CR LF.
  std::string bytes = platform::Utf8ToCp932(memoLog_->toPlainText().toStdString());
  std::string out;
  for (char c : bytes) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // toPlainText gives no newline after the last line, so one CR LF is added; an empty log is
  // written as an empty file.
  if (!out.empty()) out += "\r\n";
  // The file is below Log/: written with the powers of the installation's owner.
  std::string answer, error;
  const std::string path = logFile_;
  // With no log file set nothing is written and the status shows ERR. With a root, the write runs
  // inside RunAsOwner and reports back through answer as "1" or "0", so ok needs both the run and
  // that answer; the inner error text is not passed on.
  bool ok = !logFile_.empty() &&
            (root_.empty() ? platform::WriteFileAtomic(path, out, error)
                           : platform::RunAsOwner(
                                 root_,
                                 [&]() {
                                   std::string e;
                                   return std::string(platform::WriteFileAtomic(path, out, e) ? "1" : "0");
                                 },
                                 answer, error) &&
                                 answer == "1");
  statusBar()->showMessage(QString::fromStdString((ok ? "OK " : "ERR ") + platform::Cp932ToUtf8(logFile_)));
}

// The settings window's closeEvent calls close on this window, which brings these values to the
// store; the message from Save is not shown.
void FormMemo::closeEvent(QCloseEvent* event) {
  auto store = Store();
  store->WriteInteger("Window", "fmFormMemo.Left", x());
  store->WriteInteger("Window", "fmFormMemo.Top", y());
  store->WriteInteger("Window", "fmFormMemo.Width", width());
  store->WriteInteger("Window", "fmFormMemo.Height", height());
  store->WriteBool("Setting", "fmFormMemo.Yokushi", yokushi_->isChecked());
  std::string message;
  store->Save(message);
  event->accept();
}

}  // namespace settings_tool
