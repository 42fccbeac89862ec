#pragma once
// Walks over the controls of a form. Every walk visits children in their
// stacking order, a child's own subtree before the child and the root last,
// so that a descendant is met before the container that holds it. Qt's own
// helper widgets (object names beginning "qt_", such as a scroll area's
// viewport) are passed through without being visited, the insides of spin
// boxes and combo boxes are never entered (their line edits and popups are
// part of the one control), and windows that merely have the form as parent
// (dialogs, menus) are not controls of the form.
#include <QWidget>
#include <QtGlobal>
#include <functional>

namespace zk::ui {

// A control's own enabled flag. Qt greys every child of a disabled parent
// (isEnabled() and WA_Disabled follow the parent); the flag the control was
// given itself is WA_ForceDisabled, and that is what survives re-enabling
// the parent.
inline bool OwnEnabled(const QWidget* w);

// True for a widget the walks visit but never enter.
bool IsCompositeControl(const QWidget* w);
// True for Qt's internal helper widgets, which the walks enter but never visit.
bool IsInternalControl(const QObject* o);

// Calls fn for every control below root as described above, then for root.
void ForEachControl(QWidget* root, const std::function<void(QWidget*)>& fn);
// The same walk without the root.
void ForEachChildControl(QWidget* root, const std::function<void(QWidget*)>& fn);

// Sets every control below the container to enabled, and the container
// itself when includeContainer.
void EnableControls(QWidget* container, bool enabled, bool includeContainer);

// A control's integer tag, kept as the dynamic property "tag" (0 when unset).
void SetTag(QObject* o, qint64 tag);
qint64 TagOf(const QObject* o);

// The first control below container whose tag equals tag, a descendant
// before its parent; nullptr when none.
QWidget* FindControlByTag(qint64 tag, QWidget* container);

inline bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

}  // namespace zk::ui
