// The application object of the widget tests. On the offscreen platform it
// gets two screens side by side (1024x768, then 800x600 to its right), so
// that window places can be tested against a second monitor; under a real X
// server (KELVANE_TEST_DISPLAY=x11, run by xvfb-run) it uses that server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* display = std::getenv("KELVANE_TEST_DISPLAY");
    if (display && std::string(display) == "x11") {
      qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
      const QString config = QDir::temp().filePath(
          QString("kelvane-two-screens-%1.json").arg(QCoreApplication::applicationPid()));
      QFile file(config);
      if (!file.open(QIODevice::WriteOnly)) std::abort();
      file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "right", "x": 1024, "y": 0, "width": 800, "height": 600,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      file.close();
      configPath_ = config;
      qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    }
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    application_.reset();
    if (!configPath_.isEmpty()) QFile::remove(configPath_);
  }

 private:
  int argc_ = 1;
  char name_[16] = "widget_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
  QString configPath_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
