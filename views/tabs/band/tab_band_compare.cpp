/*
 * Compares band scans loaded from .bnd files on one chart. Each file becomes a Band that holds the
 * loaded file, a row in the band list and two area series, one raw and one smoothed. AddFiles
 * loads through loadInto, which reuses the band whose file name matches. ShowBandInfo fills the
 * band info form, the scan description table and the peak finder whose balloons beforeDraw places.
 * CheckZoom is the common refresh: it picks which series are drawn and how they fill, refits the
 * axes under Auto Fit and pulls the MKR and REF lines back into view. The populating_ flag mutes
 * handlers while the code changes items or controls itself.
 */
#include "views/tabs/band/tab_band_compare.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <random>
#include <tuple>

#include "core/colors.h"
#include "data/chart/balloon_place.h"
#include "data/gps/gps_message.h"
#include "data/settings/config_data.h"
#include "data/signal/signal.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/band_chart.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/control_helpers.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"
#include "ui/image_list.h"
#include "ui/qcolor.h"
#include "views/tabs/band/band_info_form.h"
#include "views/tabs/band/band_names.h"
#include "views/tabs/band/band_rules.h"
#include "views/tabs/band/band_widgets.h"
#include "views/tabs/common/chart_logo.h"
#include "views/tabs/common/dotted_splitter.h"
#include "views/tabs/common/legend_rows.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

namespace {

// Infinite starting bounds for the extremes box.
constexpr double kInf = std::numeric_limits<double>::infinity();

// CheckZoom folds points into this box with std::min and std::max. With no finite point the box
// stays infinite, and BandExtremesZoom decides what that gives.
TMinMaxRect resetExtremes() { return {kInf, -kInf, kInf, -kInf}; }

// The level of a curve at x, on the line between its neighbours.
std::optional<double> curveLevelAt(const ui::ChartSeries& s, double x) {
  // The first segment whose ends bracket x is used, scanning from the start. With fewer than two
  // points, or x outside every segment, there is no level.
  const auto& xs = s.xs();
  const auto& ys = s.ys();
  for (size_t i = 1; i < xs.size(); ++i) {
    if (xs[i - 1] <= x && x <= xs[i]) {
      const double dx = xs[i] - xs[i - 1];
      // Example: xs {100, 102}, ys {40, 50}, x = 101 gives 40 + 10 * 1 / 2 = 45. Two equal xs take
      // the right-hand level and avoid dividing by zero.
      const double y = dx == 0 ? ys[i] : ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / dx;
      // A NaN or infinite level in the data counts as no level, so no MKR reading is drawn from
      // it.
      if (std::isfinite(y)) return y;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Column 1 is filled with the band's colour; even rows are tinted. A name
// wider than its room shows the part that tells it from the other bands'.
class BandItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Each name cell gets its shortened text here. The shortening looks at every sibling name, so
  // every row is measured each time one cell is styled.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Only column 0 holds names. Column 1 is painted as a colour block in paint.
    if (index.column() != 0 || !index.model()) return;
    const QWidget* view = option->widget;
    // Falls back to the application style when the option carries no widget.
    const QStyle* style = view ? view->style() : QApplication::style();
    // The room is the text rectangle less the focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, option, view).width() - 2 * margin;
    QStringList names;
    for (int r = 0; r < index.model()->rowCount(index.parent()); ++r)
      names << index.model()->index(r, 0, index.parent()).data(Qt::DisplayRole).toString();
    const QFontMetrics fm(option->font);
    const QStringList shown =
        BandNamesShown(names, room, [&fm](const QString& t) { return fm.horizontalAdvance(t); });
    // Keeps the delegate's text when BandNamesShown returns fewer entries than there are rows.
    if (index.row() < shown.size()) option->text = shown[index.row()];
  }

 public:
  // Rows 0, 2, 4 and so on are tinted unless selected. Column 1 shows only the colour stored under
  // Qt::UserRole + 1, inset by 2 px, and returns before the base paint, so it draws no text or
  // highlight.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.row() % 2 == 0 && !(option.state & QStyle::State_Selected))
      p->fillRect(option.rect, ui::ToQColor(kEvenRowColor));
    if (index.column() == 1) {
      const QRect r = option.rect.adjusted(2, 2, -2, -2);
      p->fillRect(r, ui::ToQColor(static_cast<TColor>(index.data(Qt::UserRole + 1).toUInt())));
      return;
    }
    QStyledItemDelegate::paint(p, option, index);
  }
};

}  // namespace

// ------------------------------------------------------------------- band list

