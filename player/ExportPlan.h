// What a frame export writes, as plain values: the kind of output its path
// asks for, how many frames, the zoom level of each and the names of the
// frame files. The export run walks these; nothing here touches a file.
#pragma once

#include <string>
#include <string_view>

namespace player {

// The movie types of the export dialog, as stored in "SaveType".
enum class SaveType { kInOnly = 0, kOutOnly = 1, kInAndOut = 2 };

enum class ExportKind { kAvi, kBmp, kPng };

// By the extension of the file name (from its last "."), in any case: ".bmp"
// and ".png" give numbered single pictures, anything else, no extension
// included, one AVI file.
ExportKind ExportKindOfPath(std::string_view path);

// The path with ".avi" appended when its file name (after the last "/") has
// no "."; otherwise the path as it is.
std::string WithAviExtension(std::string_view path);

// The file of frame index in a series: the path less its last four
// characters, the index as "%06d" (seven digits from 1,000,000 on) and the
// path's own extension as written: "/out/deep.PNG" gives
// "/out/deep000012.PNG".
std::string FrameFileName(std::string_view path, int index);

// The frames of an export of loadedCount keyframes (at least 1) at
// framesPerZoom frames per zoom: (M - 1) x F + 1 one way, 2 x (M - 1) x F + 1
// in and out, the deepest keyframe written once.
int ExportFrameCount(int loadedCount, int framesPerZoom, SaveType type);

// The zoom level of frame index: index / F in, back down past the deepest
// keyframe on the way out of "In and out", and M - 1 less that for "Out
// only".
double ExportFrameZoom(int index, int loadedCount, int framesPerZoom, SaveType type);

}  // namespace player
