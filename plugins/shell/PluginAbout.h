// The about box every plug-in shows from OnAbout: its title with the
// version, the date and time it was built, and its formula's description.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/shell/VarlowDialogBase.h"

namespace pluginshell {

// What differs between the plug-ins' about boxes.
struct AboutText {
  const char* caption;      // "About Zpower Plug-In"
  const char* title;        // the title line as the template has it
  const char* description;  // GetFractalDescription's text for the index
};

class PluginAbout : public VarlowDialogBase {
 public:
  static constexpr int kTemplateId = 1000;
  static constexpr int kBuildDateId = 1123;
  static constexpr int kDescriptionId = 1044;

  PluginAbout(const AboutText& text, int index, int mode);

  const char* GetWindowPositionKey() const override { return "PluginAbout"; }
  bool OnInitDialog() override;

 protected:
  void CreateContent(QDialog* window) override;

 private:
  AboutText text_;
  int index_;
  int mode_;  // kept, not used
};

// "%.24s GMT (%08lx)" of the stamp (seconds since 1970) as asctime shows it
// in UTC: "Mon Mar 21 14:06:56 2016 GMT (56f00000)". Empty for the stamp 0.
std::string BuildDateString(std::int64_t stamp);
// The build date of the plug-in this code is linked into, from the link stamp
// in its own image; empty when the image has none.
std::string GetBuildDate();
// The title line with its "- Version 2.00" ending, when it has more before
// it, turned into "Version 2.25"; any other title as it is.
std::string AboutTitle(const std::string& title);

// OnAbout: 1 at once for a query (the menu item is always enabled);
// otherwise the about box runs modally over the parent, then 1. Nothing may
// escape into the explorer.
int ShowPluginAbout(const AboutText& text, int index, int mode, int query, void* parent);

}  // namespace pluginshell
