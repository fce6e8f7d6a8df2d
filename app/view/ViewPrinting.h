// Printing a view: the picture placed on one page as the print settings say
// (magnified, fitted to the page, centred, with the printer's pixel aspect
// kept), either the window's own drawing or, with the virtual screen on, a
// picture of the whole grid painted for the job. The printer is the
// application's one printer, which "&Printer..." sets up.
#pragma once

#include <QRect>

#include "framework/AbstractBitmap.h"

class QPainter;
class QPrinter;
class QWidget;

namespace app::view {

// What a view offers the printing code.
class PrintSource {
 public:
  virtual ~PrintSource() = default;
  virtual int GridWidth() const = 0;
  virtual int GridHeight() const = 0;
  virtual bool VirtualScreen() const = 0;
  // Paints the whole grid into the bitmap (already created at the grid's
  // size, 1 byte per pixel); false when it cannot.
  virtual bool PaintWholeGrid(framework::AbstractBitmap& into) = 0;
  // The view's drawing (display bitmap with overlays) in grid pixels.
  virtual void Draw(QPainter& painter) = 0;
  virtual QWidget* DialogParent() = 0;
};

// The "PrintSettings" section; missing or unreadable values take their
// defaults, the magnification is kept within 0.1..20. Never creates the section.
struct PrintSettings {
  static constexpr double kMinMagnification = 0.1;
  static constexpr double kMaxMagnification = 20.0;
  bool center = true;
  bool fillPage = false;
  bool maintainAspect = true;
  double magnification = 1.0;
};
PrintSettings LoadPrintSettings();
// Writes every value of the section, creating it; false when it cannot be
// created.
bool StorePrintSettings(const PrintSettings& settings);

// The page's mapping: the logical window (grid pixels) shown on the device
// viewport (the printable area in device pixels).
struct PrintMapping {
  QRect window;
  QRect viewport;
};
// One grid pixel becomes a x f device pixels wide and a high, f the
// printer's pixel aspect when it is kept. At a magnification m a grid pixel
// is m times its size on the screen, screenDpi to the inch (96 when not
// above 0), so a = m x logPixelsY / screenDpi; "Fit page" takes the a that
// fits instead. Centring moves the window origin by whole pixels.
PrintMapping ComputePrintMapping(int horzRes, int vertRes, int logPixelsX, int logPixelsY,
                                 int gridWidth, int gridHeight, const PrintSettings& settings,
                                 double screenDpi);

// The logical dots per inch of the screen the widget shows on (the primary
// screen without one): what a grid pixel measures there.
double ScreenDotsPerInch(const QWidget* widget);

// Prints one page with the current settings; false, with nothing printed,
// when the picture cannot be prepared or the printer cannot be opened.
bool PrintTo(QPrinter& printer, PrintSource& source);
// "&Print...": the print dialog on the application's printer, then the page.
void RunPrintDialog(PrintSource& source);
// "Print Pre&view": the preview of the same page.
void RunPrintPreview(PrintSource& source);
// "&Printer...": the page and printer setup of the application's printer.
void RunPrinterSetup(QWidget* parent);

// The application's printer, made on first use and kept until the
// application object goes.
QPrinter& ApplicationPrinter();

}  // namespace app::view
