// The OpenGL side of the player's display: a context's viewport, the view
// of one frame and reading a finished frame back for export. The display
// window calls these with its context current.
#pragma once

#include <string>

#include "framework/AbstractBitmap.h"

class QOpenGLFunctions_1_1;

namespace player {

// Viewport (0, 0, width, height; a height of 0 taken as 1), projection and
// model-view identity; then every pending GL error is fetched. True when
// one of them said GL ran out of memory.
bool SetGlViewport(QOpenGLFunctions_1_1* gl, int width, int height);

// Readies the context for a frame of the movie's keyframes (keyframeWidth x
// keyframeHeight) in a view of viewWidth x viewHeight turned by spin
// degrees: no depth test or lighting, colour material on, the framebuffer's
// alpha kept opaque, and a model-view under which pixels stay square at any
// spin. Unturned, the picture keeps its own aspect and covers the whole
// view, the direction in which it is relatively longer running past the
// view's edges.
void BeginGlFrame(QOpenGLFunctions_1_1* gl, int keyframeWidth, int keyframeHeight, int viewWidth,
                  int viewHeight, double spin);

// The frame drawn so far, width x height from the bottom-left of the bound
// framebuffer, into target, made 24-bit (blue, green, red, top row first) at
// that size. False when the bitmap cannot be made.
bool ReadGlFrame(QOpenGLFunctions_1_1* gl, int width, int height,
                 framework::AbstractBitmap* target);

// What the about box tells of the driver: "\r\n\tGL Information:\r\n",
// the vendor, renderer and version lines (each left out when the driver
// gives no text), then "\r\n\tGL extensions:\r\n" and the extensions'
// names, separated by ", ", with CR LF.
std::string OpenGlInformationText(const char* vendor, const char* renderer, const char* version,
                                  const char* extensions);

}  // namespace player
