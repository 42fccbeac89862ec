/*
 * Builds the Signal Appearance tab, which edits the visual values (signals) held by reference in
 * visualValues_. The list on the left chooses one signal. ShowSignal copies its LED, graph and
 * flag settings into the editors, the sample LED matrix and the sample chart, and ShowThresholds
 * rebuilds its list of marks. Editors go through cbSigEnabledClick and colour buttons through
 * SigColourClick; each writes one field and then calls both Show methods. SigAppearPop marks
 * updates made by the code, and SigAppearEd marks an edit in progress so that typed numbers are
 * left alone. A timer started by StartAnimation feeds random values to the sample matrix.
 */
#include "app/settings/page_signal_appearance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/core/settings_lists.h"
#include "app/settings/list_grid.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/control_walk.h"
#include "ui/controls/control_helpers.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/meter_setup.h"
#include "ui/dialogs/chooser.h"
#include "ui/qcolor.h"

namespace zk::app {

namespace {

// The signal list: "Led" and "Graph" badges, then the name, bold when the
// signal is enabled and grey when not.
class SignalDelegate : public QStyledItemDelegate {
 public:
  // Reads the live list, so the badges and names follow edits once the viewport is updated.
  SignalDelegate(const TVisualValueList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    // Each row is the font height plus 8 pixels, which leaves room for the 2-pixel margins around
    // the badges.
    return {QStyledItemDelegate::sizeHint(o, i).width(), o.fontMetrics.height() + 8};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    const size_t i = static_cast<size_t>(index.row());
    // Rows past the end of the list draw nothing. This covers the moment between a list change and
    // the item refill.
    if (i >= list_.size()) return;
    const TVisualValueB& v = list_[i];
    p->save();
    if (o.state & QStyle::State_Selected) p->fillRect(o.rect, o.palette.highlight());
    const QFontMetrics fm(o.font);
    int x = o.rect.left() + 2;
    auto badge = [&](const QString& text, bool on) {
      // Each badge is the text width plus 14 pixels wide. x then moves past it with a 2-pixel gap,
      // so "Graph" follows "Led" and the name follows "Graph".
      const QRect r(x, o.rect.top() + 2, fm.horizontalAdvance(text) + 14, o.rect.height() - 4);
      p->fillRect(r, on ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0));
      p->setPen(on ? QColor(Qt::black) : QColor(Qt::gray));
      p->drawRect(r.adjusted(0, 0, -1, -1));
      p->setPen(Qt::white);
      p->drawText(r, Qt::AlignCenter, text);
      x = r.right() + 1 + 2;
    };
    badge("Led", v.LedVisible != 0);
    badge("Graph", v.SigVisible != 0);
    QFont f = o.font;
    f.setBold(v.Visible != 0);
    p->setFont(f);
    // A disabled signal's name is grey whether or not it is selected. An enabled one uses the
    // palette's highlighted text when selected.
    p->setPen(v.Visible ? o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                           : QPalette::Text)
                        : QColor(Qt::gray));
    p->drawText(QRect(x + 2, o.rect.top(), o.rect.right() - x, o.rect.height()),
                Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(v.NameText()));
    p->restore();
  }

 private:
  const TVisualValueList& list_;
};

// The threshold list: a square of the mark's colour, then the text.
class MarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    p->save();
    if (o.state & QStyle::State_Selected) p->fillRect(o.rect, o.palette.highlight());
    const int h = o.rect.height();
    // The colour square is the row height less 4: a 20-pixel row gives a 16×16 square, and the
    // text starts 5 pixels after it.
    const QRect sq(o.rect.left() + 2, o.rect.top() + 2, h - 4, h - 4);
    // The colour comes from DecorationRole, which ShowThresholds sets on each item.
    p->fillRect(sq, index.data(Qt::DecorationRole).value<QColor>());
    p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    p->drawText(QRect(sq.right() + 5, o.rect.top(), o.rect.width() - h - 4, h), Qt::AlignVCenter,
                index.data(Qt::DisplayRole).toString());
    p->restore();
  }
};

}  // namespace

