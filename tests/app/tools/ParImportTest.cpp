/*
 * Opens small parameter files, written to a temporary folder, through CZephonDoc, and checks the
 * location, limit, title and messages that result. The fixture installs a shared palette and an
 * entry chooser on CZephonDoc; the chooser records the names it was offered and answers with the
 * entry named in pick. A test therefore sets pick first, opens a document next, and then reads the
 * document, offered and messages. The SelectFromPar tests leave the document out: they show the
 * dialog modelessly and work it with mouse, key and resize events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <fstream>

#include "ScriptedUserMessages.h"
#include "TempFolder.h"
#include "TestSettingsStore.h"
#include "app/CZephonDoc.h"
#include "app/Palette.h"
#include "app/ParameterFile.h"
#include "app/SelectFromPar.h"
#include "app/view/ViewLogic.h"
#include "engine/FixedNumber.h"
#include "engine/IterDataBase.h"

using namespace app::view;

namespace app {
namespace {

// Subtracts in fixed point and converts the difference afterwards. At a deep zoom the two edges
// can agree in more digits than a double holds, and converting them first could give a height of
// 0.
double FrameHeight(engine::FractalLocation& location) {
  engine::FixedNumber height;
  height.CopyFrom(location.upperRightY);
  height.Subtract(location.bottomRightY);
  return height.ToDouble();
}

// A text that does not parse is reported as a test failure, but the number is still returned and
// the test goes on.
engine::FixedNumber Number(const char* text) {
  engine::FixedNumber number;
  EXPECT_EQ(number.Parse(text), engine::FixedNumber::kParseOk);
  return number;
}

// Opening ".par" files with the entry picked by name (or none, a cancel).
class ParImport : public ::testing::Test {
 protected:
  // Both settings are static on CZephonDoc and outlast the fixture, and the chooser captures this.
  // The destructor has to take them back while palette, pick and offered still exist; its body
  // runs before the members are destroyed.
  ParImport() {
    CZephonDoc::SetSharedPalette(&palette);
    CZephonDoc::SetParEntryChooser(
        [this](const std::string&,
               const std::vector<ParEntry>& entries) -> std::optional<ParEntry> {
          // Cleared at each call, so offered holds the names of the last file opened and not a
          // growing list.
          offered.clear();
          for (const ParEntry& entry : entries) offered.push_back(entry.name);
          // The first entry of that name wins. A name that matches none falls through to nullopt,
          // which is how a test plays the user's cancel.
          for (const ParEntry& entry : entries)
            if (entry.name == pick) return entry;
          return std::nullopt;
        });
  }
  ~ParImport() override {
    CZephonDoc::SetParEntryChooser(nullptr);
    CZephonDoc::SetSharedPalette(nullptr);
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder / name;
    WriteFileText(path, text);
    return path;
  }

  TestSettingsStore settings;
  TempFolder folder;
  ScriptedUserMessages messages;
  Palette palette;
  std::string pick;
  std::vector<std::string> offered;
};

// "Deep" has its center-mag split by a backslash at the line end, a comment after it and an
// upper-case MAXITER, so it opens correctly only if joining, comment skipping and case-blind keys
// work together. "Other" is of a type that cannot be opened, yet it is offered too: the type is
// judged after the choice.
TEST_F(ParImport, TheChosenEntryOpensAtItsPlaceOnTheClassicFormula) {
  const std::string path = Write("places.par",
                                 "; three places\r\n"
                                 "Test { type=mandel center-mag=-0.5/0/1 maxiter=256 }\r\n"
                                 "Deep {\r\n  center-mag=-1.7499576837060935036/\\\r\n"
                                 "    4.44089e-16/2.5e12 ; the spine\r\n  MAXITER=5000\r\n}\r\n"
                                 "Other { type=julia center-mag=0/0/1 }\r\n");
  // The centre is kept as text because a double could not hold the twenty digits of "Deep";
  // Number() turns it into fixed point for the comparison.
  struct Case {
    const char* entry;
    const char* x;
    const char* y;
    double magnification;
    int limit;
  };
  const Case cases[] = {
      {"Test", "-0.5", "0", 1.0, 256},
      {"Deep", "-1.7499576837060935036", "0.000000000000000444089", 2.5e12, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    pick = c.entry;
    CZephonDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(offered, (std::vector<std::string>{"Test", "Deep", "Other"}));
    EXPECT_TRUE(doc.IsReady());
    EXPECT_EQ(doc.Source(), DocumentSource::kParameterFile);
    EXPECT_FALSE(doc.MaySaveOverItsFile());  // Save asks for a name, the file stays
    EXPECT_EQ(doc.OpenedTitle(), path + " - " + c.entry);
    EXPECT_EQ(doc.GetCalculator().info->label, "Mandelbrot");
    engine::FractalLocation& location = doc.Location();
    EXPECT_EQ(location.gridWidth, 320);
    EXPECT_EQ(location.gridHeight, 240);
    engine::FixedNumber x, y;
    location.GetCentre(&x, &y);
    // The centre is the file's number to the last bit: no double on the way.
    EXPECT_TRUE(x.IsNearlyEqual(Number(c.x)));
    EXPECT_TRUE(y.IsNearlyEqual(Number(c.y)));
    // The zoom count is log2(2.1 m): about 1.07 for magnification 1, and about 42.26 for 2.5e12.
    EXPECT_NEAR(location.zoomCount, std::log2(2.1 * c.magnification), 1e-6);
    // A magnification m shows a frame 2/m high (4.201 / 2.1m, to be exact).
    EXPECT_NEAR(FrameHeight(location) * c.magnification / (4.201 / 2.1), 1.0, 1e-6);
    // The static_cast is not checked at run time; it relies on this document's grid being an
    // IterDataBase.
    EXPECT_EQ(static_cast<engine::IterDataBase*>(doc.Grid())->EffectiveLimit(), c.limit);
  }
}

// Magnification 1e-30 would give a zoom count near -98.6, so it is raised to kMinZoomCount. 1e300
// gives about 997.65 and is kept, which is why more than 1000 bits of precision are expected.
// Neither case shows a message.
TEST_F(ParImport, ZoomsStayWithinWhatTheViewAllows) {
  const std::string path =
      Write("far.par", "Out { center-mag=0/0/1e-30 }\nIn { center-mag=0/0/1e300 }\n");
  pick = "Out";
  CZephonDoc out;
  ASSERT_TRUE(out.OnOpenDocument(path));
  EXPECT_NEAR(out.Location().zoomCount, kMinZoomCount, 1e-6);
  // The largest magnification a double holds stays below the classic
  // formula's limit, and the precision follows the depth.
  pick = "In";
  CZephonDoc in;
  ASSERT_TRUE(in.OnOpenDocument(path));
  EXPECT_NEAR(in.Location().zoomCount, std::log2(2.1) + std::log2(1e300), 1e-6);
  EXPECT_GT(in.Location().precisionBits, 1000);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ParImport, RefusedEntriesAndHostileFilesOpenNothing) {
  const std::string entries = Write("entries.par",
                                    "Short { center-mag=-0.75/0.1 }\n"
                                    "Corners { corners=-2/1/-1/1 }\n"
                                    "Julia { type=julia center-mag=0/0/1 }\n"
                                    "Nan { center-mag=0/0/nan }\n"
                                    "Huge { center-mag=0/0/1e999 }\n"
                                    "BadX { center-mag=1.5e/0/1 }\n");
  // One byte over the limit. The text starts with a sound entry and the rest is blanks, so size is
  // the one reason left to refuse it.
  std::string huge(size_t(kMaxParameterFileBytes) + 1, ' ');
  const std::string entry = "Test { center-mag=0/0/1 }";
  huge.replace(0, entry.size(), entry);
  // The explicit length carries the string past its first NUL: 25 characters of entry, the NUL,
  // 0x7f and the literal's own terminator make 28. Without it the string would end after the entry
  // and open normally.
  const std::string binary = std::string("Test { center-mag=0/0/1 }\0\x7f", 28);
  std::string endless = "Long " + std::string(size_t(4) << 20, 'x');  // one line, no entry

  struct Case {
    const char* name;
    std::string text;  // empty: the file of entries above
    const char* pick;
    const char* message;  // part of the one message; null for none
  };
  const Case cases[] = {
      {"cancel", "", "", nullptr},
      {"center-mag of two parts", "", "Short", "The entry 'Short' has no \"center-mag\""},
      {"corners alone", "", "Corners", "The entry 'Corners' has no \"center-mag\""},
      {"another fractal type", "", "Julia", "Unsupported fractal type."},
      {"nan magnification", "", "Nan", "The magnification 'nan' of the entry 'Nan'"},
      {"magnification beyond a double", "", "Huge", "The magnification '1e999'"},
      {"centre with a broken exponent", "", "BadX", "The centre '1.5e' of the entry 'BadX'"},
      {"huge file", huge, "Test", "It is too large to be a parameter file."},
      {"binary file", binary, "Test", "It is not a parameter file"},
      {"one endless line", endless, "Long", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows with a text of their own write the same hostile.par in turn, so each must be opened
    // before the next row is prepared.
    const std::string path = c.text.empty() ? entries : Write("hostile.par", c.text);
    pick = c.pick;
    offered.clear();
    // The fixture lives through all the rows, so messages left from one row would spoil the count
    // in the next.
    messages.shown.clear();
    CZephonDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_FALSE(doc.IsReady());
    EXPECT_EQ(doc.Source(), DocumentSource::kNone);
    EXPECT_EQ(doc.OpenedTitle(), "");
    if (c.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_NE(messages.shown[0].text.find(c.message), std::string::npos)
          << messages.shown[0].text;
    } else {
      // The text after << is evaluated only when the expectation fails. On success the list is
      // empty and shown[0] would be out of range.
      EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    }
  }
}

// "Test" comes first so that it is among the entries kept; the filler then adds three-byte entries
// while another still fits within the size limit. Cutting the list short is a notice and not a
// refusal: the document opens all the same.
TEST_F(ParImport, AFileOfMoreEntriesThanAreListedSaysItWasCutShort) {
  std::string text = "Test { center-mag=0/0/1 }\n";
  while (text.size() + 3 <= size_t(kMaxParameterFileBytes)) text += "a{}";
  pick = "Test";
  CZephonDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write("many.par", text)));
  EXPECT_EQ(offered.size(), kMaxParameterEntries);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("holds more than 10,000 entries. Only the first 10,000 "
                                        "are listed."),
            std::string::npos)
      << messages.shown[0].text;
}

// The dialog shown modelessly, as the tests of the other dialogs do, with
// its controls.
struct OpenSelector {
  // The window has to be created before its controls can be looked up. The pointers kept here
  // belong to the dialog's window and must not be used once it has closed.
  OpenSelector(std::vector<ParEntry> entries) : dialog("/tmp/places.par", std::move(entries)) {
    dialog.modeless = true;
    EXPECT_TRUE(dialog.Create());
    window = dialog.GetWindow();
    list = window->findChild<QListWidget*>();
    open = static_cast<QPushButton*>(dialog.GetItem(framework::ui::IDOK));
  }
  // Runs as well after a test has already closed the dialog. Deferred deletions normally wait for
  // an event loop, and none runs between these tests, so they are delivered here by hand.
  ~OpenSelector() {
    dialog.DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::string Text(int id) const { return dialog.GetItemText(id); }

  SelectFromPar dialog;
  QDialog* window;
  QListWidget* list;
  QPushButton* open;
};

// Each way of leaving the dialog gets a selector of its own, since a pick or a cancel closes the
// window. The chosen entry stays readable from the dialog object after that. The byte 0xe9 is
// shown as an accented e, while the entry returned keeps the raw byte in its name.
TEST(SelectFromPar, ListsTheEntriesAndOpensThePickedOne) {
  const std::vector<ParEntry> entries =
      ReadParameterText("First { a=1 } Second { b=2 } Caf\xe9 { c=3 }");
  {
    OpenSelector selector(entries);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(selector.window));
    EXPECT_EQ(selector.window->windowTitle(), "Select Parameter Set");
    EXPECT_EQ(selector.Text(SelectFromPar::kPathText), "/tmp/places.par");
    EXPECT_EQ(selector.Text(SelectFromPar::kFoundCount), "3");
    ASSERT_EQ(selector.list->count(), 3);
    EXPECT_EQ(selector.list->item(2)->text(), QString::fromUtf8("Caf\u00e9"));  // not UTF-8
    EXPECT_EQ(selector.list->currentRow(), 0);
    // A double click on an entry opens it.
    // Sent to the window, as the window system delivers it.
    const QRect second = selector.list->visualItemRect(selector.list->item(1));
    // The item's rectangle is in the list viewport's coordinates, but the click goes to the
    // top-level window, so the point has to be mapped first.
    const QPoint at = selector.list->viewport()->mapTo(selector.window, second.center());
    QTest::mouseDClick(selector.window->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(selector.dialog.GetWindow(), nullptr);
    ASSERT_TRUE(selector.dialog.GetSelectedEntry().has_value());
    EXPECT_EQ(selector.dialog.GetSelectedEntry()->name, "Second");
    EXPECT_EQ(selector.dialog.GetSelectedEntry()->Tokens(), std::vector<std::string>{"b=2"});
  }
  {
    // The keys: down to the last entry, Enter for "&Open".
    OpenSelector selector(entries);
    QTest::keyClick(selector.list, Qt::Key_End);
    QTest::keyClick(selector.list, Qt::Key_Return);
    ASSERT_TRUE(selector.dialog.GetSelectedEntry().has_value());
    EXPECT_EQ(selector.dialog.GetSelectedEntry()->name, "Caf\xe9");
  }
  {
    OpenSelector selector(entries);
    // Row 0 is already current when the dialog opens, so this also shows that a current row alone
    // does not count as a choice.
    QTest::keyClick(selector.list, Qt::Key_Escape);
    EXPECT_EQ(selector.dialog.GetWindow(), nullptr);
    EXPECT_FALSE(selector.dialog.GetSelectedEntry().has_value());
  }
}

// Return must do nothing here: with no row to open, the default button is disabled and no entry is
// set.
TEST(SelectFromPar, AFileWithoutEntriesSaysNoneAndCannotOpen) {
  OpenSelector selector({});
  EXPECT_EQ(selector.Text(SelectFromPar::kFoundCount), "None");
  EXPECT_FALSE(selector.open->isEnabled());
  QTest::keyClick(selector.list, Qt::Key_Return);
  EXPECT_FALSE(selector.dialog.GetSelectedEntry().has_value());
}

// The geometries are copied before the resize, and the events are processed before comparing, so
// that the new layout is in place. Growing by 60 by 40 gives all of it to the list; "Open" and the
// count move down 40, and Cancel moves right 60 as well.
TEST(SelectFromPar, GrowingTheWindowGrowsTheListAndMovesTheButtons) {
  OpenSelector selector(ReadParameterText("A { a=1 }"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(selector.window));
  QWidget* cancel = selector.dialog.GetItem(framework::ui::IDCANCEL);
  QWidget* count = selector.dialog.GetItem(SelectFromPar::kFoundCount);
  const QRect list = selector.list->geometry();
  const QRect open = selector.open->geometry();
  const QRect cancelBefore = cancel->geometry();
  const QRect countBefore = count->geometry();
  selector.window->resize(selector.window->size() + QSize(60, 40));
  QCoreApplication::processEvents();
  EXPECT_EQ(selector.list->geometry().size(), list.size() + QSize(60, 40));
  EXPECT_EQ(selector.open->geometry().topLeft(), open.topLeft() + QPoint(0, 40));
  EXPECT_EQ(count->geometry().topLeft(), countBefore.topLeft() + QPoint(0, 40));
  EXPECT_EQ(cancel->geometry().topLeft(), cancelBefore.topLeft() + QPoint(60, 40));
}

}  // namespace
}  // namespace app
