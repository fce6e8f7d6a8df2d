// Shows the overlays on a real X server and reads back what the server
// shows: a picture with the coordinate grid and its labels, the outlines of
// a smaller and a tiny region and a Julia-seed crosshair, drawn by a plain
// widget as a view draws them. Writes the screenshot to the path given and
// exits 0 when the screen shows what the widget drew, with the outline's
// rings and the crosshair in their colours.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "app/view/ViewOverlays.h"

using namespace app::view;

namespace {

using engine::FractalLocation;

std::unique_ptr<FractalLocation> Location(int width, int height, double zoom) {
  auto location = std::make_unique<FractalLocation>();
  location->SetGridSize(width, height);
  if (zoom != 0) location->ChangeZoomCount(zoom, false);
  return location;
}

class OverlayWidget : public QWidget {
 public:
  OverlayWidget()
      : location_(Location(480, 360, 0)),
        region_(Location(480, 360, 1.5)),
        tiny_(Location(480, 360, 12)) {
    view_ = {480, 360, 480, 360};
    lines_ = app::view::BuildGridLines(*location_, view_);
    seedX_.Parse("-0.75");
    seedY_.Parse("0.5");
    setFixedSize(480, 360);
  }

  const app::view::ViewGeometry& View() const { return view_; }
  const FractalLocation& Here() const { return *location_; }
  const FractalLocation& Region() const { return *region_; }
  const engine::FixedNumber& SeedX() const { return seedX_; }
  const engine::FixedNumber& SeedY() const { return seedY_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter dc(this);
    // A dark blue picture, so that every overlay colour stands out.
    dc.fillRect(rect(), QColor(0, 0, 96));
    app::view::DrawLocationOutline(dc, *location_, view_, *tiny_, false);
    app::view::DrawLocationOutline(dc, *location_, view_, *region_, true);
    app::view::DrawGridLines(dc, lines_, QPoint(0, 0), true);
    app::view::DrawJuliaSeedMarker(dc, *location_, view_, seedX_, seedY_, false);
  }

 private:
  std::unique_ptr<FractalLocation> location_, region_, tiny_;
  app::view::ViewGeometry view_;
  std::vector<app::view::GridLine> lines_;
  engine::FixedNumber seedX_, seedY_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s screenshot.png\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  OverlayWidget widget;
  widget.move(0, 0);
  widget.show();
  if (!QTest::qWaitForWindowExposed(&widget)) return 1;
  QTest::qWait(200);

  const QRect where(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  const QImage screen =
      widget.screen()->grabWindow(0).toImage().copy(where).convertToFormat(QImage::Format_RGB32);
  screen.save(argv[1]);
  const QImage drawn = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  int wrong = 0;
  for (int y = 0; y < where.height(); ++y) {
    for (int x = 0; x < where.width(); ++x) {
      if ((screen.pixel(x, y) & 0xffffff) != (drawn.pixel(x, y) & 0xffffff)) ++wrong;
    }
  }
  // The active region's top edge, two rings out: red, three out: white.
  const QPoint p0 = app::view::PlaneToView(widget.Here(), widget.View(), widget.Region().upperLeftX,
                                           widget.Region().upperLeftY);
  const QPoint p1 = app::view::PlaneToView(
      widget.Here(), widget.View(), widget.Region().upperRightX, widget.Region().upperRightY);
  const int mid = (p0.x() + p1.x()) / 2 + 3;
  const bool rings = screen.pixel(mid, p0.y() - 2) == qRgb(255, 0, 0) &&
                     screen.pixel(mid, p0.y() - 3) == qRgb(255, 255, 255);
  const QRect marker =
      app::view::JuliaSeedMarkerRect(widget.Here(), widget.View(), widget.SeedX(), widget.SeedY());
  const bool crosshair =
      screen.pixel(marker.left(), marker.center().y()) == qRgb(255, 0, 0) &&
      screen.pixel(marker.left(), marker.center().y() - 1) == qRgb(192, 192, 192);
  std::printf("%d of %d pixels differ from what was drawn; rings %s, crosshair %s; %s\n", wrong,
              where.width() * where.height(), rings ? "shown" : "missing",
              crosshair ? "shown" : "missing", argv[1]);
  return wrong == 0 && rings && crosshair ? 0 : 1;
}
