/*
 * Lays widgets out in rows that wrap. PlanFlow is a pure function from item sizes to places;
 * TFlowLayout gathers its items' sizes, giving hidden ones zero, counts the items from
 * trailingFrom_ on as the trailing block, and in setGeometry moves each shown item to its place
 * offset by the content rectangle. heightForWidth runs the same plan, so the parent learns the
 * wrapped height before the geometry is set.
 */
#include "ui/controls/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace zk::ui {

TFlowPlan PlanFlow(const std::vector<QSize>& sizes, size_t trailing, int width, int spacing) {
  TFlowPlan plan;
  plan.places.resize(sizes.size());
  trailing = std::min(trailing, sizes.size());
  const size_t lead = sizes.size() - trailing;
  // Rows of item indices; the trailing block counts as one item.
  std::vector<std::vector<size_t>> rows;
  int x = 0;
  auto place = [&](const std::vector<size_t>& items, int w) {
    // The first item, or one that would pass the right edge after the spacing, opens a row; x > 0
    // lets a row hold a single item wider than width. Width 100, spacing 6, items 60 and 40: 106
    // is past 100, so 40 goes on.
    if (rows.empty() || (x > 0 && x + spacing + w > width)) {
      rows.emplace_back();
      x = w;
    } else {
      x += (x > 0 ? spacing : 0) + w;
    }
    rows.back().insert(rows.back().end(), items.begin(), items.end());
  };
  // An item without a size (a hidden control) takes no room.
  for (size_t i = 0; i < lead; ++i)
    if (!sizes[i].isEmpty()) place({i}, sizes[i].width());
  if (trailing > 0) {
    std::vector<size_t> block;
    int w = 0;
    for (size_t i = lead; i < sizes.size(); ++i) {
      if (sizes[i].isEmpty()) continue;
      // Items 30 and 40 with spacing 6 make a block 76 wide.
      w += (block.empty() ? 0 : spacing) + sizes[i].width();
      block.push_back(i);
    }
    if (!block.empty()) place(block, w);
  }
  int y = 0;
  for (const std::vector<size_t>& row : rows) {
    int h = 0;
    for (size_t i : row) h = std::max(h, sizes[i].height());
    int left = 0;
    for (size_t i : row) {
      // Indices go into a row in rising order, so a row's lead items all come before its trailing
      // ones.
      if (i >= lead) break;
      plan.places[i] = QRect(QPoint(left, y + (h - sizes[i].height()) / 2), sizes[i]);
      left += sizes[i].width() + spacing;
    }
    // The trailing block from the right edge inwards.
    int right = width;
    for (auto it = row.rbegin(); it != row.rend() && *it >= lead; ++it) {
      right -= sizes[*it].width();
      // A block wider than the row starts at x 0 instead of left of it.
      plan.places[*it] = QRect(QPoint(std::max(right, 0), y + (h - sizes[*it].height()) / 2), sizes[*it]);
      right -= spacing;
    }
    y += h + spacing;
  }
  // The last row's trailing spacing is taken off; no shown item gives height 0.
  plan.height = rows.empty() ? 0 : y - spacing;
  return plan;
}

TFlowLayout::TFlowLayout(QWidget* parent) : QLayout(parent) {}

TFlowLayout::~TFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TFlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* TFlowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[size_t(index)];
  items_.erase(items_.begin() + index);
  // The same item stays first of the trailing block; removing that item makes the next one first.
  if (trailingFrom_ > index) --trailingFrom_;
  return item;
}

TFlowPlan TFlowLayout::plan(int width) const {
  std::vector<QSize> sizes;
  size_t trailing = 0;
  for (int i = 0; i < count(); ++i) {
    const QLayoutItem* item = items_[size_t(i)];
    // A hidden control takes no room.
    const bool shown = !item->isEmpty();
    // The same grown size hint is used in minimumSize and sizeHint, so the three agree.
    sizes.push_back(shown ? item->sizeHint().expandedTo(item->minimumSize()) : QSize(0, 0));
    if (trailingFrom_ >= 0 && i >= trailingFrom_) ++trailing;
  }
  const int sp = std::max(0, spacing());
  return PlanFlow(sizes, trailing, width, sp);
}

int TFlowLayout::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  return plan(width - m.left() - m.right()).height + m.top() + m.bottom();
}

QSize TFlowLayout::minimumSize() const {
  QSize s;
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) s = s.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
  const QMargins m = contentsMargins();
  return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
  // All in one row.
  int w = 0, h = 0, n = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize s = item->sizeHint().expandedTo(item->minimumSize());
    w += s.width();
    h = std::max(h, s.height());
    ++n;
  }
  const QMargins m = contentsMargins();
  // n shown items have n - 1 gaps between them.
  return QSize(w + std::max(0, n - 1) * std::max(0, spacing()) + m.left() + m.right(),
               h + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect r = rect.marginsRemoved(contentsMargins());
  const TFlowPlan p = plan(r.width());
  for (int i = 0; i < count(); ++i)
    if (!items_[size_t(i)]->isEmpty())
      items_[size_t(i)]->setGeometry(p.places[size_t(i)].translated(r.topLeft()));
}

}  // namespace zk::ui
