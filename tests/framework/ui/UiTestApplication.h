// The one application object of a widget test process, made on first use
// (the offscreen platform unless the environment picks another).
#pragma once

#include <QApplication>

inline QApplication& UiTestApplication() {
  static int argc = 1;
  static char name[] = "framework_ui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: widgets of other statics may outlive main.
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}
