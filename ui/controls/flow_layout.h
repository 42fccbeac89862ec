#pragma once
// A tool row that wraps: its items stand left to right in one row where the
// width allows, and go on in further rows where it does not, so that no
// control is squeezed below the room its text needs. Items after the
// layout's stretch stay together at the right end of the last row.
#include <QLayout>
#include <QRect>
#include <QSize>
#include <vector>

namespace zk::ui {

struct TFlowPlan {
  std::vector<QRect> places;  // of each item, in the layout's content rectangle
  int height = 0;             // of all rows
};

// Where items of the given sizes go in a width: left to right, a new row
// where the next would pass the right edge (a row holds one item at least),
// each item centred in its row's height; the trailing items (the last ones)
// as one block at the right end of the last row, or of a row of their own
// where they do not fit beside it. spacing: between items and between rows.
TFlowPlan PlanFlow(const std::vector<QSize>& sizes, size_t trailing, int width, int spacing);

class TFlowLayout final : public QLayout {
 public:
  explicit TFlowLayout(QWidget* parent = nullptr);
  ~TFlowLayout() override;

  // The items added from here on stand at the right end.
  void addStretch() { trailingFrom_ = int(items_.size()); }

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  TFlowPlan plan(int width) const;
  std::vector<QLayoutItem*> items_;
  int trailingFrom_ = -1;  // -1: no trailing items
};

}  // namespace zk::ui
