// The Preferences sheet: the program settings edited in place, a
// "Miscellaneous" page for the general ones and a "Mouse" page per button for
// its click and double-click actions. Every control is bound to the
// program-wide value itself, so a change takes effect at once; the values
// reach the settings store at exit. The sheet is modeless, built on first use
// and kept; closing it destroys only its window.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "app/MouseActionTable.h"
#include "framework/ui/VarlowDialog.h"

class QLabel;

class QTabWidget;

namespace app::tools {

// The label of the seed-drag block size: "%dx%d" of 2 to the power n.
std::string BlockSizeText(int level);
// The label of the seed-drag frame rate.
std::string FrameRateText(int framesPerSecond);

// One page: a processor of its own, since the pages use the same control
// ids.
class PreferencesPage : public framework::ui::WidgetDialogProcessor {
 public:
  QWidget* GetWindowHandle() const override { return page_; }
  // Builds the page's controls into page, then fills them.
  void Build(QWidget* page);
  // Fills the controls from the values they edit.
  virtual void Fill() = 0;
  QWidget* Page() const { return page_; }

 protected:
  virtual void CreateControls(QWidget* page) = 0;
  // Places a control in dialog units and registers it under id (0: none).
  void Place(QWidget* control, int id, int x, int y, int width, int height);

 private:
  QPointer<QWidget> page_;
};

// A mouse button's page: ten combo boxes over the button's table.
class SundryPage : public PreferencesPage {
 public:
  static constexpr int kReset = 1096;
  // The combo boxes, by table entry.
  static constexpr int kComboIds[10] = {1086, 1087, 1089, 1091, 1090, 1092, 1093, 1094, 1099, 1100};

  SundryPage(MouseActionTable* table, bool left) : table_(table), left_(left) {}
  void Fill() override;
  void OnCommand(int id) override;

 protected:
  void CreateControls(QWidget* page) override;

 private:
  MouseActionTable* table_;
  bool left_;
};

// The "Miscellaneous" page over the "VariousSettings" values.
class Misc2Dialog : public PreferencesPage {
 public:
  static constexpr int kBlockSizeArrows = 1090;
  static constexpr int kFrameRateArrows = 1092;
  static constexpr int kBlockSizeLabel = 1094;
  static constexpr int kFrameRateLabel = 1095;
  static constexpr int kAdvanced = 1175;
  static constexpr int kCustomZoom = 1101;
  static constexpr int kShowSplash = 1186;
  static constexpr int kCheckForUpdates = 1026;
  static constexpr int kPaletteAlways = 1136;
  static constexpr int kPaletteQuery = 1137;
  static constexpr int kPaletteNever = 1138;
  static constexpr int kZoomToMouse = 1191;
  static constexpr int kZoomToCentre = 1192;
  static constexpr int kZoomSpeed = 1102;
  static constexpr int kReset = 1096;
  static constexpr int kMaxFrameRateArrows = 20;

  void Fill() override;
  void OnCommand(int id) override;

 protected:
  void CreateControls(QWidget* page) override;

 private:
  void ShowLabels();
  void Step(int id, int delta);

  // The arrows' positions, which reach the settings only when the user
  // steps them: a stored rate above the arrows' range stays until then.
  int blockSize_ = 0;
  int frameRate_ = 1;
};

class Preferences : public framework::ui::VarlowDialog {
 public:
  // Esc and Enter close the sheet; F1 shows the help of the page in front.
  static constexpr int kCloseCommand = 32842;

  explicit Preferences(QWidget* parent);

  // Shows the sheet, or brings its open window forward.
  void Open();

  const char* GetPositionName() const override { return "Preferences"; }
  void OnCommand(int id) override;

  Misc2Dialog& Miscellaneous() { return misc_; }
  SundryPage& LeftButton() { return left_; }
  SundryPage& RightButton() { return right_; }

 protected:
  void CreateContent(QDialog* window) override;

 private:
  QPointer<QTabWidget> tabs_;
  Misc2Dialog misc_;
  SundryPage left_{&LeftMouseActions, true};
  SundryPage right_{&RightMouseActions, false};
};

}  // namespace app::tools
