/*
 * Checks the progress window of a long job: its texts and bar, the shortening of long paths, and
 * the ways it can end. A test fills in the meter's fields, calls Create, and then reads the
 * window's parts by their ids through GetItem. The parent is disabled while the meter is open and
 * must be enabled again however the meter goes away. Closed windows are deleted by a posted event,
 * so tests call FinishDeletions before they look at what is left.
 */
#include "framework/ui/SingleMeter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "framework/ui/ElidedLabel.h"
#include "framework/ui/MeterDisplay.h"

namespace framework::ui {
namespace {

// No event loop runs in these tests, so deferred deletions would stay pending. Naming the event
// type delivers them here, for all objects at once.
void FinishDeletions() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The cast is unchecked: id must name a label, and the meter must be open.
QString ItemText(const SingleMeter& meter, int id) {
  return static_cast<QLabel*>(meter.GetItem(id))->text();
}

// A main window with a poster job's meter open over it, as a job sets it up.
struct OpenMeter {
  OpenMeter() : meter(&parent, "/tmp/poster.bmp") {
    parent.resize(400, 300);
    parent.show();
    meter.label = "Line";
    // The meter keeps a pointer to the job's own counter, so the job just changes row and calls
    // UpdateProgress. The fields are set before Create because the window already shows the first
    // step when it opens.
    meter.index = &row;
    meter.total = 750;
    meter.modeless = true;
    EXPECT_TRUE(meter.Create());
  }
  // Runs before the members are destroyed, so a window the test has already closed is deleted
  // while its parent still exists.
  ~OpenMeter() { FinishDeletions(); }

