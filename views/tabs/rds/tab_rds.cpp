/*
 * Builds and drives the RDS tab: a left panel of field pages, group flow, group detector, replay
 * controls and BER graph, a divider strip, and an analysis box on the right. Decoded changes reach
 * ShowRDSChange either live through AddRDSData or, during a replay, through RDSCRep_ fed by
 * GotoReplayRecord. Analysis and no-RDS changes go to showAnalysis; all others go to model_, which
 * writes back through the sink methods (TextChanged, GridChanged and the rest). Those methods find
 * their control by the object name registered in fields_. Two timers share the tab's state:
 * groupLighter_ dims the group lights and replayer_ steps a playing replay. The continuity
 * analysis runs in queued turns, and the filling_ flag keeps signals raised while controls are
 * rewritten from reaching the model.
 */
#include "views/tabs/rds/tab_rds.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/utf16.h"
#include "data/changes/data_collector.h"
#include "data/rds/rds_change_ids.h"
#include "data/rds/rds_collector.h"
#include "data/settings/config_data.h"
#include "storage/db/custom_db_module.h"
#include "ui/artwork/image_lists.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/column_fit.h"
#include "ui/controls/control_helpers.h"
#include "ui/controls/edit_layered.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"
#include "ui/display/graph_display.h"
#include "ui/qcolor.h"
#include "views/tabs/rds/ber_graph.h"

namespace zk::views {

namespace {

// Default row height of every grid made by makeTable; it also sizes the replay history (three
// rows) and the group count grid (sixteen rows), and divides viewport heights into page rows.
constexpr int kGridRowHeight = 18;
// SetImageLists gives this start index to every group detector light and to each registered field
// light.
constexpr int kDecoderLightOff = 36;  // in the status list
// Start index of msiOnFreq_ and msiOnTime_; SetImageIndex(0) shows the grey picture and kLightRed
// the red one.
constexpr int kReplayLightOff = 28;   // the replay stop lights: grey, (green,) red
// Set by GotoReplayRecord on a stop light when a playing replay halts for a frequency change or a
// time gap.
constexpr int kLightRed = 2;
// Button images of the replay controls.
constexpr int kImgFirst = 80, kImgPrev = 84, kImgPlay = 88, kImgPause = 92, kImgNext = 96, kImgLast = 100,
              kImgLoad = 60;
// Records the continuity analysis reads a turn.
constexpr int kAnalyzeWindow = 499;
// Node kinds of the continuity tree (the item's data roles).
enum TAnalysisNodeType { antUnknown, antRoot, antTimings, antSequence, antPerMinute, antPer4a };
// Each tree node carries the index into blocks_, its TAnalysisNodeType and a sub index: the span
// number for children of "Per Minute" and "Per 4A", otherwise 0. showNode reads them back.
constexpr int kRoleBlock = Qt::UserRole, kRoleType = Qt::UserRole + 1, kRoleSub = Qt::UserRole + 2;

// The RadioText Plus paint box: draws the model's picture into a buffer.
class TRTPBox : public QWidget {
 public:
  // Keeps a reference to the model, not a copy, and reads RTPDraw anew on each paint, so
  // RTPlusDrawChanged only has to call update().
  TRTPBox(QWidget* parent, const rds::TRdsDisplayModel& m) : QWidget(parent), m_(m) {}

 protected:
  // Centres the RadioText in the box and shades the two tag ranges behind it, tag 1 green and tag
  // 2 cyan, the same colours as the tag text edits.
  void paintEvent(QPaintEvent*) override {
    // Draws into an off-screen image first and copies it to the widget in one drawImage call at
    // the end.
    QImage buf(size(), QImage::Format_ARGB32);
    buf.fill(Qt::white);
    QPainter p(&buf);
    p.setPen(Qt::black);
    p.drawRect(0, 0, width() - 1, height() - 1);
    QFont f("Courier New");
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(13);
    p.setFont(f);
    const rds::TRTPDraw& d = m_.RTPDraw();
    const QString text = QString::fromStdU16String(d.RT);
    const QFontMetrics fm(f);
    const QSize ts(fm.horizontalAdvance(text), fm.height());
    const QRect r(QPoint((width() - ts.width()) / 2, (height() - ts.height()) / 2), ts);
    p.fillRect(r, Qt::white);
    // The width of 'W' serves as the character cell because the font is monospaced. For example,
    // with cw = 8, SM1 = 4 and LM1 = 2, the tag 1 shading starts 32 px right of the text and is 24
    // px wide, covering three characters.
    const int cw = fm.horizontalAdvance(QLatin1Char('W'));
    // A tag is shaded only when its text is present; its start and length are used as character
    // positions within RT.
    if (!d.RT1.empty())
      p.fillRect(r.left() + cw * d.SM1, r.top(), cw * (d.LM1 + 1), r.height(), QColor(0, 255, 0));
    if (!d.RT2.empty())
      p.fillRect(r.left() + cw * d.SM2, r.top(), cw * (d.LM2 + 1), r.height(), QColor(0, 255, 255));
    // The text is drawn after the fills so the shading stays behind it.
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
    // The painter on the buffer must end before the buffer is drawn onto the widget.
    p.end();
    QPainter(this).drawImage(0, 0, buf);
  }

 private:
  const rds::TRdsDisplayModel& m_;
};

// Room beside a cell's or title's text.
int cellPadding(const QTableWidget* t) {
  // Twice the style's header margin plus 4 px; with a margin of 3 px that gives 10 px. makeTable,
  // TColumnFitter and setCellText all add this to measured text widths.
  return 2 * t->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, t->horizontalHeader()) + 4;
}

// A group's flow text as wide as any: the characters of blocks C and D wide
// letters (the font has a fixed pitch, but a code-table character may come
// from another face).
std::string widestGroupFlowText() {
  // Zero-initialised, so any field GroupFlowText reads beyond the ones set below is defined.
  rds::TRDSAnalyzeData a{};
  a.curGroupNum = 15;
  a.curGroupVer = 1;
  a.BlockA = a.BlockB = 0xFFFF;
  a.BlockC = a.BlockD = 0x5757;  // "WW"
  return rds::GroupFlowText(a);
}

// Makes a read-only, single-selection grid with no row header, rows kGridRowHeight high,
// interactive column widths and a stretching last column. Callers that fit or fix widths change
// these afterwards; TColumnFitter turns the stretch off.
QTableWidget* makeTable(QWidget* parent, const QString& name, const QStringList& captions) {
  auto* t = new QTableWidget(0, static_cast<int>(captions.size()), parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(captions);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  t->horizontalHeader()->setStretchLastSection(true);
  t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Each column as wide as its title, growing with its texts (a column of
  // one-letter flags stays narrow, so the columns after it stay in view); a
  // title the last column cannot show whole is its hint.
  const QFontMetrics fm(t->horizontalHeader()->font());
  const int pad = cellPadding(t);
  // Lowers the minimum section size to pad + 8 when the style's default is larger; with a 10 px
  // pad, a one-letter column may shrink to 18 px.
  t->horizontalHeader()->setMinimumSectionSize(std::min(t->horizontalHeader()->minimumSectionSize(), pad + 8));
  for (int c = 0; c < t->columnCount(); ++c) {
    // A header item can be missing when captions is empty; only existing titles get their text as
    // a tooltip.
    if (QTableWidgetItem* h = t->horizontalHeaderItem(c)) h->setToolTip(h->text());
    // Starting width is the caption's advance in the header font plus the padding; setCellText
    // widens it later as texts arrive.
    t->setColumnWidth(c, fm.horizontalAdvance(captions[c]) + pad);
  }
  return t;
}

// Keeps the shown columns of a grid inside the grid's width, the page it
// stands on being as wide as it will ever be: each column gets what its
// texts need and a share of what is left; when they need more than there
// is, the columns shrink together and elide (titles and cells show whole
// as their hints).
class TColumnFitter : public QObject {
 public:
  // Parented to the grid, so it is deleted with it, and named kName so Of() can find it. The
  // stretch of the last column is turned off because Fit sets every shown column's width itself.
  explicit TColumnFitter(QTableWidget* t) : QObject(t), t_(t) {
    setObjectName(kName);
    t->horizontalHeader()->setStretchLastSection(false);
    t->horizontalHeader()->setMinimumSectionSize(ui::kNarrowestFittedColumn);
    // The columns always fit the width, so a sideways scroll bar would never be needed.
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Titles and cells end in an ellipsis where they are cut.
    t->setTextElideMode(Qt::ElideRight);
    ui::ElideHeaderTitles(*t->horizontalHeader());
    // Watches the viewport's resizes; eventFilter calls Fit on each one.
    t->viewport()->installEventFilter(this);
  }
  // The fitter of a grid; none when its columns keep their own widths.
  static TColumnFitter* Of(const QTableWidget* t) {
    // Looks only among the grid's direct children for an object named kName. The static_cast
    // relies on only fitters carrying that name.
    return static_cast<TColumnFitter*>(t->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
  }

  // Measures each shown column's need (its widest text, title included, plus padding) and hands
  // needs and title widths to ShareColumnWidths. The result is indexed in step with shown, so
  // hidden columns get no share.
  void Fit() {
    const int avail = t_->viewport()->width();
    // A viewport not laid out yet has no width to share; the next resize fits again.
    if (avail <= 0) return;
    const QFontMetrics fm(t_->font()), hfm(t_->horizontalHeader()->font());
    const int pad = cellPadding(t_);
    std::vector<int> shown, need, title;
    for (int c = 0; c < t_->columnCount(); ++c) {
      if (t_->isColumnHidden(c)) continue;
      const QTableWidgetItem* h = t_->horizontalHeaderItem(c);
      // A missing header item counts as an empty title, so the column's title width is just the
      // padding.
      const int tw = hfm.horizontalAdvance(h ? h->text() : QString()) + pad;
      int w = tw;
      for (int r = 0; r < t_->rowCount(); ++r)
        if (const QTableWidgetItem* it = t_->item(r, c))
          w = std::max(w, QFontMetrics(it->data(Qt::FontRole).isValid() ? it->font() : t_->font())
                                  .horizontalAdvance(it->text()) +
                              pad);
      shown.push_back(c);
      // Even an empty column keeps at least one average character plus padding.
      need.push_back(std::max(w, fm.averageCharWidth() + pad));
      title.push_back(tw);
    }
    // Spare room goes by need, so narrow number columns stay narrow; short
    // of room, the widest columns give it up first.
    const std::vector<int> widths = ui::ShareColumnWidths(need, title, avail);
    // Only widths that differ are written, so an unchanged layout causes no header resize.
    for (size_t i = 0; i < shown.size(); ++i)
      if (t_->columnWidth(shown[i]) != widths[i]) t_->setColumnWidth(shown[i], widths[i]);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Refits on each viewport resize and returns false, so the viewport still handles the event
    // itself.
    if (o == t_->viewport() && e->type() == QEvent::Resize) Fit();
    return false;
  }

 private:
  // The object name Of() searches for; it must be unique among a grid's children.
  static constexpr const char* kName = "ColumnFitter";
  QTableWidget* t_;
};

// A grid cell's text, also as its hint: where a column stays narrower than
// the text (the last one, which takes what is left, or any column of a
// grid fitted to its width) the cell elides it and the hint shows it
// whole. Other columns grow to the text (they never shrink while the grid
// fills, so they do not jump).
void setCellText(QTableWidget* t, QTableWidgetItem* it, int column, const QString& text) {
  // Comparing first avoids re-setting identical text, which would repaint the cell anyway.
  if (it->text() != text) it->setText(text);
  if (it->toolTip() != text) it->setToolTip(text);
  // No widening for empty text, the last column, or a fitted grid. For example, in a four-column
  // grid, column 3 only elides.
  if (text.isEmpty() || column + 1 >= t->columnCount() || TColumnFitter::Of(t)) return;
  const int pad = cellPadding(t);
  // Grows only, never shrinks, so a shorter later text leaves the column as wide as before.
  if (const int need = QFontMetrics(t->font()).horizontalAdvance(text) + pad; need > t->columnWidth(column))
    t->setColumnWidth(column, need);
}

// Each caption is read as UTF-8.
QStringList toQt(const std::vector<std::string>& v) {
  QStringList l;
  for (const auto& s : v) l << QString::fromStdString(s);
  return l;
}

// Builds one field page: caption and control pairs, several to a row, then
// boxes and grids below.
class PageBuilder {
 public:
  // The page gets a vertical layout whose first item is the caption grid; widgets added through
  // layout() later go below it.
  PageBuilder(QWidget* page, int pairsPerRow) : page_(page), per_(pairsPerRow) {
    v_ = new QVBoxLayout(page);
    v_->setContentsMargins(4, 4, 4, 4);
    v_->setSpacing(4);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(3);
    v_->addLayout(grid_);
  }
  QWidget* page() const { return page_; }
  QVBoxLayout* layout() const { return v_; }

  // The caption label is parented to the page; use the QLabel overload when the caption must be
  // found by name later.
  void add(const QString& caption, QWidget* w, int span = 1) { add(new QLabel(caption, page_), w, span); }
  // With a caption label of its own (the PI captions change with the mode).
  void add(QLabel* c, QWidget* w, int span = 1) {
    // Each pair takes two grid columns: the caption at 2*col and the control across 2*span-1
    // columns. With three pairs a row and col_ at 2, a pair spanning 3 no longer fits, so it
    // starts the next row at columns 0 and 1 to 5.
    if (col_ + span > per_) newRow();
    grid_->addWidget(c, row_, 2 * col_);
    grid_->addWidget(w, row_, 2 * col_ + 1, 1, 2 * span - 1);
    col_ += span;
  }
  void newRow() {
    // Starting a row while already at its start adds no empty row.
    if (col_ > 0) ++row_;
    col_ = 0;
  }
  QGridLayout* grid() const { return grid_; }

 private:
  QWidget* page_;
  int per_;
  QVBoxLayout* v_;
  QGridLayout* grid_;
  // The cursor of add(): the grid row and the pair position within it.
  int row_ = 0, col_ = 0;
};

}  // namespace

// Builds the panels before layoutPanels measures them and before the model gets its sink. The
// light timer starts only in Init, and the replay timer only through syncReplayer.
TtbRDS::TtbRDS(QWidget* parent, ui::ICustomZK2MainForm* mainForm) : TZK2SubForm(parent, mainForm) {
  setObjectName("tbRDS");
  setWindowTitle("RDS");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  QFont f = font();
  f.setFamily("Tahoma");
  f.setPixelSize(11);
  setFont(f);
  // Initial size only; layoutPanels recomputes the panels on every resize and show.
  resize(1579, 526);
  buildLeft();
  buildAnalysis();
  buildDivider();
  layoutPanels();
  // From here on the model's writes come back through this tab's sink methods.
  model_.SetSink(this);
  // The collector that decodes replayed groups; GotoReplayRecord feeds it and feedReplayChanges
  // drains it.
  RDSCRep_ = std::make_unique<rds::TRDSDataCollector>();
  groupLighter_ = new QTimer(this);
  groupLighter_->setObjectName("GroupLighter");
  // Every 100 ms GroupLighterTimer dims the lights whose group has not come again.
  groupLighter_->setInterval(100);
  connect(groupLighter_, &QTimer::timeout, this, [this] { GroupLighterTimer(); });
  replayer_ = new QTimer(this);
  replayer_->setObjectName("Replayer");
  // 1 ms until the delay slider moves; the slider then sets max(1, value).
  replayer_->setInterval(1);
  connect(replayer_, &QTimer::timeout, this, [this] { ReplayerTimer(); });
}

// The divider strip between the panels, with its two buttons.
void TtbRDS::buildDivider() {
  // The strip dragged to slide the panels sideways; eventFilter handles its mouse events.
  pnDivide_ = new QWidget(this);
  pnDivide_->setObjectName("pnDivide");
  pnDivide_->setAutoFillBackground(true);
  QPalette dp = pnDivide_->palette();
  dp.setColor(QPalette::Window, QColor(0xD8, 0xD8, 0xD8));
  pnDivide_->setPalette(dp);
  pnDivide_->setCursor(Qt::SplitHCursor);
  // Presses, moves and releases on the strip reach this tab's eventFilter.
  pnDivide_->installEventFilter(this);
  auto* dv = new QVBoxLayout(pnDivide_);
  dv->setContentsMargins(1, 4, 1, 4);
  auto* btnShowLeft = new QToolButton(pnDivide_);
  btnShowLeft->setObjectName("btnShowLeft");
  btnShowLeft->setArrowType(Qt::LeftArrow);
  btnShowLeft->setFixedSize(20, 20);
  auto* btnShowRight = new QToolButton(pnDivide_);
  btnShowRight->setObjectName("btnShowRight");
  btnShowRight->setArrowType(Qt::RightArrow);
  btnShowRight->setFixedSize(20, 20);
  // The arrows slide the panels so the left panel or the analysis box comes fully into view.
  connect(btnShowLeft, &QToolButton::clicked, this, [this] { ShowLeft(); });
  connect(btnShowRight, &QToolButton::clicked, this, [this] { ShowRight(); });
  dv->addWidget(btnShowLeft);
  dv->addWidget(btnShowRight);
  dv->addStretch();
}

TtbRDS::~TtbRDS() {
  // A running analysis stops with the tab: its next turn is bound to this object.
  analyzing_ = false;
  // The model stops calling back into a tab whose members are being destroyed.
  model_.SetSink(nullptr);
}

// Needs imgBER_, built in the constructor, to make the BER graph. Init starts the lights and makes
// the tuner the source; when it already is, SetReplaySource only updates the replay controls.
void TtbRDS::Init() {
  BERDISP_ = MakeBERGraph(*imgBER_);
  groupLighter_->start();
  Clear();
  SetReplaySource(TReplaySource::rsTuner);
  // replayerAllowed_ gates syncReplayer, so the replay timer never runs before Init or after
  // CleanUp.
  replayerAllowed_ = true;
  syncReplayer();
}

void TtbRDS::CleanUp() {
  // Cancelling first makes any queued analysis turn return at once. Clear runs before the BER
  // graph is dropped, and checks BERDISP_ before using it.
  cancelRunningAnalysis();
  groupLighter_->stop();
  replayerAllowed_ = false;
  syncReplayer();
  Clear();
  BERDISP_.reset();
}

void TtbRDS::SetClock(const Clock& clock) {
  // Only a pointer is kept, so the clock must outlive the tab. The lighter is rebuilt on it,
  // losing any lit state.
  clock_ = &clock;
  lighter_ = rds::TGroupLighter(clock);
}

// ---- construction ----

void TtbRDS::registerField(QWidget* w) { fields_[w->objectName().toStdString()] = w; }

// Returns null for an unregistered name; the sink methods cast the result and ignore anything that
// is not their kind of control.
QWidget* TtbRDS::field(const std::string& name) const {
  const auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : it->second;
}

// Caches lookups by name in a QPointer. A name never found, or whose label has since been deleted,
// is looked up again with findChild, so the result can still be null.
QLabel* TtbRDS::label(const std::string& name) {
  auto it = labels_.find(name);
  if (it == labels_.end() || !it->second)
    it = labels_.insert_or_assign(name, QPointer<QLabel>(findChild<QLabel*>(QString::fromStdString(name)))).first;
  return it->second;
}

// Left panel grid: column 0 holds the replay source (row 0) and the field pages (rows 1 to 4);
// column 1 holds the replay box (rows 0 and 1), group flow (2), detector (3) and BER graph (4).
// buildReplaySource must come before buildReplay, which connects btnLoadFile_.
void TtbRDS::buildLeft() {
  pnLeft_ = new QWidget(this);
  pnLeft_->setObjectName("pnLeft");
  pnLeft_->setAutoFillBackground(true);
  QPalette lp = pnLeft_->palette();
  lp.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));  // the info background
  pnLeft_->setPalette(lp);
  auto* root = new QGridLayout(pnLeft_);
  root->setContentsMargins(4, 4, 4, 4);
  root->setSpacing(4);
  buildReplaySource(root);
  gbReplay_ = new QGroupBox("Replay Control", pnLeft_);
  gbReplay_->setObjectName("gbReplay");
  buildReplay(gbReplay_);
  root->addWidget(gbReplay_, 0, 1, 2, 1);

  pc1_ = new QTabWidget(pnLeft_);
  pc1_->setObjectName("pc1");
  pc1_->setUsesScrollButtons(true);
  root->addWidget(pc1_, 1, 0, 4, 1);
  buildPages();
  buildGroupFlow(root);
  buildGroupDetector(root);
  imgBER_ = new ui::TDisplayArea(pnLeft_);
  imgBER_->setObjectName("imgBER");
  imgBER_->setFixedSize(306, 68);
  root->addWidget(imgBER_, 4, 1, Qt::AlignTop);
  // Column 0 takes extra width and row 2 (the group flow) extra height.
  root->setColumnStretch(0, 1);
  root->setRowStretch(2, 1);
}

// "Replay Source": where the shown RDS comes from, and the file to load.
void TtbRDS::buildReplaySource(QGridLayout* root) {
  gbReplaySource_ = new QGroupBox("Replay Source", pnLeft_);
  gbReplaySource_->setObjectName("GroupBox17");
  auto* rs = new QHBoxLayout(gbReplaySource_);
  // One radio button per source, in this order; SetReplaySource looks them up as rbRDSSource plus
  // the caption.
  const std::pair<const char*, TReplaySource> sources[] = {
      {"Tuner", TReplaySource::rsTuner}, {"DB", TReplaySource::rsDB}, {"File", TReplaySource::rsFile}};
  for (auto [caption, src] : sources) {
    auto* rb = new QRadioButton(caption, gbReplaySource_);
    rb->setObjectName(QString("rbRDSSource") + caption);
    rb->setChecked(src == TReplaySource::rsTuner);
    // Each button captures its own source by value.
    connect(rb, &QRadioButton::clicked, this, [this, s = src] { SetReplaySource(s); });
    rs->addWidget(rb);
  }
  btnLoadFile_ = new QPushButton("Load", gbReplaySource_);
  btnLoadFile_->setObjectName("btnLoadFile");
  rs->addWidget(btnLoadFile_);
  root->addWidget(gbReplaySource_, 0, 0);
}

// Builds the field pages, one builder per page in the order of their tabs,
// with the makers of the field controls they share: each field registers
// with the tab under its name and carries the tag that tells Clear how to
// blank it.
class TtbRDS::TFieldPages {
 public:
  // The builder only makes controls: they are registered in the tab's fields_, rulers_ and
  // members, and the tab owns them through Qt parenting.
  explicit TFieldPages(TtbRDS& tab) : tab_(tab) {}

