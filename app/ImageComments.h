// "Image comments": the modal editor of a document's free-text comment, the
// text saved with the picture in its "Comm" chunk.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <string>

#include "framework/ui/VarlowDialog.h"

namespace app {

class ImageComments : public framework::ui::VarlowDialog {
 public:
  static constexpr int kTemplateId = 177;
  static constexpr int kCommentEdit = 1025;
  static constexpr int kMakeDefault = 1141;
  // What OK keeps of the edit: the comment's buffer less its NUL, in bytes.
  static constexpr size_t kMaxTextBytes = 19999;

  ImageComments(QWidget* parent, std::string text);

  // The text being edited: the copy given until OK reads the edit.
  std::string GetText() const { return text_; }

  bool OnInitDialog() override;
  void OnOK() override;

 protected:
  void CreateContent(QDialog* window) override;
  QSize GetTemplateSize() const override { return {276, 129}; }

 private:
  std::string text_;
  QPointer<QPlainTextEdit> edit_;
};

// The longest start of text of at most maxBytes bytes that splits no UTF-8
// sequence.
std::string CutAtCharacterBoundary(const std::string& text, size_t maxBytes);

// A comment as the edit shows it: UTF-8, or, for a comment written by an
// older program in an 8-bit code page, Windows-1252.
QString CommentToText(const std::string& comment);

}  // namespace app
