#pragma once
// The detection grid of both watermark views: read-only, whole rows, grid
// lines, alternating row colours, columns fitted to the width with centred
// headers. It keeps only the rows that fit on one page, so that the newest
// detections are always in view. While it is hidden (a tab not opened yet)
// it has no page of its own: it then keeps as many as any page of it could
// show and trims to its page once it is shown.
#include <QTableWidget>
#include <vector>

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
  void showEvent(QShowEvent* e) override;

 private:
  // Rows that fit the tallest page this grid could have: the height of its
  // window or of its screen, whichever is greater.
  int mostPageRows() const;
  void trimTo(int rows);
  // Trims rows kept while hidden, once the grid has its own page.
  void trimHeldRows();
  void fitColumns();

  bool mini_;
  bool holding_ = false;  // rows were kept beyond a page while hidden
};

}  // namespace zk::watermark
