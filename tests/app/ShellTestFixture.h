// The explorer's shell on the offscreen platform for the tests of its
// windows: documents that open any file that exists, views that count the
// sizing messages, and the application started with either those or the
// explorer's own documents.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMdiArea>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/AppEvents.h"
#include "app/CZephonDoc.h"
#include "app/Commands.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CZephonApp.h"
#include "app/shell/StartupState.h"
#include "app/view/CZephonView.h"
#include "framework/ui/CommandActions.h"
#include "framework/ui/Document.h"
#include "framework/ui/View.h"

using namespace app::shell;
using namespace app::view;

namespace app {

using framework::ui::Document;
using framework::ui::MessageAnswer;

// The cursor the program shows over its windows now.
inline Qt::CursorShape ShownCursor() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? cursor->shape() : Qt::ArrowCursor;
}

// A document that opens any file that exists and notes the zoom change the
// application handed it and the cursor shown while it reads or writes.
class TestDocument : public Document, public ShellDocument {
 public:
  bool OnOpenDocument(const std::string& path) override { return OpenDocument(path, 0.0); }
  bool NewDocument(NewDocumentKind) override { return OnNewDocument(); }
  bool OpenDocument(const std::string& path, double zoomChange) override {
    seenZoomChange = zoomChange;
    openCursor = ShownCursor();
    return std::filesystem::exists(path);
  }
  bool OnSaveDocument(const std::string&) override {
    saveCursor = ShownCursor();
    return true;
  }
  double seenZoomChange = 1.0;
  Qt::CursorShape openCursor = Qt::BlankCursor;
  Qt::CursorShape saveCursor = Qt::BlankCursor;
};

// A view that counts the sizing messages it receives, and the resizes that
// reach it outside a sizing (each of which resizes a real view's grid).
class TestView : public framework::ui::View {
 public:
  explicit TestView(Document* document) : View(document) {}
  QSize sizeHint() const override { return {320, 240}; }
  int enters = 0, exits = 0;
  int resizesOutsideSizing = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == kUwmEnterSizeMove) ++enters;
    if (event->type() == kUwmExitSizeMove) ++exits;
    if (event->type() == QEvent::Resize && enters == exits) ++resizesOutsideSizing;
    return View::event(event);
  }
};

inline CZephonApp& App() {
  return *CZephonApp::Instance();
}

class ShellTest : public testing::Test {
 protected:
  void Start(CommandLine line = {}) {
    App().SetDocumentFactories([] { return std::make_unique<TestDocument>(); },
                               [](Document* document) { return new TestView(document); });
    ASSERT_TRUE(App().InitInstance(line));
    frame_ = App().MainFrame();
  }
  void TearDown() override {
    App().ExitInstance();
    Startup() = StartupState{};
  }
  std::string MakeFile(const std::string& name) {
    const std::string path = folder_.Path() + "/" + name;
    std::ofstream(path) << "x";
    return path;
  }
  int FrameCount() const { return int(frame_->GetMdiArea()->subWindowList().size()); }
  bool Enabled(Cmd id) {
    App().Actions()->UpdateAll();
    return App().Actions()->Action(+id)->isEnabled();
  }

  TestSettingsStore store_;
  TempFolder folder_{"shell"};
  CMainFrame* frame_ = nullptr;
};

// Runs the event loop until done() or the time is up; false when it is.
inline bool SpinUntil(const std::function<bool()>& done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The program as it runs: documents are the explorer's own, calculated on the
// main frame's pool.
class ExplorerTest : public ShellTest {
 protected:
  void StartExplorer(CommandLine line = {}, CZephonApp::Hooks hooks = {}) {
    App().SetHooks(std::move(hooks));
    App().SetDocumentFactories([] { return std::make_unique<CZephonDoc>(); },
                               [this](Document* document) -> framework::ui::View* {
                                 if (realViews_) return new CZephonView(document);
                                 return new TestView(document);
                               });
    ASSERT_TRUE(App().InitInstance(line));
    frame_ = App().MainFrame();
  }
  void TearDown() override {
    ShellTest::TearDown();
    App().SetHooks({});
  }
  // The explorer's own views (which paint their whole area themselves) in
  // place of the counting ones; set before StartExplorer.
  bool realViews_ = false;
  CZephonDoc* Active() { return dynamic_cast<CZephonDoc*>(frame_->GetActiveDocument()); }

  ScriptedUserMessages messages_;
};

}  // namespace app
