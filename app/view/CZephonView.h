// The window that shows one document and explores it: it owns the picture
// the calculation workers paint into, turns clicks, drags, the wheel and keys
// into zooms, moves and rotations of the document's location (each shown at
// once as a preview from the old picture), and carries out the view's
// commands and the private messages other windows send it. The tool
// windows reach it only through ExploredView, and hear what it does through
// the notice board.
//
// Everything here runs on the user-interface thread except the sink, which
// the calculation workers call.
#pragma once

#include <QBasicTimer>
#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "app/AppEvents.h"
#include "app/CZephonDoc.h"
#include "app/ExploredView.h"
#include "app/MandBitmap.h"
#include "app/ViewNotices.h"
#include "app/view/ViewDrag.h"
#include "app/view/ViewOverlays.h"
#include "app/view/ViewPrinting.h"
#include "engine/ViewSink.h"
#include "framework/Bitmap.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/View.h"

class QPainter;

namespace app::view {

class CZephonView : public framework::ui::View,
                    public ExploredView,
                    public DocumentViewHooks,
                    public PrintSource,
                    public DragHost,
                    public NoticeListener {
 public:
  // The mouse actions.
  using enum ViewDrag::Action;
  static constexpr int kMaxIterationLimit = 500000000;
  static constexpr int kSecondTimerMs = 1000;

  explicit CZephonView(framework::ui::Document* document, QWidget* parent = nullptr);
  ~CZephonView() override;

  // Null once the document has gone.
  CZephonDoc* GetDocument() const override;
  MandBitmap& DisplayBitmap() override { return displayBitmap_; }
  // How many views are open in the program, and which, oldest first.
  static int ViewCount();
  static const std::vector<CZephonView*>& Views();

  // Stops the document's calculation, waiting for its workers; the
  // document's HomeWork, or null without a document.
  engine::HomeWork* StopCalculation() override;
  // ExploredView.
  void Zoom(int srcX, int srcY, int dstX, int dstY, double factor, bool wheel) override;
  void ChangeZoomCount(double power, bool preview) override;
  void ApplyRotation(double angle) override;
  void SetIterationLimit(qint64 limit) override;
  void ShowIterationLimit(int limit, qint64 lParam) override;
  void AnimateMovieZoom(int srcX, int srcY, int dstX, int dstY) override;
  framework::ui::View& Widget() override { return *this; }
  void AddCommand(int id, framework::ui::CommandTarget::Handler run,
                  framework::ui::CommandTarget::UpdateHandler update) override;

  double ValidFraction(int dx, int dy) const;
  void SetGridSize(int width, int height);
  void OnResetZoom();
  // "A&dvanced Settings": the document's calculation settings in their
  // dialog, applied to it after OK.
  void RunAdvancedSettings(CZephonDoc& doc);

  void BeginMouseAction(QPoint point, bool right, Qt::KeyboardModifiers modifiers);
  void OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers);
  void EndMouseAction();
  void CancelMouseAction();
  void DoubleClickAction(QPoint point, bool right, Qt::KeyboardModifiers modifiers);
  // Wheel units, 120 a notch, at the cursor.
  void OnWheel(int delta, QPoint cursor);
  // A key that moves the picture; false for any other key.
  bool OnKeyboardMove(int key, bool keypad, int count, Qt::KeyboardModifiers modifiers);
  // The drag in progress, kIdle without one.
  int CurrentMouseAction() const { return drag_ ? drag_->Kind() : kIdle; }
  QPoint CursorPoint() const override { return cursorInside_ ? cursor_ : QPoint(-1, -1); }
  // The points of the calculation path being traced; none without one.
  const std::vector<QPoint>& PathPoints() const;

