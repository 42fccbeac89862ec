/*
 * Builds the Presets tab, which edits regions and their presets in the TPresetManager passed in.
 * Two tables show the regions and the selected region's presets, each with up, down and delete
 * icon columns. Clicks, drags, in-place edits and the buttons change the manager through helper
 * functions, and then FillRegionGrid and FillPresetGrid rebuild both tables from it.
 * presetsFilling_ is raised during each rebuild so that the table signals it triggers are ignored.
 * The Use PS option is kept in usePS_ between Populate and Collect, and presets can be exported to
 * or imported from an XML file.
 */
#include "app/settings/page_presets.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>

#include "app/core/settings_lists.h"
#include "app/settings/list_grid.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"

namespace zk::app {

namespace {

// The preset grid: frequencies edited in a spin box and shown as "#.00 MHz";
// rows at or beyond the visible preset count drawn lime (green selected).
class PresetGridDelegate : public QStyledItemDelegate {
 public:
  // Holds the manager by reference, so paint reads the current VisiblePresets each time a row is
  // drawn.
  PresetGridDelegate(const TPresetManager& m, QObject* parent) : QStyledItemDelegate(parent), m_(m) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    // Only the frequency column gets a spin box; the number and alias columns keep the default
    // editor. Its two decimals match the "%.2f MHz" display.
    if (i.column() != 1) return QStyledItemDelegate::createEditor(parent, o, i);
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName("edPresetFreq");
    e->setRange(64, 108);
    e->setDecimals(2);
    e->setSingleStep(0.1);
    e->setSuffix(" MHz");
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& i) const override {
    if (auto* e = qobject_cast<QDoubleSpinBox*>(editor)) {
      bool ok = false;
      const double v = i.data(Qt::EditRole).toDouble(&ok);
      // A cell whose data is not a number starts the editor at 87.6.
      e->setValue(ok ? v : 87.6);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, i);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
    if (auto* e = qobject_cast<QDoubleSpinBox*>(editor)) {
      // interpretText commits text that was typed but not confirmed, so value() reflects it.
      e->interpretText();
      model->setData(i, e->value(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, i);
  }
  QString displayText(const QVariant& v, const QLocale& l) const override {
    // Only doubles are formatted, so the frequency column shows 87.6 as "87.60 MHz". Number and
    // alias text pass through unchanged.
    if (v.typeId() == QMetaType::Double) return QString::asprintf("%.2f MHz", v.toDouble());
    return QStyledItemDelegate::displayText(v, l);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    // Rows below VisiblePresets paint normally. With VisiblePresets 10, for example, rows 10 and
    // later get a lime fill, or dark green when selected.
    if (i.row() < m_.VisiblePresets) {
      QStyledItemDelegate::paint(p, o, i);
      return;
    }
    const bool selected = o.state & QStyle::State_Selected;
    p->fillRect(o.rect, selected ? QColor(0, 0x80, 0) : QColor(0, 0xFF, 0));
    QStyleOptionViewItem plain = o;
    // The selection state and background are removed, so the base paint draws text over the green
    // instead of the usual highlight.
    plain.state &= ~QStyle::State_Selected;
    plain.backgroundBrush = Qt::NoBrush;
    QStyledItemDelegate::paint(p, plain, i);
  }

 private:
  const TPresetManager& m_;
};

}  // namespace

TPagePresets::TPagePresets(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services,
                           TPresetManager& presets)
    : TSettingsPage(pc, "tabPresets", "Presets", pages, services), pmgr_(presets) {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel("Regions", page), 0, 0);
  grid->addWidget(new QLabel("Presets", page), 0, 1);
  ngRegions = Grid(page, "ngRegions", {"No", "Region Name"}, {kIconUp, kIconDown, kIconDelete}, true);
  ngRegions->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ngPresets = Grid(page, "ngPresets", {"No", "Frequency", "Alias"}, {kIconUp, kIconDown, kIconDelete}, true);
  ngPresets->setColumnWidth(1, 100);
  ngPresets->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  ngPresets->setItemDelegate(new PresetGridDelegate(pmgr_, ngPresets));
  grid->addWidget(ngRegions, 1, 0);
  grid->addWidget(ngPresets, 1, 1);
  auto* rb = new QHBoxLayout;
  rb->addWidget(btnAddRegion = Button(page, "btnAddRegion", "Add Region"));
  rb->addWidget(btnClearRegion = Button(page, "btnClearRegion", "Clear Regions"));
  rb->addStretch(1);
  grid->addLayout(rb, 2, 0);
  auto* pb = new QHBoxLayout;
  pb->addWidget(btnAddPreset = Button(page, "btnAddPreset", "Add Preset"));
  pb->addWidget(btnClearPreset = Button(page, "btnClearPreset", "Clear Presets"));
  pb->addStretch(1);
  pb->addWidget(btnExportPresets = Button(page, "btnExportPresets", "Export"));
  pb->addWidget(btnImportPresets = Button(page, "btnImportPresets", "Import"));
  grid->addLayout(pb, 2, 1);
  grid->addWidget(cbUsePS = Check(page, "cbUsePS", "Use PS for Preset Alias"), 3, 0, 1, 2);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 3);

