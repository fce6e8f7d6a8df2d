// The main of the tests that run the explorer's application object on the
// offscreen platform.
#include <gtest/gtest.h>

#include "app/shell/CZephonApp.h"

using namespace app::shell;

int main(int argc, char** argv) {
  // Test discovery runs without the tests' environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  app::shell::CZephonApp application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
