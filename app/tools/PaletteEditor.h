// "Colour Palette": the modeless tool window through which the user edits
// the program's one palette. It shows the 228 colours as a strip with the
// red, green and blue curves of the edited set over it, a slider that
// rotates the curves, colour cycling, the index and colour under the mark,
// and a menu of palette files, undo and redo, the curve clipboard, the ten
// presets, the interior and edge-fill colours and the stripes. The object
// and its undo ring outlive the window, which comes and goes.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>

#include "app/Palette.h"
#include "app/ViewNotices.h"
#include "app/tools/CurveEditWindow.h"
#include "app/tools/CurveGroup.h"
#include "app/tools/PaletteUndo.h"
#include "framework/ui/CommandTarget.h"
#include "framework/ui/VarlowDialog.h"

class QMenuBar;
class QSlider;

namespace app::tools {

class PaletteStrip;

class PaletteEditor : public framework::ui::VarlowDialog,
                      public PaletteEditorHooks,
                      public CurveEditListener,
                      public NoticeListener {
 public:
  static constexpr int kTemplateId = 134;
  // Controls.
  static constexpr int kStrip = 1016;
  static constexpr int kRedCurve = 1007;  // green 1008, blue 1009
  static constexpr int kScrollSlider = 1017;
  static constexpr int kCycleColours = 1039;
  static constexpr int kCycleBackwards = 1134;
  static constexpr int kSpeedLabel = 1133;
  static constexpr int kSpeedEdit = 1132;
  static constexpr int kSpeedArrows = 1135;
  static constexpr int kIndexLabel = 1183;
  static constexpr int kIndexText = 1018;
  static constexpr int kColourLabel = 1184;
  static constexpr int kColourText = 1012;
  // Menu commands.
  static constexpr int kOpen = 32815;
  static constexpr int kSave = 32816;
  static constexpr int kSaveAs = 32801;
  static constexpr int kReset = 32817;
  static constexpr int kClose = 32818;
  static constexpr int kUndo = 32819;
  static constexpr int kRedo = 32820;
  static constexpr int kCut = 32821;
  static constexpr int kCopy = 32822;
  static constexpr int kPaste = 32823;
  static constexpr int kDelete = 32824;
  static constexpr std::array<int, 10> kPresets = {32839, 32840, 32841, 32843, 32844,
                                                   32845, 32846, 32847, 32848, 32849};
  static constexpr int kInterior = 32812;
  static constexpr int kEdgeFill = 32813;
  static constexpr int kShowStripes = 32835;
  static constexpr int kEditEven = 32836;
  static constexpr int kEditOdd = 32837;
  static constexpr int kEscape = 32795;
  // The cycling timer's period.
  static constexpr int kCycleTimerMs = 10;
  // No index marked.
  static constexpr int kNoMark = -1;

  explicit PaletteEditor(Palette& palette);
  ~PaletteEditor() override;

  Palette& Model() { return palette_; }
  PaletteUndo& UndoRing() { return undo_; }
  // Shows the window modelessly, or brings it forward.
  void Open();
  // The editor's commands while its window exists, else null.
  framework::ui::CommandTarget* Commands();
  // What a command's menu item shows now: enabled, checked, its text.
  framework::ui::CommandState CommandStateOf(int id);
  // Runs the command when its update rule enables it now.
  void RunCommand(int id);

  // Marks an index 0..255 in the strip and shows it with its colour: the
  // palette entry's, or with fromPalette false the edited curves' value at
  // position index - 10. The views call it when a button goes down.
  void ShowColourIndex(int index, bool fromPalette);
  void ClearColourIndex();
  int Mark() const { return mark_; }

  // Undo and redo as the commands do them.
  void Undo();
  void Redo();
  // One tick of the cycling timer.
  void CycleTimerTick() { palette_.CycleTick(); }
  bool CycleTimerRunning() const { return cycleTimer_.isActive(); }
  CurveEditWindow* CurveWindow(int i) const { return curveWindows_[size_t(i)]; }
  PaletteStrip* Strip() const { return strip_; }
  const CurveGroup& Group() const { return group_; }

  // PaletteEditorHooks.
  bool HasWindow() override { return GetWindow() != nullptr; }
  // A palette that came with a document is no edit of the user's.
  void PushLoadStep() override { undo_.Push(palette_, "Load", false); }
  void WithdrawLoadStep() override { undo_.Withdraw(); }
  void RefreshControls() override;
  void MoveScrollSlider(int position) override;
  void FocusCycleCheckBox() override;
  QWidget* DialogOwner() override { return GetWindow(); }

  // NoticeListener: the window and its strip show the palette's new colours.
  void OnNotice(const ViewNotice& notice) override;

  // CurveEditListener.
  void CurveChanged(CurveEditWindow* window, int where) override;
  void MarkCurvePoint(int where) override;
  void CurveUndoStep(const char* label) override { PushUndo(label, false); }

  // VarlowDialog.
  const char* GetPositionName() const override { return "PaletteEditor"; }
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCancel() override;
  void OnCommand(int id) override;
  void OnSize(framework::ui::SizeType type, int cx, int cy) override;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {240, 185 + menuUnits_}; }

 private:
  class CommandTable;
  class ActivationWatch;
  // Owned by the window; deleted with the editor when the window outlives it.
  QPointer<QObject> activationWatch_;

  void PushUndo(const char* label, bool merge);
  void AttachCurves();
  void DetachCurves();
  void OnCycleColours();
  void StopCyclingOnDeactivation();
  void OnScrollSlider(int position);
  void OnSpeedStep(int delta);
  void OnSpeedEditDone();
  void ToggleStripes();
  void EditSet(int odd);
  void LoadPreset(int preset);
  void ResetPalette();
  void SetEntryColour(int entry);
  void PlaceCurves();
  void CurvesChangedWithoutMark();
  // The menus' texts, checks and enabled states, from the update rules.
  void UpdateMenu(QMenu* menu);

  Palette& palette_;
  PaletteUndo undo_;
  CurveGroup group_;
  std::unique_ptr<CommandTable> commands_;
  QTimer cycleTimer_;
  int mark_ = kNoMark;
  int menuUnits_ = 0;

  QPointer<PaletteStrip> strip_;
  std::array<QPointer<CurveEditWindow>, 3> curveWindows_;
  QPointer<QSlider> scrollSlider_;
  QPointer<QMenuBar> menuBar_;
  NoticeSubscription notices_{this};
};

// The strip of the 228 palette colours with the marked index.
class PaletteStrip : public QWidget {
 public:
  PaletteStrip(QWidget* parent, const PaletteEditor& editor);
  // The two-pixel column of the mark of index m, in this widget.
  QRect MarkRect(int m) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PaletteEditor& editor_;
};

}  // namespace app::tools
