// The program's tool windows behind the seam the views and documents call:
// one instance of each program-wide window, built with the program's other
// long-lived objects and bound to one view at a time.
#pragma once

#include <memory>

#include "app/ToolWindows.h"

namespace app {

class AutoExplore;
class IterDialog;
class JuliaSeed;
class SetLocationDialog;
class StatusDialog;

class ProgramTools : public ToolWindows {
 public:
  ProgramTools();
  ~ProgramTools() override;

  IterDialog& Iterations() { return *iterations_; }
  StatusDialog& Status() { return *status_; }
  SetLocationDialog& Location() { return *location_; }
  JuliaSeed& Seed() { return *seed_; }
  AutoExplore& Explorer();

  // Iteration control.
  void AttachIterationDialog(CZephonView* view, int maxIterations,
                             framework::AbstractBitmap* bitmap,
                             engine::IterDataHolder* grids) override;
  void OpenIterationDialog() override;

  // Status window.
  void StatusSetSource(CZephonView* view, engine::FractalLocation* location,
                       engine::Calculator* calculator, engine::IterDataHolder* grids,
                       engine::HomeWork* work, bool paused) override;
  void StatusUpdateZoomInfo(double pendingZoom) override;
  void StatusUpdateCursorInfo() override;
  void StatusSetRotation(double radians) override;
  void StatusUpdateWindowSize() override;
  void StatusUpdateProgress() override;
  void StatusSetPaused(bool paused) override;
  void OpenStatusWindow() override;
  bool StatusWindowExists() const override;
  void CloseStatusWindow() override;
  void StatusPaletteChanged() override;

  // Location window.
  void LocationBind(CZephonView* view, engine::FractalLocation* location) override;
  void LocationUpdateLocation(double pendingZoom) override;
  void LocationUpdateRotation(double radians) override;
  void OpenLocationWindow() override;

  // Julia-seed window.
  void JuliaSeedBind(CZephonView* view, CZephonDoc* document) override;
  CZephonView* JuliaSeedBoundView() const override;
  bool JuliaSeedWindowExists() const override;
  bool DisplayJuliaSeeds() const override;
  void JuliaSeedRefresh() override;
  void JuliaSeedOpen() override;

  // Automatic explorer.
  void OpenAutoExplorer(CZephonView* view) override;
  void AutoExplorerViewCompleted(CZephonView* view) override;
  bool AutoExplorerWindowOpen() const override;

  void ReleaseView(CZephonView* view, bool lastView) override;

 private:
  std::unique_ptr<IterDialog> iterations_;
  std::unique_ptr<StatusDialog> status_;
  std::unique_ptr<SetLocationDialog> location_;
  std::unique_ptr<JuliaSeed> seed_;
  std::unique_ptr<AutoExplore> explorer_;
};

}  // namespace app
