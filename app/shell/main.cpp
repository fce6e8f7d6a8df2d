// The explorer's entry: the optional maker library, then a second start hands
// its documents to the running explorer and ends, or this one becomes it.
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CZephonDoc.h"
#include "app/shell/AppContext.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CZephonApp.h"
#include "app/shell/CommandLine.h"
#include "app/shell/OptionalHelper.h"
#include "app/shell/SingleInstance.h"
#include "app/tools/SplashWindow.h"
#include "app/tools/TipOfTheDay.h"
#include "app/tools/VersionCheck.h"
#include "app/view/CZephonView.h"
#include "engine/ColourTables.h"
#include "engine/Notifier.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/DisplayPalette.h"
#include "framework/ui/ScreenRefresh.h"
#include "framework/ui/UserMessages.h"
#include "platform/StandardPaths.h"

namespace {

// The engine's messages ("Iteration data was corrupt!") in a message box.
class MessageBoxNotifier : public engine::Notifier {
 public:
  void ShowMessage(const std::string& text) override {
    framework::ui::ShowMessage(text, framework::ui::MessageIcon::kWarning);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string executable = platform::ExecutablePath();
  if (!executable.empty())
    app::shell::RunOptionalHelper(std::filesystem::path(executable).parent_path().string());

  std::vector<std::string> args(argv + 1, argv + argc);
  const app::shell::CommandLine commandLine =
      app::shell::ParseCommandLine(args, QDir::currentPath().toStdString());

  // A mouse move waiting behind another is dropped, so that a slow preview
  // never lags behind the mouse (the default on X11 alone).
  QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
  app::shell::CZephonApp application(argc, argv);
  const QString instanceName = app::shell::SingleInstanceName();
  if (!commandLine.paths.empty()) {
    switch (app::shell::HandOverPaths(instanceName, commandLine.paths)) {
      case app::shell::HandOverResult::kDelivered:
        return 0;
      case app::shell::HandOverResult::kFailed:
        std::fprintf(stderr, "kelvane: the running Kel Vane did not take the documents.\n");
        return 1;
      case app::shell::HandOverResult::kNoInstance:
        break;
    }
  }

  int result = 1;
  {
    app::shell::AppContext context;
    MessageBoxNotifier notifier;
    engine::SetNotifier(&notifier);
    engine::SetDisplayDepthQuery(&framework::ui::GetDisplayBitsPerPixel);
    // Zoom animations show one frame per refresh of the screen.
    framework::SetRefreshRateQuery(&framework::ui::GetDisplayRefreshRate);
    // A start without documents is a separate explorer: the first one keeps
    // the socket.
    application.ListenForOpens(instanceName);
    application.SetDocumentFactories(
        [] { return std::make_unique<app::CZephonDoc>(); },
        [](framework::ui::Document* document) { return new app::view::CZephonView(document); });
    app::shell::CZephonApp::Hooks hooks;
    hooks.chooseNewFractal = &app::shell::CZephonApp::RunNewFractalChooser;
    hooks.showSplash = [&application] {
      return app::tools::CSplashWnd::ShowSplashScreen(
          application.MainFrame(), [&application] { application.RunDeferredStartup(); });
    };
    hooks.showStartupTip = [&application] {
      if (app::tools::TipsShowAtStartup()) application.ShowTipOfTheDay();
    };
    application.SetHooks(std::move(hooks));
    // Made on first use over the main window, and gone with it.
    QPointer<app::tools::VersionCheck> versionCheck;
    application.SetVersionCheck([&](bool interactive) {
      if (!versionCheck) versionCheck = new app::tools::VersionCheck(application.MainFrame());
      versionCheck->Start(interactive);
    });
    if (application.InitInstance(commandLine)) result = application.exec();
    application.ExitInstance();
    engine::SetNotifier(nullptr);
  }
  return result;
}
