/*
 * Enters a widget in its document's views for as long as both exist, and finds the nearest
 * enclosing frame by climbing the parent widgets.
 */
#include "framework/ui/View.h"

#include "framework/ui/ChildFrame.h"
#include "framework/ui/Document.h"

namespace framework::ui {

View::View(Document* document, QWidget* parent) : QWidget(parent), document_(document) {
  if (document_) document_->AddView(this);
}

View::~View() {
  if (document_) document_->RemoveView(this);
}

ChildFrame* View::GetParentFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* frame = dynamic_cast<ChildFrame*>(w)) return frame;
  }
  return nullptr;
}

}  // namespace framework::ui
