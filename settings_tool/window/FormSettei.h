// FormSettei: the settings window "ファーンキャッスル　設定". Its controls carry the names the
// operations know them by (object names EditSysRoot, EditKanriPass, ...); every button runs one
// operation of the settings tool's logic on the window's values and shows its message in the
// status bar, and the log window receives the trace. Dialogs (confirmation, folder and program
// choice) and opening an address in the browser go through replaceable functions, so the window
// runs unattended in tests.
#pragma once
#include <QMainWindow>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings/Translation.h"
#include "settings_tool/ToolForm.h"

class QAction;
class QApplication;
class QCoreApplication;
class QDialog;
class QFormLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace platform {
class SettingsStore;
}

namespace settings_tool {

class FormMemo;

// The first and the second maintenance key (in the system-root box): F11, F12, F11.
constexpr int kMaintenanceKey1 = Qt::Key_F11;
constexpr int kMaintenanceKey2 = Qt::Key_F12;

// Lines of text the status line keeps room for (the web server's user's save message, whose store
// and settings file both fail, takes six at the window's width).
constexpr int kStatusLines = 6;

class FormSettei : public QMainWindow {
  Q_OBJECT
 public:
  // programFolder: where Tallowbrook, Ombrane and SetupX.dat are.
  explicit FormSettei(const std::string& programFolder, QWidget* parent = nullptr);
  ~FormSettei() override;

  std::function<bool(const QString& question)> confirm;      // OK / Cancel
  std::function<QString(const QString& start)> chooseFolder;  // "" when cancelled
  std::function<QString()> chooseProgram;
  std::function<bool(const QString& url)> openUrl;            // xdg-open

  FormMemo* memo() const { return memo_; }
  QTabWidget* pages() const { return pages_; }
  QString status() const;
  ToolContext& context() { return ctx_; }

  // The window's values into the context and back.
  void Gather();
  void Scatter();

 public slots:
  void Initial();
  void BtSetteiHozonClick();
  void R1Click();
  void BtSiteClick();
  void SpeedButton1Click();
  void Button7Click();
  void ListCheckClick();
  void SpeedButton2Click();
  void BtJoukenClick();
  void BtHanneiClick();
  void BtUpdateClick();
  void ComboServerSelect(int index);
  void Button1Click();
  void Button5Click();
  void PageConChange(int index);
  void SetMaintenanceMode();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The constructor's builders, one a tab in the order of the tabs; the maintenance rows go to
  // the foot of the system tab last.
  void BuildSystemTab();
  void BuildSiteTab();
  void BuildServerTab();
  void BuildCounterTab();
  void BuildListTab();
  void AddMaintenanceRows();
  void Status(const std::string& message);
  void ShowStatus(const QString& message);
  void EditSiteChange();
  void CkIPClick();
  // The window as large as its controls need, at least its design size.
  void FitWindow();
  // Stored passwords that did not open, now typed again.
  void Retyped(std::initializer_list<const char*> values);
  // False, with the refusal in the status bar and the log, when one of boxes (every text box
  // when empty) holds a character that Shift-JIS cannot hold; the operation then writes nothing.
  bool FitsShiftJis(const std::vector<QWidget*>& boxes = {});

  struct TextBox {
    QWidget* box;
    QString caption;  // what a refusal names the box by
  };
  std::vector<TextBox> textBoxes_;

  ToolContext ctx_;
  std::unique_ptr<platform::SettingsStore> store_;
  Sealer sealer_;
  FormMemo* memo_ = nullptr;
  bool initialised_ = false, maintenance_ = false, key1_ = false, key2_ = false;

  QTabWidget* pages_ = nullptr;
  QWidget* sys_ = nullptr;
  QFormLayout* sysForm_ = nullptr;
  QLineEdit *editSysRoot_, *editBin_, *editUser_, *editVK_, *editUsr_, *editHTML_, *editHost_;
  QCheckBox* ckIP_;
  QGroupBox* ipGroup_;
  QPlainTextEdit* memoKanri_;
  QLineEdit *editSite_, *editSiteName_, *editStartURL_, *editKanriID_, *editKanriPass_, *editKanriSite_;
  QLabel* labelKanriSite_;
  QLineEdit *editGroup_, *editGroupPass_, *editShinki_, *editShinkiPass_;
  QPushButton *btSite_, *btBrowser_;
  QLabel* labelTarget_;
  QLabel* statusLine_ = nullptr;  // the status bar's text, wrapped
  QString status_;                // what it says, as given
  QListWidget* targetList_;
  QComboBox* comboServer_;
  QPushButton *btJouken_, *btHannei_;
  QLineEdit* editWebConfig_;
  QPlainTextEdit* memoInfo_;
  QPlainTextEdit* memoHostList_;
  QLineEdit* editChSite_;
  QListWidget* listCheck_;
  QLineEdit *chSite_, *chAdmin_, *chName_, *chProduct_, *chDate_;
  QPlainTextEdit* chComment_;
  QLineEdit *editPGM_, *editEditor_;
  QPushButton* btEditor_;
  QPushButton* saveButton_;
  QAction *toolMenu_, *debugMenu_, *initItem_;
  QWidget *counterPage_, *listPage_;
};

// Sets the application's font to one that holds the Japanese glyphs of the windows' texts.
void UseJapaneseFont(QApplication& app);
// Installs Qt's own Japanese translation (the standard dialogs' captions and buttons).
using platform::UseJapaneseTranslation;
// Moves a window, keeping its size, to the centre of the screen: ((screen width - window width)
// / 2, (screen height - window height) / 2), halves truncated toward zero; the screen is its
// owner's when it has one. Placed by the program, not left to a window manager.
void CenterWindow(QWidget& window);
// The same over the owner window (a question asked by the window), or the screen without one.
void CentreOnOwner(QWidget& window);
// Runs a modal dialog at its natural size, centred over its owner, or on the screen (the folder
// picker).
enum class Centre { OnOwner, OnScreen };
int ExecCentred(QDialog& dialog, Centre where = Centre::OnOwner);

// Tallowbrook's main: the window, or with "--save" a save of the stored values without a window
// that prints what it wrote (passwords masked).
int RunTallowbrook(int argc, char** argv);

}  // namespace settings_tool