  // Pages are appended to pc1 in call order, so this order is the order of the tabs.
  void Build() {
    mainPage();
    group0Page();
    group1Page();
    group2Page();
    gridPage("3 AB", "ts3AB", "ng3");
    group4Page();
    group5Page();
    gridPage("6AB", "ts6AB", "ng6");
    group7Page();
    gridPage("8 AB", "ts8AB", "ng8");
    tmcPages();
    gridPage("9AB", "ts9AB", "ng9");
    group10Page();
    gridPage("11AB", "ts11AB", "ng11");
    gridPage("12AB", "ts12AB", "ng12");
    group13Page();
    group14Page();
    group15Page();
    rtPlusPages();
  }

 private:
  // ---- the field controls ----

  QLineEdit* edit(QWidget* parent, const char* name, int width = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    if (width) e->setFixedWidth(width);
    ui::SetTag(e, rds::kTagClearUnknown);
    tab_.registerField(e);
    return e;
  }
  // Bold and tagged kTagClearUnknown; the optional width is a minimum, so the label can grow with
  // its text.
  QLabel* label(QWidget* parent, const char* name, int width = 0) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    if (width) l->setMinimumWidth(width);
    ui::SetTag(l, rds::kTagClearUnknown);
    tab_.registerField(l);
    return l;
  }
  // Tagged kTagClearBlank, so Clear empties it; the model fills it through MemoChanged.
  QPlainTextEdit* memo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setReadOnly(true);
    ui::SetTag(m, rds::kTagClearBlank);
    tab_.registerField(m);
    return m;
  }
  // fitted: the columns share the grid's width rather than scroll sideways.
  QTableWidget* grid(QWidget* parent, const char* name, bool fitted = false) {
    // The captions come from the model's grid of the same name; when the model has none, the table
    // starts with no columns. A fitted grid's fitter is owned by the table.
    const rds::TRdsGrid* g = tab_.model_.Grid(name);
    auto* t = makeTable(parent, name, g ? toQt(g->Captions) : QStringList{});
    ui::SetTag(t, rds::kTagClearBlank);
    tab_.registerField(t);
    if (fitted) new TColumnFitter(t);
    return t;
  }
  // Caption and edit pairs, in order.
  struct TEditSpec {
    const char* caption;
    const char* name;
    int width;
  };
  void edits(PageBuilder& b, QWidget* parent, std::initializer_list<TEditSpec> specs) {
    // Each spec becomes one caption and edit pair, placed by the builder in order.
    for (const TEditSpec& s : specs) b.add(s.caption, edit(parent, s.name, s.width));
  }
  // Registered but untagged, so Clear leaves it alone; Clear resets the DI bit lights by name
  // instead.
  ui::TMultiStateImage* light(QWidget* parent, const char* name) {
    auto* l = new ui::TMultiStateImage(parent);
    l->setObjectName(name);
    tab_.registerField(l);
    return l;
  }
  // A layered text edit with its selection and ruler buttons.
  QWidget* layered(QWidget* parent, const char* name, const char* selName, const char* gridName) {
    // The edit is registered under name, and its two buttons are kept in rulers_ under the same
    // name. Toggling either one makes applyRuler read the model's selection for that edit again.
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto* e = new ui::TEditLayered(w);
    e->setObjectName(name);
    e->setReadOnly(true);
    QFont f("Courier New");
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    e->setFont(f);
    ui::SetTag(e, rds::kTagClearUnknown);
    tab_.registerField(e);
    h->addWidget(e, 1);
    TRulerButtons b;
    for (auto [btnName, caption, slot] :
         {std::tuple{selName, "S", &b.sel}, std::tuple{gridName, "G", &b.grid}}) {
      auto* t = new QToolButton(w);
      t->setObjectName(btnName);
      t->setText(caption);
      t->setCheckable(true);
      t->setFixedSize(18, 18);
      // The two buttons are told apart by which slot of b they fill.
      t->setToolTip(slot == &b.sel ? "Show the characters received last" : "Show the ruler");
      QObject::connect(t, &QToolButton::toggled, &tab_,
                       [tab = &tab_, n = std::string(name)] { tab->applyRuler(n); });
      *slot = t;
      h->addWidget(t);
    }
    // b holds both buttons only after the loop; it is stored by value keyed by the edit's name.
    tab_.rulers_[name] = b;
    return w;
  }
  // The box gets a vertical layout; callers cast layout() back to QVBoxLayout to add nested
  // layouts.
  static QGroupBox* box(QWidget* parent, const char* caption) {
    auto* g = new QGroupBox(caption, parent);
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(4, 2, 4, 4);
    return g;
  }
  // Made without a parent; addTab reparents it to the tab widget, which then owns it.
  static QWidget* page(const char* caption, const char* name, QTabWidget* pc) {
    auto* p = new QWidget;
    p->setObjectName(name);
    pc->addTab(p, caption);
    return p;
  }
  // A page of pc1 that holds a page control of its own.
  QTabWidget* subPages(const char* caption, const char* name, const char* pcName) {
    // The nested page control fills the page, and its own pages are added to it with page().
    QWidget* p = page(caption, name, tab_.pc1_);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(2, 2, 2, 2);
    auto* pc = new QTabWidget(p);
    pc->setObjectName(pcName);
    v->addWidget(pc);
    return pc;
  }
  // A page of one group grid.
  void gridPage(const char* caption, const char* name, const char* g) {
    // One pair per row, with the grid taking all remaining height.
    QWidget* p = page(caption, name, tab_.pc1_);
    PageBuilder b(p, 1);
    b.layout()->addWidget(grid(p, g), 1);
  }
  // One or two grids, each in a box when it has a caption.
  void twoBoxes(QWidget* p, QBoxLayout* into, const char* cap1, const char* g1, const char* cap2,
                const char* g2, bool fitted = false) {
    // A null grid name is skipped. A null caption adds the grid bare; otherwise it goes inside a
    // box. Both kinds get stretch 1, so two grids share the height.
    for (auto [cap, g] : {std::pair{cap1, g1}, std::pair{cap2, g2}}) {
      if (!g) continue;
      if (cap) {
        QGroupBox* bx = box(p, cap);
        bx->layout()->addWidget(grid(bx, g, fitted));
        into->addWidget(bx, 1);
      } else {
        into->addWidget(grid(p, g, fitted), 1);
      }
    }
  }
  // A page of two grids one above the other.
  void twoGridPage(const char* caption, const char* name, const char* cap1, const char* g1, const char* cap2,
                   const char* g2, bool fitted = false) {
    QWidget* p = page(caption, name, tab_.pc1_);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(4, 4, 4, 4);
    twoBoxes(p, v, cap1, g1, cap2, g2, fitted);
  }

  // ---- the pages ----

  // "Main": the station's identity, texts, clock and AF list.
  void mainPage() {
    // The PI caption is a named label (lbPI) so CaptionChanged can rename it. Pairs go three to a
    // row, and span 3 gives a text its own full row.
    QWidget* p = page("Main", "tsMain", tab_.pc1_);
    PageBuilder b(p, 3);
    auto* lbPI = new QLabel("PI", p);
    lbPI->setObjectName("lbPI");
    b.add(lbPI, edit(p, "edPI", 60));
    b.add("PTY", edit(p, "edPTYrds"));
    b.add("DI", edit(p, "edDI", 40));
    b.newRow();
    edits(b, p, {{"TA", "edTA", 40}, {"TP", "edTP", 40}, {"MS", "edMS", 60}});
    b.newRow();
    b.add("PS", layered(p, "edPS", "btnPSSel", "btnPSgrid"), 3);
    b.add("RT A", layered(p, "edRTA", "btnRTASel", "btnRTAGrid"), 3);
    b.add("RT B", layered(p, "edRTB", "btnRTBSel", "btnRTBgrid"), 3);
    b.add("CT", edit(p, "edCT", 60));
    b.add("HMS", edit(p, "edHMS", 60));
    b.newRow();
    b.add("Date", label(p, "lbDate"), 2);
    b.add("Time", label(p, "lbTime"));
    b.add("DI Bits", label(p, "lbDIall"), 3);
    b.add("AF", label(p, "lbAFNMT"), 3);
    // Fitted, so the AF columns share the page width instead of scrolling.
    b.layout()->addWidget(grid(p, "ngAFList", true), 1);
  }

  // "0 AB": PS and flags, the decoder information bits, the AF list and the
  // AF analyser.
  void group0Page() {
    QWidget* p = page("0 AB", "ts0AB", tab_.pc1_);
    PageBuilder b(p, 3);
    b.add("PS", layered(p, "edPS1", "btnPSSel1", "btnPSgrid1"), 3);
    edits(b, p, {{"DI", "edDI1", 40}, {"MS", "edMS1", 60}, {"TA", "edTA1", 40}});
    b.add("Character Code Table:", label(p, "lbCCT"), 3);
    // With three pairs a row after the "Character Code Table" row, d0 (span 1) and d1 (span 2)
    // fill one row and d2 and d3 the next: two bits a row, the second taking the remaining two
    // pair slots.
    for (int i = 0; i < 4; ++i) {
      auto* w = new QWidget(p);
      auto* h = new QHBoxLayout(w);
      h->setContentsMargins(0, 0, 0, 0);
      h->addWidget(light(w, qPrintable(QString("msiDIb%1").arg(i))));
      QLineEdit* e = edit(w, qPrintable(QString("edDIb%1").arg(i)));
      // Room for either state's text of this bit.
      int textW = 0;
      // Both states of bit i are rendered with all four bits set to that value, and the wider text
      // sets the edit's minimum width.
      for (int v : {0, 1})
        textW = std::max(textW, e->fontMetrics().horizontalAdvance(QString::fromStdString(
                                    rds::TRDSDataCollector::DI2Str({v, v, v, v}, i, "??"))));
      e->setMinimumWidth(ui::LineEditWidthFor(*e, textW));
      h->addWidget(e, 1);
      b.add(QString("d%1").arg(i), w, i % 2 == 0 ? 1 : 2);
    }
    b.add("AF", label(p, "lbAFNMT1"), 3);
    auto* row = new QHBoxLayout;
    // The AF grid and the analyser share the row three to two.
    row->addWidget(grid(p, "ngAFList1", true), 3);
    row->addWidget(afAnalyzer(p), 2);
    b.layout()->addLayout(row, 1);
  }

  // "AF Analyzer": the sequences received and the pairs of the chosen one.
  QGroupBox* afAnalyzer(QWidget* p) {
    // Shows the sequence stamps. Choosing a row asks the model to select that sequence, except
    // while filling_ is set during AFSequencesChanged.
    QGroupBox* an = box(p, "AF Analyzer");
    auto* ah = new QHBoxLayout;
    auto* sv = new QVBoxLayout;
    sv->addWidget(new QLabel("Sequence Stream", an));
    tab_.lbAFSeq_ = new QListWidget(an);
    tab_.lbAFSeq_->setObjectName("lbAFSeq");
    tab_.lbAFSeq_->setFixedWidth(96);
    // Tagged but not registered: Clear reaches it by walking the pages, and the model updates it
    // only through AFSequencesChanged.
    ui::SetTag(tab_.lbAFSeq_, rds::kTagClearBlank);
    QObject::connect(tab_.lbAFSeq_, &QListWidget::currentRowChanged, &tab_, [tab = &tab_](int r) {
      if (!tab->filling_) tab->model_.SelectAFSequence(r);
    });
    sv->addWidget(tab_.lbAFSeq_);
    auto* pv = new QVBoxLayout;
    pv->addWidget(new QLabel("Sequence", an));
    pv->addWidget(memo(an, "AFPairs"));
    ah->addLayout(sv);
    ah->addLayout(pv);
    static_cast<QVBoxLayout*>(an->layout())->addLayout(ah);
    return an;
  }

  // "1 AB": the programme item number, slow labelling codes and radio paging.
  void group1Page() {
    QWidget* p = page("1 AB", "ts1AB", tab_.pc1_);
    PageBuilder b(p, 4);
    b.add("PIN", edit(p, "edPIN", 60));
    b.add("Day", label(p, "lbPinDay", 30));
    b.add("Hour", label(p, "lbPinHour", 30));
    b.add("Minute", label(p, "lbPinMinute", 30));
    QGroupBox* slc = box(p, "Slow Labeling Codes");
    auto* sl = static_cast<QVBoxLayout*>(slc->layout());
    // Fixed widths for the code and description columns replace the title widths makeTable set.
    QTableWidget* ngSLC = grid(slc, "ngSLC");
    ngSLC->setColumnWidth(0, 30);
    ngSLC->setColumnWidth(1, 170);
    sl->addWidget(ngSLC, 2);
    auto* sh = new QHBoxLayout;
    auto* vv = new QVBoxLayout;
    vv->addWidget(new QLabel("VC History", slc));
    vv->addWidget(memo(slc, "memVCHistory"));
    sh->addLayout(vv, 1);
    auto* la = new QVBoxLayout;
    la->addWidget(new QLabel("Linkage", slc));
    la->addWidget(edit(slc, "edLA", 40));
    la->addStretch();
    sh->addLayout(la);
    sl->addLayout(sh, 1);
    b.layout()->addWidget(slc, 1);
    QGroupBox* rpc = box(p, "Radio Paging Codes");
    rpc->layout()->addWidget(edit(rpc, "edRPC", 60));
    b.layout()->addWidget(rpc);
  }

  // "2 AB": the two RadioTexts.
  void group2Page() {
    QWidget* p = page("2 AB", "ts2AB", tab_.pc1_);
    PageBuilder b(p, 1);
    b.add("A/B", edit(p, "edAB", 40));
    b.add("RT A", layered(p, "edRTA1", "btnRTASel1", "btnRTAgrid1"));
    b.add("RT B", layered(p, "edRTB1", "btnRTBSel1", "btnRTBgrid1"));
    b.layout()->addStretch();
  }

  // "4 AB": clock time, then the open data of 4B.
  void group4Page() {
    // Date and time pairs, then the 4B open data grid in a box below.
    QWidget* p = page("4 AB", "ts4AB", tab_.pc1_);
    // Three pairs a row: four do not fit the page's width.
    PageBuilder b(p, 3);
    edits(b, p,
          {{"MJD", "edCT1", 60},
           {"Day", "ctDay1", 40},
           {"Month", "ctMonth1", 40},
           {"Year", "ctYear1", 50},
           {"Week", "ctWeek1", 40},
           {"Weekday", "ctDayWeek1", 40}});
    b.add("Date", label(p, "lbDate1"), 2);
    edits(b, p,
          {{"HMS", "edHMS1", 60},
           {"Hour", "ctHour1", 40},
           {"Minute", "ctMinutes1", 40},
           {"Offset", "ctOfs1", 50}});
    b.add("Time", label(p, "lbTime1"), 2);
    twoBoxes(p, b.layout(), "ODA", "ng4B", nullptr, nullptr);
  }

  // The 5A grid goes without a box, the 5B grid in an "ODA" box.
  void group5Page() { twoGridPage("5AB", "ts5AB", nullptr, "ng5A", "ODA", "ng5B"); }
  // Fitted grids: the paging and ODA columns share the page's width.
  void group7Page() { twoGridPage("7AB", "ts7AB", "Paging", "ng7A", "ODA", "ng7B", true); }

  // "TMC": system information, tuning information and the user messages.
  void tmcPages() {
    // System and Tuning pages, then a page holding only the TMC message grid.
    QTabWidget* pcTMC = subPages("TMC", "tsTMC", "pcTMC");
    tmcSystemPage(pcTMC);
    tmcTuningPage(pcTMC);
    QWidget* s = page("Data Messages", "tsTMCData", pcTMC);
    auto* l = new QVBoxLayout(s);
    l->addWidget(grid(s, "ngTMC"));
  }

  void tmcSystemPage(QTabWidget* pcTMC) {
    QWidget* s = page("System", "tsTMCSystem", pcTMC);
    PageBuilder b(s, 2);
    edits(
        b, s,
        {{"LTN", "edTMCLTN", 50}, {"AFI", "edTMCAFI", 50}, {"MGS", "edTMCMGS", 80}, {"SID", "edTMCSID", 80}});
    // The basic and enhanced mode boxes sit side by side below the caption pairs.
    auto* modes = new QHBoxLayout;
    QGroupBox* basic = box(s, "Basic Mode");
    auto* bf = new QHBoxLayout;
    bf->addWidget(new QLabel("Gap", basic));
    bf->addWidget(edit(basic, "edTMCGap", 70));
    static_cast<QVBoxLayout*>(basic->layout())->addLayout(bf);
    modes->addWidget(basic);
    QGroupBox* enh = box(s, "Enhanced Mode");
    auto* ef = new QHBoxLayout;
    for (auto [cap, name] :
         {std::pair{"Ta", "edTMCTa"}, std::pair{"Tw", "edTMCTw"}, std::pair{"Td", "edTMCtd"}}) {
      ef->addWidget(new QLabel(cap, enh));
      ef->addWidget(edit(enh, name, 40));
    }
    static_cast<QVBoxLayout*>(enh->layout())->addLayout(ef);
    modes->addWidget(enh);
    b.layout()->addLayout(modes);
    // The legend wraps: one line is wider than the page.
    auto* legend = new QLabel("I - International (Inter-Road),  N - National, R - Regional,  U - Urban", s);
    legend->setObjectName("lbTMCLegend");
    legend->setWordWrap(true);
    b.layout()->addWidget(legend);
    b.layout()->addStretch();
  }

  void tmcTuningPage(QTabWidget* pcTMC) {
    QWidget* s = page("Tuning", "tsTMCTuning", pcTMC);
    PageBuilder b(s, 3);
    // Made here rather than with layered(), so it has no ruler buttons. Not being in rulers_,
    // SelectionChanged sets its selection straight from the model's values.
    auto* ps = new ui::TEditLayered(s);
    ps->setObjectName("edPSTMC");
    ps->setReadOnly(true);
    ps->SetShowBKSelection(true);
    ui::SetTag(ps, rds::kTagClearUnknown);
    tab_.registerField(ps);
    b.add("Provider", ps);
    b.add("AF", label(s, "lbAFTMC"));
    b.add("AF PI", label(s, "lbAFPI"));
    b.add("Mapped PI", label(s, "lbMappedPI"));
    b.add("LTN PI", label(s, "lbLTNPI"));
    auto* memos = new QGridLayout;
    const std::pair<const char*, const char*> ms[] = {{"PI ON", "memTMCPI"},
                                                      {"LTN / SID / MGS", "memLTN"},
                                                      {"Mapped Frequencies", "AFTMCMapped"},
                                                      {"AF List", "AFListTMC"},
                                                      {"Variant History", "memTMCVCHistory"}};
    // Column index of the next caption and memo pair in the five-column memo grid.
    int i = 0;
    // Five columns share the page's width, each at least as wide as its
    // caption: the captions are short beside what the panel gives the
    // pages, and a memo narrower than its caption would say nothing more.
    for (auto [cap, name] : ms) {
      memos->addWidget(new QLabel(cap, s), 0, i);
      memos->addWidget(memo(s, name), 1, i);
      ++i;
    }
    b.layout()->addLayout(memos, 1);
  }

  // "10AB": the programme type name, then the open data of 10B.
  void group10Page() {
    // Two pairs a row: PTYN and its A/B flag, then the 10B open data grid below.
    QWidget* p = page("10AB", "ts10AB", tab_.pc1_);
    PageBuilder b(p, 2);
    b.add("PTYN", edit(p, "edPTYN", 100));
    b.add("A/B", edit(p, "edPTYNAB", 40));
    twoBoxes(p, b.layout(), "ODA", "ng10B", nullptr, nullptr);
  }

  void group13Page() { twoGridPage("13AB", "ts13AB", "Paging", "ng13A", "ODA", "ng13B", true); }

  // "14AB": enhanced other networks.
  void group14Page() {
    // PI caption named lbPIEON so the model can rename it, like lbPI on the Main page.
    QWidget* p = page("14AB", "ts14AB", tab_.pc1_);
    PageBuilder b(p, 3);
    auto* lbPIEON = new QLabel("PI", p);
    lbPIEON->setObjectName("lbPIEON");
    b.add(lbPIEON, edit(p, "edPIEON", 60));
    b.add("PTY", edit(p, "edPTYEON"));
    b.add("PS", edit(p, "edPSEON", 90));
    b.newRow();
    b.add("TA", edit(p, "edTAEON", 40));
    b.add("TP", edit(p, "edTPEON", 40));
    b.add("AFs", label(p, "lbNumAFEON"));
    b.add("Method", label(p, "lbAFMethodEON"));
    b.add("Tuned", label(p, "lbAFTuneEON"));
    // The AF lists beside the PIN and linkage boxes; the variant codes below
    // them across the page, so their descriptions and values show whole.
    auto* row = new QHBoxLayout;
    auto* afs = new QVBoxLayout;
    afs->addWidget(memo(p, "AFListEON"));
    afs->addWidget(memo(p, "AFMapped"));
    row->addLayout(afs, 1);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(eonPinBox(p));
    boxes->addWidget(eonLinkageBox(p));
    row->addLayout(boxes);
    b.layout()->addLayout(row, 1);
    QGroupBox* vc = box(p, "Variant Code");
    // Fitted so the variant code descriptions and values share the width rather than scroll.
    vc->layout()->addWidget(grid(vc, "ng14", true));
    b.layout()->addWidget(vc, 1);
  }

  QGroupBox* eonPinBox(QWidget* p) {
    QGroupBox* pin = box(p, "PIN");
    auto* pg = new QGridLayout;
    pg->addWidget(edit(pin, "edPINEON", 60), 0, 0, 1, 3);
    pg->addWidget(label(pin, "lbPinDayEON", 30), 1, 0);
    pg->addWidget(label(pin, "lbPinHourEON", 30), 1, 1);
    pg->addWidget(label(pin, "lbPinMinuteEON", 30), 1, 2);
    static_cast<QVBoxLayout*>(pin->layout())->addLayout(pg);
    return pin;
  }

  QGroupBox* eonLinkageBox(QWidget* p) {
    QGroupBox* link = box(p, "Linkage Info");
    auto* lg = new QGridLayout;
    int i = 0;
    for (auto [cap, name] : {std::pair{"LSN", "edLSN"}, std::pair{"LA", "edLAEON"}, std::pair{"EG", "edEG"},
                             std::pair{"ILS", "edILS"}}) {
      // Two pairs a row: LSN at row 0 columns 0 and 1, LA at row 0 columns 2 and 3, EG and ILS the
      // same in row 1.
      lg->addWidget(new QLabel(cap, link), i / 2, (i % 2) * 2);
      lg->addWidget(edit(link, name, 50), i / 2, (i % 2) * 2 + 1);
      ++i;
    }
    static_cast<QVBoxLayout*>(link->layout())->addLayout(lg);
    return link;
  }

  // "15AB": fast switching information, then the open data of 15A.
  void group15Page() {
    QWidget* p = page("15AB", "ts15AB", tab_.pc1_);
    PageBuilder b(p, 3);
    edits(b, p, {{"MS", "edMS15", 60}, {"TA", "edTA15", 40}, {"DI", "edDI15", 40}});
    // The four fast-switching DI bits, each a light beside its edit; unlike the 0 AB page, their
    // edits get no state-based width.
    for (int i = 0; i < 4; ++i) {
      auto* w = new QWidget(p);
      auto* h = new QHBoxLayout(w);
      h->setContentsMargins(0, 0, 0, 0);
      h->addWidget(light(w, qPrintable(QString("msiDI15b%1").arg(i))));
      h->addWidget(edit(w, qPrintable(QString("edDI15b%1").arg(i))), 1);
      b.add(QString("d%1").arg(i), w);
    }
    twoBoxes(p, b.layout(), "ODA", "ng15", nullptr, nullptr);
  }

  // "RT+": the current tags, their history and the (hidden) class table.
  void rtPlusPages() {
    QTabWidget* pcRTPlus = subPages("RT+", "tsRTPlus", "pcRTPlus");
    rtPlusCurrentPage(pcRTPlus);
    {
      QWidget* s = page("History", "tsRTPHistory", pcRTPlus);
      auto* l = new QVBoxLayout(s);
      l->addWidget(grid(s, "ngRTP"));
    }
    {
      QWidget* s = page("Classes", "tsRTPClasses", pcRTPlus);
      auto* l = new QVBoxLayout(s);
      // Made with makeTable, not grid(): neither registered nor tagged, so neither Clear nor the
      // model's GridChanged reaches it.
      auto* t = makeTable(s, "ngRTPClasses", {"#", "Class"});
      l->addWidget(t);
      // The third page, "Classes", stays in the control but its tab is hidden.
      pcRTPlus->setTabVisible(2, false);
    }
    pcRTPlus->setCurrentIndex(0);
  }

  void rtPlusCurrentPage(QTabWidget* pcRTPlus) {
    QWidget* s = page("Current", "tsRTPCurrent", pcRTPlus);
    PageBuilder b(s, 3);
    edits(b, s,
          {{"A/B", "edRTPAB", 40},
           {"Toggle", "edRTPTog", 40},
           {"Running", "edRTPRun", 40},
           {"CB", "edRTPCB", 40},
           {"SCB", "edRTPSCB", 40},
           {"Template", "edRTPTemplate", 40}});
    auto* tags = new QHBoxLayout;
    for (int t = 1; t <= 2; ++t) tags->addWidget(rtPlusTagBox(s, t));
    b.layout()->addLayout(tags);
    // The paint box reads model_ directly; the model signals RTPlusDrawChanged to repaint it.
    tab_.pbRTP_ = new TRTPBox(s, tab_.model_);
    tab_.pbRTP_->setObjectName("pbRTP");
    tab_.pbRTP_->setMinimumHeight(40);
    b.layout()->addWidget(tab_.pbRTP_, 1);
  }

  // "Tag 1" or "Tag 2": the class, start, length and text of one tag.
  QGroupBox* rtPlusTagBox(QWidget* s, int t) {
    QGroupBox* g = box(s, t == 1 ? "Tag 1" : "Tag 2");
    auto* gl = new QGridLayout;
    // Field names become edT1class, edT1start, edT1length and edT1content, or the same with 2.
    const QString pre = QString("edT%1").arg(t);
    gl->addWidget(new QLabel("Class", g), 0, 0);
    gl->addWidget(edit(g, qPrintable(pre + "class")), 0, 1, 1, 3);
    gl->addWidget(new QLabel("Start", g), 1, 0);
    gl->addWidget(edit(g, qPrintable(pre + "start"), 40), 1, 1);
    gl->addWidget(new QLabel("Length", g), 1, 2);
    gl->addWidget(edit(g, qPrintable(pre + "length"), 40), 1, 3);
    gl->addWidget(new QLabel("Text", g), 2, 0);
    QLineEdit* content = edit(g, qPrintable(pre + "content"));
    QPalette cp = content->palette();
    // The text edit's background matches the shading TRTPBox gives the same tag.
    cp.setColor(QPalette::Base, t == 1 ? QColor(0, 255, 0) : QColor(0, 255, 255));
    content->setPalette(cp);
    gl->addWidget(content, 2, 1, 1, 3);
    static_cast<QVBoxLayout*>(g->layout())->addLayout(gl);
    return g;
  }

  TtbRDS& tab_;
};