  // The messages.
  void OnCalculationDone();
  void OnPaletteChanged();
  // NoticeListener: the palette's colours, the seed markers.
  void OnNotice(const ViewNotice& notice) override;
  void OnActivateView();
  // Follows the activation of its frame from here on.
  void OnInitialUpdate() override;
  void OnEnterSizeMove();
  void OnExitSizeMove();
  // The work area is about to restore the frame from maximised: another
  // window may be taking its place, so the grid waits for FollowFrameSize.
  void HoldFrameSize();
  // After an arrangement of the work area: a held or covered view takes its
  // window's size once the window can be seen.
  void FollowFrameSize();
  void OnSecondTimer();
  void OnJuliaTimer();

  void BuildGrid();
  void InvalidateLocationViews();
  void InvalidateJuliaSeedMarkers() override;
  // What the window shows: the picture, stretched while a new size waits,
  // then the overlays.
  void OnDraw(QPainter& painter);

  // The plug-in's setup dialog stops the calculation before each change of
  // its settings block and restarts it afresh after.
  static void PluginBeforeChange(void* user);
  static void PluginAfterChange(void* user);

  // Told after every completed calculation (message 0x501) has been handled.
  void SetCalculationDoneHook(std::function<void()> hook) { doneHook_ = std::move(hook); }
  // The image shown while a preview is on, or null.
  const framework::Bitmap* PreviewImage() const { return previewShown_ ? &screen_ : nullptr; }
  bool ResizePending() const { return resizePending_; }

  // The size an opened picture asked for; invalid otherwise.
  QSize sizeHint() const override;
  // Where the picture stands in the window: the whole window, unless a fixed
  // virtual screen is shown in proportion.
  QRect PictureRect() const;

  // DocumentViewHooks.
  void SetViewClientSize(int width, int height) override;
  bool GetCalcClientSize(int* width, int* height) override;
  void UpdateAllViews() override;
  void SetBitmapDepth() override;
  void RepaintFirstView() override;
  void BuildCoordinateGrid() override { BuildGrid(); }
  engine::ViewSink* Sink() override { return &sink_; }
  // Also the drags' and the tool windows'.
  void RefreshToolWindows() override;
  bool GetFrameSize(int* width, int* height) override;
  bool IsFrameMaximisedOrMinimised() override;
  void SetFrameSize(int width, int height) override;
  void ShowZoomCount(double zoomCount) override;
  ExploredView* FirstView() override { return this; }

  // Commands go to the view, then its document, then the palette editor
  // while its window exists.
  bool HandleCommand(int id) override;
  bool HandleUpdate(int id, framework::ui::CommandState& state) override;
  bool HasHandler(int id) const override;

