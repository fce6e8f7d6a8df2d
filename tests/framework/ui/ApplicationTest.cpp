#include "framework/ui/Application.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "framework/Bitmap.h"
#include "framework/BitmapCreateFailure.h"
#include "framework/ui/ShellHelpers.h"

namespace framework::ui {
namespace {

// With the user's locale using a decimal comma, numbers are still written
// and read with a point once the application object exists, while the rest
// of the locale stays the user's.
TEST(Application, NumbersUseTheCLocaleWhateverTheEnvironmentSays) {
  if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process of its own";
  TempFolder locales;
  const std::string make = "localedef -i de_DE -f UTF-8 '" + locales.Path() + "/de_DE.UTF-8'";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "cannot make a de_DE locale";
  setenv("LOCPATH", locales.Path().c_str(), 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
  char text[32];
  std::snprintf(text, sizeof text, "%f", 2.5);
  ASSERT_EQ(std::string(text), "2,500000");  // the environment really has a comma

  int argc = 1;
  char name[] = "framework_ui_tests";
  char* argv[] = {name, nullptr};
  Application app(argc, argv);
  std::snprintf(text, sizeof text, "%f", 2.5);
  EXPECT_EQ(std::string(text), "2.500000");
  EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
  EXPECT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)).find("de_DE"), std::string::npos);
}

// What else the application object sets up for every program: bitmaps that
// cannot get memory say so, and a quit reaches long work on this thread.
TEST(Application, ReportsBitmapFailuresAndWatchesForQuit) {
  if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process of its own";
  int argc = 1;
  char name[] = "framework_ui_tests";
  char* argv[] = {name, nullptr};
  Application app(argc, argv);
  ScriptedUserMessages messages;
  Bitmap tooLarge;
  EXPECT_FALSE(tooLarge.Create(INT_MAX, INT_MAX, 4));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"CreateDIBSection failed.\nError code is 12."});
  SetBitmapCreateFailureReporter(nullptr);

  ClearQuitRequested();
  QCoreApplication::postEvent(&app, new QEvent(QEvent::Quit));
  EXPECT_TRUE(PumpMessages());
  ClearQuitRequested();
}

}  // namespace
}  // namespace framework::ui
