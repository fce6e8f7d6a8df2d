// The view's overlays: the coordinate grid (spacing, label digits, lines and
// labels, checked on deep locations against the exact rationals of
// tests/app/view/grid_oracle.py), its tool tips, and the outlines and seed markers
// drawn into images.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/view/ViewOverlays.h"
#include "support/FixedTestSupport.h"
#include "support/LocationTestSupport.h"

using namespace app::view;

namespace app {

namespace {

using engine::FixedNumber;
using engine::FractalLocation;
using namespace engine::fixedtest;

// Within `units` of the lowest word of each other.
void ExpectClose(const FixedNumber& a, const FixedNumber& b, int units, const std::string& what) {
  EXPECT_LE(abs(ValueOf(a) - ValueOf(b)), units) << what;
}

// A location on a gridWidth x gridHeight grid whose held frame is exactly
// left..right wide and top..bottom high (the caller keeps the cells square).
std::unique_ptr<FractalLocation> FrameOf(int gridWidth, int gridHeight, const char* left,
                                         const char* top, const char* right, const char* bottom) {
  auto location = MakeLocation(gridWidth, gridHeight);
  location->upperLeftX.Parse(left);
  location->upperLeftY.Parse(top);
  location->upperRightX.Parse(right);
  location->upperRightY.Parse(top);
  location->bottomRightX.Parse(right);
  location->bottomRightY.Parse(bottom);
  location->ComputeSteps();
  location->FindSymmetryLines();
  return location;
}

std::vector<std::string> Labels(const std::vector<GridLine>& lines, bool vertical) {
  std::vector<std::string> labels;
  for (const GridLine& line : lines) {
    if ((line.start.x() == line.end.x()) == vertical) labels.push_back(line.label.toStdString());
  }
  return labels;
}

TEST(GridSpacing, GridSpacing_LargestOneTwoOrFiveBelowTheDistance) {
  const struct {
    const char* distance;
    const char* spacing;
  } cases[] = {
      {"1.2445", "1"},
      {"0.35", "0.2"},
      {"0.6", "0.5"},
      {"0.155", "0.1"},
      {"7", "5"},
      {"20", "20"},
      {"0.00099", "0.0005"},
      {"3000000", "500000"},
      {"600000", "500000"},
      {"0.000000000003", "0.000000000002"},
      {"0", "0"},
  };
  for (const int count : {4, 17, 120}) {
    for (const auto& c : cases) {
      ExpectClose(GridSpacing(FromText(c.distance, count)), FromText(c.spacing, count), 4,
                  std::string(c.distance) + " at " + std::to_string(count) + " words");
    }
  }
}

// Distances from 2^-7500 to 2^25 at several counts against the exact choice.
TEST(GridSpacing, GridSpacing_MatchesTheExactChoiceAtAnyDepth) {
  std::mt19937_64 random(114);
  std::vector<std::string> requests;
  for (const int count : {4, 9, 40, 120}) {
    const int deepest = FractionBits(count) - 70;
    for (int exponent = 25; exponent > -deepest; exponent -= 1 + deepest / 40) {
      const FixedNumber d = MakeNumber(RandomValue(random, count, exponent, false, false), count);
      requests.push_back("spacing " + std::to_string(count) + " " + Hex(ValueOf(d)) + " " +
                         Hex(ValueOf(GridSpacing(d))));
    }
  }
  const auto answers = AskOracle(GRID_ORACLE, requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(answers[k], "ok") << requests[k];
}

TEST(GridLabels, FormatGridLabel_ShortensLongTexts) {
  // 30 bits give nine fraction digits.
  const GridLabel longLabel = FormatGridLabel(FromText("0.123456789", 4), 30);
  EXPECT_EQ(longLabel.fullText.toStdString(), "+0.123456789");
  EXPECT_EQ(longLabel.label.toStdString(), "+0.12...789");
  const GridLabel shortLabel = FormatGridLabel(FromText("-2", 4), 0);
  EXPECT_EQ(shortLabel.fullText.toStdString(), "-2.");
  EXPECT_EQ(shortLabel.label.toStdString(), "-2.");
  // Ten characters stay whole.
  const GridLabel ten = FormatGridLabel(FromText("-0.1234567", 4), 24);
  EXPECT_EQ(ten.label.toStdString(), "-0.1234567");
}

TEST(GridLabels, GridLabelDigits_EndOnTheSpacingsDigit) {
  const struct {
    const char* spacing;
    int precisionBits;
    const char* text;
  } cases[] = {{"0.5", 7, "+0.5"},
               {"0.1", 8, "+0.1"},
               {"0.02", 11, "+0.02"},
               {"0.001", 14, "+0.001"},
               {"0.0005", 16, "+0.0005"}};
  for (const auto& c : cases) {
    const FixedNumber spacing = FromText(c.spacing, 4);
    EXPECT_EQ(spacing.Format(GridLabelDigits(spacing, c.precisionBits), false), c.text)
        << c.spacing;
  }
  // No text ends in the digit: six bits fewer than the precision.
  EXPECT_EQ(GridLabelDigits(FromText("1", 4), 6), 0);
}

TEST(GridLabels, RoundGridValue_FirstMultipleAtOrAboveTheValue) {
  const struct {
    const char *value, *spacing, *expected;
  } cases[] = {
      {"-2", "1", "-2"},
      {"-1.95", "1", "-1"},
      {"0.33", "0.2", "0.4"},
      {"-0.33", "0.2", "-0.2"},
      {"1234567.3", "0.5", "1234567.5"},
      {"-99999.99", "2", "-99998"},
      {"0.0123", "0.001", "0.013"},
      {"-0.01231", "0.0005", "-0.0120"},
      {"0.700000001", "0.1", "0.8"},
  };
  for (const auto& c : cases) {
    const FixedNumber spacing = FromText(c.spacing, 6);
    // The precision of a view whose 110 pixels span about 20 cells.
    const int digits = GridLabelDigits(spacing, int(std::log2(20 / spacing.ToDouble())));
    const FixedNumber rounded = RoundGridValue(FromText(c.value, 6), spacing, digits);
    ExpectClose(rounded, FromText(c.expected, 6), 16, c.value);
  }
  // A zero spacing gives the rounded start instead of stepping forever.
  const FixedNumber zero = FromText("0", 6);
  EXPECT_NO_FATAL_FAILURE(RoundGridValue(FromText("0.5", 6), zero, 10));
}

// The Part's example and its neighbours: a 600 x 450 grid showing -2 .. 2.8
// (cells of 0.008), in views of the grid's size, half of it and twice it.
TEST(GridLines, BuildGridLines_UnrotatedViewAtTheValuesPixels) {
  const auto location = FrameOf(600, 450, "-2", "1.8", "2.8", "-1.8");
  struct Case {
    int width, height;
    std::vector<int> columns, rows;
    std::vector<std::string> verticalLabels;
  } cases[] = {
      {600, 450, {0, 125, 250, 375, 500}, {350, 225, 100}, {"-2.", "-1.", "+0.", "+1.", "+2."}},
      {300, 225, {0, 125, 250}, {112}, {"-2.", "+0.", "+2."}},
  };
  for (const Case& c : cases) {
    const ViewGeometry view{c.width, c.height, 600, 450};
    const auto lines = BuildGridLines(*location, view);
    std::vector<int> columns, rows;
    for (const GridLine& line : lines) {
      if (line.start.x() == line.end.x()) {
        columns.push_back(line.start.x());
        EXPECT_EQ(line.start.y(), -2500);
        EXPECT_EQ(line.end.y(), c.height + 2500);
        EXPECT_EQ(line.labelPosition, QPoint(line.start.x() + 4, 3));
      } else {
        rows.push_back(line.start.y());
        EXPECT_EQ(line.start.x(), -2500);
        EXPECT_EQ(line.end.x(), c.width + 2500);
        EXPECT_EQ(line.labelPosition, QPoint(3, line.start.y() + 4));
      }
    }
    EXPECT_EQ(columns, c.columns) << c.width;
    EXPECT_EQ(rows, c.rows) << c.width;
    EXPECT_EQ(Labels(lines, true), c.verticalLabels) << c.width;
  }
  // Twice the grid's size: 110 view pixels span 55 cells, spacing 0.5.
  EXPECT_EQ(Labels(BuildGridLines(*location, {1200, 900, 600, 450}), true).front(), "-2.0");
  // A view so much larger than its grid that 110 view pixels span no cell
  // has no spacing to step by: no lines rather than no end.
  EXPECT_TRUE(BuildGridLines(*location, {70000, 50000, 600, 450}).empty());
  // No grid for a picture of one pixel or less.
  EXPECT_TRUE(BuildGridLines(*location, {1, 450, 600, 450}).empty());
  EXPECT_TRUE(BuildGridLines(*location, {600, 1, 600, 450}).empty());
}

// Deep locations (precision far beyond doubles), also with a grid larger than
// the view, against the oracle's exact lines.
// A label stands right of or below its line where it fits in the picture,
// else on the other side: no label is cut off at the right or bottom edge.
TEST(GridLines, BuildGridLines_LabelsStayInsideThePicture) {
  const QFontMetrics metrics(GridLabelFont());
  int turned = 0;
  // The frame slides by a hundredth at a time, so that lines pass every
  // edge; views of the grid's size and of half and twice it.
  for (int step = 0; step < 100; ++step) {
    const auto shifted = [&](double value) {
      return QString::number(value + step / 100.0).toStdString();
    };
    const auto location = FrameOf(600, 450, shifted(-2).c_str(), shifted(1.8).c_str(),
                                  shifted(2.8).c_str(), shifted(-1.8).c_str());
    for (const int width : {300, 600, 1200}) {
      const ViewGeometry view{width, width * 3 / 4, 600, 450};
      for (const GridLine& line : BuildGridLines(*location, view)) {
        const QRect box(line.labelPosition,
                        QSize(metrics.horizontalAdvance(line.label), metrics.height()));
        const bool vertical = line.start.x() == line.end.x();
        const int along = vertical ? line.start.x() : line.start.y();
        const int at = vertical ? box.left() : box.top();
        if (at < along) ++turned;
        EXPECT_GE(box.left(), 0) << width << " " << line.label.toStdString();
        EXPECT_LE(box.right(), view.width - 1) << width << " " << line.label.toStdString();
        EXPECT_GE(box.top(), 0) << width << " " << line.label.toStdString();
        EXPECT_LE(box.bottom(), view.height - 1) << width << " " << line.label.toStdString();
        // Beside its line, four pixels off, on one side or the other.
        EXPECT_EQ(at < along ? at + (vertical ? box.width() : box.height()) + 4 : at - 4, along);
      }
    }
  }
  EXPECT_GT(turned, 0) << "no width put a line near an edge";
}

TEST(GridLines, BuildGridLines_DeepLocationsMatchTheExactGrid) {
  std::mt19937 random(5114);
  std::string digitsX = "-0.7436438870371587", digitsY = "0.1318259042053119";
  for (int k = 0; k < 2400; ++k) {
    digitsX += char('0' + random() % 10);
    digitsY += char('0' + random() % 10);
  }
  const struct {
    double zoom;
    int gridWidth, gridHeight, width, height;
  } cases[] = {{40, 640, 480, 640, 480},
               {200, 640, 480, 640, 480},
               {1000, 800, 600, 400, 300},
               {3000, 500, 700, 500, 700},
               {7200, 640, 480, 640, 480}};
  std::vector<std::string> requests;
  for (const auto& c : cases) {
    auto location = MakeLocation(c.gridWidth, c.gridHeight);
    location->SetCentre(FromText(digitsX.c_str()), FromText(digitsY.c_str()));
    location->ChangeZoomCount(c.zoom, false);
    ASSERT_EQ(location->rotation, 0);
    const auto lines = BuildGridLines(*location, {c.width, c.height, c.gridWidth, c.gridHeight});
    std::string vertical, horizontal;
    int nv = 0, nh = 0;
    for (const GridLine& line : lines) {
      const bool isVertical = line.start.x() == line.end.x();
      std::string& text = isVertical ? vertical : horizontal;
      const std::string label = line.label.isEmpty() ? "-" : line.label.toStdString();
      text += " " + std::to_string(isVertical ? line.start.x() : line.start.y()) + " " + label +
              " " + line.fullText.toStdString();
      ++(isVertical ? nv : nh);
    }
    EXPECT_GE(nv, 2) << c.zoom;
    EXPECT_GE(nh, 2) << c.zoom;
    requests.push_back("grid " + std::to_string(c.width) + " " + std::to_string(c.height) + " " +
                       FrameText(*location) + " " + std::to_string(nv) + vertical + " " +
                       std::to_string(nh) + horizontal);
  }
  const auto answers = AskOracle(GRID_ORACLE, requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t k = 0; k < answers.size(); ++k) {
    EXPECT_EQ(answers[k], "ok") << "zoom " << cases[k].zoom;
  }
}

TEST(GridLines, GridToolTipAt_FirstLabelledBoxHoldingThePoint) {
  std::vector<GridLine> lines = {
      {QPoint(6, -2500), QPoint(6, 2600), QPoint(10, 20), "", "unlabelled"},
      {QPoint(6, -2500), QPoint(6, 2600), QPoint(10, 20), "+1.", "+1.0 first"},
      {QPoint(30, -2500), QPoint(30, 2600), QPoint(34, 20), "+2.", "+2.0 second"},
  };
  const struct {
    QPoint point;
    const char* text;  // null: no tip
    QRect box;
  } cases[] = {
      {QPoint(10, 20), "+1.0 first", QRect(10, 20, 50, 15)},
      {QPoint(59, 34), "+1.0 first", QRect(10, 20, 50, 15)},
      {QPoint(60, 34), "+2.0 second", QRect(34, 20, 50, 15)},
      {QPoint(83, 20), "+2.0 second", QRect(34, 20, 50, 15)},
      {QPoint(84, 20), nullptr, {}},
      {QPoint(20, 35), nullptr, {}},
      {QPoint(9, 25), nullptr, {}},
  };
  for (const auto& c : cases) {
    const auto tip = GridToolTipAt(lines, c.point);
    if (!c.text) {
      EXPECT_FALSE(tip.has_value()) << c.point.x() << "," << c.point.y();
      continue;
    }
    ASSERT_TRUE(tip.has_value()) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(tip->text.toStdString(), c.text);
    EXPECT_EQ(tip->box, c.box);
  }
}

QImage BlackImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  return image;
}

const QRgb kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255), kGrey = qRgb(192, 192, 192),
           kRed = qRgb(255, 0, 0);

TEST(GridLines, DrawGridLines_WhiteLinesAndLabelsShiftedByTheOffset) {
  const std::vector<GridLine> lines = {
      {QPoint(40, -2500), QPoint(40, 2620), QPoint(44, 3), "+1.", "+1."},
      {QPoint(-2500, 60), QPoint(2700, 60), QPoint(3, 64), "-0.5", "-0.5"}};
  for (const bool narrow : {true, false}) {
    QImage image = BlackImage(200, 120);
    {
      QPainter painter(&image);
      DrawGridLines(painter, lines, QPoint(7, -5), narrow);
    }
    for (int y = 0; y < 120; ++y) EXPECT_EQ(image.pixel(47, y), kWhite) << y;
    for (int x = 0; x < 200; ++x) EXPECT_EQ(image.pixel(x, 55), kWhite) << x;
    EXPECT_EQ(image.pixel(46, 30), kBlack);
    EXPECT_EQ(image.pixel(30, 54), kBlack);
    // The label lies in its tool-tip box at the shifted position, not above it.
    int inBox = 0, aboveBox = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 52; x < 101; ++x) {
        if (qRed(image.pixel(x, y)) > 100 && y != 55) ++(y < 15 && y >= 0 ? inBox : aboveBox);
      }
    }
    EXPECT_GT(inBox, 5) << narrow;
    EXPECT_EQ(aboveBox, 0) << narrow;
  }
}