void TtbRDS::buildPages() {
  // The builder is temporary; everything it made is owned by widgets or stored in the tab.
  TFieldPages(*this).Build();
  pc1_->setCurrentIndex(0);
  // Switching pages recounts page rows, since a grid's rows are counted only while it is visible.
  connect(pc1_, &QTabWidget::currentChanged, this, [this] { updatePageRows(); });
}

// "Group Flow": the groups as they come, two a row, with "Freeze".
void TtbRDS::buildGroupFlow(QGridLayout* root) {
  auto* flow = new QGroupBox("Group Flow", pnLeft_);
  flow->setObjectName("GroupBox10");
  auto* fl = new QVBoxLayout(flow);
  fl->setContentsMargins(4, 2, 4, 4);
  // Two columns that stretch to share the width; each row holds two groups.
  ngRDSRAW_ = makeTable(flow, "ngRDSRAW", {"Block 1", "Block 2"});
  ngRDSRAW_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  QFont flowFont("DejaVu Sans Mono");
  flowFont.setStyleHint(QFont::Monospace);
  flowFont.setPixelSize(10);
  ngRDSRAW_->setFont(flowFont);
  // The flow keeps only the rows it shows: it never scrolls. Two groups a
  // row, each whole: the left panel makes room for them.
  ngRDSRAW_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ngRDSRAW_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The minimum width is derived from the widest text a group can produce in the flow font, the
  // cell padding and the frame width.
  ngRDSRAW_->setMinimumWidth(
      GroupFlowWidth(QFontMetrics(flowFont).horizontalAdvance(QString::fromStdString(widestGroupFlowText())),
                     cellPadding(ngRDSRAW_), ngRDSRAW_->frameWidth()));
  fl->addWidget(ngRDSRAW_);
  btnFreezeRaw_ = new QPushButton("Freeze", flow);
  btnFreezeRaw_->setObjectName("btnFreezeRaw");
  // Image 8 goes with "Freeze" and 12 with "Liquify"; freezeClick swaps them.
  btnFreezeRaw_->setProperty(ui::kImageIndexProperty, 8);
  connect(btnFreezeRaw_, &QPushButton::clicked, this, [this] { freezeClick(); });
  fl->addWidget(btnFreezeRaw_);
  root->addWidget(flow, 2, 1);
}

