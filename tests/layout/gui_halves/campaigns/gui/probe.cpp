#include <QWidget>

extern "C" int zk_probe_headless();

// Needs Qt Widgets to link, not a running application.
extern "C" int zk_probe_gui() {
  return QWidget::staticMetaObject.className()[0] == 'Q' ? zk_probe_headless() : 0;
}
