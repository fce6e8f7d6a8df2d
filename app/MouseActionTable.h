// What a click or double-click of each mouse button does, by the modifiers
// held: one table per button, loaded at start-up, edited live by the
// Preferences sheet and written back at exit.
#pragma once

#include <cstdint>

namespace app {

// Click actions, entries 0..7.
enum ClickAction {
  kScrollFractal = 0,
  kScaleFractal = 1,
  kRotateFractal = 2,
  kSetJuliaSeed = 3,
  kShowCalcPath = 4,
  kNoClickAction = 5,
};
// Double-click actions, entries 8 and 9: zoom in by 2..5 (0..3), zoom out by
// 2..5 (4..7), nothing (8).
inline constexpr int kNoDoubleClickAction = 8;

inline constexpr int kClickEntries = 8;
inline constexpr int kDoubleClickEntry = 8;
inline constexpr int kShiftDoubleClickEntry = 9;

struct MouseActionTable {
  // Entries 0..7 by alt x 4 + ctrl x 2 + shift; then the double-click and
  // the Shift+double-click action.
  int32_t actions[10];
};

// The two program-wide tables.
extern MouseActionTable LeftMouseActions;
extern MouseActionTable RightMouseActions;

// The sections the tables live in, and those the "&Reset" buttons read: they
// never exist, so every value takes its default.
inline constexpr const char* kLeftButtonSection = "LeftButton";
inline constexpr const char* kRightButtonSection = "RightButton";
inline constexpr const char* kResetLeftButtonSection = "NoSuchLocationLeft";
inline constexpr const char* kResetRightButtonSection = "NoSuchLocationRight";
inline constexpr const char* kResetVariousSection = "NoSuchVarious";

// Fills the table from the section (opened, never created); a missing or
// unreadable value takes its default and values outside the range are moved
// to its nearer end. The double-click defaults depend on the table: the left
// button zooms in, any other table zooms out.
void LoadMouseActions(const char* section, MouseActionTable* table);
// Writes the ten values into the section, creating it when missing.
void SaveMouseActions(const char* section, const MouseActionTable& table);

// Start-up and exit: both tables, then the "VariousSettings".
void LoadProgramSettings();
void SaveProgramSettings();

}  // namespace app
