// Reelplay's windows: the player program, built on the movie engine in
// player/. The main window with its controls and menu, the display window
// with its picture, the movie information and about boxes, and the program's
// start.
//
// This header holds the numbers of the player's controls and commands, as
// the design numbers them.
#pragma once

namespace player::ui {

// Controls of the main window.
enum Control : int {
  kFirstFrameButton = 1014,    // "|<"
  kPlayBackwardButton = 1023,  // "<"
  kStopButton = 1024,          // "[]"
  kPlayForwardButton = 1025,   // ">"
  kLastFrameButton = 1016,     // ">|"
  kExploreButton = 1030,       // "&Explore From Here"
  kZoomGroup = 1028,           // "&Number of Zooms"
  kLevelSlider = 1038,
  kZoomText = 1006,
  kMaxZoomLabel = 1043,
  kMaxZoomText = 1040,
  kSpeedGroup = 1042,  // "Zooms &Per Second"
  kSpeedSlider = 1039,
  kSpeedText = 1021,
  kFrameRateLabel = 1044,
  kFrameRateText = 1019,
  kAnimationSizeLabel = 1045,
  kAnimationSizeText = 1031,
  kWindowSizeLabel = 1046,
  kWindowSizeText = 1032,
  kCycleCheck = 1041,
  kCycleBackwardsCheck = 1134,
  kCycleSpeedLabel = 1133,
  kCycleSpeedBox = 1132,  // the edit and its up-down arrows in one spin box
  kVSyncCheck = 1061,
};

// Commands of both windows, with their menu items and keys.
enum Command : int {
  kOpen = 57601,
  kSaveAs = 32791,
  kInfo = 32774,
  kGetMovies = 32834,
  kExit = 32775,
  kIncreaseZoomLevel = 32783,
  kDecreaseZoomLevel = 32784,
  kIncreaseZoomSpeed = 32786,
  kDecreaseZoomSpeed = 32782,
  kStopStartPlaying = 32787,
  kReverse = 32801,
  kMarkInPoint = 32819,
  kMarkOutPoint = 32818,
  kSpin = 32805,
  kReverseSpin = 32808,
  kZeroSpin = 32809,
  kIncreaseSpinSpeed = 32806,
  kDecreaseSpinSpeed = 32807,
  kNormalSize = 32795,
  kDoubleSize = 32789,
  kTripleSize = 32796,
  kQuadrupleSize = 32797,
  kFullScreen = 32804,
  kColourCycling = 32799,
  kCycleBackwards = 32833,
  kZoomLevelOverlay = 32839,
  kBilinearFiltering = 32802,
  kVerticalSync = 32836,
  kUseOpenGL = 32800,
  kSubtextureUploading = 32811,
  kSmoothTextureTransitions = 32820,
  kUse16BitTextures = 32803,
  kDither16BitTextures = 32816,
  kOverlayMeter = 32825,
  kShowFrameRate = 32826,
  kClearToPink = 32822,
  kShowPolys = 32824,
  kClampFrameRate = 32827,
  kFullScreenHack = 32831,
  kSaveSettings = 32790,
  kSavePerFileSettings = 32835,
  kHelpTopics = 32772,
  kAbout = 32771,
  // Keys only.
  kZoomInOne = 32794,    // Page Down
  kZoomOutOne = 32793,   // Page Up
  kEscape = 32778,       // Esc
  kOtherWindow = 32780,  // F2, Ctrl+Tab
};

}  // namespace player::ui
