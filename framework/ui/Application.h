// The base of the programs' application objects: sets what every process
// needs right after the application object exists (numbers in the C locale,
// the quit flag, bitmap failure messages). It is the last place a command is
// offered.
#pragma once

#include <QApplication>

#include "framework/ui/CommandTarget.h"

namespace framework::ui {

class Application : public QApplication, public CommandTarget {
 public:
  Application(int& argc, char** argv);
};

}  // namespace framework::ui
