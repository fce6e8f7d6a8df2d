// The automatic explorer's rules apart from its window: the names of saved
// finds (in a real folder, where earlier finds and other files lie), the
// choice between saving and zooming, and the start, stop and timer rules.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "WithoutPrivileges.h"
#include "app/tools/AutoExploreSteps.h"

using namespace app::tools;

namespace app {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A document that zooms by powers of two and saves a file naming its depth.
class FakeTarget : public ExploreTarget {
 public:
  double ZoomCount() const override { return zoomCount; }
  std::optional<std::pair<int, int>> InterestingPixel() override { return place; }
  void ZoomIn(int x, int y, double factor) override {
    zooms.push_back({x, y});
    zoomCount += std::log2(factor);
  }
  bool Save(const std::string& path) override {
    if (failSaves) return false;
    saved.push_back(path);
    std::ofstream(path) << "find at " << zoomCount;
    return true;
  }
  void ReturnToStart() override { zoomCount = 0; }

  double zoomCount = 0;
  std::optional<std::pair<int, int>> place = std::pair{5, 7};
  bool failSaves = false;
  std::vector<std::pair<int, int>> zooms;
  std::vector<std::string> saved;
};

ExploreState SavingState(const std::string& baseName, int findNumber = 0) {
  ExploreState state;
  state.baseName = baseName;
  state.findNumber = findNumber;
  state.autosave = true;
  state.running = true;
  state.savePoint = 3;
  return state;
}

TEST(AutoExploreSteps, FindsAreNamedAfterTheDigitsOfTheBaseName) {
  TempFolder folder("explore");
  const std::string d = folder.Path() + "/";
  struct Case {
    std::string base;
    int findNumber;
    std::string saved, nextBase;
    int nextNumber;
  };
  const Case cases[] = {
      // The number and width come from the digits; the extension becomes .kv.
      {"find0123.kv", 7, "find0123.kv", "find0124.kv", 124},
      {"find.png", 0, "find0000.kv", "find0001.kv", 1},
      {"find", 41, "find0041.kv", "find0042.kv", 42},
      {"a99999.kv", 0, "a99999.kv", "a00000.kv", 0},
      // The number may outgrow its width.
      {"b9999.kv", 0, "b9999.kv", "b10000.kv", 10000},
      {"9.kv", 0, "9.kv", "10.kv", 10},
      // Digits beyond the largest find number read as it.
      {"c12345678901234567890.kv", 0, "c00000000000000099999.kv", "c00000000000000000000.kv", 0},
      // Only digits just before the extension of the file name count.
      {"d12e.kv", 3, "d12e0003.kv", "d12e0004.kv", 4},
      {"x.y/find", 8, "x.y/find0008.kv", "x.y/find0009.kv", 9},
      {"x.y/", 2, "x.y/0002.kv", "x.y/0003.kv", 3},
      {"v1.2.kv", 0, "v1.2.kv", "v1.3.kv", 3},
  };
  std::filesystem::create_directory(d + "x.y");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    ExploreState state = SavingState(d + c.base, c.findNumber);
    FakeTarget target;
    target.zoomCount = 3;
    EXPECT_EQ(ExploreStep(state, target), StepResult::kSaved);
    EXPECT_EQ(target.saved, std::vector<std::string>{d + c.saved});
    EXPECT_EQ(state.baseName, d + c.nextBase);
    EXPECT_EQ(state.findNumber, c.nextNumber);
    EXPECT_EQ(target.zoomCount, 0);
    EXPECT_TRUE(state.running);
  }
}

TEST(AutoExploreSteps, SavingNeverReplacesWhatIsThere) {
  TempFolder folder("explore");
  const std::string d = folder.Path() + "/";
  for (const char* name : {"find0003.kv", "find0004.kv", "a99999.kv"})
    std::ofstream(d + name) << "earlier " << name;
  std::filesystem::create_directory(d + "find0006.kv");
  ASSERT_EQ(::symlink((d + "nowhere").c_str(), (d + "find0007.kv").c_str()), 0);

  // Taken numbers are passed over, and so are a folder and a link to
  // nothing; the next name follows the number saved.
  ExploreState state = SavingState(d + "find0003.kv");
  FakeTarget target;
  target.zoomCount = 5;
  EXPECT_EQ(ExploreStep(state, target), StepResult::kSaved);
  target.zoomCount = 5;
  EXPECT_EQ(ExploreStep(state, target), StepResult::kSaved);
  EXPECT_EQ(target.saved, (std::vector<std::string>{d + "find0005.kv", d + "find0008.kv"}));
  EXPECT_EQ(state.baseName, d + "find0009.kv");
  EXPECT_EQ(ReadAll(d + "find0003.kv"), "earlier find0003.kv");
  EXPECT_EQ(ReadAll(d + "find0004.kv"), "earlier find0004.kv");
  EXPECT_FALSE(std::filesystem::exists(d + "nowhere"));

  // After the wrap the search goes on from 0.
  state = SavingState(d + "a99999.kv");
  target.saved.clear();
  target.zoomCount = 3;
  EXPECT_EQ(ExploreStep(state, target), StepResult::kSaved);
  EXPECT_EQ(target.saved, std::vector<std::string>{d + "a00000.kv"});
  EXPECT_EQ(ReadAll(d + "a99999.kv"), "earlier a99999.kv");
}

