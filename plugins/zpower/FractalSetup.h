// "Zpower Setup": the exponent N of the two exponent formulas, typed or
// dragged. Every change goes into the live settings block at once, between
// the explorer's before-change and after-change callbacks, so the open
// document recalculates while the user drags; Cancel puts back the exponent
// the dialog opened with.
#pragma once

#include "engine/PluginInterface.h"
#include "plugins/shell/VarlowDialogBase.h"
#include "plugins/zpower/ZpowerSettings.h"

namespace zpower {

class FractalSetup : public pluginshell::VarlowDialogBase {
 public:
  static constexpr int kTemplateId = 129;
  static constexpr int kRealEdit = 1001, kRealSlider = 1000;
  static constexpr int kImaginaryLabel = 1009, kImaginaryEdit = 1002, kImaginarySlider = 1003;
  static constexpr int kDescription = 1044;

  // record's settings must be the formula's block (index 8 or 9).
  FractalSetup(engine::CustomRecord* record, int index);

  // Writes the edited exponent into the block between the callbacks; false
  // (and no callback) when the block already holds it.
  bool Apply();

  const char* GetWindowPositionKey() const override { return "FractalSetup"; }
  // Wider, never taller.
  int GetMaxExtraHeight() const override { return 0; }
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnBoundValueChanged(int controlId) override;

 protected:
  void CreateContent(QDialog* window) override;

 private:
  engine::CustomRecord* record_;
  int index_;
  ZpowerSettings start_;
  ZpowerSettings edited_;
  ZpowerSettings* block_;
  // Set once the controls show the values, cleared when OK or Cancel ends
  // the dialog: only changes in between are applied.
  bool live_ = false;
};

// OnCustom: 0 for formulas without a block, 1 at once for a query, else the
// dialog runs modally over the parent, then 1.
int ShowFractalSetup(int index, int query, void* parent, engine::CustomRecord* record);

}  // namespace zpower
