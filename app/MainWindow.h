// The main window as the views and the tool windows reach it: the window to
// open dialogs over, show, hide or resize, its work area, the status bar's
// panes and the program's keys. The shell's main frame is it, installed
// while it lives. User-interface thread only.
#pragma once

#include <QRect>

class QWidget;

namespace framework::ui {
class CommandActions;
class MainFrame;
class View;
}  // namespace framework::ui

namespace app {

class MainWindow {
 public:
  virtual framework::ui::MainFrame& Frame() = 0;
  virtual void ShowZoomsPane(double zooms) = 0;
  virtual void ShowSizePane(int width, int height) = 0;
  virtual void ShowAnglePane(double radians) = 0;
  // The size pane reads "Paused" while the active document is.
  virtual void ShowPausedPane() = 0;
  // The percent pane from the active document now.
  virtual void OnPercentTimer() = 0;
  // The area a view's grid should cover: its client area, or the work area
  // for a frame that will open maximised.
  virtual QRect GetCalcClientRect(const framework::ui::View* view) const = 0;
  // The program's commands as actions, to which a view adds its keys.
  virtual framework::ui::CommandActions* Actions() = 0;

 protected:
  ~MainWindow() = default;
};

// The main window while one lives, else null; and its widget, to open a
// tool window over.
MainWindow* TheMainWindow();
QWidget* MainWindowWidget();
void SetMainWindow(MainWindow* window);

}  // namespace app
