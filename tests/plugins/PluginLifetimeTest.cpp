// Every plug-in loaded and unloaded again and again, the way the explorer
// rescans its plug-in folder, with its about box shown in the first round:
// under the sanitizers nothing may leak, dangle or stay mapped.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QPushButton>

#include "PluginDialogHelpers.h"
#include "engine/PluginInterface.h"

namespace {

TEST(PluginLifetime, LoadShowAboutUnloadCycles) {
  PluginSettingsFolder();
  for (const char* path :
       {MANDELBROT_PLUGIN, ZPOWER_PLUGIN, SUNDRY_PLUGIN, VEILED_PLUGIN, QUADRIX_PLUGIN}) {
    for (int round = 0; round < 3; ++round) {
      void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(handle, nullptr) << dlerror();
      const auto name = reinterpret_cast<engine::GetFractalNameFn>(dlsym(handle, "GetFractalName"));
      const auto about = reinterpret_cast<engine::OnAboutFn>(dlsym(handle, "OnAbout"));
      ASSERT_TRUE(name && about) << path;
      EXPECT_NE(name(0), nullptr);
      EXPECT_EQ(about(0, 0, 1, nullptr, 0), 1);
      if (round == 0) {
        const bool shown = WhileModal([&] { EXPECT_EQ(about(0, 0, 0, nullptr, 0), 1); },
                                      [](QDialog* dialog) {
                                        QCoreApplication::processEvents();
                                        Child<QPushButton>(dialog, 2)->click();
                                      });
        EXPECT_TRUE(shown) << path;
      }
      ASSERT_EQ(dlclose(handle), 0) << dlerror();
      EXPECT_EQ(dlopen(path, RTLD_NOW | RTLD_NOLOAD), nullptr) << path << " stayed mapped";
    }
  }
}

}  // namespace
