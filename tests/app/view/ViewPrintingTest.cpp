// Printing a view: the print settings, the page mapping, and whole pages
// printed to PDF and read back through pdftoppm (poppler), compared with the
// same picture drawn at the mapped scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMarginsF>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/view/PrintSetup.h"
#include "app/view/ViewPrinting.h"
#include "framework/IdentityPalette.h"
#include "framework/SettingsKeys.h"

using namespace app::view;

namespace app {

namespace {

// Blocks of 10 x 10 grid pixels in four palette colours, so that rasterising
// can only blur the block edges; shift tells the two paths apart.
constexpr int kFirstIndex = 10;
// Edge length of a block in grid pixels, so the 60 x 40 picture used below holds 6 x 4 blocks.
constexpr int kBlock = 10;

// Indices run from 10 to 13. A step right adds 1 and a step down adds 2, both modulo 4, so blocks
// that touch, even at a corner, differ in colour. At x = 25, y = 10 with shift 0 the sum is 2 + 2
// = 4, which wraps to index 10; shift 1 gives 11 there and changes the colour of every pixel.
int PatternIndex(int x, int y, int shift) {
  return kFirstIndex + (x / kBlock + 2 * (y / kBlock) + shift) % 4;
}

// Reads the global palette when called, so the fixture's SetUp must have filled entries 10 to 13
// before a picture is drawn or used as a reference.
QRgb PaletteColour(int index) {
  const framework::PaletteEntry& e = framework::IdentityPalette[index];
  return qRgb(e.red, e.green, e.blue);
}

// Resolves the indices to true colour, so the result can serve both as the window's drawing and as
// the reference for the indexed whole grid.
QImage PatternImage(int width, int height, int shift) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, PaletteColour(PatternIndex(x, y, shift)));
  }
  return image;
}

// The view's side: the whole grid painted for the job (shift 0), or the
// window's drawing (shift 1).
class FakeSource : public PrintSource {
 public:
  FakeSource(int width, int height, bool virtualScreen)
      : width_(width), height_(height), virtualScreen_(virtualScreen) {}

  int GridWidth() const override { return width_; }
  int GridHeight() const override { return height_; }
  bool VirtualScreen() const override { return virtualScreen_; }
  // Writes palette indices, not colours; they match PatternImage with shift 0 once the printing
  // code looks them up in the palette. The call is counted before the checks, so a refused attempt
  // shows in paints too. A bitmap that isn't exactly grid-sized with one byte per pixel is
  // refused, and so fails the print.
  bool PaintWholeGrid(framework::AbstractBitmap& into) override {
    ++paints;
    if (paintFails || into.width != width_ || into.height != height_ || into.bytesPerPixel != 1) {
      return false;
    }
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) *into.GetPixelAddress(x, y) = uint8_t(PatternIndex(x, y, 0));
    }
    return true;
  }
  // Draws in grid coordinates from the origin with no scaling of its own; the size and place on
  // the page come from the painter's viewport and window.
  void Draw(QPainter& painter) override {
    ++draws;
    painter.drawImage(0, 0, PatternImage(width_, height_, 1));
  }
  QWidget* DialogParent() override { return nullptr; }

  // Tell which of the two paths a print took; PrintAndCompare expects one call on one path and
  // none on the other.
  int paints = 0, draws = 0;
  bool paintFails = false;

 private:
  int width_, height_;
  bool virtualScreen_;
};

class ViewPrinting : public ::testing::Test {
 protected:
  // Any two of these colours lie more than 6 apart in some channel, and each is as far from white,
  // so Near can't take one for another or for blank paper.
  void SetUp() override {
    const QRgb colours[4] = {qRgb(200, 30, 30), qRgb(30, 160, 40), qRgb(20, 40, 220),
                             qRgb(240, 220, 40)};
    for (int k = 0; k < 4; ++k) {
      framework::IdentityPalette[kFirstIndex + k] = {
          uint8_t(qRed(colours[k])), uint8_t(qGreen(colours[k])), uint8_t(qBlue(colours[k])), 0};
    }
  }
  // Writes the section that LoadPrintSettings reads, since PrintTo is given no settings by its
  // caller. The assertion leaves just this helper, so the test goes on after a failure here.
  void StoreSettings(const PrintSettings& s) {
    const auto key = framework::CreateSettingsKey("PrintSettings");
    ASSERT_TRUE(key);
    framework::WriteSettingBool(key.get(), "Center", s.center);
    framework::WriteSettingBool(key.get(), "FillPage", s.fillPage);
    framework::WriteSettingBool(key.get(), "MaintainAspect", s.maintainAspect);
    framework::WriteSettingDouble(key.get(), "Magnification", s.magnification);
  }

