// "Colour Mapping": the modeless tool window that sets how the active
// document's iteration counts map onto the palette: an offset, a speed, an
// acceleration and colour interpolation. Every change goes to the bound
// document at once, which repaints (or recalculates an unfinished picture).
#pragma once

#include <QPointer>

#include "app/ViewNotices.h"
#include "engine/ColourMapParams.h"
#include "framework/ui/VarlowDialog.h"

namespace app {
class CZephonDoc;
class ExploredView;
}  // namespace app

namespace app::tools {

class ColourMapping : public framework::ui::VarlowDialog, public NoticeListener {
 public:
  static constexpr int kTemplateId = 139;
  static constexpr int kOffsetEdit = 1170, kOffsetSlider = 1171;
  static constexpr int kSpeedEdit = 1160, kSpeedSlider = 1087;
  static constexpr int kAccelerationEdit = 1161, kAccelerationSlider = 1088;
  static constexpr int kInterpolate = 1222;
  static constexpr int kReset = 1096;
  static constexpr int kMaxOffset = 227;
  static constexpr double kMinSpeed = 0.1, kMaxSpeed = 30.0;
  static constexpr double kMinAcceleration = 1.0, kMaxAcceleration = 10.0;

  ColourMapping();
  ~ColourMapping() override;

  // Shows the window modelessly, or brings it forward.
  void Open();
  // The document whose mapping is edited, null for none; its mapping is read
  // into the fields and the controls.
  void RefreshFromDocument(CZephonDoc* document);
  CZephonDoc* Document() const { return document_; }
  // The document goes away: the dialog edits nothing until another is bound.
  void ForgetDocument(const CZephonDoc* document);
  // The view whose frame title the caption shows; null for none.
  void Bind(ExploredView* view);
  // A closing view takes its document and the caption's title with it.
  void OnNotice(const ViewNotice& notice) override;
  // The user values: offset, acceleration, speed, interpolate.
  const engine::ColourMapParams& Values() const { return values_; }

  const char* GetPositionName() const override { return "ColourMappingWindow"; }
  bool AppendOwnerTitle() const override { return true; }
  bool OnInitDialog() override;
  void OnCommand(int id) override;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {218, 113}; }

 private:
  void ShowValues();
  void Reset();
  // An edit lost the focus: its number, clamped, is taken and shown.
  void OnEdited(int id);
  void OnSlider(int id, int position);
  void TellDocument();

  CZephonDoc* document_ = nullptr;
  ExploredView* view_ = nullptr;
  engine::ColourMapParams values_;
  NoticeSubscription notices_{this};
};

}  // namespace app::tools
