// "Set Colour": the palette editor's modal dialog for the interior colour
// (entry 238) or the edge-fill colour (entry 239): three sliders and a swatch.
// The colour is live while the dialog is open; Cancel restores it exactly.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "framework/IdentityPalette.h"
#include "framework/ui/VarlowDialog.h"

class QSlider;

namespace app::tools {

class SetColour : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 156;
  static constexpr int kRedSlider = 1125, kGreenSlider = 1005, kBlueSlider = 1006;
  static constexpr int kRedText = 1126, kGreenText = 1127, kBlueText = 1128;
  static constexpr int kSwatch = 1124;

  // Edits PaletteEntries[entry]; rebuild runs after every change and after a
  // restore, so that the palette follows.
  SetColour(QWidget* owner, int entry, const char* caption, std::function<void()> rebuild);
  ~SetColour() override;

  int Entry() const { return entry_; }
  // A slider's value changed to v (255 at the top).
  void SetChannel(int channel, int value);

  const char* GetPositionName() const override { return "SetColour"; }
  bool OnInitDialog() override;
  void OnCancel() override;
  void OnHelp() override;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {134, 110}; }

 private:
  int entry_;
  const char* captionText_;
  std::function<void()> rebuild_;
  framework::PaletteEntry saved_;
  QPointer<QWidget> swatch_;
};

}  // namespace app::tools