// "Group Detector": a light per group type and version.
void TtbRDS::buildGroupDetector(QGridLayout* root) {
  auto* det = new QGroupBox("Group Detector", pnLeft_);
  det->setObjectName("GroupBox9");
  auto* dg = new QGridLayout(det);
  dg->setContentsMargins(4, 2, 4, 4);
  dg->setHorizontalSpacing(1);
  dg->setVerticalSpacing(1);
  // The top row numbers the group types 0 to 15 in grid columns 1 to 16.
  for (int n = 0; n < 16; ++n) {
    auto* h = new QLabel(QString::number(n), det);
    h->setAlignment(Qt::AlignCenter);
    dg->addWidget(h, 0, n + 1);
  }
  for (int v = 0; v < 2; ++v) {
    dg->addWidget(new QLabel(v == 0 ? "A" : "B", det), v + 1, 0);
    for (int n = 0; n < 16; ++n) {
      auto* light = new ui::TMultiStateImage(det);
      // Lights are named g0a to g15b and also kept in groupsABDI_, indexed [version][number].
      light->setObjectName(QString("g%1%2").arg(n).arg(v == 0 ? 'a' : 'b'));
      groupsABDI_[v][n] = light;
      dg->addWidget(light, v + 1, n + 1, Qt::AlignCenter);
    }
  }
  root->addWidget(det, 3, 1);
}

void TtbRDS::buildReplay(QGroupBox* box) {
  auto* rp = new QGridLayout(box);
  rp->setContentsMargins(4, 2, 4, 2);
  rp->setHorizontalSpacing(4);
  rp->setVerticalSpacing(2);
  // Makes a label with an object name, so it can be found with findChild later.
  auto named = [box](const char* caption, const char* name) {
    auto* l = new QLabel(caption, box);
    l->setObjectName(name);
    return l;
  };
  rp->addWidget(new QLabel("Total Groups:", box), 0, 0);
  rp->addWidget(named("", "lbTRecord"), 0, 1);
  rp->addWidget(new QLabel("Current Group:", box), 0, 2);
  rp->addWidget(named("", "lbCRecord"), 0, 3);
  rp->addWidget(new QLabel("Frequency:", box), 1, 0);
  rp->addWidget(named("", "lbFreq"), 1, 1, 1, 3);

  tbRecord_ = new QSlider(Qt::Horizontal, box);
  tbRecord_->setObjectName("tbRecord");
  // Range 0 to 0 until resetReplay sets the maximum to the record count minus one.
  tbRecord_->setRange(0, 0);
  // movingSlider_ marks code-driven moves, which must not jump to a record again.
  connect(tbRecord_, &QSlider::valueChanged, this, [this](int v) {
    if (!movingSlider_) GotoReplayRecord(v);
  });
  rp->addWidget(tbRecord_, 2, 0, 1, 4);

  auto* nav = new QHBoxLayout;
  nav->setSpacing(2);
  const std::tuple<QPushButton**, const char*, int, const char*> buttons[] = {
      {&btnFirst_, "btnFirst", kImgFirst, "|<"},
      {&btnPrev_, "btnPrev", kImgPrev, "<"},
      {&btnPlay_, "btnPlay", kImgPlay, "Play"},
      {&btnNext_, "btnNext", kImgNext, ">"},
      {&btnLast_, "btnLast", kImgLast, ">|"}};
  for (auto [slot, name, image, text] : buttons) {
    auto* b = new QPushButton(text, box);
    b->setObjectName(name);
    b->setProperty(ui::kImageIndexProperty, image);
    b->setFixedHeight(20);
    nav->addWidget(b);
    *slot = b;
  }
  connect(btnFirst_, &QPushButton::clicked, this, [this] { GotoReplayRecord(0); });
  // Previous and next are relative to the current record; GotoReplayRecord ignores indices outside
  // 0 to TotalRecords-1.
  connect(btnPrev_, &QPushButton::clicked, this, [this] { GotoReplayRecord(status_.CurentRecord - 1); });
  connect(btnNext_, &QPushButton::clicked, this, [this] { GotoReplayRecord(status_.CurentRecord + 1); });
  connect(btnLast_, &QPushButton::clicked, this, [this] { GotoReplayRecord(status_.TotalRecords - 1); });
  // A second click stops the replay. Setting isPlay before UpdateNavigation lets syncReplayer
  // start the timer; the gap value is locked while playing.
  connect(btnPlay_, &QPushButton::clicked, this, [this] {
    if (status_.isPlay) return StopReplay();
    setPlayImage(kImgPause);
    status_.isPlay = true;
    UpdateNavigation();
    edGap_->setEnabled(false);
  });
  rp->addLayout(nav, 3, 0, 1, 4);

  auto* lbDelay = named("0 ms", "lbDelay");
  rp->addWidget(new QLabel("Replay Delay:", box), 4, 0);
  rp->addWidget(lbDelay, 4, 3);
  rbDelay_ = new QSlider(Qt::Horizontal, box);
  rbDelay_->setObjectName("rbDelay");
  rbDelay_->setRange(0, 1000);
  rbDelay_->setPageStep(100);
  // A slider at 0 still gives a 1 ms interval.
  connect(rbDelay_, &QSlider::valueChanged, this, [this, lbDelay](int v) {
    lbDelay->setText(QString("%1 ms").arg(v));
    replayer_->setInterval(std::max(1, v));
  });
  rp->addWidget(rbDelay_, 4, 1, 1, 2);

  // Both stop options start checked; GotoReplayRecord reads them only while playing.
  cbCheckFreq_ = new QCheckBox("Stop On Frequency Change", box);
  cbCheckFreq_->setObjectName("cbCheckFreq");
  cbCheckFreq_->setChecked(true);
  rp->addWidget(cbCheckFreq_, 5, 0, 1, 3);
  msiOnFreq_ = new ui::TMultiStateImage(box);
  msiOnFreq_->setObjectName("msiOnFreq");
  rp->addWidget(msiOnFreq_, 5, 3, Qt::AlignLeft);
  cbGap_ = new QCheckBox("Stop/Split On Time Gap Above", box);
  cbGap_->setObjectName("cbGap");
  cbGap_->setChecked(true);
  rp->addWidget(cbGap_, 6, 0, 1, 3);
  auto* gapRow = new QHBoxLayout;
  edGap_ = new QSpinBox(box);
  edGap_->setObjectName("edGap");
  // The gap threshold in ms; GotoReplayRecord compares the time between consecutive records with
  // this value.
  edGap_->setRange(500, 5000);
  edGap_->setValue(1000);
  edGap_->setSuffix(" ms");
  gapRow->addWidget(edGap_);
  msiOnTime_ = new ui::TMultiStateImage(box);
  msiOnTime_->setObjectName("msiOnTime");
  gapRow->addWidget(msiOnTime_);
  gapRow->addStretch();
  rp->addLayout(gapRow, 6, 3);

  // Three rows (previous, current, next) written by setHistoryRow, with column 0 marking the
  // current one.
  ngReplayHistory_ = makeTable(box, "ngReplayHistory", {"", "Group", "Time", "Frequency"});
  ngReplayHistory_->horizontalHeader()->hide();
  ngReplayHistory_->setColumnWidth(0, 14);
  ngReplayHistory_->setColumnWidth(1, 160);
  ngReplayHistory_->setColumnWidth(2, 50);
  ngReplayHistory_->setSelectionMode(QAbstractItemView::NoSelection);
  ngReplayHistory_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ngReplayHistory_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Exactly three rows high; both scroll bars are off because the grid never holds more.
  ngReplayHistory_->setFixedHeight(3 * kGridRowHeight + 4);
  rp->addWidget(ngReplayHistory_, 7, 0, 1, 4);
  btnAnalyze_ = new QPushButton("Analyze", box);
  btnAnalyze_->setObjectName("btnAnalyze");
  connect(btnAnalyze_, &QPushButton::clicked, this, [this] { Analyze(); });
  rp->addWidget(btnAnalyze_, 8, 3);
  // btnLoadFile_ was made in buildReplaySource, which must therefore run first.
  btnLoadFile_->setProperty(ui::kImageIndexProperty, kImgLoad);
  connect(btnLoadFile_, &QPushButton::clicked, this, [this] { LoadFile(); });
}

