/*
 * Drives the suite's settings window: five tabs of boxes bound to the ToolForm in ctx_, with
 * Gather copying the boxes into the form as CP932 and Scatter copying the form back. Most handlers
 * run the same steps: optionally check the boxes with FitsShiftJis, Gather, call one settings_tool
 * operation, then show the form and its message again. Initial runs once, at the first show, to
 * read the settings, the counter's configuration and the log path. A key sequence typed into the
 * root box turns on a maintenance mode that shows hidden controls. The dialogs are centred through
 * ExecCentred, which places them again once they have their final size.
 */
#include "settings_tool/window/FormSettei.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/Encoding.h"
#include "platform/settings/ProtectedValue.h"
#include "platform/settings/SettingsStore.h"
#include "settings_tool/AdminRecord.h"
#include "settings_tool/CounterHosts.h"
#include "settings_tool/SetupSave.h"
#include "settings_tool/SiteCreate.h"
#include "settings_tool/WebServer.h"
#include "settings_tool/window/FormMemo.h"

namespace settings_tool {

namespace {

// Q turns CP932 bytes into a QString through UTF-8, S does the reverse, and U takes a UTF-8
// literal.
QString Q(const std::string& cp932) { return QString::fromStdString(platform::Cp932ToUtf8(cp932)); }
std::string S(const QString& text) { return platform::Utf8ToCp932(text.toStdString()); }
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
// Memo texts: CR LF on the suite's side, LF in the widget.
QString QMemo(const std::string& cp932) {
  QString t = Q(cp932);
  t.replace("\r\n", "\n");
  if (t.endsWith('\n')) t.chop(1);
  return t;
}
// No CR LF is added at the end: "a\nb" becomes "a\r\nb".
std::string SMemo(const QPlainTextEdit* memo) {
  std::string t = S(memo->toPlainText()), out;
  for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

QLineEdit* Edit(const char* name, QWidget* parent, bool password = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (password) e->setEchoMode(QLineEdit::Password);
  return e;
}

// Uses the frame size, title bar included. Example: area 0,0 1920x1080 and frame 400x300 put the
// window at 760,390.
void MoveToCentreOf(QWidget& window, const QRect& area) {
  const QSize size = window.frameGeometry().size();
  window.move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

// Takes the screen of the owner's top-level window, else the window's own; with no screen the area
// is an empty rectangle.
QRect ScreenOf(QWidget& window) {
  QWidget* owner = window.parentWidget();
  QScreen* screen = owner ? owner->window()->screen() : window.screen();
  return screen ? screen->geometry() : QRect();
}

}  // namespace

void CenterWindow(QWidget& window) { MoveToCentreOf(window, ScreenOf(window)); }

// Centres on the owner's top-level frame, title bar included; a window without an owner is centred
// on its screen.
void CentreOnOwner(QWidget& window) {
  QWidget* owner = window.parentWidget();
  MoveToCentreOf(window, owner ? owner->window()->frameGeometry() : ScreenOf(window));
}

namespace {

// Centres its dialog again once the dialog is shown: a message box takes its final size only then.
class CentreWhenShown : public QObject {
 public:
  explicit CentreWhenShown(Centre where) : where_(where) {}
  // Returning false lets the show event reach the dialog as usual; the filter only moves it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShowToParent) Place(*static_cast<QWidget*>(watched), where_);
    return false;
  }
  static void Place(QWidget& window, Centre where) {
    if (where == Centre::OnScreen) CenterWindow(window);
    else CentreOnOwner(window);
  }

 private:
  Centre where_;
};

}  // namespace

// adjustSize gives the first placement a real size. The filter is a local object and is removed
// before returning, so it does not outlive the call.
int ExecCentred(QDialog& dialog, Centre where) {
  dialog.adjustSize();
  CentreWhenShown::Place(dialog, where);
  CentreWhenShown again(where);
  dialog.installEventFilter(&again);
  int result = dialog.exec();
  dialog.removeEventFilter(&again);
  return result;
}

// memo_ is made without a parent, so it is a separate top-level window; the destructor deletes it.
FormSettei::FormSettei(const std::string& programFolder, QWidget* parent) : QMainWindow(parent) {
  setObjectName("TFormSettei");
  ctx_.programFolder = programFolder;
  memo_ = new FormMemo;
  // Every ctx_.Trace line from the operations goes to the memo window through this callable.
  ctx_.trace = [this](const std::string& line) { memo_->WriteLog(line); };
  sealer_.protect = [](const std::string& c, std::string& s, std::string& m) { return platform::ProtectValue(c, s, m); };
  sealer_.unprotect = [](const std::string& s, std::string& c) { return platform::UnprotectValue(s, c); };
  sealer_.sealedForm = platform::HasProtectedForm;
  store_ = platform::OpenUserSettings(kStoreFolder, kStoreName);
  // The dialogs run through these callables. The handlers test chooseFolder, chooseProgram and
  // openUrl before calling them, so when one is empty its button does nothing.
  confirm = [this](const QString& q) {
    QMessageBox box(QMessageBox::Question, windowTitle(), q, QMessageBox::Ok | QMessageBox::Cancel, this);
    return ExecCentred(box) == QMessageBox::Ok;
  };
  chooseFolder = [this](const QString& start) {
    QFileDialog dialog(this, U(u8"フォルダを選択してください"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // An empty or one-character start leaves the dialog in its default folder.
    if (start.size() > 1) dialog.setDirectory(start);
    // The folder picker is placed as the shell's dialog with position 0, 0: centred on the screen.
    return ExecCentred(dialog, Centre::OnScreen) == QDialog::Accepted ? dialog.selectedFiles().value(0)
                                                                      : QString();
  };
  chooseProgram = [this] {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The pattern "*" lets any file through; "EXE" is only the filter's label.
    dialog.setNameFilter("EXE (*)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    return ExecCentred(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  // Reports only whether xdg-open could be started, not whether a page opened.
  openUrl = [](const QString& url) { return QProcess::startDetached("xdg-open", {url}); };

  setWindowTitle(U(u8"ファーンキャッスル　設定"));
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageCon");

  // AddMaintenanceRows must come after BuildSystemTab, because it adds rows to sys_ and sysForm_,
  // which that step creates.
  BuildSystemTab();
  BuildSiteTab();
  BuildServerTab();
  BuildCounterTab();
  BuildListTab();
  AddMaintenanceRows();

  auto* central = new QWidget(this);
  auto* centralBox = new QVBoxLayout(central);
  centralBox->addWidget(pages_);
  saveButton_ = new QPushButton(U(u8"設定保存(&S)"), central);
  saveButton_->setObjectName("BtSetteiHozon");
  // Hidden on some tabs, it keeps its room, so the pages keep theirs.
  QSizePolicy keep = saveButton_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  saveButton_->setSizePolicy(keep);
  centralBox->addWidget(saveButton_);
  setCentralWidget(central);
  // The status line wraps, with room for a few lines kept, so that a long message (a save that
  // failed, with its paths, why and what to do) shows whole at the window's size.
  statusLine_ = new QLabel(statusBar());
  statusLine_->setObjectName("StatusLine");
  statusLine_->setTextFormat(Qt::PlainText);
  statusLine_->setWordWrap(true);
  statusLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Room for kStatusLines lines of the label's font plus 4 pixels.
  statusLine_->setMinimumHeight(statusLine_->fontMetrics().lineSpacing() * kStatusLines + 4);
  statusBar()->addWidget(statusLine_, 1);
  statusBar()->setSizeGripEnabled(false);

  QAction* closeItem = menuBar()->addAction(U(u8"閉じる(&C)"));
  QMenu* settings = menuBar()->addMenu(U(u8"設定(&E)"));
  QAction* readItem = settings->addAction(U(u8"読込(&R)"));
  // The menu's own action is kept so that SetMaintenanceMode can hide the whole Tool menu, and the
  // same for Debug below.
  toolMenu_ = menuBar()->addMenu(U(u8"ツール(&T)"))->menuAction();
  QMenu* debug = menuBar()->addMenu(U(u8"Debug(&D)"));
  debugMenu_ = debug->menuAction();
  initItem_ = debug->addAction(U(u8"初期化(&I)"));
  initItem_->setCheckable(true);
  QAction* memoItem = debug->addAction(U(u8"Memo(&M)"));

  connect(closeItem, &QAction::triggered, this, &QWidget::close);
  connect(readItem, &QAction::triggered, this, &FormSettei::R1Click);
  connect(memoItem, &QAction::triggered, memo_, &QWidget::show);
  connect(saveButton_, &QPushButton::clicked, this, &FormSettei::BtSetteiHozonClick);
  connect(pages_, &QTabWidget::currentChanged, this, &FormSettei::PageConChange);

  // Pairs each box with the caption named when FitsShiftJis refuses it; only boxes listed here are
  // ever checked.
  textBoxes_ = {{editSysRoot_, "Root"},
                {editBin_, U(u8"実行パス")},
                {editUser_, U(u8"ユーザーパス")},
                {editHTML_, "HTML"},
                {editHost_, "Host"},
                {memoKanri_, U(u8"IPアドレス、ドメインの限定")},
                {editSite_, U(u8"サイトＩＤ")},
                {editSiteName_, U(u8"名称")},
                {editStartURL_, "URL"},
                {editKanriID_, U(u8"管理者")},
                {editKanriPass_, Q(PasswordCaption("KanriPass"))},
                {editKanriSite_, U(u8"管理者サイト")},
                {editGroupPass_, Q(PasswordCaption("GroupPass"))},
                {editShinkiPass_, Q(PasswordCaption("ShinkiPass"))},
                {editWebConfig_, U(u8"設定ファイル")},
                {memoHostList_, U(u8"カウンター設定")},
                {chSite_, U(u8"サイト一覧 サイトＩＤ")},
                {chAdmin_, U(u8"サイト一覧 管理者")},
                {chName_, U(u8"サイト一覧 名称")},
                {chProduct_, U(u8"サイト一覧 製品")},
                {chDate_, U(u8"サイト一覧 年月日")},
                {chComment_, U(u8"サイト一覧 コメント")},
                {editPGM_, "PGM"},
                {editEditor_, U(u8"エディタ")}};

  // Start-up values: the tool's settings, then the per-user store.
  ReadToolSettings(ctx_);
  // The values go into ctx_.form first; Scatter then puts them in the boxes.
  LoadUserValues(*store_, sealer_, ctx_.form);
  initItem_->setChecked(ctx_.form.ckInit);
  // Only the position comes from the form; FitWindow sets the size, since the window has a fixed
  // size.
  move(ctx_.form.left, ctx_.form.top);
  Scatter();
  setWindowTitle(U(u8"ファーンキャッスル　設定画面　"));
  FitWindow();
  // A non-empty message from UnopenedMessage goes to the memo and to the status line.
  std::string unopened = UnopenedMessage(ctx_.form);
  if (!unopened.empty()) {
    ctx_.Trace(unopened);
    Status(unopened);
  }
}

// The system tab: the installation root, the program and user paths, the host and the limits of
// the administration menu's access.
void FormSettei::BuildSystemTab() {
  sys_ = new QWidget;
  sysForm_ = new QFormLayout(sys_);
  editSysRoot_ = Edit("EditSysRoot", sys_);
  // Keys typed here pass through eventFilter, which watches for the maintenance key sequence.
  editSysRoot_->installEventFilter(this);
  auto* rootButton = new QPushButton(U(u8"システム・フォルダー"), sys_);
  rootButton->setObjectName("Button1");
  auto* rootRow = new QHBoxLayout;
  rootRow->addWidget(editSysRoot_);
  rootRow->addWidget(rootButton);
  sysForm_->addRow("Root", rootRow);
  editBin_ = Edit("EditBin", sys_);
  editUser_ = Edit("EditUser", sys_);
  editVK_ = Edit("EditVK", sys_);
  // The vk and Usr folder names are fixed, so their boxes are disabled and only shown beside the
  // program and user paths.
  editVK_->setText("vk");
  editVK_->setEnabled(false);
  editUsr_ = Edit("EditUsr", sys_);
  editUsr_->setText("Usr");
  editUsr_->setEnabled(false);
  auto* binRow = new QHBoxLayout;
  binRow->addWidget(editBin_);
  binRow->addWidget(editVK_);
  auto* userRow = new QHBoxLayout;
  userRow->addWidget(editUser_);
  userRow->addWidget(editUsr_);
  sysForm_->addRow(U(u8"実行パス"), binRow);
  sysForm_->addRow(U(u8"ユーザーパス"), userRow);
  auto* hostGroup = new QGroupBox(U(u8"ホストの条件"), sys_);
  auto* hostForm = new QFormLayout(hostGroup);
  editHTML_ = Edit("EditHTML", hostGroup);
  editHost_ = Edit("EditHost", hostGroup);
  hostForm->addRow("HTML", editHTML_);
  hostForm->addRow("Host", editHost_);
  sysForm_->addRow(hostGroup);
  auto* accessGroup = new QGroupBox(U(u8"管理メニューへのアクセス制限"), sys_);
  auto* accessBox = new QVBoxLayout(accessGroup);
  ckIP_ = new QCheckBox(U(u8"管理者メニューの利用制限を行う"), accessGroup);
  ckIP_->setObjectName("CkIP");
  ipGroup_ = new QGroupBox(U(u8"IPアドレス、ドメインの限定"), accessGroup);
  auto* ipBox = new QVBoxLayout(ipGroup_);
  memoKanri_ = new QPlainTextEdit(ipGroup_);
  memoKanri_->setObjectName("MemoKanri");
  ipBox->addWidget(memoKanri_);
  accessBox->addWidget(ckIP_);
  accessBox->addWidget(ipGroup_);
  sysForm_->addRow(accessGroup);
  pages_->addTab(sys_, U(u8"システム"));

  connect(rootButton, &QPushButton::clicked, this, &FormSettei::Button1Click);
  connect(ckIP_, &QCheckBox::toggled, this, [this] { CkIPClick(); });
  // Any change of the host rebuilds the start URL, the same as a change of the site ID.
  connect(editHost_, &QLineEdit::textChanged, this, [this] { EditSiteChange(); });
  // textEdited fires only on typing, not on Scatter's setText, so this does not run again from its
  // own Scatter. Gather comes first so that edits in the other boxes survive EditSysRootChange and
  // the Scatter that follows.
  connect(editSysRoot_, &QLineEdit::textEdited, this, [this](const QString& root) {
    Gather();
    EditSysRootChange(ctx_.form, S(root));
    Scatter();
  });
}

// The site tab: the new site, its administrator and the passwords of its menus and invitations.
void FormSettei::BuildSiteTab() {
  auto* sitePage = new QWidget;
  auto* siteForm = new QFormLayout(sitePage);
  editSite_ = Edit("EditSite", sitePage);
  editSiteName_ = Edit("EditSiteName", sitePage);
  btBrowser_ = new QPushButton(U(u8"ブラウザ表示"), sitePage);
  btBrowser_->setObjectName("SpeedButton1");
  btSite_ = new QPushButton(U(u8"サイト更新(&G)"), sitePage);
  btSite_->setObjectName("BtSite");
  auto* siteRow = new QHBoxLayout;
  siteRow->addWidget(editSite_);
  siteRow->addWidget(btBrowser_);
  siteRow->addWidget(btSite_);
  siteForm->addRow(U(u8"サイトＩＤ"), siteRow);
  siteForm->addRow(U(u8"名称"), editSiteName_);
  editStartURL_ = Edit("EditStartURL", sitePage);
  siteForm->addRow(editStartURL_);
  labelTarget_ = new QLabel(U(u8"対象サイト"), sitePage);
  targetList_ = new QListWidget(sitePage);
  targetList_->setObjectName("ListTarget");
  targetList_->addItem("SNS");
  targetList_->setMaximumHeight(40);
  siteForm->addRow(labelTarget_, targetList_);
  auto* adminGroup = new QGroupBox(U(u8"サイト管理者の設定"), sitePage);
  auto* adminForm = new QFormLayout(adminGroup);
  editKanriID_ = Edit("EditKanriID", adminGroup);
  editKanriPass_ = Edit("EditKanriPass", adminGroup, true);
  editKanriSite_ = Edit("EditKanriSite", adminGroup);
  labelKanriSite_ = new QLabel(U(u8"管理者サイト"), adminGroup);
  adminForm->addRow(U(u8"管理者"), editKanriID_);
  adminForm->addRow(U(u8"パスワード"), editKanriPass_);
  adminForm->addRow(labelKanriSite_, editKanriSite_);
  siteForm->addRow(adminGroup);
  auto* groupGroup = new QGroupBox(U(u8"管理者メニュー表示時の認証チェック条件"), sitePage);
  auto* groupForm = new QFormLayout(groupGroup);
  editGroup_ = Edit("EditGroup", groupGroup);
  editGroup_->setEnabled(false);
  editGroupPass_ = Edit("EditGroupPass", groupGroup, true);
  groupForm->addRow(U(u8"グループ"), editGroup_);
  groupForm->addRow(U(u8"パスワード"), editGroupPass_);
  siteForm->addRow(groupGroup);
  auto* inviteGroup = new QGroupBox(U(u8"新規入会時の招待メールに関するパスワード"), sitePage);
  auto* inviteForm = new QFormLayout(inviteGroup);
  editShinki_ = Edit("EditShinki", inviteGroup);
  editShinki_->setEnabled(false);
  editShinkiPass_ = Edit("EditShinkiPass", inviteGroup, true);
  inviteForm->addRow(U(u8"グループ"), editShinki_);
  inviteForm->addRow(U(u8"パスワード"), editShinkiPass_);
  siteForm->addRow(inviteGroup);
  pages_->addTab(sitePage, U(u8"サイトの設定"));

  connect(btSite_, &QPushButton::clicked, this, &FormSettei::BtSiteClick);
  connect(btBrowser_, &QPushButton::clicked, this, &FormSettei::SpeedButton1Click);
  connect(editSite_, &QLineEdit::textChanged, this, [this] { EditSiteChange(); });
  // The admin-menu group password follows the administrator password as it is typed.
  connect(editKanriPass_, &QLineEdit::textEdited, editGroupPass_, &QLineEdit::setText);
  // A stored password that did not open counts as given again once its box is typed in.
  connect(editKanriPass_, &QLineEdit::textEdited, this, [this] { Retyped({"KanriPass", "GroupPass"}); });
  connect(editGroupPass_, &QLineEdit::textEdited, this, [this] { Retyped({"GroupPass"}); });
  connect(editShinkiPass_, &QLineEdit::textEdited, this, [this] { Retyped({"ShinkiPass"}); });
}

// The web-server tab: the server, its configuration file and the listing of what it serves.
void FormSettei::BuildServerTab() {
  auto* serverPage = new QWidget;
  auto* serverBox = new QVBoxLayout(serverPage);
  comboServer_ = new QComboBox(serverPage);
  comboServer_->setObjectName("ComboServer");
  // The item order matters: the form keeps the server as this index, and ComboServerSelect acts
  // only on index 1, "Apache".
  comboServer_->addItems({"", "Apache", "Internet Information Server (Microsoft)", "AnHTTP"});
  editWebConfig_ = Edit("EditWebConfig", serverPage);
  btJouken_ = new QPushButton(U(u8"条件確認"), serverPage);
  btJouken_->setObjectName("BtJouken");
  btHannei_ = new QPushButton(U(u8"ファーンキャッスル　の設定を反映する"), serverPage);
  btHannei_->setObjectName("BtHannei");
  // Both buttons stay disabled until Apache is chosen or maintenance mode is turned on.
  btJouken_->setEnabled(false);
  btHannei_->setEnabled(false);
  memoInfo_ = new QPlainTextEdit(serverPage);
  memoInfo_->setObjectName("MemoInfo");
  memoInfo_->setReadOnly(true);
  serverBox->addWidget(comboServer_);
  serverBox->addWidget(editWebConfig_);
  auto* serverButtons = new QHBoxLayout;
  serverButtons->addWidget(btJouken_);
  serverButtons->addWidget(btHannei_);
  serverBox->addLayout(serverButtons);
  serverBox->addWidget(memoInfo_);
  pages_->addTab(serverPage, U(u8"HTTPサーバー"));

  connect(btJouken_, &QPushButton::clicked, this, &FormSettei::BtJoukenClick);
  connect(btHannei_, &QPushButton::clicked, this, &FormSettei::BtHanneiClick);
  // activated fires only when the user picks an item, so Scatter's setCurrentIndex does not enable
  // the buttons.
  connect(comboServer_, QOverload<int>::of(&QComboBox::activated), this, &FormSettei::ComboServerSelect);
}

// The counter tab: the host list of count.cfg.
void FormSettei::BuildCounterTab() {
  counterPage_ = new QWidget;
  auto* counterBox = new QVBoxLayout(counterPage_);
  memoHostList_ = new QPlainTextEdit(counterPage_);
  memoHostList_->setObjectName("MemoHostList");
  auto* btUpdate = new QPushButton(U(u8"更新(&U)"), counterPage_);
  btUpdate->setObjectName("BtUpdate");
  counterBox->addWidget(memoHostList_);
  counterBox->addWidget(btUpdate);
  pages_->addTab(counterPage_, U(u8"カウンター設定"));

  connect(btUpdate, &QPushButton::clicked, this, &FormSettei::BtUpdateClick);
}

// The site-list tab: the sites found below a root and the record added to MkSite.dat.
void FormSettei::BuildListTab() {
  listPage_ = new QWidget;
  auto* listForm = new QFormLayout(listPage_);
  editChSite_ = Edit("EditChSite", listPage_);
  auto* btSearch = new QPushButton(U(u8"サイト調査"), listPage_);
  btSearch->setObjectName("Button7");
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(editChSite_);
  searchRow->addWidget(btSearch);
  listForm->addRow("Root", searchRow);
  listCheck_ = new QListWidget(listPage_);
  listCheck_->setObjectName("ListCheck");
  listForm->addRow(listCheck_);
  chSite_ = Edit("EditChID", listPage_);
  chAdmin_ = Edit("EditChAdmin", listPage_);
  chName_ = Edit("EditChName", listPage_);
  chProduct_ = Edit("EditChProduct", listPage_);
  chDate_ = Edit("EditChDate", listPage_);
  chComment_ = new QPlainTextEdit(listPage_);
  chComment_->setObjectName("MemoComment");
  chComment_->setMaximumHeight(60);
  listForm->addRow(U(u8"サイトＩＤ"), chSite_);
  listForm->addRow(U(u8"管理者"), chAdmin_);
  listForm->addRow(U(u8"名称"), chName_);
  listForm->addRow(U(u8"製品"), chProduct_);
  listForm->addRow(U(u8"年月日"), chDate_);
  listForm->addRow(U(u8"コメント"), chComment_);
  auto* btAdd = new QPushButton(U(u8"MkSite追加(&A)"), listPage_);
  btAdd->setObjectName("SpeedButton2");
  listForm->addRow(btAdd);
  pages_->addTab(listPage_, U(u8"サイト一覧"));

  connect(btSearch, &QPushButton::clicked, this, &FormSettei::Button7Click);
  connect(listCheck_, &QListWidget::itemClicked, this, &FormSettei::ListCheckClick);
  connect(btAdd, &QPushButton::clicked, this, &FormSettei::SpeedButton2Click);
}

// The maintenance rows at the foot of the system tab: the hidden program box and the editor.
void FormSettei::AddMaintenanceRows() {
  // sys_ and sysForm_ must already exist; these rows go at the end of the system tab.
  editPGM_ = Edit("EditPGM", sys_);
  editEditor_ = Edit("EditEditor", sys_);
  btEditor_ = new QPushButton(U(u8"エディタの設定"), sys_);
  btEditor_->setObjectName("Button5");
  sysForm_->addRow(editPGM_);
  auto* editorRow = new QHBoxLayout;
  editorRow->addWidget(editEditor_);
  editorRow->addWidget(btEditor_);
  sysForm_->addRow(editorRow);

  connect(btEditor_, &QPushButton::clicked, this, &FormSettei::Button5Click);
}

// memo_ has no parent, so nothing else deletes it.
FormSettei::~FormSettei() { delete memo_; }

QString FormSettei::status() const { return status_; }

void FormSettei::FitWindow() {
  // A fixed size smaller than what the controls need would squeeze them below a line of text.
  // Controls shown on a page that is not the current one leave the sizes that the layouts keep
  // of them as they were: these are dropped first.
  for (QWidget* w : findChildren<QWidget*>()) w->updateGeometry();
  for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
  // The window is never set smaller than 560x520, even when the controls need less.
  setFixedSize(minimumSizeHint().expandedTo(QSize(560, 520)));
}

// Example: with unopened holding KanriPass, GroupPass and ShinkiPass, typing in the administrator
// password leaves only ShinkiPass.
void FormSettei::Retyped(std::initializer_list<const char*> values) {
  auto& unopened = ctx_.form.unopened;
  for (const char* v : values) unopened.erase(std::remove(unopened.begin(), unopened.end(), v), unopened.end());
}

// An empty list means every box in textBoxes_. A text that cannot be converted exactly stops the
// check at the first such box, and its refusal goes to the memo and to the status line.
bool FormSettei::FitsShiftJis(const std::vector<QWidget*>& boxes) {
  for (const auto& t : textBoxes_) {
    if (!boxes.empty() && std::find(boxes.begin(), boxes.end(), t.box) == boxes.end()) continue;
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(t.box)) text = e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(t.box)) text = m->toPlainText();
    std::string cp932;
    if (platform::Utf8ToCp932Exact(text.toStdString(), cp932)) continue;
    QString refusal = U(u8"Shift-JIS で表せない文字があるため保存しません: ") + t.caption;
    ctx_.Trace(S(refusal));
    ShowStatus(refusal);
    return false;
  }
  return true;
}

void FormSettei::Status(const std::string& message) { ShowStatus(Q(message)); }

void FormSettei::ShowStatus(const QString& message) {
  // status() returns this text as it was given, before CR LF is replaced.
  status_ = message;
  // A CRLF between two messages is a line break of the status line.
  QString shown = message;
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  statusLine_->setText(shown);
  // A longer one (a deep root, long paths) makes the window taller rather than lose its end.
  const int needed = statusLine_->heightForWidth(statusLine_->contentsRect().width());
  // The line only grows, and only while visible. The frame's margin, height minus contents height,
  // is added back so that the contents get the needed height.
  if (statusLine_->isVisible() && needed > statusLine_->contentsRect().height()) {
    statusLine_->setMinimumHeight(needed + statusLine_->height() - statusLine_->contentsRect().height());
    FitWindow();
  }
}

// memoInfo_ and editChSite_ are not read here; the form alone fills the server memo, and Scatter
// alone sets the list root.
void FormSettei::Gather() {
  ToolForm& f = ctx_.form;
  f.sysRoot = S(editSysRoot_->text());
  f.bin = S(editBin_->text());
  f.user = S(editUser_->text());
  f.html = S(editHTML_->text());
  f.host = S(editHost_->text());
  f.ckIP = ckIP_->isChecked();
  f.memoKanri = SMemo(memoKanri_);
  f.site = S(editSite_->text());
  f.siteName = S(editSiteName_->text());
  f.kanriID = S(editKanriID_->text());
  f.kanriPass = S(editKanriPass_->text());
  f.kanriSite = S(editKanriSite_->text());
  f.group = S(editGroup_->text());
  f.groupPass = S(editGroupPass_->text());
  f.shinki = S(editShinki_->text());
  f.shinkiPass = S(editShinkiPass_->text());
  f.server = comboServer_->currentIndex();
  f.webConfig = S(editWebConfig_->text());
  // Cleared first, so a second Gather does not add the lines twice.
  f.hostList.clear();
  for (const auto& l : MemoLines(SMemo(memoHostList_))) f.hostList.push_back(l);
  f.pgm = S(editPGM_->text());
  f.editor = S(editEditor_->text());
  f.ckInit = initItem_->isChecked();
  f.left = x();
  f.top = y();
  f.width = width();
  f.height = height();
}

// setText on the host and site boxes already sends textChanged; the explicit calls at the end also
// update the URL and the IP group when no text changed. editChSite_ is reset each time to the root
// followed by "/User", dropping what was typed there.
void FormSettei::Scatter() {
  const ToolForm& f = ctx_.form;
  editSysRoot_->setText(Q(f.sysRoot));
  editBin_->setText(Q(f.bin));
  editUser_->setText(Q(f.user));
  editHTML_->setText(Q(f.html));
  editHost_->setText(Q(f.host));
  ckIP_->setChecked(f.ckIP);
  memoKanri_->setPlainText(QMemo(f.memoKanri));
  editSite_->setText(Q(f.site));
  editSiteName_->setText(Q(f.siteName));
  editKanriID_->setText(Q(f.kanriID));
  editKanriPass_->setText(Q(f.kanriPass));
  editKanriSite_->setText(Q(f.kanriSite));
  editGroup_->setText(Q(f.group));
  editGroupPass_->setText(Q(f.groupPass));
  editShinki_->setText(Q(f.shinki));
  editShinkiPass_->setText(Q(f.shinkiPass));
  comboServer_->setCurrentIndex(f.server);
  editWebConfig_->setText(Q(f.webConfig));
  memoInfo_->setPlainText(QMemo(f.memoInfo));
  memoHostList_->setPlainText(QMemo(JoinCrlf(f.hostList)));
  editChSite_->setText(Q(f.sysRoot + "/User"));
  editPGM_->setText(Q(f.pgm));
  editEditor_->setText(Q(f.editor));
  EditSiteChange();
  CkIPClick();
}

void FormSettei::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Runs on the first show only; later shows skip it.
  if (!initialised_) Initial();
}

void FormSettei::Initial() {
  initialised_ = true;
  ctx_.Trace("Initial(Settei)");
  // Maintenance mode is off at each start, and the key sequence begins again.
  maintenance_ = key1_ = key2_ = false;
  SetMaintenanceMode();
  pages_->setCurrentIndex(0);
  Gather();
  InitialPaths(ctx_);
  std::string message;
  // With Debug's Initialise item checked, the saved settings and the address list are not read;
  // the counter's configuration still is.
  if (!initItem_->isChecked()) {
    if (!ReadSettei(ctx_, message)) ctx_.Trace(" ReadSettei (False)" + message);
    LoadAddressList(ctx_);
  }
  ReadCountConfig(ctx_, message);
  ctx_.Trace(message);
  // The log goes to Log/Logfile.log below the root, written with the powers of the installation's
  // owner.
  memo_->SetLogFile(ctx_.Root() + "/Log/Logfile.log", ctx_.Root());
  // The server tab shows the configuration file that the rewrite would change.
  std::string config;
  // A configuration path that is already set is kept; the search runs only when it is empty.
  if (ctx_.form.webConfig.empty() && FindConfig(ctx_, config)) ctx_.form.webConfig = config;
  Scatter();
}

void FormSettei::BtSetteiHozonClick() {
  // The check comes before Gather, so a refusal changes neither the form nor the store.
  if (!FitsShiftJis()) return;
  Gather();
  std::string message;
  SetteiHozon(ctx_, *store_, sealer_, message);
  Scatter();
  Status(message);
}

void FormSettei::R1Click() {
  Gather();
  std::string message;
  ReadSettei(ctx_, message);
  Scatter();
  Status(message);
}

void FormSettei::BtSiteClick() {
  if (!FitsShiftJis()) return;
  Gather();
  SiteRun run;
  run.confirm = [this](const std::string& q) { return confirm(Q(q)); };
  // Each progress message is shown and pending events are processed, so the window repaints and
  // responds while MakeSite runs.
  run.pump = [this](const std::string& s) {
    Status(s);
    QCoreApplication::processEvents();
  };
  std::string message;
  MakeSite(ctx_, run, message);
  Status(message);
}

void FormSettei::EditSiteChange() {
  editStartURL_->setText(QString("http://%1/Usr/%2/").arg(editHost_->text(), editSite_->text()));
}

void FormSettei::SpeedButton1Click() {
  QString url = editStartURL_->text();
  ShowStatus(url);
  if (openUrl) openUrl(url);
}

void FormSettei::Button7Click() {
  Gather();
  listCheck_->clear();
  // Each search replaces the list with the entries ListSites returns.
  for (const auto& entry : ListSites(ctx_)) listCheck_->addItem(Q(entry));
}

void FormSettei::ListCheckClick() {
  QListWidgetItem* item = listCheck_->currentItem();
  if (!item) return;
  SiteEntry e;
  std::string path;
  bool ok = ReadSiteEntry(ctx_, S(item->text()), e, path);
  // The path read is shown even when the read fails; the boxes then keep their old values.
  Status(path);
  if (!ok) return;
  chSite_->setText(Q(e.site));
  chAdmin_->setText(Q(e.admin));
  chName_->setText(Q(e.name));
  chProduct_->setText(Q(e.product));
  chDate_->setText(Q(e.date));
  chComment_->setPlainText(QMemo(e.comment));
}

void FormSettei::SpeedButton2Click() {
  if (!FitsShiftJis({chSite_, chAdmin_, chName_, chProduct_, chDate_, chComment_})) return;
  // The initialiser follows SiteEntry's member order (site, date, product, name, administrator,
  // comment), not the order of the boxes on the page.
  SiteEntry e{S(chSite_->text()), S(chDate_->text()), S(chProduct_->text()),
              S(chName_->text()), S(chAdmin_->text()), SMemo(chComment_)};
  std::string message;
  AddMkSite(ctx_, e, message);
  Status(message);
}

void FormSettei::BtJoukenClick() {
  Gather();
  std::string message;
  JoukenKakunin(ctx_, message);
  memoInfo_->setPlainText(QMemo(ctx_.form.memoInfo));
  Status(message);
}

void FormSettei::BtHanneiClick() {
  // Only the boxes that this rewrite uses are checked.
  if (!FitsShiftJis({editSysRoot_, editHTML_, editHost_, editWebConfig_})) return;
  Gather();
  std::string message;
  SetConfApache(ctx_, message);
  memoInfo_->setPlainText(QMemo(ctx_.form.memoInfo));
  Status(message);
}

void FormSettei::BtUpdateClick() {
  if (!FitsShiftJis({memoHostList_})) return;
  Gather();
  std::string message;
  WriteCountConf(ctx_, message);
  Status(message);
}

void FormSettei::ComboServerSelect(int index) {
  // Only Apache enables the buttons; picking another server afterwards does not disable them
  // again.
  if (index != 1) return;
  btJouken_->setEnabled(true);
  btHannei_->setEnabled(true);
}

void FormSettei::Button1Click() {
  QString chosen = chooseFolder ? chooseFolder(editSysRoot_->text()) : QString();
  // A cancelled or empty choice leaves the root and the form as they were.
  if (chosen.isEmpty()) return;
  Gather();
  EditSysRootChange(ctx_.form, S(chosen));
  Scatter();
}

void FormSettei::Button5Click() {
  QString chosen = chooseProgram ? chooseProgram() : QString();
  if (!chosen.isEmpty()) editEditor_->setText(chosen);
}

void FormSettei::PageConChange(int index) {
  QWidget* page = pages_->widget(index);
  // The counter and list tabs have their own buttons, so the save button is hidden there; it keeps
  // its room, so the layout does not shift.
  saveButton_->setVisible(page != counterPage_ && page != listPage_);
}

// Called on the check box's toggle and from Scatter; FitWindow lets the window shrink or grow with
// the group.
void FormSettei::CkIPClick() {
  ipGroup_->setVisible(ckIP_->isChecked());
  FitWindow();
}

void FormSettei::SetMaintenanceMode() {
  bool m = maintenance_;
  // Turning the mode off does not disable the server buttons again.
  if (m) {
    btJouken_->setEnabled(true);
    btHannei_->setEnabled(true);
  }
  labelKanriSite_->setVisible(m);
  editKanriSite_->setVisible(m);
  editSite_->setEnabled(m);
  btSite_->setVisible(m);
  toolMenu_->setVisible(m);
  debugMenu_->setVisible(m);
  labelTarget_->setVisible(m);
  targetList_->setVisible(m);
  editEditor_->setVisible(m);
  btEditor_->setVisible(m);
  editPGM_->setVisible(m);
  editStartURL_->setVisible(m);
  pages_->setTabVisible(pages_->indexOf(counterPage_), m);
  pages_->setTabVisible(pages_->indexOf(listPage_), m);
  FitWindow();
}

// Example: Key1 sets key1_, Key2 then sets key2_, and a further Key1 clears key1_ but turns on
// maintenance. Both keys are consumed, so they never reach the box. Only Initial clears the flags,
// and it runs once, so the mode stays on for the window's life.
bool FormSettei::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editSysRoot_ && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == kMaintenanceKey1) {
      key1_ = !key1_;
      if (key2_ && !maintenance_) {
        maintenance_ = true;
        SetMaintenanceMode();
      }
      return true;
    }
    if (key == kMaintenanceKey2) {
      if (key1_) key2_ = true;
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void FormSettei::closeEvent(QCloseEvent* event) {
  Gather();
  // A value that Shift-JIS cannot hold would be kept as "?": then the close keeps nothing.
  if (FitsShiftJis({editSysRoot_, editEditor_, editSiteName_})) SaveValuesOnClose(*store_, ctx_.form);
  // Closing the memo window runs its closeEvent, which stores its position, size and suppression
  // switch.
  memo_->close();
  event->accept();
}

}  // namespace settings_tool
