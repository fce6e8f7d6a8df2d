/*
 * Shows a picture above the start-up window and makes sure that it goes away once and hands
 * control on once. ShowSplashScreen creates the single instance, whose constructor starts a timer
 * and filters the whole application's events. The timer, a key or a mouse button all lead to
 * CloseSplash, which hides the window, clears the shared pointer and queues the callback.
 */
#include "app/tools/SplashWindow.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include "app/tools/VersionCheck.h"

namespace app::tools {

namespace {

CSplashWnd* splash = nullptr;
// Stays set after the splash has gone, unlike the pointer above.
bool shownInThisRun = false;
constexpr int kTextMargin = 15;

}  // namespace

bool CSplashWnd::ShowSplashScreen(QWidget* parent, std::function<void()> onClosed) {
  if (splash || shownInThisRun) return false;
  QPixmap picture(QStringLiteral(":/pictures/splash.png"));
  // Tested before the flag is set, so a missing picture does not use up this run's showing.
  if (picture.isNull()) return false;
  shownInThisRun = true;
  splash = new CSplashWnd(parent, std::move(picture), std::move(onClosed));
  splash->show();
  // Paints at once, without waiting for the event loop, which may not be running yet.
  splash->repaint();
  return true;
}

CSplashWnd* CSplashWnd::Instance() {
  return splash;
}

void CSplashWnd::ResetForTests() {
  shownInThisRun = false;
}

QString CSplashWnd::Text() {
  return QStringLiteral(
             "Version %1\nDeep zooms into escape-time fractals\n"
             "Press a key or click to begin")
      .arg(QString::fromLatin1(kProgramVersion));
}

CSplashWnd::CSplashWnd(QWidget* parent, QPixmap picture, std::function<void()> onClosed)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      picture_(std::move(picture)),
      onClosed_(std::move(onClosed)) {
  setCursor(Qt::ArrowCursor);
  // The pixmap counts device pixels, the widget logical ones: 800 x 600 at a ratio of 2 gives 400
  // x 300.
  setFixedSize(picture_.size() / picture_.devicePixelRatio());
  CentreOnOwner();
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { CloseSplash(); });
  timer_.start(kShowMilliseconds);
  qApp->installEventFilter(this);
}

// Also covers a parent that deletes the splash before it closes; the callback then never runs. The
// comparison spares a newer splash shown while this one waited for deletion.
CSplashWnd::~CSplashWnd() {
  qApp->removeEventFilter(this);
  if (splash == this) splash = nullptr;
}

void CSplashWnd::CentreOnOwner() {
  const QWidget* owner = parentWidget();
  const QRect area =
      owner && owner->isVisible() ? owner->frameGeometry() : screen()->availableGeometry();
  move(area.center() - rect().center());
}

void CSplashWnd::CloseSplash() {
  // A second trigger would otherwise queue the deletion and repaint again.
  if (closing_) return;
  closing_ = true;
  timer_.stop();
  qApp->removeEventFilter(this);
  hide();
  splash = nullptr;
  if (QWidget* owner = parentWidget()) owner->update();
  // What waited for the splash (the new-fractal chooser, the tip) runs from
  // the event loop, not inside the key or click that closed it.
  std::function<void()> onClosed = std::move(onClosed_);
  deleteLater();
  if (onClosed) QTimer::singleShot(0, qApp, std::move(onClosed));
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      // The window manager places the owner only after it shows.
      if (watched == parentWidget()) CentreOnOwner();
      return false;
    case QEvent::ShortcutOverride:
      // Claimed, so that no shortcut fires; the key press then closes.
      event->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      CloseSplash();
      // Swallowed, so the key or click does not reach the window behind.
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
  painter.setPen(Qt::white);
  // Measures the text first, to learn the height it needs. With a window 300 high and text of 48,
  // it starts at 300 - 15 - 48 = 237.
  const QRect room(kTextMargin, 0, width() - kTextMargin, height());
  const QRect needed = painter.boundingRect(room, Qt::AlignLeft | Qt::AlignTop, Text());
  // The last line ends kTextMargin pixels above the bottom.
  const QRect place(kTextMargin, height() - kTextMargin - needed.height(), needed.width(),
                    needed.height());
  painter.drawText(place, Qt::AlignLeft | Qt::AlignTop, Text());
}

}  // namespace app::tools
