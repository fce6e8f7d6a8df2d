#include "app/shell/NewProj.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <set>

#include "PluginTestFolder.h"
#include "ShownOnScreen.h"
#include "TestSettingsStore.h"
#include "app/CalculatorHandOver.h"
#include "engine/Calculator.h"
#include "engine/PluginInfo.h"
#include "framework/Bitmap.h"
#include "framework/BmpFile.h"
#include "framework/IdentityPalette.h"
#include "framework/ui/ImageDisplay.h"

using namespace app::shell;

namespace app {
namespace {

using engine::Calculator;
using engine::plugintest::PluginTestFolder;
using framework::ui::ImageDisplay;

void FinishDeletions() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Whether a library of that file name is still mapped into this process.
bool IsMapped(const std::string& fileName) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.size() > fileName.size() && line.ends_with("/" + fileName)) return true;
  return false;
}

// The chooser shown modelessly over the test plug-ins, with its controls.
struct OpenChooser {
  explicit OpenChooser(const Calculator* active = nullptr) : dialog(nullptr, active) {
    dialog.modeless = true;
    EXPECT_TRUE(dialog.Create());
    window = dialog.GetWindow();
    list = window->findChild<QListWidget*>();
    julia = window->findChild<QCheckBox*>();
    description = window->findChild<QPlainTextEdit*>();
    image = static_cast<ImageDisplay*>(dialog.GetItem(NewProj::kImageId));
  }
  ~OpenChooser() {
    dialog.DestroyWindow();
    FinishDeletions();
  }
  Calculator* At(int row) {
    auto* node = dialog.calculators.First();
    while (row-- > 0) node = node->Next();
    return static_cast<Calculator*>(node);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
  }

  NewProj dialog;
  QDialog* window;
  QListWidget* list;
  QCheckBox* julia;
  QPlainTextEdit* description;
  ImageDisplay* image;
};

constexpr int kFull = 0, kJulia = 2, kClassic = 3, kMinimal = 4;

TEST(NewProj, ListsEveryFormulaAndShowsTheSelectedOnesDescriptionAndStamp) {
  PluginTestFolder folder(true);
  OpenChooser chooser;
  EXPECT_EQ(chooser.window->windowTitle(), "New Fractal");
  ASSERT_EQ(chooser.list->count(), 5);
  EXPECT_EQ(chooser.Names()[0], "Full Cubed");
  EXPECT_EQ(chooser.Names()[kClassic], chooser.At(kClassic)->info->displayName);
  EXPECT_EQ(chooser.list->currentRow(), kClassic);  // no document: the classic formula
  EXPECT_FALSE(chooser.julia->isChecked());

  // Each selection shows its own formula in the form the check box asks.
  struct Case {
    int row;
    bool check;
    bool juliaEnabled;
    int stampMode;
  } cases[] = {{kJulia, false, true, 0},
               {kJulia, true, true, 1},
               {kMinimal, true, false, 0},
               {kClassic, true, true, 1},
               {kFull, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    if (chooser.julia->isChecked() != c.check) {
      if (chooser.julia->isEnabled()) {
        QTest::mouseClick(chooser.julia, Qt::LeftButton, {},
                          QPoint(4, chooser.julia->height() / 2));
      } else {
        chooser.julia->setChecked(c.check);
      }
    }
    chooser.list->setCurrentRow(c.row);
    QString expected = QString::fromStdString(chooser.At(c.row)->info->description);
    EXPECT_EQ(chooser.description->toPlainText(), expected.replace("\r\n", "\n"));
    EXPECT_EQ(chooser.julia->isEnabled(), c.juliaEnabled);
    EXPECT_EQ(chooser.julia->isChecked(), c.check);  // a disabled box keeps its mark
    EXPECT_EQ(chooser.image->GetBitmap(), chooser.At(c.row)->GetStamp(c.stampMode));
    EXPECT_NE(chooser.image->GetBitmap(), nullptr);
  }
}

TEST(NewProj, OkHandsTheSelectedFormulaInItsFormToTheNextDocument) {
  PluginTestFolder folder(true);
  {
    OpenChooser chooser;
    chooser.list->setCurrentRow(kJulia);
    QTest::mouseClick(chooser.julia, Qt::LeftButton, {}, QPoint(4, chooser.julia->height() / 2));
    ASSERT_TRUE(chooser.julia->isChecked());
    QTest::keyClick(chooser.list, Qt::Key_Return);  // the default button
    EXPECT_EQ(chooser.dialog.GetWindow(), nullptr);
    EXPECT_EQ(chooser.dialog.calculators.Count(), 4);
  }
  auto taken = TakeHandedOverCalculator();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->info->label, "Julia");
  EXPECT_EQ(taken->info->mode, 1);
  EXPECT_TRUE(IsMapped("Julia.so"));  // the handed-over formula keeps its plug-in
  EXPECT_FALSE(IsMapped("Full.so"));

  // The open document's formula and form come first next time; a
  // Calculator nobody took is dropped when the chooser opens again.
  int deletions = 0;
  struct Counted : Calculator {
    explicit Counted(int* d) : d(d) {}
    ~Counted() override { ++*d; }
    int* d;
  };
  HandOverCalculator(std::make_unique<Counted>(&deletions));
  {
    OpenChooser chooser(taken.get());
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(IsCalculatorWaiting());
    EXPECT_EQ(chooser.list->currentRow(), kJulia);
    EXPECT_TRUE(chooser.julia->isChecked());
    // A double click picks the formula at once, here in its point form.
    chooser.julia->click();
    chooser.list->setCurrentRow(kMinimal);
    emit chooser.list->itemDoubleClicked(chooser.list->item(kMinimal));
    EXPECT_EQ(chooser.dialog.GetWindow(), nullptr);
  }
  taken = TakeHandedOverCalculator();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->info->label, "Minimal");
  EXPECT_EQ(taken->info->mode, 0);
}

