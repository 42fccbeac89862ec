/*
 * Keeps a sortable list of band peaks, each a point with its RDS identity. The user can add peaks
 * from the tuned frequency, the peak finder or the selected preset region, then tune to them, save
 * them as presets, export them to CSV or print them. TBandInfoModel owns the rows and supplies
 * cell texts, colours and sorting. TBandInfoForm drives it: it highlights the peak last added or
 * updated, re-sorts after each change, and refits column widths whenever the model, header or
 * viewport changes, until the user resizes a column.
 */
#include "views/tabs/band/band_info_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/datetime.h"
#include "core/text_format.h"
#include "data/rds/rds_collector.h"
#include "data/settings/config_data.h"
#include "data/settings/presets.h"
#include "data/signal/signal.h"
#include "ui/controls/column_fit.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"
#include "ui/frames/main_form_intf.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"
#include "ui/qcolor.h"
#include "ui/widget_builder.h"
#include "views/tabs/band/band_rules.h"
#include "views/tabs/band/band_widgets.h"

namespace zk::views {

namespace {
constexpr TColor kSortColumnColor = 0xF7F7F7;
// Design widths of the columns, and the base that fitColumns grows to fit the texts.
constexpr int kColumnWidths[kBandInfoColumns] = {89, 80, 80, 80, 100, 80, 200, 337};
}  // namespace

// The rows of the list; each owns its identity.
class TBandInfoModel : public QAbstractTableModel {
 public:
  // Rows live behind unique_ptr so a Row's address survives sorting and the insertion or removal
  // of others; highlighted_ and the sort's persistent-index remap rely on that.
  struct Row {
    TPointF value;
    std::unique_ptr<TPeakInfo> info = std::make_unique<TPeakInfo>();
  };

  explicit TBandInfoModel(QObject* parent) : QAbstractTableModel(parent) {}

  // A flat table: any valid parent has no children.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kBandInfoColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = *rows_[static_cast<size_t>(index.row())];
    // The hint holds the whole text of a cell its column shows cut.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return QString::fromStdString(BandInfoCellText(r.value, r.info.get(), index.column(), mode_));
    // The highlight wins over the even-row stripe, which wins over the sort-column tint; odd rows
    // outside the sort column keep the view's default.
    if (role == Qt::BackgroundRole) {
      if (&r == highlighted_) return QColor(Qt::green);  // lime
      if (index.row() % 2 == 0) return ui::ToQColor(kEvenRowColor);
      if (index.column() == sortColumn_) return ui::ToQColor(kSortColumnColor);
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(BandInfoCaption(section, captionMode_));
    return {};
  }
  // Sorting keeps the selection (persistent indexes follow their rows).
  void sort(int column, Qt::SortOrder order) override {
    sortColumn_ = column;
    order_ = order;
    emit layoutAboutToBeChanged();
    // Old positions are captured as row pointers before sorting, so each persistent index can be
    // moved to where its row landed: if rows A, B, C sort into C, B, A, an index on row 0 moves to
    // row 2.
    const QModelIndexList before = persistentIndexList();
    std::vector<const Row*> old;
    for (const auto& r : rows_) old.push_back(r.get());
    // A stable sort keeps equal rows in their previous order, so repeated sorts do not shuffle
    // ties.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) {
      const int c = CompareBandInfoRows(a->value, a->info.get(), b->value, b->info.get(), column);
      return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QModelIndexList after;
    for (const QModelIndex& i : before) {
      const Row* r = old[static_cast<size_t>(i.row())];
      after.push_back(index(indexOf(r), i.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
  }

  int indexOf(const Row* r) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].get() == r) return static_cast<int>(i);
    return -1;
  }
  // Compares X as exact floats; the first matching row wins, and -1 means none.
  int find(float x) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i]->value.X == x) return static_cast<int>(i);
    return -1;
  }
  // No bounds check; callers pass rows from find, append or below RowCount.
  Row& at(int i) { return *rows_[static_cast<size_t>(i)]; }
  const Row& at(int i) const { return *rows_[static_cast<size_t>(i)]; }
  // Returns the new row's index, which the next sort may change.
  int append(TPointF v) {
    const int n = rowCount();
    beginInsertRows({}, n, n);
    rows_.push_back(std::make_unique<Row>());
    rows_.back()->value = v;
    endInsertRows();
    return n;
  }
  void remove(int i) {
    // The highlight is dropped before the erase so it never points at a freed row.
    if (highlighted_ == rows_[static_cast<size_t>(i)].get()) highlighted_ = nullptr;
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
  }
  void clear() {
    beginResetModel();
    rows_.clear();
    highlighted_ = nullptr;
    endResetModel();
  }
  void repaint() {
    // A full-range dataChanged also triggers the form's fitColumns.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kBandInfoColumns - 1));
  }
  void setHighlighted(const Row* r) {
    highlighted_ = r;
    repaint();
  }
  const Row* highlighted() const { return highlighted_; }
  void setMode(TRDSMode m) {
    mode_ = m;
    // Undefined keeps the caption the list had.
    if (m == TRDSMode::modeRDS || m == TRDSMode::modeRBDS) captionMode_ = m;
    // Captions may change with the mode, so the header is refreshed, and the form refits the
    // widths.
    emit headerDataChanged(Qt::Horizontal, 0, kBandInfoColumns - 1);
    repaint();
  }
  TRDSMode captionMode() const { return captionMode_; }
  TRDSMode mode() const { return mode_; }
  int sortColumn() const { return sortColumn_; }
  Qt::SortOrder order() const { return order_; }

 private:
  std::vector<std::unique_ptr<Row>> rows_;
  const Row* highlighted_ = nullptr;
  TRDSMode mode_ = TRDSMode::modeRDS;
  TRDSMode captionMode_ = TRDSMode::modeRDS;
  int sortColumn_ = 0;
  Qt::SortOrder order_ = Qt::AscendingOrder;
};