  TestSettingsStore store_;
  TempFolder folder_{"print"};
};

TEST_F(ViewPrinting, LoadPrintSettings_DefaultsClampsAndNoSection) {
  // Must come before the first StoreSettings, which creates the section.
  const PrintSettings defaults = LoadPrintSettings();
  EXPECT_TRUE(defaults.center);
  EXPECT_FALSE(defaults.fillPage);
  EXPECT_TRUE(defaults.maintainAspect);
  EXPECT_EQ(defaults.magnification, 1.0);
  // Reading never makes the section.
  EXPECT_EQ(framework::OpenSettingsKey("PrintSettings"), nullptr);

  // The limits 0.1 and 20 are themselves accepted; 50 comes down to 20 and 0.01 goes up to 0.1.
  const struct {
    double stored, read;
  } magnifications[] = {{2.5, 2.5}, {50, 20}, {0.01, 0.1}, {0.1, 0.1}, {20, 20}};
  for (const auto& m : magnifications) {
    // All three flags are the opposite of their defaults, so a flag that was not read back would
    // show.
    StoreSettings({false, true, false, m.stored});
    const PrintSettings s = LoadPrintSettings();
    EXPECT_FALSE(s.center);
    EXPECT_TRUE(s.fillPage);
    EXPECT_FALSE(s.maintainAspect);
    EXPECT_DOUBLE_EQ(s.magnification, m.read) << m.stored;
  }
  // Values of the wrong type or text that does not parse read as defaults.
  const auto key = framework::CreateSettingsKey("PrintSettings");
  // The loop left Center false and Magnification 20, so the true and 1.0 expected below can come
  // from nothing but the defaults.
  framework::WriteSettingInt(key.get(), "Center", 0);
  framework::WriteSettingText(key.get(), "Magnification", "a lot");
  const PrintSettings wrong = LoadPrintSettings();
  EXPECT_TRUE(wrong.center);
  EXPECT_EQ(wrong.magnification, 1.0);
}