  // PrintSource.
  int GridWidth() const override;
  int GridHeight() const override;
  bool VirtualScreen() const override;
  bool PaintWholeGrid(framework::AbstractBitmap& into) override;
  void Draw(QPainter& painter) override;
  QWidget* DialogParent() override { return this; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The grid takes the view's new size, unless the window shows nothing.
  void FollowSize(QSize size);
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // Takes the workers' reports: rectangles gather under the sink's own lock
  // and one event carries them to the user-interface thread. It never waits
  // for that thread, which may be waiting for the workers to stop.
  class RepaintSink : public engine::ViewSink {
   public:
    explicit RepaintSink(CZephonView* view) : view_(view) {}
    void invalidate(const framework::PixelRect& rect, bool erase) override;
    void postCalculationDone() override;
    void updateNow() override;
    // The rectangles gathered since the last call.
    QRegion Take();

   private:
    // Beyond this many rectangles they become their bounding box.
    static constexpr size_t kMaxRects = 64;

    CZephonView* view_;
    std::mutex lock_;
    // Plain rectangles, not a QRegion: Qt's implicit sharing must not span
    // threads.
    std::vector<QRect> dirty_;  // lock_
    bool posted_ = false;       // lock_: a repaint event is on its way
  };

  // A painter onto the screen image for a preview; the screen image is shown
  // from the first present() until EndPreview.
  class PreviewPainter {
   public:
    explicit PreviewPainter(CZephonView& view);
    ~PreviewPainter();
    // Null when there is no screen image to draw on.
    QPainter* dc();

   private:
    std::unique_ptr<framework::ui::BitmapPainter> bitmapPainter_;
  };

  // The type of the sink's repaint request.
  static QEvent::Type SinkRepaintType();
  // Hands an event made on a worker to the user-interface thread, and takes
  // it there: Qt's queue orders the two with locks a race detector cannot
  // see, so the hand-over is declared to it as well.
  static void PostFromWorker(QObject* receiver, QEvent* event);
  static void TakeFromWorker(QEvent* event);
  void AddCommands();
  void AddViewShortcuts();
  void OnSinkRepaint();
  // Shows the screen image now; the overlays only when they follow the
  // preview (a move drag shifts them with it).
  void Present(bool withOverlays = false);
  // Back to the picture itself, everything repainted.
  void EndPreview() override;
  void RepaintNow() override;
  void ApplyResize(int width, int height);
  // The display bitmap's depth for the grid: 4 antialiased or true colour.
  int WantedDepth() const;
  void RecreateBitmap(int width, int height, int depth);
  void ShowAccuracyMessage();
  // Repaints where the seed markers of the Julia documents stand over this
  // view's picture.
  void InvalidateOwnSeedMarkers();
  // The palette editor marks the colour under a picture pixel.
  void MarkColourUnder(CZephonDoc& doc, QPoint point);
  // Moves the picture by (dx, dy) pixels, and the grid and the location by
  // the given cells or else by what the pixels come to; the cells moved.
  // The overlays move with the picture when asked; else they are drawn anew
  // once the location has moved.
  QPoint MoveBy(int dx, int dy, std::optional<QPoint> cells, bool withOverlays);
  void ShowPaneText(const QString& text) override;
  void ShowSizeOrPaused() override;
  void StatusSetRotation(double radians) override;
  engine::IterDataBase* Grid() const;
  double MaxZoomCount() const override;
  QPoint CursorInBitmap() const override;
  // DragHost.
  void Preview(const std::function<void(QPainter*)>& draw) override;
  QPoint MoveStep(int dx, int dy, std::optional<QPoint> cells) override;
  void ShowZoomPane(double zoomCount) override;
  void ShowAnglePane(double radians) override;
  void RebuildGrid() override;
  ExploredView* SeedView() const override;
  QPoint Centre() const;
  // A fixed virtual screen is shown whole and in proportion, centred in the
  // window: the picture's size for a window of this size, and where its top
  // left corner stands in the window. Otherwise the picture is the window.
  QSize PictureSizeFor(int width, int height) const;
  QPoint PictureOrigin() const;
  QPoint ToPicture(QPointF windowPoint) const;
  // Repaints a rectangle of the picture.
  void UpdatePicture(const QRect& rect) override;
  // What the size pane tells: the grid's size on a fixed virtual screen,
  // else the window's.
  QSize SizeShown(int windowWidth, int windowHeight) const;

  MandBitmap displayBitmap_;
  // What the window shows while a preview is on: 4 bytes per pixel, the
  // display bitmap's size.
  framework::Bitmap screen_;
  bool previewShown_ = false;
  bool previewOverlays_ = false;
  RepaintSink sink_{this};

  // The drag in progress, from its press to its release or cancel.
  std::unique_ptr<ViewDrag> drag_;
  // The last mouse position the view was told of, in view pixels.
  QPoint cursor_;
  bool cursorInside_ = false;
  int wheelRemainder_ = 0;

  QBasicTimer secondTimer_;  // timer 11
  bool inSizingLoop_ = false;
  bool resizePending_ = false;
  // Set while the window's size changed unseen (restored behind a maximised
  // window): the grid keeps the size the user last saw.
  bool sizeHeld_ = false;
  int pendingWidth_ = 0;
  int pendingHeight_ = 0;
  QSize wantedSize_;
  // Sizes the frame may still be corrected by before the view has the size
  // an opened picture asked for: the frame's decorations are known only once
  // it stands in the work area.
  int sizeCorrections_ = 0;

  std::vector<GridLine> gridLines_;
  std::function<void()> doneHook_;
  NoticeSubscription notices_{this};
};

}  // namespace app::view
