// The program-wide objects that live from just after the application object
// to just before it, built in a fixed order (their settings are read in that
// order) and destroyed in the reverse one (their settings written so).
#pragma once

#include "app/tools/MovieWindows.h"
#include "framework/Stopwatch.h"

namespace app::shell {

class AppContext {
 public:
  AppContext();
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // Started with the program.
  framework::Stopwatch& ProgramStopwatch() { return stopwatch_; }

 private:
  // The mouse-action tables and "VariousSettings": read on construction,
  // written back at the end.
  struct Settings {
    Settings();
    ~Settings();
  };
  Settings settings_;
  framework::Stopwatch stopwatch_;
  tools::MovieWindows movies_;
};

}  // namespace app::shell
