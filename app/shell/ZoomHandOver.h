// The position the zoom-movie player hands back: it writes the zoom change
// ("ZoomMagic") and the path of the copy it opens ("ZoomName") under
// "VariousSettings" and then asks the explorer to open that copy.
#pragma once

#include <string>

namespace app::shell {

// The zoom change to apply when path is opened: "ZoomMagic" limited to
// -20000..0 when "ZoomName" names the same file as path, else 0. Anything
// missing or unreadable counts as 0. Both paths are compared absolute and
// exactly: names differing in case are different files here.
double ReadZoomHandOver(const std::string& path);

// Clears the hand-over after an open: "ZoomMagic" 0 and "ZoomName" empty,
// creating the section when missing.
void ResetZoomHandOver();

// Writes "ZoomMagic" 0 only, creating the section when missing.
void ResetZoomMagic();

}  // namespace app::shell
