// The position the zoom-movie player hands back: it writes the zoom change
// ("ZoomMagic"), the movie's own path ("ZoomMovie") and the path of the copy
// it opens ("ZoomName") under "VariousSettings" and then asks the explorer to
// open that copy.
#pragma once

#include <string>

namespace app::shell {

// What the player handed over for an opened file.
struct ZoomHandOver {
  // The file opened is the player's copy.
  bool handedOver = false;
  // "ZoomMagic" limited to -20000..0; 0 when it is missing or unreadable.
  double zoomChange = 0.0;
  // The name of the movie the copy was made from, without its folder; empty
  // when the player named none.
  std::string movieName;
};

// The hand-over for path: handed over when "ZoomName" names the same file as
// path, else nothing. Both paths are compared absolute and exactly: names
// differing in case are different files here.
ZoomHandOver ReadZoomHandOver(const std::string& path);

// Clears the hand-over after an open: "ZoomMagic" 0, "ZoomName" and
// "ZoomMovie" empty, creating the section when missing.
void ResetZoomHandOver();

// Writes "ZoomMagic" 0 only, creating the section when missing.
void ResetZoomMagic();

}  // namespace app::shell
