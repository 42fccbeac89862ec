/*
 * Keeps three lists of QPointers: enable, disable and special. Enable and Disable each remove the
 * entry from the other list, so those two stay disjoint. Comparison uses raw pointers, so append
 * ignores duplicates and remove with null drops every destroyed entry. No control changes until
 * UpdateControls, which applies the enable list and then the disable list. It calls setEnabled on
 * widgets, and the onUnknown_ callback on non-widgets and special widgets.
 */
#include "ui/frames/control_aggregator.h"

#include <QAction>
#include <QWidget>
#include <algorithm>

#include "ui/control_walk.h"

namespace zk::ui {

namespace {

using List = TControlAggregator::List;

// A destroyed entry's data() is null, so looking up null matches any list that holds a dead entry.
bool contains(const List& l, const QObject* c) {
  return std::any_of(l.begin(), l.end(), [c](const QPointer<QObject>& p) { return p.data() == c; });
}
void append(List& l, QObject* c) {
  if (!contains(l, c)) l.emplace_back(c);
}
void remove(List& l, const QObject* c) {
  l.erase(std::remove_if(l.begin(), l.end(), [c](const QPointer<QObject>& p) { return p.data() == c; }),
          l.end());
}
// Moves every live entry of from into to (a union), then empties from.
void moveAll(List& from, List& to) {
  // Dead entries are dropped rather than carried over, and entries already in to are not
  // duplicated.
  for (const auto& p : from)
    if (p) append(to, p.data());
  from.clear();
}

}  // namespace

void TControlAggregator::Clear() {
  e_.clear();
  d_.clear();
  // Specials stay, but forget the ones that are gone.
  remove(s_, nullptr);
}

void TControlAggregator::CollectControls(QWidget* root, bool includeRoot) {
  if (!root) return;
  // Children are filed in walk order, and root comes after them.
  ForEachChildControl(root, [this](QWidget* w) { AddControl(w); });
  if (includeRoot) AddControl(root);
}

void TControlAggregator::ProcessControl(QWidget* root, bool enabled, bool includeRoot) {
  if (!root) return;
  ForEachChildControl(root, [this, enabled](QWidget* w) { Alter(w, enabled); });
  if (includeRoot) Alter(root, enabled);
}

void TControlAggregator::AddControl(QObject* c) {
  if (!c) return;
  if (auto* w = qobject_cast<QWidget*>(c))
    Alter(c, OwnEnabled(w));
  else if (auto* a = qobject_cast<QAction*>(c))
    Alter(c, a->isEnabled());
  else
    Enable(c);
}

void TControlAggregator::Enable(QObject* c) {
  if (!c) return;
  append(e_, c);
  remove(d_, c);
}

void TControlAggregator::Disable(QObject* c) {
  if (!c) return;
  append(d_, c);
  remove(e_, c);
}

void TControlAggregator::EnableAll() { moveAll(d_, e_); }
void TControlAggregator::DisableAll() { moveAll(e_, d_); }

// The null check matters: without it, null would match a dead entry and read as enabled.
bool TControlAggregator::isEnabled(const QObject* c) const { return c && contains(e_, c); }

void TControlAggregator::AddSpecial(QObject* c) {
  if (c) append(s_, c);
}

void TControlAggregator::apply(const List& list, bool enabled) {
  // A copy: a handler may refile entries while the lists are applied.
  const List entries = list;
  for (const auto& p : entries) {
    QObject* o = p.data();
    if (!o) continue;
    if (auto* w = qobject_cast<QWidget*>(o)) {
      w->setEnabled(enabled);
      // Special widgets get setEnabled first and then the callback with the same state.
      if (contains(s_, o) && onUnknown_) onUnknown_(o, enabled);
    } else if (onUnknown_) {
      onUnknown_(o, enabled);
    }
  }
}

void TControlAggregator::UpdateControls() {
  // Because the lists are disjoint, each live entry is set exactly once per update.
  apply(e_, true);
  apply(d_, false);
}

}  // namespace zk::ui
