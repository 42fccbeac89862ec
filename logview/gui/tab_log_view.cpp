#include "logview/gui/tab_log_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/datetime.h"
#include "core/files.h"
#include "data/settings/config_data.h"
#include "logview/drive/populate_campaign.h"
#include "logview/export/log_export_rules.h"
#include "logview/filter/log_filter_rules.h"
#include "logview/gui/column_widths.h"
#include "logview/gui/gps_view_page.h"
#include "logview/gui/list_controls.h"
#include "logview/gui/log_table_model.h"
#include "logview/kmz_temp_files.h"
#include "storage/db/custom_db_module.h"
#include "storage/db/db_error.h"
#include "storage/db/log_dataset.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/data_set_exporter.h"
#include "storage/files/log_export_handlers.h"
#include "storage/files/log_file_formats.h"
#include "ui/artwork/image_lists.h"
#include "ui/control_walk.h"
#include "ui/controls/control_helpers.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"

namespace zk::logview {

// A page's controls by name (outside the unnamed namespace: the page parts
// of the class hold one).
struct TPageSpec {
  const char* tab;
  const char* caption;
  int dataSet;
  const char* grid;
  const char* count;
  const char* exportButton;
};

namespace {

// In PageControl1's order (the campaign grid sits on its own sub-page).
constexpr TPageSpec kPageSpecs[TtbLogView::kPageCount] = {
    {"tabRDSRaw", "RDS Raw", db::DATASET_RDSRAWLOG, "dbgehRawRDS", "lbRawRDSRecords", "btnExportRAW"},
    {"tabRDSSummary", "RDS Summary", db::DATASET_RDSSUMMARYLOG, "dbgehSumRDS", "lbSumRDSRecords",
     "btnExportEXT"},
    {"tabDataChange", "Data Change", db::DATASET_CHANGES, "dbgehDC", "lbDCRecords", "btnExportDC"},
    {"tabListView", "List View", db::DATASET_CAMPAIGNLOG, "dbgehCAMP", "lbCampaignRecords", "btnExportCamp"},
    {"tabSystem", "System", db::DATASET_SYSTEMEVENTS, "dbgehSystem", "lbSystemRecords", "btnExportSystem"},
    {"tabWatermark", "Watermark", db::DATASET_ACRDLOG, "dbgehACRD", "lbACRDRecords", "btnExportACRD"},
};

struct TFieldSpec {
  TtbLogView::TPage page;
  const char* field;
  const char* list;  // null: a fixed term
  const char* rule;
  const char* empty;
  const char* caption;
};
// The filters' fields, filter by filter in the order the filters are made.
constexpr TFieldSpec kFieldSpecs[] = {
    {TtbLogView::pgRawRDS, "FREQ", "lbFreq", "=", "Any Freq", "Frequency"},
    {TtbLogView::pgRawRDS, "DTM", "lbDateFrom", ">=", "Any Date", "From"},
    {TtbLogView::pgRawRDS, "DTM", "lbDateTo", "<=", "Any Date", "To"},
    {TtbLogView::pgSummary, "FREQ", "lbFreqSum", "=", "Any Freq", "Frequency"},
    {TtbLogView::pgSummary, "DTM", "lbFromSum", ">=", "Any Date", "From"},
    {TtbLogView::pgSummary, "DTM", "lbToSum", "<=", "Any Date", "To"},
    {TtbLogView::pgWatermark, "FREQ", "lbFreqACRD", "=", "Any Freq", "Frequency"},
    {TtbLogView::pgWatermark, "DTM", "lbFromACRD", ">=", "Any Date", "From"},
    {TtbLogView::pgWatermark, "DTM", "lbToACRD", "<=", "Any Date", "To"},
    {TtbLogView::pgSystem, "DCID", nullptr, "=", "256", nullptr},
    {TtbLogView::pgSystem, "DTM", "lbFromSys", ">=", "Any Date", "From"},
    {TtbLogView::pgSystem, "DTM", "lbToSys", "<=", "Any Date", "To"},
    {TtbLogView::pgDataChange, "DCID", nullptr, "<>", "256", nullptr},
    {TtbLogView::pgDataChange, "DTM", "lbFromDC", ">=", "Any Date", "From"},
    {TtbLogView::pgDataChange, "DTM", "lbToDC", "<=", "Any Date", "To"},
    {TtbLogView::pgCampaign, "CTYPE", "lbCType", "=", "Any Type", "Campaign Type"},
    {TtbLogView::pgCampaign, "CNAME", "lbCName", "=", "Any Name", "Campaign Name"},
    {TtbLogView::pgCampaign, "CIDENT", "lbCID", "=", "Any ID", "Campaign ID"},
    {TtbLogView::pgCampaign, "DTM", "lbCFrom", ">=", "Any Date", "From"},
    {TtbLogView::pgCampaign, "DTM", "lbCTo", "<=", "Any Date", "To"},
};

constexpr int kExportGlyph = 4;
constexpr int kFilterPanelWidth = 190;

QListWidget* checkList(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

namespace {
// Calls back when a widget changes size.
class TResizeWatch : public QObject {
 public:
  TResizeWatch(QWidget* w, std::function<void()> onResize) : QObject(w), onResize_(std::move(onResize)) {
    w->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Shown again at the size it had, a grid gets no resize.
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) onResize_();
    return false;
  }

 private:
  std::function<void()> onResize_;
};
}  // namespace

struct TtbLogView::TPageParts {
  TPage page;
  const TPageSpec* spec;
  QWidget* panel = nullptr;  // the filter lists and the page's buttons
  QVBoxLayout* lists = nullptr;
  QTableView* grid = nullptr;
  TLogTableModel* model = nullptr;
  QLabel* count = nullptr;
  QPushButton* exportButton = nullptr;
  db::TLogDataSet* ds = nullptr;
  // The controls outlive the filter, which hands them back as it goes.
  std::vector<std::unique_ptr<TListBoxControl>> controls;
  TDataSetFilter filter;
  bool sized = false;                  // columns measured with rows once (to the titles until then)
  bool capPending = false;             // rows read, not measured yet (a hidden grid is measured once shown)
  // What the rows' texts and the titles need, by column, the widest the
  // rows have had: the widths follow the grid's width from them until the
  // user sizes a column.
  std::vector<int> wanted, titles;
  bool fitting = false;                // the tab is setting the widths
  bool userSized = false;              // the user has sized a column
  std::optional<db::TDBFilter> where;  // the condition the lists and rows are read under
  // Lists read ahead under a new condition, taken by the refill.
  TValueLists ahead;
};

TtbLogView::TtbLogView(QWidget* parent, ui::ICustomZK2MainForm* mainForm) : TZK2SubForm(parent, mainForm) {
  setObjectName("tbLogView");
  setWindowTitle("Log View");
  ShowError = [this](const QString& text) {
    QMessageBox::critical(this, windowTitle(), text, QMessageBox::Ok);
  };
  ShowNotice = [this](const QString& text) {
    QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
  };
  progressClock_ = std::make_unique<QElapsedTimer>();

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  root->addWidget(PageControl1);
  pb1 = new QProgressBar(this);
  pb1->setObjectName("pb1");
  pb1->setRange(0, 100);
  pb1->hide();
  root->addWidget(pb1);

  for (int i = 0; i < kPageCount; ++i) {
    pages_[size_t(i)] = std::make_unique<TPageParts>();
    pages_[size_t(i)]->page = TPage(i);
    pages_[size_t(i)]->spec = &kPageSpecs[i];
  }
  for (int i = 0; i < kPageCount; ++i) {
    auto* tab = new QWidget;
    if (i == pgCampaign) {
      tab->setObjectName("tabCampaign");
      PageControl1->addTab(tab, "Campaigns");
      auto* l = new QVBoxLayout(tab);
      l->setContentsMargins(0, 0, 0, 0);
      PageControl2 = new QTabWidget(tab);
      PageControl2->setObjectName("PageControl2");
      l->addWidget(PageControl2);
      auto* list = new QWidget;
      list->setObjectName(kPageSpecs[i].tab);
      PageControl2->addTab(list, kPageSpecs[i].caption);
      auto* gps = new QWidget;
      gps->setObjectName("tabGPSView");
      PageControl2->addTab(gps, "GPS View");
      auto* gl = new QVBoxLayout(gps);
      gl->setContentsMargins(2, 2, 2, 2);
      gpsView_ = new TGPSViewPage(mainForm, gps);
      gpsView_->ShowError = [this](const QString& text) {
        if (ShowError) ShowError(text);
      };
      gpsView_->Progress = [this](TCampaignFileProgress step, int percent) { ShowProgress(step, percent); };
      gpsView_->ImportFile = [this] { btnLoadFileClick(); };
      gpsView_->ConvertFile = [this] { btnConvFileClick(); };
      gl->addWidget(gpsView_);
      buildPage(TPage(i), list);
    } else {
      tab->setObjectName(kPageSpecs[i].tab);
      PageControl1->addTab(tab, kPageSpecs[i].caption);
      buildPage(TPage(i), tab);
    }
  }
}

TtbLogView::~TtbLogView() {
  if (gpsView_) gpsView_->FormDestroy();
}

void TtbLogView::buildPage(TPage page, QWidget* host) {
  TPageParts& p = *pages_[page];
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(2, 2, 2, 2);
  p.panel = new QWidget(host);
  p.panel->setFixedWidth(kFilterPanelWidth);
  auto* col = new QVBoxLayout(p.panel);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  p.lists = new QVBoxLayout;
  p.lists->setSpacing(2);
  col->addLayout(p.lists, 1);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel("Records Found:", p.panel));
  p.count = new QLabel(p.panel);
  p.count->setObjectName(p.spec->count);
  // The count can be selected and copied, as the grid's cells can.
  p.count->setTextInteractionFlags(Qt::TextSelectableByMouse);
  countRow->addWidget(p.count, 1);
  col->addLayout(countRow);
  auto* buttons = new QHBoxLayout;
  p.exportButton = new QPushButton("Export", p.panel);
  p.exportButton->setObjectName(p.spec->exportButton);
  p.exportButton->setProperty(ui::kImageIndexProperty, kExportGlyph);
  connect(p.exportButton, &QPushButton::clicked, this, [this, b = p.exportButton] { btnExportRAWClick(b); });
  buttons->addWidget(p.exportButton);
  if (page == pgCampaign) {
    auto* preview = new QPushButton("Preview", p.panel);
    preview->setObjectName("btnPreview");
    buttons->addWidget(preview);
    connect(preview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
  }
  col->addLayout(buttons);
  row->addWidget(p.panel);

  p.grid = new QTableView(host);
  p.grid->setObjectName(p.spec->grid);
  new TResizeWatch(p.grid->viewport(), [this, &p] { capColumns(p); });
  p.model = new TLogTableModel(p.spec->dataSet, p.grid);
  p.grid->setModel(p.model);
  p.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  p.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  p.grid->setSelectionMode(QAbstractItemView::SingleSelection);
  p.grid->setAlternatingRowColors(true);
  QPalette pal = p.grid->palette();
  pal.setColor(QPalette::AlternateBase, pal.color(QPalette::ToolTipBase));
  p.grid->setPalette(pal);
  p.grid->horizontalHeader()->setSectionsMovable(true);
  p.grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  connect(p.grid->horizontalHeader(), &QHeaderView::sectionResized, this, [&p] {
    if (!p.fitting && !p.wanted.empty()) p.userSized = true;
  });
  p.grid->verticalHeader()->setDefaultSectionSize(p.grid->fontMetrics().height() + 4);
  p.grid->verticalHeader()->hide();
  row->addWidget(p.grid, 1);
}

void TtbLogView::Init() {
  TZK2SubForm::Init();
  buildFilters();
  // Column choosers and change kinds, below the page's lists.
  auto chooser = [this](TPage page, const char* name, const char* caption) {
    TPageParts& p = *pages_[page];
    p.lists->addWidget(new QLabel(caption, p.panel));
    QListWidget* list = checkList(p.panel, name);
    p.lists->addWidget(list, 1);
    return list;
  };
  clbEXT = chooser(pgSummary, "clbEXT", "Columns");
  clbChange = chooser(pgDataChange, "clbChange", "Show Changes");
  clbACRD = chooser(pgWatermark, "clbACRD", "Columns");
  PageControl1->setCurrentIndex(0);
  PageControl2->setCurrentIndex(0);

  auto fillChooser = [this](QListWidget* list, TPage page, bool all) {
    TLogTableModel& m = *pages_[page]->model;
    for (int c = 0; c < m.columnCount(); ++c) {
      auto* it = new QListWidgetItem(m.ColumnTitle(c), list);
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
      const bool shown = all || SummaryColumnShownAtStart(m.ColumnName(c));
      it->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    columnsChecked(page);
    connect(list, &QListWidget::itemChanged, this, [this, page] { columnsChecked(page); });
  };
  fillChooser(clbEXT, pgSummary, false);
  fillChooser(clbACRD, pgWatermark, true);
  for (const TChangeKind& k : kChangeKinds) {
    auto* it = new QListWidgetItem(k.name, clbChange);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Checked);
  }
  connect(clbChange, &QListWidget::itemChanged, this, [this] { resetFilter(*pages_[pgDataChange]); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { PageControl1Change(i); });
  Clear();
}

void TtbLogView::buildFilters() {
  constexpr TPage kOrder[] = {pgRawRDS, pgSummary, pgWatermark, pgSystem, pgDataChange, pgCampaign};
  for (TPage page : kOrder) {
    TPageParts& p = *pages_[page];
    p.filter.OnChangeSelection = [this](TDataSetFilter& f) { OnFilterChange(f); };
    p.filter.OnGetFieldValues = [this](TDataSetFilter& f, TFilterField& field) {
      OnGetFieldValues(f, field);
    };
    p.filter.Cascade = false;
    for (const TFieldSpec& s : kFieldSpecs) {
      if (s.page != page) continue;
      IListControl* control = nullptr;
      if (s.list) {
        p.lists->addWidget(new QLabel(s.caption, p.panel));
        auto* list = new QListWidget(p.panel);
        list->setObjectName(s.list);
        p.lists->addWidget(list, 1);
        p.controls.push_back(std::make_unique<TListBoxControl>(*list));
        control = p.controls.back().get();
      }
      p.filter.AddField(s.field, control, s.rule, s.empty);
    }
  }
}

void TtbLogView::CleanUp() {
  for (auto& p : pages_) {
    p->filter.Clear();
    p->model->SetDataSet(nullptr);
    p->ds = nullptr;
  }
  dm_ = nullptr;
  kmz::RemoveTempFiles(tempFolder_, gpsView_->FallbackFolder());
  TZK2SubForm::CleanUp();
}

TDataSetFilter& TtbLogView::Filter(TPage page) const { return pages_[page]->filter; }
db::TLogDataSet* TtbLogView::DataSet(TPage page) const { return pages_[page]->ds; }
QTableView* TtbLogView::Grid(TPage page) const { return pages_[page]->grid; }

TtbLogView::TPageParts& TtbLogView::partsOf(const TDataSetFilter& filter) const {
  for (const auto& p : pages_)
    if (&p->filter == &filter) return *p;
  throw std::logic_error("a filter of another view");
}

void TtbLogView::SetDM(db::ICustomDataBaseModule* dm) {
  dm_ = dm;
  if (dm) {
    tempFolder_ = dm->BackupFolder();
    gpsView_->SetBackupFolder(tempFolder_);
  }
  if (!dm) {
    // The module is about to close: let go of its datasets.
    for (auto& p : pages_) {
      p->model->SetDataSet(nullptr);
      p->ds = nullptr;
      p->where.reset();
      p->filter.Reset();
    }
    Clear();
    return;
  }
  constexpr TPage kOrder[] = {pgRawRDS, pgSummary, pgSystem, pgDataChange, pgCampaign, pgWatermark};
  for (TPage page : kOrder) {
    TPageParts& p = *pages_[page];
    p.ds = dm->GetDataSet(p.spec->dataSet);
    // PI codes show in the mode of the settings from the first opening on.
    if (p.ds && (page == pgSummary || page == pgDataChange || page == pgCampaign) && MainForm() &&
        MainForm()->GetAppConfig())
      p.ds->Tag = int(MainForm()->GetAppConfig()->APP_RDSMode);
    p.model->SetDataSet(p.ds);
    resetFilter(p);
  }
}

void TtbLogView::resetFilter(TPageParts& p) {
  p.where.reset();
  p.filter.Reset();
  flushError();
}

void TtbLogView::SetImageLists(ui::TImageLists* lists) {
  buttonImages_ = lists ? &lists->ilGlyphs : nullptr;
  if (buttonImages_)
    ui::ForEachControl(this, [list = buttonImages_](QWidget* w) { ui::SetupButtonImages(w, *list); });
}

std::vector<int> TtbLogView::excludedCodes() const {
  std::vector<int> codes;
  for (int i = 0; i < clbChange->count() && i < int(kChangeKinds.size()); ++i)
    if (clbChange->item(i)->checkState() != Qt::Checked) codes.push_back(kChangeKinds[size_t(i)].code);
  return codes;
}

void TtbLogView::OnFilterChange(TDataSetFilter& sender) {
  if (!dm_) return;
  TPageParts& p = partsOf(sender);
  if (!p.ds) return;
  try {
    db::TDBFilter next =
        ComposeFilter(p.ds->Table(), sender, p.page == pgDataChange ? excludedCodes() : std::vector<int>{});
    // Read everything the new condition shows first: a database error then
    // leaves the rows, the lists and the condition as they were.
    TValueLists ahead;
    if (next.Text() != sender.Where()) ahead = readLists(p, &next);
    std::optional<db::TDBFilter> old = p.ds->Filter() ? std::optional(*p.ds->Filter()) : std::nullopt;
    p.ds->SetFilter(next);
    try {
      p.ds->Reopen();
    } catch (...) {
      p.ds->SetFilter(std::move(old));
      throw;
    }
    p.where = next;
    p.ahead = std::move(ahead);
    sender.SetWhere(next.Text());
    p.ahead.clear();
    const int column = std::max(p.grid->currentIndex().column(), 0);
    reloaded(p);
    p.count->setText(QString::number(p.ds->RecordCount()));
    // The rows are new: the grid starts on the first of them, not where
    // the old rows had been scrolled to.
    if (p.model->rowCount() > 0) p.grid->setCurrentIndex(p.model->index(0, column));
    p.grid->scrollToTop();
  } catch (const db::DbError& e) {
    fail(e.what());
  }
  flushError();
}

std::vector<std::shared_ptr<db::TValueObject>> TtbLogView::readValues(TPageParts& p,
                                                                      const TFilterField& field,
                                                                      const db::TDBFilter* where) {
  const TValueListQuery q = ValueListQuery(field.FieldName, field.Rule);
  db::TDBList rows = dm_->ReadListDistinct(ValueListOf(p.spec->dataSet), q.resultField, q.displayField,
                                           q.resultTransform, q.displayTransform, where);
  std::vector<std::shared_ptr<db::TValueObject>> values;
  for (auto& r : rows)
    if (auto v = std::dynamic_pointer_cast<db::TValueObject>(r)) values.push_back(std::move(v));
  ShapeValueList(field.FieldName, values, locale().decimalPoint().toStdString());
  return values;
}

TtbLogView::TValueLists TtbLogView::readLists(TPageParts& p, const db::TDBFilter* where) {
  TValueLists lists;
  for (int i = 0; i < p.filter.FieldCount(); ++i) {
    const TFilterField& f = *p.filter.Field(i);
    lists.push_back(f.Control() ? readValues(p, f, where) : TValueLists::value_type{});
  }
  return lists;
}

void TtbLogView::OnGetFieldValues(TDataSetFilter& sender, TFilterField& field) {
  if (!dm_ || !field.Control()) return;
  TPageParts& p = partsOf(sender);
  if (!p.ds) return;
  int index = 0;
  while (index < sender.FieldCount() && sender.Field(index) != &field) ++index;
  std::vector<std::shared_ptr<db::TValueObject>> values;
  if (size_t(index) < p.ahead.size()) {
    values = std::move(p.ahead[size_t(index)]);
  } else {
    try {
      values = readValues(p, field, p.where ? &*p.where : nullptr);
    } catch (const db::DbError& e) {
      fail(e.what());
      return;
    }
  }
  for (auto& v : values) field.Control()->AddItem(v->DisplayValue, v);
}

void TtbLogView::PageControl1Change(int index) {
  if (index < 0 || index >= kPageCount) return;
  RefreshView(pages_[size_t(index)]->ds);
}

void TtbLogView::showEvent(QShowEvent* event) {
  TZK2SubForm::showEvent(event);
  // The tab coming to the front shows its page as the database holds it now;
  // a window restored from the task bar is not a new look at the page.
  if (!event->spontaneous()) PageControl1Change(PageControl1->currentIndex());
}

// The program writes its logs all the time: whenever a page is looked at
// again its lists, rows and count are read anew under the user's picks.
void TtbLogView::RefreshView(db::TLogDataSet* ds) {
  if (!ds || !dm_) return;
  for (auto& p : pages_) {
    if (p->ds != ds) continue;
    const QModelIndex current = p->grid->currentIndex();
    // Every list is read before any is touched: a database error then
    // leaves the lists, the rows and the count as they were.
    TValueLists ahead;
    try {
      ahead = readLists(*p, p->where ? &*p->where : nullptr);
    } catch (const db::DbError& e) {
      fail(e.what());
      flushError();
      return;
    }
    p->ahead = std::move(ahead);
    p->filter.Refresh();
    p->ahead.clear();
    if (current.isValid() && p->model->rowCount() > 0) {
      const int row = std::min(current.row(), p->model->rowCount() - 1);
      p->grid->setCurrentIndex(p->model->index(row, std::max(current.column(), 0)));
    }
    return;
  }
}

namespace {
QFont boldFont(QFont f) {
  f.setBold(true);
  return f;
}
// The first rows give the columns their widths: enough for what a page
// shows, and a log of many thousand rows is not read through for it.
constexpr int kMeasuredRows = 200;
}  // namespace

void TtbLogView::capColumns(TPageParts& p) {
  if (!p.grid->isVisible() || p.grid->viewport()->width() <= 0) return;
  QHeaderView* h = p.grid->horizontalHeader();
  const int n = p.model->columnCount();
  if (p.capPending) {
    p.capPending = false;
    const int rows = std::min(p.model->rowCount(), kMeasuredRows);
    // The first rows size the columns anew, whatever was done to the
    // titles of an empty page; from then on the user's widths stay.
    if (!p.sized && rows > 0) {
      p.userSized = false;
      p.sized = true;
    }
    if (p.wanted.size() != size_t(n)) p.wanted.assign(size_t(n), 0);
    p.titles.assign(size_t(n), 0);
    const int margin = 2 * p.grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 8;
    // The texts themselves are measured, not the rows the grid has laid out:
    // a grid filled while hidden (a page the user opens later) has none.
    // Hidden columns too, for when the user shows them. A column keeps the
    // width its widest rows gave it: it grows with longer texts, and does
    // not jump narrower when a pick shows fewer rows.
    const QFontMetrics cells(p.grid->font()), titles(boldFont(h->font()));
    for (int c = 0; c < n; ++c) {
      // The header shows its titles in bold while a row is selected.
      p.titles[size_t(c)] = titles.horizontalAdvance(p.model->ColumnTitle(c)) + margin;
      int w = p.titles[size_t(c)];
      for (int r = 0; r < rows; ++r)
        w = std::max(w, cells.horizontalAdvance(p.model->index(r, c).data().toString()) + margin);
      p.wanted[size_t(c)] = std::max(p.wanted[size_t(c)], w);
    }
  }
  // The grid's width now: a page just shown is laid out in steps, and the
  // window may be resized; the user's own widths stay.
  if (p.wanted.size() != size_t(n) || p.userSized) return;
  std::vector<int> wanted(size_t(n), 0), title(size_t(n), 0), order;  // in the order they are shown
  for (int v = 0; v < n; ++v) {
    const int c = h->logicalIndex(v);
    order.push_back(c);
    if (p.grid->isColumnHidden(c)) continue;
    wanted[size_t(v)] = p.wanted[size_t(c)];
    title[size_t(v)] = p.titles[size_t(c)];
  }
  const std::vector<int> widths = FitColumnWidths(wanted, title, p.grid->viewport()->width());
  p.fitting = true;
  for (size_t v = 0; v < order.size(); ++v)
    if (!p.grid->isColumnHidden(order[v])) p.grid->setColumnWidth(order[v], widths[v]);
  p.fitting = false;
}

void TtbLogView::reloaded(TPageParts& p) {
  p.model->Reload();
  // The rows give the columns their widths, whenever they are read: the
  // first rows and every later look, which may bring longer texts. A log
  // without rows yet gives them its titles, so that no title is cut in
  // Qt's narrower default. The user's widths stay once there are rows.
  if (p.model->rowCount() > 0 || p.wanted.empty()) {
    // A hidden grid has no width of its own yet: the columns are measured
    // and cut back to its edge once it is shown.
    p.capPending = true;
    capColumns(p);
  }
}

void TtbLogView::columnsChecked(TPage page) {
  QListWidget* list = page == pgSummary ? clbEXT : clbACRD;
  TPageParts& p = *pages_[page];
  p.fitting = true;  // hiding and showing sizes sections, but not as the user does
  for (int i = 0; i < list->count(); ++i)
    p.grid->setColumnHidden(i, list->item(i)->checkState() != Qt::Checked);
  p.fitting = false;
  capColumns(p);
}

void TtbLogView::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  CAG().Clear();
  CAG().CollectControls(this, false);
  if (flags.contains(afgConfChange) && MainForm() && MainForm()->GetAppConfig()) {
    const int mode = int(MainForm()->GetAppConfig()->APP_RDSMode);
    for (TPage page : {pgSummary, pgDataChange, pgCampaign}) {
      TPageParts& p = *pages_[page];
      if (!p.ds) continue;
      p.ds->Tag = mode;
      // The summary's caption follows the mode as the dataset opens again.
      RefreshView(p.ds);
    }
  }
  if (flags.contains(afgConfChange)) gpsView_->ConfigChanged();
  CAG().EnableAll();
  if (MainForm() && MainForm()->GetSchedulerOrReplay()) CAG().DisableAll();
  CAG().UpdateControls();
}

bool TtbLogView::MainWheel(int angleDelta, Qt::KeyboardModifiers, QPoint globalPos) {
  return gpsView_->MainWheel(angleDelta, globalPos);
}

void TtbLogView::btnPreviewClick() {
  TPageParts& p = *pages_[pgCampaign];
  TGPSViewPage& gps = *gpsView_;
  gps.ClearGPS();
  if (!p.ds) return;
  PageControl1->setEnabled(false);
  pb1->setValue(0);
  pb1->show();
  drive::TPreviewCounts counts;
  std::string failure;
  try {
    // The points' values read their units through the page's context, which
    // lives as long as they do (ClearGPS has just refreshed it).
    counts = drive::PreviewCampaignLog(*p.ds, gps.Context(), gps.Layer(),
                                       [this](int percent) { pb1->setValue(percent); });
  } catch (const db::DbError& e) {
    failure = e.what();
  }
  try {
    p.ds->Reopen();
    reloaded(p);
  } catch (const db::DbError& e) {
    if (failure.empty()) failure = e.what();
  }
  PageControl2->setCurrentIndex(gps.Layer().PointCount() > 0 ? 1 : 0);
  gps.FillCampaignSelector(this);
  PageControl1->setEnabled(true);
  pb1->hide();
  if (!failure.empty())
    fail(failure);
  else if (counts.Unreadable > 0)
    fail(std::to_string(counts.Unreadable) +
         " campaign log entries hold damaged data; their points show no values.");
  flushError();
}

void TtbLogView::Clear() {
  for (auto& p : pages_) p->count->clear();
}

void TtbLogView::fail(const std::string& what) {
  if (pendingError_.empty()) pendingError_ = what;
}

void TtbLogView::flushError() {
  if (pendingError_.empty()) return;
  const QString text = QString::fromStdString(pendingError_);
  pendingError_.clear();
  if (ShowError) ShowError(text);
}

// --- exports and the progress of long commands ---

ui::IChooser& TtbLogView::chooser() const { return chooser_ ? *chooser_ : ui::DefaultChooser(); }

files::TCustomDataFile& TtbLogView::CDF() {
  if (!cdf_) cdf_ = std::make_unique<files::TCustomDataFile>();
  return *cdf_;
}

TCampaignCsvSettings TtbLogView::CampaignCsvSettings() const {
  const NumberLocale locale = NumberLocale::from(UserFormatSettings());
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  if (!cfg) return TCampaignCsvSettings{",", locale, {}, {}};
  db::TOnDateTimeFormat dtf;
  if (dm_) dtf = dm_->GetOnDateTimeFormat();
  return CampaignCsvSettingsOf(*cfg, locale, std::move(dtf));
}

void TtbLogView::btnExportRAWClick(QObject* Sender) {
  TPageParts* p = nullptr;
  for (auto& page : pages_)
    if (page->exportButton == Sender) p = page.get();
  if (!p || !p->ds) return;
  const int id = p->spec->dataSet;
  try {
    // The count is fixed when the page's rows are read.
    const int64_t count = p->ds->Active() ? p->ds->RecordCount() : 0;
    if (count == 0) {
      if (ShowError) ShowError("Nothing to Export!");
      return;
    }
    const std::optional<ui::TSaveChoice> choice =
        chooser().ChooseSaveFileTyped(this, "Export", QString::fromStdString(LogExportFilter(id)),
                                      QString::fromStdString(LogExportFileName(id, NowLocal())));
    if (!choice) return;

    // The grid's visible columns in their displayed order.
    files::TSimpleColumns columns;
    const QHeaderView* header = p->grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
      const int c = header->logicalIndex(v);
      if (c < 0 || header->isSectionHidden(c)) continue;
      columns.AddColumn(p->model->ColumnTitle(c).toStdString(), p->model->ColumnName(c), true, "");
    }
    files::TDataSetExporter exporter;
    exporter.DataSet = p->ds;
    exporter.Columns = &columns;
    exporter.OnProgress = [this](files::TDataSetExporter& e) { OnExportProgress(e); };
    exporter.OnControls = [model = p->model](bool follow) { model->SetControlsEnabled(follow); };
    switch (LogExportKindOf(id, choice->filterIndex)) {
      case TLogExportKind::Csv:
        exporter.OnNewRecord = files::CsvRecordHandler(
            MainForm() && MainForm()->GetAppConfig() ? CsvDelimiterOf(*MainForm()->GetAppConfig()) : ",");
        break;
      case TLogExportKind::CampaignCsv:
        exporter.OnNewRecord = CampaignCsvRecordHandler(CampaignCsvSettings());
        break;
      case TLogExportKind::GroupFile:
        exporter.OnNewRecord = files::GroupFileRecordHandler();
        break;
      case TLogExportKind::CampaignFile:
        exporter.OnNewRecord = files::CampaignDataFileRecordHandler();
        break;
      case TLogExportKind::None:
        return;
    }
    try {
      exporter.ExportToFile(choice->fileName.toStdString());
    } catch (const FileError& e) {
      // The progress ends with the walk; an error before its end must not
      // leave the page locked.
      ShowProgress(TCampaignFileProgress::End, 100);
      ui::ReportFileFailure(MainForm(), this, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
      ShowProgress(TCampaignFileProgress::End, 100);
      // The rows could not be read: the file the user named is not written.
      ui::ReportFileFailure(MainForm(), this,
                            QStringLiteral("Cannot write '%1': %2").arg(choice->fileName, QString::fromUtf8(e.what())));
    }
  } catch (const std::exception& e) {
    if (ShowError) ShowError(QString::fromStdString(e.what()));
  }
}

void TtbLogView::OnExportProgress(files::TDataSetExporter& Sender) {
  switch (Sender.State()) {
    case files::TDataSetExporterState::dseStart:
      ShowProgress(TCampaignFileProgress::Start, 0);
      break;
    case files::TDataSetExporterState::dseProgress:
      ShowProgress(TCampaignFileProgress::Step, int(Sender.Progress()));
      break;
    case files::TDataSetExporterState::dseEnd:
      ShowProgress(TCampaignFileProgress::End, 100);
      break;
    case files::TDataSetExporterState::dseIdle:
      break;
  }
}

void TtbLogView::ShowProgress(TCampaignFileProgress step, int percent) {
  switch (step) {
    case TCampaignFileProgress::Start: {
      if (pb1->isVisible()) return;  // already running
      locked_.clear();
      auto lock = [this](QWidget* w) {
        if (!ui::OwnEnabled(w)) return;
        locked_.push_back(w);
        w->setEnabled(false);
      };
      ui::ForEachChildControl(PageControl1, lock);
      // The tab row too: another page's refresh would move the rows under the walk.
      lock(PageControl1->tabBar());
      lock(PageControl2->tabBar());
      pb1->setValue(0);
      pb1->show();
      progressClock_->start();
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      break;
    }
    case TCampaignFileProgress::Step:
      // The window repaints at most ten times a second.
      if (progressClock_->isValid() && progressClock_->elapsed() < 100) return;
      pb1->setValue(std::clamp(percent, 0, 100));
      progressClock_->start();
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      break;
    case TCampaignFileProgress::End:
      if (!pb1->isVisible() && locked_.empty()) return;
      for (const QPointer<QWidget>& w : locked_)
        if (w) w->setEnabled(true);
      locked_.clear();
      pb1->hide();
      progressClock_->invalidate();
      break;
  }
}

void TtbLogView::btnLoadFileClick() {
  ImportCampaignFile(CDF(), CampaignFileHooks(), gpsView_->CampaignFileTarget());
}

void TtbLogView::btnConvFileClick() {
  ConvertCampaignFile(CDF(), CampaignFileHooks(), gpsView_->CampaignFileTarget(), CampaignCsvSettings());
}

TCampaignFileHooks TtbLogView::CampaignFileHooks() {
  TCampaignFileHooks h;
  h.ChooseOpenFile = [this](const std::string& filter, const std::string&) -> std::optional<std::string> {
    const auto f = chooser().ChooseOpenFile(this, "Open", QString::fromStdString(filter));
    if (!f) return std::nullopt;
    return f->toStdString();
  };
  h.ChooseSaveFile = [this](const std::string& filter, const std::string&,
                            const std::string& proposed) -> std::optional<std::string> {
    const auto f = chooser().ChooseSaveFile(this, "Save", QString::fromStdString(filter),
                                            QString::fromStdString(proposed));
    if (!f) return std::nullopt;
    return f->toStdString();
  };
  h.Message = [this](const std::string& text, bool error) {
    const auto& show = error ? ShowError : ShowNotice;
    if (show) show(QString::fromStdString(text));
  };
  h.FileFailure = [this](const std::string& text) {
    ui::ReportFileFailure(MainForm(), this, QString::fromStdString(text));
  };
  h.Progress = [this](TCampaignFileProgress step, int percent) { ShowProgress(step, percent); };
  return h;
}

}  // namespace zk::logview
