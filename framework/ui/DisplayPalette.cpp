/*
 * Turns the identity palette's entries into the shared colour table and works out the display
 * depth, which an environment variable can override.
 */
#include "framework/ui/DisplayPalette.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "framework/IdentityPalette.h"

namespace framework::ui {

LogicalPalette* SharedPalette = nullptr;

void ResetSystemPalette() {}

bool CreateIdentityPalette() {
  ResetSystemPalette();
  PaletteEntry entries[256];
  BuildIdentityPalette(entries);
  // Tested only now, so BuildIdentityPalette has run even when there is no table to fill.
  if (!SharedPalette) return false;
  SharedPalette->resize(256);
  for (int i = 0; i < 256; ++i) {
    (*SharedPalette)[i] = qRgb(entries[i].red, entries[i].green, entries[i].blue);
  }
  return true;
}

bool RealizeProgramPalette(QWidget* /*window*/) {
  return true;
}

int GetDisplayBitsPerPixel() {
  // Lets the 8-bit picture paths be tried on a true-colour display.
  if (const char* forced = std::getenv("KELVANE_DISPLAY_BPP")) {
    char* end = nullptr;
    const long bits = std::strtol(forced, &end, 10);
    // The whole value must be a number in range: 8 is taken, while 8x or 64 falls through to the
    // screen.
    if (end != forced && *end == '\0' && bits >= 1 && bits <= 32) return int(bits);
  }
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 8;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : 8;
}

}  // namespace framework::ui
