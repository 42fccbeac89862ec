#include "ui/controls/led_scale.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace zk::ui {

namespace {

// What became of one mark of the scale.
enum class TMarkFate {
  Labelled,
  // Its label would touch an end label (or it lies in an end cell): it goes,
  // and the scale still reads its step from the labels between.
  BesideEnd,
  // Its label would touch another label between the ends, or it shares a
  // cell with another mark: the step is too fine for its labels.
  Crowded,
  // Its label does not stand whole on the meter.
  PastEdge,
};

// Moves a vertical scale's labels left, all by the same amount, until the
// widest ends on the meter, a pixel short of its edge (a glyph's soft edge
// reaches past its advance, and the edge would shave the last digit): a
// value or unit cut by the meter's edge reads as another value ("10" for
// "100.0", "60 d"). The room comes first from
// the ticks, which keep their gap to the text (a tick that touches a label
// reads as a minus sign), then from the room before them once they have
// gone; the labels never reach onto the cells. markOf: the mark of each item,
// -1 for an end label; dropped hears of each mark whose label goes.
void FitVerticalLabels(std::vector<TLedScaleItem>& items, const std::vector<int>& markOf,
                       const TLedScaleGeometry& g, int tickX1,
                       const std::function<std::pair<int, int>(const std::string&)>& extent,
                       const std::function<void(int)>& dropped) {
  if (items.empty()) return;
  std::vector<int> width(items.size());
  int widest = 0;
  for (size_t k = 0; k < items.size(); ++k) widest = std::max(widest, width[k] = extent(items[k].Text).first);
  const int textX = items.front().TextX, room = g.Width - kScaleEdgeClear;
  if (textX + widest <= room) return;
  const int fitted = std::max(TruncToInt(g.CellW) + kCellTextMinGap, room - widest);
  // A tick shorter than this reads as a speck, not a mark.
  constexpr int kShortestTick = 2;
  const int tickX2 = std::min(tickX1 + std::max(0, g.ScaleLineSize), fitted - kTickTextGap);
  const bool ticks = tickX2 - tickX1 >= kShortestTick;
  std::vector<TLedScaleItem> kept;
  for (size_t k = 0; k < items.size(); ++k) {
    TLedScaleItem& it = items[k];
    // The end labels stay, as the only ones that say the range; an
    // intermediate one that even now runs past the edge goes.
    if (markOf[k] >= 0 && fitted + width[k] > room) {
      dropped(markOf[k]);
      continue;
    }
    it.TextX = fitted;
    it.X2 = tickX2;
    it.HasTick = it.HasTick && ticks;
    kept.push_back(std::move(it));
  }
  items = std::move(kept);
}

// The end labels of a vertical scale where they are drawn, and the room
// they leave the labels between them: a label at the top end stands lower
// than its cell's middle when the cell is shorter than half a line, so the
// labels between keep clear of its text, not of its cell.
struct TVerticalEnds {
  TLedScaleItem maxItem, minItem;
  // A meter too short for both ends shows its maximum alone, as one of a
  // single cell does.
  bool showMin = false;
  // The highest top a label between the ends may have, and the lowest
  // bottom (with the gutter below it).
  int top = 0, floor = 0;
};

struct TVerticalScale {
  const TLedScaleInput& in;
  const TLedScaleGeometry& g = in.Geo;
  const int tickX1 = TruncToInt(g.CellW) + 3, tickX2 = tickX1 + g.ScaleLineSize;
  // A tick at a label's middle reads as a minus sign when it touches the
  // text ("--40.0"): the text keeps a clear gap after the tick.
  const int textX = TruncToInt(g.CellW) + 3 + std::max(0, g.ScaleLineSize) + kTickTextGap;