  connect(cbUsePS, &QCheckBox::toggled, this, [this](bool on) {
    if (!populating_) usePS_ = on;
  });
  connect(ngRegions, &QTableWidget::cellClicked, this,
          [this](int r, int c) { PresetsCellClick(true, r, c); });
  // Moving through the regions with the keyboard shows their presets too.
  connect(ngRegions, &QTableWidget::currentCellChanged, this, [this](int row) {
    // The row may have no region, for example -1 when the table empties, so a null region is
    // ignored. Reselecting the current region, or a change during a fill, also does nothing.
    TPresetRegion* r = pmgr_.GetRegion(row);
    if (presetsFilling_ || !r || r == pmgr_.SelectedRegion()) return;
    pmgr_.SetSelectedRegion(r);
    FillPresetGrid();
  });
  connect(ngPresets, &QTableWidget::cellClicked, this,
          [this](int r, int c) { PresetsCellClick(false, r, c); });
  // Row drags in either table report the source and target rows to PresetRowDropped, with a flag
  // saying which table it was.
  static_cast<RowDragTable*>(ngRegions)->rowDropped = [this](int f, int t) { PresetRowDropped(true, f, t); };
  static_cast<RowDragTable*>(ngPresets)->rowDropped = [this](int f, int t) { PresetRowDropped(false, f, t); };
  connect(ngRegions, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    // Only the name column of the region table is handled. The fill guard keeps setItem calls from
    // writing names back.
    if (presetsFilling_ || it->column() != 1) return;
    TPresetRegion* r = pmgr_.GetRegion(it->row());
    if (!r) return;
    const std::string name = it->text().toStdString();
    // An empty region name is refused: the old one comes back.
    if (name.empty())
      QTimer::singleShot(0, this, [this] { FillRegionGrid(); });
    else
      r->Name = name;
  });
  // After any preset edit the grid is refilled on the next event-loop pass, not inside
  // itemChanged, so items are not replaced while the table is still handling the edit. A refused
  // frequency or an empty alias therefore returns to the stored value.
  connect(ngPresets, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    if (presetsFilling_) return;
    TPresetRegion* region = pmgr_.SelectedRegion();
    TPreset* p = region ? region->GetPreset(it->row()) : nullptr;
    if (!p) return;
    if (it->column() == 1) {
      // When EditPresetFreq refuses the value it returns a message, which is shown to the user.
      // The refill then brings back the old frequency.
      if (auto refused = EditPresetFreq(pmgr_, it->row(), it->data(Qt::EditRole).toDouble()))
        services_.ShowMessage(*refused);
    } else if (it->column() == 2) {
      const std::string name = it->text().toStdString();
      if (!name.empty()) p->Name = name;
    }
    QTimer::singleShot(0, this, [this] { FillPresetGrid(); });
  });
  connect(btnAddRegion, &QPushButton::clicked, this, [this] {
    AddRegionRow(pmgr_);
    FillRegionGrid();
    FillPresetGrid();
  });
  connect(btnClearRegion, &QPushButton::clicked, this, [this] {
    ClearRegionRows(pmgr_);
    FillRegionGrid();
    FillPresetGrid();
  });
  connect(btnAddPreset, &QPushButton::clicked, this, [this] {
    // The new row is selected after both refills, and only when AddPresetRow returned a
    // non-negative row.
    const int row = AddPresetRow(pmgr_);
    FillRegionGrid();
    FillPresetGrid();
    if (row >= 0) ngPresets->selectRow(row);
  });
  connect(btnClearPreset, &QPushButton::clicked, this, [this] {
    ClearPresetRows(pmgr_);
    FillRegionGrid();
    FillPresetGrid();
  });
  connect(btnExportPresets, &QPushButton::clicked, this, [this] { ExportPresets(); });
  connect(btnImportPresets, &QPushButton::clicked, this, [this] { ImportPresets(); });
}

// The check box is set with populating_ raised. usePS_ already holds the value, so the toggled
// handler has nothing to add.
void TPagePresets::Populate(const TConfigData& c) {
  usePS_ = c.UsePSForPreset;
  populating_ = true;
  cbUsePS->setChecked(usePS_);
  populating_ = false;
}

void TPagePresets::Collect(TConfigData& c) const { c.UsePSForPreset = usePS_; }

void TPagePresets::Show() {
  FillRegionGrid();
  FillPresetGrid();
}

// Show refills both grids, so the icon cells pick up the new images.
void TPagePresets::SetEditButtonImages(const ui::ImageList* list) {
  editImages_ = list;
  Show();
}