TEST(NewProj, CancelHandsNothingOverAndReleasesEveryPlugin) {
  PluginTestFolder folder(true);
  {
    OpenChooser chooser;
    EXPECT_TRUE(IsMapped("Full.so"));
    QPushButton* cancel = nullptr;
    for (QPushButton* button : chooser.window->findChildren<QPushButton*>())
      if (button->text() == "Cancel") cancel = button;
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(chooser.dialog.GetWindow(), nullptr);
  }
  EXPECT_FALSE(IsCalculatorWaiting());
  for (const char* name : {"Full.so", "Julia.so", "Minimal.so", "Mandelbrot.so"})
    EXPECT_FALSE(IsMapped(name)) << name;
}

std::string StampPath(const std::string& name) {
  return std::string(std::getenv("HOME")) + "/Documents/Kel Vane/plugin_stamps/" + name + ".bmp";
}

TEST(NewProj, StampsAreMadeOnceAndReusedUntilThePluginIsNewer) {
  PluginTestFolder folder(true);
  const std::string path = StampPath("Minimal_Minimal");
  std::remove(path.c_str());
  std::vector<std::uint8_t> computed;
  {
    OpenChooser chooser;
    chooser.list->setCurrentRow(kMinimal);
    auto* stamp = chooser.image->GetBitmap();
    ASSERT_NE(stamp, nullptr);
    computed.assign(stamp->GetRow(0), stamp->GetRow(0) + 110);
  }
  // Marked on disk, the file is what the next chooser shows...
  framework::Bitmap onDisk;
  ASSERT_TRUE(framework::LoadBmpFile(path.c_str(), &onDisk, nullptr));
  EXPECT_EQ(std::vector<std::uint8_t>(onDisk.GetRow(0), onDisk.GetRow(0) + 110), computed);
  onDisk.GetRow(0)[0] = 222;
  ASSERT_TRUE(framework::SaveBmpFile(path.c_str(), &onDisk, nullptr, 0, true));
  for (bool pluginNewer : {false, true}) {
    if (pluginNewer) {  // ...until the plug-in changes after it
      struct utimbuf old = {1000000000, 1000000000};
      ASSERT_EQ(utime(path.c_str(), &old), 0);
    }
    OpenChooser chooser;
    chooser.list->setCurrentRow(kMinimal);
    EXPECT_EQ(chooser.image->GetBitmap()->GetRow(0)[0], pluginNewer ? computed[0] : 222);
  }
}

