/*
 * Blocks termination signals before Qt starts, then returns RunProgram's exit code.
 */
#include <QApplication>

#include "app/program.h"

int main(int argc, char** argv) {
  zk::app::BlockTerminationSignals();
  QApplication app(argc, argv);
  return zk::app::RunProgram(app);
}
