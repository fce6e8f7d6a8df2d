// A program object that drives a plain window of its own (the curve editor,
// the favourites thumbnail list): the window, a VarlowWinHost, hands its
// events to the object, which handles them or leaves them to the window.
// When the window goes, an object that asks for it is deleted with it;
// otherwise it loses its window and may be attached to a new one.
#pragma once

#include <QPointer>
#include <QWidget>

namespace framework::ui {

class VarlowWinHost;

class VarlowWinBase {
 public:
  VarlowWinBase() = default;
  VarlowWinBase(const VarlowWinBase&) = delete;
  VarlowWinBase& operator=(const VarlowWinBase&) = delete;
  // A window that outlives its object stops forwarding to it.
  virtual ~VarlowWinBase();

  // Binds the object to the window and keeps it as its window.
  virtual void Attach(VarlowWinHost* window);
  // True: the window's destruction deletes the object.
  virtual bool AutoDelete() const { return false; }
  // An event of the window; true when handled, false leaves it to the
  // window's own handling. Paint events may paint on the window.
  virtual bool HandleEvent(QWidget* window, QEvent* event) {
    (void)window;
    (void)event;
    return false;
  }
  // The window is being destroyed; it still stands.
  virtual void OnDestroy() {}

  // Null while not attached.
  VarlowWinHost* GetWindow() const { return window_; }

 private:
  friend class VarlowWinHost;
  VarlowWinHost* window_ = nullptr;
};

class VarlowWinHost : public QWidget {
 public:
  // The object (may be null) is attached at once, as at window creation.
  explicit VarlowWinHost(VarlowWinBase* object, QWidget* parent = nullptr);
  ~VarlowWinHost() override;
  VarlowWinBase* Object() const { return object_; }

 protected:
  bool event(QEvent* event) override;

 private:
  friend class VarlowWinBase;
  VarlowWinBase* object_ = nullptr;
};

}  // namespace framework::ui
