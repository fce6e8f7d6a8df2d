#include "app/view/ViewPrinting.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/Bitmap.h"
#include "framework/SettingsKeys.h"
#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/UserMessages.h"
#include "framework/ui/WaitCursor.h"

namespace app::view {

namespace {

constexpr const char* kPrintSection = "PrintSettings";
constexpr const char* kCannotPrint =
    "The picture could not be prepared for printing. There may not be enough memory for a "
    "picture of this size.";

// What a screen pixel measures where the screen does not say.
constexpr double kDefaultScreenDpi = 96.0;

QPrinter* applicationPrinter = nullptr;

void DropApplicationPrinter() {
  delete applicationPrinter;
  applicationPrinter = nullptr;
}

}  // namespace

PrintSettings LoadPrintSettings() {
  const auto key = framework::OpenSettingsKey(kPrintSection);
  PrintSettings settings;
  settings.center = framework::ReadSettingBool(key.get(), "Center", true);
  settings.fillPage = framework::ReadSettingBool(key.get(), "FillPage", false);
  settings.maintainAspect = framework::ReadSettingBool(key.get(), "MaintainAspect", true);
  settings.magnification =
      framework::ReadSettingDouble(key.get(), "Magnification", PrintSettings::kMinMagnification,
                                   PrintSettings::kMaxMagnification, 1.0);
  return settings;
}

bool StorePrintSettings(const PrintSettings& settings) {
  const auto key = framework::CreateSettingsKey(kPrintSection);
  if (!key) return false;
  bool stored = framework::WriteSettingBool(key.get(), "Center", settings.center);
  stored = framework::WriteSettingBool(key.get(), "FillPage", settings.fillPage) && stored;
  stored =
      framework::WriteSettingBool(key.get(), "MaintainAspect", settings.maintainAspect) && stored;
  return framework::WriteSettingDouble(key.get(), "Magnification", settings.magnification) &&
         stored;
}

PrintMapping ComputePrintMapping(int horzRes, int vertRes, int logPixelsX, int logPixelsY,
                                 int gridWidth, int gridHeight, const PrintSettings& settings,
                                 double screenDpi) {
  PrintMapping mapping;
  mapping.viewport = QRect(0, 0, horzRes, vertRes);
  mapping.window = mapping.viewport;
  // Without a picture or a page there is nothing to scale.
  if (gridWidth <= 0 || gridHeight <= 0 || horzRes <= 0 || vertRes <= 0) return mapping;
  double a = settings.magnification;
  if (!(a > 0) || !std::isfinite(a)) a = 1.0;
  // A printer pixel is far smaller than a screen's: 100 % is the picture as
  // large as the user saw it, not one printer dot per grid pixel.
  if (!(screenDpi > 0) || !std::isfinite(screenDpi)) screenDpi = kDefaultScreenDpi;
  if (logPixelsY > 0) a *= logPixelsY / screenDpi;
  const double f = settings.maintainAspect && logPixelsX > 0 && logPixelsY > 0
                       ? double(logPixelsX) / logPixelsY
                       : 1.0;
  if (settings.fillPage) {
    a = std::min(horzRes / f / gridWidth, double(vertRes) / gridHeight);
  }
  // At least one logical pixel, so that the mapping stays invertible.
  const int width = std::max(1, int(horzRes / (a * f)));
  const int height = std::max(1, int(vertRes / a));
  int left = 0, top = 0;
  if (settings.center || settings.fillPage) {
    left = (width - gridWidth) / -2;
    top = (height - gridHeight) / -2;
  }
  mapping.window = QRect(left, top, width, height);
  return mapping;
}

double ScreenDotsPerInch(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 0.0;
  return dpi > 0 && std::isfinite(dpi) ? dpi : kDefaultScreenDpi;
}

bool PrintTo(QPrinter& printer, PrintSource& source) {
  const int gridWidth = source.GridWidth(), gridHeight = source.GridHeight();
  if (gridWidth <= 0 || gridHeight <= 0) return false;
  framework::ui::WaitCursor wait;
  // With the virtual screen on, the window shows only a scaled copy of the
  // grid: the page gets the whole grid at one pixel per cell instead.
  std::unique_ptr<framework::Bitmap> printBitmap;
  if (source.VirtualScreen()) {
    printBitmap = std::make_unique<framework::Bitmap>();
    printBitmap->SetPaletteMode(true);
    if (!printBitmap->Create(gridWidth, gridHeight, 1) || !source.PaintWholeGrid(*printBitmap)) {
      return false;
    }
  }
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const PrintMapping mapping = ComputePrintMapping(
      page.width(), page.height(), printer.logicalDpiX(), printer.logicalDpiY(), gridWidth,
      gridHeight, LoadPrintSettings(), ScreenDotsPerInch(source.DialogParent()));
  painter.setViewport(mapping.viewport);
  painter.setWindow(mapping.window);
  // Grid pixels stay sharp squares in their exact colours on the page, as on
  // the screen: no smoothing, and no lossy compression of the picture on
  // its way to the printer.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setRenderHint(QPainter::LosslessImageRendering, true);
  if (printBitmap) {
    framework::ui::Draw(*printBitmap, painter);
  } else {
    source.Draw(painter);
  }
  return painter.end();
}

void RunPrintDialog(PrintSource& source) {
  QPrinter& printer = ApplicationPrinter();
  QPrintDialog dialog(&printer, source.DialogParent());
  if (dialog.exec() != QDialog::Accepted) return;
  if (!PrintTo(printer, source)) {
    framework::ui::ShowMessage(kCannotPrint, framework::ui::MessageIcon::kError,
                               source.DialogParent());
  }
}

void RunPrintPreview(PrintSource& source) {
  QPrintPreviewDialog dialog(&ApplicationPrinter(), source.DialogParent());
  // The preview asks for the page again after every change of its
  // settings; the failure is told once.
  bool told = false;
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&source, &told, &dialog](QPrinter* printer) {
                     if (PrintTo(*printer, source) || told) return;
                     told = true;
                     framework::ui::ShowMessage(kCannotPrint, framework::ui::MessageIcon::kError,
                                                &dialog);
                   });
  dialog.exec();
}

void RunPrinterSetup(QWidget* parent) {
  QPageSetupDialog dialog(&ApplicationPrinter(), parent);
  dialog.exec();
}

QPrinter& ApplicationPrinter() {
  if (!applicationPrinter) {
    applicationPrinter = new QPrinter(QPrinter::HighResolution);
    // The printer's plug-ins belong to the application object's lifetime.
    qAddPostRoutine(DropApplicationPrinter);
  }
  return *applicationPrinter;
}

}  // namespace app::view
