#include "framework/ui/Application.h"

#include <clocale>

#include "framework/ui/BitmapDrawing.h"
#include "framework/ui/ShellHelpers.h"

namespace framework::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // QApplication takes the locale from the environment; a decimal comma
  // would then corrupt every number written to or read from settings, files
  // and edits.
  std::setlocale(LC_NUMERIC, "C");
  WatchForQuit();
  InstallBitmapCreateFailureReport();
}

}  // namespace framework::ui