// The window is the part of grid space that the whole page shows, so a larger magnification gives
// a smaller window. On a 1200 dpi page 9921 dots wide and a 96 dpi screen, the width is 9921 * 96
// / 1200 = 793.68, cut to 793. Centring a grid 631 wide puts the left edge at -(793 - 631) / 2 =
// -81.
TEST(PrintMappingTest, ComputePrintMapping_ScalesCentresAndFits) {
  const struct {
    const char* what;
    int horzRes, vertRes, dpiX, dpiY, gridWidth, gridHeight;
    PrintSettings settings;
    // A negative origin leaves a margin before the grid. It turns positive when the grid is larger
    // than the page: 601 pixels at 20 times on 2400 dots leave a window 120 wide, starting at (601
    // - 120) / 2 = 240.
    QRect window;
    // The screen's logical dots per inch; the rows at the printer's own
    // resolution put one device pixel on a grid pixel at 100 %.
    double screenDpi = 300;
  } cases[] = {
      {"defaults: one device pixel per grid pixel, centred",
       2400,
       3300,
       300,
       300,
       600,
       400,
       {true, false, true, 1.0},
       QRect(-900, -1450, 2400, 3300)},
      {"magnified twice, not centred",
       2400,
       3300,
       300,
       300,
       600,
       400,
       {false, false, true, 2.0},
       QRect(0, 0, 1200, 1650)},
      {"a tenth",
       2400,
       3300,
       300,
       300,
       600,
       400,
       {false, false, true, 0.1},
       QRect(0, 0, 24000, 33000)},
      {"fill page centres too",
       2400,
       3300,
       300,
       300,
       600,
       400,
       {false, true, true, 1.0},
       QRect(0, -212, 600, 825)},
      {"fill page by height",
       3000,
       1000,
       300,
       300,
       600,
       400,
       {false, true, true, 1.0},
       QRect(-300, 0, 1200, 400)},
      {"wider printer pixels keep the aspect",
       2400,
       3300,
       600,
       300,
       600,
       400,
       {true, false, true, 1.0},
       QRect(-300, -1450, 1200, 3300)},
      {"wider printer pixels, fill page",
       2400,
       3300,
       600,
       300,
       600,
       400,
       {true, true, true, 1.0},
       QRect(0, -625, 600, 1650)},
      {"aspect not kept",
       2400,
       3300,
       600,
       300,
       600,
       400,
       {true, false, false, 1.0},
       QRect(-900, -1450, 2400, 3300)},
      {"odd sizes truncate toward zero",
       2400,
       3301,
       300,
       300,
       601,
       400,
       {true, false, true, 1.0},
       QRect(-899, -1450, 2400, 3301)},
      {"fill page with a width that is no whole multiple of the grid's",
       2500,
       3300,
       600,
       300,
       600,
       400,
       {false, true, true, 1.0},
       QRect(0, -592, 600, 1584)},
      {"a grid larger than the page moves the other way",
       2400,
       3300,
       300,
       300,
       601,
       400,
       {true, false, true, 20.0},
       QRect(240, 117, 120, 165)},
      {"100 % on a 1200 dpi printer: the picture's size on a 96 dpi screen",
       9921,
       14031,
       1200,
       1200,
       631,
       897,
       {true, false, true, 1.0},
       QRect(-81, -112, 793, 1122),
       96},
      {"a screen of 120 logical dots per inch",
       9921,
       14031,
       1200,
       1200,
       631,
       897,
       {true, false, true, 1.0},
       QRect(-180, -253, 992, 1403),
       120},
      {"no screen resolution counts as 96",
       9921,
       14031,
       1200,
       1200,
       631,
       897,
       {true, false, true, 1.0},
       QRect(-81, -112, 793, 1122),
       0},
      {"a 600 x 300 dpi printer keeps the screen's square pixels",
       2400,
       3300,
       600,
       300,
       600,
       400,
       {false, false, true, 1.0},
       QRect(0, 0, 384, 1056),
       96},
      {"fill page takes no notice of the screen",
       2400,
       3300,
       300,
       300,
       600,
       400,
       {false, true, true, 1.0},
       QRect(0, -212, 600, 825),
       96},
  };
  for (const auto& c : cases) {
    const PrintMapping m = ComputePrintMapping(c.horzRes, c.vertRes, c.dpiX, c.dpiY, c.gridWidth,
                                               c.gridHeight, c.settings, c.screenDpi);
    // The viewport stays the full page in every case; scale and position are carried by the window
    // alone.
    EXPECT_EQ(m.viewport, QRect(0, 0, c.horzRes, c.vertRes)) << c.what;
    EXPECT_EQ(m.window, c.window) << c.what;
  }
}

// The PDF page at 100 dots per inch, rasterised by pdftoppm.
QImage Rasterise(const std::string& pdf, const std::string& prefix) {
  // Smoothing is switched off so that blocks keep their flat colours. With -singlefile the output
  // is the prefix plus .png, without a page number, which is the name loaded below.
  const std::string command = "pdftoppm -r 100 -aa no -aaVector no -png -singlefile '" + pdf +
                              "' '" + prefix + "' 2>/dev/null";
  // A failed run gives a null image, as does a file that can't be loaded; callers must check for
  // it before reading pixels.
  if (std::system(command.c_str()) != 0) return QImage();
  return QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_RGB32);
}

// Allows small colour shifts on the way through the PDF: a red of 200 matches 206 but not 207.
// Alpha is ignored.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 &&
         std::abs(qBlue(a) - qBlue(b)) <= 6;
}

// Pixels that differ from the reference away from its colour edges.
int DifferencesAwayFromEdges(const QImage& page, const QImage& reference) {
  int count = 0;
  for (int y = 0; y < reference.height(); ++y) {
    for (int x = 0; x < reference.width(); ++x) {
      if (Near(page.pixel(x, y), reference.pixel(x, y))) continue;
      bool edge = false;
      for (int dy = -2; dy <= 2 && !edge; ++dy) {
        for (int dx = -2; dx <= 2 && !edge; ++dx) {
          const QPoint n(x + dx, y + dy);
          // The bounds test has to come first, because neighbours of border pixels can lie outside
          // the image.
          edge = reference.rect().contains(n) && reference.pixel(n) != reference.pixel(x, y);
        }
      }
      if (!edge) ++count;
    }
  }
  return count;
}

