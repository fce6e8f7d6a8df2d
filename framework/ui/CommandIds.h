// The command numbers that the framework's own windows carry out. The
// programs keep theirs in their resource headers; these are the shared ones.
#pragma once

namespace framework::ui {

inline constexpr int kCmdFileClose = 57602;
inline constexpr int kCmdFileSave = 57603;
inline constexpr int kCmdFileSaveAs = 57604;
// The recent files: the first entry, then one number per entry.
inline constexpr int kCmdFileRecentFirst = 57616;
inline constexpr int kCmdFileRecentLast = 57631;
inline constexpr int kCmdAppExit = 57665;
// The Window menu of the main frame.
inline constexpr int kCmdWindowCascade = 57650;
inline constexpr int kCmdWindowTile = 57651;

}  // namespace framework::ui
