/*
 * Implements the page base and the widget builders the pages share. Each Bind connects a control's
 * change signal to a lambda that writes the bound field only while populating_ is false, so values
 * a page puts into its own widgets do not echo back into TSettingsPages. The builders return named
 * controls set up from a TEditRange or an item list.
 */
#include "app/settings/settings_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace zk::app {

TSettingsPage::TSettingsPage(QTabWidget* pc, const char* name, const QString& caption, TSettingsPages& pages,
                             TSettingsServices& services)
    : pages_(pages), services_(services) {
  setObjectName(name);
  // addTab reparents the page into the tab control, which owns it from then on.
  pc->addTab(this, caption);
}

void TSettingsPage::Bind(QCheckBox* box, bool& field) {
  connect(box, &QCheckBox::toggled, this, [this, &field](bool on) {
    if (!populating_) field = on;
  });
}

void TSettingsPage::Bind(QSpinBox* edit, int& field) {
  connect(edit, &QSpinBox::valueChanged, this, [this, &field](int v) {
    if (!populating_) field = v;
  });
}

void TSettingsPage::Bind(QDoubleSpinBox* edit, double& field) {
  connect(edit, &QDoubleSpinBox::valueChanged, this, [this, &field](double v) {
    if (!populating_) field = v;
  });
}

void TSettingsPage::Bind(QButtonGroup* group, int& field) {
  connect(group, &QButtonGroup::idToggled, this, [this, &field](int id, bool on) {
    // Switching buttons emits idToggled twice, false for the old id and true for the new one; only
    // the true one is stored.
    if (on && !populating_) field = id;
  });
}

void TSettingsPage::Bind(QComboBox* list, int& field) {
  connect(list, &QComboBox::currentIndexChanged, this, [this, &field](int i) {
    // Clearing the list or setting index -1 reports -1, which is skipped so the field keeps its
    // last entry.
    if (!populating_ && i >= 0) field = i;
  });
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
  return ui::MakeNamed<QCheckBox>(parent, name, text);
}

QRadioButton* Radio(QWidget* parent, QButtonGroup* group, const char* name, const QString& text, int id) {
  auto* b = ui::MakeNamed<QRadioButton>(parent, name, text);
  group->addButton(b, id);
  return b;
}

QSpinBox* Spin(QWidget* parent, const char* name, const TEditRange& r, const QString& suffix) {
  auto* e = ui::MakeNamed<QSpinBox>(parent, name);
  e->setRange(static_cast<int>(r.lo), static_cast<int>(r.hi));
  e->setSuffix(suffix);
  return e;
}

QDoubleSpinBox* DSpin(QWidget* parent, const char* name, const TEditRange& r, const QString& suffix,
                      double step) {
  auto* e = ui::MakeNamed<QDoubleSpinBox>(parent, name);
  // Decimals are set first because QDoubleSpinBox rounds the range bounds to the current decimals
  // when the bounds are set.
  e->setDecimals(r.decimals);
  e->setRange(r.lo, r.hi);
  e->setSingleStep(step);
  e->setSuffix(suffix);
  return e;
}

QComboBox* Combo(QWidget* parent, const char* name, const std::vector<std::string>& items) {
  auto* c = ui::MakeNamed<QComboBox>(parent, name);
  for (const auto& s : items) c->addItem(Q(s));
  return c;
}

QGroupBox* Group(QWidget* parent, const QString& title) { return new QGroupBox(title, parent); }

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  return ui::MakeNamed<QPushButton>(parent, name, text);
}

QToolButton* ColourButton(QWidget* parent, const char* name) {
  auto* b = ui::MakeNamed<QToolButton>(parent, name);
  b->setAutoRaise(true);
  b->setFixedSize(48, 22);
  return b;
}

void CheckId(QButtonGroup* g, int id) {
  if (QAbstractButton* b = g->button(id)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while all
  // buttons are cleared and then restored.
  g->setExclusive(false);
  for (QAbstractButton* b : g->buttons()) b->setChecked(false);
  g->setExclusive(true);
}

void SelectIndex(QComboBox* c, int index) {
  // E.g. index 3 in a three-item list becomes -1, which clears the shown selection; the Bind
  // overload ignores the -1 this reports.
  c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

char DecimalSeparator() { return UserFormatSettings().decimalSeparator; }

}  // namespace zk::app
