/*
 * Shows help pages from one folder in a single window with back, forward and contents actions.
 * ShowHelpPage checks the page, builds or reuses the window and brings it to the front; Open and
 * FollowLink then check each target with PageFile before ShowUrl hands it to the browser widget.
 * The window deletes itself when closed, and theHelpWindow is the one pointer by which the process
 * finds it.
 */
#include "framework/ui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include "framework/ui/QtWindowGeometry.h"
#include "framework/ui/ShellHelpers.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/VarlowDialog.h"

namespace framework::ui {

namespace {

// A QPointer, because closing the window deletes it: the pointer turns null by itself and the next
// call for help builds a new window.
QPointer<HelpWindow> theHelpWindow;

void SayPageMissing(const QString& path, QWidget* owner) {
  ShowMessage("The help page '" + path.toStdString() + "' could not be found.",
              MessageIcon::kWarning, owner);
}

// "dir/page.htm#anchor" as an address below the folder.
QUrl PageUrl(const QString& folder, const std::string& page) {
  // The anchor is split off first, since fromLocalFile would take "#" as part of the file name.
  // "a.htm#top" gives the file a.htm and the fragment "top"; without "#", left(-1) returns the
  // whole text.
  const QString text = QString::fromStdString(page.empty() ? HelpWindow::kContentsPage : page);
  const qsizetype hash = text.indexOf(QLatin1Char('#'));
  QUrl url = QUrl::fromLocalFile(folder + QLatin1Char('/') + text.left(hash));
  if (hash >= 0) url.setFragment(text.mid(hash + 1));
  return url;
}

QString CanonicalFolder(const std::string& folder) {
  const QFileInfo info(QString::fromStdString(folder));
  // The canonical form resolves links and "..", so PageFile can compare paths by their beginning.
  // Empty means there is no such folder.
  return info.isDir() ? info.canonicalFilePath() : QString();
}

// The top-level window of w, unless that is the help window itself.
QWidget* TopWindow(QWidget* w, const HelpWindow* help) {
  QWidget* top = w ? w->window() : nullptr;
  return top == help ? nullptr : top;
}

}  // namespace

HelpWindow* HelpWindow::Instance() {
  return theHelpWindow;
}

HelpWindow::HelpWindow(const QString& folder) : folder_(folder) {
  // Because of this the window must be made with new and may be gone after any close.
  setAttribute(Qt::WA_DeleteOnClose);
  // Help left open never keeps the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Help"));

  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The tool tip is made from the label without its "&", followed by the shortcut as the desktop
  // writes it: "Back (Alt+Left)", for example.
  const auto action = [&](QStyle::StandardPixmap icon, const char* text, const QKeySequence& key) {
    QAction* made = bar->addAction(style()->standardIcon(icon), QString::fromUtf8(text));
    made->setShortcut(key);
    made->setToolTip(QString(made->text()).remove(QLatin1Char('&')) + QStringLiteral(" (") +
                     key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    return made;
  };
  back_ = action(QStyle::SP_ArrowBack, "&Back", QKeySequence(Qt::ALT | Qt::Key_Left));
  forward_ = action(QStyle::SP_ArrowForward, "&Forward", QKeySequence(Qt::ALT | Qt::Key_Right));
  home_ = action(QStyle::SP_DirHomeIcon, "&Contents", QKeySequence(Qt::ALT | Qt::Key_Home));

  browser_ = new QTextBrowser(this);
  // Every link goes through FollowLink, which decides where it may lead.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(browser_);

  // There is no history yet; from here on the browser's own signals switch the two actions.
  back_->setEnabled(false);
  forward_->setEnabled(false);
  connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
  connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
  connect(home_, &QAction::triggered, this, &HelpWindow::Home);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
  // The window takes the title of each page shown, and "Help" for a page without one.
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
  });

  // About 90 characters of text by 40 lines, within the screen.
  const QFontMetrics metrics(font());
  QSize size(metrics.averageCharWidth() * 96, metrics.lineSpacing() * 42);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
  RestoreWindowPosition(this, kPositionName, 1.0, 1.0, DialogPlaceProgram());
}

// Covers a window deleted without a close event, as CloseHelpWindow does. After an ordinary close
// it is hidden already, so RememberPlace does not save twice.
HelpWindow::~HelpWindow() {
  RememberPlace();
}

