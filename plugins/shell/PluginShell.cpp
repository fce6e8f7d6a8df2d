/*
 * Stateless helpers behind the plug-ins' exports: one fills the shared settings field, the other
 * formats the precision text.
 */
#include "plugins/shell/PluginShell.h"

#include <cstdio>

namespace pluginshell {

void SetCommonSettings(engine::PluginModeSettings* settings) {
  if (settings != nullptr) settings->maxZoomCount = kMaxZoomCount;
}

int DescribePrecision(int useFloat, int wordFigure, char* text, int textSize) {
  // A null text or negative size becomes size 0, so snprintf writes nothing but still returns the
  // full length.
  if (text == nullptr || textSize < 0) textSize = 0;
  const std::size_t size = std::size_t(textSize);
  if (useFloat != 0) return std::snprintf(size != 0 ? text : nullptr, size, "FPU calcs");
  return std::snprintf(size != 0 ? text : nullptr, size, "%lld bit calcs", 64LL * wordFigure);
}

}  // namespace pluginshell
