// What the engine tells the view showing a grid, without knowing any widget:
// which part of the picture to repaint and when a calculation has finished.
// The view implements it; tests record the calls.
#pragma once

#include "framework/Bitmap.h"

namespace engine {

class ViewSink {
 public:
  virtual ~ViewSink() = default;

  // Any thread. Adds a rectangle of the display bitmap to what the view
  // repaints; `erase` asks for the background to be cleared first. Must not
  // block on the user-interface thread: workers call it while the UI thread
  // may be waiting for them to stop.
  virtual void invalidate(const framework::PixelRect& rect, bool erase) = 0;
  // Any thread. Tells the view that its grid is complete (message 0x501).
  virtual void postCalculationDone() = 0;
  // User-interface thread only: repaints what is invalid before returning.
  virtual void updateNow() = 0;
};

}  // namespace engine
