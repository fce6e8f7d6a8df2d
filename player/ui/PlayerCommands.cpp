/*
 * Holds the player's menu and its keyboard shortcuts as two constant tables and hands each out as
 * a span. The tables are tied together only by command ids. A menu text spells out its shortcut
 * after a tab, apart from the entry in the key table, so changing a key means editing both. The
 * menu names one key at most, though a command may have more: Increase Zoom Speed shows "=" but
 * also answers to "+" and Up. Some commands, such as kZoomInOne and kEscape, have keys and no menu
 * row.
 */
#include "player/ui/PlayerCommands.h"

#include "player/ui/PlayerResources.h"

namespace player::ui {

namespace {

constexpr MenuRow kMenu[] = {
    {MenuRow::kPopup, 0, "&File"},
    {MenuRow::kItem, kOpen, "&Open...\tCtrl+O"},
    {MenuRow::kItem, kSaveAs, "Save As &AVI or PNGs..."},
    {MenuRow::kItem, kInfo, "&Info\tCtrl+I"},
    {MenuRow::kItem, kGetMovies, "&Get Movies"},
    {MenuRow::kSeparator, 0, nullptr},
    {MenuRow::kItem, kExit, "E&xit"},
    {MenuRow::kEnd, 0, nullptr},
    {MenuRow::kPopup, 0, "&Zoom"},
    {MenuRow::kItem, kIncreaseZoomLevel, "&Increase Zoom Level\tI"},
    {MenuRow::kItem, kDecreaseZoomLevel, "Decrease Z&oom Level\tO"},
    {MenuRow::kSeparator, 0, nullptr},
    {MenuRow::kItem, kIncreaseZoomSpeed, "I&ncrease Zoom Speed\t="},
    {MenuRow::kItem, kDecreaseZoomSpeed, "&Decrease Zoom Speed\t-"},
    {MenuRow::kSeparator, 0, nullptr},
    {MenuRow::kItem, kStopStartPlaying, "Stop/Start &Playing\tCtrl+P"},
    {MenuRow::kItem, kReverse, "&Reverse\tCtrl+R"},
    {MenuRow::kItem, kMarkInPoint, "M&ark In Point\tF8"},
    {MenuRow::kItem, kMarkOutPoint, "Mar&k Out Point\tF9"},
    {MenuRow::kSeparator, 0, nullptr},
    {MenuRow::kItem, kSpin, "&Spin\tCtrl+S"},
    {MenuRow::kItem, kReverseSpin, "R&everse Spin\tCtrl+A"},
    {MenuRow::kItem, kZeroSpin, "&Zero Spin\tCtrl+Z"},
    {MenuRow::kSeparator, 0, nullptr},
    {MenuRow::kItem, kIncreaseSpinSpeed, "Increase Spin Speed\tCtrl+W"},
    {MenuRow::kItem, kDecreaseSpinSpeed, "Decrease Spin Speed\tCtrl+Q"},
    {MenuRow::kEnd, 0, nullptr},
    {MenuRow::kPopup, 0, "&Settings"},
    {MenuRow::kItem, kNormalSize, "&Normal Size"},
    {MenuRow::kItem, kDoubleSize, "&Double Size"},
    {MenuRow::kItem, kTripleSize, "&Triple Size"},
    {MenuRow::kItem, kQuadrupleSize, "&Quadruple Size"},
    {MenuRow::kItem, kFullScreen, "&Full Screen\tCtrl+F"},
    {MenuRow::kSeparator, 0, nullptr},
    {MenuRow::kItem, kColourCycling, "Colour C&ycling\tCtrl+Y"},
    {MenuRow::kItem, kCycleBackwards, "Cycle Bac&kwards\tCtrl+K"},
    {MenuRow::kItem, kZoomLevelOverlay, "&Zoom Level Overlay"},
    {MenuRow::kItem, kBilinearFiltering, "&Bilinear Filtering\tCtrl+B"},
    {MenuRow::kItem, kVerticalSync, "&Vertical Sync\tCtrl+V"},
    {MenuRow::kItem, kUseOpenGL, "Use &OpenGL"},
    {MenuRow::kPopup, 0, "Open&GL Settings"},
    {MenuRow::kItem, kSubtextureUploading, "S&ubtexture Uploading"},
    {MenuRow::kItem, kSmoothTextureTransitions, "&Smooth Texture Transitions\tCtrl+T"},
    {MenuRow::kItem, kUse16BitTextures, "Use &16-bit Textures"},
    {MenuRow::kItem, kDither16BitTextures, "Di&ther 16-bit Textures"},
    {MenuRow::kItem, kOverlayMeter, "&Overlay Meter\tCtrl+M"},
    {MenuRow::kItem, kShowFrameRate, "Show &Frame Rate\tCtrl+H"},
    {MenuRow::kEnd, 0, nullptr},
    {MenuRow::kPopup, 0, "Deb&ug Settings"},
    {MenuRow::kItem, kClearToPink, "Clear to &Pink"},
    {MenuRow::kItem, kShowPolys, "&Show Polys\tF5"},
    {MenuRow::kItem, kClampFrameRate, "&Clamp Frame Rate\tF6"},
    {MenuRow::kItem, kFullScreenHack, "&Full Screen Hack"},
    {MenuRow::kEnd, 0, nullptr},
    {MenuRow::kSeparator, 0, nullptr},
    {MenuRow::kItem, kSaveSettings, "&Save Settings"},
    {MenuRow::kItem, kSavePerFileSettings, "Save &Per File Settings\tCtrl+G"},
    {MenuRow::kEnd, 0, nullptr},
    {MenuRow::kPopup, 0, "&Help"},
    {MenuRow::kItem, kHelpTopics, "&Help Topics\tF1"},
    {MenuRow::kSeparator, 0, nullptr},
    {MenuRow::kItem, kAbout, "&About KV Movie Player"},
    {MenuRow::kEnd, 0, nullptr},
};

// A key press matches every sequence the keyboard layout reads it as
// (Shift+"=" is "+"); no two entries here are readings of one press.
const CommandKey kKeys[] = {
    {kOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
    {kInfo, QKeySequence(Qt::CTRL | Qt::Key_I)},
    {kIncreaseZoomLevel, QKeySequence(Qt::Key_I)},
    {kIncreaseZoomLevel, QKeySequence(Qt::Key_Right)},
    {kDecreaseZoomLevel, QKeySequence(Qt::Key_O)},
    {kDecreaseZoomLevel, QKeySequence(Qt::Key_Left)},
    {kIncreaseZoomSpeed, QKeySequence(Qt::Key_Equal)},
    {kIncreaseZoomSpeed, QKeySequence(Qt::Key_Plus)},
    {kIncreaseZoomSpeed, QKeySequence(Qt::Key_Up)},
    {kDecreaseZoomSpeed, QKeySequence(Qt::Key_Minus)},
    {kDecreaseZoomSpeed, QKeySequence(Qt::Key_Down)},
    {kStopStartPlaying, QKeySequence(Qt::CTRL | Qt::Key_P)},
    {kStopStartPlaying, QKeySequence(Qt::Key_P)},
    {kStopStartPlaying, QKeySequence(Qt::Key_Pause)},
    {kReverse, QKeySequence(Qt::CTRL | Qt::Key_R)},
    {kReverse, QKeySequence(Qt::Key_R)},
    {kMarkInPoint, QKeySequence(Qt::Key_F8)},
    {kMarkOutPoint, QKeySequence(Qt::Key_F9)},
    {kSpin, QKeySequence(Qt::CTRL | Qt::Key_S)},
    {kSpin, QKeySequence(Qt::Key_S)},
    {kReverseSpin, QKeySequence(Qt::CTRL | Qt::Key_A)},
    {kZeroSpin, QKeySequence(Qt::CTRL | Qt::Key_Z)},
    {kIncreaseSpinSpeed, QKeySequence(Qt::CTRL | Qt::Key_W)},
    {kDecreaseSpinSpeed, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    {kFullScreen, QKeySequence(Qt::CTRL | Qt::Key_F)},
    {kColourCycling, QKeySequence(Qt::CTRL | Qt::Key_Y)},
    {kCycleBackwards, QKeySequence(Qt::CTRL | Qt::Key_K)},
    {kBilinearFiltering, QKeySequence(Qt::CTRL | Qt::Key_B)},
    {kVerticalSync, QKeySequence(Qt::CTRL | Qt::Key_V)},
    {kSmoothTextureTransitions, QKeySequence(Qt::CTRL | Qt::Key_T)},
    {kOverlayMeter, QKeySequence(Qt::CTRL | Qt::Key_M)},
    {kShowFrameRate, QKeySequence(Qt::CTRL | Qt::Key_H)},
    {kShowPolys, QKeySequence(Qt::Key_F5)},
    {kClampFrameRate, QKeySequence(Qt::Key_F6)},
    {kSavePerFileSettings, QKeySequence(Qt::CTRL | Qt::Key_G)},
    {kHelpTopics, QKeySequence(Qt::Key_F1)},
    {kZoomInOne, QKeySequence(Qt::Key_PageDown)},
    {kZoomOutOne, QKeySequence(Qt::Key_PageUp)},
    {kFirstFrameButton, QKeySequence(Qt::Key_Home)},
    {kLastFrameButton, QKeySequence(Qt::Key_End)},
    {kEscape, QKeySequence(Qt::Key_Escape)},
    {kOtherWindow, QKeySequence(Qt::Key_F2)},
    {kOtherWindow, QKeySequence(Qt::CTRL | Qt::Key_Tab)},
};

}  // namespace

// The span covers a constant table that lasts for the whole run, and it takes its length from the
// array, so a row added needs no count changed. Separator and end rows carry a null text and id 0,
// and popup rows have id 0 too, so a reader must look at a row's kind before using its text or id.
std::span<const MenuRow> MenuRows() {
  return kMenu;
}

// An id may turn up in several entries, as kOtherWindow does with F2 and Ctrl+Tab, so a search by
// id must not stop at the first match if it wants every key. Unlike the menu rows, these entries
// hold QKeySequence objects that are built when the program starts; a static initialiser in
// another source file could run before them and must not call this.
std::span<const CommandKey> CommandKeys() {
  return kKeys;
}

}  // namespace player::ui
