/*
 * Keeps the wording of the menus and the status bar in one constant table, keyed by command
 * number, and answers lookups from it. CommandTexts gives out the whole table for callers that go
 * through all items, while the two lookup functions scan it for a single command. Nothing is built
 * or changed at run time, so there is no order of calls to keep, and the pointers handed out stay
 * valid for the whole run. A command missing from the table yields empty text, not null, so
 * callers can use the result as a string straight away.
 */
#include "app/Commands.h"

#include <array>

namespace app {

namespace {

// The array's size is deduced from the entries, so a new command needs just a new line here. In
// the menu text "&" comes before the letter that is underlined, and a tab separates the label from
// its key: "Pa&use\tP" reads as Pause, with u underlined and P as the key. The prompt is a full
// sentence ending in a full stop. Each id should appear once, because the lookups stop at the
// first match and would never reach a second entry.
constexpr std::array kTexts{
    CommandText{Cmd::kFileNew, "&New...\tCtrl+N",
                "Start a new fractal, chosen from every formula the plug-ins offer."},
    CommandText{Cmd::kFileOpen, "&Open...\tCtrl+O", "Open a saved fractal or zoom movie."},
    CommandText{Cmd::kFileClose, "&Close", "Close the active fractal."},
    CommandText{Cmd::kFileSave, "&Save\tCtrl+S", "Save the active fractal."},
    CommandText{Cmd::kFileSaveAs, "Save &As...", "Save the active fractal under a new name."},
    CommandText{Cmd::kFilePrint, "&Print...\tCtrl+P", "Print the active fractal."},
    CommandText{Cmd::kPrintSetup, "P&rint Setup...", "Choose the printer and its options."},
    CommandText{Cmd::kAppExit, "E&xit", "Quit Kel Vane, asking to save fractals that changed."},
    CommandText{Cmd::kEditUndo, "&Undo\tCtrl+Z", "Undo the last change of the view."},
    CommandText{Cmd::kEditRedo, "&Redo\tCtrl+Shift+Z", "Redo the change that was undone last."},
    CommandText{Cmd::kEditCopy, "&Copy\tCtrl+C", "Copy the picture to the clipboard."},
    CommandText{Cmd::kEdges, "&Edges\tCtrl+E",
                "Show only the boundaries between the bands of colour."},
    CommandText{Cmd::kShowLocation, "&Current\tCtrl+L",
                "Show the outlines of the other fractals' regions in this window."},
    CommandText{Cmd::kCoordinateGrid, "Coordinate &Grid\tCtrl+G",
                "Draw a labelled coordinate grid over the picture."},
    CommandText{Cmd::kImageComments, "&Image Comments",
                "Read or write the comment kept with this fractal."},
    CommandText{Cmd::kDuplicate, "&Duplicate\tCtrl+D",
                "Open a copy of the active fractal in a new window."},
    CommandText{Cmd::kDuplicateAsJulia, "D&uplicate As Julia\tCtrl+Shift+D",
                "Open the Julia set of the active fractal's centre, or the set it belongs to, in a "
                "new window."},
    CommandText{Cmd::kViewLocation, "&View Location\tCtrl+Shift+L",
                "Open a new window that shows where the other fractals lie."},
    CommandText{Cmd::kShowLocationsAll, "&All",
                "Show the other fractals' regions in every window."},
    CommandText{Cmd::kShowLocationsNone, "&None", "Show the other fractals' regions in no window."},
    CommandText{Cmd::kFavouriteSpots, "&Favourite Spots...\tCtrl+F", "Open a favourite spot."},
    CommandText{Cmd::kPlayZoomMovie, "&Play Zoom Movie", "Play a zoom movie in Reelplay."},
    CommandText{Cmd::kMakeZoomMovie, "Make &Zoom Movie...",
                "Make a zoom movie that ends at this picture."},
    CommandText{Cmd::kPlayIterationMovie, "Play Iteration &Movie",
                "Play the iteration movie made last."},
    CommandText{Cmd::kMakeIterationMovie, "Make &Iteration Movie...",
                "Make a movie of the picture as its iteration limit changes."},
    CommandText{Cmd::kPreferences, "Pre&ferences", "Change how Kel Vane zooms, drags and starts."},
    CommandText{Cmd::kHelpTopics, "&Help Topics\tF1", "Show the help."},
    CommandText{Cmd::kHelpIndex, "&Index", "List the help's topics from A to Z."},
    CommandText{Cmd::kHelpUsing, "&Using Help", "Show how to find your way through the help."},
    CommandText{Cmd::kContextHelp, "&Context Help\tShift+F1",
                "Show the help page of the fractal window: every key and mouse action."},
    CommandText{Cmd::kTipOfTheDay, "&Tip of the Day...", "Show a tip about Kel Vane."},
    CommandText{Cmd::kCheckForNewVersion, "&Check for New Version",
                "Look for a newer version of Kel Vane."},
    CommandText{Cmd::kOnTheWeb, "&Kel Vane on the Web", "Visit Kel Vane's home page."},
    CommandText{Cmd::kAppAbout, "&About Kel Vane", "Show the version of Kel Vane."},
    CommandText{Cmd::kZoomIn,
                "Zoom &In\t=", "Zoom in by two about the centre (by four with Shift)."},
    CommandText{Cmd::kZoomOut, "Zoom &Out\t-",
                "Zoom out by two about the centre (by four with Shift)."},
    CommandText{Cmd::kResetZoom, "&Reset Zoom\tCtrl+R", "Show the whole fractal again."},
    CommandText{Cmd::kPause, "Pa&use\tP", "Pause or resume the calculation."},
    CommandText{Cmd::kAntialiased, "A&ntialiased",
                "Calculate nine points for every pixel for a smoother picture."},
    CommandText{Cmd::kSaveBitmapOnly, "Save &Bitmap Only...",
                "Save the picture alone as a bitmap."},
    CommandText{Cmd::kSaveAsWallpaper, "Save As &Wallpaper",
                "Make the picture the desktop's wallpaper."},
    CommandText{Cmd::kPluginSetup, "Plug-In &Setup",
                "Change the settings of the formula's plug-in."},
    CommandText{Cmd::kPluginAbout, "Plug-In &About",
                "Show what the formula's plug-in says about itself."},
    CommandText{Cmd::kWindowCascade, "&Cascade",
                "Arrange the windows so that they overlap with their titles showing."},
    CommandText{Cmd::kWindowTile, "&Tile", "Arrange the windows side by side without overlapping."},
    CommandText{Cmd::kMakePoster, "Make P&oster",
                "Save the picture calculated afresh at any size as a poster."},
    CommandText{Cmd::kAdvancedSettings, "A&dvanced Settings",
                "Change how this fractal is calculated and kept."},
    CommandText{Cmd::kPrintPreview, "Print Pre&view", "Show the page as it will be printed."},
    CommandText{Cmd::kIterationControl, "&Iteration Control\tCtrl+I",
                "Show the window that sets the iteration limit."},
    CommandText{Cmd::kStatusWindow, "St&atus Window\tCtrl+A",
                "Show the status of the calculation and the point under the pointer."},
    CommandText{Cmd::kSetLocation, "Set &Location...",
                "Type the centre, zoom and rotation of the picture."},
    CommandText{Cmd::kSetJuliaSeed, "Set &Julia Seed...\tCtrl+J",
                "Type the seed of the Julia set."},
    CommandText{Cmd::kFractalSize, "&Fractal Size", "Set the size of the picture in pixels."},
    CommandText{Cmd::kAutoExplorer, "&Auto Explorer...",
                "Zoom into interesting places on its own, saving what it finds."},
    CommandText{Cmd::kColourPalette, "&Colour Palette\tCtrl+T",
                "Edit the colours of every fractal's palette."},
    CommandText{Cmd::kColourMapping, "Colour &Mapping\tCtrl+M",
                "Change how the iteration counts map onto the palette's colours."},
};

}  // namespace

// The span refers to the static table itself, not to a copy, so it may be kept. Its order is that
// of the lines above and says nothing about where an item stands in a menu.
std::span<const CommandText> CommandTexts() {
  return kTexts;
}

// The string comes back with its "&" and tab still in it; a caller that wants the bare label must
// strip them. For kFileOpen that is "&Open...\tCtrl+O".
const char* CommandTextOf(Cmd id) {
  // A linear scan is enough for a table of this size, and it leaves the entries free to stand in
  // any order; a binary search would need them sorted by number.
  for (const CommandText& entry : kTexts)
    if (entry.id == id) return entry.text;
  // Reached for commands that have a number but no entry, such as kZoomInAtCursor, kZoomOutKey and
  // kCancelMouseAction, which are there for keys.
  return "";
}

// Follows the same scan as CommandTextOf, so a command has either both texts or neither. The
// prompt carries no "&" or tab and can be shown as it stands.
const char* CommandPromptOf(Cmd id) {
  for (const CommandText& entry : kTexts)
    if (entry.id == id) return entry.prompt;
  // An empty prompt, not null, for a command without an entry, kHelp for example.
  return "";
}

}  // namespace app