TBandInfoForm::TBandInfoForm(QWidget* parent) : QWidget(parent) {
  setObjectName("BandInfoForm");
  setWindowTitle("Band Info");
  model_ = new TBandInfoModel(this);
  vtrPeaks_ = new QTreeView(this);
  vtrPeaks_->setObjectName("vtrPeaks");
  vtrPeaks_->setRootIsDecorated(false);
  vtrPeaks_->setUniformRowHeights(true);
  vtrPeaks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  vtrPeaks_->setSelectionMode(QAbstractItemView::SingleSelection);
  vtrPeaks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vtrPeaks_->setModel(model_);
  QHeaderView* h = vtrPeaks_->header();
  h->setSectionsMovable(true);
  h->setSectionsClickable(true);
  h->setSortIndicatorShown(true);
  // Matches the model's default of column 0 ascending, so the first click on column 0 switches it
  // to descending.
  h->setSortIndicator(0, Qt::AscendingOrder);
  h->setStretchLastSection(true);
  h->setHighlightSections(false);
  for (int c = 0; c < kBandInfoColumns; ++c) h->resizeSection(c, kColumnWidths[c]);
  // The last column follows the view's width by itself; any other column
  // sized while the list is not sizing them is the user's doing.
  connect(h, &QHeaderView::sectionResized, this, [this, h](int logical) {
    // While userSized_ is set, fitColumns does nothing; fitting_ keeps the form's own resizes from
    // setting it.
    if (!fitting_ && isVisible() && h->visualIndex(logical) != kBandInfoColumns - 1) userSized_ = true;
  });
  // The viewport filter refits on resize; the view's filter below handles Enter and Delete.
  vtrPeaks_->viewport()->installEventFilter(this);
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, signal, this, [this] { fitColumns(); });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { fitColumns(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
  connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] { fitColumns(); });
  connect(h, &QHeaderView::sectionClicked, this, [this](int c) { HeaderClick(c); });
  connect(vtrPeaks_, &QTreeView::doubleClicked, this, [this](const QModelIndex&) {
    // Double-clicking tunes only when allowDblClick_ is set.
    if (allowDblClick_) tuneSelected();
  });
  // Listeners get -1 when the selection becomes empty.
  connect(vtrPeaks_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { emit selectionChanged(SelectedRow()); });
  vtrPeaks_->installEventFilter(this);

  auto* btnAdd = ui::MakeTaggedButton(this, "btnAdd", "Add Tuned Freq");
  auto* btnAddPF = ui::MakeTaggedButton(this, "btnAddPF", "Add All from Peak Finder");
  auto* btnAddPresets = ui::MakeTaggedButton(this, "btnAddPresets", "Add All from Current Preset Region");
  auto* btnSavePreset = ui::MakeTaggedButton(this, "btnSavePreset", "Save Selected as Preset");
  auto* btnRemove = ui::MakeTaggedButton(this, "btnRemove", "Remove Selected");
  auto* btnClear = ui::MakeTaggedButton(this, "btnClear", "Clear All");
  auto* btnExport = ui::MakeTaggedButton(this, "btnExport", "Export");
  auto* btnPrint = ui::MakeTaggedButton(this, "btnPrint", "Print");
  connect(btnAdd, &QPushButton::clicked, this, [this] { AddTunedFreq(); });
  connect(btnAddPF, &QPushButton::clicked, this, [this] { AddAllFromPeakFinder(); });
  connect(btnAddPresets, &QPushButton::clicked, this, [this] { AddAllFromPresetRegion(); });
  connect(btnSavePreset, &QPushButton::clicked, this, [this] { SaveSelectedAsPreset(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { ClearAll(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { Export(); });
  connect(btnPrint, &QPushButton::clicked, this, [this] {
    if (mainForm_) mainForm_->Print();
  });

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(2, 2, 2, 2);
  for (QPushButton* b : {btnAdd, btnAddPF, btnAddPresets, btnSavePreset, btnRemove, btnClear})
    buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(btnExport);
  buttons->addWidget(btnPrint);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(vtrPeaks_, 1);
  l->addLayout(buttons);
}

TBandInfoForm::~TBandInfoForm() = default;

void TBandInfoForm::SetRDSMode(TRDSMode mode) {
  rdsMode_ = mode;
  model_->setMode(mode);
}

int TBandInfoForm::RowCount() const { return model_->rowCount(); }
TPointF TBandInfoForm::RowValue(int row) const { return model_->at(row).value; }
const TPeakInfo* TBandInfoForm::RowInfo(int row) const { return model_->at(row).info.get(); }
int TBandInfoForm::FindRow(float x) const { return model_->find(x); }
int TBandInfoForm::HighlightedRow() const {
  return model_->highlighted() ? model_->indexOf(model_->highlighted()) : -1;
}
int TBandInfoForm::SortColumn() const { return model_->sortColumn(); }
Qt::SortOrder TBandInfoForm::SortOrder() const { return model_->order(); }

int TBandInfoForm::SelectedRow() const {
  const QModelIndexList rows = vtrPeaks_->selectionModel()->selectedRows();
  // Single selection: the first selected row, or -1 when none.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TBandInfoForm::SelectRow(int row) {
  // Any out-of-range row, -1 included, clears the selection instead.
  if (row < 0 || row >= RowCount()) {
    vtrPeaks_->selectionModel()->clearSelection();
    return;
  }
  vtrPeaks_->selectionModel()->setCurrentIndex(
      model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A row of -1, as find or indexOf give for no match, does nothing.
void TBandInfoForm::scrollToRow(int row) {
  if (row >= 0) vtrPeaks_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void TBandInfoForm::Sort() { model_->sort(model_->sortColumn(), model_->order()); }

void TBandInfoForm::HeaderClick(int column) {
  // Clicking the sorted column flips its order, and clicking another starts ascending: with column
  // 2 ascending, a click on 2 sorts descending, then a click on 4 sorts 4 ascending.
  Qt::SortOrder order = Qt::AscendingOrder;
  if (column == model_->sortColumn())
    order = model_->order() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  vtrPeaks_->header()->setSortIndicator(column, order);
  model_->sort(column, order);
  model_->repaint();
}

void TBandInfoForm::AddPeak(const TPeak* peak) {
  if (!peak) return;
  // Rows are keyed by X: a peak already listed updates its row instead of adding a duplicate.
  int row = model_->find(peak->Value.X);
  if (row < 0) row = model_->append(peak->Value);
  TBandInfoModel::Row& r = model_->at(row);
  r.value = peak->Value;
  // Without info the row keeps its earlier identity; the info is copied, so the peak may be a
  // temporary.
  if (peak->Info) r.info->Assign(*peak->Info);
  model_->setHighlighted(&r);
  Sort();
  // Looked up again because the sort just moved the row.
  scrollToRow(model_->indexOf(&r));
}

void TBandInfoForm::UpdatePeak(const TPeak* peak) {
  const int row = peak ? model_->find(peak->Value.X) : -1;
  // A null peak, or one not in the list, only clears the highlight.
  if (row < 0) {
    model_->setHighlighted(nullptr);
    return;
  }
  TBandInfoModel::Row& r = model_->at(row);
  // Only the identity is refreshed; the row's value stays as first added.
  if (peak->Info) r.info->Assign(*peak->Info);
  model_->setHighlighted(&r);
  Sort();
}

std::vector<std::unique_ptr<TPeakCopy>> TBandInfoForm::GetPeaks() const {
  std::vector<std::unique_ptr<TPeakCopy>> out;
  for (int i = 0; i < RowCount(); ++i) {
    auto c = std::make_unique<TPeakCopy>();
    // Every field set: the copies are written to band data files as they are.
    c->peak = TPeak{};
    c->peak.Value = model_->at(i).value;
    // Rows keep a single point, so the unaligned value is the same point.
    c->peak.ValueUnAligned = c->peak.Value;
    // Copies always count as not manual, whatever their origin.
    c->peak.isManual = 0;
    c->info.Assign(*model_->at(i).info);
    // Points into the copy's own info, which keeps its address because each copy lives behind its
    // own unique_ptr.
    c->peak.Info = &c->info;
    out.push_back(std::move(c));
  }
  return out;
}

void TBandInfoForm::Clear() { model_->clear(); }

void TBandInfoForm::tuneSelected() {
  const int row = SelectedRow();
  if (row < 0 || !mainForm_) return;
  // X holds ten times the frequency value, so an X of 98600 calls SetFreq with 9860.
  mainForm_->SetFreq(static_cast<uint16_t>(std::trunc(model_->at(row).value.X / 10.0)));
  if (TsigBandScan* bs = mainForm_->GetSigBandScan()) bs->PeakFinder().SetCurrXRef(-1);
}

void TBandInfoForm::fitColumns() {
  if (userSized_) return;
  QHeaderView* h = vtrPeaks_->header();
  const QFontMetrics fm(vtrPeaks_->font()), hfm(h->font());
  // Room beside a cell's text, and beside a title for the sort glyph.
  const int pad = 2 * vtrPeaks_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vtrPeaks_) + 8;
  const int glyph = 16;
  std::vector<int> design(kColumnWidths, kColumnWidths + kBandInfoColumns), need(kBandInfoColumns);
  for (int c = 0; c < kBandInfoColumns; ++c) {
    // Each column needs room for its title plus the sort glyph, and for its widest cell text.
    int w = hfm.horizontalAdvance(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + pad +
            glyph;
    for (int r = 0; r < model_->rowCount(); ++r)
      w = std::max(w,
                   fm.horizontalAdvance(model_->data(model_->index(r, c), Qt::DisplayRole).toString()) + pad);
    need[size_t(c)] = w;
  }
  const std::vector<int> widths = ui::GrowColumnsToTexts(design, need, vtrPeaks_->viewport()->width());
  // Keeps the resizes below from counting as the user's in the sectionResized handler.
  fitting_ = true;
  // The last column shown stretches to the view's edge by itself.
  const int last = h->logicalIndex(kBandInfoColumns - 1);
  for (int c = 0; c < kBandInfoColumns; ++c)
    if (c != last && h->sectionSize(c) != widths[size_t(c)]) h->resizeSection(c, widths[size_t(c)]);
  fitting_ = false;
}

bool TBandInfoForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == vtrPeaks_->viewport() && event->type() == QEvent::Resize) fitColumns();
  if (watched == vtrPeaks_ && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter tunes and Delete removes only when allowed; otherwise the key passes on to the view.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && allowDblClick_) {
      tuneSelected();
      return true;
    }
    if (key == Qt::Key_Delete && allowManualDeletion_) {
      RemoveSelected();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FillPeakIdentity(const TRDSDataCollector& rdsc, TPeakInfo& info) {
  info.PI = rdsc.PI();
  // PS and both radiotext strings are cut to the peak info's limits.
  info.PS = rdsc.PSCodes().substr(0, TPeakInfo::kPSMax);
  info.PTY = static_cast<uint16_t>(rdsc.PTY());
  info.RTA = rdsc.RTACodes().substr(0, TPeakInfo::kRTMax);
  info.RTB = rdsc.RTBCodes().substr(0, TPeakInfo::kRTMax);
  info.AF = rdsc.AF();
}

void TBandInfoForm::addTemporaryPeak(float x, bool withIdentity) {
  // Needs a non-null mainForm_, which both callers ensure before calling.
  TPeak p;
  TPeakInfo info;
  // Y stays 0 when there is no band scan or no sample at x.
  p.Value = {x, 0.f};
  if (TsigBandScan* bs = mainForm_->GetSigBandScan()) {
    // The scan's level there: the sample, or one interpolated into the scan.
    if (PSignalSample s = bs->History().AppendValue(x)) p.Value.Y = static_cast<float>(s->Y);
  }
  if (withIdentity) {
    if (const TRDSDataCollector* rdsc = mainForm_->GetRDSC()) FillPeakIdentity(*rdsc, info);
  }
  // p and info are locals; AddPeak copies both the value and the info into the row.
  p.Info = &info;
  AddPeak(&p);
}

void TBandInfoForm::AddTunedFreq() {
  if (!mainForm_) return;
  // Uses the same ten-times scale as the rows' X, so a last frequency of 9860 looks for X 98600.
  const float x = static_cast<float>(mainForm_->GetLastFreq() * 10);
  // An already listed frequency is only scrolled to; it is not highlighted or refreshed.
  if (const int row = model_->find(x); row >= 0) {
    scrollToRow(row);
    return;
  }
  TsigBandScan* bs = mainForm_->GetSigBandScan();
  // Only a peak-finder peak at exactly this X is used; otherwise a temporary peak carrying the
  // current RDS identity is added.
  if (PPeak p = bs ? bs->PeakFinder().FindNearestX(x, 0) : nullptr; p && p->Value.X == x) {
    AddPeak(p);
    return;
  }
  addTemporaryPeak(x, true);
}

void TBandInfoForm::AddAllFromPeakFinder() {
  TsigBandScan* bs = mainForm_ ? mainForm_->GetSigBandScan() : nullptr;
  if (!bs) return;
  // Each AddPeak re-sorts and highlights, so the last peak added ends up highlighted.
  for (int i = 0; i < bs->PeakFinder().PeakCount(); ++i) AddPeak(bs->PeakFinder().GetPeak(i));
}

void TBandInfoForm::AddAllFromPresetRegion() {
  TConfigData* cfg = mainForm_ ? mainForm_->GetAppConfig() : nullptr;
  TPresetRegion* region = cfg && cfg->PresetManager ? cfg->PresetManager->SelectedRegion() : nullptr;
  if (!region) return;
  TsigBandScan* bs = mainForm_->GetSigBandScan();
  const float tuned = static_cast<float>(mainForm_->GetLastFreq() * 10);
  for (int i = 0; i < region->PresetCount(); ++i) {
    const float x = static_cast<float>(region->GetPreset(i)->Freq);
    // Presets already listed are skipped, so repeated clicks add nothing twice.
    if (model_->find(x) >= 0) continue;
    if (PPeak p = bs ? bs->PeakFinder().FindNearestX(x, 0) : nullptr; p && p->Value.X == x) {
      AddPeak(p);
      continue;
    }
    // Only the preset equal to the tuned value takes the collector's current RDS identity.
    addTemporaryPeak(x, x == tuned);
  }
}

void TBandInfoForm::SaveSelectedAsPreset() {
  const int row = SelectedRow();
  TConfigData* cfg = mainForm_ ? mainForm_->GetAppConfig() : nullptr;
  if (row < 0 || !cfg || !cfg->PresetManager) return;
  TPresetManager& pm = *cfg->PresetManager;
  // The preset frequency is the row's X truncated toward zero, saved with the row's PS text into
  // the selected region.
  pm.SavePreset(static_cast<int32_t>(std::trunc(model_->at(row).value.X)), 0, model_->at(row).info->PSText(),
                pm.SelectedRegion());
}

void TBandInfoForm::RemoveSelected() {
  const int row = SelectedRow();
  if (allowManualDeletion_ && row >= 0) model_->remove(row);
}

void TBandInfoForm::ClearAll() {
  // Only the user's path is gated here; Clear itself always empties the list.
  if (allowManualDeletion_) Clear();
}

bool TBandInfoForm::ExportTo(const QString& fileName, QString* error) const {
  const TConfigData* cfg = mainForm_ ? mainForm_->GetAppConfig() : nullptr;
  const std::string delimiter = CsvDelimiterText(cfg ? cfg->CSV_Delimiter : ',');
  // Captions follow captionMode, the last RDS or RBDS mode set, while cell texts use rdsMode_ as
  // set.
  std::vector<std::vector<std::string>> lines{BandInfoCaptions(model_->captionMode())};
  for (int i = 0; i < RowCount(); ++i)
    lines.push_back(BandInfoRowTexts(model_->at(i).value, model_->at(i).info.get(), rdsMode_));
  // An empty failure text means success; error is written only on failure, and may be null.
  const QString failure = ui::WriteFileAtomically(fileName, BandInfoCsv(lines, delimiter));
  if (failure.isEmpty()) return true;
  if (error) *error = failure;
  return false;
}

void TBandInfoForm::Export() {
  // An empty list exports nothing and shows no dialog.
  if (RowCount() == 0) return;
  // An injected chooser_ replaces the default dialog.
  ui::IChooser& chooser = chooser_ ? *chooser_ : ui::DefaultChooser();
  const QString proposed = "BandInfo_" + QString::fromStdString(FileNameStamp(NowLocal())) + ".csv";
  const auto name =
      chooser.ChooseSaveFile(this, "Export", "CSV-Comma Delimited|*.csv|All files|*.*", proposed);
  if (!name) return;
  QString error;
  if (!ExportTo(*name, &error)) ui::ReportFileFailure(mainForm_, this, error);
}

void TBandInfoForm::DoPrint(const QString&, const TPPCTable* infoLine) {
  TPrintPreviewForm1* ppf = mainForm_ ? mainForm_->GetPPF() : nullptr;
  if (!ppf) return;
  const std::vector<std::string> captions = BandInfoCaptions(model_->captionMode());
  // BandInfoPages splits the rows into runs given by first and count, one sheet each.
  const std::vector<TBandInfoPage> pages = BandInfoPages(RowCount());
  for (size_t n = 0; n < pages.size(); ++n) {
    TPreviewPage1* page = ppf->AddPage();
    // If the preview cannot add a page, printing stops there, and the earlier pages stay.
    if (!page) return;
    auto* title =
        page->AddComp(std::make_unique<TPPCText>(QString::fromStdString(BandInfoPageTitle(int(n)))));
    title->HCenter = ppchCenter;
    // The optional info line is copied onto every page, between the title and the table.
    if (infoLine) page->AddComp(std::make_unique<TPPCTable>())->Assign(*infoLine);
    // Fitted and centred across, from the top of the room down: a short
    // list in the middle of the sheet would leave its top half white.
    auto* table = page->AddComp(std::make_unique<TPPCTable>());
    table->Fit = true;
    table->HCenter = ppchCenter;
    page->Notes().HCenter = ppchCenter;
    TppcTableRow* head = table->AddRow();
    for (const std::string& c : captions)
      if (TppcTableColumn* cell = table->AddColumn(head, QString::fromStdString(c), 10))
        cell->Background = 0xDDDDDD;
    // Rows print in list order, so the current sort decides the order of the printout.
    for (int i = pages[n].first; i < pages[n].first + pages[n].count; ++i) {
      TppcTableRow* row = table->AddRow();
      for (const std::string& t : BandInfoRowTexts(model_->at(i).value, model_->at(i).info.get(), rdsMode_))
        table->AddColumn(row, QString::fromStdString(t), 10);
    }
  }
}

}  // namespace zk::views