void TtbRDS::buildAnalysis() {
  gbAnalysis_ = new QGroupBox("Analysis", this);
  gbAnalysis_->setObjectName("gbAnalysis");
  auto* root = new QGridLayout(gbAnalysis_);
  root->setContentsMargins(4, 4, 4, 4);
  buildGroupCounts(root);
  buildGroupStatistics(root);
  buildContinuityAnalysis(root);
  // The continuity analysis (column 2) takes the spare width, and row 1 the spare height.
  root->setColumnStretch(2, 1);
  root->setRowStretch(1, 1);
}

// "Groups Count": each group type's share, by version.
void TtbRDS::buildGroupCounts(QGridLayout* root) {
  auto* counts = new QGroupBox("Groups Count", gbAnalysis_);
  auto* cl0 = new QVBoxLayout(counts);
  cl0->setContentsMargins(2, 2, 2, 2);
  // Sixteen fixed rows numbered by group type; showAnalysis fills the A and B columns and Clear
  // empties them.
  ngGroupAnalysis_ = makeTable(counts, "ngGroupAnalysis", {"#", "A", "B"});
  ngGroupAnalysis_->setRowCount(16);
  for (int i = 0; i < 16; ++i) ngGroupAnalysis_->setItem(i, 0, new QTableWidgetItem(QString::number(i)));
  ngGroupAnalysis_->setColumnWidth(0, 30);
  ngGroupAnalysis_->setColumnWidth(1, 100);
  ngGroupAnalysis_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tall enough for all sixteen rows plus the header, so no vertical scrolling is needed.
  ngGroupAnalysis_->setFixedHeight(16 * kGridRowHeight +
                                   ngGroupAnalysis_->horizontalHeader()->sizeHint().height() + 4);
  // Qt passes row then column; showCellHistory takes column first.
  connect(ngGroupAnalysis_, &QTableWidget::currentCellChanged, this,
          [this](int row, int col, int, int) { showCellHistory(col, row); });
  cl0->addWidget(ngGroupAnalysis_);
  cl0->addStretch();
  counts->setFixedWidth(240);
  root->addWidget(counts, 0, 0, 2, 1);
}

// Beside the counts: the totals, the chosen type's timing and flow, "Clear
// Analysis" and the progress of a continuity analysis.
void TtbRDS::buildGroupStatistics(QGridLayout* root) {
  auto* side = new QVBoxLayout;
  const std::pair<const char*, const char*> totals[] = {
      {"Total Groups:", "lbTotGroups"}, {"Total Blocks:", "lbTotBlocks"}, {"Fault Blocks:", "lbTotFault"}};
  auto* tl = new QGridLayout;
  int r = 0;
  for (auto [cap, name] : totals) {
    tl->addWidget(new QLabel(cap, gbAnalysis_), r, 0);
    auto* l = new QLabel(gbAnalysis_);
    l->setObjectName(name);
    l->setMinimumWidth(60);
    tl->addWidget(l, r++, 1);
  }
  // The timing caption and its value each span both columns; showAnalysis and showCellHistory
  // rename the caption after the chosen type.
  for (auto [name, text] : {std::pair{"lbGrpTimingL", "Timing:"}, std::pair{"lbGrpTiming", ""}}) {
    auto* l = new QLabel(text, gbAnalysis_);
    l->setObjectName(name);
    tl->addWidget(l, r++, 0, 1, 2);
  }
  side->addLayout(tl);
  auto* flowL = new QLabel("Flow:", gbAnalysis_);
  flowL->setObjectName("lbGrpFlowL");
  side->addWidget(flowL);
  ngAnRaw_ = makeTable(gbAnalysis_, "ngAnRaw", {"Block 1"});
  ngAnRaw_->horizontalHeader()->hide();
  // Borrows the group flow's font, so buildLeft must run before buildAnalysis.
  ngAnRaw_->setFont(ngRDSRAW_->font());
  side->addWidget(ngAnRaw_, 1);
  auto* clearAn = new QPushButton("Clear Analysis", gbAnalysis_);
  clearAn->setObjectName("btnClearAnalysis");
  connect(clearAn, &QPushButton::clicked, this, [this] { ClearAnalysis(); });
  side->addWidget(clearAn);
  lbAnalyze_ = new QLabel("Analyzing Records:", gbAnalysis_);
  lbAnalyze_->setObjectName("lbAnalyze");
  side->addWidget(lbAnalyze_);
  auto* prog = new QHBoxLayout;
  // Progress in percent, set by analyzeStep.
  pbAnalyze_ = new QProgressBar(gbAnalysis_);
  pbAnalyze_->setObjectName("pbAnalyze");
  pbAnalyze_->setRange(0, 100);
  prog->addWidget(pbAnalyze_, 1);
  btnCancelAnalyze_ = new QPushButton("Cancel", gbAnalysis_);
  btnCancelAnalyze_->setObjectName("btnCancelAnalyze");
  connect(btnCancelAnalyze_, &QPushButton::clicked, this, [this] { CancelAnalyze(); });
  prog->addWidget(btnCancelAnalyze_);
  side->addLayout(prog);
  auto* sideW = new QWidget(gbAnalysis_);
  sideW->setLayout(side);
  sideW->setFixedWidth(215);
  root->addWidget(sideW, 0, 1, 2, 1);
}

// "Continuity Analysis": the tree of findings, the per-type grid and the
// sequence with its export.
void TtbRDS::buildContinuityAnalysis(QGridLayout* root) {
  gbConAn_ = new QGroupBox("Continuity Analysis", gbAnalysis_);
  gbConAn_->setObjectName("gbConAn");
  auto* cl = new QGridLayout(gbConAn_);
  cl->setContentsMargins(4, 2, 4, 4);
  tvAn_ = new QTreeWidget(gbConAn_);
  tvAn_->setObjectName("tvAn");
  tvAn_->setHeaderHidden(true);
  connect(tvAn_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) { showNode(cur); });
  cl->addWidget(tvAn_, 0, 0);
  // Sixteen fixed rows like the group count grid; showNode rewrites the A and B cells and
  // countSpan fills them too.
  ngConAn_ = makeTable(gbConAn_, "ngConAn", {"#", "A", "B"});
  ngConAn_->setRowCount(16);
  for (int i = 0; i < 16; ++i) ngConAn_->setItem(i, 0, new QTableWidgetItem(QString::number(i)));
  ngConAn_->setColumnWidth(0, 24);
  // The minimum width below adds up these designed widths: with a 1 px frame and a 16 px scroll
  // bar it is 24 + 250 + 2 + 16 = 292 px.
  ngConAn_->setColumnWidth(1, 125);
  // Timing cells may need more than the design width: scroll sideways then.
  ngConAn_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The designed columns in view: the analysis box takes this room back
  // from the left panel while the continuity analysis shows.
  ngConAn_->setMinimumWidth(24 + 2 * 125 + 2 * ngConAn_->frameWidth() +
                            ngConAn_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ngConAn_));
  cl->addWidget(ngConAn_, 1, 0);
  memSeq_ = new QPlainTextEdit(gbConAn_);
  memSeq_->setObjectName("memSeq");
  memSeq_->setReadOnly(true);
  memSeq_->setFixedHeight(70);
  cl->addWidget(memSeq_, 2, 0);
  btnExportSeq_ = new QPushButton("Export Sequence", gbConAn_);
  btnExportSeq_->setObjectName("btnExportSeq");
  // Enabled only while a sequence node is shown, when exportSeq_ points at its sequence.
  btnExportSeq_->setEnabled(false);
  connect(btnExportSeq_, &QPushButton::clicked, this, [this] { ExportSequence(); });
  cl->addWidget(btnExportSeq_, 3, 0, Qt::AlignRight);
  cl->setRowStretch(1, 1);
  root->addWidget(gbConAn_, 0, 2, 2, 1);
}

// ---- layout ----

void TtbRDS::layoutPanels() {
  // Resize and show events can arrive before all three panels exist.
  if (!pnLeft_ || !pnDivide_ || !gbAnalysis_) return;
  // at is the left panel's current offset, negative after a slide; all three panels are placed
  // relative to it, so a slide survives a relayout.
  const int h = height(), at = pnLeft_->x();  // a slide keeps its offset
  // PlanRdsPanels splits the width from the two panels' minimum widths under the current style.
  const TRdsPanels p = PlanRdsPanels(width(), pnLeft_->minimumSizeHint().width(),
                                     gbAnalysis_->minimumSizeHint().width());
  pnLeft_->setGeometry(at, 0, p.leftWidth, h);
  pnDivide_->setGeometry(at + p.divideLeft, 0, kRdsDivideWidth, h);
  gbAnalysis_->setGeometry(at + p.analysisLeft, 0, p.analysisWidth, h);
}

// A positive delta moves every panel left: with delta 50, a left panel at 0 goes to -50.
void TtbRDS::ShiftPanels(int delta) {
  for (QWidget* w : {pnDivide_, static_cast<QWidget*>(pnLeft_), static_cast<QWidget*>(gbAnalysis_)})
    w->move(w->x() - delta, w->y());
}

// Shifting by the left panel's own x brings it back to 0; at x = -300 the delta is -300 and
// everything moves 300 px right.
void TtbRDS::ShowLeft() { ShiftPanels(pnLeft_->x()); }

// Aligns the analysis box's right edge with the tab's. With a 1000 px tab and the box at x 700,
// 600 wide, the delta is 300 and the box ends at 1000.
void TtbRDS::ShowRight() { ShiftPanels(gbAnalysis_->width() + gbAnalysis_->x() - width()); }

void TtbRDS::resizeEvent(QResizeEvent* e) {
  TZK2SubForm::resizeEvent(e);
  layoutPanels();
  // When the divider ends up past the right edge after a shrink, the panels slide back to the
  // start.
  if (width() < pnDivide_->x()) ShiftPanels(pnLeft_->x());
  updatePageRows();
}

void TtbRDS::showEvent(QShowEvent* e) {
  TZK2SubForm::showEvent(e);
  // The panels' needs as the style that now polished them measures them.
  layoutPanels();
  // Row counts depend on the grids' heights, known only once they are laid out.
  updatePageRows();
}