TPageSignalAppearance::TPageSignalAppearance(QTabWidget* pc, TSettingsPages& pages,
                                             TSettingsServices& services, TVisualValueList& meters)
    : TSettingsPage(pc, "tabSigApp", "Signal Appearance", pages, services), visualValues_(meters) {
  auto* grid = new QGridLayout(this);
  buildSignalList(grid);
  buildLedGroup(grid);
  buildThresholdGroup(grid);
  buildGraphGroup(grid);
  grid->setColumnStretch(1, 1);

  // The timer ticks every 250 ms, but only after StartAnimation has started it.
  LedTimer = new QTimer(this);
  LedTimer->setInterval(250);
  connect(LedTimer, &QTimer::timeout, this, [this] { LedTimerTimer(); });
  // random_ is a member, so the source of random numbers can be replaced. The default yields
  // values in [0, 1).
  random_ = [] { return QRandomGenerator::global()->generateDouble(); };

  // Wiring follows building because the handlers refer to the widgets built above.
  wireLists();
  wireMoveAndThresholdButtons();
  wireEditors();
}

// The signal list with "Enabled", "Up" and "Down" below it.
void TPageSignalAppearance::buildSignalList(QGridLayout* grid) {
  QWidget* page = this;
  lbSignals = new QListWidget(page);
  lbSignals->setObjectName("lbSignals");
  lbSignals->setItemDelegate(new SignalDelegate(visualValues_, lbSignals));
  lbSignals->setMinimumWidth(230);
  grid->addWidget(lbSignals, 0, 0, 3, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(cbSigEnabled = Check(page, "cbSigEnabled", "Enabled"));
  top->addStretch(1);
  top->addWidget(btnSigUp = Button(page, "btnSigUp", "Up"));
  top->addWidget(btnSigDown = Button(page, "btnSigDown", "Down"));
  grid->addLayout(top, 3, 0);
}

// "as LED": visibility, theme, grid colour, scale step, peak hold and the
// sample meter.
void TPageSignalAppearance::buildLedGroup(QGridLayout* grid) {
  QWidget* page = this;
  grpSigLed = Group(page, "as LED");
  grpSigLed->setObjectName("grpSigLed");
  auto* ll = new QGridLayout(grpSigLed);
  ll->addWidget(cbSigLedVis = Check(grpSigLed, "cbSigLedVis", "Visible"), 0, 0);
  ll->addWidget(cbLedTheme = Combo(grpSigLed, "cbLedTheme", {"Sharp", "Semi-Sharp", "Semi-Clear", "Clear"}),
                0, 1);
  ll->addWidget(new QLabel("Grid Color", grpSigLed), 0, 2);
  ll->addWidget(sbSigGutColor = ColourButton(grpSigLed, "sbSigGutColor"), 0, 3);
  ll->addWidget(new QLabel("Scale Step", grpSigLed), 0, 4);
  // The scale step starts with a maximum of 1000. ShowSignal narrows the maximum to each signal's
  // own range.
  edSigLedScale = DSpin(grpSigLed, "edSigLedScale", {0, 1000, 1}, "", 0.1);
  ll->addWidget(edSigLedScale, 0, 5);
  ll->addWidget(cbSigPeakHoldTime = Check(grpSigLed, "cbSigPeakHoldTime", "Peak Hold Time"), 1, 0);
  // The peak hold time runs from 1000 to 60000 ms and steps by a second. cbSigEnabledClick applies
  // the same bounds to typed values.
  edSigPeakHoldTime = Spin(grpSigLed, "edSigPeakHoldTime", {1000, 60000, 0}, " ms");
  edSigPeakHoldTime->setSingleStep(1000);
  ll->addWidget(edSigPeakHoldTime, 1, 1);
  ll->addWidget(lbSigPeakMin = new QLabel("Peak Min", grpSigLed), 1, 2);
  ll->addWidget(sbSigPeakMinColor = ColourButton(grpSigLed, "sbSigPeakMinColor"), 1, 3);
  ll->addWidget(lbSigPeakMax = new QLabel("Peak Max", grpSigLed), 1, 4);
  ll->addWidget(sbSigPeakMaxColor = ColourButton(grpSigLed, "sbSigPeakMaxColor"), 1, 5);
  LedMatrix1 = new ui::TLedMatrix32(grpSigLed);
  LedMatrix1->setObjectName("LedMatrix1");
  LedMatrix1->SetColor(0xFFFFFF);
  LedMatrix1->SetVertical(false);
  LedMatrix1->SetNumCells(100);
  LedMatrix1->SetValueFormat("%3.1f");
  LedMatrix1->setMinimumHeight(44);
  ll->addWidget(LedMatrix1, 2, 0, 1, 7);
  ll->setColumnStretch(6, 1);
  grid->addWidget(grpSigLed, 0, 1);
}

// "Thresholds": the marks with the value and colour of the chosen one.
void TPageSignalAppearance::buildThresholdGroup(QGridLayout* grid) {
  QWidget* page = this;
  grpSigThr = Group(page, "Thresholds");
  grpSigThr->setObjectName("grpSigThr");
  auto* tl = new QGridLayout(grpSigThr);
  lbSigThr = new QListWidget(grpSigThr);
  lbSigThr->setObjectName("lbSigThr");
  lbSigThr->setItemDelegate(new MarkDelegate(lbSigThr));
  tl->addWidget(lbSigThr, 0, 0, 4, 1);
  tl->addWidget(new QLabel("Value", grpSigThr), 0, 1);
  // The threshold value range is wide, because marks may lie anywhere on a signal's scale,
  // including below 0.
  edSigThrVal = DSpin(grpSigThr, "edSigThrVal", {-1e6, 1e6, 1}, "", 0.1);
  tl->addWidget(edSigThrVal, 0, 2);
  tl->addWidget(new QLabel("Color", grpSigThr), 1, 1);
  tl->addWidget(sbSigThrColor = ColourButton(grpSigThr, "sbSigThrColor"), 1, 2);
  tl->addWidget(btnSigAddThr = Button(grpSigThr, "btnSigAddThr", "Add"), 2, 1);
  tl->addWidget(btnSigDelThr = Button(grpSigThr, "btnSigDelThr", "Del"), 2, 2);
  tl->setColumnStretch(0, 1);
  grid->addWidget(grpSigThr, 1, 1);
}

// "as Graph": visibility, colour, line width, average and the sample chart.
void TPageSignalAppearance::buildGraphGroup(QGridLayout* grid) {
  QWidget* page = this;
  grpSigGraph = Group(page, "as Graph");
  grpSigGraph->setObjectName("grpSigGraph");
  auto* gl = new QGridLayout(grpSigGraph);
  gl->addWidget(cbSigGraphVis = Check(grpSigGraph, "cbSigGraphVis", "Visible"), 0, 0);
  gl->addWidget(new QLabel("Color", grpSigGraph), 1, 0);
  gl->addWidget(sbSigColor = ColourButton(grpSigGraph, "sbSigColor"), 1, 1);
  gl->addWidget(new QLabel("Line Width", grpSigGraph), 2, 0);
  gl->addWidget(edSigLineWidth = Spin(grpSigGraph, "edSigLineWidth", kLineWidthRange, ""), 2, 1);
  gl->addWidget(new QLabel("Average", grpSigGraph), 3, 0);
  gl->addWidget(
      cbSigAverage = Combo(grpSigGraph, "cbSigAverage", {"None", "Exponential", "Simple", "Cumulative"}), 3,
      1);
  chSig = new ui::ChartWidget(grpSigGraph);
  chSig->setObjectName("chSig");
  SetupChartLike(chSig);
  chSig->bottomAxis().setMinMax(0, 24);
  chSig->bottomAxis().setIncrement(5);
  chSig->leftAxis().setMinMax(0, 100);
  srSig = &chSig->addSeries(ui::SeriesKind::FastLine, 1);
  // The sample chart draws a fixed curve of 25 points lying between 20 and 80. It serves only to
  // preview the colour and line width.
  for (int x = 0; x <= 24; ++x) srSig->addXY(x, 50 + 30 * std::sin(x / 3.0) * std::cos(x / 7.0));
  chSig->setMinimumHeight(120);
  gl->addWidget(chSig, 0, 2, 5, 1);
  gl->setColumnStretch(2, 1);
  grid->addWidget(grpSigGraph, 2, 1, 2, 1);
}

// A click shows the signal or mark; a double click switches the signal on or off.
void TPageSignalAppearance::wireLists() {
  connect(lbSignals, &QListWidget::currentRowChanged, this, [this] {
    // Skipped while the list is refilled or a signal is moved, since those callers show the signal
    // themselves.
    if (SigAppearPop) return;
    ShowSignal();
    ShowThresholds();
  });
  connect(lbSignals, &QListWidget::itemDoubleClicked, this, [this] {
    // A double click toggles Visible directly, and ShowSignal then makes the Enabled box reflect
    // it.
    if (TVisualValueB* v = SelectedSignal()) v->Visible = v->Visible ? 0 : 1;
    lbSignals->viewport()->update();
    ShowSignal();
    ShowThresholds();
  });
  connect(lbSigThr, &QListWidget::currentRowChanged, this, [this] {
    // Choosing a mark shows its value and colour in the editors.
    if (!SigAppearPop) ShowThresholds();
  });
}

// "Up" and "Down" move the signal; "Add" and "Del" its marks.
void TPageSignalAppearance::wireMoveAndThresholdButtons() {
  auto move = [this](bool up) {
    const int row = lbSignals->currentRow();
    // MoveSignal returns the new row, or the same row when the move is not possible, such as Up on
    // the first signal.
    const int to = MoveSignal(visualValues_, row, up);
    if (to == row) return;
    // Only the two swapped items are renamed. The pop flag stops setCurrentRow from showing the
    // signal before both names are right.
    SigAppearPop = true;
    lbSignals->item(row)->setText(Q(visualValues_[size_t(row)].NameText()));
    lbSignals->item(to)->setText(Q(visualValues_[size_t(to)].NameText()));
    lbSignals->setCurrentRow(to);
    SigAppearPop = false;
    lbSignals->viewport()->update();
    ShowSignal();
    ShowThresholds();
  };
  connect(btnSigUp, &QPushButton::clicked, this, [move] { move(true); });
  connect(btnSigDown, &QPushButton::clicked, this, [move] { move(false); });
  connect(btnSigAddThr, &QPushButton::clicked, this, [this] {
    TVisualValueB* v = SelectedSignal();
    if (!v) return;
    // When AddThreshold refuses, the signal already holds the most marks it can, and the user is
    // told so.
    if (!AddThreshold(*v)) {
      services_.ShowMessage(MaxThresholdsMessage());
      return;
    }
    // The new item is appended and selected; ShowThresholds then fills in its text, owner and
    // colour.
    lbSigThr->addItem(QString::asprintf("%3.1f", v->MinValue));
    lbSigThr->setCurrentRow(lbSigThr->count() - 1);
    ShowThresholds();
  });
  connect(btnSigDelThr, &QPushButton::clicked, this, [this] {
    TVisualValueB* v = SelectedSignal();
    if (!v || lbSigThr->currentRow() < 0) return;
    DeleteThreshold(*v, lbSigThr->currentRow());
    SigAppearPop = true;
    // Clearing forces ShowThresholds to rebuild the list, since the marks after the deleted one
    // have moved up. The flag hides the clear from the row-change handler.
    lbSigThr->clear();
    SigAppearPop = false;
    ShowThresholds();
  });
}

// The editing controls write their own field only.
void TPageSignalAppearance::wireEditors() {
  // Every editor funnels into cbSigEnabledClick with itself as the sender. The spin boxes use
  // textChanged, so text is applied as it is typed, before it is committed.
  for (QCheckBox* b : {cbSigEnabled, cbSigLedVis, cbSigGraphVis, cbSigPeakHoldTime})
    connect(b, &QCheckBox::toggled, this, [this, b] { cbSigEnabledClick(b); });
  for (QComboBox* c : {cbLedTheme, cbSigAverage})
    connect(c, &QComboBox::currentIndexChanged, this, [this, c] { cbSigEnabledClick(c); });
  for (QSpinBox* e : {edSigPeakHoldTime, edSigLineWidth})
    connect(e, &QSpinBox::textChanged, this, [this, e] { cbSigEnabledClick(e); });
  for (QDoubleSpinBox* e : {edSigLedScale, edSigThrVal})
    connect(e, &QDoubleSpinBox::textChanged, this, [this, e] { cbSigEnabledClick(e); });
}

TVisualValueB* TPageSignalAppearance::SelectedSignal() {
  const int row = lbSignals->currentRow();
  // Returns null when nothing is selected, as with an empty list, so every caller checks it.
  return row >= 0 && size_t(row) < visualValues_.size() ? &visualValues_[size_t(row)] : nullptr;
}

void TPageSignalAppearance::Show() {
  // The refill runs with the pop flag raised, so adding items and selecting row 0 do not fire the
  // row handlers. The signal is then shown once, explicitly.
  SigAppearPop = true;
  lbSignals->clear();
  lbSigThr->clear();
  for (const auto& v : visualValues_) lbSignals->addItem(Q(v.NameText()));
  if (!visualValues_.empty()) lbSignals->setCurrentRow(0);
  SigAppearPop = false;
  ShowSignal();
  ShowThresholds();
}

void TPageSignalAppearance::ShowSignal() {
  TVisualValueB* v = SelectedSignal();
  if (!v) return;
  SigAppearPop = true;
  cbSigEnabled->setChecked(v->Visible);
  for (QGroupBox* g : {grpSigLed, grpSigThr, grpSigGraph}) ui::EnableControls(g, v->Visible != 0, false);
  // The lists stay usable on a disabled signal.
  lbSigThr->setEnabled(true);
  cbSigLedVis->setChecked(v->LedVisible);
  // LedTheme values above 3 fall back to index 0, because the combo offers only four themes.
  cbLedTheme->setCurrentIndex(static_cast<int>(v->LedTheme) <= 3 ? static_cast<int>(v->LedTheme) : 0);
  ui::ApplyVisualValue(*LedMatrix1, *v);
  LedMatrix1->SetUnits(Q(v->UnitsText()));
  // Flag 2 is peak hold, the same bit cbSigPeakHoldTime writes. Flag 4 allows individual peak
  // colours, and flags 8 and 16 then switch on the min and max colour.
  LedMatrix1->SetPeakHoldCalc(v->HasFlags(2));
  LedMatrix1->SetPeakHoldTime(v->PeakHoldTime);
  const bool own = v->HasFlags(4);
  LedMatrix1->SetIndividualPeakMinColor(own && v->HasFlags(8));
  LedMatrix1->SetIndividualPeakMaxColor(own && v->HasFlags(16));
  // The peak colour buttons and their labels are shown only when flag 4 is set.
  for (QWidget* w :
       std::initializer_list<QWidget*>{sbSigPeakMinColor, sbSigPeakMaxColor, lbSigPeakMin, lbSigPeakMax})
    w->setVisible(own);
  // Each colour button gets a click handler bound to itself, so SigColourClick knows which field
  // to change.
  auto colourClick = [this](QToolButton* b) { return [this, b] { SigColourClick(b); }; };
  ui::SetButtonColor(sbSigGutColor, v->LedGutColor, colourClick(sbSigGutColor));
  ui::SetButtonColor(sbSigPeakMinColor, v->PeakMinColor, colourClick(sbSigPeakMinColor));
  ui::SetButtonColor(sbSigPeakMaxColor, v->PeakMaxColor, colourClick(sbSigPeakMaxColor));
  cbSigGraphVis->setChecked(v->SigVisible);
  ui::SetButtonColor(sbSigColor, v->Color, colourClick(sbSigColor));
  srSig->setColor(ui::ToQColor(v->Color));
  // The sample chart takes the background, axis and grid colours from the Visuals page's current
  // colours, and the line width from the signal.
  ui::SetChartElementColor(*chSig, 0, static_cast<int>(pages_.visuals.colours[ccBackground]));
  ui::SetChartElementColor(*chSig, 1, static_cast<int>(pages_.visuals.colours[ccAxis]));
  ui::SetChartElementColor(*chSig, 2, static_cast<int>(pages_.visuals.colours[ccGrid]));
  ui::SetChartElementColor(*chSig, 4, v->LineWidth);
  // While an edit is in progress, the spin boxes keep what the user is typing; rewriting them
  // would replace partly typed text.
  if (!SigAppearEd) {
    // A step spans at most the range, which may lie below 0 (a loudness).
    edSigLedScale->setMaximum(std::max(0.0, v->MaxValue - v->MinValue));
    edSigLedScale->setValue(v->ScaleStep);
    edSigLineWidth->setValue(v->LineWidth);
    edSigPeakHoldTime->setValue(v->PeakHoldTime);
  }
  cbSigPeakHoldTime->setChecked(v->HasFlags(2));
  // An out-of-range average leaves the combo with no selection (-1), which cbSigEnabledClick then
  // refuses to store.
  cbSigAverage->setCurrentIndex(v->SigAverage >= 0 && v->SigAverage <= 3 ? v->SigAverage : -1);
  SigAppearPop = false;
  LedMatrix1->SetLightOnlyValue(v->ID == 116);
  chSig->invalidate();
}

void TPageSignalAppearance::ShowThresholds() {
  // Both buttons are disabled first, so they stay off when no signal is selected.
  btnSigAddThr->setEnabled(false);
  btnSigDelThr->setEnabled(false);
  TVisualValueB* v = SelectedSignal();
  if (!v) return;
  btnSigAddThr->setEnabled(true);
  btnSigDelThr->setEnabled(true);
  const size_t n = v->Marks();
  // Only the first Marks() entries of the mark arrays are in use. They go to the sample matrix as
  // matching value and colour lists.
  LedMatrix1->SetColorsAt(std::vector<double>(v->ValMark.begin(), v->ValMark.begin() + long(n)),
                          std::vector<TColor>(v->ColMark.begin(), v->ColMark.begin() + long(n)));
  const bool was = SigAppearPop;
  SigAppearPop = true;
  const QVariant owner = QVariant::fromValue(static_cast<int>(v->ID));
  // The list is kept when its first item belongs to this signal and the count matches, so the
  // selected mark survives editing. Otherwise it is rebuilt with empty items that the loop fills.
  // Switching signals, for example, changes the owner ID and forces a rebuild.
  const bool same = lbSigThr->count() > 0 && lbSigThr->item(0)->data(Qt::UserRole) == owner &&
                    lbSigThr->count() == static_cast<int>(n);
  const std::string units = v->UnitsText();
  if (!same) {
    lbSigThr->clear();
    for (size_t i = 0; i < n; ++i) lbSigThr->addItem(QString());
  }
  for (size_t i = 0; i < n; ++i) {
    QListWidgetItem* it = lbSigThr->item(int(i));
    it->setText(Q(ThresholdText(v->ValMark[i], units)));
    it->setData(Qt::UserRole, owner);
    it->setData(Qt::DecorationRole, ui::ToQColor(v->ColMark[i]));
  }
  SigAppearPop = was;
  // The value and colour editors are enabled only while a mark in range is selected.
  const int mark = lbSigThr->currentRow();
  const bool selected = mark >= 0 && size_t(mark) < n;
  edSigThrVal->setEnabled(selected);
  sbSigThrColor->setEnabled(selected);
  if (selected) {
    if (!SigAppearEd) {
      SigAppearPop = true;
      edSigThrVal->setValue(v->ValMark[size_t(mark)]);
      SigAppearPop = was;
    }
    ui::SetButtonColor(sbSigThrColor, v->ColMark[size_t(mark)], [this] { SigColourClick(sbSigThrColor); });
  }
}

void TPageSignalAppearance::cbSigEnabledClick(QObject* sender) {
  // Changes made by the Show methods, or during a page fill, are ignored.
  if (SigAppearPop || populating_) return;
  TVisualValueB* v = SelectedSignal();
  // SigAppearEd stays set through the refresh below, so ShowSignal and ShowThresholds do not
  // overwrite the spin box being typed in.
  SigAppearEd = true;
  if (v) {
    // Numbers are parsed from the visible text using DecimalSeparator. Text that does not parse
    // leaves the field unchanged.
    const char sep = DecimalSeparator();
    if (sender == cbSigEnabled)
      v->Visible = cbSigEnabled->isChecked();
    else if (sender == cbSigLedVis)
      v->LedVisible = cbSigLedVis->isChecked();
    else if (sender == cbSigGraphVis)
      v->SigVisible = cbSigGraphVis->isChecked();
    else if (sender == cbLedTheme && cbLedTheme->currentIndex() >= 0)
      v->LedTheme = static_cast<TLedTheme>(cbLedTheme->currentIndex());
    else if (sender == cbSigAverage && cbSigAverage->currentIndex() >= 0)
      v->SigAverage = cbSigAverage->currentIndex();
    else if (sender == cbSigPeakHoldTime)
      v->Flags = cbSigPeakHoldTime->isChecked() ? (v->Flags | 2u) : (v->Flags & ~2u);
    else if (sender == edSigLineWidth) {
      if (auto n = ReadTypedNumber(edSigLineWidth->cleanText().toStdString(), sep))
        v->LineWidth = static_cast<int32_t>(EditValue(kLineWidthRange, *n));
    } else if (sender == edSigPeakHoldTime) {
      if (auto n = ReadTypedNumber(edSigPeakHoldTime->cleanText().toStdString(), sep))
        v->PeakHoldTime = static_cast<int32_t>(EditValue({1000, 60000, 0}, *n));
    } else if (sender == edSigLedScale) {
      if (auto n = ReadTypedNumber(edSigLedScale->cleanText().toStdString(), sep)) v->ScaleStep = *n;
    } else if (sender == edSigThrVal) {
      const int mark = lbSigThr->currentRow();
      // A mark value is written only when the selected mark is within the signal's marks.
      if (auto n = ReadTypedNumber(edSigThrVal->cleanText().toStdString(), sep);
          n && mark >= 0 && size_t(mark) < v->Marks())
        v->ValMark[size_t(mark)] = *n;
    }
  }
  lbSignals->viewport()->update();
  ShowSignal();
  ShowThresholds();
  SigAppearEd = false;
}

void TPageSignalAppearance::SigColourClick(QToolButton* b) {
  if (SigAppearPop) return;
  TVisualValueB* v = SelectedSignal();
  if (!v) return;
  // Each button maps to one colour field. The threshold button maps only when a mark in range is
  // selected; otherwise nothing happens.
  TColor* field = nullptr;
  const int mark = lbSigThr->currentRow();
  if (b == sbSigColor)
    field = &v->Color;
  else if (b == sbSigGutColor)
    field = &v->LedGutColor;
  else if (b == sbSigPeakMinColor)
    field = &v->PeakMinColor;
  else if (b == sbSigPeakMaxColor)
    field = &v->PeakMaxColor;
  else if (b == sbSigThrColor && mark >= 0 && size_t(mark) < v->Marks())
    field = &v->ColMark[size_t(mark)];
  if (!field) return;
  // A cancelled colour dialog leaves the field as it was, but the views are still refreshed.
  if (const auto chosen = services_.chooser->ChooseColor(this, *field)) *field = *chosen;
  SigAppearEd = true;
  lbSignals->viewport()->update();
  ShowSignal();
  ShowThresholds();
  SigAppearEd = false;
}

void TPageSignalAppearance::LedTimerTimer() {
  ui::TLedMatrix32& m = *LedMatrix1;
  // The value is drawn uniformly between the matrix's Min and Max.
  const double value = m.Min() + random_() * (m.Max() - m.Min());
  // cell is 1/VPP, or 0 when VPP is not positive. steps() yields 2, 3 or 4, so with VPP 2 the
  // peaks sit 1.0 to 2.0 on either side of the value.
  const double cell = m.VPP() > 0 ? 1.0 / m.VPP() : 0;
  auto steps = [this] { return 2 + std::min(2, static_cast<int>(random_() * 3)); };
  m.SetValue(value);
  m.SetPeakMin(value - cell * steps());
  m.SetPeakMax(value + cell * steps());
}

void TPageSignalAppearance::StartAnimation() { LedTimer->start(); }

}  // namespace zk::app
