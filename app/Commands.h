// The explorer's command numbers and the texts its menus show. The numbers
// are those of the program's resources: settings, plug-ins and the player
// never see them, but they keep menus, tool bar and shortcuts on one route.
#pragma once

#include <span>

#include "framework/ui/CommandIds.h"

namespace app {

enum class Cmd : int {
  // Application.
  kFileNew = 57600,
  kFileOpen = 57601,
  kDuplicate = 32793,
  kDuplicateAsJulia = 32798,
  kViewLocation = 32826,
  kShowLocationsAll = 32796,
  kShowLocationsNone = 32797,
  kPrintSetup = 57606,
  kFavouriteSpots = 32831,
  kAppAbout = 57664,
  kHelpTopics = 32850,
  kTipOfTheDay = 32855,
  kPlayZoomMovie = 32776,
  kPlayIterationMovie = 32834,
  kCheckForNewVersion = 32870,
  // Main frame.
  kPreferences = 32784,
  kHelpIndex = 57666,
  kHelpUsing = 57668,
  kContextHelp = 57669,
  kHelp = 57670,
  kDefaultHelp = 57671,
  kOnTheWeb = 32859,
  // The framework's document and frame commands, on the same menus.
  kFileClose = framework::ui::kCmdFileClose,
  kFileSave = framework::ui::kCmdFileSave,
  kFileSaveAs = framework::ui::kCmdFileSaveAs,
  kAppExit = framework::ui::kCmdAppExit,
  kWindowCascade = framework::ui::kCmdWindowCascade,
  kWindowTile = framework::ui::kCmdWindowTile,
  // The view's, reached from the tool bar.
  kEditCopy = 57634,
  kFilePrint = 57607,
  // The document's.
  kEditUndo = 57643,
  kEditRedo = 57644,
  kEdges = 32792,
  kShowLocation = 40004,
  kCoordinateGrid = 32862,
  kImageComments = 32865,
  kMakeZoomMovie = 32788,
  kMakeIterationMovie = 32833,
  // The view's.
  kZoomIn = 40013,
  kZoomOut = 40014,
  kZoomInAtCursor = 32789,  // key I
  kZoomOutKey = 32790,      // key O
  kResetZoom = 40005,
  kCancelMouseAction = 32795,  // Esc
  kPause = 32777,
  kAntialiased = 32869,
  kSaveBitmapOnly = 32794,
  kSaveAsWallpaper = 32829,
  kPluginSetup = 40056,
  kPluginAbout = 32838,
  kColourPalette = 32782,
  kColourMapping = 32785,
  kPrintPreview = 57609,
  kMakePoster = 32860,
  kAdvancedSettings = 32825,
  // The view's tool windows.
  kIterationControl = 32781,
  kStatusWindow = 32787,
  kSetLocation = 40023,
  kSetJuliaSeed = 40025,
  kFractalSize = 32827,
  kAutoExplorer = 32830,
};

constexpr int operator+(Cmd cmd) {
  return static_cast<int>(cmd);
}

struct CommandText {
  Cmd id;
  const char* text;  // as the menu shows it: what follows the tab is the key
  // What the status bar says while the pointer is on the item or its
  // tool-bar button.
  const char* prompt;
};

// Every command with a menu item, in no particular order.
std::span<const CommandText> CommandTexts();
// The menu text of a command; empty for one without a menu item.
const char* CommandTextOf(Cmd id);
// Its status-bar prompt; empty for one without a menu item.
const char* CommandPromptOf(Cmd id);

// What the status bar says of Edges and Antialiased while they are greyed.
// Each fits the status bar of a small main window whole.
inline constexpr const char* kOffOnVirtualScreenPrompt =
    "Not available on a virtual screen (Advanced Settings).";
inline constexpr const char* kEdgesOffWhenAntialiasedPrompt =
    "Not available while Antialiased is on.";

// What the status bar's first pane says while nothing is pointed at.
inline constexpr const char* kIdlePrompt = "Ready";

}  // namespace app
