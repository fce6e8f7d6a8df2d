#include "app/ZoomHandOver.h"

#include <gtest/gtest.h>

#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "framework/SettingsKeys.h"

namespace app {
namespace {

void StoreHandOver(const std::string& name, const std::string& magic) {
  auto key = framework::CreateSettingsKey("VariousSettings");
  ASSERT_TRUE(key);
  framework::WriteSettingText(key.get(), "ZoomName", name);
  framework::WriteSettingText(key.get(), "ZoomMagic", magic);
}

TEST(ZoomHandOver, ChangeIsClampedAndOnlyFiniteForTheNamedFile) {
  struct Case {
    const char* magic;
    const char* openedPath;
    double expected;
  };
  const Case cases[] = {
      {"-3.500000", "/m/movie.kvz", -3.5}, {"-30000.000000", "/m/movie.kvz", -20000.0},
      {"5", "/m/movie.kvz", 0.0},          {"abc", "/m/movie.kvz", 0.0},
      {"nan", "/m/movie.kvz", 0.0},        {"-inf", "/m/movie.kvz", 0.0},
      {"inf", "/m/movie.kvz", 0.0},        {"-3.500000", "/m/other.kvz", 0.0},
  };
  TestSettingsStore settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.magic) + " " + c.openedPath);
    StoreHandOver("/m/movie.kvz", c.magic);
    CZephonDoc::SetPendingZoomChange(99.0);
    ReadZoomHandOver(c.openedPath);
    EXPECT_EQ(CZephonDoc::PendingZoomChange(), c.expected);
  }
}

TEST(ZoomHandOver, PendingChangeClearedAfterAFailedOpen) {
  TestSettingsStore settings;
  StoreHandOver("/m/movie.kvz", "-4.000000");
  double seen = 0.0;
  const bool opened = OpenHandedOver("/m/movie.kvz", [&seen](const std::string&) {
    seen = CZephonDoc::PendingZoomChange();
    return false;
  });
  EXPECT_FALSE(opened);
  EXPECT_EQ(seen, -4.0);
  EXPECT_EQ(CZephonDoc::PendingZoomChange(), 0.0);
}

}  // namespace
}  // namespace app