// Prints a 60 x 40 picture to a PDF page of 4 x 3 inches with the settings
// stored now, and compares the page, rasterised by pdftoppm, with the picture
// drawn as the expected settings place it.
void PrintAndCompare(const std::string& folder, const std::string& name, bool virtualScreen,
                     const PrintSettings& expected) {
  FakeSource source(60, 40, virtualScreen);
  const std::string pdf = folder + "/" + name + ".pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  // The same 100 dots per inch as in Rasterise, so one printer dot becomes one pixel and the 4 x 3
  // inch page compares as 400 x 300.
  printer.setResolution(100);
  // ExactMatch keeps Qt from replacing the size with a standard one close to it.
  printer.setPageSize(QPageSize(QSizeF(4, 3), QPageSize::Inch, "", QPageSize::ExactMatch));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
  ASSERT_TRUE(PrintTo(printer, source));
  EXPECT_EQ(source.paints, virtualScreen ? 1 : 0);
  EXPECT_EQ(source.draws, virtualScreen ? 0 : 1);

  const QRect pageRect = printer.pageLayout().paintRectPixels(100);
  QImage reference(pageRect.size(), QImage::Format_RGB32);
  reference.fill(Qt::white);
  {
    // The inner block ends the painter before the reference is read.
    QPainter painter(&reference);
    // Uses the expected settings rather than the stored ones, so a setting lost between the store
    // and PrintTo shows as differing pixels.
    const PrintMapping m = ComputePrintMapping(pageRect.width(), pageRect.height(), 100, 100, 60,
                                               40, expected, ScreenDotsPerInch(nullptr));
    painter.setViewport(m.viewport);
    painter.setWindow(m.window);
    painter.drawImage(0, 0, PatternImage(60, 40, virtualScreen ? 0 : 1));
  }
  const QImage page = Rasterise(pdf, folder + "/" + name);
  ASSERT_FALSE(page.isNull());
  ASSERT_EQ(page.size(), reference.size());
  EXPECT_EQ(DifferencesAwayFromEdges(page, reference), 0);
}

TEST_F(ViewPrinting, PrintTo_PdfPageMatchesTheMappedPicture) {
  if (std::system("command -v pdftoppm > /dev/null") != 0) GTEST_SKIP() << "no pdftoppm";
  const struct {
    const char* what;
    bool virtualScreen;
    PrintSettings settings;
  } cases[] = {
      {"window drawing, magnified 1.5, centred", false, {true, false, true, 1.5}},
      {"whole grid, magnified 1.5, centred", true, {true, false, true, 1.5}},
      {"whole grid, fill page", true, {false, true, true, 1.0}},
      {"window drawing, magnified 2, at the corner", false, {false, false, true, 2.0}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreSettings(c.settings);
    // Each case gets its own file name, so a page left by an earlier case can't be compared by
    // mistake.
    PrintAndCompare(folder_.Path(), "page" + std::to_string(index++), c.virtualScreen, c.settings);
  }
}

// At the default 100 % the printed picture is as large as on the screen: a
// page printed at 1200 dots per inch and rasterised by pdftoppm at the
// screen's resolution shows the 60 x 40 picture at 60 x 40 pixels.
TEST_F(ViewPrinting, PrintTo_AtOneHundredPercentIsTheSizeOnTheScreen) {
  if (std::system("command -v pdftoppm > /dev/null") != 0) GTEST_SKIP() << "no pdftoppm";
  StoreSettings({false, false, true, 1.0});
  FakeSource source(60, 40, false);
  const std::string pdf = folder_.Path() + "/actual.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  // Far finer than the screen, so that one dot per grid pixel would show: 60 dots would be 0.05
  // inch, while at 96 dots per inch the picture should be 0.625 inch wide.
  printer.setResolution(1200);
  printer.setPageSize(QPageSize(QSizeF(4, 3), QPageSize::Inch, "", QPageSize::ExactMatch));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
  ASSERT_TRUE(PrintTo(printer, source));
  const std::string prefix = folder_.Path() + "/actual";
  const std::string command = "pdftoppm -r " + std::to_string(ScreenDotsPerInch(nullptr)) +
                              " -aa no -aaVector no -png -singlefile '" + pdf + "' '" + prefix +
                              "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const QImage page = QImage(QString::fromStdString(prefix + ".png"));
  ASSERT_FALSE(page.isNull());
  // Starts empty and grows to the bounding box of everything that isn't white; a blank page leaves
  // the width at 0 and fails below.
  QRect picture;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (!Near(page.pixel(x, y), qRgb(255, 255, 255))) picture |= QRect(x, y, 1, 1);
    }
  }
  EXPECT_NEAR(picture.width(), 60, 1);
  EXPECT_NEAR(picture.height(), 40, 1);
  EXPECT_LE(picture.left(), 1);
  EXPECT_LE(picture.top(), 1);
}

