// The program's general preferences of the "VariousSettings" section: one
// program-wide record, loaded once at start-up, edited live by the
// Preferences sheet and written back at exit. The calculation reads the pass
// levels from it on the user-interface thread while no worker runs.
#pragma once

namespace engine {

struct VariousSettings {
  int maxCalcSize = 3;          // coarsest pass level a calculation starts from, 0..3
  int maxDragCalcSize = 1;      // the same while the Julia seed is dragged, 0..3
  int maxDragFrameRate = 15;    // frames per second of a seed drag, 1..30
  bool customZoom = true;       // the zoom animation uses the program's own stretch
  bool checkForUpdates = true;  // the version check runs at start-up
  bool advanced = false;        // advanced mode
  bool showSplash = true;       // the splash window may show at start-up
  int zoomSpeed = 2;            // zoom-animation speed index, 0..5
  int paletteLoading = 0;       // 0 load a document's palette, 1 ask, 2 keep the current one
  int zoomDest = 0;             // 0 zoom to the mouse position, 1 to the window's centre
};

// The program-wide record.
VariousSettings& ProgramSettings();

// Fills the program-wide record from the section (opened, never created);
// every missing or unreadable value takes its default. The "&Reset" buttons
// pass a section that never exists.
void LoadVariousSettings(const char* section = "VariousSettings");
// Writes all ten values into "VariousSettings", creating it when missing.
void SaveVariousSettings();

}  // namespace engine
