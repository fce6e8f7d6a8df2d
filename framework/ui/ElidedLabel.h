// A one-line text label for texts that may be wider than the label: it keeps
// its whole text (what the dialog reads back and compares), shows as much as
// fits with "…" where the rest is left out, and gives the whole text as its
// tool tip while it is cut.
#pragma once

#include <QFontMetrics>
#include <QLabel>

namespace framework::ui {

enum class ElideAt {
  kEnd,  // a text read from its start
  kPath  // a file's path: the file name stays whole where it fits
};

// The text, shortened to at most width pixels in the font.
QString ElideText(const QString& text, ElideAt where, const QFontMetrics& metrics, int width);

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(ElideAt where, QWidget* parent = nullptr);

  // What the label shows at its present width.
  QString ShownText() const;
  bool IsElided() const { return ShownText() != text(); }

  // The label may be narrower than its text.
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ElideAt where_;
};

}  // namespace framework::ui
