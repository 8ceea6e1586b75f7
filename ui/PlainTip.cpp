#include "ui/PlainTip.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace quintrel {

namespace {

// As wide as the toolkit lets a tooltip of rich text grow by itself.
constexpr int TIP_WIDTH_IN_XS = 80;
// The tooltip's own margins, indent and frame around its text, generously.
constexpr int TIP_ROOM_PER_SIDE = 12;

}  // namespace

QString PlainTipMarkup(const QString& text, const QFont& font, int maxWidth) {
  QStringList lines;
  QTextOption wrapping;
  wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (const QString& paragraph : text.split(u'\n')) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(maxWidth);
      // A break keeps its blank at the end of the line: every character is shown.
      lines << paragraph.mid(line.textStart(), line.textLength()).toHtmlEscaped();
    }
    layout.endLayout();
  }
  // As rich text the toolkit takes it literally: escaped, and laid out as
  // broken here.
  return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(lines.join(QStringLiteral("<br>")));
}

void ShowPlainTip(const QPoint& at, const QString& text, QWidget* over) {
  const QFont font = QToolTip::font();
  int maxWidth = QFontMetrics(font).horizontalAdvance(u'x') * TIP_WIDTH_IN_XS;
  const QScreen* screen = QGuiApplication::screenAt(at);
  if (screen == nullptr) {
    screen = over->screen();
  }
  maxWidth = std::min(maxWidth, screen->availableGeometry().width() - 2 * TIP_ROOM_PER_SIDE);
  QToolTip::showText(at, PlainTipMarkup(text, font, std::max(maxWidth, 1)), over);
}

}  // namespace quintrel
