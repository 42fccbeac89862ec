/*
 * Builds the antenna profile settings page, plus the calibration group on a separate parent; both
 * work on the shared antenna manager. The profile list selects the antenna that the name, type,
 * flat factor, point grid and chart edit in place. FillProfileLists, ShowProfile and
 * FillFactorPoints refill the widgets from widest to narrowest scope. Each one raises popap, so
 * the change signals fired by its own refill do not write back into the antenna. The calibration
 * combo stores a profile ID. Populate and Collect move that ID, the attenuator and the cable loss
 * between the page and the settings.
 */
#include "app/settings/page_antenna_profiles.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/core/settings_lists.h"
#include "app/settings/list_grid.h"
#include "ui/chart/chart_widget.h"
#include "ui/control_walk.h"
#include "ui/dialogs/chooser.h"

namespace zk::app {

namespace {

QToolButton* ImageButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* b = ui::MakeNamed<QToolButton>(parent, name);
  b->setText(text);
  b->setToolTip(tip);
  return b;
}

// The factor grid: the cells hold the typed numbers; the units are shown
// beside them, not edited.
class FactorGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Only the painted text gets the unit. The item's text, which the itemChanged handler parses,
  // stays the bare number.
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    if (i.column() == 1) o->text += " MHz";
    if (i.column() == 2) o->text += " dB/m";
  }
};

// Returns the chart and hands out its one series and cursor through the reference parameters. The
// x axis spans 64 to 108 MHz in steps of 8, and the cursor starts at 98 MHz.
ui::ChartWidget* FactorChart(QWidget* parent, const char* name, ui::ChartSeries*& series,
                             ui::CursorTool*& cursor) {
  auto* c = new ui::ChartWidget(parent);
  c->setObjectName(name);
  SetupChartLike(c);
  c->bottomAxis().setMinMax(64, 108);
  c->bottomAxis().setIncrement(8);
  // Room above the plot for the cursor readout.
  c->setChartMargins(c->chartMargins() + QMargins(0, 20, 0, 0));
  series = &c->addSeries(ui::SeriesKind::FastLine, 1);
  series->setColor(Qt::red);
  cursor = &c->addCursor();
  cursor->setStyle(ui::CursorTool::Vertical);
  cursor->setPen(QPen(Qt::black, 1));
  cursor->setPosition(98, 0);
  c->setMinimumHeight(140);
  return c;
}

void ShowCurve(ui::ChartWidget& chart, ui::ChartSeries& s, const TAntenna& a) {
  s.clear();
  double lo = 1e9, hi = -1e9;
  for (const auto& p : ProfileCurve(a)) {
    s.addXY(p.mhz, p.db);
    lo = std::min(lo, p.db);
    hi = std::max(hi, p.db);
  }
  chart.leftAxis().setMinMax(std::floor(lo) - 2, std::ceil(hi) + 2);
  chart.invalidate();
}

}  // namespace

