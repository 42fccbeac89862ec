#include "ui/controls/column_fit.h"

#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cstdint>

namespace zk::ui {

namespace {

class TElidingHeaderStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    const auto* view = qobject_cast<const QHeaderView*>(widget);
    if (element != CE_HeaderLabel || !header || !view || view->textElideMode() == Qt::ElideNone)
      return QProxyStyle::drawControl(element, option, painter, widget);
    QStyleOptionHeader o(*header);
    // A section that the view's edge cuts (the grid scrolls sideways to the
    // rest of it) shows its title in the part in view.
    QRect shown = view->viewport()->rect();
    const int margin = pixelMetric(PM_HeaderMargin, option, widget);
    if (o.rect.right() > shown.right()) shown.setRight(shown.right() - margin);
    if (o.rect.left() < shown.left()) shown.setLeft(shown.left() + margin);
    if (const QRect inView = o.rect & shown; !inView.isEmpty()) o.rect = inView;
    QFont f = painter->font();
    f.setBold(f.bold() || (header->state & State_On));  // the style shows a highlighted section in bold
    int room = o.rect.width();
    if (!o.icon.isNull()) room -= pixelMetric(PM_SmallIconSize, option, widget) + 2;
    o.text = QFontMetrics(f).elidedText(o.text, view->textElideMode(), room);
    QProxyStyle::drawControl(element, &o, painter, widget);
  }
};

}  // namespace

void ElideHeaderTitles(QHeaderView& header) {
  if (header.textElideMode() == Qt::ElideNone) header.setTextElideMode(Qt::ElideRight);
  auto* style = new TElidingHeaderStyle(header.style()->name());
  style->setParent(&header);
  header.setStyle(style);
}

std::vector<int> FitColumnWidths(const std::vector<int>& need, const std::vector<int>& title,
                                 const std::vector<int>& weight, int avail, bool elide,
                                 const std::vector<bool>& whole) {
  const size_t n = need.size();
  std::vector<int> w(n, 0);
  int needed = 0, weights = 0;
  for (size_t c = 0; c < n; ++c) needed += need[c], weights += weight[c];
  auto kept = [&](size_t c) { return c < whole.size() && whole[c]; };
  if (needed > avail && elide && std::any_of(whole.begin(), whole.end(), [](bool b) { return b; })) {
    // Values stay whole; the other columns share what is left and elide.
    std::vector<int> needRest, titleRest, weightRest;
    int room = avail, titles = 0;
    for (size_t c = 0; c < n; ++c)
      if (kept(c)) {
        room -= need[c];
      } else {
        needRest.push_back(need[c]);
        titleRest.push_back(title[c]);
        weightRest.push_back(weight[c]);
        titles += title[c];
      }
    // Where the grid scrolls sideways all the same (the values and the
    // others' titles do not fit), eliding gains nothing: every column keeps
    // its need, and no two texts of a column read alike.
    if (room < titles) return need;
    const std::vector<int> rest =
        needRest.empty() ? std::vector<int>{} : FitColumnWidths(needRest, titleRest, weightRest, room, true);
    for (size_t c = 0, r = 0; c < n; ++c) w[c] = kept(c) ? need[c] : rest[r++];
    return w;
  }
  if (needed <= avail || !elide) {
    const int spare = std::max(0, avail - needed);
    int used = 0;
    for (size_t c = 0; c < n; ++c) {
      w[c] = need[c] + (weights > 0 ? spare * weight[c] / weights : 0);
      if (c + 1 == n && spare > 0) w[c] = avail - used;  // the rounding goes to the last
      used += w[c];
    }
    return w;
  }
  // The titles stay whole while they fit together; a window narrower than
  // that elides them too (their hints hold them).
  int titles = 0;
  for (size_t c = 0; c < n; ++c) titles += title[c];
  std::vector<int> floor(n);
  int sum = 0, slack = 0;
  for (size_t c = 0; c < n; ++c) {
    floor[c] = titles <= avail ? title[c] : std::min(title[c], kNarrowestFittedColumn);
    w[c] = std::max(floor[c], static_cast<int>(static_cast<int64_t>(need[c]) * avail / needed));
    sum += w[c];
    slack += w[c] - floor[c];
  }
  // What the floors took beyond the width comes off the columns above theirs.
  int excess = sum - avail;
  for (size_t c = 0; c < n && excess > 0 && slack > 0; ++c) {
    const int above = w[c] - floor[c];
    const int cut = std::min(above, static_cast<int>((static_cast<int64_t>(excess) * above + slack - 1) / slack));
    w[c] -= cut;
    excess -= cut;
    slack -= above;
  }
  return w;
}

std::vector<int> ShareColumnWidths(const std::vector<int>& need, const std::vector<int>& title, int avail) {
  const size_t n = std::min(need.size(), title.size());
  int64_t needed = 0, titles = 0;
  for (size_t c = 0; c < n; ++c) needed += need[c], titles += title[c];
  if (needed <= avail) return FitColumnWidths(need, title, need, avail, true);
  std::vector<int> floor(n), w(n);
  for (size_t c = 0; c < n; ++c)
    floor[c] = std::min(need[c], titles <= avail ? title[c] : std::min(title[c], kNarrowestFittedColumn));
  // The even share: the widest cap at which the columns, each its need or
  // the cap (never below its floor), still fit.
  const auto sum = [&](int cap) {
    int64_t s = 0;
    for (size_t c = 0; c < n; ++c) s += std::clamp(cap, floor[c], need[c]);
    return s;
  };
  int lo = 0, hi = *std::max_element(need.begin(), need.begin() + static_cast<std::ptrdiff_t>(n));
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (sum(mid) <= avail)
      lo = mid;
    else
      hi = mid - 1;
  }
  int64_t left = avail;
  for (size_t c = 0; c < n; ++c) left -= w[c] = std::clamp(lo, floor[c], need[c]);
  // The pixels the even share leaves go one each to the cut columns.
  for (size_t c = 0; c < n && left > 0; ++c)
    if (w[c] < need[c]) ++w[c], --left;
  return w;
}

std::vector<int> GrowColumnsToTexts(const std::vector<int>& design, const std::vector<int>& need, int avail) {
  const size_t n = std::min(design.size(), need.size());
  std::vector<int> w(design.begin(), design.begin() + static_cast<std::ptrdiff_t>(n));
  if (n == 0) return w;
  int others = 0;
  for (size_t c = 0; c + 1 < n; ++c) others += w[c];
  w[n - 1] = std::max(w[n - 1], avail - others);
  for (size_t c = 0; c < n; ++c) {
    int want = need[c] - w[c];
    for (size_t k = n; k-- > 0 && want > 0;) {
      if (k == c) continue;
      const int give = std::min(want, std::max(0, w[k] - need[k]));
      w[k] -= give;
      w[c] += give;
      want -= give;
    }
  }
  return w;
}

}  // namespace zk::ui