TEST(NewProj, TheStampFollowsThePalette) {
  PluginTestFolder folder(true);
  OpenChooser chooser;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.window));
  const auto entry = chooser.image->GetBitmap()->GetRow(0)[0];  // a corner: escapes at once
  const QPoint corner(0, 0);
  for (uint8_t red : {40, 200}) {
    framework::IdentityPalette[entry] = {red, 0, 0, 0};
    chooser.dialog.OnPaletteChanged();
    EXPECT_EQ(chooser.image->grab().toImage().pixel(corner), qRgb(red, 0, 0));
  }
}

TEST(NewProj, ResizingWidensTheListAndDescriptionAndMovesTheButtons) {
  PluginTestFolder folder(true);
  OpenChooser chooser;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.window));
  const auto item = [&](int id) { return chooser.dialog.GetItem(id)->geometry(); };
  const QRect list = item(NewProj::kFormulaListId), text = item(NewProj::kDescriptionId),
              ok = item(framework::ui::IDOK), prompt = item(NewProj::kPromptId),
              image = item(NewProj::kImageId);
  chooser.window->resize(chooser.window->size() + QSize(30, 20));
  EXPECT_EQ(item(NewProj::kFormulaListId), list.adjusted(0, 0, 30, 20));
  EXPECT_EQ(item(NewProj::kDescriptionId), text.translated(0, 20).adjusted(0, 0, 30, 0));
  EXPECT_EQ(item(framework::ui::IDOK), ok.translated(30, 0));
  EXPECT_EQ(item(NewProj::kImageId), image.translated(30, 0));
  EXPECT_EQ(item(NewProj::kPromptId), prompt.translated(0, 20));
}

// The list shows every name whole: the window widens for a long one rather
// than cutting it off.
TEST(NewProj, TheListIsWideEnoughForEveryName) {
  const TestSettingsStore store;  // no size kept from an earlier showing
  PluginTestFolder folder(true);
  folder.Link(engine::plugintest::TestPluginFile("Minimal"),
              folder.Folder() + "A formula with a name far wider than the list.so");
  OpenChooser chooser;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.window));
  QCoreApplication::processEvents();  // the list lays its items out later
  ASSERT_EQ(chooser.list->count(), 6);
  EXPECT_EQ(chooser.Names()[0], "A formula with a name far wider than the list");
  EXPECT_GE(chooser.list->viewport()->width(), chooser.list->sizeHintForColumn(0));
  EXPECT_EQ(chooser.list->horizontalScrollBar()->maximum(), 0);
}

// On a real X server (run by xvfb-run): what a person sees, saved as a
// screenshot, with the stamp drawn where the image control stands.
TEST(NewProjOnADesktop, ShowsTheListAndTheStamp) {
  const char* display = std::getenv("KELVANE_TEST_DISPLAY");
  if (!display || std::string(display) != "x11") GTEST_SKIP() << "needs an X server";
  PluginTestFolder folder(true);
  // The program's palette, as the palette editor leaves it: a ramp.
  for (int i = 0; i < 256; ++i)
    framework::IdentityPalette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
  OpenChooser chooser;
  chooser.list->setCurrentRow(kClassic);
  chooser.window->move(20, 20);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.window));
  ASSERT_TRUE(WaitUntilShownOnScreen(chooser.window));
  const QImage shot = chooser.window->screen()->grabWindow(0).toImage();
  ASSERT_TRUE(shot.save(CHOOSER_SCREENSHOT));
  const QRect image(chooser.image->mapToGlobal(QPoint(0, 0)), chooser.image->size());
  // The classic set's stamp: its inside (entry 0) and its escaping rim
  // differ, so the control shows more than one colour.
  std::set<QRgb> colours;
  for (int y = image.top(); y <= image.bottom(); y += 3)
    for (int x = image.left(); x <= image.right(); x += 3) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 3u);
}

}  // namespace
}  // namespace app