// A name that cannot be looked up is no taken name: the explorer stops at
// the first look-up and keeps the reason, where it used to try all 100,000
// numbers and then call them all taken.
TEST(AutoExploreSteps, ANameThatCannotBeLookedUpStopsWithItsReason) {
  TempFolder folder("explore");
  const std::string d = folder.Path() + "/";
  std::ofstream(d + "plain") << "x";
  const struct {
    std::string baseName;
    int error;
  } cases[] = {
      {d + "plain/find0001.kv", ENOTDIR},
      {d + std::string(300, 'n') + "0001.kv", ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    ExploreState state = SavingState(c.baseName);
    FakeTarget target;
    target.zoomCount = 3;
    EXPECT_EQ(ExploreStep(state, target), StepResult::kNameUnusable) << c.baseName;
    EXPECT_EQ(state.nameError, c.error) << c.baseName;
    EXPECT_EQ(state.baseName, c.baseName);
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(target.saved.empty());
    EXPECT_EQ(target.zoomCount, 3);
  }

  // A folder the user may read but not search.
  const auto reachable = FolderOthersCanReach("explore");
  if (!reachable) GTEST_SKIP() << "no folder the unprivileged user can reach";
  const std::string closed = *reachable / "closed";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(reachable->Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0644), 0);
  const int result = RunWithoutPrivileges([&] {
    ExploreState state = SavingState(closed + "/find0001.kv");
    FakeTarget target;
    target.zoomCount = 3;
    const StepResult step = ExploreStep(state, target);
    return step == StepResult::kNameUnusable && state.nameError == EACCES ? 0 : 1;
  });
  if (result == kCannotDropRoot) GTEST_SKIP() << "cannot give root up";
  EXPECT_EQ(result, 0);
}

TEST(AutoExploreSteps, StepsZoomUntilTheSavePointThenSaveAndStartAgain) {
  TempFolder folder("explore");
  ExploreState state = SavingState(folder / "find0000.kv");
  state.zoomAmount = 2;
  FakeTarget target;
  EXPECT_EQ(ExploreStep(state, target), StepResult::kZoomed);
  EXPECT_EQ(target.zoomCount, 2);
  EXPECT_EQ(ExploreStep(state, target), StepResult::kZoomed);
  EXPECT_EQ(target.zoomCount, 4);
  EXPECT_EQ(ExploreStep(state, target), StepResult::kSaved);
  EXPECT_EQ(target.zoomCount, 0);
  EXPECT_EQ(ReadAll(folder / "find0000.kv"), "find at 4");
  EXPECT_EQ(target.zooms, (std::vector<std::pair<int, int>>{{5, 7}, {5, 7}}));

  // Without autosave it only zooms, however deep.
  state.autosave = false;
  target.zoomCount = 100;
  state.zoomAmount = 6;
  EXPECT_EQ(ExploreStep(state, target), StepResult::kZoomed);
  EXPECT_EQ(target.zoomCount, 106);

  // Nothing to zoom into, or a save that fails, stops the explorer.
  target.place.reset();
  EXPECT_EQ(ExploreStep(state, target), StepResult::kNoPlace);
  EXPECT_FALSE(state.running);
  state = SavingState(folder / "find0000.kv");
  target.failSaves = true;
  target.zoomCount = 3;
  EXPECT_EQ(ExploreStep(state, target), StepResult::kSaveFailed);
  EXPECT_FALSE(state.running);
  EXPECT_EQ(target.zoomCount, 3);
}

TEST(AutoExploreSteps, StartStopAndTheTimerStepOncePerCompletedPicture) {
  ExploreState state;
  state.stepRequested = true;
  // Start clears an old request and steps at once; Stop does not step.
  EXPECT_TRUE(ToggleRunning(state));
  EXPECT_TRUE(state.running);
  EXPECT_FALSE(state.stepRequested);
  EXPECT_FALSE(TakeStepRequest(state, false));

  // One completion, one step.
  state.stepRequested = true;
  EXPECT_TRUE(TakeStepRequest(state, false));
  EXPECT_FALSE(TakeStepRequest(state, false));

  // While paused the request waits, and is taken afterwards.
  state.stepRequested = true;
  EXPECT_FALSE(TakeStepRequest(state, true));
  EXPECT_TRUE(state.stepRequested);
  EXPECT_TRUE(TakeStepRequest(state, false));

  // Stopped: the request is taken without a step.
  state.stepRequested = true;
  EXPECT_FALSE(ToggleRunning(state));
  state.stepRequested = true;
  EXPECT_FALSE(TakeStepRequest(state, false));
  EXPECT_FALSE(state.stepRequested);
}

TEST(AutoExploreSteps, GridCellsMapOntoTheViewsPixels) {
  struct Case {
    int cx, cy, gw, gh, bw, bh, x, y;
  };
  const Case cases[] = {
      {10, 20, 64, 48, 64, 48, 10, 20},        // the same size
      {31, 17, 192, 144, 64, 48, 10, 5},       // antialiased three by three
      {119, 89, 120, 90, 640, 480, 634, 474},  // a virtual screen, truncated
      {16383, 16383, 16384, 16384, 16384, 16384, 16383, 16383},
      {3, 3, 0, 0, 64, 48, 0, 0},  // no grid yet
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellToPixel(c.cx, c.cy, c.gw, c.gh, c.bw, c.bh), std::pair(c.x, c.y))
        << c.cx << "," << c.cy;
  }
}

}  // namespace
}  // namespace app
