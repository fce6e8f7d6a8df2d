#include "app/ImageComments.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextCursor>

namespace app {

namespace {

// Windows-1252 at 0x80..0x9f; the rest of the upper half is Latin-1. The five
// unassigned codes stay C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};

bool IsContinuationByte(unsigned char c) {
  return (c & 0xc0) == 0x80;
}

}  // namespace

std::string CutAtCharacterBoundary(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  // Back up over the continuation bytes of a sequence the cut would split,
  // to its lead byte, which then goes too.
  while (end > 0 && IsContinuationByte(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

QString CommentToText(const std::string& comment) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(comment.data(), qsizetype(comment.size())));
  if (!utf8.hasError()) return text;
  text.clear();
  text.reserve(qsizetype(comment.size()));
  for (char byte : comment) {
    const auto c = static_cast<unsigned char>(byte);
    text += QChar(c >= 0x80 && c < 0xa0 ? kCp1252High[c - 0x80] : char16_t(c));
  }
  return text;
}

ImageComments::ImageComments(QWidget* parent, std::string text)
    : VarlowDialog(kTemplateId, parent), text_(std::move(text)) {}

void ImageComments::CreateContent(QDialog* window) {
  window->setWindowTitle(QStringLiteral("Image comments"));
  edit_ = new QPlainTextEdit(window);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  edit_->setTabChangesFocus(true);
  Place(edit_, kCommentEdit, {7, 7, 262, 96});
  auto* makeDefault = new QPushButton(QStringLiteral("&Make default"), window);
  Place(makeDefault, kMakeDefault, {7, 108, 50, 14});
  makeDefault->setEnabled(false);
  makeDefault->hide();
  auto* ok = new QPushButton(QStringLiteral("&OK"), window);
  // Enter in the edit starts a new line; elsewhere it means OK.
  ok->setDefault(true);
  Place(ok, framework::ui::IDOK, {165, 108, 50, 14});
  Place(new QPushButton(QStringLiteral("&Cancel"), window), framework::ui::IDCANCEL,
        {219, 108, 50, 14});
  // 0 moves with the size change, 1 stretches with it, 2 stays.
  layout = {{kCommentEdit, 1, 1},
            {kMakeDefault, 2, 0},
            {framework::ui::IDOK, 0, 0},
            {framework::ui::IDCANCEL, 0, 0}};
}

bool ImageComments::OnInitDialog() {
  edit_->setPlainText(CommentToText(text_));
  // The caret at the start with nothing selected, so that the first key
  // typed adds to the comment instead of replacing its first character.
  QTextCursor cursor = edit_->textCursor();
  cursor.setPosition(0);
  edit_->setTextCursor(cursor);
  edit_->ensureCursorVisible();
  edit_->setFocus();
  return VarlowDialog::OnInitDialog();
}

void ImageComments::OnOK() {
  if (edit_) {
    std::string text = edit_->toPlainText().toStdString();
    // The edit ends lines with "\n" alone; a comment written with "\r\n"
    // keeps them, so that an unchanged comment stays the same bytes.
    if (text_.find("\r\n") != std::string::npos) {
      std::string withReturns;
      withReturns.reserve(text.size() + text.size() / 16);
      for (char c : text) {
        if (c == '\n') withReturns += '\r';
        withReturns += c;
      }
      text = std::move(withReturns);
    }
    text_ = CutAtCharacterBoundary(text, kMaxTextBytes);
  }
  VarlowDialog::OnOK();
}

}  // namespace app