TBandList::TBandList(QWidget* parent) : QTreeWidget(parent) {
  // Bands can only be reordered inside this list, one selected at a time. dropEvent performs the
  // move itself.
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void TBandList::dragEnterEvent(QDragEnterEvent* e) {
  // Drags from other widgets are refused.
  if (e->source() != this) {
    e->ignore();
    return;
  }
  QTreeWidget::dragEnterEvent(e);
}

void TBandList::dragMoveEvent(QDragMoveEvent* e) {
  // Hovering over empty space below the rows is refused, so a drop always has a target band.
  if (e->source() != this || !itemAt(e->position().toPoint())) {
    e->ignore();
    return;
  }
  QTreeWidget::dragMoveEvent(e);
}

// Drops on a band, or between bands, are carried out here rather than by QTreeWidget.
void TBandList::dropEvent(QDropEvent* e) {
  QTreeWidgetItem* moved = currentItem();
  QTreeWidgetItem* target = itemAt(e->position().toPoint());
  // Ignoring the action while accepting the event stops QTreeWidget from moving or copying the
  // item a second time.
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
  if (e->source() != this || !moved || !target || target == moved) return;
  // Above or on a band: before it; below: after it.
  const QRect r = visualItemRect(target);
  // Example: a row spanning y 0 to 20 has its centre at 10 and a quarter height of 5. A drop below
  // y = 15 lands after it, anything higher before it.
  const bool after = e->position().toPoint().y() > r.center().y() + r.height() / 4;
  // The target's index is read after the moved item is taken out, so the insert lands correctly
  // whether the band came from above or below.
  takeTopLevelItem(indexOfTopLevelItem(moved));
  insertTopLevelItem(indexOfTopLevelItem(target) + (after ? 1 : 0), moved);
  setCurrentItem(moved);
  // The tab answers by swapping the two bands' drawing order, see swapSeriesPlaces.
  emit bandMoved(moved, target);
}

// ------------------------------------------------------------------- the tab

TtbBandCompare::TtbBandCompare(QWidget* parent, ui::ICustomZK2MainForm* mainForm)
    : TZK2SubForm(parent, mainForm), mm_(resetExtremes()) {
  setObjectName("tbBandCompare");
  setWindowTitle("Band Comparison");

  // As the user sees them: the chart, the side panels beside it, the band
  // list, and below them the band info list with the scan's description.
  buildChart();
  buildSidePanels();
  buildBandList();
  buildBandInfo();
  layOutTab();
}

// The chart with its MKR and REF lines; without a band shown it shows
// nothing over its plot.
void TtbBandCompare::buildChart() {
  chBand_ = new ui::ChartWidget(this);
  chBand_->setObjectName("chBand");
  chBand_->setChartTag(kChartTag);
  // The logo callback returns the main form only while some series is active.
  ShowChartLogo(*chBand_, [this]() -> ui::ICustomZK2MainForm* {
    for (size_t i = 0; i < chBand_->seriesCount(); ++i)
      if (chBand_->series(i).active()) return MainForm();
    return nullptr;
  });
  // Manual axes: CheckZoom sets their ranges.
  chBand_->bottomAxis().setAutomatic(false);
  chBand_->leftAxis().setAutomatic(false);
  chBand_->bottomAxis().setTitle("MHz");
  // Frequencies are labelled with up to 10 significant digits.
  chBand_->bottomAxis().setLabelCallback([](double v) { return QString::number(v, 'g', 10) + " MHz"; });
  chBand_->leftAxis().setTitle("dBµV");
  // Levels are labelled rounded to one decimal.
  chBand_->leftAxis().setLabelCallback([](double v) { return QString::number(std::round(v * 10) / 10); });
  // MKR is a vertical line for a frequency, REF a horizontal line for a level. ApplyConfig later
  // replaces both colours from the visual settings and keeps the width.
  tlBSMkr_ = &chBand_->addCursor();
  tlBSMkr_->setStyle(ui::CursorTool::Vertical);
  tlBSMkr_->setPen(QPen(Qt::red, 1, Qt::DashLine));
  tlBSRef_ = &chBand_->addCursor();
  tlBSRef_->setStyle(ui::CursorTool::Horizontal);
  tlBSRef_->setPen(QPen(Qt::blue, 1, Qt::DashLine));
}

// BuildBandSidePanels calls this between "Markers" and "Balloons", so this panel takes the second
// bit in the stored sections word.
void TtbBandCompare::buildBandPanel(ui::TCategoryPanelGroup& group) {
  QGridLayout* g = AddBandPanel(group, "cpBand", "Band", cpBand_);
  QWidget* b = g->parentWidget();
  rbRaw_ = new QRadioButton("Raw", b);
  rbRaw_->setObjectName("rbRaw");
  rbSmooth_ = new QRadioButton("Smooth", b);
  rbSmooth_->setObjectName("rbSmooth");
  // Smooth is the default curve.
  rbSmooth_->setChecked(true);
  cbBandFill_ = MakeBandCheck(b, "cbBandFill", "Fill", false);
  edBandFill_ = new QSpinBox(b);
  edBandFill_->setObjectName("edBandFill");
  // The value is the fill's opacity in percent. CheckZoom sets the transparency to 100 minus it.
  edBandFill_->setRange(10, 100);
  edBandFill_->setSingleStep(1);
  edBandFill_->setSuffix(" %");
  edBandFill_->setValue(50);
  g->addWidget(rbRaw_, 0, 0);
  g->addWidget(rbSmooth_, 0, 1);
  g->addWidget(cbBandFill_, 1, 0);
  g->addWidget(edBandFill_, 1, 1);
}

// The side panels beside the chart, the button that shows and hides them
// first: "Markers", "Band", "Balloons", "Zoom".
void TtbBandCompare::buildSidePanels() {
  // The names given here are the object names of the MKR, REF and balloon boxes and the zoom
  // panel's caption.
  side_ = BuildBandSidePanels(this, {"cbMKR", "cbREF", {"cbBlnPI", "cbBlnPS", "cbBlnLevel"}, "Zoom"},
                              [this](ui::TCategoryPanelGroup& group) { buildBandPanel(group); });
}

// The "Bands" box: the list of bands and its buttons.
void TtbBandCompare::buildBandList() {
  gbBands_ = new QGroupBox("Bands", this);
  gbBands_->setObjectName("gbBands");
  // Fixed width, so the chart takes the row's spare room.
  gbBands_->setFixedWidth(230);
  vtrBand_ = new TBandList(gbBands_);
  vtrBand_->setObjectName("vtrBand");
  vtrBand_->setColumnCount(2);
  vtrBand_->setHeaderLabels({"Band Name", "Color"});
  // The names take the list's room (the colour needs little); a name longer
  // than its room shows the part that tells it from the others (the
  // delegate), and whole, with its folder, as its hint.
  vtrBand_->setTextElideMode(Qt::ElideMiddle);
  vtrBand_->header()->setStretchLastSection(false);
  vtrBand_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  vtrBand_->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  // The colour column is as wide as its caption plus both header margins plus 8 px.
  vtrBand_->header()->resizeSection(
      1, vtrBand_->header()->fontMetrics().horizontalAdvance(QStringLiteral("Color")) +
             2 * vtrBand_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, vtrBand_->header()) + 8);
  // The list owns the delegate through its parent.
  vtrBand_->setItemDelegate(new BandItemDelegate(vtrBand_));
  btnColor_ = MakeBandButton(gbBands_, "btnColor", "Color");
  btnAdd_ = MakeBandButton(gbBands_, "btnAdd", "Add");
  btnDel_ = MakeBandButton(gbBands_, "btnDel", "Del");
  btnClear_ = MakeBandButton(gbBands_, "btnClear", "Clear");
  btnUp_ = MakeBandButton(gbBands_, "btnUp", "Up");
  btnDown_ = MakeBandButton(gbBands_, "btnDown", "Down");
  auto* bl = new QGridLayout(gbBands_);
  bl->setContentsMargins(4, 4, 4, 4);
  bl->addWidget(vtrBand_, 0, 0, 1, 3);
  bl->addWidget(btnColor_, 1, 0);
  bl->addWidget(btnAdd_, 1, 1);
  bl->addWidget(btnDel_, 1, 2);
  bl->addWidget(btnClear_, 2, 0);
  bl->addWidget(btnUp_, 2, 1);
  bl->addWidget(btnDown_, 2, 2);
}