TEST(Outlines, DrawLocationOutline_FourRingsOutsideTheRegion) {
  // This view: the default frame on a 200 x 150 grid shown at its size; the
  // other document shows a region four times smaller around the same centre.
  const auto location = MakeLocation(200, 150);
  const auto other = MakeLocation(200, 150);
  other->ChangeZoomCount(2, false);
  const ViewGeometry view{200, 150, 200, 150};
  const QPoint p0 = PlaneToView(*location, view, other->upperLeftX, other->upperLeftY);
  const QPoint p2 = PlaneToView(*location, view, other->bottomRightX, other->bottomRightY);
  ASSERT_NEAR(p2.x() - p0.x(), 50, 1);
  for (const bool active : {true, false}) {
    const QRgb outer = active ? kWhite : kGrey;
    QImage image = BlackImage(200, 150);
    {
      QPainter painter(&image);
      DrawLocationOutline(painter, *location, view, *other, active);
    }
    const int mx = (p0.x() + p2.x()) / 2, my = (p0.y() + p2.y()) / 2;
    // Outward from each edge: outer, red, red, outer, then the picture.
    const struct {
      QPoint edge, outward;
    } edges[] = {{QPoint(mx, p0.y()), QPoint(0, -1)},
                 {QPoint(mx, p2.y()), QPoint(0, 1)},
                 {QPoint(p0.x(), my), QPoint(-1, 0)},
                 {QPoint(p2.x(), my), QPoint(1, 0)}};
    const QRgb rings[] = {kBlack, outer, kRed, kRed, outer, kBlack};
    for (const auto& e : edges) {
      for (int k = -1; k <= 4; ++k) {
        const QPoint at = e.edge + e.outward * k;
        EXPECT_EQ(image.pixel(at), rings[k + 1])
            << "active " << active << " at " << at.x() << "," << at.y();
      }
    }
    // The corners move outward along their diagonals.
    EXPECT_EQ(image.pixel(p0 - QPoint(3, 3)), outer);
    EXPECT_EQ(image.pixel(p2 + QPoint(3, 3)), outer);
    EXPECT_EQ(image.pixel(p0 - QPoint(4, 4)), kBlack);
  }
}