// The calibration group is built on calibrationParent, so it can sit on another page while sharing
// this page's state. Every edit handler below checks popap, so only user edits change the antenna.
TPageAntennaProfiles::TPageAntennaProfiles(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services,
                                           TAntennaManager& profiles, QWidget* calibrationParent)
    : TSettingsPage(pc, "tabAntProfiles", "Antenna Profiles", pages, services), antMgr_(profiles) {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);
  lbProfiles = new QListWidget(page);
  lbProfiles->setObjectName("lbProfiles");
  lbProfiles->setMaximumWidth(220);
  grid->addWidget(lbProfiles, 0, 0);
  auto* lb = new QHBoxLayout;
  lb->addWidget(btnAddProfile = ImageButton(page, "btnAddProfile", "+", "Add Profile"));
  lb->addWidget(btnDelProfile = ImageButton(page, "btnDelProfile", "\u2715", "Delete Profile"));
  lb->addWidget(btnUpProfile = ImageButton(page, "btnUpProfile", "\u25B2", "Move Up"));
  lb->addWidget(btnDownProfile = ImageButton(page, "btnDownProfile", "\u25BC", "Move Down"));
  lb->addStretch(1);
  grid->addLayout(lb, 1, 0);

  grpProfile = Group(page, "Antenna Profile");
  grpProfile->setObjectName("grpProfile");
  auto* gl = new QGridLayout(grpProfile);
  gl->addWidget(new QLabel("Name", grpProfile), 0, 0);
  edProfileName = new QLineEdit(grpProfile);
  edProfileName->setObjectName("edProfileName");
  gl->addWidget(edProfileName, 0, 1, 1, 2);
  gl->addWidget(cbProfileType = Combo(grpProfile, "cbProfileType", {"Flat Factor", "Factor by Frequency"}), 1,
                0, 1, 2);
  edFactor = DSpin(grpProfile, "edFactor", {-120, 120, 3}, " dB/m", 0.001);
  gl->addWidget(edFactor, 1, 2);
  ngFactor = Grid(grpProfile, "ngFactor", {"No", "Frequency", "Factor"}, {kIconDelete}, false);
  ngFactor->setColumnWidth(1, 90);
  ngFactor->setColumnWidth(2, 90);
  ngFactor->setFixedWidth(34 + 90 + 90 + 22 + 4);
  ngFactor->setItemDelegate(new FactorGridDelegate(ngFactor));
  gl->addWidget(ngFactor, 2, 0, 1, 3);
  auto* fb = new QHBoxLayout;
  fb->addWidget(btnAddFactor = Button(grpProfile, "btnAddFactor", "Add"));
  fb->addWidget(btnClearFactor = Button(grpProfile, "btnClearFactor", "Clear"));
  fb->addStretch(1);
  fb->addWidget(btnImportFactor = Button(grpProfile, "btnImportFactor", "Import"));
  fb->addWidget(btnExportFactor = Button(grpProfile, "btnExportFactor", "Export"));
  gl->addLayout(fb, 3, 0, 1, 4);
  chFactor = FactorChart(grpProfile, "chFactor", srFactor, ctFactorFreq);
  gl->addWidget(chFactor, 0, 3, 3, 1);
  gl->setColumnStretch(3, 1);
  grid->addWidget(grpProfile, 0, 1, 2, 1);
  grid->setColumnStretch(1, 1);

  // Refills done in code raise popap, so only a user's change of selection shows the profile from
  // here.
  connect(lbProfiles, &QListWidget::currentRowChanged, this, [this] {
    if (!popap) ShowProfile();
  });
  connect(btnAddProfile, &QToolButton::clicked, this, [this] {
    TAntenna* a = antMgr_.AddAntenna();
    // popap stays raised while the new item is appended and selected, so ShowProfile does not run
    // here. FillProfileLists then refills both lists, keeps the new profile selected by its ID and
    // shows it.
    popap = true;
    lbProfiles->addItem(Q(a->Name));
    lbProfiles->setCurrentRow(lbProfiles->count() - 1);
    popap = false;
    FillProfileLists();
  });
  connect(btnDelProfile, &QToolButton::clicked, this, [this] {
    TAntenna* a = SelectedProfile();
    // Nothing happens without a selection or when the user answers no.
    if (!a || !services_.AskYesNo(
                  "Are You Sure?\nFunctions linked to non-existent Antenna Profile will be suppressed "
                  "without notice!"))
      return;
    antMgr_.RemoveAntenna(a);
    FillProfileLists();
  });
  // MoveProfile returns the row the profile went to; the same row means it could not move, for
  // example up from row 0. The two swapped items are renamed in place and the selection follows
  // the moved profile.
  auto move = [this](bool up) {
    const int row = lbProfiles->currentRow();
    const int to = MoveProfile(antMgr_, row, up);
    if (to == row) return;
    popap = true;
    lbProfiles->item(row)->setText(Q(antMgr_.GetAntenna(row)->Name));
    lbProfiles->item(to)->setText(Q(antMgr_.GetAntenna(to)->Name));
    lbProfiles->setCurrentRow(to);
    popap = false;
    FillProfileLists();
  };
  connect(btnUpProfile, &QToolButton::clicked, this, [move] { move(true); });
  connect(btnDownProfile, &QToolButton::clicked, this, [move] { move(false); });
  // Renames the profile and its list item with each keystroke.
  connect(edProfileName, &QLineEdit::textChanged, this, [this](const QString& t) {
    TAntenna* a = SelectedProfile();
    if (popap || !a) return;
    a->Name = t.toStdString();
    lbProfiles->currentItem()->setText(t);
  });
  connect(cbProfileType, &QComboBox::currentIndexChanged, this, [this](int i) {
    TAntenna* a = SelectedProfile();
    if (popap || !a) return;
    // Index 0 is Flat Factor. ShowProfile then swaps the flat factor box for the point grid and
    // its buttons, or back.
    a->isFlat = i == 0;
    ShowProfile();
  });
  connect(edFactor, &QDoubleSpinBox::textChanged, this, [this] {
    TAntenna* a = SelectedProfile();
    if (popap || !a) return;
    // Parses the clean text with the program's decimal separator. Text that does not parse leaves
    // FlatFactor unchanged, but the chart is redrawn anyway.
    if (auto v = ReadTypedNumber(edFactor->cleanText().toStdString(), DecimalSeparator()))
      a->FlatFactor = EditValue({-120, 120, 3}, *v);
    FillFactorPoints();
  });
  connect(ngFactor, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    TAntenna* a = SelectedProfile();
    if (popap || !a) return;
    TFactorPoint* p = a->GetFactorPoint(it->row());
    if (!p) return;
    const std::string text = it->text().toStdString();
    if (it->column() == 1)
      p->Freq = FactorCellFreq(text, DecimalSeparator());
    else if (it->column() == 2)
      p->Factor = FactorCellFactor(text, DecimalSeparator());
    // After the edit is written to that row's point, the points are re-sorted by frequency, so the
    // edited row can move.
    a->SortPointsByFreq();
    // The refill is deferred with a zero-time timer. Clearing the grid inside its own itemChanged
    // would delete the item whose signal is still being delivered.
    QTimer::singleShot(0, this, [this] { FillFactorPoints(); });
  });
  connect(ngFactor, &QTableWidget::cellClicked, this, [this](int row, int column) {
    TAntenna* a = SelectedProfile();
    // Only cells in the delete-tagged column remove their row's point.
    if (!a || ColumnTag(ngFactor, column) != kIconDelete) return;
    if (TFactorPoint* p = a->GetFactorPoint(row)) a->RemovePoint(p);
    FillFactorPoints();
  });
  connect(btnAddFactor, &QPushButton::clicked, this, [this] {
    // A new point starts at 87000, shown in the grid as 87.00 MHz, with factor 0.
    if (TAntenna* a = SelectedProfile()) a->AddPoint(87000, 0);
    FillFactorPoints();
  });
  connect(btnClearFactor, &QPushButton::clicked, this, [this] {
    if (TAntenna* a = SelectedProfile()) a->Clear();
    FillFactorPoints();
  });
  connect(btnImportFactor, &QPushButton::clicked, this, [this] { ImportProfile(); });
  connect(btnExportFactor, &QPushButton::clicked, this, [this] { ExportProfile(); });
  connect(chFactor, &ui::ChartWidget::afterDraw, this,
          [this](QPainter& p, chart::ICanvas&) { DrawFactorReadout(p, false); });
  connect(ctFactorFreq, &ui::CursorTool::changed, this, [this] { chFactor->invalidate(); });
  BuildCalibration(calibrationParent);
}

