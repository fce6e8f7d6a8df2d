#include "framework/ui/SingleMeter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "framework/ui/MeterDisplay.h"

namespace framework::ui {
namespace {

void FinishDeletions() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString ItemText(const SingleMeter& meter, int id) {
  return static_cast<QLabel*>(meter.GetItem(id))->text();
}

// A main window with a poster job's meter open over it, as a job sets it up.
struct OpenMeter {
  OpenMeter() : meter(&parent, "/tmp/poster.bmp") {
    parent.resize(400, 300);
    parent.show();
    meter.label = "Line";
    meter.index = &row;
    meter.total = 750;
    meter.modeless = true;
    EXPECT_TRUE(meter.Create());
  }
  ~OpenMeter() { FinishDeletions(); }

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
  const MeterDisplay& record = *bar->Record();
  ASSERT_GT(record.width, 0);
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

TEST(SingleMeter, ACallersTitleAndActionReplaceThePlaceholders) {
  QWidget parent;
  SingleMeter meter(&parent, "movie.kvz");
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
         auto* stop = static_cast<QPushButton*>(meter.GetItem(IDCANCEL));
         EXPECT_EQ(stop->text(), "&Stop");
         QTest::mouseClick(stop, Qt::LeftButton);
       }},
      {"Escape", [](SingleMeter& meter) { QTest::keyClick(meter.GetWindow(), Qt::Key_Escape); }},
      {"close button", [](SingleMeter& meter) { meter.GetWindow()->close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto job = std::make_unique<OpenMeter>();
    ASSERT_TRUE(job->meter.IsOpen());
    EXPECT_FALSE(job->parent.isEnabled());
    EXPECT_TRUE(job->meter.GetWindow()->isEnabled());
    EXPECT_EQ(job->meter.GetWindow()->windowModality(), Qt::ApplicationModal);

    c.stop(job->meter);
    FinishDeletions();
    EXPECT_FALSE(job->meter.IsOpen());
    EXPECT_TRUE(job->parent.isEnabled());
    job.reset();
  }
}

TEST(SingleMeter, DestroyingTheObjectOfAnOpenMeterEnablesTheParent) {
  QWidget parent;
  parent.show();
  QPointer<QDialog> window;
  {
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
