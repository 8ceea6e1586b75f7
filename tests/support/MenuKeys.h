#pragma once

#include <QString>
#include <Qt>

class QWidget;

// Alt+menuKey opens a window's menu, itemKey then runs an item in it. The
// offscreen platform leaves a closed popup active, so the window is
// activated first. False when the window or the menu did not come up.
bool MenuKeys(QWidget& window, Qt::Key menuKey, const QString& menuName, Qt::Key itemKey);
