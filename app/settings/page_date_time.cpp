/*
 * Builds the Date / Time page: a choice between the system format and a custom one, twelve lists
 * for the custom format's fields split into Time and Date groups, order buttons, an order
 * separator and three read-only examples. Each control's handler writes its value into
 * pages_.dateTime and then calls DateTimeClick, which enables the custom groups only when the
 * system format is off and refills the examples from DateTimeExamples at services_.now(). Show
 * loads all controls under populating_, so no handler runs, and then calls DateTimeClick once.
 */
#include "app/settings/page_date_time.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/control_walk.h"

namespace zk::app {

namespace {

// The Date / Time lists in the order of the format's fields.
struct DtCombo {
  const char* name;
  const char* label;
};
// The loop index f is both the position in this table and the field number passed to GetDtField
// and SetDtField, so entries must stay in field order; the two empty labels put the second and
// third order lists under "Order".
constexpr std::array<DtCombo, 12> kDtCombos{{{"cbHours", "Hours"},
                                             {"cbMinutes", "Minutes"},
                                             {"cbSeconds", "Seconds"},
                                             {"cbAmPm", "AM/PM"},
                                             {"cbTimeSep", "Separator"},
                                             {"cbDay", "Day"},
                                             {"cbMonth", "Month"},
                                             {"cbYear", "Year"},
                                             {"cbDateSep", "Separator"},
                                             {"cbDateOrd1", "Order"},
                                             {"cbDateOrd2", ""},
                                             {"cbDateOrd3", ""}}};

// The format is a packed record: its fields are read and written by value,
// never through a reference.
int32_t GetDtField(const TCustomDateTimeFormat& f, int field) {
  // Any field number not matched, not just dtfDO3, reads DO3.
  switch (field) {
    case dtfTH:
      return f.TH;
    case dtfTM:
      return f.TM;
    case dtfTS:
      return f.TS;
    case dtfTAMPM:
      return f.TAMPM;
    case dtfTSEP:
      return f.TSEP;
    case dtfDD:
      return f.DD;
    case dtfDM:
      return f.DM;
    case dtfDY:
      return f.DY;
    case dtfDSEP:
      return f.DSEP;
    case dtfDO1:
      return f.DO1;
    case dtfDO2:
      return f.DO2;
    default:
      return f.DO3;
  }
}

void SetDtField(TCustomDateTimeFormat& f, int field, int32_t v) {
  // As in GetDtField, any unmatched field number writes DO3.
  switch (field) {
    case dtfTH:
      f.TH = v;
      break;
    case dtfTM:
      f.TM = v;
      break;
    case dtfTS:
      f.TS = v;
      break;
    case dtfTAMPM:
      f.TAMPM = v;
      break;
    case dtfTSEP:
      f.TSEP = v;
      break;
    case dtfDD:
      f.DD = v;
      break;
    case dtfDM:
      f.DM = v;
      break;
    case dtfDY:
      f.DY = v;
      break;
    case dtfDSEP:
      f.DSEP = v;
      break;
    case dtfDO1:
      f.DO1 = v;
      break;
    case dtfDO2:
      f.DO2 = v;
      break;
    default:
      f.DO3 = v;
      break;
  }
}

}  // namespace

TPageDateTime::TPageDateTime(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services)
    : TSettingsPage(pc, "tabDT", "Date / Time", pages, services) {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);
  dtSourceGroup = new QButtonGroup(this);
  // Button id 1 is System and 0 is Custom; the source handler stores id == 1 as useSystem.
  grid->addWidget(Radio(page, dtSourceGroup, "rbDTSystem", "Use System default settings", 1), 0, 0);
  grid->addWidget(Radio(page, dtSourceGroup, "rbDTCustom", "Custom", 0), 1, 0);

