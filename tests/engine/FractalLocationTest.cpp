// The location frame: the default frame, zooms, scrolls, rotations and the
// pixel mappings, checked against the location oracle's exact rationals
// (tests/engine/location_oracle.py) and against GMP.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/FractalLocation.h"
#include "support/FixedTestSupport.h"
#include "support/LocationTestSupport.h"

namespace engine {

using namespace fixedtest;

namespace {

// |a - value| below one unit of the word above the lowest.
void ExpectWithinLastWord(const FixedNumber& a, const char* value, const char* what) {
  EXPECT_LT(abs(ValueOf(a) - ValueOf(FromText(value))), mpz_class(1) << 64) << what;
}

// Requests to the location oracle, each with the line of the test that made it.
class LocationOracle {
 public:
  void Ask(std::string request, std::string what) {
    requests_.push_back(std::move(request));
    labels_.push_back(std::move(what));
  }
  void Frame(const FractalLocation& l, std::string what) { Ask("frame " + FrameText(l), what); }
  ~LocationOracle() {
    const auto answers = AskOracle(LOCATION_ORACLE, requests_);
    EXPECT_EQ(answers.size(), requests_.size()) << "the oracle did not answer every request";
    for (std::size_t k = 0; k < std::min(answers.size(), requests_.size()); ++k) {
      EXPECT_EQ(answers[k], "ok") << labels_[k];
    }
  }