// What "Print Setup" keeps on OK is what the next page is printed with.
TEST_F(ViewPrinting, PrintSetup_OkReachesThePrintedPage) {
  if (std::system("command -v pdftoppm > /dev/null") != 0) GTEST_SKIP() << "no pdftoppm";
  PrintSetup dialog(nullptr);
  dialog.LoadSettings();
  // DoModal blocks, so the input is queued first and runs inside the dialog's own event loop.
  QTimer::singleShot(0, [&dialog] {
    QWidget* center = dialog.GetItem(PrintSetup::kCenter);
    // Clicks near the left end, on the box itself, and turns the default centring off.
    QTest::mouseClick(center, Qt::LeftButton, {}, QPoint(4, center->height() / 2));
    // Typed and ended with Enter in the edit: the number counts without the
    // edit losing the focus first.
    auto* edit = static_cast<QLineEdit*>(dialog.GetItem(PrintSetup::kMagnificationEdit));
    edit->setFocus();
    // The typed digits replace the old number instead of being added to it. The edit takes
    // percent, so 150 becomes a magnification of 1.5.
    edit->selectAll();
    QTest::keyClicks(edit, "150");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  ASSERT_EQ(dialog.DoModal(), framework::ui::IDOK);
  // The test stores no settings itself, so the page can match only if OK saved the dialog's values
  // where PrintTo reads them.
  PrintAndCompare(folder_.Path(), "setup", false, {false, false, true, 1.5});
}

// A whole grid that can't be painted must not fall back to Draw, and a zero width ends the job as
// well. No PDF may exist afterwards, so the picture has to be ready before the printer is started.
TEST_F(ViewPrinting, PrintTo_NothingPrintedWithoutAPicture) {
  const struct {
    const char* what;
    int width, height;
    bool virtualScreen, paintFails;
  } cases[] = {
      {"the grid cannot be painted", 60, 40, true, true},
      {"no grid", 0, 40, false, false},
  };
  for (const auto& c : cases) {
    FakeSource source(c.width, c.height, c.virtualScreen);
    source.paintFails = c.paintFails;
    const std::string pdf = folder_ / "none.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    EXPECT_FALSE(PrintTo(printer, source)) << c.what;
    EXPECT_EQ(source.draws, 0) << c.what;
    EXPECT_FALSE(std::filesystem::exists(pdf)) << c.what;
  }
}

// The preview and the printer setup work on the application's one printer.
TEST_F(ViewPrinting, RunPrintPreview_DrawsThroughTheSamePage) {
  QPrinter& printer = ApplicationPrinter();
  FakeSource source(60, 40, false);
  QPrinter* previewed = nullptr;
  // Runs once the preview's modal loop is going; closing the dialog is what lets RunPrintPreview
  // return. If another kind of dialog is active, previewed stays null and the comparison below
  // fails.
  QTimer::singleShot(0, [&previewed] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      if (auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog))
        previewed = preview->printer();
      dialog->close();
    }
  });
  RunPrintPreview(source);
  // A lower bound, since a preview may draw its page more than once.
  EXPECT_GE(source.draws, 1);
  EXPECT_EQ(previewed, &printer);

  bool setupShown = false;
  QTimer::singleShot(0, [&setupShown] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      setupShown = qobject_cast<QPageSetupDialog*>(dialog) != nullptr;
      dialog->close();
    }
  });
  RunPrinterSetup(nullptr);
  EXPECT_TRUE(setupShown);
  // Running the setup must leave the same printer object in place, so that choices made there hold
  // for later prints.
  EXPECT_EQ(&ApplicationPrinter(), &printer);
}

}  // namespace

}  // namespace app
