// The location window: the modeless tool window that shows and takes the
// centre, zoom count, rotation, magnification and height of the active
// view's location as text. Every change goes through the view, which stops
// the calculation, pushes an undo step and restarts.
#pragma once

#include <string>

#include "app/ViewNotices.h"
#include "framework/ui/VarlowDialog.h"

namespace engine {
class FractalLocation;
}

namespace app {
class ExploredView;
}  // namespace app

namespace app::tools {

// The texts of the window's fields, apart from any widget.
// The zoom count: three decimals below 100, two below 1000, then one.
std::string LocationZoomText(double zoomCount);
// The magnification 2^zoomCount: below 10 as it is; from 10 as a power of
// ten, in words as well up to thousands of millions ("1.024e+003 = 1.024
// thousand"), deeper alone ("1.153e+018"), so that it fits its line at every
// depth.
std::string MagnificationText(double zoomCount);
// The rotation in degrees: a negative angle is lifted into 0..360, an angle
// of a whole turn or more is shown as it is.
std::string RotationText(double radians);

class SetLocationDialog : public framework::ui::VarlowDialog, public NoticeListener {
 public:
  static constexpr int kTemplateId = 143;
  static constexpr int kRealId = 1107;
  static constexpr int kImaginaryId = 1026;
  static constexpr int kZoomsId = 1105;
  static constexpr int kZoomsSpinId = 1106;
  static constexpr int kRotationId = 1118;
  static constexpr int kMagnificationId = 1121;
  static constexpr int kHeightId = 1122;
  // The smallest change of the rotation that counts, in radians (0.1 degree).
  static constexpr double kRotationStep = 0.0017453292519943296;

  SetLocationDialog();

  const char* GetPositionName() const override { return "SetLocationDialog"; }
  bool AppendOwnerTitle() const override { return true; }
  // Wider, never taller.
  int GetMaxExtraHeight() const override { return 0; }

  void Bind(ExploredView* view, engine::FractalLocation* location);
  ExploredView* BoundView() const { return view_; }
  // Shows the location and rotation as they change; lets go of a view that
  // closes.
  void OnNotice(const ViewNotice& notice) override;
  // pendingZoom: the zoom a preview shows ahead of the location.
  void UpdateLocation(double pendingZoom);
  void UpdateZoomText(double pendingZoom);
  void UpdateRotation(double radians);

  bool OnInitDialog() override;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {236, 100}; }

 private:
  void OnControl(const framework::ui::ControlEvent& event);
  void OnCentreTyped(bool real);
  void OnZoomsTyped();
  void OnZoomsStepped(int delta);
  void OnRotationTyped();

  ExploredView* view_ = nullptr;
  engine::FractalLocation* location_ = nullptr;
  NoticeSubscription notices_{this};
};

}  // namespace app::tools
