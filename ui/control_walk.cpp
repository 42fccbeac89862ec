#include "ui/control_walk.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

namespace zk::ui {

namespace {

constexpr char kTagProperty[] = "tag";

// A scroll area's scroll bars belong to the area, not to the form.
bool isScrollBarContainer(const QWidget* c) {
  return qobject_cast<const QAbstractScrollArea*>(c->parentWidget()) &&
         (c->objectName() == QLatin1String("qt_scrollarea_hcontainer") ||
          c->objectName() == QLatin1String("qt_scrollarea_vcontainer"));
}

// The child widgets of w that belong to it as controls (not separate windows).
template <typename Fn>
void forChildWidgets(QWidget* w, Fn&& fn) {
  // children() is copied by value, so a callback that reparents a control
  // does not disturb the walk.
  const QObjectList kids = w->children();
  for (QObject* o : kids) {
    auto* c = qobject_cast<QWidget*>(o);
    if (!c || c->isWindow() || isScrollBarContainer(c)) continue;
    fn(c);
  }
}

void walkBelow(QWidget* root, const std::function<void(QWidget*)>& fn) {
  forChildWidgets(root, [&](QWidget* c) {
    if (!IsCompositeControl(c)) walkBelow(c, fn);
    if (!IsInternalControl(c)) fn(c);
  });
}

QWidget* findBelow(qint64 tag, QWidget* root) {
  QWidget* found = nullptr;
  forChildWidgets(root, [&](QWidget* c) {
    if (found) return;
    if (!IsCompositeControl(c)) found = findBelow(tag, c);
    if (!found && !IsInternalControl(c) && TagOf(c) == tag) found = c;
  });
  return found;
}

}  // namespace

bool IsCompositeControl(const QWidget* w) {
  return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w);
}

bool IsInternalControl(const QObject* o) { return o->objectName().startsWith(QLatin1String("qt_")); }

void ForEachChildControl(QWidget* root, const std::function<void(QWidget*)>& fn) {
  if (root) walkBelow(root, fn);
}

void ForEachControl(QWidget* root, const std::function<void(QWidget*)>& fn) {
  if (!root) return;
  walkBelow(root, fn);
  fn(root);
}

void EnableControls(QWidget* container, bool enabled, bool includeContainer) {
  if (!container) return;
  ForEachChildControl(container, [enabled](QWidget* w) { w->setEnabled(enabled); });
  if (includeContainer) container->setEnabled(enabled);
}

void SetTag(QObject* o, qint64 tag) {
  if (o) o->setProperty(kTagProperty, QVariant::fromValue(tag));
}

qint64 TagOf(const QObject* o) {
  if (!o) return 0;
  const QVariant v = o->property(kTagProperty);
  return v.isValid() ? v.toLongLong() : 0;
}

QWidget* FindControlByTag(qint64 tag, QWidget* container) {
  return container ? findBelow(tag, container) : nullptr;
}

}  // namespace zk::ui