  grpTime = Group(page, "Time");
  grpTime->setObjectName("grpTime");
  auto* tl = new QFormLayout(grpTime);
  grpDate = Group(page, "Date");
  grpDate->setObjectName("grpDate");
  auto* dl = new QFormLayout(grpDate);
  for (int f = 0; f < 12; ++f) {
    // Fields up to dtfTSEP go in the Time group, the rest in Date.
    const bool time = f <= dtfTSEP;
    QGroupBox* box = time ? grpTime : grpDate;
    dtCombos[f] = Combo(box, kDtCombos[f].name, DateTimeChoices(f));
    (time ? tl : dl)->addRow(kDtCombos[f].label, dtCombos[f]);
    connect(dtCombos[f], &QComboBox::currentIndexChanged, this, [this, f](int index) {
      // The list index itself is stored as the field value; index -1, an empty selection, is
      // ignored.
      if (populating_ || index < 0) return;
      SetDtField(pages_.dateTime.fmt, f, index);
      DateTimeClick();
    });
  }
  QGroupBox* order = Group(grpDate, "Order");
  auto* orl = new QVBoxLayout(order);
  dtOrderGroup = new QButtonGroup(this);
  // The button id, 0 for Date, Time and 1 for Time, Date, is stored unchanged as DT_ORDER.
  orl->addWidget(Radio(order, dtOrderGroup, "rbOrderDT", "Date, Time", 0));
  orl->addWidget(Radio(order, dtOrderGroup, "rbOrderTD", "Time, Date", 1));
  dl->addRow(order);
  edDTSep = new QLineEdit(grpDate);
  edDTSep->setObjectName("edDTSep");
  // The order separator is limited to five characters.
  edDTSep->setMaxLength(5);
  dl->addRow("Separate With:", edDTSep);

  QGroupBox* ex = Group(page, "Examples");
  auto* el = new QFormLayout(ex);
  auto example = [ex](const char* name) {
    auto* e = new QLineEdit(ex);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMinimumWidth(300);
    return e;
  };
  el->addRow("Time:", edExTime = example("edExTime"));
  el->addRow("Date:", edExDate = example("edExDate"));
  el->addRow("Date/Time:", edExDateTime = example("edExDateTime"));

  grid->addWidget(grpTime, 2, 0);
  grid->addWidget(grpDate, 2, 1);
  grid->addWidget(ex, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(2, 1);

  connect(dtSourceGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // idToggled fires for the button turned off as well; only the one turned on is stored.
    if (!on || populating_) return;
    pages_.dateTime.useSystem = id == 1;
    DateTimeClick();
  });
  connect(dtOrderGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (!on || populating_) return;
    pages_.dateTime.fmt.DT_ORDER = id;
    DateTimeClick();
  });
  connect(edDTSep, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (populating_) return;
    pages_.dateTime.fmt.setOrderSeparator(text.toStdString());
    DateTimeClick();
  });
}

void TPageDateTime::Show() {
  populating_ = true;
  const TDateTimePage& d = pages_.dateTime;
  CheckId(dtSourceGroup, d.useSystem ? 1 : 0);
  // Each field value is used directly as its list's index, the reverse of the handler's mapping.
  for (int f = 0; f < 12; ++f) SelectIndex(dtCombos[static_cast<size_t>(f)], GetDtField(d.fmt, f));
  CheckId(dtOrderGroup, d.fmt.DT_ORDER);
  edDTSep->setText(Q(d.fmt.orderSeparator()));
  populating_ = false;
  // The page ends as if its checked source button had been clicked.
  DateTimeClick();
}

void TPageDateTime::DateTimeClick() {
  const bool custom = !pages_.dateTime.useSystem;
  ui::EnableControls(grpTime, custom, false);
  ui::EnableControls(grpDate, custom, false);
  // The examples use the current time from services_, so they show real values in the chosen
  // format.
  const TDateTimeExamples e = DateTimeExamples(pages_.dateTime, services_.now());
  edExTime->setText(Q(e.time));
  edExDate->setText(Q(e.date));
  edExDateTime->setText(Q(e.dateTime));
}

}  // namespace zk::app