QUrl HelpWindow::Source() const {
  return browser_->source();
}

QString HelpWindow::PageFile(const QUrl& url) const {
  if (!url.isLocalFile()) return {};
  const QFileInfo info(url.toLocalFile());
  // The canonical path is empty for a file that does not exist, and otherwise has links and ".."
  // resolved, so a page that leads out of the folder that way is not counted as help.
  const QString file = info.canonicalFilePath();
  // The added "/" matters: for the folder "/opt/help", the file "/opt/help2/a.htm" would otherwise
  // match.
  if (!info.isFile() || !file.startsWith(folder_ + QLatin1Char('/'))) return {};
  return file;
}

bool HelpWindow::Open(const std::string& page) {
  const QUrl url = PageUrl(folder_, page);
  // Checked before the browser is touched, so that a missing page leaves the present one and its
  // history alone.
  if (PageFile(url).isEmpty()) {
    SayPageMissing(url.toLocalFile(), this);
    return false;
  }
  ShowUrl(url);
  return true;
}

void HelpWindow::FollowLink(const QUrl& link) {
  const QString scheme = link.scheme().toLower();
  // Web addresses are sent off before the link is resolved, as they need no base page.
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    OpenWithShell(this, link.toString().toUtf8().constData());
    return;
  }
  // A relative link counts from the page shown: "b.htm" is looked for beside it, and "#top" stays
  // on the same page with a new anchor.
  const QUrl target = browser_->source().resolved(link);
  if (!target.isLocalFile()) {
    ShowMessage("The link '" + link.toString().toStdString() + "' cannot be opened.",
                MessageIcon::kWarning, this);
    return;
  }
  if (PageFile(target).isEmpty()) {
    SayPageMissing(target.toLocalFile(), this);
    return;
  }
  ShowUrl(target);
}

void HelpWindow::Home() {
  Open(kContentsPage);
}

void HelpWindow::BelongTo(QWidget* modal) {
  // Called for its effect: it creates the native window, without which windowHandle() would be
  // null in the next line.
  winId();
  windowHandle()->setTransientParent(modal ? modal->windowHandle() : nullptr);
}

void HelpWindow::ShowUrl(const QUrl& url) {
  browser_->setSource(url);
}

void HelpWindow::closeEvent(QCloseEvent* event) {
  RememberPlace();
  QWidget::closeEvent(event);
}

void HelpWindow::RememberPlace() {
  // A hidden window is skipped: it was either never shown or had its place saved on closing.
  if (isVisible()) SaveWindowPosition(this, kPositionName, DialogPlaceProgram());
}

bool ShowHelpPage(const std::string& folder, const std::string& page, QWidget* owner) {
  const QString root = CanonicalFolder(folder);
  const QUrl url = PageUrl(root.isEmpty() ? QString::fromStdString(folder) : root, page);
  const QFileInfo file(url.toLocalFile());
  // Tested before the window is closed or built, so a wrong folder or page leaves help that is
  // already open as it is.
  if (root.isEmpty() || !file.isFile()) {
    SayPageMissing(url.toLocalFile(), owner);
    return false;
  }
  // Both sides are canonical, so another spelling of the same folder reuses the window.
  if (theHelpWindow && theHelpWindow->Folder() != root) CloseHelpWindow();
  if (!theHelpWindow) {
    theHelpWindow = new HelpWindow(root);
    // The window is also the connection's context, so the connection ends with it and a rebuilt
    // window does not add a second call.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, theHelpWindow, &CloseHelpWindow);
  }
  HelpWindow* help = theHelpWindow;
  if (!help->Open(page)) return false;
  // Set anew on each call, before the window is shown. With no modal dialog up, null undoes the
  // tie to an earlier one.
  help->BelongTo(TopWindow(QApplication::activeModalWidget(), help));
  // show() alone would leave a minimized window minimized.
  if (help->isMinimized()) help->showNormal();
  help->show();
  help->raise();
  help->activateWindow();
  return true;
}

void CloseHelpWindow() {
  if (!theHelpWindow) return;
  HelpWindow* help = theHelpWindow;
  // Cleared before the delete, so that Instance() does not return a window being destroyed. The
  // destructor then saves the place if the window is still visible.
  theHelpWindow = nullptr;
  delete help;
}

}  // namespace framework::ui
