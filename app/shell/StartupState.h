// The program-wide state of start-up: the splash and what waits for it.
// User-interface thread only.
#pragma once

namespace app::shell {

struct StartupState {
  // The splash may show: the command line's wish and the "ShowSplash" setting.
  bool splashAllowed = false;
  // The splash shows, or has closed and its closing has not yet run the
  // deferred start-up. A failed open's message can outlast the splash, so
  // the start decides only after the opens whether anything waits for it.
  bool splashShowing = false;
  // No document was opened and the splash shows: the new document and the
  // tip of the day wait for it to close.
  bool deferredStartup = false;
};

StartupState& Startup();

}  // namespace app::shell
