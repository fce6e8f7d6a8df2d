// The twelve switches of the player's renderer, one set for the process:
// read when the renderer is made, toggled by the player's Settings menu and
// stored only by its "&Save Settings" command, as "True"/"False" texts in the
// "RenderSettings" section of the player's key.
#pragma once

namespace player {

struct RenderSettings {
  bool useOpenGL = false;           // "UseOpenGL"
  bool zoomLevelOverlay = false;    // "ZoomLevelOverlay": the zoom as text in software frames
  bool softwareBilinear2 = true;    // "SoftwareBilinear2": bilinear layers with alpha
  bool openGLBilinear = true;       // "OpenGLBilinear"
  bool gl16BitTextures = false;     // "GL16BitTextures"
  bool glSubtextures = false;       // "GLSubtextures"
  bool glClearToPink = false;       // "GLClearToPink"
  bool glShowPolys = false;         // "GLShowPolys": tints alternate layers, in software too
  bool glSmoothPolys = true;        // "GLSmoothPolys"
  bool glTextureDithering = false;  // "GLTextureDithering"
  bool glDisplayFrameRate = false;  // "GLDisplayFrameRate"
  bool glOverlayMeter = true;       // "GLOverlayMeter"

  // The stored switches; each missing or unreadable one, and all of them
  // without the section, keep their defaults.
  static RenderSettings Read();
  // Writes all twelve, creating the keys as needed; nothing, silently, when
  // the keys cannot be had.
  void Save() const;

  bool operator==(const RenderSettings&) const = default;
};

}  // namespace player
