// Whether the caller runs on the user-interface thread (the application
// object's), for the contracts of calls that only that thread may make. True
// before an application exists: no other thread shows windows then.
#pragma once

#include <QCoreApplication>
#include <QThread>

namespace framework::ui {

inline bool OnUserInterfaceThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return !application || QThread::currentThread() == application->thread();
}

}  // namespace framework::ui
