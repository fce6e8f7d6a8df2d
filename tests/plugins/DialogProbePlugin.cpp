// A plug-in whose one dialog uses both services a host installs for every
// dialog: it says something through the message boxes as it opens and keeps
// its place in the settings store as it closes. For the tests of what a
// plug-in shares with the program that loads it.
#include <QDialog>
#include <QPushButton>

#include "engine/PluginExport.h"
#include "framework/ui/UserMessages.h"
#include "plugins/shell/VarlowDialogBase.h"

namespace {

class ProbeDialog : public pluginshell::VarlowDialogBase {
 public:
  ProbeDialog() : VarlowDialogBase(1000, nullptr) {}

  const char* GetWindowPositionKey() const override { return "DialogProbe"; }

  bool OnInitDialog() override {
    const bool result = VarlowDialogBase::OnInitDialog();
    framework::ui::ShowMessage("The probe's dialog is open.",
                               framework::ui::MessageIcon::kInformation, GetWindow());
    return result;
  }

 protected:
  void CreateContent(QDialog* window) override {
    window->setWindowTitle("Dialog Probe");
    Place(window, new QPushButton("OK"), framework::ui::IDOK, 7, 7, 50, 14);
    SizeWindow(window, 64, 28, false);
  }
};

}  // namespace

KELVANE_PLUGIN_EXPORT int OnAbout(int /*index*/, int /*mode*/, int query, void* parent,
                                  int /*reserved*/) {
  if (query) return 1;
  ProbeDialog dialog;
  dialog.RunModal(parent);
  return 1;
}