// The band info list of the selected band and, at its right, the scan's
// description.
void TtbBandCompare::buildBandInfo() {
  pnBandInfo_ = new QWidget(this);
  pnBandInfo_->setObjectName("pnBandInfo");
  bif_ = new TBandInfoForm(pnBandInfo_);
  // Two columns, caption and value, filled by ShowBandInfo.
  ngInfo_ = new QTableWidget(0, 2, pnBandInfo_);
  ngInfo_->setObjectName("ngInfo");
  ngInfo_->horizontalHeader()->hide();
  ngInfo_->verticalHeader()->hide();
  // Rows one font height plus 4 px tall.
  ngInfo_->verticalHeader()->setDefaultSectionSize(ngInfo_->fontMetrics().height() + 4);
  ngInfo_->setShowGrid(true);
  ngInfo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ngInfo_->setFixedWidth(240);
  ngInfo_->horizontalHeader()->setStretchLastSection(true);
  auto* il = new QHBoxLayout(pnBandInfo_);
  il->setContentsMargins(0, 0, 0, 0);
  il->addWidget(bif_, 1);
  il->addWidget(ngInfo_);
}

// The chart, the side panels and the band list above the band info, a
// splitter between them.
void TtbBandCompare::layOutTab() {
  // Top row from left to right: the chart (stretching), the toggle button at the top of its
  // column, the side panel group, then the "Bands" box.
  auto* top = new QWidget(this);
  top->setObjectName("pnVis");
  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 2, 0, 0);
  side->addWidget(side_.toggle);
  side->addStretch(1);
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(4);
  tl->addWidget(chBand_, 1);
  tl->addLayout(side);
  tl->addWidget(side_.group);
  tl->addWidget(gbBands_);

  // Vertical splitter: the chart row above, the band info below.
  splitter_ = new TDottedSplitter(Qt::Vertical, this);
  splitter_->setObjectName("Splitter1");
  splitter_->setHandleWidth(6);
  splitter_->addWidget(top);
  splitter_->addWidget(pnBandInfo_);
  // Neither pane collapses. The info pane keeps at least 150 px, and KeepBandChartRoom sets the
  // chart pane's least height.
  splitter_->setChildrenCollapsible(false);
  pnBandInfo_->setMinimumHeight(150);
  // Extra height is shared 3 to 1 between the chart and the info pane.
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(splitter_);
}

// Qt parents own the child widgets; bands_ frees the Band records.
TtbBandCompare::~TtbBandCompare() = default;

