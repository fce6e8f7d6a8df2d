// "Print Setup": how a view is placed on the printed page (centred, fitted to
// the page, or at a magnification), kept in the "PrintSettings" section for
// the printing code, with the printer's own setup behind "&Printer...". OK
// stores the settings; Cancel leaves them as they were.
#pragma once

#include "app/view/ViewPrinting.h"
#include "framework/ui/VarlowDialog.h"

namespace app::view {

class PrintSetup : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 160;
  static constexpr int kCenter = 1145;
  static constexpr int kPrinter = 1146;
  static constexpr int kFillPage = 1147;
  static constexpr int kMagnificationLabel = 1148;
  // The kit's spin arrows step the edit with this id.
  static constexpr int kMagnificationEdit = framework::ui::kStepEditDoubleControl;
  static constexpr int kMagnificationArrows = 1106;

  explicit PrintSetup(QWidget* parent) : VarlowDialog(kTemplateId, parent) {}

  const char* GetPositionName() const override { return "PrintSetupDialog"; }

  // Reads the stored settings into `settings`.
  void LoadSettings() { settings = LoadPrintSettings(); }
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

  PrintSettings settings;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {190, 62}; }

 private:
  // Shows the values and disables what "&Fit page" overrides.
  void Refresh();
  void OnMagnificationTyped();
  void OnMagnificationStepped(int delta);
};

}  // namespace app::view
