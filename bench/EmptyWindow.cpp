// quintrel-bench-emptywindow WIDTHxHEIGHT: the yardstick of start-up and
// memory, an empty Qt Widgets window of the panel's size and nothing else.
// Says when it is first shown (ShownReport.h) and ends.

#include "SenderLine.h"
#include "ShownReport.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[]) {
  int width = 0;
  int height = 0;
  if (argc != 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: quintrel-bench-emptywindow WIDTHxHEIGHT\n");
    return 2;
  }
  DieWithParent();
  int programOnly = 1;
  QApplication app(programOnly, argv);
  QWidget window;
  window.resize(width, height);
  ReportWhenShown([&window] { return window.mapToGlobal(window.rect().center()); }, true);
  window.show();
  return app.exec();
}
