/*
 * Links a window and the object that drives it by a pointer on each side, and clears the
 * survivor's pointer when either is destroyed. Events reach QWidget only when the object declines
 * them.
 */
#include "framework/ui/VarlowWinBase.h"

namespace framework::ui {

VarlowWinBase::~VarlowWinBase() {
  if (window_ && window_->object_ == this) window_->object_ = nullptr;
}

void VarlowWinBase::Attach(VarlowWinHost* window) {
  if (window_ && window_ != window && window_->object_ == this) window_->object_ = nullptr;
  window_ = window;
  if (window) window->object_ = this;
}

VarlowWinHost::VarlowWinHost(VarlowWinBase* object, QWidget* parent) : QWidget(parent) {
  if (object) object->Attach(this);
}

VarlowWinHost::~VarlowWinHost() {
  VarlowWinBase* object = object_;
  if (!object) return;
  object->OnDestroy();
  // OnDestroy may have let the object go elsewhere.
  if (object_ != object) return;
  object_ = nullptr;
  if (object->AutoDelete()) {
    // Cleared before the delete, so that the object's destructor does not reach back into this
    // window.
    object->window_ = nullptr;
    delete object;
  } else {
    object->window_ = nullptr;
  }
}

bool VarlowWinHost::event(QEvent* event) {
  if (object_ && object_->HandleEvent(this, event)) return true;
  return QWidget::event(event);
}

}  // namespace framework::ui
