// FormMail: Tressik's window "メール送信処理" for an interactive run (fewer than two arguments).
// Creating it runs the job's start (MainShori) and arms the 30-second exit timer; the send button
// sends one message from the job's slots. Its position and size are kept in the per-user INI
// store (key SoftWare/ZEK/Common, section Window) when the user closes it, not when the timer does.
#pragma once
#include <QMainWindow>
#include <functional>
#include <string>

#include "mail_sender/TressikRun.h"

class QCheckBox;
class QCoreApplication;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTimer;

namespace mail_sender {

class FormMail : public QMainWindow {
  Q_OBJECT
 public:
  // The run must outlive the window. quit ends the application (tests replace it).
  explicit FormMail(TressikRun& run, std::function<void()> quit = {}, QWidget* parent = nullptr);
  ~FormMail() override;

  QTabWidget* pages() const { return pages_; }

 public slots:
  void TimerExitTimer();
  void Close1Click();
  void Button4Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TressikRun& run_;
  std::function<void()> quit_;
  QTabWidget* pages_ = nullptr;
  QPushButton* sendButton_ = nullptr;
  QComboBox* priority_ = nullptr;
  QCheckBox* receipt_ = nullptr;
  QTimer* timerExit_ = nullptr;
};

// An interactive run from start to end: the window, minimized, until the user or the timer ends it.
int RunInteractive(int argc, char** argv);
// What the interactive run gives its application: Qt's own Japanese texts for the standard
// dialogs and buttons.
void PrepareApplication(QCoreApplication& app);

}  // namespace mail_sender
