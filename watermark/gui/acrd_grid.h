#pragma once
// The detection grid of both watermark views: read-only, whole rows, grid
// lines, alternating row colours, columns fitted to the width with centred
// headers. It keeps only the rows that fit on one page, so that the newest
// detections are always in view.
#include <QTableWidget>

#include "watermark/acrd_rows.h"

namespace zk::watermark {

class TACRDGrid final : public QTableWidget {
  Q_OBJECT
 public:
  // mini: the mini window's titles and widths, else the tab's.
  TACRDGrid(QWidget* parent, bool mini);

  // Appends one row, then trims from the top to one page.
  void AddRow(const TACRDRowTexts& texts);
  // Rows that fit on one page at the grid's current size (at least one).
  int PageRows() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fitColumns();

  bool mini_;
};

}  // namespace zk::watermark
