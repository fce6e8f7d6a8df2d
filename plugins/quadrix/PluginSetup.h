// "Auto Quadratic Setup": the twelve-letter code of Quadrix's map, typed or
// drawn at random. Every accepted code and every draw goes into the live
// settings block at once, between the explorer's before-change and
// after-change callbacks; Cancel puts back the block the dialog opened with.
#pragma once

#include "engine/PluginInterface.h"
#include "plugins/quadrix/QuadrixSettings.h"
#include "plugins/shell/VarlowDialogBase.h"

namespace quadrix {

class PluginSetup : public pluginshell::VarlowDialogBase {
 public:
  static constexpr int kTemplateId = 130;
  static constexpr int kRandomize = 1000, kCode = 1001, kAbout = 1002, kStatus = 1004;

  // record's settings must be Quadrix's block.
  explicit PluginSetup(engine::CustomRecord* record);

  // The block's letters in the code edit, an empty status line.
  void ShowLetters();
  // The code as typed: refused with a status message, or made the live
  // block's coefficients (callbacks only when a coefficient changes).
  void ReadCode();
  // The starting block back, callbacks only when a coefficient differs.
  void RestoreStart();

  const char* GetWindowPositionKey() const override { return "QuadrixSetup"; }
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(int id) override;

 protected:
  void CreateContent(QDialog* window) override;

 private:
  // Writes `settings` into the live block between the callbacks.
  void Change(const QuadrixSettings& settings);

  engine::CustomRecord* record_;
  QuadrixSettings start_;
  QuadrixSettings* block_;
  // Set by Cancel, so that the edit's focus loss while closing changes nothing.
  bool cancelling_ = false;
};

// OnCustom: 1 at once for a query, else the dialog runs modally over the
// parent, then 1.
int ShowPluginSetup(int query, void* parent, engine::CustomRecord* record);

}  // namespace quadrix
