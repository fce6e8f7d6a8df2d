#include "app/WallpaperSetter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <cstdlib>

namespace app {

namespace {

WallpaperSetter* routedSetter = nullptr;

// gsettings answers at once; a desktop that hangs must not hang us.
constexpr int kCommandTimeoutMs = 10000;

bool Run(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  QProcess process;
  process.setProgram(QString::fromStdString(program));
  process.setArguments(list);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForFinished(kCommandTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The value as GVariant text: a quoted string, so that no path can be read
// as anything else.
std::string QuotedValue(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

}  // namespace

WallpaperSetter& WallpaperSetter::Instance() {
  static DesktopWallpaperSetter desktop;
  return routedSetter ? *routedSetter : desktop;
}

void WallpaperSetter::SetInstance(WallpaperSetter* setter) {
  routedSetter = setter;
}

DesktopWallpaperSetter::DesktopWallpaperSetter() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  desktop_ = desktop ? desktop : "";
  gsettings_ = QStandardPaths::findExecutable(QStringLiteral("gsettings")).toStdString();
}

DesktopWallpaperSetter::DesktopWallpaperSetter(std::string desktop, std::string gsettings)
    : desktop_(std::move(desktop)), gsettings_(std::move(gsettings)) {}

bool DesktopWallpaperSetter::UsesGnomeBackground(const std::string& desktop) {
  size_t start = 0;
  while (start <= desktop.size()) {
    size_t end = desktop.find(':', start);
    if (end == std::string::npos) end = desktop.size();
    const std::string name = desktop.substr(start, end - start);
    if (name == "GNOME" || name == "Unity" || name == "GNOME-Classic") return true;
    start = end + 1;
  }
  return false;
}

std::vector<std::vector<std::string>> DesktopWallpaperSetter::GnomeCommands(
    const std::string& absolutePath) {
  const std::string uri = QUrl::fromLocalFile(QString::fromStdString(absolutePath))
                              .toString(QUrl::FullyEncoded)
                              .toStdString();
  const std::string value = QuotedValue(uri);
  return {{"set", "org.gnome.desktop.background", "picture-uri", value},
          {"set", "org.gnome.desktop.background", "picture-uri-dark", value}};
}

WallpaperSetter::Result DesktopWallpaperSetter::SetWallpaper(const std::string& absolutePath) {
  if (!UsesGnomeBackground(desktop_) || gsettings_.empty()) return Result::kUnsupported;
  const std::vector<std::vector<std::string>> commands = GnomeCommands(absolutePath);
  if (!Run(gsettings_, commands.front())) return Result::kFailed;
  // Desktops before the dark style have no such key; the light one is set.
  for (size_t i = 1; i < commands.size(); ++i) Run(gsettings_, commands[i]);
  return Result::kSet;
}

}  // namespace app
