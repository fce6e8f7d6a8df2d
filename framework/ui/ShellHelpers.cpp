#include "framework/ui/ShellHelpers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <cerrno>
#include <string>
#include <string_view>

#include "framework/FileHelpers.h"
#include "framework/ui/UserMessages.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"

namespace framework::ui {
namespace {

// User-interface thread only, like everything here.
bool quitRequested = false;
std::function<void(int)> idleHandler;

class QuitWatcher final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || deciding_) {
      return false;
    }
    // A window that will not close (the user cancelled a "save changes?"
    // question) makes the application refuse the quit, and the program goes
    // on: only a quit it accepts may stop long work. So the application
    // decides here, and the flag follows its answer.
    deciding_ = true;
    watched->event(event);
    deciding_ = false;
    if (event->isAccepted()) NoteQuitRequested();
    return true;
  }

 private:
  bool deciding_ = false;
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Why the desktop opened nothing for target: something wrong with the file
// itself, or no program for its kind (the desktop gives no other reason).
std::string WhyNotOpened(bool webAddress, const QString& path) {
  if (webAddress) return "No program on this desktop opens web pages.";
  const std::string file = path.toStdString();
  if (const int error = platform::RegularFileReadError(file)) {
    return DescribeFileError(error, false);
  }
  std::string kind = FindFileExtension(file.c_str());
  if (kind.size() <= 1) return "No program on this desktop opens files of this kind.";
  kind.erase(0, 1);
  for (char& c : kind) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return "No program on this desktop opens " + kind + " files.";
}

}  // namespace

bool OpenWithShell(QWidget* owner, const char* target) {
  const std::string text = target ? target : "";
  if (text.empty()) {
    ShowMessage("Cannot open a file or page: none was named.", MessageIcon::kWarning, owner);
    return false;
  }
  // Only web addresses are taken as addresses: any other text names a
  // file, so outside text can never pick a scheme handler of its own.
  const QString qtext = QString::fromUtf8(text);
  const bool webAddress = StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
  const QString path = webAddress ? QString() : QFileInfo(qtext).absoluteFilePath();
  const QUrl url = webAddress ? QUrl(qtext, QUrl::StrictMode) : QUrl::fromLocalFile(path);
  if (url.isValid() && QDesktopServices::openUrl(url)) return true;
  const std::string shown = webAddress ? text : path.toStdString();
  ShowMessage("Cannot open '" + shown + "'.\n" + WhyNotOpened(webAddress, path),
              MessageIcon::kWarning, owner);
  return false;
}

void ShowLastErrorBox(const char* text) {
  const int code = errno;
  const std::string message =
      text ? std::string(text) + "\nError code is " + std::to_string(code) + "."
           : "Error code " + std::to_string(code) + " encountered.";
  ShowMessage(message, MessageIcon::kError);
}

bool PumpMessages() {
  WatchForQuit();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (quitRequested) return true;
  if (idleHandler) {
    idleHandler(0);
    idleHandler(1);
  }
  return false;
}

void SetIdleHandler(std::function<void(int)> handler) {
  idleHandler = std::move(handler);
}

void NoteQuitRequested() {
  quitRequested = true;
}

bool QuitRequested() {
  return quitRequested;
}

void ClearQuitRequested() {
  quitRequested = false;
}

void WatchForQuit() {
  static QPointer<QuitWatcher> watcher;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || (watcher && watcher->parent() == app)) return;
  watcher = new QuitWatcher(app);
  app->installEventFilter(watcher);
}

}  // namespace framework::ui
