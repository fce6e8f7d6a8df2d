#include "app/WallpaperSetter.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <cstdlib>

namespace app {

namespace {

WallpaperSetter* routedSetter = nullptr;

// The settings programs answer at once; a desktop that hangs must not hang us.
constexpr int kCommandTimeoutMs = 10000;
// More than any desktop's list of wallpaper settings.
constexpr qint64 kMaxListingBytes = 1 << 20;

using Desktop = DesktopWallpaperSetter::Desktop;

// The names XDG_CURRENT_DESKTOP gives the desktops we can set.
constexpr struct {
  const char* name;
  Desktop desktop;
} kKnownDesktops[] = {
    {"GNOME", Desktop::kGnome},
    {"GNOME-Classic", Desktop::kGnome},
    {"GNOME-Flashback", Desktop::kGnome},
    {"Unity", Desktop::kGnome},
    {"X-Cinnamon", Desktop::kCinnamon},
    {"Cinnamon", Desktop::kCinnamon},
    {"MATE", Desktop::kMate},
    {"KDE", Desktop::kPlasma},
    {"XFCE", Desktop::kXfce},
};

// Runs program (an absolute path) with arguments, its output into *output
// when given; true when it ran and exited 0 in time.
bool Run(const QString& program, const std::vector<std::string>& arguments,
         QByteArray* output = nullptr) {
  if (program.isEmpty()) return false;
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  QProcess process;
  process.setProgram(program);
  process.setArguments(list);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!output) process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForFinished(kCommandTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  if (output) *output = process.read(kMaxListingBytes);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString Program(const char* name) {
  return QStandardPaths::findExecutable(QString::fromLatin1(name));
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

std::string FileUri(const std::string& absolutePath) {
  return QUrl::fromLocalFile(QString::fromStdString(absolutePath))
      .toString(QUrl::FullyEncoded)
      .toStdString();
}

WallpaperSetter::Result Outcome(bool ran) {
  return ran ? WallpaperSetter::Result::kSet : WallpaperSetter::Result::kFailed;
}

WallpaperSetter::Result SetThroughGsettings(const char* schema, const char* key,
                                            const std::string& value) {
  const QString gsettings = Program("gsettings");
  if (gsettings.isEmpty()) return WallpaperSetter::Result::kUnsupported;
  return Outcome(Run(gsettings, {"set", schema, key, QuotedValue(value)}));
}

// Xfce keeps a wallpaper per monitor and workspace: every one it lists is set.
WallpaperSetter::Result SetThroughXfconf(const std::string& absolutePath) {
  const QString xfconf = Program("xfconf-query");
  if (xfconf.isEmpty()) return WallpaperSetter::Result::kUnsupported;
  QByteArray listing;
  if (!Run(xfconf, {"-c", "xfce4-desktop", "-l"}, &listing))
    return WallpaperSetter::Result::kFailed;
  bool any = false;
  for (const QByteArray& line : listing.split('\n')) {
    const std::string property = line.trimmed().toStdString();
    // Only the wallpaper settings, each a path that no option can be read
    // from.
    if (!property.starts_with("/backdrop/") || !property.ends_with("/last-image")) continue;
    if (!Run(xfconf, {"-c", "xfce4-desktop", "-p", property, "-s", absolutePath}))
      return WallpaperSetter::Result::kFailed;
    any = true;
  }
  return Outcome(any);
}

}  // namespace

WallpaperSetter& WallpaperSetter::Instance() {
  static DesktopWallpaperSetter desktop;
  return routedSetter ? *routedSetter : desktop;
}

void WallpaperSetter::SetInstance(WallpaperSetter* setter) {
  routedSetter = setter;
}

std::string DesktopWallpaperSetter::Current() const {
  if (desktop_) return *desktop_;
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop ? desktop : "";
}

DesktopWallpaperSetter::Desktop DesktopWallpaperSetter::DesktopOf(const std::string& desktop) {
  size_t start = 0;
  while (start <= desktop.size()) {
    size_t end = desktop.find(':', start);
    if (end == std::string::npos) end = desktop.size();
    const std::string name = desktop.substr(start, end - start);
    for (const auto& known : kKnownDesktops)
      if (name == known.name) return known.desktop;
    start = end + 1;
  }
  return Desktop::kOther;
}

std::string DesktopWallpaperSetter::DesktopName() const {
  // Shown to the user: printable characters only, and not a page of them.
  constexpr size_t kMaxNameLength = 60;
  std::string name;
  for (char c : Current()) {
    if (name.size() == kMaxNameLength) break;
    if (c >= ' ' && c <= '~') name += c == ':' ? ' ' : c;
  }
  return name;
}

WallpaperSetter::Result DesktopWallpaperSetter::SetWallpaper(const std::string& absolutePath) {
  switch (DesktopOf(Current())) {
    case Desktop::kGnome: {
      const Result result =
          SetThroughGsettings("org.gnome.desktop.background", "picture-uri", FileUri(absolutePath));
      // Desktops before the dark style have no such key; the light one is set.
      if (result == Result::kSet)
        SetThroughGsettings("org.gnome.desktop.background", "picture-uri-dark",
                            FileUri(absolutePath));
      return result;
    }
    case Desktop::kCinnamon:
      return SetThroughGsettings("org.cinnamon.desktop.background", "picture-uri",
                                 FileUri(absolutePath));
    case Desktop::kMate:
      return SetThroughGsettings("org.mate.background", "picture-filename", absolutePath);
    case Desktop::kPlasma: {
      const QString plasma = Program("plasma-apply-wallpaperimage");
      if (plasma.isEmpty()) return Result::kUnsupported;
      return Outcome(Run(plasma, {absolutePath}));
    }
    case Desktop::kXfce:
      return SetThroughXfconf(absolutePath);
    case Desktop::kOther:
      break;
  }
  return Result::kUnsupported;
}

}  // namespace app