  int off(int i) const { return TruncToInt(i * g.CellH) + g.Gutter; }
  int centre(int i) const { return g.Height - off(i) - TruncToInt(g.CellH / 2); }
  void tickAt(TLedScaleItem& it, int y) const {
    it.HasTick = g.ScaleLineSize > 0;
    it.X1 = tickX1, it.X2 = tickX2, it.Y1 = it.Y2 = y;
  }
  TLedScaleItem endItem(int i, double v) const {
    TLedScaleItem it;
    it.Text = in.Label(v).Unit;
    const int c = centre(i), h = in.Extent(it.Text).second;
    tickAt(it, c);
    it.TextX = textX;
    if (c - h / 2 < 0)
      it.TextY = TruncToInt(g.Height - off(i) - g.CellH);
    else if (c + h / 2 >= g.Height)
      it.TextY = g.Height - h;
    else
      it.TextY = c - h / 2;
    return it;
  }
  TVerticalEnds ends() const {
    TVerticalEnds e;
    const int n = g.NumCells;
    e.maxItem = endItem(n - 1, in.Max);
    e.top = e.maxItem.TextY + in.Extent(e.maxItem.Text).second + g.Gutter;
    e.showMin = n > 1 && (e.minItem = endItem(0, in.Min)).TextY >= e.top - g.Gutter;
    e.floor = e.showMin ? e.minItem.TextY : g.Height;
    return e;
  }
};

// The scale with the given marks. fates, where given, says what became of
// each mark.
std::vector<TLedScaleItem> LayoutMarks(const TLedScaleInput& in, const std::vector<double>& marks,
                                       std::vector<TMarkFate>* fates = nullptr) {
  const TLedScaleGeometry& g = in.Geo;
  std::vector<TLedScaleItem> out;
  const int n = g.NumCells;
  if (fates) fates->assign(marks.size(), TMarkFate::BesideEnd);
  const auto fate = [&](int k, TMarkFate f) {
    if (fates) (*fates)[static_cast<size_t>(k)] = f;
  };
  if (n < 1) return out;
  // Only the first mark (in list order) of a cell is ever shown.
  std::vector<int> firstMark(static_cast<size_t>(n), -1);
  if (g.ShowMiddle) {
    for (size_t k = 0; k < marks.size(); ++k) {
      const int c = in.CellOf(marks[k]);
      if (c < 0 || c >= n) continue;
      if (firstMark[static_cast<size_t>(c)] < 0)
        firstMark[static_cast<size_t>(c)] = static_cast<int>(k);
      else
        fate(static_cast<int>(k), TMarkFate::Crowded);
    }
  }
  const bool ticks = g.ScaleLineSize > 0;
  const double len = g.Vertical ? g.CellH : g.CellW;
  auto off = [&](int i) { return TruncToInt(i * len) + g.Gutter; };
  auto middleText = [&](double v) {
    const TLedScaleText t = in.Label(v);
    return g.ShowMiddleUnits ? t.Unit : t.Plain;
  };
  const std::string maxUnit = in.Label(in.Max).Unit;

  if (g.Vertical) {
    const TVerticalScale scale{in};
    const TVerticalEnds ends = scale.ends();
    int bottom = ends.floor;
    std::vector<int> markOf;
    for (int i = 0; i < n; ++i) {
      const int c = scale.centre(i);
      if (i == n - 1 || (i == 0 && ends.showMin)) {
        markOf.push_back(-1);
        out.push_back(i == n - 1 ? ends.maxItem : ends.minItem);
      }
      const int k = g.ShowMiddle ? firstMark[static_cast<size_t>(i)] : -1;
      if (k < 0) continue;
      TLedScaleItem it;
      it.Text = middleText(marks[static_cast<size_t>(k)]);
      const int h = in.Extent(it.Text).second;
      const int m = c - h / 2;
      if (m < ends.top || m + h + g.Gutter > ends.floor) {
        fate(k, TMarkFate::BesideEnd);
        continue;
      }
      if (m + h + g.Gutter > bottom) {
        fate(k, TMarkFate::Crowded);
        continue;
      }
      scale.tickAt(it, c);
      it.TextX = scale.textX;
      it.TextY = m;
      bottom = m;
      fate(k, TMarkFate::Labelled);
      markOf.push_back(k);
      out.push_back(std::move(it));
    }
    FitVerticalLabels(out, markOf, g, scale.tickX1, in.Extent, [&](int k) { fate(k, TMarkFate::PastEdge); });
    return out;
  }

  const int tickY1 = TruncToInt(g.CellH + 3), tickY2 = TruncToInt(g.CellH + g.ScaleLineSize + 3);
  const int textY = TruncToInt(g.CellH) + g.ScaleLineSize + 5;
  auto tickAt = [&](TLedScaleItem& it, int i) {
    it.HasTick = ticks;
    it.X1 = it.X2 = off(i) + TruncToInt(g.CellW / 2);
    it.Y1 = tickY1, it.Y2 = tickY2;
  };
  // A blank's width between neighbouring labels: numbers that touch read
  // as one ("-245.0-170.0").
  const int gap = in.Extent(" ").first;
  const int wMax = in.Extent(maxUnit).first;
  // Right-aligned to the last cell, but a pixel short of the meter's edge
  // where the cells fill it (the edge would shave the last letter).
  const int maxX = std::min(TruncToInt(off(n - 1) + g.CellW - wMax), g.Width - kScaleEdgeClear - wMax);
  // Where the labels between the ends must end: a blank short of the Max
  // label where it is drawn, as they begin a blank past the Min label. A
  // label that far off does not touch it, and goes for nothing else.
  const int right = maxX - gap;
  // A bar too short for both ends shows its maximum alone.
  const bool showMin = n > 1 && in.Extent(in.Label(in.Min).Plain).first + gap <= maxX;
  // Where the labels between the ends may begin: past the Min label.
  const int endLeft = showMin ? in.Extent(in.Label(in.Min).Plain).first + gap : 0;
  int left = endLeft;
  for (int i = 0; i < n; ++i) {
    if (i == 0 && showMin) {
      TLedScaleItem it;
      it.Text = in.Label(in.Min).Plain;
      tickAt(it, i);
      it.TextX = 0;
      it.TextY = textY;
      out.push_back(std::move(it));
    }
    if (i == n - 1) {
      TLedScaleItem it;
      it.Text = maxUnit;
      tickAt(it, i);
      it.TextX = maxX;
      it.TextY = textY;
      out.push_back(std::move(it));
    }
    const int k = g.ShowMiddle ? firstMark[static_cast<size_t>(i)] : -1;
    if (k < 0) continue;
    TLedScaleItem it;
    it.Text = middleText(marks[static_cast<size_t>(k)]);
    const int w = in.Extent(it.Text).first;
    const int l = off(i) + TruncToInt(g.CellW / 2) - w / 2;
    if (l < endLeft || l + w > right) {
      fate(k, TMarkFate::BesideEnd);
      continue;
    }
    if (l < left) {
      fate(k, TMarkFate::Crowded);
      continue;
    }
    tickAt(it, i);
    it.TextX = l;
    it.TextY = textY;
    left = l + w + g.Gutter + gap;
    fate(k, TMarkFate::Labelled);
    out.push_back(std::move(it));
  }
  return out;
}

}  // namespace