// Must run after construction. It creates commInt_ and sidePanel_ and makes every connection, and
// ShowControls, collectVisuals and populateVisuals all use sidePanel_.
void TtbBandCompare::Init() {
  // The tab's own list is read-only: only preset saving and export remain.
  for (const char* name : {"btnAdd", "btnAddPF", "btnAddPresets", "btnRemove", "btnClear", "btnPrint"})
    if (auto* b = bif_->findChild<QPushButton*>(name)) b->hide();
  bif_->SetAllowDblClick(false);
  bif_->SetAllowManualDeletion(false);
  bif_->SetMainForm(MainForm());
  connect(bif_, &TBandInfoForm::selectionChanged, this, [this](int) { PeakListChange(); });

  // The zoom interaction finds its controls inside the zoom panel's content.
  commInt_ = new ui::TCommInter(chBand_, side_.zoomPanel->Content(), true, true);
  connect(commInt_, &ui::TCommInter::autoFitChanged, this, [this](bool) { CheckZoom(); });
  connect(commInt_, &ui::TCommInter::zoomModeChanged, this, [this](int) { CheckZoom(); });
  side_.zoom.autoFit->setChecked(true);
  // Every side panel starts expanded.
  for (ui::TCategoryPanel* p : side_.group->Panels()) p->SetCollapsed(false);

  // The button's swatch until a band is loaded or selected.
  setButtonColor(0x0000FF);
  connect(btnColor_, &QPushButton::clicked, this, [this] { ColorButtonClick(); });
  connect(btnAdd_, &QPushButton::clicked, this, [this] {
    // Nothing happens when the dialog is cancelled or returns no files.
    const QStringList files = chooser().ChooseOpenFiles(this, "Add", "Band Data (*.bnd)|*.bnd");
    if (!files.isEmpty()) AddFiles(files);
  });
  connect(btnDel_, &QPushButton::clicked, this, [this] { RemoveBand(SelectedBand()); });
  connect(btnClear_, &QPushButton::clicked, this, [this] { ClearBands(); });
  connect(btnUp_, &QPushButton::clicked, this, [this] { MoveUp(); });
  connect(btnDown_, &QPushButton::clicked, this, [this] { MoveDown(); });
  connect(side_.markers.mkrColor, &QPushButton::clicked, this,
          [this] { ColorizeMkrButton(side_.markers.mkrColor); });
  connect(side_.markers.refColor, &QPushButton::clicked, this,
          [this] { ColorizeMkrButton(side_.markers.refColor); });

  // Both signals show the band: a click on the already current row reloads its info.
  connect(vtrBand_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* cur) { ShowBandInfo(bandOf(cur)); });
  connect(vtrBand_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ShowBandInfo(bandOf(item)); });
  connect(vtrBand_, &QTreeWidget::itemDoubleClicked, this, [this] { ColorButtonClick(); });
  // Column 0 changes include the check box, and a check changes which curves are drawn. Changes
  // made while populating_ is set are left to the code that made them.
  connect(vtrBand_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column != 0 || populating_) return;
    chBand_->invalidate();
    CheckZoom();
  });
  // A drag-and-drop move swaps the two bands' drawing order.
  connect(vtrBand_, &TBandList::bandMoved, this,
          [this](QTreeWidgetItem* a, QTreeWidgetItem* b) { swapSeriesPlaces(bandOf(a), bandOf(b)); });
  // Delete and Return/Enter on the list are handled in eventFilter.
  vtrBand_->installEventFilter(this);
  vtrBand_->header()->setSectionsClickable(true);
  vtrBand_->header()->setSortIndicatorShown(true);
  // Clicking a header sorts by that column. A second click on the same column reverses the order.
  connect(vtrBand_->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBands(column); });

  // Curve kind and fill changes need CheckZoom, which sets activity and transparency.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbRaw_, rbSmooth_, cbBandFill_})
    connect(b, &QAbstractButton::toggled, this, [this] { CheckZoom(); });
  connect(edBandFill_, &QSpinBox::valueChanged, this, [this] { CheckZoom(); });
  // Balloon and line boxes only restyle, so no refit is needed.
  for (QCheckBox* c :
       {side_.balloons.pi, side_.balloons.ps, side_.balloons.level, side_.markers.mkr, side_.markers.ref})
    connect(c, &QCheckBox::toggled, this, [this] { optionChanged(); });
  connect(tlBSMkr_, &ui::CursorTool::changed, this, [this] { chBand_->invalidate(); });
  connect(tlBSRef_, &ui::CursorTool::changed, this, [this] { chBand_->invalidate(); });

  // Balloons are placed before the series are drawn; the MKR reading, REF label and legend come
  // after.
  connect(chBand_, &ui::ChartWidget::beforeDrawSeries, this,
          [this](QPainter& p, chart::ICanvas&) { beforeDraw(p); });
  connect(chBand_, &ui::ChartWidget::afterDraw, this, [this](QPainter& p, chart::ICanvas&) { afterDraw(p); });

  // The chart pane's least height counts the balloons of fpf_.
  KeepBandChartRoom(*chBand_, *splitter_, [this] { return &fpf_; });
  sidePanel_ = new TSidePanelSwitch(side_.toggle, side_.group, this);
  // The "Bands" box is shown and hidden together with the side panels.
  connect(sidePanel_, &TSidePanelSwitch::toggled, this, [this](bool shown) { gbBands_->setVisible(shown); });
  ShowControls(true);
  fpf_.Clear();
  // Series UIDs start at 1 and rise by two for each new band.
  serieUID_ = 1;
  mm_ = resetExtremes();
  applyLines();
}

bool TtbBandCompare::eventFilter(QObject* watched, QEvent* event) {
  // Key releases on the list are consumed here: Delete removes the selected band, Return or Enter
  // opens its colour choice.
  if (watched == vtrBand_ && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete) {
      RemoveBand(SelectedBand());
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ColorButtonClick();
      return true;
    }
  }
  return TZK2SubForm::eventFilter(watched, event);
}

void TtbBandCompare::SetMainForm(ui::ICustomZK2MainForm* value) {
  TZK2SubForm::SetMainForm(value);
  // bif_ may not exist yet when this is called during construction.
  if (bif_) bif_->SetMainForm(value);
}

// A null image list leaves the glyphs as they are.
void TtbBandCompare::SetImageLists(ui::TImageLists* lists) {
  if (lists) ApplyTabGlyphs(this, side_.toggle, lists);
}

// A chooser set in chooser_ replaces the default dialogs.
ui::IChooser& TtbBandCompare::chooser() const { return chooser_ ? *chooser_ : ui::DefaultChooser(); }

void TtbBandCompare::ShowControls(bool shown) { sidePanel_->Show(shown); }

// Linear search. A null or unknown item gives null, which every caller must accept.
TtbBandCompare::Band* TtbBandCompare::bandOf(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  for (const auto& b : bands_)
    if (b->item == item) return b.get();
  return nullptr;
}

TtbBandCompare::Band* TtbBandCompare::BandAt(int index) const {
  return bandOf(vtrBand_->topLevelItem(index));
}

TtbBandCompare::Band* TtbBandCompare::SelectedBand() const { return bandOf(vtrBand_->currentItem()); }

// A null band clears the current row.
void TtbBandCompare::SelectBand(Band* band) { vtrBand_->setCurrentItem(band ? band->item : nullptr); }

// The value is kept because ColorButtonClick starts the colour dialog from it.
void TtbBandCompare::setButtonColor(TColor c) {
  btnColorValue_ = c;
  PaintSwatch(btnColor_, c);
}

