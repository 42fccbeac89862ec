#pragma once
// The splitter between a tab's chart and its band info panel: its handle
// shows a dotted black line along its middle, so it can be found.
#include <QSplitter>

namespace zk::views {

class TDottedSplitter : public QSplitter {
  Q_OBJECT
 public:
  using QSplitter::QSplitter;

 protected:
  QSplitterHandle* createHandle() override;
};

}  // namespace zk::views
