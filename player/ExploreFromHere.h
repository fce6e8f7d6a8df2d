// The hand-over of the frame shown to the explorer ("&Explore From Here"):
// the zoom change from the movie's embedded document to the frame, and the
// path of a copy of the movie, go into the explorer's settings ("ZoomMagic"
// and "ZoomName" under its "VariousSettings"); the explorer, asked to open
// that copy, opens the document the movie embeds and zooms it by the change.
//
// The copy lies in the user's private folder, written there as a new file
// and renamed into place, so that no other user can plant a link for it to
// follow or swap the file before the explorer reads it.
#pragma once

#include <string>

namespace player {

inline constexpr const char* kHandOverCopyName = "tempkvdoc.kv";

// How many factors of 2 the frame at zoom lies outside the movie's deepest
// keyframe: zoom - (frameCount - 1), the header's frame count counting
// (0 at the last frame, negative before it).
double HandOverZoomChange(double zoom, int frameCount);

// Writes "ZoomMagic" ("%f" of the change), "ZoomMovie" (the movie's path,
// which the explorer names the document after) and then "ZoomName" (the
// copy's path), creating the explorer's keys as needed; false when they
// cannot be had.
bool WriteHandOverValues(double zoomChange, const std::string& moviePath,
                         const std::string& copyPath);

// The absolute path the copy gets; empty without a private folder.
std::string HandOverCopyPath();

// Why there is no private folder for the copy, as a sentence for the user
// that names the folder; empty when there is one.
std::string HandOverFolderProblem();

// Copies the movie there, replacing an older copy: 0, or the system's error
// number of the step that failed (the older copy then stays).
int CopyMovieForHandOver(const std::string& moviePath);

}  // namespace player
