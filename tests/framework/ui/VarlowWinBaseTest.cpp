/*
 * Checks the tie between a window, VarlowWinHost, and the object that handles its events, where
 * either may go first. The host forwards its events to the attached object; when the window ends,
 * the object gets OnDestroy and is deleted with it only if AutoDelete says so. An object deleted
 * earlier detaches itself, and the window then handles its events alone.
 */
#include "framework/ui/VarlowWinBase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace framework::ui {
namespace {

class Recorder : public VarlowWinBase {
 public:
  // The count lives outside the object, so it can still be read after the deletion.
  Recorder(bool autoDelete, int* deletions) : autoDelete_(autoDelete), deletions_(deletions) {}
  ~Recorder() override { ++*deletions_; }
  bool AutoDelete() const override { return autoDelete_; }
  // True tells the host that the event is dealt with, as for the painting here; other events are
  // noted and returned as not handled.
  bool HandleEvent(QWidget* window, QEvent* event) override {
    events.push_back(event->type());
    if (event->type() == QEvent::Paint) {
      QPainter(window).fillRect(window->rect(), Qt::yellow);
      return true;
    }
    return false;
  }
  void OnDestroy() override { ++destroys; }

  std::vector<QEvent::Type> events;
  int destroys = 0;

 private:
  bool autoDelete_;
  int* deletions_;
};

TEST(VarlowWinBase, AnObjectKeptPastItsWindowCanBeAttachedAgain) {
  int deletions = 0;
  Recorder object(false, &deletions);
  {
    VarlowWinHost window(&object);
    EXPECT_EQ(object.GetWindow(), &window);
    window.resize(8, 8);
    QImage image(8, 8, QImage::Format_RGB32);
    window.render(&image);
    EXPECT_EQ(image.pixel(3, 3), QColor(Qt::yellow).rgb());  // painted by the object
  }
  EXPECT_EQ(object.GetWindow(), nullptr);
  EXPECT_EQ(object.destroys, 1);
  EXPECT_EQ(deletions, 0);

  VarlowWinHost second(nullptr);
  object.Attach(&second);
  EXPECT_EQ(second.Object(), &object);
  // Drops what the first window sent, so the press must be the only event recorded.
  object.events.clear();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&second, &press);
  EXPECT_EQ(object.events, std::vector<QEvent::Type>{QEvent::MouseButtonPress});
}

TEST(VarlowWinBase, AutoDeleteGoesWithTheWindow) {
  int deletions = 0;
  auto* window = new VarlowWinHost(new Recorder(true, &deletions));
  delete window;
  // The object was made with new and is never deleted by the test: the window did it, exactly
  // once.
  EXPECT_EQ(deletions, 1);

  // An object deleted first leaves a window that forwards nothing.
  VarlowWinHost survivor(nullptr);
  auto* object = new Recorder(true, &deletions);
  object->Attach(&survivor);
  delete object;
  EXPECT_EQ(survivor.Object(), nullptr);
  survivor.resize(4, 4);
  QImage image(4, 4, QImage::Format_RGB32);
  survivor.render(&image);  // no call into the deleted object
}

}  // namespace
}  // namespace framework::ui
