/*
 * Shortens text to a pixel width and paints it in a label that still holds the whole text.
 * ShownText works out the cut from the present font and width at each call, and painting, IsElided
 * and the tool tip rely on it, so nothing has to be refreshed after a resize.
 */
#include "framework/ui/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace framework::ui {

QString ElideText(const QString& text, ElideAt where, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  if (where == ElideAt::kPath) {
    // The folder gives way first: the name is what the user looks for.
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    // A slash at position 0 leaves no folder text to shorten, so such a path is cut as a whole
    // below.
    if (slash > 0) {
      const QString name = text.mid(slash);
      // The name keeps its slash, so the folder gets what is left. With less room than "/…" needs,
      // the whole path is cut in the middle instead.
      const int room = width - metrics.horizontalAdvance(name);
      if (room >= metrics.horizontalAdvance(QStringLiteral("/…"))) {
        const QString folder = metrics.elidedText(text.left(slash), Qt::ElideMiddle, room);
        if (!folder.isEmpty()) return folder + name;
      }
    }
    return metrics.elidedText(text, Qt::ElideMiddle, width);
  }
  return metrics.elidedText(text, Qt::ElideRight, width);
}

ElidedLabel::ElidedLabel(ElideAt where, QWidget* parent) : QLabel(parent), where_(where) {}

QString ElidedLabel::ShownText() const {
  return ElideText(text(), where_, fontMetrics(), contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")),
               QLabel::minimumSizeHint().height());
}

bool ElidedLabel::event(QEvent* event) {
  // A tool tip set by the caller wins; uncut text also takes the base class's way.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && IsElided()) {
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), text(), this);
    return true;
  }
  return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  // Uncut text is left to QLabel. Only a cut one is drawn here, with the label's own frame,
  // alignment and colours, because the base would draw the full text().
  if (shown == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(),
                        isEnabled(), shown, foregroundRole());
}

}  // namespace framework::ui
