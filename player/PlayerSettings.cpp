/*
 * Binds the framework's open and create calls to the player's own program key, so callers name
 * only a section.
 */
#include "player/PlayerSettings.h"

namespace player {

std::unique_ptr<framework::SettingsKey> OpenPlayerSettingsKey(const char* section) {
  return framework::OpenProgramSettingsKey(kPlayerProgramKey, section);
}

std::unique_ptr<framework::SettingsKey> CreatePlayerSettingsKey(const char* section) {
  return framework::CreateProgramSettingsKey(kPlayerProgramKey, section);
}

}  // namespace player
