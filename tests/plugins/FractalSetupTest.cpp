// Zpower's setup dialog through its OnCustom export, on the offscreen
// platform: what the trackbars and edits write into the live block, and when
// the explorer hears of it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cstring>

#include "PluginDialogHelpers.h"
#include "platform/SharedLibrary.h"

namespace {

// The padding is a named byte array so that the tests can fill it and notice when the dialog
// disturbs it.
struct Block {
  std::int32_t version;
  std::uint8_t padding[4];
  double re, im;
};
// 4 + 4 + 8 + 8 = 24 leaves no hidden gaps, so a memcmp of two blocks compares only bytes that
// Made has set.
static_assert(sizeof(Block) == 24);

// Loaded on the first call and kept until the process ends, so exports bound in one test remain
// valid in the next.
const platform::SharedLibrary& Zpower() {
  static const platform::SharedLibrary plugin(ZPOWER_PLUGIN);
  return plugin;
}

struct Controls {
  QLineEdit *realEdit, *imaginaryEdit;
  QSlider *realSlider, *imaginarySlider;
  QLabel* imaginaryLabel;
  QPushButton *ok, *cancel;
};

// Controls are picked by number: 2 and 3 belong to the real part, 4 to 6 to the imaginary part, 8
// and 9 are the buttons. Renumbering them in the dialog breaks every test that goes through
// ShowSetup.
Controls Find(QDialog* dialog) {
  return {Child<QLineEdit>(dialog, 2),  Child<QLineEdit>(dialog, 5), Child<QSlider>(dialog, 3),
          Child<QSlider>(dialog, 6),    Child<QLabel>(dialog, 4),    Child<QPushButton>(dialog, 8),
          Child<QPushButton>(dialog, 9)};
}

// Opens the dialog for the block and runs `inside` on it.
std::string ShowSetup(int index, Block& block,
                      const std::function<void(QDialog*, Controls&)>& inside) {
  LoggingRecord record(&block);
  const auto onCustom = Zpower().Bind<engine::OnCustomFn>("OnCustom");
  int result = 0;
  // OnCustom does not return while its dialog is open, so the checks have to run from inside that
  // call. Each callback in these tests therefore ends by clicking OK or Cancel.
  const bool seen = WhileModal([&] { result = onCustom(index, 0, 0, nullptr, 0, &record.record); },
                               [&](QDialog* dialog) {
                                 Controls controls = Find(dialog);
                                 // A failed ASSERT leaves only this lambda, so it skips `inside`
                                 // but not the checks after the dialog.
                                 ASSERT_NE(controls.cancel, nullptr);
                                 inside(dialog, controls);
                               });
  EXPECT_TRUE(seen);
  // The export answers 1 however the dialog was closed; OK and Cancel differ only in the block and
  // the log.
  EXPECT_EQ(result, 1);
  return record.log;
}

// The 0xAB padding is a recognizable pattern: a Cancel that rebuilt the block from its fields
// instead of restoring all its bytes would fail the memcmp.
Block Made(double re, double im) {
  Block block;
  block.version = 1;
  std::memset(block.padding, 0xAB, sizeof block.padding);
  block.re = re;
  block.im = im;
  return block;
}

// Formula 3 has no dialog and answers 0 either way. For formula 8, a third argument of 1 only asks
// whether there is one: the answer is 1 and nothing opens.
TEST(FractalSetup, ExportAnswers) {
  PluginSettingsFolder();
  const auto onCustom = Zpower().Bind<engine::OnCustomFn>("OnCustom");
  ASSERT_NE(onCustom, nullptr) << Zpower().error();
  Block block = Made(2.5, 0.5);
  LoggingRecord record(&block);
  EXPECT_EQ(onCustom(3, 0, 0, nullptr, 0, &record.record), 0);
  EXPECT_EQ(onCustom(3, 0, 1, nullptr, 0, &record.record), 0);
  bool opened = false;
  // The timer fires in whichever event loop runs first. Had the call opened a modal dialog, that
  // would be the dialog's loop and the flag would become true; otherwise it fires in processEvents
  // below, while the captured flag still exists.
  QTimer::singleShot(0, [&] { opened = QApplication::activeModalWidget() != nullptr; });
  EXPECT_EQ(onCustom(8, 0, 1, nullptr, 0, &record.record), 1);
  QCoreApplication::processEvents();
  EXPECT_FALSE(opened);
}

TEST(FractalSetup, OpensWithoutChangingAnything) {
  PluginSettingsFolder();
  Block block = Made(2.5, 0.5);
  const Block before = block;
  const std::string log = ShowSetup(9, block, [](QDialog* dialog, Controls& c) {
    EXPECT_EQ(dialog->windowTitle(), "Zpower Setup");
    EXPECT_EQ(c.realEdit->text(), "2.500");
    EXPECT_EQ(c.imaginaryEdit->text(), "0.500");
    EXPECT_EQ(c.realSlider->maximum(), 2000);
    EXPECT_EQ(c.realSlider->value(), 447);  // 2000 sqrt(2.5 / 50), rounded
    // The same square-root scale as above: 2000 sqrt(0.5 / 50) = 200.
    EXPECT_EQ(c.imaginarySlider->value(), 200);
    EXPECT_TRUE(c.imaginaryEdit->isVisibleTo(dialog));
    c.cancel->click();
  });
  EXPECT_EQ(log, "");
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
}

// Each trackbar move that changes the value is applied at once between one
// pair of callbacks; Cancel puts back every byte with one more pair.
TEST(FractalSetup, TrackbarAppliesAndCancelRestores) {
  PluginSettingsFolder();
  Block block = Made(2.5, 0.5);
  const Block before = block;
  std::vector<double> seen;
  const std::string log = ShowSetup(9, block, [&](QDialog*, Controls& c) {
    // A position p stands for 50 (p / 2000)^2, so 1000 gives 12.5 and 2000 gives 50. The repeated
    // 1000 changes no value and must not add a callback pair.
    for (int position : {1000, 1000, 2000, 0}) {
      c.realSlider->setValue(position);
      // Read straight after setValue, which shows that the block is updated within the move itself
      // and not when the dialog closes.
      seen.push_back(block.re);
    }
    EXPECT_EQ(c.realEdit->text(), "0.000");
    c.imaginarySlider->setValue(1000);
    EXPECT_EQ(block.im, 12.5);
    EXPECT_EQ(c.imaginaryEdit->text(), "12.500");
    c.cancel->click();
  });
  EXPECT_EQ(seen, (std::vector<double>{12.5, 12.5, 50.0, 0.0}));
  // Five pairs: real 1000, 2000 and 0, imaginary 1000, then Cancel.
  EXPECT_EQ(log,
            "ba"
            "ba"
            "ba"
            "ba"
            "ba");
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
}

// What the edits make of typed text when they lose the focus, and OK taking a
// value still being typed.
TEST(FractalSetup, EditsClampAndOkCommitsTyping) {
  PluginSettingsFolder();
  Block block = Made(2.5, 0.5);
  const std::string log = ShowSetup(9, block, [&](QDialog* dialog, Controls& c) {
    // Text that is no number counts as 0, and 75 is cut to the upper limit of 50. In both cases
    // the edit and the trackbar are brought into line with the value stored.
    TypeInto(dialog, c.realEdit, "no number");
    LeaveEdit(c.realEdit);
    EXPECT_EQ(block.re, 0.0);
    EXPECT_EQ(c.realEdit->text(), "0.000");
    EXPECT_EQ(c.realSlider->value(), 0);
    TypeInto(dialog, c.realEdit, "75");
    LeaveEdit(c.realEdit);
    EXPECT_EQ(block.re, 50.0);
    EXPECT_EQ(c.realEdit->text(), "50.000");
    EXPECT_EQ(c.realSlider->value(), 2000);
    // The edit is not left before the click, so OK itself has to commit 3.25. That is the third
    // pair in the log; closing with OK adds none of its own.
    TypeInto(dialog, c.imaginaryEdit, "3.25");
    c.ok->click();
  });
  EXPECT_EQ(block.re, 50.0);
  EXPECT_EQ(block.im, 3.25);
  EXPECT_EQ(log,
            "ba"
            "ba"
            "ba");
}

// An exponent a document brought with more than three places survives OK:
// only what the user typed is read back.
TEST(FractalSetup, OkKeepsUntouchedExponents) {
  PluginSettingsFolder();
  // The edits show three places, so reading "2.718" back would turn 2.71828 into 2.718.
  Block block = Made(2.71828, 0.333333);
  const std::string log = ShowSetup(9, block, [](QDialog*, Controls& c) { c.ok->click(); });
  EXPECT_EQ(log, "");
  EXPECT_EQ(block.re, 2.71828);
  EXPECT_EQ(block.im, 0.333333);
}

TEST(FractalSetup, ArbitraryPowerHidesTheImaginaryPart) {
  PluginSettingsFolder();
  // The imaginary part is nonzero on purpose: formula 8 hides its controls, yet OK must leave the
  // stored 1.5 alone.
  Block block = Made(2.5, 1.5);
  const std::string log = ShowSetup(8, block, [](QDialog* dialog, Controls& c) {
    EXPECT_FALSE(c.imaginaryEdit->isVisibleTo(dialog));
    EXPECT_FALSE(c.imaginarySlider->isVisibleTo(dialog));
    EXPECT_FALSE(c.imaginaryLabel->isVisibleTo(dialog));
    c.realSlider->setValue(1000);
    c.ok->click();
  });
  EXPECT_EQ(log, "ba");
  EXPECT_EQ(block.re, 12.5);
  EXPECT_EQ(block.im, 1.5);
}

// Wider with longer trackbars, never taller, never smaller than it opened.
TEST(FractalSetup, GrowsInWidthOnly) {
  PluginSettingsFolder();
  Block block = Made(2.5, 0.5);
  ShowSetup(9, block, [](QDialog* dialog, Controls& c) {
    const QSize opened = dialog->size();
    const int slider = c.realSlider->width();
    // Asks for 60 more in width and 40 in height; only the width may be granted, and both
    // trackbars take up all of it.
    dialog->resize(opened + QSize(60, 40));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->size(), opened + QSize(60, 0));
    EXPECT_EQ(c.realSlider->width(), slider + 60);
    EXPECT_EQ(c.imaginarySlider->width(), slider + 60);
    // A request below the opening size in both directions must end at exactly that size, which
    // also undoes the widening above.
    dialog->resize(opened - QSize(30, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->size(), opened);
    c.cancel->click();
  });
}

}  // namespace