 private:
  std::vector<std::string> requests_;
  std::vector<std::string> labels_;
};

TEST(FractalLocation, FractalLocation_DefaultFrameOnAGrid) {
  auto location = MakeLocation(640, 480);
  const FractalLocation& l = *location;
  ExpectWithinLastWord(l.upperLeftX, "-2.8", "UL.x");
  ExpectWithinLastWord(l.upperLeftY, "2.1", "UL.y");
  ExpectWithinLastWord(l.bottomRightX, "2.8", "BR.x");
  ExpectWithinLastWord(l.bottomRightY, "-2.1", "BR.y");
  EXPECT_EQ(l.precisionBits, 6);
  EXPECT_NEAR(l.zoomCount, std::log2(4.201 / 4.2), 1e-12);
  EXPECT_EQ(l.rotation, 0);
  EXPECT_EQ(l.symmetryRow, 240);
  EXPECT_EQ(l.symmetryColumn, 320);
  FixedNumber x, y;
  l.PixelToComplex(320, 240, x, y);
  EXPECT_EQ(x.Sign(), 0);
  EXPECT_EQ(y.Sign(), 0);
  LocationOracle oracle;
  oracle.Frame(l, "default frame");
  // Without a grid the steps are not computed and no symmetry line exists.
  FractalLocation bare;
  EXPECT_EQ(bare.symmetryRow, -1);
  EXPECT_EQ(bare.symmetryColumn, -1);
  EXPECT_EQ(bare.columnStepX.Sign(), 0);
}

// Each step changes the frame; the oracle checks the frame that results and
// the cells of a few positions at several word counts.
TEST(FractalLocation, FractalLocation_OperationsKeepTheFrameRules) {
  LocationOracle oracle;
  auto checkPixels = [&](const FractalLocation& l, const std::string& what) {
    for (auto [a, b] : {std::pair{0, 0},
                        {l.gridWidth, l.gridHeight},
                        {l.symmetryColumn, 7},
                        {3, l.symmetryRow},
                        {l.gridWidth / 3, l.gridHeight - 1},
                        {-5, 9}}) {
      FixedNumber x, y;
      l.PixelToComplex(a, b, x, y);
      for (int n : {4, 17, 120}) {
        FixedNumber::Word xn[120], yn[120];
        l.PixelCoordinatesFixed(a, b, xn, yn, n);
        oracle.Ask("pixels " + FrameText(l) + " " + std::to_string(a) + " " + std::to_string(b) +
                       " " + Hex(ValueOf(x)) + " " + Hex(ValueOf(y)) + " " + std::to_string(n) +
                       " " + WordsText(xn, n) + " " + WordsText(yn, n),
                   what + ", cell " + std::to_string(a) + " " + std::to_string(b));
      }
    }
  };
  struct Grid {
    int width, height;
  };
  for (Grid grid : {Grid{640, 480}, Grid{11, 10}, Grid{9, 20}, Grid{1000, 3}, Grid{333, 333}}) {
    auto location = MakeLocation(grid.width, grid.height);
    FractalLocation& l = *location;
    const std::string size = std::to_string(grid.width) + "x" + std::to_string(grid.height);
    oracle.Frame(l, size);
    checkPixels(l, size);
    auto step = [&](const std::string& what, const std::function<void()>& change) {
      change();
      oracle.Frame(l, size + " " + what);
      checkPixels(l, size + " " + what);
    };
    struct Zoom {
      int a, b, c, d;
      double factor;
    };
    for (Zoom z : {Zoom{grid.width / 4, grid.height / 3, grid.width / 4, grid.height / 3, 2},
                   Zoom{1, 2, grid.width / 2, grid.height / 2, 3},
                   Zoom{grid.width - 1, 0, 0, grid.height - 1, 0.5}}) {
      const std::string before = FrameText(l);
      l.ZoomRect(z.a, z.b, z.c, z.d, z.factor);
      oracle.Ask("zoom " + before + " " + FrameText(l) + " " + std::to_string(z.a) + " " +
                     std::to_string(z.b) + " " + std::to_string(z.c) + " " + std::to_string(z.d) +
                     " " + std::to_string(z.factor),
                 size + " zoom by " + std::to_string(z.factor));
    }
    step("scroll", [&] { l.Scroll(3, -2); });
    for (double power : {2.5, -1.25, 40.0, 1000.0, 6000.0, -5000.0}) {
      const std::string before = FrameText(l);
      l.ChangeZoomCount(power, false);
      oracle.Ask("zoomcount " + before + " " + FrameText(l) + " " + std::to_string(power),
                 size + " zoom count " + std::to_string(power));
      checkPixels(l, size + " zoom count");
    }
    step("centre",
         [&] { l.SetCentre(FromText("-0.743643887037151"), FromText("0.131825904205330")); });
    for (double angle : {0.3, 2.0, -1.2}) {
      const std::string before = FrameText(l);
      l.Rotate(angle);
      oracle.Frame(l, size + " rotated");
      checkPixels(l, size + " rotated");
      l.Rotate(-angle);
      // On a narrow grid five cells are a good part of the width, and the
      // levelling undoes small turns already on the way there.
      if (grid.width >= 100) {
        oracle.Ask("levelled " + before + " " + FrameText(l), size + " rotated back");
      } else {
        oracle.Frame(l, size + " rotated back");
      }
    }
    step("rotated and moved", [&] {
      l.Rotate(0.7);
      l.Scroll(-1, 4);
    });
    step("about the origin", [&] { l.ChangeZoomCount(-l.zoomCount, true); });
  }
}

TEST(FractalLocation, FractalLocation_SymmetryLinesNeedALevelFrameAcrossTheAxis) {
  struct Case {
    int width, height;
    std::function<void(FractalLocation&)> change;
    bool row, column;
  };
  const Case cases[] = {
      {640, 480, [](FractalLocation&) {}, true, true},
      {9, 480, [](FractalLocation&) {}, false, false},
      {640, 9, [](FractalLocation&) {}, false, false},
      {640, 480, [](FractalLocation& l) { l.Rotate(0.5); }, false, false},
      {640, 480, [](FractalLocation& l) { l.Scroll(0, 300); }, false, true},
      {640, 480, [](FractalLocation& l) { l.Scroll(400, 0); }, true, false},
      // A frame turned by half a circle is level, but its left edge lies right.
      {640, 480, [](FractalLocation& l) { l.Rotate(M_PI); }, false, false},
  };
  for (const Case& c : cases) {
    auto location = MakeLocation(c.width, c.height);
    c.change(*location);
    EXPECT_EQ(location->symmetryRow >= 0, c.row) << c.width << "x" << c.height;
    EXPECT_EQ(location->symmetryColumn >= 0, c.column) << c.width << "x" << c.height;
  }
}

TEST(FractalLocation, FractalLocation_ComplexToPixelInvertsPixelToComplex) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  const auto cells = {std::pair{0, 0}, {320, 240}, {17, 401}, {639, 1}, {700, 500}};
  auto roundTrip = [&](const char* what, int tolerance) {
    for (auto [a, b] : cells) {
      FixedNumber x, y;
      l.PixelToComplex(a, b, x, y);
      int column = 0, row = 0;
      l.ComplexToPixel(x, y, column, row);
      EXPECT_NEAR(column, a, tolerance) << what;
      EXPECT_NEAR(row, b, tolerance) << what;
      l.ComplexToPixelFloat(x.ToDouble(), y.ToDouble(), column, row);
      EXPECT_NEAR(column, a, tolerance) << what;
      EXPECT_NEAR(row, b, tolerance) << what;
    }
  };
  roundTrip("upright", 0);
  l.ChangeZoomCount(3000, false);
  for (auto [a, b] : cells) {
    FixedNumber x, y;
    l.PixelToComplex(a, b, x, y);
    int column = 0, row = 0;
    l.ComplexToPixel(x, y, column, row);
    EXPECT_EQ(column, a) << "deep";
    EXPECT_EQ(row, b) << "deep";
  }
  l.ChangeZoomCount(-3000, false);
  l.Rotate(0.4);
  // Without the half-cell rounding of the upright case a sample may land
  // just below its own cell.
  roundTrip("rotated", 1);
}

TEST(FractalLocation, FractalLocation_ComplexToPixelClampsFarPoints) {
  // Points about 10^30 cells away, and (deep in) 2^1500 cells, beyond what a
  // double holds: upright and turned by less than the diagonal, each stays
  // in its quadrant.
  struct Case {
    double zoom;  // so that the point stays within the range of the numbers
    int cells;    // log2 of the distance
  };
  for (Case c : {Case{120, 100}, Case{1600, 1500}}) {
    auto location = MakeLocation(640, 480);
    FractalLocation& l = *location;
    l.ChangeZoomCount(c.zoom, false);
    for (double angle : {0.0, 0.25}) {
      l.Rotate(angle);
      for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
          FixedNumber dx = l.columnStepX, dy = l.rowStepY;
          dx.ShiftLeft(c.cells).MultiplyInt(sx);
          dy.ShiftLeft(c.cells).MultiplyInt(sy);
          FixedNumber x = l.upperLeftX, y = l.upperLeftY;
          x.Add(dx);
          y.Add(dy);
          int column = 0, row = 0;
          l.ComplexToPixel(x, y, column, row);
          const std::string what = "2^" + std::to_string(c.cells) + " cells, turned " +
                                   std::to_string(angle) + ", " + std::to_string(sx) + " " +
                                   std::to_string(sy);
          EXPECT_LE(std::abs(column), 16000) << what;
          EXPECT_LE(std::abs(row), 16000) << what;
          EXPECT_EQ(column > 0, sx > 0) << what;
          EXPECT_EQ(row > 0, sy > 0) << what;
        }
      }
    }
  }
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  int column = 5, row = 5;
  l.ComplexToPixel(l.upperLeftX, l.upperLeftY, column, row);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 0);
  l.ComplexToPixelFloat(NAN, 0, column, row);
  EXPECT_EQ(column, -1);
  EXPECT_EQ(row, -1);
}

