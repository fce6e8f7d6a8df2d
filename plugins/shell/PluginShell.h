// The answers every formula plug-in gives alike.
#pragma once

#include "engine/PluginInterface.h"

namespace pluginshell {

// The zoom limit every plug-in asks for, in every formula and mode.
inline constexpr int kMaxZoomCount = 7200;

// The part of GetSettings all plug-ins share: the zoom limit; no other field
// changes.
void SetCommonSettings(engine::PluginModeSettings* settings);

// The text of DescribeCurrentPrecision: "FPU calcs" when useFloat is nonzero,
// else "%d bit calcs" of 64 bits per word of wordFigure. The text is cut to
// textSize bytes, NUL included; the result is what snprintf reports.
int DescribePrecision(int useFloat, int wordFigure, char* text, int textSize);

}  // namespace pluginshell
