// The Julia-seed window: the modeless tool window that shows and takes the
// seed of the active Julia document, and switches the seed markers that
// point views draw while it is open: what the views need of it stands on
// the notice board.
#pragma once

#include <array>

#include "app/ViewNotices.h"
#include "framework/ui/VarlowDialog.h"

namespace app {
class CZephonDoc;
class ExploredView;
}  // namespace app

namespace app::tools {

class JuliaSeed : public framework::ui::VarlowDialog, public NoticeListener {
 public:
  static constexpr int kTemplateId = 150;
  static constexpr int kDisplaySeedsId = 1083;
  static constexpr int kSeedXId = 1085;
  static constexpr int kSeedYId = 1086;
  static constexpr int kDescriptionId = 1223;

  JuliaSeed();
  ~JuliaSeed() override;

  const char* GetPositionName() const override { return "JuliaSeedWindow"; }
  bool AppendOwnerTitle() const override { return true; }
  // Wider, never taller.
  int GetMaxExtraHeight() const override { return 0; }

  void Bind(ExploredView* view, CZephonDoc* document);
  ExploredView* BoundView() const { return view_; }
  CZephonDoc* BoundDocument() const { return document_; }
  // Shows the bound document's seed (its centre when it is not a Julia set).
  void Refresh();
  // Shows a seed that changed elsewhere; lets go of a view that closes.
  void OnNotice(const ViewNotice& notice) override;

  bool OnInitDialog() override;
  void OnDestroy() override;

  // Seed markers are drawn while the window is open and this is set.
  bool displaySeeds = true;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {220, 148}; }

 private:
  void OnControl(const framework::ui::ControlEvent& event);
  void OnSeedTyped(int index);
  void InvalidateMarkers();
  // Tells the board whose seed this edits and whether markers show.
  void PublishSeeds();

  ExploredView* view_ = nullptr;
  CZephonDoc* document_ = nullptr;
  // Whether the user typed into each edit since it was last read: an edit
  // only left, or filled by the program, sets nothing.
  std::array<bool, 2> typed_{};
  NoticeSubscription notices_{this};
};

}  // namespace app::tools