TEST(Outlines, DrawRotatedRect_CoincidentCornersStayPut) {
  QImage image = BlackImage(20, 20);
  {
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 0));
    const QPoint corners[4] = {QPoint(9, 9), QPoint(9, 9), QPoint(9, 9), QPoint(9, 9)};
    DrawRotatedRect(painter, corners, 3);
  }
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      if (x == 9 && y == 9) continue;
      EXPECT_EQ(image.pixel(x, y), kBlack) << x << "," << y;
    }
  }
}

TEST(Outlines, DrawLocationOutline_TinyRegionBecomesAFourPixelBox) {
  const auto location = MakeLocation(200, 150);
  const auto other = MakeLocation(200, 150);
  other->ChangeZoomCount(10, false);
  const ViewGeometry view{200, 150, 200, 150};
  const QPoint a = PlaneToView(*location, view, other->upperLeftX, other->upperLeftY);
  const QPoint b = PlaneToView(*location, view, other->bottomRightX, other->bottomRightY);
  const QPoint m((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
  QImage image = BlackImage(200, 150);
  {
    QPainter painter(&image);
    DrawLocationOutline(painter, *location, view, *other, false);
  }
  // The innermost ring is the 4 x 4 box around the middle, the outermost
  // three pixels further out; the middle stays as it was.
  EXPECT_EQ(image.pixel(m), kBlack);
  for (const QPoint corner : {QPoint(-2, -2), QPoint(2, -2), QPoint(2, 2), QPoint(-2, 2)}) {
    EXPECT_EQ(image.pixel(m + corner), kGrey);
    EXPECT_EQ(image.pixel(m + corner * 5 / 2), kGrey);
  }
  EXPECT_EQ(image.pixel(m + QPoint(0, -3)), kRed);
  EXPECT_EQ(image.pixel(m + QPoint(0, -4)), kRed);
  EXPECT_EQ(image.pixel(m + QPoint(0, -6)), kBlack);
}

TEST(Outlines, DrawJuliaSeedMarker_CrosshairWithinItsArea) {
  const auto location = MakeLocation(200, 150);
  const ViewGeometry view{400, 300, 200, 150};
  const FixedNumber x = FromText("0.5"), y = FromText("-0.25");
  const QRect area = JuliaSeedMarkerRect(*location, view, x, y);
  const QPoint c = PlaneToView(*location, view, x, y);
  EXPECT_EQ(area, QRect(c.x() - 10, c.y() - 10, 21, 21));
  for (const bool active : {true, false}) {
    const QRgb outer = active ? kWhite : kGrey;
    QImage image = BlackImage(400, 300);
    {
      QPainter painter(&image);
      DrawJuliaSeedMarker(painter, *location, view, x, y, active);
    }
    const QRgb across[] = {kBlack, outer, kRed, kRed, outer, kBlack};
    for (int offset = -2; offset <= 3; ++offset) {
      EXPECT_EQ(image.pixel(c.x() - 10, c.y() + offset), across[offset + 2]) << offset;
      EXPECT_EQ(image.pixel(c.x() + offset, c.y() + 10), across[offset + 2]) << offset;
    }
    // Nothing outside the area that is repainted when the marker moves.
    for (int py = 0; py < 300; ++py) {
      for (int px = 0; px < 400; ++px) {
        if (image.pixel(px, py) != kBlack) {
          EXPECT_TRUE(area.contains(px, py)) << px << "," << py;
        }
      }
    }
  }
}

TEST(Outlines, PlaneToView_ScalesTheGridPixelToTheView) {
  const auto location = FrameOf(600, 450, "-2", "1.8", "2.8", "-1.8");
  const struct {
    const char *x, *y;
    ViewGeometry view;
    QPoint expected;
  } cases[] = {
      {"-2", "1.8", {600, 450, 600, 450}, QPoint(0, 0)},
      {"0", "0", {600, 450, 600, 450}, QPoint(250, 225)},
      {"0", "0", {300, 225, 600, 450}, QPoint(125, 112)},
      {"2.8", "-1.8", {1200, 900, 600, 450}, QPoint(1200, 900)},
      {"-2.102", "0", {600, 450, 600, 450}, QPoint(-12, 225)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaneToView(*location, c.view, FromText(c.x), FromText(c.y)), c.expected) << c.x;
  }
}

}  // namespace

}  // namespace app