void TPageAntennaProfiles::BuildCalibration(QWidget* parent) {
  QGroupBox* box = grpCalibration = Group(parent, "Antenna Calibration");
  box->setObjectName("grpCalibration");
  auto* l = new QGridLayout(box);
  l->addWidget(new QLabel("Antenna Profile", box), 0, 0);
  l->addWidget(cbProfile = Combo(box, "cbProfile", {"None"}), 0, 1);
  cbProfile->setMinimumWidth(160);
  l->addWidget(new QLabel("External Attenuator", box), 1, 0);
  l->addWidget(edExtAtt = DSpin(box, "edExtAtt", {-120, 120, 2}, " dB", 0.1), 1, 1);
  l->addWidget(new QLabel("Cable Loss", box), 2, 0);
  l->addWidget(edCableLoss = DSpin(box, "edCableLoss", {-120, 120, 2}, " dB", 0.1), 2, 1);
  chFactor1 = FactorChart(box, "chFactor1", srFactor1, ctFactorFreq1);
  chFactor1->setMinimumHeight(110);
  chFactor1->setVisible(false);
  l->addWidget(chFactor1, 0, 2, 4, 1);
  l->setColumnStretch(2, 1);
  l->setRowStretch(3, 1);

  connect(cbProfile, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (popap) return;
    const auto ids = CalibrationEntries(antMgr_);
    // CalibrationEntries maps the combo index to a profile ID. An index outside its entries stores
    // 0, which means no calibration profile.
    calibrationID_ = i >= 0 && size_t(i) < ids.size() ? ids[size_t(i)] : 0;
    ShowProfile();
  });
  connect(edExtAtt, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    // populating_ keeps Populate's own setValue calls from counting as edits.
    if (!populating_) extAtt_ = v;
  });
  connect(edCableLoss, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (!populating_) cableLoss_ = v;
  });
  connect(chFactor1, &ui::ChartWidget::afterDraw, this,
          [this](QPainter& p, chart::ICanvas&) { DrawFactorReadout(p, true); });
  connect(ctFactorFreq1, &ui::CursorTool::changed, this, [this] { chFactor1->invalidate(); });
}

