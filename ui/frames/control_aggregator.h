#pragma once
// Enables and disables all controls of a view as one group when the program's
// state changes. Each entry sits in at most one of the enable and disable
// lists; the special list names controls whose owner wants to hear about the
// change besides the plain enabled flag. The aggregator files entries, it does
// not own them: they are QPointers, so an entry destroyed between two
// broadcasts is skipped.
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace zk::ui {

class TControlAggregator {
 public:
  // Called for entries that are no widgets (actions and other objects) and
  // for special widgets, with the state they were given.
  using TOnUnknownEnable = std::function<void(QObject* sender, bool enabled)>;
  using List = std::vector<QPointer<QObject>>;

  // Empties the enable and disable lists; the special list stays.
  void Clear();
  // Files every control below root (and root itself when asked) by its own
  // enabled flag, in the order of the control walk.
  void CollectControls(QWidget* root, bool includeRoot);
  // The same walk, filing every control by the given state.
  void ProcessControl(QWidget* root, bool enabled, bool includeRoot);
  // Files one entry by its current state: a widget by its own flag (not
  // whether a disabled parent greys it, see OwnEnabled), an action by its flag, anything else
  // as enabled.
  void AddControl(QObject* c);
  void Enable(QObject* c);
  void Disable(QObject* c);
  void Alter(QObject* c, bool enabled) { enabled ? Enable(c) : Disable(c); }
  // Moves every entry of the disable list to the enable list (or back).
  void EnableAll();
  void DisableAll();
  bool isEnabled(const QObject* c) const;
  void AddSpecial(QObject* c);
  // Applies the lists: enable entries first, then disable entries.
  void UpdateControls();

  void setOnUnknown(TOnUnknownEnable fn) { onUnknown_ = std::move(fn); }
  const List& EControls() const { return e_; }
  const List& DControls() const { return d_; }
  const List& SControls() const { return s_; }

 private:
  void apply(const List& list, bool enabled);
  List e_, d_, s_;
  TOnUnknownEnable onUnknown_;
};

}  // namespace zk::ui
