#include "app/Commands.h"

#include <array>

namespace app {

namespace {

constexpr std::array kTexts{
    CommandText{Cmd::kFileNew, "&New...\tCtrl+N"},
    CommandText{Cmd::kFileOpen, "&Open...\tCtrl+O"},
    CommandText{Cmd::kFileClose, "&Close"},
    CommandText{Cmd::kFileSave, "&Save\tCtrl+S"},
    CommandText{Cmd::kFileSaveAs, "Save &As..."},
    CommandText{Cmd::kFilePrint, "&Print...\tCtrl+P"},
    CommandText{Cmd::kPrintSetup, "P&rint Setup..."},
    CommandText{Cmd::kAppExit, "E&xit"},
    CommandText{Cmd::kEditUndo, "&Undo\tCtrl+Z"},
    CommandText{Cmd::kEditRedo, "&Redo\tCtrl+Shift+Z"},
    CommandText{Cmd::kEditCopy, "&Copy\tCtrl+C"},
    CommandText{Cmd::kEdges, "&Edges\tCtrl+E"},
    CommandText{Cmd::kShowLocation, "&Current\tCtrl+L"},
    CommandText{Cmd::kCoordinateGrid, "Coordinate &Grid\tCtrl+G"},
    CommandText{Cmd::kImageComments, "&Image Comments"},
    CommandText{Cmd::kDuplicate, "&Duplicate\tCtrl+D"},
    CommandText{Cmd::kDuplicateAsJulia, "D&uplicate As Julia\tCtrl+Shift+D"},
    CommandText{Cmd::kViewLocation, "&View Location\tCtrl+Shift+L"},
    CommandText{Cmd::kShowLocationsAll, "&All"},
    CommandText{Cmd::kShowLocationsNone, "&None"},
    CommandText{Cmd::kFavouriteSpots, "&Favourite Spots...\tCtrl+F"},
    CommandText{Cmd::kPlayZoomMovie, "&Play Zoom Movie"},
    CommandText{Cmd::kPlayIterationMovie, "Play Iteration &Movie"},
    CommandText{Cmd::kMakeZoomMovie, "Make &Zoom Movie..."},
    CommandText{Cmd::kMakeIterationMovie, "Make &Iteration Movie..."},
    CommandText{Cmd::kPreferences, "Pre&ferences"},
    CommandText{Cmd::kHelpTopics, "&Help Topics\tF1"},
    CommandText{Cmd::kTipOfTheDay, "&Tip of the Day..."},
    CommandText{Cmd::kCheckForNewVersion, "&Check for New Version"},
    CommandText{Cmd::kOnTheWeb, "&Kel Vane on the Web"},
    CommandText{Cmd::kAppAbout, "&About Kel Vane"},
    CommandText{Cmd::kZoomIn, "Zoom &In\t="},
    CommandText{Cmd::kZoomOut, "Zoom &Out\t-"},
    CommandText{Cmd::kResetZoom, "&Reset Zoom\tCtrl+R"},
    CommandText{Cmd::kPause, "Pa&use\tP"},
    CommandText{Cmd::kAntialiased, "A&ntialiased"},
    CommandText{Cmd::kSaveBitmapOnly, "Save &Bitmap Only..."},
    CommandText{Cmd::kSaveAsWallpaper, "Save As &Wallpaper"},
    CommandText{Cmd::kPluginSetup, "Plug-In &Setup"},
    CommandText{Cmd::kPluginAbout, "Plug-In &About"},
    CommandText{Cmd::kWindowCascade, "&Cascade"},
    CommandText{Cmd::kWindowTile, "&Tile"},
    CommandText{Cmd::kPrintPreview, "Print Pre&view"},
    CommandText{Cmd::kMakePoster, "Make P&oster"},
    CommandText{Cmd::kAdvancedSettings, "A&dvanced Settings"},
    CommandText{Cmd::kIterationControl, "&Iteration Control\tCtrl+I"},
    CommandText{Cmd::kStatusWindow, "St&atus Window\tCtrl+A"},
    CommandText{Cmd::kSetLocation, "Set &Location..."},
    CommandText{Cmd::kSetJuliaSeed, "Set &Julia Seed...\tCtrl+J"},
    CommandText{Cmd::kFractalSize, "&Fractal Size"},
};

}  // namespace

std::span<const CommandText> CommandTexts() {
  return kTexts;
}

const char* CommandTextOf(Cmd id) {
  for (const CommandText& entry : kTexts)
    if (entry.id == id) return entry.text;
  return "";
}

}  // namespace app