// Only stores the values. The combo selection follows calibrationID_ the next time
// FillProfileLists runs, which Show does.
void TPageAntennaProfiles::Populate(const TConfigData& c) {
  calibrationID_ = c.CurrentAntennaProfileID;
  extAtt_ = c.ExternalAttenuator;
  cableLoss_ = c.CableLoss;
  populating_ = true;
  edExtAtt->setValue(extAtt_);
  edCableLoss->setValue(cableLoss_);
  populating_ = false;
}

void TPageAntennaProfiles::Collect(TConfigData& c) const {
  // The stored ID is passed through CalibrationProfileID against the current manager rather than
  // copied as it is.
  c.CurrentAntennaProfileID = CalibrationProfileID(antMgr_, calibrationID_);
  c.ExternalAttenuator = extAtt_;
  c.CableLoss = cableLoss_;
}

void TPageAntennaProfiles::Show() { FillProfileLists(); }

void TPageAntennaProfiles::SetEditButtonImages(const ui::ImageList* list) {
  editImages_ = list;
  FillFactorPoints();
}

TAntenna* TPageAntennaProfiles::SelectedProfile() const {
  // The list rows match the manager's order one to one, which FillProfileLists and the move
  // handler keep.
  return antMgr_.GetAntenna(lbProfiles->currentRow());
}

TAntenna* TPageAntennaProfiles::CalibrationProfile() const {
  // An ID of 0 or below means no calibration profile, without a lookup.
  return calibrationID_ > 0 ? antMgr_.GetAntennaByID(calibrationID_) : nullptr;
}

void TPageAntennaProfiles::FillProfileLists() {
  popap = true;
  const TAntenna* sel = SelectedProfile();
  // The selection is remembered by ID before clearing, so the refill can select the same profile
  // again after rows moved or were removed.
  const int32_t selID = sel ? sel->ID() : -1;
  lbProfiles->clear();
  for (int i = 0; i < antMgr_.Count(); ++i) lbProfiles->addItem(Q(antMgr_.GetAntenna(i)->Name));
  lbProfiles->setCurrentRow(ProfileRowAfterRefill(antMgr_, selID));
  cbProfile->clear();
  cbProfile->addItem("None");
  for (int i = 0; i < antMgr_.Count(); ++i) cbProfile->addItem(Q(antMgr_.GetAntenna(i)->Name));
  const int cal = CalibrationIndex(antMgr_, calibrationID_);
  cbProfile->setCurrentIndex(cal);
  // Index 0 is None. When it is chosen, the stored ID is cleared too, so the ID always agrees with
  // the combo.
  if (cal == 0) calibrationID_ = 0;
  popap = false;
  ShowProfile();
}

void TPageAntennaProfiles::ShowProfile() {
  popap = true;
  TAntenna* a = SelectedProfile();
  ui::EnableControls(grpProfile, a != nullptr, false);
  // Without a selection the controls are disabled and flat counts as true, so the flat factor box
  // is the one shown.
  const bool flat = !a || a->isFlat;
  edFactor->setVisible(flat);
  for (QWidget* w : std::initializer_list<QWidget*>{ngFactor, btnAddFactor, btnClearFactor})
    w->setVisible(!flat);
  btnExportFactor->setEnabled(a && !a->isFlat);
  // Importing makes a new profile, so it needs none selected: with no
  // profiles at all it is the way to get the first one from a file.
  btnImportFactor->setEnabled(true);
  cbProfileType->setCurrentIndex(flat ? 0 : 1);
  edProfileName->setText(a ? Q(a->Name) : QString());
  edFactor->setValue(a ? a->FlatFactor : 0);
  popap = false;
  FillFactorPoints();
}