void TPagePresets::FillRegionGrid() {
  presetsFilling_ = true;
  RenumberPresets(pmgr_);
  ngRegions->setRowCount(pmgr_.RegionCount());
  for (int i = 0; i < pmgr_.RegionCount(); ++i) {
    const TPresetRegion* r = pmgr_.GetRegion(i);
    ngRegions->setItem(i, 0, ReadOnly(QString::number(i + 1)));
    ngRegions->setItem(i, 1, new QTableWidgetItem(Q(r->Name)));
    AddIconCells(ngRegions, i, 2, editImages_);
    // The selected region's row is reselected on each fill. currentCellChanged then does nothing,
    // because presetsFilling_ is still raised.
    if (r == pmgr_.SelectedRegion()) ngRegions->selectRow(i);
  }
  presetsFilling_ = false;
}

void TPagePresets::FillPresetGrid() {
  presetsFilling_ = true;
  // The current preset row is remembered before the table is resized and restored if it still
  // exists. For example, row 4 is kept only when n is at least 5.
  const int keep = ngPresets->currentRow();
  const TPresetRegion* region = pmgr_.SelectedRegion();
  const int n = region ? region->PresetCount() : 0;
  ngPresets->setRowCount(n);
  for (int i = 0; i < n; ++i) {
    const TPreset* p = region->GetPreset(i);
    ngPresets->setItem(i, 0, ReadOnly(QString::number(i + 1)));
    auto* f = new QTableWidgetItem;
    // Freq is divided by 1000 to give the MHz shown, so 87600 becomes 87.6 and displays as "87.60
    // MHz".
    f->setData(Qt::EditRole, p->Freq / 1000.0);
    ngPresets->setItem(i, 1, f);
    ngPresets->setItem(i, 2, new QTableWidgetItem(Q(p->Name)));
    AddIconCells(ngPresets, i, 3, editImages_);
  }
  if (keep >= 0 && keep < n) ngPresets->selectRow(keep);
  // The viewport repaint makes the delegate redraw the lime rows when VisiblePresets has changed
  // without any cell changing.
  ngPresets->viewport()->update();
  presetsFilling_ = false;
}

void TPagePresets::PresetsCellClick(bool regions, int row, int column) {
  QTableWidget* g = regions ? ngRegions : ngPresets;
  if (regions) {
    // A click on a region row selects that region first, so the refill below shows its presets.
    if (TPresetRegion* r = pmgr_.GetRegion(row)) pmgr_.SetSelectedRegion(r);
  }
  // The column's tag tells the icon columns apart. A click on a non-icon cell only leads to the
  // refill.
  const int tag = ColumnTag(g, column);
  const int rows = g->rowCount();
  if (tag == kIconDelete) {
    if (regions)
      DeleteRegionRow(pmgr_, row);
    else
      DeletePresetRow(pmgr_, row);
  } else if (tag == kIconUp || tag == kIconDown) {
    // Up and down become a one-row move through PresetRowDropped, which does its own refill. Up on
    // row 0, for example, gives -1 and nothing happens.
    const int to = tag == kIconUp ? row - 1 : row + 1;
    if (to >= 0 && to < rows) PresetRowDropped(regions, row, to);
    return;
  }
  FillRegionGrid();
  FillPresetGrid();
}

void TPagePresets::PresetRowDropped(bool regions, int from, int to) {
  bool moved = false;
  if (regions)
    moved = MoveRegionRow(pmgr_, from, to);
  else if (TPresetRegion* r = pmgr_.SelectedRegion())
    moved = MovePresetRow(*r, from, to);
  FillRegionGrid();
  FillPresetGrid();
  // Only a preset move keeps the moved row selected; the region selection comes from
  // FillRegionGrid.
  if (moved && !regions) ngPresets->selectRow(to);
}

void TPagePresets::ExportPresets() {
  // The suggested file name is built from the services' clock. A cancelled chooser returns no
  // file, and nothing is written.
  const auto file = services_.chooser->ChooseSaveFile(
      this, "Export Presets", "eXtensible Markup Language|*.xml", Q(PresetExportFileName(services_.now())));
  if (!file) return;
  // WriteFileAtomically returns an empty string on success and an error text otherwise, which is
  // reported as a file failure.
  const QString failure = ui::WriteFileAtomically(*file, PresetsToXML(pmgr_));
  if (!failure.isEmpty()) services_.FileFailure(failure.toStdString());
}

void TPagePresets::ImportPresets() {
  const auto file =
      services_.chooser->ChooseOpenFile(this, "Import Presets", "eXtensible Markup Language|*.xml");
  if (!file) return;
  QFile in(*file);
  if (!in.open(QIODevice::ReadOnly)) {
    services_.FileFailure(QStringLiteral("Cannot read '%1': %2").arg(*file, in.errorString()).toStdString());
    return;
  }
  const QByteArray bytes = in.readAll();
  // The file bytes are passed as an unsigned byte span. The grids are refilled whether or not the
  // import succeeded.
  const auto result =
      PresetsFromXML(pmgr_, {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
  if (!result.ok) services_.ShowError(result.error);
  FillRegionGrid();
  FillPresetGrid();
}

}  // namespace zk::app
