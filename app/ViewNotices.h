// The notice board between the views, the documents and the palette on one
// side and the windows that show what they do on the other: one notice for
// each kind of change, and each window subscribes to the ones it shows. The
// side that changes something never names a window.
//
// Besides the notices, the board holds what the tool windows tell every view
// and document: whose seed the Julia-seed window edits and whether the views
// mark the Julia documents' seeds, and whether the zoom-movie window is open.
// User-interface thread only.
#pragma once

#include <vector>

namespace app {

class CZephonDoc;
class ExploredView;

enum class Notice {
  // The location changed and the picture follows (value 0), or a preview
  // shows a zoom count `value` ahead of the location.
  kLocation,
  kPendingZoom,
  // A preview or the location turned to `value` radians.
  kRotation,
  // The iteration limit changed.
  kLimit,
  // The mouse moved over the picture or left it.
  kCursor,
  // The colour index under a pressed button (`index`), or none (-1).
  kColourIndex,
  // The view's window changed its size.
  kSize,
  // A calculation made progress or completed; then, unless a movie took the
  // picture, that it completed.
  kProgress,
  kCalculationDone,
  // The calculation was paused (`value` 1) or resumed (0).
  kPause,
  // The program's palette changed its colours: every window that shows them
  // repaints.
  kPalette,
  // The shared palette was refilled in place (cycling): windows that draw
  // from it directly repaint.
  kPaletteRefilled,
  // The Julia seed of `document` changed.
  kJuliaSeed,
  // The places of the seed markers are to be repainted.
  kSeedMarkers,
  // The view goes; `value` 1 when it is the last one.
  kViewClosing,
};

struct ViewNotice {
  Notice what;
  // The view the change happened in, or null (the palette, a document
  // without a view).
  ExploredView* view = nullptr;
  double value = 0.0;
  int index = -1;
  CZephonDoc* document = nullptr;
};

class NoticeListener {
 public:
  virtual void OnNotice(const ViewNotice& notice) = 0;

 protected:
  ~NoticeListener() = default;
};

// What the Julia-seed window tells the views.
struct SeedMarking {
  // The view whose seed the window edits, null when none.
  ExploredView* seedView = nullptr;
  // The window is open with "Display Julia seeds" checked.
  bool shown = false;
};

class ViewNotices {
 public:
  // Listeners hear every notice in the order they subscribed. A listener
  // that goes must unsubscribe first; it may do so while a notice runs.
  void Subscribe(NoticeListener* listener);
  void Unsubscribe(NoticeListener* listener);
  void Post(const ViewNotice& notice);

  const SeedMarking& Seeds() const { return seeds_; }
  void SetSeeds(const SeedMarking& seeds) { seeds_ = seeds; }
  bool ZoomMovieWindowOpen() const { return zoomMovieWindowOpen_; }
  void SetZoomMovieWindowOpen(bool open) { zoomMovieWindowOpen_ = open; }

 private:
  std::vector<NoticeListener*> listeners_;
  // How many Posts are under way, one inside another.
  int posting_ = 0;
  SeedMarking seeds_;
  bool zoomMovieWindowOpen_ = false;
};

// The program's board.
ViewNotices& Notices();

// Subscribes for its own life.
class NoticeSubscription {
 public:
  explicit NoticeSubscription(NoticeListener* listener) : listener_(listener) {
    Notices().Subscribe(listener);
  }
  ~NoticeSubscription() { Notices().Unsubscribe(listener_); }
  NoticeSubscription(const NoticeSubscription&) = delete;
  NoticeSubscription& operator=(const NoticeSubscription&) = delete;

 private:
  NoticeListener* listener_;
};

}  // namespace app