void TPageAntennaProfiles::FillFactorPoints() {
  // popap is saved and restored rather than cleared, because ShowProfile and the handlers call
  // this while the flag may already be raised. Setting the cells here would otherwise fire
  // itemChanged writes.
  const bool was = popap;
  popap = true;
  const TAntenna* a = SelectedProfile();
  srFactor->clear();
  ngFactor->setRowCount(0);
  if (a) {
    ShowCurve(*chFactor, *srFactor, *a);
    if (!a->isFlat) {
      ngFactor->setRowCount(a->PointCount());
      for (int i = 0; i < a->PointCount(); ++i) {
        const TFactorPoint* p = a->GetFactorPoint(i);
        ngFactor->setItem(i, 0, ReadOnly(QString::number(i + 1)));
        // Frequencies and factors are kept in thousandths and shown with two decimals: a stored
        // 87000 shows as 87.00.
        ngFactor->setItem(i, 1, new QTableWidgetItem(QString::asprintf("%.2f", p->Freq / 1000.0)));
        ngFactor->setItem(i, 2, new QTableWidgetItem(QString::asprintf("%.2f", p->Factor / 1000.0)));
        AddIconCells(ngFactor, i, 3, editImages_);
      }
    }
  }
  chFactor->invalidate();
  const TAntenna* cal = CalibrationProfile();
  // The calibration chart is shown only while the calibration ID resolves to a profile.
  chFactor1->setVisible(cal != nullptr);
  srFactor1->clear();
  if (cal) ShowCurve(*chFactor1, *srFactor1, *cal);
  popap = was;
}

void TPageAntennaProfiles::DrawFactorReadout(QPainter& painter, bool calibration) {
  const TAntenna* a = calibration ? CalibrationProfile() : SelectedProfile();
  if (!a) return;
  const double mhz = (calibration ? ctFactorFreq1 : ctFactorFreq)->xValue();
  // A flat profile shows its factor directly. Otherwise the cursor's MHz are converted to
  // thousandths for CalcRFStrength, so 98.1 asks for 98100. The result is cut to three decimals,
  // for example 1.23456 becomes 1.234.
  const double db = a->isFlat
                        ? a->FlatFactor
                        : std::trunc(a->CalcRFStrength(static_cast<int32_t>(mhz * 1000.0)) * 1000.0) / 1000.0;
  painter.save();
  painter.setPen(Qt::black);
  painter.drawText(QPoint(4, 12), Q(FactorReadout(mhz, db)));
  painter.restore();
}

void TPageAntennaProfiles::ImportProfile() {
  const auto file =
      services_.chooser->ChooseOpenFile(this, "Import Antenna Profile", "CSV-Comma Delimited|*.csv|");
  if (!file) return;
  const auto result = ImportAntennaCSVFile(antMgr_, file->toStdString());
  if (!result.ok()) {
    services_.ShowError(kIncompatibleFileFormat);
    return;
  }
  // After a successful import the lists are refilled first. Then the imported profile is selected
  // by pointer with popap raised, and shown once.
  FillProfileLists();
  popap = true;
  for (int i = 0; i < antMgr_.Count(); ++i)
    if (antMgr_.GetAntenna(i) == result.antenna) lbProfiles->setCurrentRow(i);
  popap = false;
  ShowProfile();
}

void TPageAntennaProfiles::ExportProfile() {
  const TAntenna* a = SelectedProfile();
  if (!a) return;
  const auto file = services_.chooser->ChooseSaveFile(this, "Export Antenna Profile",
                                                      "CSV-Comma Delimited|*.csv|", Q(a->Name + ".csv"));
  if (!file) return;
  const auto result = ExportAntennaCSVFile(*a, file->toStdString(), DecimalSeparator());
  // A failed write is reported with its error. A cancelled file dialog returned earlier, so
  // nothing is reported for it.
  if (!result.ok) services_.FileFailure(result.error);
}

}  // namespace zk::app
