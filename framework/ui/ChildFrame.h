// The window around one view inside the main frame. Closing the last frame
// of a document asks whether to save it and then closes the document.
#pragma once

#include <QMdiSubWindow>

#include "framework/ui/CommandTarget.h"

namespace framework::ui {

class View;

class ChildFrame : public QMdiSubWindow, public CommandTarget {
 public:
  explicit ChildFrame(QWidget* parent = nullptr);

  View* GetActiveView() const { return view_; }
  void SetView(View* view);

  // Shows the document's title, marked while it has unsaved changes.
  void OnUpdateFrameTitle();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class Document;
  View* view_ = nullptr;
  // Set when the document closes its frames: no second question.
  bool closingWithDocument_ = false;
};

}  // namespace framework::ui