// Loads files in order and stops at the first failure. Bands loaded before it stay, and the result
// is false. An empty list returns true and changes nothing.
bool TtbBandCompare::AddFiles(const QStringList& files) {
  Band* last = nullptr;
  bool ok = true;
  for (const QString& path : files) {
    auto file = std::make_unique<files::TBandDataFile>();
    bool loaded = false;
    try {
      loaded = file->LoadFromFile(path.toStdString());
      if (!loaded) {
        const QString error = QStringLiteral("Incompatible File!");
        // A file the loader rejects is reported through OnLoadError when set, otherwise by a
        // message box.
        if (OnLoadError)
          OnLoadError(error);
        else
          QMessageBox::critical(this, windowTitle(), error, QMessageBox::Ok);
      }
    } catch (const std::exception& e) {
      // A file that cannot be read or is damaged: told as every failed file is.
      ui::ReportFileFailure(MainForm(), this, QString::fromUtf8(e.what()));  // names the file
    }
    // Both rejected and thrown loads end the loop, so each failure is reported once.
    if (!loaded) {
      ok = false;
      break;
    }
    // Each success also makes its band current.
    last = loadInto(path, std::move(file));
  }
  // The info, zoom and redraw run once for the last band loaded, not once per file.
  if (last) {
    ShowBandInfo(last);
    CheckZoom();
    chBand_->invalidate();
  }
  return ok;
}

