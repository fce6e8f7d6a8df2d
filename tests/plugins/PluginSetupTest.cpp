// Quadrix's setup dialog through its OnCustom export, on the offscreen
// platform: typed codes, their errors, random draws, OK and Cancel, and when
// the explorer hears of each.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstring>

#include "PluginDialogHelpers.h"
#include "platform/SharedLibrary.h"

namespace {

// The settings block in the plug-in's own layout: 4 + 4 + 12 * 8 = 104 bytes, with no padding. It
// is copied out of the plug-in and handed back to it as raw memory, so the order and types of the
// fields must match.
struct Block {
  std::int32_t version;
  std::int32_t zero;
  double k[12];
};
static_assert(sizeof(Block) == 104);

const platform::SharedLibrary& Quadrix() {
  static const platform::SharedLibrary plugin(QUADRIX_PLUGIN);
  return plugin;
}

// A block as Constructor makes it for a new formula.
Block NewBlock() {
  // The block belongs to the plug-in, which made it and must free it. Its bytes are copied out
  // before Destructor runs, so the test edits a copy of its own.
  const auto construct = Quadrix().Bind<engine::ConstructorFn>("Constructor");
  const auto destruct = Quadrix().Bind<engine::DestructorFn>("Destructor");
  void* made = nullptr;
  int size = 0;
  EXPECT_EQ(construct(0, &made, &size), 1);
  Block block;
  std::memcpy(&block, made, sizeof block);
  destruct(0, made);
  return block;
}

// Asks the plug-in to turn the coefficients back into letters, so a test sees what the block holds
// and not what the edit shows.
std::string Letters(const Block& block) {
  const auto describe = Quadrix().Bind<engine::DescribeSetupInfoFn>("DescribeSetupInfo");
  char text[64];
  describe(0, &block, text, sizeof text);
  return std::string(text).substr(std::strlen("Parameters: "));
}

struct Controls {
  QLineEdit* code;
  QPushButton *ok, *cancel, *about, *randomize;
  QLabel* status;
};

// Runs the dialog on the caller's block, which the plug-in changes in place, and returns the
// callback log: one "ba" for each change made. Controls are looked up by position among the direct
// child widgets, 1 to 6.
std::string ShowSetup(Block& block, const std::function<void(QDialog*, Controls&)>& inside) {
  LoggingRecord record(&block);
  const auto onCustom = Quadrix().Bind<engine::OnCustomFn>("OnCustom");
  int result = 0;
  const bool seen =
      WhileModal([&] { result = onCustom(0, 0, 0, nullptr, 0, &record.record); },
                 [&](QDialog* dialog) {
                   Controls c{Child<QLineEdit>(dialog, 1),   Child<QPushButton>(dialog, 2),
                              Child<QPushButton>(dialog, 3), Child<QPushButton>(dialog, 4),
                              Child<QPushButton>(dialog, 5), Child<QLabel>(dialog, 6)};
                   // A failed ASSERT leaves only this lambda; WhileModal then rejects the dialog,
                   // so onCustom still returns.
                   ASSERT_NE(c.status, nullptr);
                   inside(dialog, c);
                 });
  EXPECT_TRUE(seen);
  EXPECT_EQ(result, 1);
  return record.log;
}

// A typed code is taken when the edit loses the focus, so typing alone would leave the block as it
// was.
void Enter(QDialog* dialog, Controls& c, const char* code) {
  TypeInto(dialog, c.code, code);
  LeaveEdit(c.code);
}

TEST(PluginSetup, TypedCodes) {
  PluginSettingsFolder();
  Block block = NewBlock();
  const std::string log = ShowSetup(block, [&](QDialog* dialog, Controls& c) {
    EXPECT_EQ(dialog->windowTitle(), "Auto Quadratic Setup");
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "not resizable";
    EXPECT_EQ(c.code->text(), "EHPLWTDJRCAP");
    Enter(dialog, c, "EHPLWTDJRCAP");  // the code it has: nothing to do
    Enter(dialog, c, "ehpl");
    EXPECT_EQ(Letters(block), "EHPLMMMMMMMM");
    // Missing letters count as M, the 13th letter, whose value is 12 * 0.1 - 1.2. In doubles that
    // is 2^-52 and not 0, so the exact comparison pins the order of the arithmetic.
    EXPECT_EQ(block.k[4], std::ldexp(1.0, -52));
    EXPECT_EQ(c.code->text(), "ehpl");
    Enter(dialog, c, "ABCDEFGHIJKLM");
    EXPECT_EQ(c.status->text(), "Error: Maximum of 12 characters");
    Enter(dialog, c, "ABC1");
    EXPECT_EQ(c.status->text(), "Error: All parameters must be letters");
    EXPECT_EQ(Letters(block), "EHPLMMMMMMMM");
    Enter(dialog, c, "ZZ");
    EXPECT_EQ(c.status->text(), "");
    c.ok->click();
  });
  // Five codes were entered but only "ehpl" and "ZZ" changed the block. The unchanged code, the
  // two errors and OK itself add no callbacks.
  EXPECT_EQ(log,
            "ba"
            "ba");
  EXPECT_EQ(Letters(block), "ZZMMMMMMMMMM");
  EXPECT_EQ(block.k[0], 25 * 0.1 - 1.2);
  // Opened again, the edit shows the block's letters, "Z" included.
  ShowSetup(block, [](QDialog*, Controls& c) {
    EXPECT_EQ(c.code->text(), "ZZMMMMMMMMMM");
    c.cancel->click();
  });
}

TEST(PluginSetup, CancelRestoresTheStartOnce) {
  PluginSettingsFolder();
  Block block = NewBlock();
  const Block before = block;
  const std::string log = ShowSetup(block, [&](QDialog* dialog, Controls& c) {
    Enter(dialog, c, "ABCDEFGHIJKL");
    Enter(dialog, c, "MNOPQRSTUVWX");
    TypeInto(dialog, c.code, "YYYYYYYYYYYY");  // still being typed: dropped
    c.cancel->click();
  });
  // Two pairs for the codes entered and one for Cancel, which goes back to the start in a single
  // change. The unfinished code adds none.
  EXPECT_EQ(log,
            "ba"
            "ba"
            "ba");
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
  // Without changes Cancel calls nothing.
  EXPECT_EQ(ShowSetup(block, [](QDialog*, Controls& c) { c.cancel->click(); }), "");
}

TEST(PluginSetup, OkTakesTheCodeBeingTyped) {
  PluginSettingsFolder();
  Block block = NewBlock();
  const std::string log = ShowSetup(block, [&](QDialog* dialog, Controls& c) {
    TypeInto(dialog, c.code, "QRSTUVWXYABC");
    // click() does not move the focus, so OK itself has to take the text still in the edit.
    c.ok->click();
  });
  EXPECT_EQ(log, "ba");
  EXPECT_EQ(Letters(block), "QRSTUVWXYABC");
}

// A draw is applied at once and shown; its map passes Randomize's own rule.
TEST(PluginSetup, RandomizeDrawsAMapWithDetail) {
  PluginSettingsFolder();
  Block block = NewBlock();
  block.version = 0;
  const std::string log = ShowSetup(block, [&](QDialog*, Controls& c) {
    c.randomize->click();
    EXPECT_EQ(c.code->text().toStdString(), Letters(block));
    c.ok->click();
  });
  // The draw makes the one change; OK finds nothing left to apply.
  EXPECT_EQ(log, "ba");
  // Follows the drawn map from the origin until x^2 + y^2 reaches 1e6, for at most 1000 steps.
  // k[0] to k[5] give the new x and k[6] to k[11] the new y, so the first step lands on (k[0],
  // k[6]). Both are computed before either is stored, as each needs the old pair.
  double x = 0, y = 0;
  int count = 0;
  const double* k = block.k;
  while (count < 1000) {
    const double nx = ((k[2] * x + k[1] + k[3] * y) * x + k[0]) + (k[5] * y + k[4]) * y;
    const double ny = ((k[8] * x + k[7] + k[9] * y) * x + k[6]) + (k[11] * y + k[10]) * y;
    x = nx;
    y = ny;
    ++count;
    if (x * x + y * y >= 1e6) break;
  }
  // The orbit must last more than 100 steps and still escape before the limit; a count of 1000
  // would include orbits that never left.
  EXPECT_GE(count, 101);
  EXPECT_LE(count, 999);
}

// About opens Quadrix's about box over the setup dialog.
TEST(PluginSetup, AboutButtonOpensTheAboutBox) {
  PluginSettingsFolder();
  Block block = NewBlock();
  std::string caption;
  ShowSetup(block, [&](QDialog* setup, Controls& c) {
    // Queued before the click because the about box runs its own modal loop inside click(). The
    // timer fires in that loop, where the about box is the active modal widget, and rejecting it
    // lets click() return so that Cancel can close the setup.
    QTimer::singleShot(0, [&] {
      auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!about) return;
      caption = about->windowTitle().toStdString();
      EXPECT_EQ(about->parentWidget(), setup);
      about->reject();
    });
    c.about->click();
    c.cancel->click();
  });
  EXPECT_EQ(caption, "About Quadrix Plug-In");
}

}  // namespace

