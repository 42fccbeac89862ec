#include <QApplication>

#include "app/start_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return zk::app::runProgram(app);
}