std::vector<TLedScaleItem> LayoutLedScale(const TLedScaleInput& given, double* labelledStep) {
  const int n = given.Geo.NumCells;
  double unused = 0;
  double& labelled = labelledStep ? *labelledStep : unused;
  labelled = 0;
  if (!(given.Step > 0.0) || !given.Geo.ShowMiddle || n < 3 || !(given.Max > given.Min))
    return LayoutMarks(given, given.Marks);
  // The steps tried share most of their numbers (20 is a mark of 2, 4, 10
  // and 20): each is formatted and measured once.
  TLedScaleInput in = given;
  auto labels = std::make_shared<std::map<double, TLedScaleText>>();
  in.Label = [labels, label = given.Label](double v) {
    auto it = labels->find(v);
    if (it == labels->end()) it = labels->emplace(v, label(v)).first;
    return it->second;
  };
  auto extents = std::make_shared<std::map<std::string, std::pair<int, int>>>();
  in.Extent = [extents, extent = given.Extent](const std::string& t) {
    auto it = extents->find(t);
    if (it == extents->end()) it = extents->emplace(t, extent(t)).first;
    return it->second;
  };
  const TLedScaleGeometry& g = in.Geo;
  // On a vertical scale every label is a line of the font: marks between
  // the ends whose cells stand closer than a line (and the gutter) cannot
  // all be labelled, which shows before any of them is formatted.
  std::optional<TVerticalEnds> ends;
  if (g.Vertical) ends = TVerticalScale{in}.ends();
  const int line = in.Extent(in.Label(in.Max).Unit).second;
  const auto linesApart = [&](const std::vector<double>& marks) {
    const TVerticalScale scale{in};
    int bottom = ends->floor;
    for (double v : marks) {
      const int m = scale.centre(in.CellOf(v)) - line / 2;
      if (m < ends->top || m + line + g.Gutter > ends->floor) continue;
      if (m + line + g.Gutter > bottom) return false;
      bottom = m;
    }
    return true;
  };
  // The configured step where its labels stand apart: a mark whose label
  // would touch an end label goes alone, and the labels between still read
  // the step. Only where neighbouring labels between the ends would touch
  // (or share a cell) is a coarser step taken, the finest whose labels
  // stand apart: 2, 3, 4, 5, 6 or 8 times, then ten times those. Not only
  // 2, 5 and 10 times: a finer coarse step keeps more numbers.
  constexpr double kLadder[] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0};
  // A step that labels one number between the ends alone: it says no step
  // ("0 6 15" for every 3), and is kept only where no coarser step labels
  // two or more ("0 4 8 15").
  std::optional<std::pair<double, std::vector<TLedScaleItem>>> lone;
  for (double decade = 1.0;; decade *= 10.0) {
    for (double m : kLadder) {
      const double step = in.Step * m * decade;
      // More marks than cells cannot all be labelled.
      if ((in.Max - in.Min) / step > n) continue;
      // The step's own marks, not the list given: that may hold fewer (one
      // a cell, for the cells the meter had when its step was set), and
      // labelled as it stands it would leave numbers out. Each mark from its
      // own multiple, so the steps do not add up rounding. A mark in an end
      // cell stands beside its end label and goes.
      std::vector<double> marks, all;
      std::vector<bool> taken(static_cast<size_t>(n), false);
      bool shared = false;
      for (int j = 1;; ++j) {
        const double v = in.Min + j * step;
        if (!(v < in.Max)) break;
        all.push_back(v);
        const int c = in.CellOf(v);
        if (c < 1 || c > n - 2) continue;
        shared = shared || taken[static_cast<size_t>(c)];
        taken[static_cast<size_t>(c)] = true;
        marks.push_back(v);
      }
      if (all.empty()) {
        if (lone) {
          labelled = lone->first;
          return std::move(lone->second);
        }
        labelled = step;
        return LayoutMarks(in, all);
      }
      if (shared || (g.Vertical && !linesApart(marks))) continue;
      std::vector<TMarkFate> fates;
      std::vector<TLedScaleItem> items = LayoutMarks(in, marks, &fates);
      const auto is = [&](TMarkFate f) { return std::find(fates.begin(), fates.end(), f) != fates.end(); };
      // A step whose every mark stands beside an end shows no number
      // between them: a coarser one may.
      if (!is(TMarkFate::Crowded) && !is(TMarkFate::PastEdge) && is(TMarkFate::Labelled)) {
        if (std::count(fates.begin(), fates.end(), TMarkFate::Labelled) >= 2) {
          labelled = step;
          return items;
        }
        if (!lone) lone.emplace(step, std::move(items));
      }
    }
  }
}

}  // namespace zk::ui
