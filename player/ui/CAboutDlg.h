// "About KV Movie Player": the version, the maker and how to reach them, and
// what the OpenGL driver said about itself once a back end has asked it.
// One box for the process, without a modal loop; a second "About" brings it
// forward.
#pragma once

#include <string>

#include "framework/ui/VarlowDialog.h"

namespace player::ui {

// The maker's web site (about text, "&Get Movies", the hand-over warning).
inline constexpr const char* kMakerWebAddress = "https://www.varlowsoftware.com";
inline constexpr const char* kMakerSalesAddress = "sales@varlowsoftware.com";

class CAboutDlg : public framework::ui::VarlowDialog {
 public:
  enum : int { kAboutText = 1048, kBuildText = 1058 };

  CAboutDlg() : VarlowDialog(100) { modeless = true; }

  const char* GetPositionName() const override;
  bool OnInitDialog() override;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {279, 199}; }
};

// The about text, build date included, lines ended by CR LF.
std::string AboutText();

}  // namespace player::ui
