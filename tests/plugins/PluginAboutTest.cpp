// The about box of every plug-in through its OnAbout export, on the offscreen
// platform, and the texts it is made of.
#include "plugins/shell/PluginAbout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <string>

#include "PluginDialogHelpers.h"
#include "engine/PluginInterface.h"
#include "platform/ModuleStamp.h"
#include "platform/SharedLibrary.h"

namespace pluginshell {
namespace {

// The text comes from a stamp in seconds since 1970 and ends with the same stamp as eight hex
// digits: 1458569216 is 0x56f00000. A one-digit day is padded with a space, and a stamp of 0 gives
// an empty text.
TEST(PluginAbout, BuildDateText) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1458569216, "Mon Mar 21 14:06:56 2016 GMT (56f00000)"},
      {951868800, "Wed Mar  1 00:00:00 2000 GMT (38bc5d80)"},
      {1, "Thu Jan  1 00:00:01 1970 GMT (00000001)"},
      {0, ""},
  };
  for (const auto& [stamp, text] : cases) EXPECT_EQ(BuildDateString(stamp), text) << stamp;
}

// In these cases the tail "- Version 2.00" is replaced by "Version 2.25" and what stands before it
// is kept, spaces included: "X - Version 2.00" keeps its space, "X- Version 2.00" becomes
// "XVersion 2.25". The bare tail, another version number and an empty title come back unchanged.
TEST(PluginAbout, TitleVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"Kel Vane Zpower Plug-In - Version 2.00", "Kel Vane Zpower Plug-In Version 2.25"},
      {"- Version 2.00", "- Version 2.00"},
      {"X - Version 2.00", "X Version 2.25"},
      {"X- Version 2.00", "XVersion 2.25"},
      {"Kel Vane Plug-In - Version 2.01", "Kel Vane Plug-In - Version 2.01"},
      {"", ""},
  };
  for (const auto& [title, shown] : cases) EXPECT_EQ(AboutTitle(title), shown) << title;
}

struct PluginCase {
  const char* path;
  const char* caption;
  const char* title;
};
// Quadrix goes by one name in its caption and another in its title, and VEILED_PLUGIN is expected
// to show Mandelbrot's caption and title.
const PluginCase kPlugins[] = {
    {MANDELBROT_PLUGIN, "About Mandelbrot Plug-In", "Kel Vane Mandelbrot Plug-In Version 2.25"},
    {ZPOWER_PLUGIN, "About Zpower Plug-In", "Kel Vane Zpower Plug-In Version 2.25"},
    {SUNDRY_PLUGIN, "About Sundry Plug-In", "Kel Vane Sundry Plug-In Version 2.25"},
    {VEILED_PLUGIN, "About Mandelbrot Plug-In", "Kel Vane Mandelbrot Plug-In Version 2.25"},
    {QUADRIX_PLUGIN, "About Quadrix Plug-In", "Kel Vane Auto Quadratic Plug-In Version 2.25"},
};

// Loads a path on first use and keeps the library for the cases that follow, so functions bound
// from it stay valid. A failed load is not reported here; EveryPluginShowsItsOwnBox asserts
// loaded() for each path.
const platform::SharedLibrary& Plugin(const char* path) {
  static std::map<std::string, std::unique_ptr<platform::SharedLibrary>> plugins;
  auto& plugin = plugins[path];
  if (!plugin) plugin = std::make_unique<platform::SharedLibrary>(path);
  return *plugin;
}

// Brings a description to the form toPlainText() returns, where lines end in a line feed alone; a
// null text counts as empty.
std::string WithoutCarriageReturns(const char* text) {
  std::string out;
  for (const char* c = text ? text : ""; *c; ++c)
    if (*c != '\r') out += *c;
  return out;
}

struct Shown {
  std::string caption, title, date, description;
};

// Reads the texts while the box is modal, runs `more`, then clicks the button that closes it.
// Controls are found by position among the dialog's direct child widgets (title 1, button 2, date
// 3), so a new creation order breaks the lookup. A label that is not found leaves its field empty.
Shown ShowAbout(const platform::SharedLibrary& plugin, int index,
                const std::function<void(QDialog*)>& more = {}) {
  const auto onAbout = plugin.Bind<engine::OnAboutFn>("OnAbout");
  Shown shown;
  int result = 0;
  const bool seen = WhileModal([&] { result = onAbout(index, 0, 0, nullptr, 0); },
                               [&](QDialog* dialog) {
                                 shown.caption = dialog->windowTitle().toStdString();
                                 if (auto* title = Child<QLabel>(dialog, 1))
                                   shown.title = title->text().toStdString();
                                 if (auto* date = Child<QLabel>(dialog, 3))
                                   shown.date = date->text().toStdString();
                                 if (auto* text = dialog->findChild<QPlainTextEdit*>())
                                   shown.description = text->toPlainText().toStdString();
                                 if (more) more(dialog);
                                 QTest::mouseClick(Child<QPushButton>(dialog, 2), Qt::LeftButton);
                               });
  EXPECT_TRUE(seen);
  EXPECT_EQ(result, 1);
  return shown;
}