namespace {

// The setup dialog has a fixed size: only its edges are kept, under its own
// name in the plug-ins' key, and it opens where it was left.
TEST(PluginSetup, KeepsOnlyItsPlace) {
  PluginSettingsFolder();
  Block block = NewBlock();
  QPoint leftAt, openedAt;
  ShowSetup(block, [&](QDialog* dialog, Controls& c) {
    dialog->move(dialog->pos() + QPoint(41, 17));
    leftAt = dialog->pos();
    // Cancel takes back changes to the block, but the window's place is kept all the same.
    c.cancel->click();
  });
  ShowSetup(block, [&](QDialog* dialog, Controls& c) {
    openedAt = dialog->pos();
    c.cancel->click();
  });
  EXPECT_EQ(openedAt, leftAt);
  const std::string text = PluginSettingsText();
  // The closing bracket makes the match end with the section's full name.
  const std::size_t section = text.find("KelvanePlugins\\WindowPositions\\QuadrixSetup]");
  ASSERT_NE(section, std::string::npos) << text;
  // Cuts the text at the next section's bracket. If this section is the last, find gives npos and
  // substr stops at the end of the text.
  const std::string values = text.substr(section, text.find('[', section + 1) - section);
  EXPECT_NE(values.find("LeftEdge"), std::string::npos) << values;
  EXPECT_NE(values.find("TopEdge"), std::string::npos) << values;
  EXPECT_EQ(values.find("Width"), std::string::npos) << values;
  EXPECT_EQ(values.find("Zoomed"), std::string::npos) << values;
}

}  // namespace