// Only events on the divider are handled here; a press starts a drag that ends on release.
bool TtbRDS::eventFilter(QObject* o, QEvent* e) {
  if (o != pnDivide_) return TZK2SubForm::eventFilter(o, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      inReposition_ = true;
      // Grabbing the mouse keeps moves coming while the pointer is outside the thin strip.
      pnDivide_->grabMouse(Qt::SplitHCursor);
      oldPos_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      return true;
    case QEvent::MouseMove:
      if (inReposition_) {
        const QPoint now = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        // Dragging right gives a negative delta, which moves the panels right.
        const int delta = oldPos_.x() - now.x();
        const QMargins m = contentsMargins();
        // A refused move leaves oldPos_ unchanged, so the travel accumulates until a move is
        // allowed.
        if (DividerMoveAllowed(pnDivide_->x(), pnDivide_->width(), delta, width() - m.left() - m.right())) {
          ShiftPanels(delta);
          oldPos_ = now;
        }
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (inReposition_) {
        // Releases the grab, so other widgets get the mouse again.
        pnDivide_->releaseMouse();
        inReposition_ = false;
        return true;
      }
      break;
    default:
      break;
  }
  return TZK2SubForm::eventFilter(o, e);
}

// The rows a group grid keeps are those its visible page shows.
void TtbRDS::updatePageRows() {
  // Tells each group grid's model how many rows its visible page holds.
  for (const auto& route : rds::GroupGridRoutes()) {
    auto* t = qobject_cast<QTableWidget*>(field(route.Grid));
    rds::TRdsGrid* g = model_.Grid(route.Grid);
    // Hidden grids keep their previous count, since their viewport height would not be meaningful.
    if (!t || !g || !t->isVisible()) continue;
    // For example, a 180 px viewport with 18 px rows gives 10 rows; the count never drops below 1.
    const int rows = t->viewport()->height() / std::max(1, t->verticalHeader()->defaultSectionSize());
    g->PageRows = std::max(1, rows);
  }
}

// ---- state ----

void TtbRDS::Clear() {
  // filling_ keeps the list and grid signals fired by clearing from reaching the model or the cell
  // history.
  filling_ = true;
  for (int i = 0; i < pc1_->count(); ++i)
    ui::ForEachControl(pc1_->widget(i), [](QWidget* w) {
      const qint64 tag = ui::TagOf(w);
      if (tag != rds::kTagClearBlank && tag != rds::kTagClearUnknown) return;
      const QString text = tag == rds::kTagClearUnknown ? QStringLiteral("??") : QString();
      if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
      else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
      else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(text);
      else if (auto* t = qobject_cast<QTableWidget*>(w))
        t->setRowCount(0);
      else if (auto* lb = qobject_cast<QListWidget*>(w))
        lb->clear();
    });
  // After the controls, all the state behind them resets: model, BER graph, both flows, the
  // lighter, the lights, the counts and the stored cell copies.
  model_.Clear();
  if (BERDISP_) BERDISP_->Clear();
  rawFlow_.Clear();
  anFlow_.Clear();
  ngRDSRAW_->setRowCount(0);
  ngAnRaw_->setRowCount(0);
  lighter_.Reset();
  for (int v = 0; v < 2; ++v)
    for (int n = 0; n < 16; ++n) {
      SetGroupLight(v, n, rds::glOff);
      // setItem replaces and deletes the previous item, leaving each count cell empty.
      ngGroupAnalysis_->setItem(n, v + 1, new QTableWidgetItem(QString()));
      cellCopies_[size_t(n)][size_t(v)].clear();
    }
  // The replay collector is emptied as well, so a replay restarts its decoding from nothing.
  if (RDSCRep_) RDSCRep_->Clear();
  for (const char* name : {"lbTotGroups", "lbTotBlocks", "lbTotFault", "lbTRecord", "lbCRecord", "lbFreq"})
    if (auto* l = findChild<QLabel*>(name)) l->setText(QString());
  // The rows the model rebuilt (the variant codes, the AF columns).
  for (const char* g : {"ngSLC", "ngAFList", "ngAFList1"}) GridChanged(*model_.Grid(g));
  ngReplayHistory_->setRowCount(0);
  // Resets the DI bit lights by name (msiDIb0 to msiDIb3 and msiDI15b0 to msiDI15b3); they carry
  // no clear tag.
  for (const char* pre : {"msiDIb", "msiDI15b"})
    for (int b = 0; b < 4; ++b)
      if (auto* l = qobject_cast<ui::TMultiStateImage*>(field(pre + std::to_string(b)))) l->SetImageIndex(0);
  findChild<QLabel*>("lbGrpTimingL")->setText("Timing:");
  findChild<QLabel*>("lbGrpTiming")->setText(QString());
  findChild<QLabel*>("lbGrpFlowL")->setText("Flow:");
  // Repaints the RT+ box from the model just cleared.
  if (pbRTP_) pbRTP_->update();
  filling_ = false;
}

void TtbRDS::refreshMode() {
  // Without a main form or config the mode stays as it was.
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  if (cfg) model_.SetMode(cfg->APP_RDSMode);
}

void TtbRDS::AddRDSData(const IDataCollector& rdsc) {
  // Live tuner data is dropped while a database or file replay is shown.
  if (replaySource_ != TReplaySource::rsTuner) return;
  refreshMode();
  if (replaySourceChanged_) {
    // Back from a replay: fields the station no longer changes show their
    // latest value again; nothing that appends rows is shown twice.
    replaySourceChanged_ = false;
    // Only a collector of the TCustomDataCollector kind can provide the latest fields; other kinds
    // skip this step.
    if (const auto* c = dynamic_cast<const TCustomDataCollector*>(&rdsc)) model_.ShowLatestFields(*c);
  }
  // Kept only when the collector is an RDS collector; showAnalysis stores it so ClearAnalysis can
  // reach it.
  const auto* from = dynamic_cast<const rds::TRDSDataCollector*>(&rdsc);
  // Null changes are skipped; the others are shown in collector order.
  for (int i = 0; i < rdsc.GetChangeCount(); ++i)
    if (const DataChangePtr c = rdsc.GetChange(i)) ShowRDSChange(*c, from);
}

void TtbRDS::ShowRDSChange(const IDataChange& change, const rds::TRDSDataCollector* from) {
  const int id = change.GetID();
  // Analysis and no-RDS changes update the statistics and BER graph; all other changes go to the
  // model.
  if (id == rds::rcAnalyze || id == rds::rcNoRDS) return showAnalysis(change, from);
  model_.ShowRDSChange(change);
}

void TtbRDS::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  // The base receives passive as true whatever the caller passed.
  TZK2SubFormBase::AlertForm(flags, resE, true);
  if (flags.contains(afgModeA)) CAG().EnableAll();
  if (flags.contains(afgModeB)) CAG().DisableAll();
  // Scans, scan ends and frequency or input changes touch the controls only while the tuner is the
  // source, so a replay stays as it is.
  if (replaySource_ == TReplaySource::rsTuner) {
    if (flags.contains(afgBandScan) || flags.contains(afgBandAnalyze)) {
      CAG().DisableAll();
      Clear();
    }
    if (flags.contains(afgBandScanStop) || flags.contains(afgBandAnalyzeStop)) CAG().EnableAll();
    if (flags.contains(afgFreqChange) || flags.contains(afgInputChange)) Clear();
  }
  // A replay from the database must read the rows as they are now.
  if (flags.contains(afgConfChange) && dm_) dm_->ClearCache(1);
  // Applies the enable states set above before the source box is locked or unlocked below.
  CAG().UpdateControls();
  if (flags.contains(afgGlobalDisable)) {
    CAG().EnableAll();
    CAG().UpdateControls();
    ui::EnableControls(gbReplaySource_, true, true);
  } else if (analyzing_) {
    // A running analysis keeps the source box locked after the base has updated it.
    ui::EnableControls(gbReplaySource_, false, true);
  }
  // Runs last, so the replay box's state overrides whatever the alert changed.
  UpdateReplayControls();
}

void TtbRDS::SetReplaySource(TReplaySource value) {
  // Choosing the current source again only updates the replay controls.
  if (value != replaySource_) {
    cancelRunningAnalysis();
    Clear();
    replaySource_ = value;
    replaySourceChanged_ = true;
    // Indexed by the source's integer value; position 0 has no button. Checking the button keeps
    // the radios in step when the source is set from code.
    const char* names[] = {nullptr, "rbRDSSourceTuner", "rbRDSSourceDB", "rbRDSSourceFile"};
    if (const char* n = names[static_cast<int>(value)])
      if (auto* rb = findChild<QRadioButton*>(n)) rb->setChecked(true);
    // Database and file sources reset the replay to their record count; the tuner stops any play
    // and drops the stored source.
    if (value == TReplaySource::rsDB) {
      source_.SelectDatabase(dm_);
      resetReplay();
    } else if (value == TReplaySource::rsFile) {
      source_.SelectFile();
      resetReplay();
    } else {
      StopReplay();
      source_.SelectNone();
    }
  }
  UpdateReplayControls();
}

void TtbRDS::UpdateReplayControls() {
  // While the analysis runs its progress stays and the replay stays locked.
  if (analyzing_) {
    // While analysing, the replay box and Load stay disabled and the progress widgets stay shown.
    ui::EnableControls(gbReplay_, false, true);
    btnLoadFile_->setEnabled(false);
    return;
  }
  gbReplay_->setTitle("Replay Control");
  // PlanReplayControls decides from the source whether the replay box and Load are enabled.
  const TReplayControlsPlan plan = PlanReplayControls(replaySource_);
  ui::EnableControls(gbReplay_, plan.replayBox, true);
  btnLoadFile_->setEnabled(plan.loadFile);
  // Hides the progress widgets and the continuity analysis box; finishAnalysis shows the box again
  // after this call.
  for (QWidget* w : {static_cast<QWidget*>(lbAnalyze_), static_cast<QWidget*>(pbAnalyze_),
                     static_cast<QWidget*>(gbConAn_), static_cast<QWidget*>(btnCancelAnalyze_)})
    w->hide();
  // Without the continuity analysis the analysis box needs less room.
  layoutPanels();
  if (plan.replayBox) {
    UpdateNavigation();
    edGap_->setEnabled(!status_.isPlay);
  }
}

void TtbRDS::freezeClick() {
  // Tag 0 means live, 1 frozen. While frozen, showAnalysis adds nothing to the raw flow.
  if (ui::TagOf(btnFreezeRaw_) == 0) {
    btnFreezeRaw_->setText("Liquify");
    btnFreezeRaw_->setProperty(ui::kImageIndexProperty, 12);
    ui::SetTag(btnFreezeRaw_, 1);
  } else {
    btnFreezeRaw_->setText("Freeze");
    btnFreezeRaw_->setProperty(ui::kImageIndexProperty, 8);
    ui::SetTag(btnFreezeRaw_, 0);
    // Thawing empties the table; the next group repaints it from rawFlow_, which was not fed while
    // frozen.
    ngRDSRAW_->setRowCount(0);
  }
  // The button's image index changed, so the glyphs are applied again.
  applyButtonImages();
}

void TtbRDS::applyButtonImages() {
  // Walks every control of the tab and sets its image from its image index property; nothing
  // happens before SetImageLists.
  if (buttonImages_)
    ui::ForEachControl(this, [list = buttonImages_](QWidget* w) { ui::SetupButtonImages(w, *list); });
}

void TtbRDS::SetImageLists(ui::TImageLists* lists) {
  // A null lists pointer detaches both the glyphs and the light states.
  buttonImages_ = lists ? &lists->ilGlyphs : nullptr;
  applyButtonImages();
  ui::ImageList* states = lists ? &lists->ilStatuses : nullptr;
  // Every light starts at the decoder light's "off" picture (then on, alert).
  auto setLight = [states](ui::TMultiStateImage* l) {
    l->SetStates(states);
    l->SetStartIndex(kDecoderLightOff);
  };
  for (auto& row : groupsABDI_)
    for (ui::TMultiStateImage* l : row) setLight(l);
  // Field lights are found among the registered fields by their type.
  for (auto& [name, w] : fields_)
    if (auto* l = qobject_cast<ui::TMultiStateImage*>(w)) setLight(l);
  // The replay's stop lights: grey, red when the replay stopped for them.
  for (ui::TMultiStateImage* l : {msiOnFreq_, msiOnTime_}) {
    l->SetStates(states);
    l->SetStartIndex(kReplayLightOff);
  }
}

void TtbRDS::applyRuler(const std::string& name) {
  auto* e = qobject_cast<ui::TEditLayered*>(field(name));
  const auto it = rulers_.find(name);
  if (!e || it == rulers_.end()) return;
  // The selection comes from the model, so the buttons can be toggled before any text arrives.
  const rds::TRdsTextSel sel = model_.Selection(name);
  // S shows the received-last range and G the ruler; each is read from its button's state.
  e->SetShowBKSelection(it->second.sel->isChecked());
  e->SetBKSelStart(sel.Start);
  e->SetBKSelLength(sel.Length);
  e->SetShowRuler(it->second.grid->isChecked());
}

// ---- the model's writes ----

void TtbRDS::TextChanged(const std::string& name, const std::string& text) {
  // Only line edits and labels take text; names of other controls, or unknown names, are ignored.
  QWidget* w = field(name);
  const QString t = QString::fromStdString(text);
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(t);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(t);
}

void TtbRDS::SelectionChanged(const std::string& name, const std::string& text, rds::TRdsTextSel sel) {
  auto* e = qobject_cast<ui::TEditLayered*>(field(name));
  // Names that are not layered edits fall back to plain text.
  if (!e) return TextChanged(name, text);
  e->setText(QString::fromStdString(text));
  // An edit with ruler buttons takes its selection from the model through applyRuler; the TMC
  // provider edit, which has none, takes sel directly.
  if (rulers_.count(name)) {
    applyRuler(name);
  } else {
    e->SetBKSelStart(sel.Start);
    e->SetBKSelLength(sel.Length);
  }
}

void TtbRDS::LightChanged(const std::string& name, int image) {
  // Unknown names or controls that are not lights are ignored.
  if (auto* l = qobject_cast<ui::TMultiStateImage*>(field(name))) l->SetImageIndex(image);
}

// Copies a model grid into the table of the same name: row count, hidden columns, texts with
// tooltips and the first column's colour.
void TtbRDS::GridChanged(const rds::TRdsGrid& g) {
  auto* t = qobject_cast<QTableWidget*>(field(g.Name));
  if (!t) return;
  // Updates stay off while every cell is rewritten and are turned back on after fitting.
  t->setUpdatesEnabled(false);
  t->setRowCount(g.RowCount());
  // Visible is indexed per model column; hidden columns also get no share from a fitter.
  for (int c = 0; c < g.ColumnCount(); ++c) t->setColumnHidden(c, !g.Visible[static_cast<size_t>(c)]);
  for (int r = 0; r < g.RowCount(); ++r)
    for (int c = 0; c < g.ColumnCount(); ++c) {
      QTableWidgetItem* it = t->item(r, c);
      // Cells are created lazily the first time a row reaches them and reused afterwards.
      if (!it) t->setItem(r, c, it = new QTableWidgetItem);
      setCellText(t, it, c, QString::fromStdString(g.Cell(c, r)));
      if (c == 0) {
        const TColor col = g.FirstColumnColour[static_cast<size_t>(r)];
        // kColorDefault restores the default background instead of painting a colour.
        it->setBackground(col == rds::kColorDefault ? QBrush() : QBrush(ui::ToQColor(col)));
      }
    }
  // A fitted grid is refitted after its texts change, not only on resizes.
  if (TColumnFitter* f = TColumnFitter::Of(t)) f->Fit();
  t->setUpdatesEnabled(true);
  // The TMC and RT+ history grids keep their last row in view while they are visible.
  if (t->isVisible() && g.RowCount() > 0 && (g.Name == "ngTMC" || g.Name == "ngRTP")) t->scrollToBottom();
}

void TtbRDS::MemoChanged(const std::string& name, const std::deque<std::string>& lines) {
  auto* m = qobject_cast<QPlainTextEdit*>(field(name));
  if (!m) return;
  QStringList l;
  for (const auto& s : lines) l << QString::fromStdString(s);
  // The model shows a memo again on many groups whose text is the same:
  // laying the text out anew would be the most of the tab's work.
  const QString text = l.join('\n');
  // Comparing with the current text skips an identical rewrite.
  if (m->toPlainText() != text) m->setPlainText(text);
}

void TtbRDS::AFSequencesChanged() {
  // filling_ stops the currentRowChanged signals raised while the list is rewritten from selecting
  // a sequence in the model.
  filling_ = true;
  const auto& seqs = model_.AFSequences();
  while (lbAFSeq_->count() > static_cast<int>(seqs.size())) delete lbAFSeq_->takeItem(0);
  // Surplus items were taken from the front; the rest are rewritten in place. With 5 items and 3
  // sequences, 2 are removed and the remaining 3 get the texts.
  for (int i = 0; i < static_cast<int>(seqs.size()); ++i) {
    const QString text = QString::fromStdString(seqs[static_cast<size_t>(i)].Stamp);
    if (i < lbAFSeq_->count())
      lbAFSeq_->item(i)->setText(text);
    else
      lbAFSeq_->addItem(text);
  }
  // The list's current row follows the model's selection without sending it back.
  lbAFSeq_->setCurrentRow(model_.SelectedAFSequence());
  filling_ = false;
}

void TtbRDS::RTPlusDrawChanged(const rds::TRTPDraw&) {
  if (pbRTP_) pbRTP_->update();
}

void TtbRDS::CaptionChanged(const std::string& name, const std::string& text) {
  // Looked up with label() because names like lbPI are captions, not registered fields.
  if (QLabel* l = label(name)) l->setText(QString::fromStdString(text));
}

// ---- group statistics ----

void TtbRDS::SetGroupLight(int version, int number, int state) {
  // The masks keep the indices inside the 2 by 16 arrays whatever the caller passes.
  groupsAB_[version & 1][number & 15] = state;
  // Off grey, received green (corrected or clean), uncorrectable red.
  static constexpr int kImage[] = {0, 1, 1, 2};
  // States outside 0 to 3 are clamped before indexing the image table.
  groupsABDI_[version & 1][number & 15]->SetImageIndex(kImage[std::clamp(state, 0, 3)]);
}

