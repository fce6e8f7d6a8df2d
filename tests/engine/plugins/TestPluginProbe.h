// What the probing test plug-ins saw of their last requests, read by the
// tests through an extra export the explorer never looks up.
#pragma once

#include <cstdint>

#include "engine/PluginInterface.h"

namespace testplugin {

struct Probe {
  engine::CalcFloatRecord lastFloat;
  engine::CalcFixedRecord lastFixed;
  std::uint64_t fixedX[120], fixedY[120], fixedSeedX[120], fixedSeedY[120];
  int liveBlocks = 0;  // settings blocks made and not yet destroyed
  int constructorCalls = 0;
  int lastConstructorLength = -1;  // the length of the saved copy handed over
  int aboutShown = 0;              // OnAbout and OnCustom asked to show their dialogs
  int customShown = 0;
  void* lastParent = nullptr;
};

using ProbeFn = Probe* (*)();

}  // namespace testplugin
