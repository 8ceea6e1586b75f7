/*
 * Runs the panel and its virtual board until either window closes, logging changed frames to
 * standard output.
 */
#include "demo/Demo.h"
#include "link/PortTable.h"

#include <QApplication>

#include <iostream>
#include <stdexcept>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Demo::finished ends the loop instead, once the closing window has handled its event.
  app.setQuitOnLastWindowClosed(false);
  try {
    quintrel::Demo demo(quintrel::SystemPortTable(), &std::cout);
    QObject::connect(&demo, &quintrel::Demo::finished, &app, &QApplication::quit);
    demo.show();
    return app.exec();
  } catch (const std::runtime_error& error) {
    std::cerr << "quintrel-demo: " << error.what() << '\n';
    return 1;
  }
}
