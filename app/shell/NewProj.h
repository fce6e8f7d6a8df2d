// The "New Fractal" dialog: every formula of every plug-in with its
// description and preview stamp, the point or Julia form, and the hand-over
// of the chosen, bound Calculator to the next document.
#pragma once

#include <QPointer>

#include "framework/VarlowList.h"
#include "framework/ui/VarlowDialog.h"

class QCheckBox;
class QListWidget;
class QPlainTextEdit;

namespace engine {
class Calculator;
}

namespace framework::ui {
class ImageDisplay;
}

namespace app::shell {

class NewProj : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 136;
  static constexpr int kFormulaListId = 1013;
  static constexpr int kJuliaId = 1019;
  static constexpr int kDescriptionId = 1044;
  static constexpr int kImageId = 1046;
  static constexpr int kPromptId = 1185;

  // active: the Calculator of the active document, whose formula and form
  // are offered first; null when no document is open. It need only live
  // while the window is being built.
  explicit NewProj(QWidget* parent = nullptr, const engine::Calculator* active = nullptr);
  ~NewProj() override;

  const char* GetPositionName() const override { return "FractalSelector"; }

  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnOK() override;
  void OnCommand(int id) override;
  // Shows the selected formula's description, Julia choice and stamp.
  void OnSelectionChange();
  // The program's palette changed: the stamp is drawn in its new colours.
  void OnPaletteChanged();

  // One Calculator per listed formula, in list order; owned here until one
  // is handed over.
  framework::VarlowList calculators;
  // The entry whose description and stamp are shown; -1 for none.
  int shownEntry = -1;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {234, 188}; }

 private:
  // Makes the window wide enough for the list to show every name whole.
  void WidenForNames();
  engine::Calculator* CalculatorAt(int index) const;
  int SelectedEntry() const;

  const engine::Calculator* active_;
  QPointer<QListWidget> list_;
  QPointer<QCheckBox> julia_;
  QPointer<QPlainTextEdit> description_;
  QPointer<framework::ui::ImageDisplay> image_;
};

}  // namespace app::shell
