// A plug-in folder of one test's own: a fresh folder below TMPDIR holding
// links to the test plug-ins (and the classic set plug-in when asked), made the
// engine's plug-in folder while the object lives, with every message the
// engine shows recorded instead.
#pragma once

#include <string>
#include <vector>

#include "engine/Notifier.h"

namespace engine {

namespace plugintest {

class PluginTestFolder : public Notifier {
 public:
  // The test plug-ins "Minimal", "Full", "Julia", "NoEntry" and "Failing",
  // plus "Mandelbrot" with withClassic.
  explicit PluginTestFolder(bool withClassic = false);
  ~PluginTestFolder() override;
  PluginTestFolder(const PluginTestFolder&) = delete;
  PluginTestFolder& operator=(const PluginTestFolder&) = delete;

  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  // The folder, ending in "/"; its parent is the test's own too.
  const std::string& Folder() const { return folder_; }
  const std::string& Parent() const { return parent_; }
  // Links the library into the folder (or anywhere) under that file name.
  void Link(const std::string& library, const std::string& path) const;

  std::vector<std::string> messages;

 private:
  std::string parent_;
  std::string folder_;
};

// The built test plug-in of that name.
std::string TestPluginFile(const std::string& name);

}  // namespace plugintest

}  // namespace engine