TEST(FractalLocation, FractalLocation_ZoomsAndScrolls) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  // A zoom by 2 about a cell keeps the point under it and adds 1 to the count.
  FixedNumber x0, y0, x1, y1;
  l.PixelToComplex(100, 50, x0, y0);
  const double zoom = l.zoomCount;
  l.ZoomRect(100, 50, 100, 50, 2);
  EXPECT_NEAR(l.zoomCount, zoom + 1, 1e-12);
  FixedNumber held = l.upperLeftX;
  held.Add(l.snapOffsetX).Add(FixedNumber(l.columnStepX).MultiplyInt(100));
  held.Add(FixedNumber(l.rowStepX).MultiplyInt(50));
  EXPECT_EQ(ValueOf(held), ValueOf(x0));

  // 2.5 doublings: two whole shifts and a scale by 2^-0.5.
  FixedNumber expected = l.columnStepX;
  expected.ShiftRight(2).ScaleBy(1 / std::exp2(0.5));
  l.ChangeZoomCount(2.5, false);
  EXPECT_TRUE(l.columnStepX.IsNearlyEqual(expected));
  EXPECT_NEAR(l.zoomCount, zoom + 3.5, 1e-6);
  // Back about the origin: zoom count about 0, centred on 0.
  l.ChangeZoomCount(-l.zoomCount, true);
  EXPECT_NEAR(l.zoomCount, 0, 1e-6);
  FixedNumber cx, cy;
  l.GetCentre(&cx, &cy);
  EXPECT_LT(std::fabs(cx.ToDouble()), 1e-15);
  EXPECT_LT(std::fabs(cy.ToDouble()), 1e-15);

  // Scroll(1, 0) moves every corner of the frame by minus the column step.
  l.Rotate(0.2);
  const FixedNumber step = l.columnStepX, ulx = l.upperLeftX, urx = l.upperRightX;
  l.Scroll(1, 0);
  FixedNumber movedUl = l.upperLeftX, movedUr = l.upperRightX;
  movedUl.Add(l.snapOffsetX).Add(step);
  movedUr.Add(l.snapOffsetX).Add(step);
  EXPECT_EQ(ValueOf(movedUl), ValueOf(ulx));
  EXPECT_EQ(ValueOf(movedUr), ValueOf(urx));
}