void TtbRDS::GroupLighterTimer() {
  // Only lit lights whose lighter time has expired go back off.
  for (int v = 0; v < 2; ++v)
    for (int n = 0; n < 16; ++n)
      if (groupsAB_[v][n] != rds::glOff && lighter_.Expired(v, n)) SetGroupLight(v, n, rds::glOff);
}

// Rewrites every cell of the flow's grid, text, tooltip and colour, on every call; rows beyond the
// flow's count are dropped.
void TtbRDS::showFlow(QTableWidget* t, const rds::TGroupFlow& flow) {
  const rds::TRdsGrid& g = flow.Grid();
  t->setUpdatesEnabled(false);
  t->setRowCount(g.RowCount());
  for (int r = 0; r < g.RowCount(); ++r)
    for (int c = 0; c < g.ColumnCount(); ++c) {
      QTableWidgetItem* it = t->item(r, c);
      if (!it) t->setItem(r, c, it = new QTableWidgetItem);
      // The columns share the width: a cell too narrow for its group
      // elides it and shows it whole as its hint.
      const QString text = QString::fromStdString(g.Cell(c, r));
      // The text doubles as the tooltip because a narrow shared column elides it.
      it->setText(text);
      it->setToolTip(text);
      it->setBackground(ui::ToQColor(flow.Colour(c, r)));
    }
  t->setUpdatesEnabled(true);
}

namespace {
// Rows the viewport shows, at least 1; the flows keep that many.
int pageRowsOf(const QTableWidget* t) {
  return std::max(1, t->viewport()->height() / std::max(1, t->verticalHeader()->defaultSectionSize()));
}
}  // namespace

void TtbRDS::showAnalysis(const IDataChange& change, const rds::TRDSDataCollector* from) {
  rds::TRDSAnalyzeData a;
  // Bytes that do not decode are ignored.
  if (!rds::TRDSAnalyzeData::Decode(change.Bytes(), a)) return;
  const double ber = a.Ber;
  auto berText = [ber] {
    char b[32];
    std::snprintf(b, sizeof b, "BER: %.5f", ber);
    return QString(b);
  };
  // With no RDS the graph gets a full-height block and the BER text; nothing else changes.
  if (change.GetID() == rds::rcNoRDS) {
    if (BERDISP_) {
      BERDISP_->AddBlock(static_cast<uint8_t>(BERDISP_->MaxVSteps()));
      BERDISP_->SetSValue(berText());
    }
    return;
  }
  lastAnalysisFrom_ = from;
  if (BERDISP_) {
    // The error bits of this group are clamped to 0 to 52 before becoming a block height.
    BERDISP_->AddBlock(static_cast<uint8_t>(std::clamp(a.curBerBits, 0, 52)));
    BERDISP_->SetSValue(berText());
  }
  // Lights and count cells are indexed by version (0 for A, 1 for B) and group number.
  const int v = a.curGroupVer & 1, n = a.curGroupNum & 15;
  // Marks this light as just lit, so GroupLighterTimer leaves it on for a while.
  lighter_.Lit(v, n);
  SetGroupLight(v, n, rds::GroupLightState(a));
  const std::string text = rds::GroupFlowText(a);
  const TColor colour = rds::GroupFlowColour(a);
  if (ui::TagOf(btnFreezeRaw_) != 1) {
    // The flow's row count follows the table's current height while it is visible.
    if (ngRDSRAW_->isVisible()) rawFlow_.SetPageRows(pageRowsOf(ngRDSRAW_));
    rawFlow_.Add(text, colour);
    showFlow(ngRDSRAW_, rawFlow_);
  }
  label("lbTotGroups")->setText(QString::number(a.GroupCount));
  label("lbTotBlocks")->setText(QString::number(a.BlockCount));
  label("lbTotFault")->setText(QString::number(a.errorLevels[3]));
  // Groups with uncorrectable errors still update the lights, flow and totals, but not the
  // per-type statistics or stored copies.
  if (a.curUnCorErrors != 0) return;
  for (int i = 0; i < 16; ++i)
    for (int ver = 0; ver < 2; ++ver) {
      // Groups holds all A counts first, then all B counts: group 2B is index 18.
      const uint32_t count = a.Groups[size_t(ver * 16 + i)];
      if (count == 0) continue;
      ngGroupAnalysis_->item(i, ver + 1)
          ->setText(QString::fromStdString(rds::GroupShareText(count, a.GroupCount)));
    }
  // When the selected count cell is this group's type, its timing and flow update live.
  if (ngGroupAnalysis_->currentRow() == n && ngGroupAnalysis_->currentColumn() == v + 1) {
    const QString type = QString::fromStdString(rds::GroupTypeName(v, n));
    label("lbGrpTimingL")->setText(type + " Timing:");
    label("lbGrpFlowL")->setText(type + " Flow:");
    const size_t k = size_t(v * 16 + n);
    label("lbGrpTiming")
        ->setText(QString::fromStdString(rds::GroupTimingText(
            a.timesMin[k], static_cast<uint32_t>(a.timesAverage[k]), a.Groups[k], a.timesPeak[k])));
    if (ngAnRaw_->isVisible()) anFlow_.SetPageRows(pageRowsOf(ngAnRaw_));
    anFlow_.Add(text, colour);
    showFlow(ngAnRaw_, anFlow_);
  }
  // Each type keeps its last kCellCopies records, oldest dropped first; showCellHistory replays
  // them on selection.
  auto& copies = cellCopies_[size_t(n)][size_t(v)];
  copies.push_back(a);
  while (copies.size() > kCellCopies) copies.pop_front();
}

// Selecting a cell of the group count grid shows the timing and the stored
// groups of that type.
void TtbRDS::showCellHistory(int col, int row) {
  // Ignores signals raised while Clear or a fill runs, and rows outside the 16 group types.
  if (filling_ || row < 0 || row > 15) return;
  anFlow_.Clear();
  // The number column has no history: the flow is left empty and the labels keep their texts.
  if (col >= 1 && col <= 2) {
    const auto& copies = cellCopies_[size_t(row)][size_t(col - 1)];
    const QString type = QString::fromStdString(rds::GroupTypeName(col - 1, row));
    label("lbGrpTimingL")->setText(type + " Timing:");
    label("lbGrpFlowL")->setText(type + " Flow:");
    QString timing;
    // The timing comes from the newest stored record; with no copies it is blank.
    if (!copies.empty()) {
      const rds::TRDSAnalyzeData& a = copies.back();
      const size_t k = size_t((col - 1) * 16 + row);
      timing = QString::fromStdString(rds::GroupTimingText(
          a.timesMin[k], static_cast<uint32_t>(a.timesAverage[k]), a.Groups[k], a.timesPeak[k]));
    }
    label("lbGrpTiming")->setText(timing);
    for (const auto& a : copies) anFlow_.Add(rds::GroupFlowText(a), rds::GroupFlowColour(a));
  }
  showFlow(ngAnRaw_, anFlow_);
}

void TtbRDS::ClearAnalysis() {
  // Clears the statistics in the collector that sent the last analysis, so the counts start again
  // from zero there as well.
  if (lastAnalysisFrom_) const_cast<rds::TRDSDataCollector*>(lastAnalysisFrom_)->ClearAnalysis();
  anFlow_.Clear();
  ngAnRaw_->setRowCount(0);
  for (int n = 0; n < 16; ++n)
    for (int v = 0; v < 2; ++v) {
      // Empties the count cells and each type's stored copies; the number column stays.
      ngGroupAnalysis_->item(n, v + 1)->setText(QString());
      cellCopies_[size_t(n)][size_t(v)].clear();
    }
  for (const char* name : {"lbTotGroups", "lbTotBlocks", "lbTotFault", "lbGrpTiming"})
    findChild<QLabel*>(name)->setText(QString());
  findChild<QLabel*>("lbGrpTimingL")->setText("Timing:");
  findChild<QLabel*>("lbGrpFlowL")->setText("Flow:");
}

// ---- replay ----

ui::IChooser& TtbRDS::chooser() const { return chooser_ ? *chooser_ : ui::DefaultChooser(); }

void TtbRDS::resetReplay() {
  // The replay collector starts empty, so the first record shown decodes from nothing.
  RDSCRep_->Clear();
  StopReplay();
  status_ = TReplayStatus{};
  // The record count comes from the stored source chosen by SetReplaySource.
  status_.TotalRecords = source_.Total();
  findChild<QLabel*>("lbTRecord")->setText(QString::number(status_.TotalRecords));
  GotoReplayRecord(0);
  // The slider is moved under movingSlider_ so its signal does not jump to a record again.
  movingSlider_ = true;
  tbRecord_->setMaximum(std::max(0, status_.TotalRecords - 1));
  tbRecord_->setValue(0);
  movingSlider_ = false;
  UpdateNavigation();
}

void TtbRDS::LoadFile() {
  // Only a file source can load.
  if (replaySource_ != TReplaySource::rsFile) return;
  const std::optional<QString> name =
      chooser().ChooseOpenFile(this, "Load Group Data", "Group Data (*.grp)|*.grp");
  if (!name) return;
  // A running analysis reads the old file, so it stops before the new one loads.
  cancelRunningAnalysis();
  bool ok = false;
  QString error;
  // A load that throws reports its message below; one that returns false is passed over silently.
  try {
    ok = source_.LoadFile(name->toStdString());
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
  }
  // Clearing and resetting happen even after a failed load, so the controls match what the source
  // now holds.
  Clear();
  resetReplay();
  // A file of another kind is passed over quietly; one that cannot be read
  // is told as every failed file is (the text names it).
  if (!error.isEmpty()) ui::ReportFileFailure(MainForm(), this, error);
  if (!ok) return;
  UpdateReplayControls();
  // The title names the loaded file; UpdateReplayControls resets it to the plain title.
  gbReplay_->setTitle("Replay Control : " + QFileInfo(*name).fileName() + " ");
}

std::vector<rds::TRdsRecordSlot> TtbRDS::ReadReplayRecords(int index, int before, int after) {
  // The tuner has no stored records: an empty window makes GotoReplayRecord stop early and gives
  // the analysis nothing to feed.
  if (replaySource_ != TReplaySource::rsDB && replaySource_ != TReplaySource::rsFile) return {};
  return source_.Read(index, before, after);
}

void TtbRDS::setPlayImage(int index) {
  btnPlay_->setProperty(ui::kImageIndexProperty, index);
  // The text follows the image: Pause while playing, Play otherwise.
  btnPlay_->setText(index == kImgPause ? "Pause" : "Play");
  applyButtonImages();
}

// UpdateNavigation calls syncReplayer, which stops the timer now that isPlay is false.
void TtbRDS::StopReplay() {
  setPlayImage(kImgPlay);
  status_.isPlay = false;
  UpdateNavigation();
  edGap_->setEnabled(true);
}

void TtbRDS::syncReplayer() {
  // The replay steps only while a stored source plays; between plays the
  // timer rests, instead of waking the program every millisecond for nothing.
  const bool stepping = replayerAllowed_ && status_.isPlay &&
                        (replaySource_ == TReplaySource::rsDB || replaySource_ == TReplaySource::rsFile);
  // Starting only when inactive keeps a running timer's phase; any case that is not stepping stops
  // it.
  if (stepping && !replayer_->isActive())
    replayer_->start();
  else if (!stepping)
    replayer_->stop();
}

// Also the point where the replay timer follows the play state.
void TtbRDS::UpdateNavigation() {
  syncReplayer();
  // While playing, the four step buttons stay disabled; Play stays usable to pause.
  for (QWidget* w : {btnFirst_, btnPrev_, btnNext_, btnLast_}) w->setEnabled(false);
  if (status_.isPlay) return;
  // The slider and Play need at least one record.
  const bool any = status_.TotalRecords >= 1;
  tbRecord_->setEnabled(any);
  btnPlay_->setEnabled(any);
  if (!any) return;
  // For example, with 10 records: at record 0, First and Prev are off and Next and Last on; at
  // record 9 it is the reverse.
  btnFirst_->setEnabled(status_.CurentRecord > 0);
  btnPrev_->setEnabled(status_.CurentRecord > 0);
  btnNext_->setEnabled(status_.CurentRecord < status_.TotalRecords - 1);
  btnLast_->setEnabled(status_.CurentRecord < status_.TotalRecords - 1);
}

// Advances one record per tick. At the last record (10 records, current 9: 10 <= 10) the replay
// stops instead.
void TtbRDS::ReplayerTimer() {
  if ((replaySource_ != TReplaySource::rsDB && replaySource_ != TReplaySource::rsFile) || !status_.isPlay)
    return;
  if (status_.TotalRecords <= status_.CurentRecord + 1)
    StopReplay();
  else
    GotoReplayRecord(status_.CurentRecord + 1);
}

void TtbRDS::feedReplayChanges() {
  refreshMode();
  // The replay collector decodes in the same mode as the tuner.
  if (TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr)
    RDSCRep_->SetRDSMode(cfg->APP_RDSMode);
  // The replay collector is passed as the source, so ClearAnalysis can reach it during a replay.
  for (int i = 0; i < RDSCRep_->GetChangeCount(); ++i)
    if (const DataChangePtr c = RDSCRep_->GetChange(i)) ShowRDSChange(*c, RDSCRep_.get());
  // Drained changes are removed, so the next record does not show them again.
  RDSCRep_->ClearChanges();
}

// Fills columns 1 to 3 of one history row: the group text with the colour ReplayHistoryText chose,
// the distance in time from the current record, and the frequency.
void TtbRDS::setHistoryRow(int row, const rds::TRdsRecordSlot& slot, const rds::TRdsRecordSlot& current) {
  TColor colour = clWhite;
  const QString group = QString::fromStdString(rds::ReplayHistoryText(slot, colour));
  QString distance, freq;
  // An absent slot leaves distance and frequency empty.
  if (slot.Present) {
    freq = QString::fromStdString(rds::ReplayFreqText(slot.FREQ));
    // Row 1 is the current record itself. The other rows show the absolute gap in ms, capped at
    // UINT32_MAX before formatting.
    if (row == 1)
      distance = "0 ms";
    else if (current.Present)
      distance = QString::fromStdString(
          FormatDuration(static_cast<uint32_t>(std::min<int64_t>(
                             std::llabs(rds::MsBetween(current.DTM, slot.DTM)), UINT32_MAX)),
                         0));
  }
  const QString texts[] = {group, distance, freq};
  for (int c = 1; c <= 3; ++c) {
    QTableWidgetItem* it = ngReplayHistory_->item(row, c);
    it->setText(texts[c - 1]);
    // Only the group cell is coloured; the others go back to white.
    it->setBackground(c == 1 ? ui::ToQColor(colour) : QColor(Qt::white));
  }
}

