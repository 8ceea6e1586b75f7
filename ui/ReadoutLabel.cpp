#include "ui/ReadoutLabel.h"

#include <algorithm>

#include <QEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>

namespace quintrel {

namespace {

// QPainter::drawText's width for a line that is not wrapped.
constexpr qreal UNWRAPPED_LINE_WIDTH = 0x01000000;

// About 1 KB each: a drag's range of values, not every value of eight
// sliders.
constexpr std::size_t MAX_LAYOUTS = 32;

}  // namespace

bool ReadoutLabel::paintsAsOneLine() const {
  // Disabled, framed, styled by a style sheet, rich, selectable or wrapped
  // text takes other paths through QLabel and the style.
  if (!isEnabled() || testAttribute(Qt::WA_StyleSheet) || frameShape() != QFrame::NoFrame || margin() != 0 ||
      indent() > 0 || wordWrap() || (alignment() & Qt::AlignJustify) || textFormat() == Qt::RichText ||
      textFormat() == Qt::MarkdownText ||
      (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) ||
      foregroundRole() == QPalette::NoRole) {
    return false;
  }
  const QFont& shownFont = font();
  if (shownFont.underline() || shownFont.overline() || shownFont.strikeOut()) {
    return false;  // decorations QPainter draws after the line
  }
  // Printable ASCII is one line, left to right; '&' may be a mnemonic and
  // '<' may start markup.
  const QString shown = text();
  return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [](QChar c) {
    return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'&' && c != u'<';
  });
}

QTextLayout& ReadoutLabel::laidOut(const QString& text, const QFont& font, int dpi) {
  if (dpi != dpi_ || font != font_) {
    layouts_.clear();
    font_ = font;
    dpi_ = dpi;
  }
  if (layouts_.size() >= MAX_LAYOUTS && layouts_.find(text) == layouts_.end()) {
    layouts_.clear();
  }
  std::unique_ptr<QTextLayout>& layout = layouts_[text];
  if (!layout) {
    // As QPainter::drawText lays out one line of text forced left to right.
    layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);  // keeps the shaped glyphs
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(UNWRAPPED_LINE_WIDTH);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
  }
  return *layout;
}

void ReadoutLabel::paintEvent(QPaintEvent* event) {
  if (!paintsAsOneLine()) {
    QLabel::paintEvent(event);
    return;
  }
  // What QLabel, QStyle::drawItemText and QPainter::drawText do for one
  // plain line, but with the line laid out before.
  QPainter painter(this);
  painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
  const QTextLine line = laidOut(text(), painter.font(), painter.device()->logicalDpiY()).lineAt(0);

  const QRectF r(contentsRect());
  const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
  // The line's own height, not QTextLine::height(), which rounds it up.
  const qreal height = line.ascent() + line.descent();
  const qreal width = line.naturalTextWidth();
  qreal yoff = 0;
  if (align & Qt::AlignBottom) {
    yoff = r.height() - height;
  } else if (align & Qt::AlignVCenter) {
    yoff = (r.height() - height) / 2;
  }
  qreal xoff = 0;
  if (align & Qt::AlignRight) {
    xoff = r.width() - width;
  } else if (align & Qt::AlignHCenter) {
    xoff = (r.width() - width) / 2;
  }
  if (!r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height))) {
    painter.setClipRect(r, Qt::IntersectClip);
  }
  const qreal advance = line.horizontalAdvance();
  xoff = 0;
  if (align & Qt::AlignRight) {
    xoff = r.width() - advance;
  } else if (align & Qt::AlignHCenter) {
    xoff = (r.width() - advance) / 2;
  }
  line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
}

void ReadoutLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
    layouts_.clear();
  }
  QLabel::changeEvent(event);
}

}  // namespace quintrel
