#pragma once

#include <QFont>
#include <QPoint>
#include <QString>

class QWidget;

namespace quintrel {

// A tooltip that shows its text as it reads, never as markup (a device's
// description may be "<b>Board</b>" or hold "&"), wrapped so that no line is
// wider than maxWidth pixels in the given font.
QString PlainTipMarkup(const QString& text, const QFont& font, int maxWidth);

// Shows text that way at a global position, over the widget, wrapped to
// fit the screen there.
void ShowPlainTip(const QPoint& at, const QString& text, QWidget* over);

}  // namespace quintrel
