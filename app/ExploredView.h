// The door into a view for the windows that work on one: everything a tool
// window may ask of the view it is bound to. The view implements it; the
// tool windows hold an ExploredView, never the view itself, so that a new
// window widens neither the view nor this door. User-interface thread only.
#pragma once

#include <QPoint>
#include <QtGlobal>

#include "framework/ui/CommandTarget.h"
#include "framework/ui/View.h"

namespace app {

class CZephonDoc;
class MandBitmap;

class ExploredView {
 public:
  // Null once the document has gone.
  virtual CZephonDoc* GetDocument() const = 0;
  // The picture the view shows and the workers paint into.
  virtual MandBitmap& DisplayBitmap() = 0;
  // The mouse in picture pixels as the view last saw it; (-1, -1) once it
  // has left the window.
  virtual QPoint CursorPoint() const = 0;

  // The pixel (srcX, srcY) of the old picture ends at (dstX, dstY) of the
  // new one; a factor above 1 zooms in. Each change is shown at once as a
  // preview and the tool windows are told.
  virtual void Zoom(int srcX, int srcY, int dstX, int dstY, double factor, bool wheel) = 0;
  virtual void ChangeZoomCount(double power, bool preview) = 0;
  virtual void ApplyRotation(double angle) = 0;
  // The iteration limit: set it (the document changes), or only show the
  // picture as it would be at that limit.
  virtual void SetIterationLimit(qint64 limit) = 0;
  virtual void ShowIterationLimit(int limit, qint64 lParam) = 0;
  // The area the grid is calculated for; and making the view's client area
  // a given size.
  virtual bool GetCalcClientSize(int* width, int* height) = 0;
  virtual void SetViewClientSize(int width, int height) = 0;
  // After a tool window changed the document's location behind the view.
  virtual void RefreshToolWindows() = 0;
  // Carries out a command as if the user chose it in the view.
  virtual bool HandleCommand(int id) = 0;
  // Adds a command to the view's own table, with its update rule (empty:
  // always enabled): how the tool windows' commands reach every view.
  virtual void AddCommand(int id, framework::ui::CommandTarget::Handler run,
                          framework::ui::CommandTarget::UpdateHandler update) = 0;
  // A zoom movie's zoom by 2 from (srcX, srcY) to (dstX, dstY), animated.
  virtual void AnimateMovieZoom(int srcX, int srcY, int dstX, int dstY) = 0;
  // The view's window: for parenting a dialog, its size and its frame.
  virtual framework::ui::View& Widget() = 0;

 protected:
  ~ExploredView() = default;
};

// What adds the commands of other rooms to each view as it is made; the
// program's start sets it once. Null adds none.
using ViewCommandInstaller = void (*)(ExploredView& view);
void SetViewCommandInstaller(ViewCommandInstaller installer);
ViewCommandInstaller GetViewCommandInstaller();

}  // namespace app