  // The order of the members matters: the meter takes the addresses of parent and row, so it is
  // declared last and destroyed first.
  QWidget parent;
  int row = 0;
  SaveFramesMeter meter;
};

TEST(SaveFramesMeter, CountsFromTheFirstToTheLastStepWithAFullBar) {
  OpenMeter job;
  SaveFramesMeter& meter = job.meter;
  EXPECT_EQ(meter.GetWindow()->windowTitle(), "Rendering Poster");
  EXPECT_EQ(ItemText(meter, SingleMeter::kFileText), "/tmp/poster.bmp");
  EXPECT_EQ(ItemText(meter, SingleMeter::kProgressText), "Line 1 of 750");
  EXPECT_FALSE(ItemText(meter, SingleMeter::kElapsedTime).isEmpty());
  auto* bar = static_cast<MeterDisplayWidget*>(meter.GetItem(SingleMeter::kMeter));
  // A reference to the live record, so the later checks see each update without fetching it again.
  const MeterDisplay& record = *bar->Record();
  ASSERT_GT(record.width, 0);
  // The bar counts the step in hand as done and rounds to the nearest pixel: with a width of 200,
  // row 374 gives 375 / 750 x 200 = 100. Row 749 therefore fills the bar completely.
  EXPECT_EQ(record.drawnX, int(1 / 750.0 * record.width + 0.5));

  job.row = 374;
  meter.UpdateProgress();
  EXPECT_EQ(ItemText(meter, SingleMeter::kProgressText), "Line 375 of 750");
  EXPECT_EQ(record.drawnX, int(375 / 750.0 * record.width + 0.5));

  job.row = 749;
  meter.UpdateProgress();
  EXPECT_EQ(ItemText(meter, SingleMeter::kProgressText), "Line 750 of 750");
  EXPECT_EQ(record.drawnX, record.width);
}

// Shortened texts fit their width and keep what the reader needs: a path its
// file name, any other text its start.
TEST(ElidedLabel, ElideTextFitsTheWidthAndKeepsTheFileName) {
  const QFontMetrics metrics(QApplication::font());
  const QString folder = "/home/someone/Documents/Kel Vane/Movies/a folder with a long name";
  const struct {
    QString text;
    ElideAt where;
    int width;     // in average characters
    QString kept;  // the end that stays, or the start for kEnd
  } cases[] = {
      {folder + "/deep zoom.kvz", ElideAt::kPath, 30, "/deep zoom.kvz"},
      {folder + "/deep zoom.kvz", ElideAt::kPath, 200, folder + "/deep zoom.kvz"},
      // A name wider than the room keeps both of its ends.
      {folder + "/" + QString(60, 'n') + ".kvz", ElideAt::kPath, 30, ".kvz"},
      {"no folder at all, only a long name.kvz", ElideAt::kPath, 12, ".kvz"},
      {"1.462e+048 = 1.462 million million million million million million", ElideAt::kEnd, 25,
       "1.462e+048"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Widths are given in average characters so that the cases hold for whatever font the platform
    // supplies.
    const int width = c.width * metrics.averageCharWidth();
    const QString shown = ElideText(c.text, c.where, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    // A text that already fits must come back unchanged, without an ellipsis. Whether it fits is
    // measured, not listed in the table, since it depends on the font.
    if (metrics.horizontalAdvance(c.text) <= width) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    // 0x2026 is the ellipsis character that stands for the part left out.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    if (c.where == ElideAt::kEnd)
      EXPECT_TRUE(shown.startsWith(c.kept)) << shown.toStdString();
    else
      EXPECT_TRUE(shown.endsWith(c.kept)) << shown.toStdString();
  }
}

// A path longer than the meter is wide shows its file name whole; the
// window's text and the tool tip keep the whole path.
TEST(SingleMeter, ALongPathShowsItsFileName) {
  QWidget parent;
  const QString path = "/home/someone/Documents/Kel Vane/Posters/" + QString(20, 'f') +
                       "/yet another folder/the poster of the night.bmp";
  SingleMeter meter(&parent, path.toStdString());
  meter.modeless = true;
  ASSERT_TRUE(meter.Create());
  meter.GetWindow()->show();
  auto* label = dynamic_cast<ElidedLabel*>(meter.GetItem(SingleMeter::kFileText));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), path);
  const QString shown = label->ShownText();
  // Guards the test itself: if the path fitted, the checks on shortening would prove nothing.
  EXPECT_NE(shown, path) << "the test's path must be wider than the meter";
  EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
  EXPECT_TRUE(shown.endsWith("/the poster of the night.bmp")) << shown.toStdString();
  // What is painted is what was measured.
  QImage painted(label->size(), QImage::Format_RGB32);
  painted.fill(Qt::white);
  label->render(&painted);
  QImage expected(label->size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    // A plain label given the shortened text and the same font, palette, alignment and size must
    // paint the same pixels.
    QLabel plain(shown);
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.setAlignment(label->alignment());
    plain.resize(label->size());
    plain.render(&expected);
  }
  EXPECT_TRUE(painted == expected);
  meter.DestroyWindow();
  FinishDeletions();
}

TEST(SingleMeter, ACallersTitleAndActionReplaceThePlaceholders) {
  QWidget parent;
  SingleMeter meter(&parent, "movie.kvz");
  // Set before Create, like the other fields, so that the window opens with these texts.
  meter.title = "Saving Zoom Movie";
  meter.actionText = "Zooming in";
  meter.modeless = true;
  ASSERT_TRUE(meter.Create());
  EXPECT_EQ(meter.GetWindow()->windowTitle(), "Saving Zoom Movie");
  EXPECT_EQ(ItemText(meter, SingleMeter::kActionText), "Zooming in");
  meter.DestroyWindow();
  FinishDeletions();
}

// Every way a user stops the job ends the meter and gives the main window
// back; destroying the object afterwards destroys nothing further.
TEST(SingleMeter, StopEscapeAndTheCloseButtonEndTheJobAndEnableTheParent) {
  struct Case {
    const char* how;
    std::function<void(SingleMeter&)> stop;
  };
  const Case cases[] = {
      {"Stop button",
       [](SingleMeter& meter) {
         // The Stop button carries the usual cancel id.
         auto* stop = static_cast<QPushButton*>(meter.GetItem(IDCANCEL));
         EXPECT_EQ(stop->text(), "&Stop");
         QTest::mouseClick(stop, Qt::LeftButton);
       }},
      {"Escape", [](SingleMeter& meter) { QTest::keyClick(meter.GetWindow(), Qt::Key_Escape); }},
      {"close button", [](SingleMeter& meter) { meter.GetWindow()->close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Held by pointer so that the job can be destroyed at a chosen point, after the checks on the
    // closed meter.
    auto job = std::make_unique<OpenMeter>();
    ASSERT_TRUE(job->meter.IsOpen());
    EXPECT_FALSE(job->parent.isEnabled());
    // The meter must stay usable although its parent is disabled, or the user could not stop the
    // job.
    EXPECT_TRUE(job->meter.GetWindow()->isEnabled());
    EXPECT_EQ(job->meter.GetWindow()->windowModality(), Qt::ApplicationModal);

    c.stop(job->meter);
    FinishDeletions();
    // Checked before the job is destroyed, so it is the stop itself that must have closed the
    // meter and enabled the parent, not the destructor.
    EXPECT_FALSE(job->meter.IsOpen());
    EXPECT_TRUE(job->parent.isEnabled());
    job.reset();
  }
}

TEST(SingleMeter, DestroyingTheObjectOfAnOpenMeterEnablesTheParent) {
  QWidget parent;
  parent.show();
  // QPointer becomes null when the dialog is deleted, so the test can tell that the window is gone
  // without touching freed memory.
  QPointer<QDialog> window;
  {
    // Leaves the block while still open, with no DestroyWindow call, so the destructor has to do
    // all the clearing up.
    SingleMeter meter(&parent, "poster.png");
    meter.modeless = true;
    ASSERT_TRUE(meter.Create());
    window = meter.GetWindow();
    EXPECT_FALSE(parent.isEnabled());
  }
  FinishDeletions();
  EXPECT_TRUE(parent.isEnabled());
  EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace framework::ui
