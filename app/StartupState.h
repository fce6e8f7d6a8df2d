// The program-wide state of start-up and of opening documents, read by the
// document while it is made or opened. User-interface thread only.
#pragma once

#include <string>

namespace app {

struct StartupState {
  // The splash may show: the command line's wish and the "ShowSplash" setting.
  bool splashAllowed = false;
  // No document was named and the splash shows: the new document and the tip
  // of the day wait for it to close.
  bool deferredStartup = false;
  // A title the document asked for while opening; applied and emptied after.
  std::string pendingDocumentTitle;
};

StartupState& Startup();

}  // namespace app
