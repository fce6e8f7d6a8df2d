// Making a picture the desktop's wallpaper, kept for the user's later
// sessions, through whatever setting the desktop offers. Behind a small
// interface so that tests record the request instead of changing the
// desktop.
#pragma once

#include <optional>
#include <string>

namespace app {

class WallpaperSetter {
 public:
  enum class Result { kSet, kFailed, kUnsupported };

  virtual ~WallpaperSetter() = default;
  // The picture at the absolute path becomes the wallpaper.
  virtual Result SetWallpaper(const std::string& absolutePath) = 0;
  // The desktop as the user would name it, for a message that it is not
  // supported; empty when it does not say.
  virtual std::string DesktopName() const { return {}; }

  // The setter in use: the desktop's until a test routes it elsewhere (null
  // routes back). User-interface thread only.
  static WallpaperSetter& Instance();
  static void SetInstance(WallpaperSetter* setter);
};

// The desktops that say how their wallpaper is set, each through its own
// settings program found on PATH and run with an argument list (never
// through a shell): GNOME and those built on its settings, Cinnamon and MATE
// through gsettings, KDE Plasma through plasma-apply-wallpaperimage, Xfce
// through xfconf-query. The desktop's name is only ever compared with that
// fixed list; any other desktop is not supported.
class DesktopWallpaperSetter : public WallpaperSetter {
 public:
  enum class Desktop { kOther, kGnome, kCinnamon, kMate, kPlasma, kXfce };

  // The desktop as $XDG_CURRENT_DESKTOP names it when the wallpaper is set.
  DesktopWallpaperSetter() = default;
  // desktop is an XDG_CURRENT_DESKTOP value ("ubuntu:GNOME").
  explicit DesktopWallpaperSetter(std::string desktop) : desktop_(std::move(desktop)) {}

  Result SetWallpaper(const std::string& absolutePath) override;
  std::string DesktopName() const override;

  // The first name of the colon-separated list that is one of ours.
  static Desktop DesktopOf(const std::string& desktop);

 private:
  std::string Current() const;

  std::optional<std::string> desktop_;
};

}  // namespace app
