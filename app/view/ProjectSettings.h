// "Advanced Settings": the calculation settings of the active document (the
// extra precision bits, the bailout radius, guessing, whether saved documents
// keep their iteration data, the virtual screen and antialiasing), with "Make
// &Default" to keep them as the settings of new documents in the
// "ProjectSettings" section. The dialog only edits its members; the view
// applies them.
#pragma once

#include "framework/ui/VarlowDialog.h"

namespace app::view {

class ProjectSettings : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 158;
  static constexpr int kGuessing = 1140;
  static constexpr int kMakeDefault = 1141;
  static constexpr int kSaveIterationData = 1142;
  static constexpr int kVirtualScreen = 1143;
  static constexpr int kBy = 1144;
  static constexpr int kAntialiasing = 1026;
  static constexpr int kTwoByTwo = 1030;
  static constexpr int kThreeByThree = 1031;
  static constexpr int kFourByFour = 1032;
  static constexpr int kExtraBitsEdit = 1149;
  static constexpr int kExtraBitsArrows = 1150;
  static constexpr int kOverflowEdit = 1107;
  static constexpr int kWidthEdit = 1110;
  static constexpr int kWidthArrows = 1111;
  static constexpr int kHeightEdit = 1112;
  static constexpr int kHeightArrows = 1113;

  explicit ProjectSettings(QWidget* parent) : VarlowDialog(kTemplateId, parent) {}

  const char* GetPositionName() const override { return "ProjectSettings"; }
  bool AppendOwnerTitle() const override { return true; }

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

  int extraBits = 0;
  double overflowPoint = 2.0;
  bool guessing = true;
  bool saveIterationData = false;
  bool virtualScreen = false;
  int virtualWidth = 1200;
  int virtualHeight = 900;
  int antialiasAmount = 1;  // grid cells per pixel each way, 1..4
  bool antialiasing = false;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {212, 122}; }

 private:
  // Shows every value and which controls may be used.
  void Refresh();
  // Takes the edits' numbers, clamped (unparsable ones give the lower bound).
  void ReadEdits();
  void OnFocusOut(int id);
  void OnStep(int id, int delta);
  void MakeDefault();
  // Says that the settings file refused them.
  void TellNotStored();
};

}  // namespace app::view
