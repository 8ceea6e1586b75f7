#include "board/Demo.h"
#include "link/PortTable.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  quintrel::Demo demo(quintrel::SystemPortTable(), &std::cout);
  QObject::connect(&demo, &quintrel::Demo::finished, &app, &QApplication::quit);
  demo.show();
  return app.exec();
}