TEST(PluginAbout, EveryPluginShowsItsOwnBox) {
  PluginSettingsFolder();
  // Needed beside the comparison with BuildDateString below: a stamp of 0 would give an empty text
  // on both sides, which this pattern rejects.
  const QRegularExpression date(
      R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4} GMT \([0-9a-f]{8}\)$)");
  for (const PluginCase& c : kPlugins) {
    const platform::SharedLibrary& plugin = Plugin(c.path);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    const auto describe = plugin.Bind<engine::GetFractalDescriptionFn>("GetFractalDescription");
    const Shown shown = ShowAbout(plugin, 0);
    EXPECT_EQ(shown.caption, c.caption);
    EXPECT_EQ(shown.title, c.title);
    EXPECT_TRUE(date.match(QString::fromStdString(shown.date)).hasMatch()) << shown.date;
    // The plug-in's own link stamp, not the program's.
    std::int64_t stamp = 0;
    ASSERT_TRUE(platform::FindModuleStamp(plugin.Find("OnAbout"), &stamp));
    EXPECT_EQ(shown.date, BuildDateString(stamp));
    EXPECT_EQ(shown.description, WithoutCarriageReturns(describe(0))) << c.path;
    // Two empty texts would pass the comparison above.
    EXPECT_FALSE(shown.description.empty());
  }
}

TEST(PluginAbout, QueryShowsNothing) {
  for (const PluginCase& c : kPlugins) {
    const auto onAbout = Plugin(c.path).Bind<engine::OnAboutFn>("OnAbout");
    bool opened = false;
    QTimer::singleShot(0, [&] { opened = QApplication::activeModalWidget() != nullptr; });
    EXPECT_EQ(onAbout(0, 0, 1, nullptr, 0), 1);
    // Lets the queued timer run while `opened` still exists, since its lambda holds a reference to
    // that local.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
  }
}

// Sundry gives no text for indices 3 and -1, yet its box still opens; Quadrix and Veiled show a
// text even at 7 and -3.
TEST(PluginAbout, DescriptionFollowsTheIndex) {
  PluginSettingsFolder();
  EXPECT_EQ(ShowAbout(Plugin(SUNDRY_PLUGIN), 3).description, "");
  EXPECT_EQ(ShowAbout(Plugin(SUNDRY_PLUGIN), -1).description, "");
  EXPECT_NE(ShowAbout(Plugin(QUADRIX_PLUGIN), 7).description, "");
  EXPECT_NE(ShowAbout(Plugin(VEILED_PLUGIN), -3).description, "");
}

// The description follows the window's size; nothing makes the window smaller
// than it opened; a place one plug-in's box was left at is every plug-in's.
TEST(PluginAbout, GrowsWithItsDescriptionAndSharesItsPlace) {
  PluginSettingsFolder();
  QPoint movedTo;
  ShowAbout(Plugin(ZPOWER_PLUGIN), 0, [&](QDialog* dialog) {
    auto* text = dialog->findChild<QPlainTextEdit*>();
    const QSize opened = dialog->size(), textOpened = text->size();
    dialog->resize(opened + QSize(40, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(text->size(), textOpened + QSize(40, 30));
    // Measured from the opening size, not the enlarged one: the request is 20 too small both ways
    // and must end at the opening size.
    dialog->resize(opened - QSize(20, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->size(), opened);
    EXPECT_EQ(text->size(), textOpened);
    dialog->move(dialog->pos() + QPoint(37, 23));
    movedTo = dialog->pos();
  });
  QPoint openedAt;
  ShowAbout(Plugin(QUADRIX_PLUGIN), 0, [&](QDialog* dialog) { openedAt = dialog->pos(); });
  EXPECT_EQ(openedAt, movedTo);
  // The key names the box and no plug-in, which is how the place comes to be shared.
  EXPECT_NE(PluginSettingsText().find("KelvanePlugins\\WindowPositions\\PluginAbout"),
            std::string::npos)
      << PluginSettingsText();
}

}  // namespace
}  // namespace pluginshell
