// FormMemo: the log window "Memo" of the settings tool. Operations send their trace lines to it;
// it can be cleared, can stop recording ("抑止(&Y)") and can save its lines to a file. Its
// position, size and the suppression switch are kept in the per-user store \SoftWare\ZEK\Common.
#pragma once
#include <QMainWindow>
#include <string>

class QAction;
class QPlainTextEdit;

namespace settings_tool {

class FormMemo : public QMainWindow {
  Q_OBJECT
 public:
  explicit FormMemo(QWidget* parent = nullptr);
  ~FormMemo() override;
  // Appends "mm/dd hh:nn:ss " and text, unless recording is suppressed. text is CP932.
  void WriteLog(const std::string& text);
  // Where "ログ保存(&S)" saves (its folder is not created); below an installation's root (the
  // Log folder) the file is written with the powers of the installation's owner.
  void SetLogFile(const std::string& path, const std::string& root = std::string()) {
    logFile_ = path;
    root_ = root;
  }

 public slots:
  void E1Click();
  void SaveLog();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPlainTextEdit* memoLog_ = nullptr;
  QAction* yokushi_ = nullptr;
  std::string logFile_, root_;
};

}  // namespace settings_tool
