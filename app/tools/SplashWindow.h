// The splash window: the program's picture with its version, shown once at
// start-up for four seconds or until the user presses a key or a mouse
// button, which then does nothing else. Its closing runs what start-up left
// waiting for it.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace app::tools {

class CSplashWnd : public QWidget {
 public:
  static constexpr int kShowMilliseconds = 4000;

  // Shows the splash centred on parent, unless one shows already or showed
  // earlier in this run, or its picture is missing; true when it now shows.
  // onClosed runs once it has gone.
  static bool ShowSplashScreen(QWidget* parent, std::function<void()> onClosed);
  // The splash on show; null when there is none.
  static CSplashWnd* Instance();
  // Lets a later ShowSplashScreen show one again (tests only).
  static void ResetForTests();

  // Closes the splash as its timer does: the window goes, the parent
  // repaints, then onClosed runs.
  void CloseSplash();

  // The lines drawn over the picture's lower left.
  static QString Text();
  // Closes the splash when it runs out.
  const QTimer& CloseTimer() const { return timer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CSplashWnd(QWidget* parent, QPixmap picture, std::function<void()> onClosed);
  ~CSplashWnd() override;
  void CentreOnOwner();

  QPixmap picture_;
  QTimer timer_;
  std::function<void()> onClosed_;
  bool closing_ = false;
};

}  // namespace app::tools
