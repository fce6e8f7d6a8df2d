// A plug-in's dialog stands on the host's own copy of the framework: the
// settings store and the message boxes the host installed are the ones it
// uses.
#include <gtest/gtest.h>

#include <QDialog>

#include "PluginDialogHelpers.h"
#include "ScriptedUserMessages.h"
#include "engine/PluginInterface.h"
#include "platform/SharedLibrary.h"

namespace {

TEST(SharedFramework, APluginsDialogUsesTheStoreAndMessagesTheHostInstalled) {
  TestSettingsStore& store = PluginSettings();
  ScriptedUserMessages messages;
  platform::SharedLibrary probe(DIALOG_PROBE_PLUGIN);
  ASSERT_TRUE(probe.loaded()) << probe.error();
  const auto onAbout = probe.Bind<engine::OnAboutFn>("OnAbout");
  ASSERT_NE(onAbout, nullptr);

  const bool shown = WhileModal([&] { EXPECT_EQ(onAbout(0, 0, 0, nullptr, 0), 1); },
                                [](QDialog* dialog) { dialog->accept(); });

  EXPECT_TRUE(shown);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"The probe's dialog is open."});
  EXPECT_NE(store.Text().find("[Software\\VarlowSoftware\\KelvanePlugins\\WindowPositions\\"
                              "DialogProbe]"),
            std::string::npos)
      << store.Text();
}

}  // namespace
