// The base of a program's views: a widget that shows one document inside a
// child frame. It is the first place a command is offered.
#pragma once

#include <QWidget>

#include "framework/ui/CommandTarget.h"

namespace framework::ui {

class ChildFrame;
class Document;

class View : public QWidget, public CommandTarget {
 public:
  // Joins the document's views.
  explicit View(Document* document, QWidget* parent = nullptr);
  ~View() override;

  // Null once the document has closed.
  Document* GetDocument() const { return document_; }
  // The frame around the view, or null.
  ChildFrame* GetParentFrame() const;

  // Once, after the document was made or read and before the frame shows.
  virtual void OnInitialUpdate() {}

 private:
  friend class Document;
  Document* document_;
};

}  // namespace framework::ui