TEST(FractalLocation, FractalLocation_CentreSizeAndCopies) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  l.SetCentre(FromText("0.001"), FromText("0.0007"));
  ASSERT_NE(l.snapOffsetX.Sign(), 0);
  ASSERT_NE(l.snapOffsetY.Sign(), 0);
  // The centre reported is the one of the frame as chosen, before snapping.
  FixedNumber cx, cy;
  l.GetCentre(&cx, &cy);
  FixedNumber expected = l.upperLeftX;
  expected.Add(l.bottomRightX).DivideInt(2).Add(l.snapOffsetX);
  EXPECT_EQ(ValueOf(cx), ValueOf(expected));

  const std::string frame = FrameText(l);
  EXPECT_TRUE(l.SetGridSize(640, 480));
  EXPECT_EQ(FrameText(l), frame);
  EXPECT_FALSE(l.SetCentre(cx, cy));
  EXPECT_TRUE(l.SetCentre(FromText("0.25"), cy));
  l.GetCentre(&cx, nullptr);
  EXPECT_TRUE(cx.IsNearlyEqual(FromText("0.25")));

  // A copy for another grid keeps the centre and the height; its undo ring starts empty.
  l.PushUndo(kUndoMove, false);
  auto copy = MakeLocation(480, 480);
  for (int k = 0; k < 3; ++k) copy->PushUndo(kUndoMove, false);
  copy->MarkSaved();
  copy->CopyFrom(l);
  FixedNumber copyX;
  copy->GetCentre(&copyX, nullptr);
  EXPECT_TRUE(copyX.IsNearlyEqual(cx));
  EXPECT_NEAR(copy->zoomCount, l.zoomCount, 1e-12);
  EXPECT_EQ(copy->CurrentStep(), 0);
  EXPECT_EQ(copy->UndoTop(), 0);
  EXPECT_EQ(copy->SavedStep(), 3);
  EXPECT_FALSE(copy->SameAs(l));
  auto same = MakeLocation(640, 480);
  same->CopyFrom(l);
  EXPECT_TRUE(same->SameAs(l));
}

TEST(FractalLocation, FractalLocation_HeightAtEveryDepth) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  l.Rotate(0.6);
  for (double power : {0.0, 100.0, 500.0, 600.0, 3000.0, 7000.0}) {
    l.ChangeZoomCount(power - (l.zoomCount - std::log2(4.201 / 4.2)), false);
    FixedNumber height;
    l.GetHeight(height);
    // The height from the exact corners, as a double relative to 2^-power.
    FixedNumber dx = l.upperRightX, dy = l.upperRightY;
    dx.Subtract(l.bottomRightX);
    dy.Subtract(l.bottomRightY);
    const mpq_class exact2 = ExactOf(dx) * ExactOf(dx) + ExactOf(dy) * ExactOf(dy);
    const mpq_class scaledSquare = exact2 * mpq_class(mpz_class(1) << int(2 * power));
    const mpq_class scaledHeight = ExactOf(height) * mpq_class(mpz_class(1) << int(power));
    const double scaled = std::sqrt(scaledSquare.get_d()), got = scaledHeight.get_d();
    EXPECT_NEAR(got, scaled, 1e-12 * scaled) << "zoomed " << power << " times";
    EXPECT_NEAR(scaled, 4.2, 1e-5);
  }
}

TEST(FractalLocation, FractalLocation_PixelCoordinatesFromDouble) {
  auto location = MakeLocation(640, 480);
  FractalLocation& l = *location;
  for (double angle : {0.0, 0.3}) {
    l.Rotate(angle);
    for (auto [a, b] : {std::pair{0.0, 0.0}, {320.0, 240.0}, {12.5, 99.25}, {639.0, 3.0}}) {
      for (int n : {4, 17, 120}) {
        FixedNumber::Word x[120], y[120];
        l.PixelCoordinatesFromDouble(a, b, x, y, n);
        // The exact point, truncated to n words: ScaleBy drops 24 bits of each step.
        const mpq_class fa(a), fb(b);
        const bool rotated = angle != 0;
        mpq_class ex = 0, ey = 0;
        if (a != l.symmetryColumn) {
          ex = ExactOf(l.upperLeftX) + fa * ExactOf(l.columnStepX);
          if (rotated) ex += fb * ExactOf(l.rowStepX);
        }
        if (b != l.symmetryRow) {
          ey = ExactOf(l.upperLeftY) + fb * ExactOf(l.rowStepY);
          if (rotated) ey += fa * ExactOf(l.columnStepY);
        }
        FixedNumber gx, gy;
        gx.count = gy.count = n;
        std::copy(x, x + n, gx.Value());
        std::copy(y, y + n, gy.Value());
        const mpq_class tolerance = mpq_class((std::fabs(a) + std::fabs(b) + 2) * 16777216.0) /
                                    mpq_class(mpz_class(1) << FractionBits(n));
        EXPECT_LE(abs(ExactOf(gx) - ex), tolerance) << a << " " << b << " at " << n;
        EXPECT_LE(abs(ExactOf(gy) - ey), tolerance) << a << " " << b << " at " << n;
      }
    }
  }
}

}  // namespace

}  // namespace engine
