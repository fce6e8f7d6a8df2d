/*
 * Loads and stores the renderer's switches through one table that pairs each stored name with a
 * member. Read and Save both walk that table, so a switch added there is handled by both, and one
 * left out is neither read nor written.
 */
#include "player/RenderSettings.h"

#include "player/PlayerSettings.h"

namespace player {

namespace {

// The values in the order they are written.
constexpr struct {
  const char* name;
  // A pointer to member, so one table serves any RenderSettings object.
  bool RenderSettings::*flag;
} kValues[] = {
    {"UseOpenGL", &RenderSettings::useOpenGL},
    {"ZoomLevelOverlay", &RenderSettings::zoomLevelOverlay},
    {"SoftwareBilinear2", &RenderSettings::softwareBilinear2},
    {"OpenGLBilinear", &RenderSettings::openGLBilinear},
    {"GL16BitTextures", &RenderSettings::gl16BitTextures},
    {"GLSubtextures", &RenderSettings::glSubtextures},
    {"GLClearToPink", &RenderSettings::glClearToPink},
    {"GLShowPolys", &RenderSettings::glShowPolys},
    {"GLSmoothPolys", &RenderSettings::glSmoothPolys},
    {"GLTextureDithering", &RenderSettings::glTextureDithering},
    {"GLDisplayFrameRate", &RenderSettings::glDisplayFrameRate},
    {"GLOverlayMeter", &RenderSettings::glOverlayMeter},
};

}  // namespace

RenderSettings RenderSettings::Read() {
  RenderSettings settings;
  const auto key = OpenPlayerSettingsKey(kRenderSettingsSection);
  if (!key) return settings;
  for (const auto& value : kValues) {
    // The member still holds its default here and is passed along as the value to fall back on.
    settings.*value.flag = framework::ReadSettingBool(key.get(), value.name, settings.*value.flag);
  }
  return settings;
}

void RenderSettings::Save() const {
  const auto key = CreatePlayerSettingsKey(kRenderSettingsSection);
  if (!key) return;
  // Declared ahead of the loop so that it lives until the last switch is written.
  framework::SettingsBatch batch;
  for (const auto& value : kValues)
    framework::WriteSettingBool(key.get(), value.name, this->*value.flag);
}

}  // namespace player
