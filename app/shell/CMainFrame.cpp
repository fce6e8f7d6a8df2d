#include "app/shell/CMainFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "app/AppEvents.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/shell/CZephonApp.h"
#include "app/shell/NewProj.h"
#include "app/shell/StatusPaneText.h"
#include "app/tools/Preferences.h"
#include "engine/CalcThreadPool.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/ChildFrame.h"
#include "framework/ui/DisplayPalette.h"
#include "framework/ui/Document.h"
#include "framework/ui/QtWindowGeometry.h"
#include "framework/ui/View.h"
#include "platform/RegistryText.h"

namespace app::shell {

using namespace app::tools;

namespace {

CMainFrame* theMainFrame = nullptr;

constexpr const char* kProfile = "Kel Vane";
constexpr const char* kBarStateSection = "StatusBarInfo";
constexpr const char* kWindowName = "MainWindow";

QLabel* MakePane(QStatusBar* bar, const char* sizingText) {
  auto* label = new QLabel(QStringLiteral(" "), bar);
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromLatin1(sizingText)) +
                         8);
  bar->addPermanentWidget(label);
  return label;
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : framework::ui::MainFrame("Kel Vane", parent) {
  theMainFrame = this;
  SetMainWindow(this);
  // The palette every 8-bit picture is drawn with lives as long as this
  // window; a palette that cannot be built is not kept.
  if (!framework::ui::SharedPalette) {
    framework::ui::SharedPalette = new framework::ui::LogicalPalette;
    ownsSharedPalette_ = true;
    if (!framework::ui::CreateIdentityPalette()) ReleaseSharedPalette();
  }
  calcPool_ = std::make_unique<engine::CalcThreadPool>();
  if (!calcPool_->StartThreads()) calcPool_.reset();
  palette_ = std::make_unique<Palette>();
  palette_->SetHost(this);
  tools_ = std::make_unique<ProgramToolWindows>(*palette_);
  SetToolWindows(tools_.get());
  CZephonDoc::SetCalcPool(calcPool_.get());
  CZephonDoc::SetSharedPalette(palette_.get());
  setAcceptDrops(true);

  toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  toolBar_->setObjectName(QStringLiteral("ToolBar"));
  addToolBar(Qt::TopToolBarArea, toolBar_);

  QStatusBar* bar = statusBar();
  // Pane 0: the idle text, covered by the prompt of whatever menu item or
  // button the pointer is on (and by the view's messages).
  idlePane_ = new QLabel(QString::fromUtf8(kIdlePrompt), bar);
  bar->addWidget(idlePane_, 1);
  panes_[0] = MakePane(bar, kPercentPaneSizing);
  panes_[1] = MakePane(bar, kZoomsPaneSizing);
  panes_[2] = MakePane(bar, kSizePaneSizing);

  // Saving is offered for every document, modified or not.
  OnUpdate(+Cmd::kFileSave, [this](framework::ui::CommandState& state) {
    state.Enable(GetActiveDocument() != nullptr);
  });

  OnCommand(+Cmd::kPreferences, [this] {
    if (!preferences_) preferences_ = std::make_unique<Preferences>(this);
    preferences_->Open();
  });

  percentTimer_.setInterval(kPercentTimerMs);
  connect(&percentTimer_, &QTimer::timeout, this, [this] { OnPercentTimer(); });
  percentTimer_.start();

  GetMdiArea()->installEventFilter(this);
  sizeMoveEnd_.setSingleShot(true);
  sizeMoveEnd_.setInterval(kSizeMoveEndMs);
  connect(&sizeMoveEnd_, &QTimer::timeout, this, [this] { EndSizeMove(); });
}

CMainFrame::~CMainFrame() {
  GetMdiArea()->removeEventFilter(this);
  percentTimer_.stop();
  // Views that go after this window find no tool windows to tell.
  if (&Tools() == tools_.get()) SetToolWindows(nullptr);
  ShutDownCalcPool();
  // Documents outlive this window only to be closed; they keep no palette.
  CZephonDoc::SetSharedPalette(nullptr);
  palette_->SetHost(nullptr);
  SaveBarState();
  framework::ui::SaveWindowPosition(this, kWindowName);
  ReleaseSharedPalette();
  if (TheMainWindow() == this) SetMainWindow(nullptr);
  if (theMainFrame == this) theMainFrame = nullptr;
}

void CMainFrame::ShutDownCalcPool() {
  if (!calcPool_) return;
  CZephonDoc::SetCalcPool(nullptr);
  calcPool_.reset();
}

void CMainFrame::OnNotice(const ViewNotice& notice) {
  if (notice.what != Notice::kPalette) return;
  if (chooser_) chooser_->OnPaletteChanged();
  InvalidateAllChildren();
}

void CMainFrame::PaletteEdited() {
  for (QMdiSubWindow* frame : GetMdiArea()->subWindowList()) {
    auto* view = dynamic_cast<framework::ui::View*>(frame->widget());
    if (auto* document = view ? dynamic_cast<CZephonDoc*>(view->GetDocument()) : nullptr)
      document->NoteUnsavedChange();
  }
}

void CMainFrame::ReleaseSharedPalette() {
  if (!ownsSharedPalette_) return;
  delete framework::ui::SharedPalette;
  framework::ui::SharedPalette = nullptr;
  ownsSharedPalette_ = false;
}

framework::ui::CommandActions* CMainFrame::Actions() {
  CZephonApp* application = CZephonApp::Instance();
  return application ? application->Actions() : nullptr;
}

CMainFrame* CMainFrame::Instance() {
  return theMainFrame;
}

bool CMainFrame::RestorePlacement() {
  wasMaximised_ = framework::ui::RestoreWindowPosition(this, kWindowName);
  RestoreBarState();
  return wasMaximised_;
}

void CMainFrame::SaveBarState() const {
  auto key = framework::CreateProgramSettingsKey(kProfile, kBarStateSection);
  if (!key) return;
  const QByteArray state = saveState();
  key->Set("State", platform::kRegBinary, state.constData(), size_t(state.size()));
}

void CMainFrame::RestoreBarState() {
  const auto key = framework::OpenProgramSettingsKey(kProfile, kBarStateSection);
  const platform::RegistryValue* value = key ? key->Query("State") : nullptr;
  if (!value || value->type != platform::kRegBinary) return;
  restoreState(
      QByteArray(reinterpret_cast<const char*>(value->data.data()), qsizetype(value->data.size())));
}

void CMainFrame::OnPercentTimer() {
  framework::ui::Document* document = GetActiveView() ? GetActiveDocument() : nullptr;
  int percent = -1;
  if (document && progress_) {
    const double fraction = progress_(document);
    if (fraction >= 0) percent = int(fraction * 100);
  }
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  panes_[0]->setText(QString::fromStdString(PercentPaneText(percent)));
  if (percent == -1) {
    panes_[2]->setText(QStringLiteral(" "));
    panes_[1]->setText(QStringLiteral(" "));
  }
}

void CMainFrame::ShowZoomsPane(double zooms) {
  panes_[1]->setText(QString::fromStdString(ZoomsPaneText(zooms)));
  panes_[1]->repaint();
}

void CMainFrame::ShowSizePane(int width, int height) {
  panes_[2]->setText(QString::fromStdString(SizePaneText(width, height)));
  // Not painted at once, unlike the other panes: it changes while windows
  // are being sized, and a paint then leaves pieces of their old places.
  panes_[2]->update();
}

void CMainFrame::ShowAnglePane(double radians) {
  panes_[2]->setText(QString::fromStdString(AnglePaneText(radians)));
  panes_[2]->repaint();
}

void CMainFrame::ShowPausedPane() {
  panes_[2]->setText(QStringLiteral("Paused"));
  panes_[2]->repaint();
}

QString CMainFrame::PaneText(int pane) const {
  if (pane == 0) {
    const QString message = statusBar()->currentMessage();
    return message.isEmpty() ? idlePane_->text() : message;
  }
  return pane >= 1 && pane <= 3 ? panes_[pane - 1]->text() : QString();
}

QRect CMainFrame::GetCalcClientRect(const framework::ui::View* view) const {
  if (!view) return {};
  QRect rect = view->rect();
  const framework::ui::ChildFrame* frame = view->GetParentFrame();
  // A frame not shown yet opens maximised when the active one is: its view
  // will fill the work area, whatever size it has been given meanwhile.
  // A maximised view computes what it shows, not the whole screen: rows
  // beyond the window could never be seen, and the zoom keys would zoom
  // about a point below its middle.
  const QMdiSubWindow* active = GetMdiArea()->activeSubWindow();
  if (frame && !frame->isVisible() && frame != active && active && active->isMaximized() &&
      !GetMdiArea()->testOption(QMdiArea::DontMaximizeSubWindowOnActivation)) {
    rect.setSize(GetMdiArea()->viewport()->size());
  }
  return rect;
}

void CMainFrame::InvalidateAllChildren() {
  for (QMdiSubWindow* frame : GetMdiArea()->subWindowList()) {
    frame->update();
    // The view paints its whole area itself, so the frame's repaint leaves
    // it out.
    if (QWidget* view = frame->widget()) view->update();
  }
}

framework::ui::View* CMainFrame::MaximisedActiveView() const {
  const framework::ui::ChildFrame* frame = GetActiveFrame();
  return frame && frame->isMaximized() ? frame->GetActiveView() : nullptr;
}

// The window system reports no start and end of a user's sizing here: the
// first resize of a burst starts it, a pause ends it.
void CMainFrame::resizeEvent(QResizeEvent* event) {
  framework::ui::MainFrame::resizeEvent(event);
  BeginSizeMove();
  sizeSeen_ = size();
  if (inSizeMove_) sizeMoveEnd_.start();
}

// This window's layout resizes the work area, and with it a maximised
// child's view, before this window hears of its own new size: the view must
// be told that sizing started before that first resize reaches it.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetMdiArea() && event->type() == QEvent::Resize && size() != sizeSeen_)
    BeginSizeMove();
  return framework::ui::MainFrame::eventFilter(watched, event);
}

void CMainFrame::BeginSizeMove() {
  if (inSizeMove_ || !isVisible() || isMinimized()) return;
  if (framework::ui::View* view = MaximisedActiveView()) {
    inSizeMove_ = true;
    QEvent enter(kUwmEnterSizeMove);
    QCoreApplication::sendEvent(view, &enter);
  }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (drop_ &&
      std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
    event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  if (!drop_) return;
  // Copied first: opening a document may run dialogs while the drop data goes.
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  for (const QUrl& url : urls)
    if (url.isLocalFile()) drop_(url.toLocalFile().toStdString());
}

void CMainFrame::EndSizeMove() {
  if (!inSizeMove_) return;
  inSizeMove_ = false;
  if (framework::ui::View* view = MaximisedActiveView()) {
    QEvent exit(kUwmExitSizeMove);
    QCoreApplication::sendEvent(view, &exit);
  }
}

}  // namespace app::shell