// Bands are matched by file name only. A file of the same name from another folder replaces that
// band's data but keeps its colour, series and place.
TtbBandCompare::Band* TtbBandCompare::loadInto(const QString& path,
                                               std::unique_ptr<files::TBandDataFile> file) {
  const QString name = QFileInfo(path).fileName();
  Band* band = nullptr;
  for (const auto& b : bands_)
    if (b->name == name) band = b.get();
  // Keeps itemChanged from refitting on every setText and setCheckState below; the caller
  // refreshes once.
  populating_ = true;
  if (!band) {
    // A new band's row can be checked and dragged, but nothing can be dropped into it, so the list
    // stays flat.
    band = bands_.emplace_back(std::make_unique<Band>()).get();
    band->name = name;
    band->item = new QTreeWidgetItem(vtrBand_);
    band->item->setFlags(band->item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    band->item->setFlags(band->item->flags() & ~Qt::ItemIsDropEnabled);
  }
  band->file = std::move(file);
  // Series and colour are made only once, when raw is still null, so a reloaded band keeps its
  // colour.
  if (!band->raw) {
    // A colour of chance may be one the chart's background swallows (a pale
    // pink on white): it is taken darker or lighter until it reads there.
    // The background may be a system colour (the button face by default):
    // it is compared as the chart paints it.
    const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
    // The background goes through QColor and back, so a system colour is compared as an actual
    // colour.
    const TColor background = cfg ? ui::FromQColor(ui::ToQColor(cfg->GRAPH_Background)) : clWhite;
    // The random source is reduced modulo 0xFFFFFF. Without a source one fixed colour is used
    // before the readability adjustment.
    band->color = ReadableOn(colorSource_ ? colorSource_() % 0xFFFFFF : 0x808080, background);
    // Each series takes its own UID, and its z starts at that UID. The first band gets 1 and 2,
    // the next 3 and 4.
    for (ui::ChartSeries** s : {&band->raw, &band->smooth}) {
      *s = &chBand_->addSeries(ui::SeriesKind::Area, serieUID_);
      (*s)->setZ(serieUID_);
      ++serieUID_;
      (*s)->setColor(ui::ToQColor(band->color));
      (*s)->setFillColor(ui::ToQColor(band->color));
    }
  }
  for (auto [s, id] :
       {std::pair{band->raw, files::brScanPoint}, std::pair{band->smooth, files::brSmoothPoint}}) {
    s->beginUpdate();
    s->clear();
    // Point X is divided by 1000 for the MHz axis.
    for (const files::TBandPoint& p : band->file->Points(id)) s->addXY(p.X / 1000.0, p.Y);
    s->endUpdate();
  }
  band->item->setText(0, name);
  band->item->setToolTip(0, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  band->item->setData(1, Qt::UserRole + 1, static_cast<uint>(band->color));
  // Reloading checks the band again even if the user had unchecked it.
  band->item->setCheckState(0, Qt::Checked);
  populating_ = false;
  setButtonColor(band->color);
  // Making the row current also triggers ShowBandInfo through currentItemChanged.
  vtrBand_->setCurrentItem(band->item);
  return band;
}

void TtbBandCompare::ShowBandInfo(Band* band) {
  // A band without a file leaves the info as it was.
  if (!band || !band->file) return;
  bif_->Clear();
  ngInfo_->setRowCount(0);
  fpf_.Clear();
  // Clears the current reference; PeakListChange sets a new one when a row is selected.
  fpf_.SetCurrXRef(-1);
  const files::TBandPeaks peaks = band->file->Peaks();
  ui::ICustomZK2MainForm* mf = MainForm();
  const TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  const std::string coordFormat = GPSCoordFormat(cfg ? cfg->GPS_Coordinates : TGeoCoordNotation{});
  auto addRow = [this](const QString& caption, const QString& value) {
    const int r = ngInfo_->rowCount();
    ngInfo_->insertRow(r);
    ngInfo_->setItem(r, 0, new QTableWidgetItem(caption));
    ngInfo_->setItem(r, 1, new QTableWidgetItem(value));
  };
  // Each scan adds seven rows, so a band with two scans shows fourteen.
  for (const files::TScanInfo& si : peaks.scanInfos) {
    QString date, time;
    // Without a main form, Date and Time stay empty.
    if (mf) {
      mf->OnDateTimeFormat(si.Time, true, false, false, date);
      mf->OnDateTimeFormat(si.Time, false, true, false, time);
    }
    addRow("Date", date);
    addRow("Time", time);
    // Start and Stop are divided by 1000 and shown in MHz; Step is shown unscaled in kHz.
    addRow("Start", QString::number(si.Start / 1000.0, 'g', 10) + " MHz");
    addRow("Stop", QString::number(si.Stop / 1000.0, 'g', 10) + " MHz");
    addRow("Step", QString::number(si.Step) + " kHz");
    addRow("Lat", QString::fromStdString(FormatGPSCoord(si.Lat, coordFormat)));
    addRow("Lon", QString::fromStdString(FormatGPSCoord(si.Lon, coordFormat)));
  }
  ngInfo_->resizeColumnToContents(0);
  // Every peak goes into the form, but manual peaks get no balloon in fpf_.
  for (const TPeak& p : peaks.peaks) {
    bif_->AddPeak(&p);
    if (p.isManual) continue;
    PPeak copy = fpf_.GetFreePeak(p.Value.X);
    // The finder's own Info pointer survives the copy, and the file's info is copied into it, so
    // the finder never points at the file's info.
    TPeakInfo* keep = copy->Info;
    *copy = p;
    copy->Info = keep;
    if (p.Info) fpf_.EnsureInfo(*copy).Assign(*p.Info);
    fpf_.AddPeak(copy);
  }
  bif_->UpdatePeak(nullptr);
  setButtonColor(band->color);
  bif_->Sort();
  // Redraws so the balloons of the new band replace the old ones.
  chBand_->invalidate();
}

void TtbBandCompare::PeakListChange() {
  const int row = bif_->SelectedRow();
  if (row < 0) return;
  // The selected row's frequency, truncated to an integer, becomes the finder's current reference.
  fpf_.SetCurrXRef(static_cast<int>(std::trunc(bif_->RowValue(row).X)));
  chBand_->invalidate();
}

std::string TtbBandCompare::GetPeakBalloonText(const TPeak& peak) const {
  return PeakBalloonText(peak, BalloonLinesShown(side_.balloons), rdsMode_);
}

// Places balloons only for the selected band and only when some balloon line is ticked. They go on
// the curve the radio buttons show.
void TtbBandCompare::beforeDraw(QPainter&) {
  Band* b = SelectedBand();
  if (!b || !BalloonLinesShown(side_.balloons).any()) return;
  const ui::ChartSeries* s = rbRaw_->isChecked() ? b->raw : b->smooth;
  // The labels afterDraw adds keep room beside the balloons. The MKR line's
  // label counts too, where the band scan tab draws it: the same band reads
  // alike on both.
  ui::TLaterLabels labels;
  // The MKR edge label and its reading are reserved where afterDraw will draw them, so balloons
  // keep clear of them.
  if (tlBSMkr_->active()) {
    const double x = tlBSMkr_->xValue();
    labels.edges.push_back({tlBSMkr_, "MKR", true, true, 0});
    if (const std::optional<double> y = curveLevelAt(*s, x))
      labels.readings.push_back({x, *y, QString::fromStdString(MkrMarkerText(x, *y)), false, true,
                                 std::make_shared<const chart::TraceTops>(chart::TraceTopsOf(*chBand_))});
  }
  if (tlBSRef_->active()) labels.edges.push_back({tlBSRef_, refLabel(), false, true, 0});
  // The callback lets the labels take their room once the balloons already kept are known.
  fpf_.DrawBalloons(
      *chBand_, s->tag(), [this](const TPeak& p, std::string& text) { text = GetPeakBalloonText(p); },
      TPointF{0.001f, 1.0f}, TCustomPeakFinder::kBalloonGap, {},
      [&](const std::vector<chart::Rect>& kept, const std::vector<chart::Rect>& balloons) {
        return labels.Reserve(*chBand_, kept, balloons);
      });
}

// Example: a REF line at 42.5 reads "REF:42.50".
QString TtbBandCompare::refLabel() const { return QString::asprintf("%s:%.2f", "REF", tlBSRef_->yValue()); }

// Rebuilds the legend on every drawing. The top margin stays at 10 px when no series is active.
void TtbBandCompare::afterDraw(QPainter& p) {
  legend_.clear();
  bool anyActive = false;
  for (size_t i = 0; i < chBand_->seriesCount(); ++i) anyActive = anyActive || chBand_->series(i).active();
  int top = 10;
  if (anyActive) {
    if (tlBSMkr_->active()) {
      const double x = tlBSMkr_->xValue();
      std::optional<double> y;
      // With a band selected the MKR reading sits on its curve and uses the inactive balloon
      // colours from the settings. When the line misses the curve, only the legend row is added.
      if (Band* b = SelectedBand()) {
        y = curveLevelAt(rbRaw_->isChecked() ? *b->raw : *b->smooth, x);
        if (y) {
          const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
          const QColor border = cfg ? ui::ToQColor(cfg->BLN_InactiveBorderColor) : QColor(Qt::black);
          const QColor text = cfg ? ui::ToQColor(cfg->BLN_InactiveTextColor) : QColor(Qt::black);
          const QColor fill = cfg ? ui::ToQColor(cfg->BLN_InactiveBGColor) : QColor(Qt::white);
          // The reading keeps clear of the peaks, as the balloons do.
          ui::DrawChartMarker(*tlBSMkr_, x, *y, QString::fromStdString(MkrMarkerText(x, *y)), false, true,
                              border, text, fill,
                              std::make_shared<const chart::TraceTops>(chart::TraceTopsOf(*chBand_)));
        }
      } else {
        // No band selected: only the line's "MKR" label is drawn.
        ui::DrawCursorToolLabel(*chBand_, "MKR", *tlBSMkr_, true, true, 0);
      }
      legend_ << QString::fromStdString(MkrLegendText("MKR", x, y));
    }
    if (tlBSRef_->active()) {
      ui::DrawCursorToolLabel(*chBand_, refLabel(), *tlBSRef_, false, true, 0);
      legend_ << QString::fromStdString(RefLegendText("REF", tlBSRef_->yValue()));
    }
    // The "#" row is added only when the MKR or REF line is active.
    if (tlBSMkr_->active() || tlBSRef_->active()) legend_ << "#";
    top = DrawLegendRows(p, legend_, chBand_->leftAxis().axisColor()).topMargin;
  }
  // The rows stand above the plot, the level axis' top label below them.
  if (chBand_->plotTopMargin() != top) chBand_->requestPlotTopMargin(top);
}

void TtbBandCompare::CheckZoom() {
  // Which curves are drawn first: the extremes are those of the curves shown.
  for (const auto& b : bands_) {
    // A band's curve is drawn only when its row is checked and its kind is chosen.
    const bool checked = b->item->checkState(0) == Qt::Checked;
    b->raw->setActive(checked && rbRaw_->isChecked());
    b->smooth->setActive(checked && rbSmooth_->isChecked());
    // An area curve always fills below its line: without "Fill" the fill is
    // fully transparent.
    for (ui::ChartSeries* s : {b->raw, b->smooth})
      s->setTransparency(cbBandFill_->isChecked() ? 100 - edBandFill_->value() : 100);
  }
  if (side_.zoom.autoFit->isChecked()) {
    // Index 0 ("Predefined") takes the band scan signal's bounds, with X divided by 1000. Without
    // a signal the axes stay as they are.
    if (side_.zoom.mode->currentIndex() == 0) {
      if (TsigBandScan* bs = MainForm() ? MainForm()->GetSigBandScan() : nullptr) {
        const TMinMaxRect& r = bs->PredefinedBounds();
        chBand_->bottomAxis().setMinMax(r.MinX / 1000.0, r.MaxX / 1000.0);
        chBand_->leftAxis().setMinMax(r.MinY, r.MaxY);
      }
    } else {
      // "Extremes" recomputes the box from every active series, skipping non-finite levels.
      mm_ = resetExtremes();
      for (const auto& b : bands_) {
        for (const ui::ChartSeries* s : {b->raw, b->smooth}) {
          if (!s->active()) continue;
          for (size_t i = 0; i < s->count(); ++i) {
            const double x = s->xValue(i), y = s->yValue(i);
            if (!std::isfinite(y)) continue;
            mm_.MinX = std::min(mm_.MinX, x);
            mm_.MaxX = std::max(mm_.MaxX, x);
            mm_.MinY = std::min(mm_.MinY, y);
            mm_.MaxY = std::max(mm_.MaxY, y);
          }
        }
      }
      // When BandExtremesZoom gives no range, the axes are left as they are.
      if (const auto z = BandExtremesZoom(mm_)) {
        chBand_->bottomAxis().setMinMax(z->minX, z->maxX);
        chBand_->leftAxis().setMinMax(z->minY, z->maxY);
      }
    }
  }
  const ui::ChartAxis& la = chBand_->leftAxis();
  const ui::ChartAxis& ba = chBand_->bottomAxis();
  double refY = tlBSRef_->yValue(), mkrX = tlBSMkr_->xValue();
  // A line outside its axis jumps to the axis midpoint. Example: an MKR at 120 on an 88 to 108
  // axis moves to 98.
  if (refY < la.minimum() || refY > la.maximum()) refY = (la.minimum() + la.maximum()) / 2;
  if (mkrX < ba.minimum() || mkrX > ba.maximum()) mkrX = (ba.minimum() + ba.maximum()) / 2;
  tlBSRef_->setPosition(tlBSRef_->xValue(), refY);
  tlBSMkr_->setPosition(mkrX, tlBSMkr_->yValue());
  chBand_->invalidate();
}

void TtbBandCompare::swapSeriesPlaces(Band* a, Band* b) {
  // Null or equal bands change nothing.
  if (!a || !b || a == b) return;
  // The raw and smooth z values are swapped separately, so each kind keeps its own order.
  const int rz = a->raw->z(), sz = a->smooth->z();
  a->raw->setZ(b->raw->z());
  b->raw->setZ(rz);
  a->smooth->setZ(b->smooth->z());
  b->smooth->setZ(sz);
  vtrBand_->viewport()->update();
  chBand_->invalidate();
}

// Moves the current band by delta rows; a move past either end does nothing.
void TtbBandCompare::moveBand(int delta) {
  QTreeWidgetItem* item = vtrBand_->currentItem();
  if (!item) return;
  const int i = vtrBand_->indexOfTopLevelItem(item);
  const int j = i + delta;
  if (j < 0 || j >= vtrBand_->topLevelItemCount()) return;
  QTreeWidgetItem* other = vtrBand_->topLevelItem(j);
  // populating_ stops the take and insert from triggering a refit; only the drawing order changes.
  populating_ = true;
  vtrBand_->takeTopLevelItem(i);
  vtrBand_->insertTopLevelItem(j, item);
  vtrBand_->setCurrentItem(item);
  populating_ = false;
  swapSeriesPlaces(bandOf(item), bandOf(other));
}

void TtbBandCompare::SortBands(int column) {
  QHeaderView* h = vtrBand_->header();
  // Example: a first click on "Color" sorts ascending, a second click descending. Clicking "Band
  // Name" next starts ascending again.
  const Qt::SortOrder order =
      h->sortIndicatorSection() == column && h->sortIndicatorOrder() == Qt::AscendingOrder
          ? Qt::DescendingOrder
          : Qt::AscendingOrder;
  h->setSortIndicator(column, order);
  std::vector<Band*> list;
  for (int i = 0; i < vtrBand_->topLevelItemCount(); ++i) list.push_back(bandOf(vtrBand_->topLevelItem(i)));
  // Names compare without case, colours as numbers. The stable sort keeps equal bands in their
  // current order.
  std::stable_sort(list.begin(), list.end(), [&](const Band* a, const Band* b) {
    const int c = column == 0 ? a->name.compare(b->name, Qt::CaseInsensitive)
                              : (a->color < b->color ? -1 : (b->color < a->color ? 1 : 0));
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });
  Band* selected = SelectedBand();
  populating_ = true;
  // All rows are taken out, then appended in sorted order.
  for (Band* b : list) vtrBand_->takeTopLevelItem(vtrBand_->indexOfTopLevelItem(b->item));
  for (Band* b : list) vtrBand_->addTopLevelItem(b->item);
  populating_ = false;
  // Taking the rows out loses the current row, so the selection is restored.
  SelectBand(selected);
}

void TtbBandCompare::MoveUp() { moveBand(-1); }
void TtbBandCompare::MoveDown() { moveBand(1); }

// Ignores null. The item pointer is kept because erasing the band frees the record.
void TtbBandCompare::RemoveBand(Band* band) {
  if (!band) return;
  chBand_->removeSeries(*band->raw);
  chBand_->removeSeries(*band->smooth);
  QTreeWidgetItem* item = band->item;
  for (auto it = bands_.begin(); it != bands_.end(); ++it)
    if (it->get() == band) {
      bands_.erase(it);
      break;
    }
  delete item;
  // The info is cleared whatever band was shown.
  bif_->Clear();
  ngInfo_->setRowCount(0);
  fpf_.Clear();
  CheckZoom();
}

void TtbBandCompare::ClearBands() {
  // Removes from the back until empty, each band's series before its record.
  while (!bands_.empty()) {
    Band* b = bands_.back().get();
    chBand_->removeSeries(*b->raw);
    chBand_->removeSeries(*b->smooth);
    delete b->item;
    bands_.pop_back();
  }
  bif_->Clear();
  ngInfo_->setRowCount(0);
  fpf_.Clear();
  CheckZoom();
}

void TtbBandCompare::ColorButtonClick() {
  Band* b = SelectedBand();
  // Needs a selected band. A cancelled dialog changes nothing.
  if (!b) return;
  const auto c = chooser().ChooseColor(this, btnColorValue_);
  if (!c) return;
  b->color = *c;
  setButtonColor(*c);
  for (ui::ChartSeries* s : {b->raw, b->smooth}) {
    s->setColor(ui::ToQColor(*c));
    s->setFillColor(ui::ToQColor(*c));
  }
  // Stored for the delegate's colour column.
  b->item->setData(1, Qt::UserRole + 1, static_cast<uint>(*c));
  chBand_->invalidate();
}

void TtbBandCompare::applyLines() { ApplyBandLines(side_.markers, *tlBSMkr_, *tlBSRef_); }

void TtbBandCompare::ColorizeMkrButton(QAbstractButton* button) {
  if (!button) return;
  // The dialog starts from the button's swatch. A cancelled choice changes nothing.
  const auto c = chooser().ChooseColor(this, SwatchColor(button));
  if (!c) return;
  PaintSwatch(button, *c);
  applyLines();
  chBand_->invalidate();
}

void TtbBandCompare::optionChanged() {
  // populateVisuals applies the lines itself once it is done.
  if (populating_) return;
  ApplyConfig();
  applyLines();
  chBand_->invalidate();
}

void TtbBandCompare::ApplyConfig() {
  ui::ICustomZK2MainForm* mf = MainForm();
  TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  TVisualConfigData* vis = mf ? mf->GetAppVisConfig() : nullptr;
  if (cfg) {
    // The RDS mode is kept for the balloon texts and passed to the info form.
    rdsMode_ = cfg->APP_RDSMode;
    bif_->SetRDSMode(cfg->APP_RDSMode);
    ui::StyleChart(*chBand_, *cfg);
    ui::SetBalloonColors(fpf_, *cfg);
  }
  if (vis) {
    // MKR and REF colours come from the visual settings; widths stay as they are.
    tlBSMkr_->setPen(QPen(ui::ToQColor(vis->BSCM_MKR_Color), tlBSMkr_->pen().widthF(), Qt::DashLine));
    tlBSRef_->setPen(QPen(ui::ToQColor(vis->BSCM_REF_Color), tlBSRef_->pen().widthF(), Qt::DashLine));
  }
  chBand_->invalidate();
}

void TtbBandCompare::AlertForm(TAlertFlagSet flags, int32_t& resE, bool) {
  // The tab works on files only: no mode disables it.
  resE = -1;
  if (flags.contains(afgConfChange)) {
    ApplyConfig();
    CheckZoom();
  }
  // If both flags come at once, the controls are read into the settings before being shown from
  // them.
  if (flags.contains(afgCollectVisuals)) collectVisuals();
  if (flags.contains(afgPopulateVisuals)) populateVisuals();
}

// The order must follow TBandSideFields: balloon lines, MKR, REF, Auto Fit, zoom mode.
TBandSideFields TtbBandCompare::sideFields(TVisualConfigData& v) {
  return {v.BSCM_BLN_PI,      v.BSCM_BLN_PS,    v.BSCM_BLN_LEVEL,    v.BSCM_MKR_Visible, v.BSCM_MKR_Color,
          v.BSCM_REF_Visible, v.BSCM_REF_Color, v.BSCM_ZOOM_AutoFit, v.BSCM_ZOOM_Mode};
}

void TtbBandCompare::collectVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  CollectBandSide(side_, sideFields(*v));
  // 0 stands for Raw, 1 for Smooth.
  v->BSCM_BAND_KIND = rbRaw_->isChecked() ? 0 : 1;
  v->BSCM_BAND_ISFILL = cbBandFill_->isChecked();
  v->BSCM_BAND_FILL = edBandFill_->value();
  // The sections word records which panels are expanded and whether the side panels are shown.
  v->BSCM_Sections = side_.group->Sections(sidePanel_->Shown());
}

void TtbBandCompare::populateVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  populating_ = true;
  // ApplySections returns whether the side panels are to be shown.
  ShowControls(side_.group->ApplySections(v->BSCM_Sections));
  ShowBandSide(side_, sideFields(*v));
  (v->BSCM_BAND_KIND == 0 ? rbRaw_ : rbSmooth_)->setChecked(true);
  cbBandFill_->setChecked(v->BSCM_BAND_ISFILL);
  // A non-finite fill is ignored. QSpinBox clamps any other value to 10 to 100.
  if (std::isfinite(v->BSCM_BAND_FILL))
    edBandFill_->setValue(static_cast<int>(std::lround(v->BSCM_BAND_FILL)));
  // The lines and zoom are applied once at the end, not for each control set above.
  populating_ = false;
  applyLines();
  CheckZoom();
}

}  // namespace zk::views
