#pragma once

#include <QApplication>
#include <QFont>

// The application's font for as long as this lives; the previous one after.
// Windows made meanwhile lay themselves out in it.
class AppFont {
public:
  explicit AppFont(const QFont& font) : previous_(QApplication::font()) { QApplication::setFont(font); }
  ~AppFont() { QApplication::setFont(previous_); }
  AppFont(const AppFont&) = delete;
  AppFont& operator=(const AppFont&) = delete;

private:
  QFont previous_;
};
