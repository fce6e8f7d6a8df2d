// "About Kel Vane": the version and when this program was built.
#pragma once

#include "framework/ui/VarlowDialog.h"

namespace app::shell {

class CAboutDlg : public framework::ui::VarlowDialog {
 public:
  static constexpr int kVersionText = 1217;
  static constexpr int kBuildDateText = 1123;

  explicit CAboutDlg(QWidget* parent = nullptr);
  const char* GetPositionName() const override { return "About"; }
  bool OnInitDialog() override;

 protected:
  void CreateContent(QDialog* window) override;
};

}  // namespace app::shell
