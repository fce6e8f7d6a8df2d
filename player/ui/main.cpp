// Reelplay's entry: the application, then the main window, which opens the
// movie named by the arguments and plays it. The program ends when the main
// window closes.
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <string>

#include "framework/CrashReport.h"
#include "framework/VerticalBlank.h"
#include "framework/ui/Application.h"
#include "framework/ui/ScreenRefresh.h"
#include "player/PlayerSettings.h"
#include "player/ui/CReelviewDlg.h"
#include "player/ui/FrameExportCommand.h"
#include "player/ui/GlPicture.h"

namespace {

// The program's icon in every size scripts/make_icons.py draws.
QIcon ProgramIcon() {
  QIcon icon;
  const QDir sizes(QStringLiteral(":/icons"));
  for (const QString& file : sizes.entryList({QStringLiteral("reelplay-*.png")}))
    icon.addFile(sizes.filePath(file));
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  framework::MainThreadCrashFilter crashFilter;
  framework::ui::Application application(argc, argv);
  application.setApplicationName(QStringLiteral("KV Movie Player"));
  application.setWindowIcon(ProgramIcon());
  application.setDesktopFileName(QStringLiteral("reelplay"));
  framework::ui::SetDialogPlaceProgram(player::kPlayerProgramKey);
  // Without a wait for the vertical blank, frames follow the screen's rate.
  framework::SetRefreshRateQuery(&framework::ui::GetDisplayRefreshRate);

  // The arguments are one movie path, blanks and all, however they came.
  std::string path;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) path += ' ';
    path += argv[i];
  }
  // A relative path names a file in the folder the player was started in.
  if (!path.empty())
    path = QDir::current().absoluteFilePath(QString::fromStdString(path)).toStdString();

  player::ui::CReelviewDlg dialog;
  dialog.closed = [] { QCoreApplication::quit(); };
  player::ui::InstallOpenGL(&dialog);
  player::ui::FrameExportCommand exporter(&dialog);
  dialog.exportFrames = [&exporter] { exporter.Run(); };
  if (!dialog.Start(path)) return 1;
  return application.exec();
}
