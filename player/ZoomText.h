// The zoom-level overlay of software frames: the position as "%7.2f zooms"
// in white at the frame's bottom-right corner.
#pragma once

#include "framework/AbstractBitmap.h"

namespace player {

// Draws the text into the output, its right edge on the output's right edge
// and its descent on the bottom edge, in a sans-serif face (Arial or a
// face of the same metrics when installed) of output height / 30 pixels,
// over what is there. A 4-byte output blends white by the glyphs' coverage;
// an 8-bit output gets the colour-table index nearest to white where the
// glyphs cover at least half a pixel. Nothing for outputs under 30 pixels
// high, or while no GUI application object (the font database) exists.
void DrawZoomText(framework::AbstractBitmap* output, double position);

}  // namespace player
