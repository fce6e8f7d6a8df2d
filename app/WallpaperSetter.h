// Making a picture the desktop's wallpaper, kept for the user's later
// sessions, through whatever setting the desktop offers. Behind a small
// interface so that tests record the request instead of changing the
// desktop.
#pragma once

#include <string>
#include <vector>

namespace app {

class WallpaperSetter {
 public:
  enum class Result { kSet, kFailed, kUnsupported };

  virtual ~WallpaperSetter() = default;
  // The picture at the absolute path becomes the wallpaper.
  virtual Result SetWallpaper(const std::string& absolutePath) = 0;

  // The setter in use: the desktop's until a test routes it elsewhere (null
  // routes back). User-interface thread only.
  static WallpaperSetter& Instance();
  static void SetInstance(WallpaperSetter* setter);
};

// GNOME and the desktops built on its settings: "gsettings" run with an
// argument list (never through a shell). Other desktops are not supported.
class DesktopWallpaperSetter : public WallpaperSetter {
 public:
  // The desktop as $XDG_CURRENT_DESKTOP names it, and gsettings from PATH.
  DesktopWallpaperSetter();
  // desktop is an XDG_CURRENT_DESKTOP value ("ubuntu:GNOME"); gsettings the
  // program's absolute path, empty when there is none.
  DesktopWallpaperSetter(std::string desktop, std::string gsettings);

  Result SetWallpaper(const std::string& absolutePath) override;

  // Whether the desktop keeps its wallpaper in GNOME's background settings.
  static bool UsesGnomeBackground(const std::string& desktop);
  // The argument lists that make the file the wallpaper; the first must
  // succeed, the later ones serve newer desktops and may be missing.
  static std::vector<std::vector<std::string>> GnomeCommands(const std::string& absolutePath);

 private:
  std::string desktop_;
  std::string gsettings_;
};

}  // namespace app