// Moving to the same index or outside the records only refreshes the navigation.
void TtbRDS::GotoReplayRecord(int index) {
  if (index == status_.CurentRecord || index < 0 || index >= status_.TotalRecords) {
    UpdateNavigation();
    return;
  }
  // The model accumulates what it was fed in order, so any jump other than one record forward
  // clears first: from 4, moving to 5 keeps, 3 or 7 clears.
  if (index < status_.CurentRecord || index > status_.CurentRecord + 1) Clear();
  // Reads the records before and after too, for the history rows; a window not of three means no
  // records, and nothing changes.
  const std::vector<rds::TRdsRecordSlot> win = ReadReplayRecords(index, 1, 1);
  if (win.size() != 3) return;
  const rds::TRdsRecordSlot& cur = win[1];
  if (cur.Present) {
    msiOnFreq_->SetImageIndex(0);
    // A frequency change stops a play that checks frequency, before the record is taken; when
    // stepping by hand it clears the shown data instead.
    if (cur.FREQ != status_.CurentFreq) {
      if (status_.isPlay && cbCheckFreq_->isChecked()) {
        msiOnFreq_->SetImageIndex(kLightRed);
        StopReplay();
        return;
      }
      if (!status_.isPlay) Clear();
    }
    msiOnTime_->SetImageIndex(0);
    // Time gaps at or above the threshold are handled the same way: a play that checks gaps stops,
    // manual stepping clears.
    if (rds::MsBetween(status_.CurentTime, cur.DTM) >= edGap_->value()) {
      if (status_.isPlay && cbGap_->isChecked()) {
        msiOnTime_->SetImageIndex(kLightRed);
        StopReplay();
        return;
      }
      if (!status_.isPlay) Clear();
    }
    // Frequency and time are taken from this record only once it is accepted, so the next
    // comparison is against it.
    status_.CurentFreq = cur.FREQ;
    status_.CurentTime = cur.DTM;
    findChild<QLabel*>("lbFreq")->setText(QString::fromStdString(rds::ReplayFreqText(cur.FREQ)));
    rds::RDSGroupInput g;
    if (rds::SlotGroup(cur, g)) {
      const auto bytes = g.Bytes();
      // Only a record that yields a group is fed to the replay collector, stamped with the
      // record's time.
      RDSCRep_->AddData(bytes.data(), static_cast<int>(bytes.size()), cur.DTM, rds::kRDSInputGroup);
    }
    // Shows whatever the collector produced from this group, through the same path as live data.
    feedReplayChanges();
  }
  // A position without a readable record is passed over, so that stepping
  // and play never stall on it.
  status_.CurentRecord = index;
  // The history cells are made once, the first time a record is shown.
  if (ngReplayHistory_->rowCount() < 3) {
    ngReplayHistory_->setRowCount(3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        if (!ngReplayHistory_->item(r, c)) ngReplayHistory_->setItem(r, c, new QTableWidgetItem);
  }
  for (int r = 0; r < 3; ++r) ngReplayHistory_->item(r, 0)->setText(r == 1 ? ">" : "");
  setHistoryRow(0, win[0], cur);
  setHistoryRow(1, cur, cur);
  setHistoryRow(2, win[2], cur);
  findChild<QLabel*>("lbTRecord")->setText(QString::number(status_.TotalRecords));
  // Positions are shown counting from 1.
  findChild<QLabel*>("lbCRecord")->setText(QString::number(status_.CurentRecord + 1));
  // A code-driven slider move, so its signal does not jump back into this method.
  movingSlider_ = true;
  tbRecord_->setValue(status_.CurentRecord);
  movingSlider_ = false;
  UpdateNavigation();
}

// ---- continuity analysis ----

void TtbRDS::setConAnCaptions(const char* a, const char* b) {
  // The A and B column titles change with what the selected node shows.
  ngConAn_->setHorizontalHeaderLabels({"#", a, b});
}

void TtbRDS::Analyze() {
  // A second start while running, or a start with no records, does nothing.
  if (analyzing_ || status_.TotalRecords <= 0) return;
  StopReplay();
  // Slides the analysis box into view, so the progress is visible.
  ShowRight();
  analyzing_ = true;
  cancelAnalyze_ = false;
  ui::EnableControls(gbReplay_, false, true);
  ui::EnableControls(gbReplaySource_, false, true);
  lbAnalyze_->show();
  pbAnalyze_->show();
  btnCancelAnalyze_->show();
  gbConAn_->hide();
  pbAnalyze_->setValue(0);
  // The analyzer takes the replay's gap settings at start; changing them during the run has no
  // effect on it.
  analyzer_ = std::make_unique<rds::TContinuityAnalyzer>(cbGap_->isChecked(), edGap_->value());
  // The first turn is queued, so the disabled controls and progress widgets appear before any
  // records are read.
  QTimer::singleShot(0, this, [this] { analyzeStep(); });
}

void TtbRDS::analyzeStep() {
  // A turn still queued after the analysis ended or was cancelled returns at once.
  if (!analyzing_ || !analyzer_) return;
  // Cancel only sets a flag; the next turn finishes the run with what has been read.
  if (cancelAnalyze_) return finishAnalysis(true);
  const int i = analyzer_->Position();
  // Each turn feeds up to kAnalyzeWindow records from the analyzer's position.
  for (const auto& slot : ReadReplayRecords(i, 0, kAnalyzeWindow - 1)) analyzer_->Feed(slot);
  const int done = std::min(analyzer_->Position(), status_.TotalRecords);
  // For example, with 1200 records and position 499, progress is 41%.
  pbAnalyze_->setValue(static_cast<int>(int64_t{done} * 100 / std::max(1, status_.TotalRecords)));
  lbAnalyze_->setText(QString("Analyzing Records: %1 of %2").arg(done).arg(status_.TotalRecords));
  if (analyzer_->Position() >= status_.TotalRecords) return finishAnalysis(false);
  // Queues the next turn, so the event loop runs between turns and Cancel can be clicked.
  QTimer::singleShot(0, this, [this] { analyzeStep(); });
}

void TtbRDS::finishAnalysis(bool cancelled) {
  // Read before Finish, for a cancelled run's title.
  const int done = std::min(analyzer_->Position(), status_.TotalRecords);
  // Clearing the selection first makes showNode get null, not an item about to be deleted.
  tvAn_->setCurrentItem(nullptr);
  tvAn_->clear();
  // exportSeq_ points into the old blocks_, which are replaced next.
  exportSeq_ = nullptr;
  // Each block gets a root node with children for timings, sequence and, when available,
  // per-minute and per-4A spans.
  blocks_ = analyzer_->Finish();
  analyzer_.reset();
  for (size_t k = 0; k < blocks_.size(); ++k) {
    const rds::TAnalysisBlock& b = blocks_[k];
    auto node = [](QTreeWidgetItem* parent, const QString& text, size_t block, int type, int sub) {
      auto* it = new QTreeWidgetItem(parent, {text});
      it->setData(0, kRoleBlock, static_cast<int>(block));
      it->setData(0, kRoleType, type);
      it->setData(0, kRoleSub, sub);
      return it;
    };
    auto* root = new QTreeWidgetItem(tvAn_, {QString::fromStdString(rds::BlockRootText(b))});
    root->setData(0, kRoleBlock, static_cast<int>(k));
    root->setData(0, kRoleType, antRoot);
    root->setData(0, kRoleSub, 0);
    node(root, "Group Timings", k, antTimings, 0);
    node(root, "Group Sequence", k, antSequence, 0);
    for (auto [marks, caption, type] : {std::tuple{&b.PerMinuteIdx, "Per Minute", antPerMinute},
                                        std::tuple{&b.Per4AIdx, "Per 4A", antPer4a}}) {
      // Marks are span boundaries, so at least two are needed. Child s covers marks[s-1] to
      // marks[s]: marks {1, 600, 1200} give children 1 and 2.
      if (marks->size() <= 1) continue;
      QTreeWidgetItem* parent = node(root, caption, k, type, 0);
      for (size_t s = 1; s < marks->size(); ++s)
        node(parent, QString::number(s), k, type, static_cast<int>(s));
    }
  }
  analyzing_ = false;
  cancelAnalyze_ = false;
  lbAnalyze_->hide();
  pbAnalyze_->hide();
  btnCancelAnalyze_->hide();
  ui::EnableControls(gbReplaySource_, true, true);
  // UpdateReplayControls hides the continuity box, so it is shown again only after this call.
  UpdateReplayControls();
  gbConAn_->show();
  // The continuity analysis takes its room from the left panel, the
  // analysis staying in view.
  layoutPanels();
  // The box has just grown, so the panels slide again to keep the analysis in view.
  ShowRight();
  // A cancelled run says how far it came; it never reads as complete.
  gbConAn_->setTitle(cancelled ? QString("Continuity Analysis - Cancelled after %1 of %2 records")
                                     .arg(done)
                                     .arg(status_.TotalRecords)
                               : QString("Continuity Analysis"));
}

void TtbRDS::cancelRunningAnalysis() {
  // Unlike finishAnalysis this builds no tree; a queued analyzeStep finds analyzing_ false and
  // returns.
  if (!analyzing_) return;
  analyzing_ = false;
  cancelAnalyze_ = false;
  // Dropping the analyzer discards the records fed so far.
  analyzer_.reset();
  ui::EnableControls(gbReplaySource_, true, true);
}

void TtbRDS::showNode(QTreeWidgetItem* item) {
  // Nodes are ignored while an analysis runs, since blocks_ still holds the previous run.
  if (!item || analyzing_) return;
  const int k = item->data(0, kRoleBlock).toInt();
  // A node whose block index falls outside blocks_ shows nothing.
  if (k < 0 || k >= static_cast<int>(blocks_.size())) return;
  const rds::TAnalysisBlock& b = blocks_[size_t(k)];
  // Every node starts from an empty memo, a disabled export and empty A and B cells.
  memSeq_->clear();
  btnExportSeq_->setEnabled(false);
  exportSeq_ = nullptr;
  for (int r = 0; r < 16; ++r)
    for (int c = 1; c <= 2; ++c) {
      if (!ngConAn_->item(r, c)) ngConAn_->setItem(r, c, new QTableWidgetItem);
      setCellText(ngConAn_, ngConAn_->item(r, c), c, QString());
    }
  const int type = item->data(0, kRoleType).toInt();
  const int sub = item->data(0, kRoleSub).toInt();
  switch (type) {
    case antRoot:
      // Moves the replay to the record before the block's first mark; the -1 turns the mark into a
      // record index.
      GotoReplayRecord(b.PerMinuteIdx[0] - 1);
      setConAnCaptions("A", "B");
      for (int i = 0; i < 16; ++i)
        for (int v = 0; v < 2; ++v)
          if (const int32_t c = b.Group.Count[size_t(v * 16 + i)]; c > 0)
            setCellText(ngConAn_, ngConAn_->item(i, v + 1), v + 1,
                        QString::fromStdString(rds::GroupShareText(static_cast<uint32_t>(c),
                                                                   static_cast<uint32_t>(b.TotalGroups))));
      break;
    case antTimings:
      GotoReplayRecord(b.PerMinuteIdx[0] - 1);
      setConAnCaptions("A (min,avg,max)", "B (min,avg,max)");
      for (int i = 0; i < 16; ++i)
        for (int v = 0; v < 2; ++v) {
          const size_t t = size_t(v * 16 + i);
          // Timings need at least two groups of a type; types seen once stay blank.
          if (b.Group.Count[t] > 1)
            setCellText(ngConAn_, ngConAn_->item(i, v + 1), v + 1,
                        QString::fromStdString(rds::GroupTimingText(b.Group.Min[t], b.Group.Average[t],
                                                                    b.Group.Count[t], b.Group.Max[t])));
        }
      break;
    case antSequence:
      btnExportSeq_->setEnabled(true);
      // Points into blocks_; valid until the next finishAnalysis, which resets it first.
      exportSeq_ = &b.Sequence;
      memSeq_->setPlainText(QString::fromStdString(rds::SequenceText(b.Sequence, rds::kSequenceListed)));
      break;
    case antPerMinute:
      countSpan(b, b.PerMinuteIdx, sub);
      break;
    case antPer4a:
      countSpan(b, b.Per4AIdx, sub);
      break;
    default:
      break;
  }
}

void TtbRDS::countSpan(const rds::TAnalysisBlock& b, const std::vector<int32_t>& marks, int sub) {
  // Empty marks or a sub outside them show nothing.
  if (marks.empty() || sub < 0 || sub >= static_cast<int>(marks.size())) return;
  // Sub 0 covers the whole range from the first mark to the last; sub s covers marks[s-1] to
  // marks[s].
  const int32_t from = sub == 0 ? marks.front() : marks[size_t(sub - 1)];
  const int32_t to = sub == 0 ? marks.back() : marks[size_t(sub)];
  // The replay moves to the span's end mark; for sub 0 that is the first mark.
  GotoReplayRecord(marks[size_t(sub)] - 1);
  rds::TSpanCounter counter;
  // Reads the span in windows of at most kAnalyzeWindow. Marks {1, 600, 1200} with sub 2 read
  // positions 599 to 1097, then 1098 to 1199, then stop at 1200.
  for (int pos = from - 1; pos <= to - 1;) {
    const int n = std::min(kAnalyzeWindow, to - pos);
    for (const auto& slot : ReadReplayRecords(pos, 0, n - 1)) counter.Feed(slot);
    pos += n;
  }
  // The span's length in time, used for both the summary and the per-second rates.
  const int64_t period = counter.PeriodMs();
  memSeq_->setPlainText(QString::fromStdString(rds::SpanSummaryText(counter.Total(), period)));
  // Only types counted in the span get a cell; the rest stay empty from showNode.
  setConAnCaptions("A (count, per sec)", "B (count, per sec)");
  for (int i = 0; i < 16; ++i)
    for (int v = 0; v < 2; ++v)
      if (const int32_t c = counter.Counts()[size_t(v * 16 + i)]; c > 0)
        setCellText(ngConAn_, ngConAn_->item(i, v + 1), v + 1, QString::fromStdString(rds::SpanRateText(c, period)));
}

void TtbRDS::ExportSequence() {
  // Export works only while a sequence node is shown.
  if (!exportSeq_) return;
  const std::optional<QString> name =
      chooser().ChooseSaveFile(this, "Export Sequence", "Text Files (*.txt)|*.txt", "sequence.txt");
  if (!name) return;
  // The file is written in one step, and an empty result means success; otherwise the returned
  // text is reported.
  const QString failure = ui::WriteFileAtomically(*name, rds::SequenceText(*exportSeq_, -1));
  if (!failure.isEmpty()) ui::ReportFileFailure(MainForm(), this, failure);
}

}  // namespace zk::views
