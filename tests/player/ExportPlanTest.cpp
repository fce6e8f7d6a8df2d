// The export plan: frame counts and zoom levels by movie type, the kind of
// output by the path's extension, and the names of frame files.
#include "player/ExportPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace player {
namespace {

std::vector<double> Levels(int loaded, int framesPerZoom, SaveType type) {
  std::vector<double> levels;
  const int n = ExportFrameCount(loaded, framesPerZoom, type);
  for (int i = 0; i < n; ++i) levels.push_back(ExportFrameZoom(i, loaded, framesPerZoom, type));
  return levels;
}

TEST(ExportPlan, FramesMarchThroughTheKeyframesByMovieType) {
  // Five keyframes at ten frames a zoom.
  const std::vector<double> in = Levels(5, 10, SaveType::kInOnly);
  ASSERT_EQ(in.size(), 41u);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_DOUBLE_EQ(in[i], double(i) / 10);

  const std::vector<double> out = Levels(5, 10, SaveType::kOutOnly);
  ASSERT_EQ(out.size(), 41u);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_DOUBLE_EQ(out[i], 4 - double(i) / 10);

  const std::vector<double> both = Levels(5, 10, SaveType::kInAndOut);
  ASSERT_EQ(both.size(), 81u);
  EXPECT_EQ(std::count(both.begin(), both.end(), 4.0), 1);
  for (size_t i = 0; i < both.size(); ++i) {
    EXPECT_NEAR(both[i], i <= 40 ? double(i) / 10 : 8 - double(i) / 10, 1e-12);
  }

  // One keyframe: one frame, at level 0, whatever the type.
  for (SaveType type : {SaveType::kInOnly, SaveType::kOutOnly, SaveType::kInAndOut}) {
    EXPECT_EQ(Levels(1, 300, type), std::vector<double>{0});
  }
  // The largest movie at the most frames a zoom still counts in an int.
  EXPECT_EQ(ExportFrameCount(1000000, 300, SaveType::kInAndOut), 599999401);
}

TEST(ExportPlan, TheExtensionChoosesTheOutputAndNamesTheFrames) {
  const struct {
    const char* path;
    ExportKind kind;
    const char* withAvi;
    const char* frame12;  // for series
  } cases[] = {
      {"/out/deep.png", ExportKind::kPng, "/out/deep.png", "/out/deep000012.png"},
      {"/out/deep.PNG", ExportKind::kPng, "/out/deep.PNG", "/out/deep000012.PNG"},
      {"/out/deep.Bmp", ExportKind::kBmp, "/out/deep.Bmp", "/out/deep000012.Bmp"},
      {"/out/deep.mov", ExportKind::kAvi, "/out/deep.mov", nullptr},
      {"/out/deep", ExportKind::kAvi, "/out/deep.avi", nullptr},
      {"/out.png/deep", ExportKind::kAvi, "/out.png/deep.avi", nullptr},
      {"/out/deep.png.avi", ExportKind::kAvi, "/out/deep.png.avi", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExportKindOfPath(c.path), c.kind);
    EXPECT_EQ(WithAviExtension(c.path), c.withAvi);
    if (c.frame12) {
      EXPECT_EQ(FrameFileName(c.path, 12), c.frame12);
    }
  }
  EXPECT_EQ(FrameFileName("/out/deep.png", 0), "/out/deep000000.png");
  EXPECT_EQ(FrameFileName("/out/deep.png", 1000000), "/out/deep1000000.png");
}

}  // namespace
}  // namespace player
