// The program's tool windows behind the seam the views and documents call:
// one instance of each program-wide window, built with the program's other
// long-lived objects. The views bind them and open them through ToolWindows;
// each window follows the views through the notices it subscribes to.
#pragma once

#include <memory>

#include "app/ToolWindows.h"

namespace app::tools {

class AutoExplore;
class IterDialog;
class JuliaSeed;
class SetLocationDialog;
class StatusDialog;

class ProgramTools : public ToolWindows {
 public:
  ProgramTools();
  ~ProgramTools() override;

  // The set that lives now, or null.
  static ProgramTools* Instance();

  IterDialog& Iterations() { return *iterations_; }
  StatusDialog& Status() { return *status_; }
  SetLocationDialog& Location() { return *location_; }
  JuliaSeed& Seed() { return *seed_; }
  AutoExplore& Explorer();
  bool StatusWindowExists() const;
  void CloseStatusWindow();
  bool ExplorerWindowOpen() const;

  void BindView(ExploredView* view) override;
  void OpenIterationDialog(ExploredView* view) override;
  void OpenStatusWindow(ExploredView* view) override;
  void OpenLocationWindow(ExploredView* view) override;
  void OpenJuliaSeedWindow(ExploredView* view, CZephonDoc* document) override;
  void OpenAutoExplorer(ExploredView* view) override;

 private:
  std::unique_ptr<IterDialog> iterations_;
  std::unique_ptr<StatusDialog> status_;
  std::unique_ptr<SetLocationDialog> location_;
  std::unique_ptr<JuliaSeed> seed_;
  std::unique_ptr<AutoExplore> explorer_;
};

}  // namespace app::tools
