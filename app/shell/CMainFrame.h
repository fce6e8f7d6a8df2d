// The explorer's main window: the documents' frames in its work area, the
// tool bar, and the status bar with the percent, zoom and size panes. It owns
// the shared palette of 8-bit pictures while it lives, and tells a maximised
// view when the user starts and stops resizing the window. The calculation
// pool and the program's palette live as long as it does.
#pragma once

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/MainWindow.h"
#include "app/Palette.h"
#include "app/ViewNotices.h"
#include "app/tools/ProgramToolWindows.h"
#include "framework/ui/MainFrame.h"

namespace engine {
class CalcThreadPool;
}

class QLabel;
class QToolBar;

namespace app::tools {
class Preferences;
}  // namespace app::tools

namespace app::shell {

class NewProj;

class CMainFrame : public framework::ui::MainFrame,
                   public MainWindow,
                   public PaletteHost,
                   public NoticeListener {
 public:
  // Timer 123 refreshes the percent pane.
  static constexpr int kPercentTimerMs = 150;
  // A resize with no other for this long ends the user's sizing.
  static constexpr int kSizeMoveEndMs = 250;

  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The program-wide main frame, or null.
  static CMainFrame* Instance();

  // Restores the place of "MainWindow" and the bars; true when the window
  // was maximised when it was last closed, to be shown so at the end of the
  // start-up.
  bool RestorePlacement();
  bool WasMaximised() const { return wasMaximised_; }

  // How far the document's calculation is, 0..1, or a negative number when
  // it has none. Until documents calculate nothing is.
  using ProgressSource = std::function<double(framework::ui::Document*)>;
  void SetProgressSource(ProgressSource source) { progress_ = std::move(source); }

  // How a file dropped on the window is opened.
  using DropHandler = std::function<void(const std::string& path)>;
  void SetDropHandler(DropHandler handler) { drop_ = std::move(handler); }

  // The percent pane from the active document now (also called by the view
  // when a calculation completes).
  void OnPercentTimer() override;
  void ShowZoomsPane(double zooms) override;
  void ShowSizePane(int width, int height) override;
  void ShowAnglePane(double radians) override;
  void ShowPausedPane() override;
  framework::ui::MainFrame& Frame() override { return *this; }
  framework::ui::CommandActions* Actions() override;
  // What pane 0 to 3 shows.
  QString PaneText(int pane) const;

  // The area a view's grid should cover: its client area, or the work area
  // for a frame that will open maximised.
  QRect GetCalcClientRect(const framework::ui::View* view) const override;

  // Repaints every child frame in the work area, with its view.
  void InvalidateAllChildren();

  QToolBar* ToolBar() const { return toolBar_; }

  // The pool every document calculates on (a worker per processor) and the
  // palette the documents save and load; both are handed to the documents
  // from here. Null once the pool is shut down.
  engine::CalcThreadPool* CalcPool() const { return calcPool_.get(); }
  Palette* ProgramPalette() const { return palette_.get(); }
  // Ends every worker and joins it, so that no calculation runs while the
  // documents go; the documents then calculate no more.
  void ShutDownCalcPool();

  // The chooser on show while it runs, to be told of palette changes; null
  // when it closes.
  void SetOpenChooser(NewProj* chooser) { chooser_ = chooser; }
  // The palette's colours changed: the chooser and every child frame show
  // them (the views and tool windows hear of it themselves).
  void OnNotice(const ViewNotice& notice) override;
  void PaletteEdited() override;
  // The tool windows the views call through Tools() while this window lives.
  tools::ProgramToolWindows& ToolWindowSet() { return *tools_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BeginSizeMove();
  void EndSizeMove();
  framework::ui::View* MaximisedActiveView() const;
  void SaveBarState() const;
  void ReleaseSharedPalette();
  void RestoreBarState();

  QToolBar* toolBar_;
  QLabel* idlePane_;
  QLabel* panes_[3];
  QTimer percentTimer_;
  QTimer sizeMoveEnd_;
  bool inSizeMove_ = false;
  // The size the last resize event reported.
  QSize sizeSeen_;
  bool wasMaximised_ = false;
  bool ownsSharedPalette_ = false;
  int lastPercent_ = 0;
  ProgressSource progress_;
  DropHandler drop_;
  // Before the tool windows, so that the frames repaint first.
  NoticeSubscription notices_{this};
  std::unique_ptr<engine::CalcThreadPool> calcPool_;
  std::unique_ptr<Palette> palette_;
  // After the palette, which its editor edits, so that it goes first.
  std::unique_ptr<tools::ProgramToolWindows> tools_;
  NewProj* chooser_ = nullptr;
  // Built on the first "Pre&ferences" and kept for the rest of the run.
  std::unique_ptr<tools::Preferences> preferences_;
};

}  // namespace app::shell
