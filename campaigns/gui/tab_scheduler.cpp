/*
 * Runs the Scheduler tab: two campaign lists (frequency and PI) with their edit buttons, a
 * campaign selector with a start button and a duration limit, a status panel and a band chart.
 * Every tree item carries a TTreeRow under Qt::UserRole, and texts, colours, lookups and saved
 * positions are all taken from that row data. makeEngine builds a TScheduler and a
 * TCampaignController that is given this tab as its view, so the controller writes the status
 * through SetText, SetRed, SetActionRow, SetRunning and RepaintChart. The constructor builds the
 * widgets and the main-form host. Init then makes the engine and wires the signals, and SetDM
 * loads the campaigns from the database into the manager, the trees and the selector. The
 * program's data reaches the controller through TFeeds and the forwarding methods, and AlertForm
 * broadcasts reach it the same way.
 */
#include "campaigns/gui/tab_scheduler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "campaigns/gui/edit_task_form.h"
#include "data/chart/balloon_place.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "data/signal/signal.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/band_chart.h"
#include "ui/chart/chart_style.h"
#include "ui/control_walk.h"
#include "ui/controls/column_fit.h"
#include "ui/controls/control_helpers.h"
#include "ui/gui_thread_invoker.h"
#include "ui/qcolor.h"
#include "ui/qstring.h"

// Lets TTreeRow travel inside a QVariant, which is how every tree item stores its campaign and
// task pointers.
Q_DECLARE_METATYPE(zk::campaigns::TTreeRow)

namespace zk::campaigns {

namespace {

using ui::Q;

// Control names of the value labels, in TCampaignLabel order.
constexpr std::array<const char*, kCampaignLabelCount> kLabelNames = {
    "lbElapsed", "lbRemaining", "lbLoops",   "lbTFreq", "lbTPI",   "lbTLevel", "lbSwType",
    "lbSwFrom",  "lbFreq",      "lbLevel",   "lbMPX",   "lbPILOT", "lbRDS",    "lbLEFT",
    "lbRIGHT",   "lbMultipath", "lbQuality", "lbPI",    "lbPTY",   "lbPS",     "lbAF",
    "lbBER",     "lbLat",       "lbLon",     "lbSpeed"};

// Pixels between a station balloon's border and its text on the band chart.
constexpr int kBalloonPadding = 5;

// Button pictures of the shared list.
constexpr int kImageNew = 40, kImageEdit = 76, kImageRemove = 44, kImageUp = 64, kImageDown = 68;
// SetRunning swaps the Start and Stop pictures on the one start button.
constexpr int kImageStart = 108, kImageStop = 104;

// The picture index is only recorded as a property here. SetImageLists and SetRunning later pass
// the buttons to ui::SetupButtonImages with the glyph list.
QPushButton* makeButton(QWidget* parent, const char* name, const char* caption, int image) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QLatin1String(name));
  b->setProperty(ui::kImageIndexProperty, image);
  return b;
}

// Grid lines right of and below every cell, over what the style painted
// (the selection and the row colours included).
class TGridDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base paints first, so the lines lie over the selection and row fills. save and restore
  // keep the grey pen from leaking into the next cell's painting.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    p->save();
    p->setPen(QColor(0xD8, 0xD8, 0xD8));
    const QRect r = option.rect;
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
  }
};

// The designed column widths, used at creation and as the starting point in fitTree.
constexpr int kTreeColumnWidths[4] = {100, 160, 80, 80};

// Both lists share this layout; only the third header differs ("Freq" or "PI / CALL").
QTreeWidget* makeTree(QWidget* parent, const char* name, const char* column2) {
  auto* t = new QTreeWidget(parent);
  t->setObjectName(QLatin1String(name));
  t->setColumnCount(4);
  t->setHeaderLabels({QStringLiteral("Campaign"), QStringLiteral("Task Name"), QString::fromLatin1(column2),
                      QStringLiteral("Observe Time")});
  for (int c = 0; c < 4; ++c) t->setColumnWidth(c, kTreeColumnWidths[c]);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  // Double-click is taken by wire() to open the editor, so it must not also expand or collapse the
  // row.
  t->setExpandsOnDoubleClick(false);
  t->setUniformRowHeights(true);
  // The delegate is parented to the tree, so the tree owns and frees it.
  t->setItemDelegate(new TGridDelegate(t));
  return t;
}

// A status value: at least its reserved width, so the columns do not jump
// as values come, and never narrower than its text.
class TValueLabel final : public QLabel {
 public:
  // reserve is the minimum width in pixels; buildStatus passes the width of "00:00:00" for time
  // values and 70 for every other value.
  TValueLabel(QWidget* parent, int reserve) : QLabel(parent), reserve_(reserve) {}
  // Both hints are overridden so that a layout neither shrinks the label below the reserve nor
  // proposes less for it. With a reserve of 70, a 40-pixel text yields 70 and a 90-pixel text
  // yields 90.
  QSize minimumSizeHint() const override {
    const QSize s = QLabel::minimumSizeHint();
    return {std::max(s.width(), reserve_), s.height()};
  }
  QSize sizeHint() const override {
    const QSize s = QLabel::sizeHint();
    return {std::max(s.width(), reserve_), s.height()};
  }

 private:
  int reserve_;
};

// "#0.###" of an axis value.
QString axisNumber(double v, int decimals) {
  // Example: 87.5 with 3 decimals gives "87.500", the zeros are chopped to "87.5", and 100 with 1
  // decimal goes "100.0" to "100." to "100". The '.' check keeps the zeros of a whole number such
  // as "100".
  QString s = QString::number(v, 'f', decimals);
  if (s.contains('.')) {
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
  }
  // A small negative value rounds to "-0", for example -0.0001 with 3 decimals goes "-0.000" to
  // "-0". It is shown as "0".
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

}  // namespace

// The program's feeds: shown by the tab, run by the controller.
class TtbScheduler::TFeeds final : public ICampaignFeeds {
 public:
  // Each feed forwards straight to the tab or its controller. ctl_ is dereferenced without a
  // check, so the feeds may only be used once Init or UseHost has made the engine.
  explicit TFeeds(TtbScheduler& tab) : tab_(tab) {}
  void AlertForm(TAlertFlagSet flags) override { tab_.AlertForm(flags); }
  void CheckBSCommand(const TBandScanInnerCommand& cmd) override { tab_.CheckBSCommand(cmd); }
  // GPS and RDS data go to the controller directly, while RSQ data goes through the tab's
  // UpdateRSQ.
  void AddGPSData(const TGPSDataCollector& gps) override { tab_.ctl_->AddGPSData(gps); }
  void AddRDSData(const rds::TRDSDataCollector& rds) override { tab_.ctl_->AddRDSData(rds); }
  void Do_RSQ(const TZK2_RSQ& rsq, double ts, bool settled) override { tab_.UpdateRSQ(rsq, ts, settled); }

 private:
  TtbScheduler& tab_;
};

// The widgets must exist before anything below uses them. MainForm() may still be null here; Init
// hands the host the main form again.
TtbScheduler::TtbScheduler(QWidget* parent, ui::ICustomZK2MainForm* mainForm)
    : ui::TZK2SubForm(parent, mainForm) {
  setObjectName(QStringLiteral("tbScheduler"));
  setWindowTitle(QStringLiteral("Scheduler"));
  buildControls();
  guiInvoker_ = std::make_unique<ui::TGuiThreadInvoker>(*this);
  mfHost_ = std::make_unique<TMainFormCampaignHost>(MainForm(), clock_);
  feeds_ = std::make_unique<TFeeds>(*this);
  ETF = new TEditTaskForm(this);
  // Warn, Confirm, AskText and ShowEditor are replaceable function members; these defaults open
  // modal dialogs on this tab.
  Warn = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok); };
  // The default button is No. Only Yes returns true, so No and Cancel both refuse.
  Confirm = [this](const QString& text) {
    return QMessageBox::warning(this, windowTitle(), text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                QMessageBox::No) == QMessageBox::Yes;
  };
  // Returns nullopt when the dialog is cancelled, otherwise the text, which may be empty.
  AskText = [this](const QString& title, const QString& prompt,
                   const QString& value) -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, value, &ok);
    if (!ok) return std::nullopt;
    return text;
  };
  ShowEditor = [](TEditTaskForm& editor) { return editor.exec() == QDialog::Accepted; };
}

// feeds_ is made in the constructor, so the reference is valid for the tab's whole life.
ICampaignFeeds& TtbScheduler::Feeds() { return *feeds_; }

TtbScheduler::~TtbScheduler() {
  // The thread may be waiting on this window: stop it before anything goes.
  if (SCH) SCH->Terminate();
}

// The engine comes before wire(), because the connected slots such as btnStartClick use ctl_
// without a check. Clear runs last and empties the status labels and action rows.
void TtbScheduler::Init() {
  ui::TZK2SubForm::Init();
  mfHost_->SetMainForm(MainForm());
  makeEngine(*mfHost_, clock_, *guiInvoker_, true);
  pcCampaigns->setCurrentIndex(0);
  wire();
  Clear();
}

// Stops the scheduler's thread before the base class tears the form down, for the same reason as
// the destructor.
void TtbScheduler::CleanUp() {
  if (SCH) SCH->Terminate();
  ui::TZK2SubForm::CleanUp();
}

// mfHost_ is null until the constructor body creates it, so a call made before that only reaches
// the base class.
void TtbScheduler::SetMainForm(ui::ICustomZK2MainForm* value) {
  ui::TZK2SubForm::SetMainForm(value);
  if (mfHost_) mfHost_->SetMainForm(value);
}

// Replaces the main-form host, clock and invoker with the given ones. An existing store is rebuilt
// because connectStore hands it SCH.get(), and makeEngine has just replaced that scheduler.
void TtbScheduler::UseHost(ICampaignHost& host, Clock& clock, IGuiInvoker& invoker, bool threaded) {
  makeEngine(host, clock, invoker, threaded);
  if (store_) connectStore();
}

// The old scheduler is stopped and let go of its active campaign first. ctl_ is destroyed before
// SCH because the controller holds a reference to *SCH. The new engine then receives the current
// duration controls and selection. host must outlive the engine, because host_ is a plain pointer.
void TtbScheduler::makeEngine(ICampaignHost& host, Clock& clock, IGuiInvoker& invoker, bool threaded) {
  if (SCH) {
    SCH->Terminate();
    SCH->SetActiveCampaign(nullptr);
  }
  ctl_.reset();
  SCH.reset();
  host_ = &host;
  SCH = std::make_unique<TScheduler>(clock, invoker, threaded);
  ctl_ = std::make_unique<TCampaignController>(*SCH, host, *this);
  ctl_->OnError = [this](const std::string& m) { reportError(m); };
  // Scheduler errors go to the host's system log and are shown, while controller errors are only
  // shown.
  SCH->SetOnError([this](const std::string& m) {
    host_->SystemLog(m);
    reportError(m);
  });
  durationChanged();
  cbCampaignChange();
}

// Without a ShowError handler nothing is shown, but scheduler and store errors still reach the
// system log.
void TtbScheduler::reportError(const std::string& message) {
  if (ShowError) ShowError(Q(message));
}

// ------------------------------------------------------------------ building

void TtbScheduler::buildControls() {
  pcCampaigns = new QTabWidget(this);
  pcCampaigns->setObjectName(QStringLiteral("pcCampaigns"));
  // The campaign pages keep one fixed size; the right-hand panel and the chart take the rest of
  // the window.
  pcCampaigns->setFixedSize(470, 307);
  struct PageSpec {
    const char* page;
    const char* caption;
    QTreeWidget** tree;
    const char* treeName;
    const char* column2;
    QPushButton** buttons[5];
    const char* suffix;
  };
  // One table drives both pages: the tree and its five buttons are written through the pointers to
  // the tab's members.
  const PageSpec pages[2] = {
      {"tsFreq",
       "Frequency Campaign",
       &vtrCmp,
       "vtrCmp",
       "Freq",
       {&btnNewFR, &btnEditFR, &btnDelFR, &btnUpFR, &btnDownFR},
       "FR"},
      {"tsPI",
       "PI Campaign",
       &vtrPI,
       "vtrPI",
       "PI / CALL",
       {&btnNewPI, &btnEditPI, &btnDelPI, &btnUpPI, &btnDownPI},
       "PI"},
  };
  const char* captions[5] = {"New", "Edit", "Remove", "Up", "Down"};
  const char* stems[5] = {"btnNew", "btnEdit", "btnDel", "btnUp", "btnDown"};
  const int images[5] = {kImageNew, kImageEdit, kImageRemove, kImageUp, kImageDown};
  // b runs over all ten edit buttons, frequency page first, so that applyEnablePlan can disable
  // them as a group.
  size_t b = 0;
  for (const PageSpec& p : pages) {
    auto* page = new QWidget(pcCampaigns);
    page->setObjectName(QLatin1String(p.page));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(4);
    *p.tree = makeTree(page, p.treeName, p.column2);
    l->addWidget(*p.tree, 1);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (int i = 0; i < 5; ++i) {
      // Example: the stem "btnNew" and the suffix "FR" give "btnNewFR".
      const std::string name = std::string(stems[i]) + p.suffix;
      *p.buttons[i] = makeButton(page, name.c_str(), captions[i], images[i]);
      row->addWidget(*p.buttons[i]);
      editButtons_[b++] = *p.buttons[i];
    }
    row->addStretch(1);
    l->addLayout(row);
    pcCampaigns->addTab(page, QString::fromLatin1(p.caption));
  }

  auto* right = new QWidget(this);
  right->setObjectName(QStringLiteral("pnRight"));
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(4);
  auto* sel = new QGridLayout;
  sel->setHorizontalSpacing(6);
  auto* lbCmp = new QLabel(QStringLiteral("Campaign:"), right);
  lbCmp->setObjectName(QStringLiteral("lbCampaign"));
  cbCampaign = new QComboBox(right);
  cbCampaign->setObjectName(QStringLiteral("cbCampaign"));
  cbCampaign->setToolTip(QStringLiteral("Select Campaign"));
  cbCampaign->setMinimumWidth(200);
  auto* lbType = new QLabel(QStringLiteral("Selected Campaign Type:"), right);
  lbType->setObjectName(QStringLiteral("lbSelType"));
  lbCampaignType = new QLabel(right);
  lbCampaignType->setObjectName(QStringLiteral("lbCampaignType"));
  sel->addWidget(lbCmp, 0, 0);
  sel->addWidget(cbCampaign, 0, 1);
  sel->addWidget(lbType, 1, 0);
  sel->addWidget(lbCampaignType, 1, 1);
  btnStart = makeButton(right, "btnStart", "Start", kImageStart);
  // The tag is 0 while stopped; SetRunning sets it to 1 while a campaign runs.
  ui::SetTag(btnStart, 0);
  // The button spans both selector rows in column 2. Column 3 stretches, so the extra width goes
  // past the button.
  sel->addWidget(btnStart, 0, 2, 2, 1);
  sel->setColumnStretch(3, 1);
  rl->addLayout(sel);

  auto* limit = new QHBoxLayout;
  limit->setSpacing(4);
  cbDurLimit = new QCheckBox(QStringLiteral("Limit Campaign Duration to:"), right);
  cbDurLimit->setObjectName(QStringLiteral("cbDurLimit"));
  edCampaignHour = new QSpinBox(right);
  edCampaignHour->setObjectName(QStringLiteral("edCampaignHour"));
  // Hours range from 0 to 23 and minutes from 0 to 59, so the limit starts at 6 h 0 min and can
  // reach 23 h 59 min at most.
  edCampaignHour->setRange(0, 23);
  edCampaignHour->setValue(6);
  auto* lbH = new QLabel(QStringLiteral("h"), right);
  lbH->setObjectName(QStringLiteral("lbHour"));
  edCampaignMinute = new QSpinBox(right);
  edCampaignMinute->setObjectName(QStringLiteral("edCampaignMinute"));
  edCampaignMinute->setRange(0, 59);
  edCampaignMinute->setValue(0);
  auto* lbM = new QLabel(QStringLiteral("min"), right);
  lbM->setObjectName(QStringLiteral("lbMinute"));
  edIdentifier = new QLineEdit(right);
  edIdentifier->setObjectName(QStringLiteral("edIdentifier"));
  edIdentifier->setReadOnly(true);
  edIdentifier->setMaxLength(40);
  // Hidden and read-only; btnStartClick writes the controller's identifier into it when a run
  // starts.
  edIdentifier->setVisible(false);
  limit->addWidget(cbDurLimit);
  limit->addWidget(edCampaignHour);
  limit->addWidget(lbH);
  limit->addWidget(edCampaignMinute);
  limit->addWidget(lbM);
  limit->addWidget(edIdentifier);
  limit->addStretch(1);
  rl->addLayout(limit);

  gbStatus = new QGroupBox(QStringLiteral("Status"), right);
  gbStatus->setObjectName(QStringLiteral("gbStatus"));
  rl->addWidget(gbStatus, 1);
  buildStatus();

  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  top->addWidget(pcCampaigns, 0, Qt::AlignTop);
  top->addWidget(right, 1);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(4, 4, 4, 4);
  main->setSpacing(4);
  main->addLayout(top);
  // The chart is built here, after the status, and added below the top row where it takes the
  // remaining height.
  buildChart();
  main->addWidget(chBand, 1);
}

void TtbScheduler::buildStatus() {
  using L = TCampaignLabel;
  // A value keeps the room of the widest it usually shows, so the columns
  // do not jump as values come; the campaign's times need less than a
  // frequency, which leaves the status's three columns room for the
  // captions in a window of 1024 pixels.
  const QFontMetrics fm(gbStatus->font());
  // Example: if "00:00:00" measures 52 pixels, time values reserve 56.
  const int timeWidth = fm.horizontalAdvance(QStringLiteral("00:00:00")) + 4;
  // Each value label is stored in labels_ at its enum index. The four groups below list 25 labels,
  // each entry of kLabelNames once, so Clear and Label find every slot filled.
  auto value = [this, timeWidth](QWidget* parent, L l) {
    const bool time = l == L::lbElapsed || l == L::lbRemaining || l == L::lbLoops;
    auto* v = new TValueLabel(parent, time ? timeWidth : 70);
    v->setObjectName(QLatin1String(kLabelNames[size_t(l)]));
    labels_[size_t(l)] = v;
    return v;
  };
  struct Row {
    const char* caption;
    L label;
  };
  // A row with a null caption is the PI row. Its "PI:" caption is stored through pilabel so
  // applyConfig can switch it to "CALL:", so pilabel and piName must be passed whenever such a row
  // is listed.
  auto group = [&](const char* name, const char* title, std::initializer_list<Row> rows,
                   QLabel** pilabel = nullptr, const char* piName = nullptr) {
    auto* g = new QGroupBox(QString::fromUtf8(title), gbStatus);
    g->setObjectName(QLatin1String(name));
    auto* gl = new QGridLayout(g);
    gl->setContentsMargins(4, 2, 4, 2);
    gl->setHorizontalSpacing(4);
    gl->setVerticalSpacing(0);
    int r = 0;
    for (const Row& row : rows) {
      QLabel* caption;
      if (!row.caption) {
        caption = new QLabel(QStringLiteral("PI:"), g);
        caption->setObjectName(QLatin1String(piName));
        *pilabel = caption;
      } else {
        caption = new QLabel(QString::fromUtf8(row.caption), g);
      }
      gl->addWidget(caption, r, 0);
      gl->addWidget(value(g, row.label), r, 1);
      ++r;
    }
    gl->setColumnStretch(1, 1);
    // A stretch row after the last entry keeps the rows packed at the top of the group.
    gl->setRowStretch(r, 1);
    return g;
  };
  QGroupBox* campaign = group(
      "gbCampaign", "Campaign",
      {{"Time Elapsed:", L::lbElapsed}, {"Time Remaining:", L::lbRemaining}, {"Task Loops:", L::lbLoops}});
  QGroupBox* position =
      group("gbPosition", "Position", {{"Lat:", L::lbLat}, {"Lon:", L::lbLon}, {"Speed:", L::lbSpeed}});
  QGroupBox* tuner = group("gbTuner", "Tuner Status",
                           {{"Freq:", L::lbFreq},
                            {"RF:", L::lbLevel},
                            {"MPX:", L::lbMPX},
                            {"Pilot:", L::lbPILOT},
                            {"RDS:", L::lbRDS},
                            {"Left:", L::lbLEFT},
                            {"Right:", L::lbRIGHT},
                            {"Multipath:", L::lbMultipath},
                            {"Quality:", L::lbQuality},
                            {nullptr, L::lbPI},
                            {"PTY:", L::lbPTY},
                            {"PS:", L::lbPS},
                            {"AFs:", L::lbAF},
                            {"BER:", L::lbBER}},
                           &lbTSPI, "lbTSPI");
  QGroupBox* task = group("gbTask", "Current Task Status",
                          {{"Frequency:", L::lbTFreq},
                           {nullptr, L::lbTPI},
                           {"RF:", L::lbTLevel},
                           {"Switch Type:", L::lbSwType},
                           {"Switch From:", L::lbSwFrom}},
                          &lbCTPI, "lbCTPI");
  auto* action = new QGroupBox(QStringLiteral("Current Action"), gbStatus);
  action->setObjectName(QStringLiteral("gbAction"));
  auto* al = new QVBoxLayout(action);
  al->setContentsMargins(6, 2, 6, 4);
  lbActions = new QListWidget(action);
  lbActions->setObjectName(QStringLiteral("lbActions"));
  lbActions->setSelectionMode(QAbstractItemView::NoSelection);
  lbActions->setFocusPolicy(Qt::NoFocus);
  // Exactly four empty rows; SetActionRow fills them and ignores any row outside 0 to 3.
  for (int i = 0; i < 4; ++i) lbActions->addItem(QString());
  const int rowH = lbActions->fontMetrics().height() + 2;
  // The height fits four rows of text plus the frame, so the list shows no scroll bar.
  lbActions->setFixedHeight(4 * rowH + 6);
  al->addWidget(lbActions);

  // Column 0 holds the campaign and position groups, column 1 the tuner group over three rows, and
  // column 2 the action list above the task group.
  auto* gl = new QGridLayout(gbStatus);
  gl->setContentsMargins(4, 2, 4, 4);
  gl->setSpacing(4);
  gl->addWidget(campaign, 0, 0);
  gl->addWidget(position, 1, 0);
  gl->addWidget(tuner, 0, 1, 3, 1);
  gl->addWidget(action, 0, 2);
  gl->addWidget(task, 1, 2, 2, 1);
  gl->setColumnStretch(0, 1);
  gl->setColumnStretch(1, 1);
  gl->setColumnStretch(2, 1);
  gl->setRowStretch(2, 1);
}

void TtbScheduler::buildChart() {
  chBand = new ui::TBandChart(this);
  chBand->setObjectName(QStringLiteral("chBand"));
  chBand->setMinimumHeight(160);
  ui::ChartAxis& bottom = chBand->bottomAxis();
  bottom.setTitle(QStringLiteral("MHz"));
  bottom.setTitleVisible(false);  // each label carries it
  // Example: 98.1 is labelled "98.1 MHz" and 100.0 is labelled "100 MHz".
  bottom.setLabelCallback([](double v) { return axisNumber(v, 3) + QStringLiteral(" MHz"); });
  // The band spans 87 to 108 on the x axis and 0 to 100 on the level axis until applyConfig's auto
  // zoom changes it.
  bottom.setMinMax(87.0, 108.0);
  ui::ChartAxis& left = chBand->leftAxis();
  left.setTitle(QStringLiteral("dBµV"));
  left.setIncrement(10);
  left.setLabelCallback([](double v) { return axisNumber(v, 1); });
  left.setMinMax(0.0, 100.0);
}

void TtbScheduler::wire() {
  // Each pair shares one handler; the button is passed on so pageOf can tell which page it belongs
  // to.
  for (QPushButton* b : {btnNewFR, btnNewPI})
    connect(b, &QPushButton::clicked, this, [this, b] { btnNewClick(b); });
  for (QPushButton* b : {btnEditFR, btnEditPI})
    connect(b, &QPushButton::clicked, this, [this, b] { btnEditClick(b); });
  for (QPushButton* b : {btnDelFR, btnDelPI})
    connect(b, &QPushButton::clicked, this, [this, b] { btnDelClick(b); });
  for (QPushButton* b : {btnUpFR, btnUpPI})
    connect(b, &QPushButton::clicked, this, [this, b] { btnUpClick(b); });
  for (QPushButton* b : {btnDownFR, btnDownPI})
    connect(b, &QPushButton::clicked, this, [this, b] { btnDownClick(b); });
  for (QTreeWidget* t : {vtrCmp, vtrPI}) {
    // The filter on the tree receives key releases, and the filter on its viewport receives
    // resizes; both are handled in eventFilter.
    t->installEventFilter(this);
    t->viewport()->installEventFilter(this);
    connect(t, &QTreeWidget::itemDoubleClicked, this, [this, t] {
      // Editing by double-click follows the edit button, so while that button is disabled (a
      // campaign runs) a double-click does nothing.
      if (buttonUsable(t == vtrPI ? btnEditPI : btnEditFR)) btnEditClick(t);
    });
  }
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
  connect(cbCampaign, &QComboBox::currentIndexChanged, this, [this] { cbCampaignChange(); });
  connect(cbDurLimit, &QCheckBox::toggled, this, [this] { durationChanged(); });
  connect(edCampaignHour, &QSpinBox::valueChanged, this, [this] { durationChanged(); });
  connect(edCampaignMinute, &QSpinBox::valueChanged, this, [this] { durationChanged(); });
  // The tuned-frequency line, the threshold line and the balloons are painted before the series
  // are drawn.
  connect(chBand, &ui::ChartWidget::beforeDrawSeries, this,
          [this](QPainter& p, chart::ICanvas&) { drawBeforeSeries(p); });
  connect(chBand, &ui::ChartWidget::doubleClicked, this, [this](double x, double) { chBandDblClick(x); });
}

// ------------------------------------------------------------------ database

void TtbScheduler::SetDM(db::ICustomDataBaseModule* dm) {
  // Nothing to do when the same module is set again and it is either null or already has a store.
  // The same non-null module without a store goes on to load.
  if (dm == FDBM && (dm == nullptr || store_)) return;
  FDBM = dm;
  mfHost_->SetDM(dm);
  // The controller's logger writes to the same module.
  ctl_->Logger().SetDM(dm);
  if (!dm) {
    // Nothing is stored any more; the model stays as it is, and the
    // scheduler still lets go of what is deleted.
    store_.reset();
    // Without a store, only these callbacks remain. Adding a campaign refreshes the selector, and
    // deleting a campaign or task unbinds it from the scheduler so the scheduler keeps no pointer
    // to freed objects.
    CmpMgr.OnCampaignAdd = [this](TCampaign&) { FillCampaignCombo(); };
    CmpMgr.OnCampaignDel = [this](TCampaign& c) {
      if (SCH) SCH->Unbind(&c);
    };
    CmpMgr.OnTaskAdd = nullptr;
    CmpMgr.OnTaskDel = [this](TCampaignTask& t) {
      if (SCH) SCH->Unbind(&t);
    };
    return;
  }
  // The scheduler lets go of a campaign before it is freed, also one loaded
  // again here.
  if (SCH) SCH->SetActiveCampaign(nullptr);
  ctl_->SetSelectedCampaign(nullptr);
  // Order matters: the manager is emptied, the store is bound and loads into it, and then the
  // trees and selector are rebuilt from what was loaded.
  CmpMgr.Clear();
  connectStore();
  store_->Load();
  buildTrees();
  FillCampaignCombo();
}

void TtbScheduler::connectStore() {
  // The store binds the manager, the current module and the current scheduler. A later makeEngine
  // therefore needs a new store, which UseHost provides.
  store_ = std::make_unique<TCampaignStore>(CmpMgr, FDBM, SCH.get());
  store_->OnCampaignsChanged = [this] { FillCampaignCombo(); };
  store_->OnError = [this](const std::string& m) {
    if (host_) host_->SystemLog(m);
    reportError(m);
  };
  // Connect is called only after both callbacks are set.
  store_->Connect();
}

// A null list is only recorded and leaves the current pictures as they are. The stored list is
// reused by SetRunning when the start button's picture changes.
void TtbScheduler::SetImageLists(ui::TImageLists* lists) {
  imageLists_ = lists;
  if (!lists) return;
  // Every child control is walked, so buttons built anywhere on the tab get their glyphs.
  ui::ForEachControl(this, [lists](QWidget* w) { ui::SetupButtonImages(w, lists->ilGlyphs); });
}

// ------------------------------------------------------------------ trees

QTreeWidgetItem* TtbScheduler::addCampaignNode(TCampaign* campaign) {
  // A PI campaign goes to the PI list and any other type goes to the frequency list. A null task
  // in the row marks a campaign row. Texts are left to paintTree.
  QTreeWidget* tree = campaign->CType == TCampaignType::cmptPI ? vtrPI : vtrCmp;
  auto* item = new QTreeWidgetItem(tree);
  item->setData(0, Qt::UserRole, QVariant::fromValue(TTreeRow{campaign, nullptr}));
  item->setExpanded(true);
  return item;
}

QTreeWidgetItem* TtbScheduler::addTaskNode(QTreeWidgetItem* campaignNode, TCampaign* campaign,
                                           TCampaignTask* task) {
  auto* item = new QTreeWidgetItem(campaignNode);
  item->setData(0, Qt::UserRole, QVariant::fromValue(TTreeRow{campaign, task}));
  campaignNode->setExpanded(true);
  return item;
}

// Campaigns of type cmptNone get no row, though FillCampaignCombo still lists them in the
// selector.
void TtbScheduler::buildTrees() {
  vtrCmp->clear();
  vtrPI->clear();
  for (int i = 0; i < CmpMgr.CampaignCount(); ++i) {
    TCampaign* c = CmpMgr.GetCampaign(i);
    if (c->CType == TCampaignType::cmptNone) continue;
    QTreeWidgetItem* node = addCampaignNode(c);
    for (int t = 0; t < c->TaskCount(); ++t) addTaskNode(node, c, c->GetTask(t));
    node->setExpanded(true);
  }
  paintTree(vtrCmp);
  paintTree(vtrPI);
}

void TtbScheduler::paintTree(QTreeWidget* tree) {
  // index is the position among siblings: the top-level index for campaigns and the child index
  // for tasks. TreeRowColor therefore alternates colours within each level. All texts are
  // recomputed from the row data, so calling paintTree after any model change refreshes the cells.
  auto paint = [](QTreeWidgetItem* item, int index) {
    const TTreeRow row = item->data(0, Qt::UserRole).value<TTreeRow>();
    const std::optional<TColor> fill = TreeRowColor(row.task != nullptr, index);
    // A campaign's name runs across its row: its other cells are empty.
    item->setFirstColumnSpanned(row.task == nullptr);
    for (int c = 0; c < 4; ++c) {
      item->setText(c, Q(TreeCellText(row, c)));
      // A text its column shows cut is whole in its hint.
      item->setToolTip(c, item->text(c));
      if (fill)
        item->setBackground(c, ui::ToQColor(*fill));
      else
        item->setBackground(c, QBrush());
    }
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* c = tree->topLevelItem(i);
    paint(c, i);
    for (int t = 0; t < c->childCount(); ++t) paint(c->child(t), t);
  }
  fitTree(tree);
}

void TtbScheduler::fitTree(QTreeWidget* tree) {
  // The designed widths; a task's text that needs more (a long name) takes
  // the room the other columns leave beyond their own texts.
  const QFontMetrics fm(tree->font()), hfm(tree->header()->font());
  // Only task rows are measured, because campaign rows span every column. Column 0 also counts the
  // indentation that task rows sit under.
  constexpr int kPad = 12;
  std::vector<int> need(4);
  for (int c = 0; c < 4; ++c) need[size_t(c)] = hfm.horizontalAdvance(tree->headerItem()->text(c)) + kPad;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* n = tree->topLevelItem(i);
    for (int t = 0; t < n->childCount(); ++t)
      for (int c = 0; c < 4; ++c)
        need[size_t(c)] = std::max(need[size_t(c)], fm.horizontalAdvance(n->child(t)->text(c)) + kPad +
                                                        (c == 0 ? tree->indentation() : 0));
  }
  const std::vector<int> widths = ui::GrowColumnsToTexts(
      std::vector<int>(kTreeColumnWidths, kTreeColumnWidths + 4), need, tree->viewport()->width());
  // Only the first three widths are set; the last column takes the rest, because a QTreeView
  // header stretches its last section by default.
  for (int c = 0; c < 3; ++c) tree->setColumnWidth(c, widths[size_t(c)]);
}

// Rows in display order, each campaign followed by its tasks. SavePositions derives the stored
// order from this list.
std::vector<TTreeRow> TtbScheduler::treeRows(QTreeWidget* tree) const {
  std::vector<TTreeRow> rows;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* c = tree->topLevelItem(i);
    rows.push_back(c->data(0, Qt::UserRole).value<TTreeRow>());
    for (int t = 0; t < c->childCount(); ++t)
      rows.push_back(c->child(t)->data(0, Qt::UserRole).value<TTreeRow>());
  }
  return rows;
}

// Searches top-level rows only and returns null when the campaign has no row.
QTreeWidgetItem* TtbScheduler::FindCampaignNode(QTreeWidget* tree, const TCampaign* campaign) const {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->data(0, Qt::UserRole).value<TTreeRow>().campaign == campaign)
      return tree->topLevelItem(i);
  return nullptr;
}

// Searches task rows only. The same task pointer is never expected under two campaigns, so the
// first match is returned.
QTreeWidgetItem* TtbScheduler::FindTaskNode(QTreeWidget* tree, const TCampaignTask* task) const {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* c = tree->topLevelItem(i);
    for (int t = 0; t < c->childCount(); ++t)
      if (c->child(t)->data(0, Qt::UserRole).value<TTreeRow>().task == task) return c->child(t);
  }
  return nullptr;
}

// The node is looked up again from the row data. Returns null when nothing is selected, and in
// that case row is left unchanged.
QTreeWidgetItem* TtbScheduler::selectedNode(QTreeWidget* tree, TTreeRow* row) const {
  const ui::TTreeSelection sel = ui::GetTreeSelection(tree);
  if (!sel.Node.isValid()) return nullptr;
  const TTreeRow r = sel.Data.value<TTreeRow>();
  if (row) *row = r;
  return r.task ? FindTaskNode(tree, r.task) : FindCampaignNode(tree, r.campaign);
}

bool TtbScheduler::buttonUsable(const QPushButton* button) const {
  // Both the button's own flag and every ancestor up to this tab must be enabled, so a button
  // inside a disabled panel counts as unusable.
  return ui::OwnEnabled(button) && button->isEnabledTo(this);
}

TtbScheduler::TPage TtbScheduler::pageOf(QObject* sender) const {
  // Any sender that is not one of the PI page's six objects, including an unknown sender, is
  // treated as the frequency page.
  for (QObject* o :
       {static_cast<QObject*>(vtrPI), static_cast<QObject*>(btnNewPI), static_cast<QObject*>(btnEditPI),
        static_cast<QObject*>(btnDelPI), static_cast<QObject*>(btnUpPI), static_cast<QObject*>(btnDownPI)})
    if (sender == o) return {vtrPI, TCampaignType::cmptPI};
  return {vtrCmp, TCampaignType::cmptFreq};
}

void TtbScheduler::prepareEditor(ui::TFormEditMode mode, TCampaignType type) {
  ETF->SetEditMode(mode);
  ETF->SetEditContext(TEditTaskForm::kContextType, TEditTaskForm::TypeContext(type));
  ETF->SetEditContext(TEditTaskForm::kContextManager, &CmpMgr);
}

// The editor's chosen campaign, or the one its typed text matches, is used. If neither exists, a
// new campaign of the page's type is created with that text, and it gets a tree row if it has none
// yet. node must not be null.
TCampaign* TtbScheduler::editorCampaign(TCampaignType type, QTreeWidgetItem** node) {
  const std::string text = ETF->CampaignText().toStdString();
  TCampaign* c = ResolveCampaign(CmpMgr, ETF->SelectedCampaign(), text, type);
  if (!c) c = CmpMgr.AddCampaign(-1, 0, text, type);
  QTreeWidgetItem* n = FindCampaignNode(type == TCampaignType::cmptPI ? vtrPI : vtrCmp, c);
  if (!n) n = addCampaignNode(c);
  *node = n;
  return c;
}

void TtbScheduler::btnNewClick(QObject* sender) {
  const TPage page = pageOf(sender);
  prepareEditor(ui::TFormEditMode::demNew, page.type);
  TTreeRow sel;
  // The selected row's campaign, whether the row is a campaign or a task, is offered as the
  // editor's default campaign.
  if (selectedNode(page.tree, &sel)) ETF->SetEditContext(TEditTaskForm::kContextCampaign, sel.campaign);
  // abs takes the magnitude. Example: a TUNER_Space of -100 gives a step of 0.1.
  ETF->SetFreqStep(std::abs(host_->Settings().TUNER_Space) / 1000.0);
  if (!ShowEditor(*ETF)) return;
  QTreeWidgetItem* cnode = nullptr;
  TCampaign* c = editorCampaign(page.type, &cnode);
  const bool pi = page.type == TCampaignType::cmptPI;
  // PI tasks switch by PI and AF (tsmPIAF); frequency tasks do not switch (tsmNone).
  TCampaignTask* t =
      c->AddTask(-1, 0, ETF->edName->text().toStdString(), ETF->TaskFreq(), ETF->edObserve->value(),
                 pi ? TTaskSwitchMode::tsmPIAF : TTaskSwitchMode::tsmNone);
  // A row is added only if the tree has none for t, so the task is never listed twice.
  QTreeWidgetItem* tnode = FindTaskNode(page.tree, t);
  if (!tnode) tnode = addTaskNode(cnode, c, t);
  cnode->setExpanded(true);
  page.tree->setCurrentItem(tnode);
  // SavePositions also repaints, which fills the texts of the new row.
  SavePositions();
}

void TtbScheduler::btnEditClick(QObject* sender) {
  const TPage page = pageOf(sender);
  TTreeRow row;
  QTreeWidgetItem* node = selectedNode(page.tree, &row);
  if (!node || !row.campaign) return;
  // A campaign row only gets a new name through AskText; a task row opens the full editor.
  if (!row.task) {
    const QString old = Q(row.campaign->Name);
    const std::optional<QString> name =
        AskText(QStringLiteral("Edit Campaign"), QStringLiteral("New Name:"), old);
    // An emptied name keeps the old one: a campaign without a name could
    // be neither chosen nor told apart.
    if (!name || name->isEmpty()) return;
    row.campaign->Name = name->toStdString();
    CmpMgr.AddCampaign(row.campaign);
    paintTree(page.tree);
    return;
  }
  editTask(page.tree, page.type, node, row);
}

void TtbScheduler::editTask(QTreeWidget* tree, TCampaignType type, QTreeWidgetItem* node, TTreeRow row) {
  prepareEditor(ui::TFormEditMode::demEdit, type);
  ETF->SetEditContext(TEditTaskForm::kContextTask, row.task);
  ETF->SetEditContext(TEditTaskForm::kContextCampaign, row.campaign);
  ETF->SetFreqStep(std::abs(host_->Settings().TUNER_Space) / 1000.0);
  if (!ShowEditor(*ETF)) return;
  QTreeWidgetItem* cnode = nullptr;
  TCampaign* c = editorCampaign(type, &cnode);
  TCampaignTask* t = row.task;
  // When the editor picks another campaign, the existing row moves under that campaign's node and
  // the task's owner changes. The row data is rewritten with the new campaign just below.
  if (c != t->Owner()) {
    QTreeWidgetItem* parent = node->parent();
    parent->removeChild(node);
    cnode->addChild(node);
    cnode->setExpanded(true);
    t->SetOwner(c);
  }
  node->setData(0, Qt::UserRole, QVariant::fromValue(TTreeRow{c, t}));
  const bool pi = type == TCampaignType::cmptPI;
  c->AddTask(t->ID, 0, ETF->edName->text().toStdString(), ETF->TaskFreq(), ETF->edObserve->value(),
             pi ? TTaskSwitchMode::tsmPIAF : TTaskSwitchMode::tsmNone);
  paintTree(tree);
  tree->setCurrentItem(node);
  SavePositions();
}

void TtbScheduler::btnDelClick(QObject* sender) {
  const TPage page = pageOf(sender);
  TTreeRow row;
  QTreeWidgetItem* node = selectedNode(page.tree, &row);
  if (!node || !row.campaign) return;
  // A task is deleted without asking. A campaign with tasks needs a Yes from Confirm, and an empty
  // campaign goes without asking.
  if (row.task) {
    row.campaign->DelTask(row.task);
  } else {
    if (row.campaign->TaskCount() > 0 &&
        !Confirm(QStringLiteral("Are You Sure?\r\nTasks within Campaign will be deleted permanently!")))
      return;
    // The controller drops its selection before the campaign is freed, so it holds no dangling
    // pointer.
    if (ctl_->SelectedCampaign() == row.campaign) ctl_->SetSelectedCampaign(nullptr);
    CmpMgr.DelCampaign(row.campaign);
    // The selector was refilled while the campaign was still listed.
    FillCampaignCombo();
  }
  // Deleting the item removes it, together with any child rows, from its tree.
  delete node;
  paintTree(page.tree);
  SavePositions();
}

// A row moves only among its siblings, so a task stays in its campaign. Example: the first row
// moved up gives to = -1 and nothing happens.
void TtbScheduler::moveNode(QObject* sender, int step) {
  const TPage page = pageOf(sender);
  QTreeWidgetItem* node = selectedNode(page.tree);
  if (!node) return;
  QTreeWidgetItem* parent = node->parent();
  const int index = parent ? parent->indexOfChild(node) : page.tree->indexOfTopLevelItem(node);
  const int count = parent ? parent->childCount() : page.tree->topLevelItemCount();
  const int to = index + step;
  if (to < 0 || to >= count) return;
  // The expansion state is saved before taking the item out and restored after inserting it again.
  const bool expanded = node->isExpanded();
  if (parent) {
    parent->takeChild(index);
    parent->insertChild(to, node);
  } else {
    page.tree->takeTopLevelItem(index);
    page.tree->insertTopLevelItem(to, node);
  }
  node->setExpanded(expanded);
  paintTree(page.tree);
  page.tree->setCurrentItem(node);
  SavePositions();
}

void TtbScheduler::btnUpClick(QObject* sender) { moveNode(sender, -1); }
void TtbScheduler::btnDownClick(QObject* sender) { moveNode(sender, 1); }

void TtbScheduler::SavePositions() {
  // Every row is written again: in one go per list.
  if (store_) store_->BeginBatch();
  campaigns::SavePositions(CmpMgr, treeRows(vtrCmp), treeRows(vtrPI));
  if (store_) store_->EndBatch();
  // Both trees are repainted, so row colours and texts follow the new positions.
  paintTree(vtrCmp);
  paintTree(vtrPI);
}

bool TtbScheduler::eventFilter(QObject* watched, QEvent* event) {
  // A viewport resize changes the room fitTree can share out, so the columns are fitted again.
  if (event->type() == QEvent::Resize)
    for (QTreeWidget* t : {vtrCmp, vtrPI})
      if (watched == t->viewport()) fitTree(t);
  if ((watched == vtrCmp || watched == vtrPI) && event->type() == QEvent::KeyRelease) {
    auto* tree = static_cast<QTreeWidget*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The keys are the page's buttons: while those are off (a campaign
    // runs), the keys do nothing either.
    const bool pi = tree == vtrPI;
    if (selectedNode(tree)) {
      if (key == Qt::Key_Delete && buttonUsable(pi ? btnDelPI : btnDelFR)) btnDelClick(tree);
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && buttonUsable(pi ? btnEditPI : btnEditFR))
        btnEditClick(tree);
    }
  }
  // Events are never consumed here; every event still reaches the base filter.
  return ui::TZK2SubForm::eventFilter(watched, event);
}

// ------------------------------------------------------------------ selector

void TtbScheduler::FillCampaignCombo() {
  // The previous choice is kept by pointer. If that campaign is gone, found stays -1 and the
  // selector shows nothing, which hands the controller a null selection.
  TCampaign* keep = static_cast<TCampaign*>(cbCampaign->currentData().value<void*>());
  // Signals are blocked so clearing and refilling do not call cbCampaignChange once per item; it
  // is called a single time at the end.
  const QSignalBlocker block(cbCampaign);
  cbCampaign->clear();
  int found = -1;
  for (int i = 0; i < CmpMgr.CampaignCount(); ++i) {
    TCampaign* c = CmpMgr.GetCampaign(i);
    cbCampaign->addItem(Q(CampaignSelectorText(*c)), QVariant::fromValue(static_cast<void*>(c)));
    if (c == keep) found = i;
  }
  cbCampaign->setCurrentIndex(found);
  cbCampaignChange();
}

void TtbScheduler::cbCampaignChange() {
  // Called from makeEngine and from the selector, so it must tolerate a missing controller or
  // selector.
  if (!ctl_ || !cbCampaign) return;
  auto* c = static_cast<TCampaign*>(cbCampaign->currentData().value<void*>());
  ctl_->SetSelectedCampaign(c);
  // With no campaign selected, the type caption keeps its last text.
  if (c) lbCampaignType->setText(Q(CampaignTypeName(c->CType)));
}

void TtbScheduler::durationChanged() {
  if (ctl_)
    ctl_->SetDurationLimit(cbDurLimit->isChecked(), edCampaignHour->value(), edCampaignMinute->value());
}

// ------------------------------------------------------------------ start and stop

void TtbScheduler::btnStartClick() {
  // The current duration controls are pushed first, so a start always uses what is shown.
  durationChanged();
  // A non-empty result is a refusal text. When the refusal comes with no campaign selected, the
  // selector is opened for a choice.
  const std::string refusal = ctl_->StartClick();
  if (!refusal.empty()) {
    Warn(Q(refusal));
    if (!ctl_->SelectedCampaign()) cbCampaign->showPopup();
    return;
  }
  // StartClick may also have stopped a run; only a run that is now going switches the page and
  // reveals its campaign.
  if (!ctl_->Running()) return;
  edIdentifier->setText(Q(ctl_->Identifier()));
  TCampaign* c = ctl_->SelectedCampaign();
  const bool pi = c->CType == TCampaignType::cmptPI;
  pcCampaigns->setCurrentIndex(pi ? 1 : 0);
  QTreeWidget* tree = pi ? vtrPI : vtrCmp;
  if (QTreeWidgetItem* node = FindCampaignNode(tree, c)) {
    node->setExpanded(true);
    tree->scrollToItem(node);
  }
}

// ------------------------------------------------------------------ status view

void TtbScheduler::SetText(TCampaignLabel label, const std::string& text) {
  // A label that Label cannot find is ignored.
  if (QLabel* l = Label(label)) l->setText(Q(text));
}

void TtbScheduler::SetRed(TCampaignLabel label, bool red) {
  if (QLabel* l = Label(label)) {
    QPalette p = l->palette();
    // Not red means the tab's own text colour, so the label follows the tab's palette.
    p.setColor(QPalette::WindowText, red ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    l->setPalette(p);
  }
}

void TtbScheduler::SetActionRow(int row, const std::string& text) {
  if (row >= 0 && row < lbActions->count()) lbActions->item(row)->setText(Q(text));
}

void TtbScheduler::SetRunning(bool running) {
  btnStart->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
  btnStart->setProperty(ui::kImageIndexProperty, running ? kImageStop : kImageStart);
  ui::SetTag(btnStart, running ? 1 : 0);
  // The picture property changed above, so the glyph is applied again when image lists are known.
  if (imageLists_) ui::SetupButtonImages(btnStart, imageLists_->ilGlyphs);
}

void TtbScheduler::SetStartEnabled(bool enabled) { btnStart->setEnabled(enabled); }

void TtbScheduler::RepaintChart() { chBand->invalidate(); }

void TtbScheduler::Clear() {
  lbCampaignType->clear();
  for (QLabel* l : labels_) l->clear();
  for (int i = 0; i < lbActions->count(); ++i) lbActions->item(i)->setText(QString());
}

// ------------------------------------------------------------------ feeds

void TtbScheduler::AddRDSData(const IDataCollector& rdsc) {
  // Only RDS collectors are passed on; any other collector type is ignored. AddGPSData below does
  // the same for GPS collectors.
  if (const auto* rds = dynamic_cast<const rds::TRDSDataCollector*>(&rdsc)) ctl_->AddRDSData(*rds);
}

void TtbScheduler::AddGPSData(const IDataCollector& gpsc) {
  if (const auto* gps = dynamic_cast<const TGPSDataCollector*>(&gpsc)) ctl_->AddGPSData(*gps);
}

void TtbScheduler::UpdateSignals(bool) { ctl_->UpdateSignals(); }

void TtbScheduler::UpdateRSQ(const TZK2_RSQ& rsq, double ts, bool settled) { ctl_->Do_RSQ(rsq, ts, settled); }

// Without a controller, visuals are never updated.
bool TtbScheduler::GetMayUpdateVisuals() { return ctl_ ? ctl_->MayUpdateVisuals() : false; }

// ------------------------------------------------------------------ broadcast

void TtbScheduler::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  (void)passive;
  // The controller sees the flags before the base form and before the settings are applied below.
  ctl_->AlertForm(flags);
  TZK2SubFormBase::AlertForm(flags, resE, true);
  CAG().ProcessControl(pcCampaigns, true, true);
  if (flags.contains(afgConfChange)) applyConfig();
  // At close the settings are collected before they are stored: a running
  // or interrupted campaign's receiver settings are put back into them.
  if (flags.contains(afgCollectVisuals)) ctl_->RestoreOnClose();
  // The enable plan runs after the config is applied and before the controls are finally updated.
  applyEnablePlan(flags);
  CAG().UpdateControls();
}

void TtbScheduler::applyEnablePlan(TAlertFlagSet flags) {
  // The plan depends on whether the host reports scheduling or replay; with no host that counts as
  // false.
  const TSchedulerEnablePlan plan = PlanSchedulerEnable(host_ && host_->SchedulerOrReplay(), flags);
  if (!plan.restricted) return;
  // When restricted, the whole tab is disabled first, and the plan then enables only the parts it
  // allows.
  CAG().ProcessControl(this, false, false);
  if (plan.startAndStatus) {
    // Their panel too: a disabled panel greys whatever it holds.
    CAG().Enable(btnStart->parentWidget());
    CAG().Enable(btnStart);
    CAG().ProcessControl(gbStatus, true, true);
  }
  if (plan.trees) CAG().ProcessControl(pcCampaigns, true, true);
  // The ten edit buttons are disabled one by one, even inside an enabled page.
  if (!plan.editButtons)
    for (QPushButton* b : editButtons_) CAG().Disable(b);
  if (plan.chart) CAG().Enable(chBand);
}

void TtbScheduler::applyConfig() {
  const TConfigData& cfg = host_->Settings();
  // Example: a minimum of 87500 and a maximum of 108000 become an editor range of 87.5 to 108.
  ui::SetEditRange(*ETF->edFreq, cfg.TUNER_FREQ_MIN / 1000.0, cfg.TUNER_FREQ_MAX / 1000.0);
  // In RBDS mode the PI captions read "CALL:", otherwise "PI:".
  const QString pi = cfg.APP_RDSMode == TRDSMode::modeRBDS ? QStringLiteral("CALL:") : QStringLiteral("PI:");
  lbCTPI->setText(pi);
  lbTSPI->setText(pi);
  // The chart is zoomed only when the main form supplies a band-scan signal.
  if (TsigBandScan* sig = MainForm() ? MainForm()->GetSigBandScan() : nullptr)
    sig->AutoZoom(*chBand, TMinMaxMode::mmmPredefined, 0, 0.25, ui::kBandChartModifier);
  ui::StyleChart(*chBand, cfg);
  chBand->Raw().setColor(ui::ToQColor(cfg.GRAPH_SeriesColorA));
  chBand->Smooth().setColor(ui::ToQColor(cfg.GRAPH_SeriesColorB));
  ui::SetBalloonColors(ctl_->PeakFinder(), cfg);
  chBand->invalidate();
}

// ------------------------------------------------------------------ band chart

void TtbScheduler::CheckBSCommand(const TBandScanInnerCommand& cmd) {
  // The controller sees the command before the chart reacts to it.
  ctl_->CheckBSCommand(cmd);
  const ui::TBandChartReaction r = ui::BandChartReaction(cmd.CmdID);
  if (r.clear) {
    chBand->Raw().clear();
    chBand->Smooth().clear();
  }
  if (r.drawRaw || r.drawSmooth) {
    chBand->Raw().setActive(r.drawRaw);
    chBand->Smooth().setActive(r.drawSmooth);
    // Only one series is refilled: the smooth one when drawSmooth is set, otherwise the raw one.
    drawScan(r.drawSmooth);
  }
  // A draw of the smooth series alone repaints only if the reaction also asks for a repaint.
  if (r.repaint || r.clear || r.drawRaw) chBand->invalidate();
}

void TtbScheduler::drawScan(bool smooth) {
  const TCustomSignalHistory* h = smooth ? host_->BandScanSmoothHistory() : host_->BandScanHistory();
  ui::ChartSeries& s = smooth ? chBand->Smooth() : chBand->Raw();
  // The series is cleared first, so a missing history leaves it empty.
  s.clear();
  if (!h) return;
  const TSignalType st = smooth ? TSignalType::stRAW : TSignalType::stAverage;
  const int n = h->GetSamplesCount(st);
  std::vector<double> xs, ys;
  xs.reserve(size_t(std::max(n, 0)));
  ys.reserve(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    // Missing samples are skipped, so fewer than n points may be added.
    if (const TSignalSample* p = h->GetSample(i, st)) {
      xs.push_back(double(p->X) * ui::kBandChartModifier.X);
      ys.push_back(double(p->Y) * ui::kBandChartModifier.Y);
    }
  }
  s.addXYs(xs.data(), ys.data(), xs.size());
}

std::string TtbScheduler::GetPeakBalloonText(const TPeak& peak) const {
  TCustomPeakFinder& pf = ctl_->PeakFinder();
  // The peak counts as tuned when it is the one nearest to the finder's current x reference.
  const bool tuned = &peak == pf.FindNearestX(pf.CurrXRef(), 0);
  // A PI of -1 means none was heard, and the balloon then gets an empty PI text.
  const bool heard = peak.Info && peak.Info->PI != -1;
  return StationBalloonText(ui::PeakBalloonText(peak.Value.X), peak.Info != nullptr,
                            heard ? rds::TRDSDataCollector::PI2Str(host_->Settings().APP_RDSMode, peak.Info->PI)
                                  : std::string(),
                            tuned);
}

void TtbScheduler::drawBeforeSeries(QPainter& p) {
  const chart::Rect plot = chBand->plotRect();
  const TConfigData& cfg = host_->Settings();
  QPen pen(ui::ToQColor(cfg.GRAPH_ToolsColor));
  pen.setStyle(Qt::DashDotLine);
  pen.setWidth(std::max(1, int(cfg.GRAPH_ToolsLineWidth)));
  p.save();
  // The clip reaches one pixel past the plot so lines on its right and bottom edges still show.
  p.setClipRect(QRect(plot.left, plot.top, plot.width() + 1, plot.bottom - plot.top + 1));
  p.setPen(pen);
  // Example: 9810 gives 98.1, which the label below prints as "98.10".
  const double tunedMHz = host_->GetLastFreq() / 100.0;
  const int x = chBand->bottomAxis().calcPosValue(tunedMHz);
  p.drawLine(x, plot.top, x, plot.bottom);
  const int y = chBand->leftAxis().calcPosValue(cfg.SCH_LowLevelThreshold);
  p.drawLine(plot.left, y, plot.right, y);
  // The tuned frequency beside its line, whole or not at all; the balloons
  // and labels keep clear of it, so none covers part of the number. It
  // keeps room from its line for the tuned station's balloon, which stands
  // over the line, to reach past it (its padding and its gap to the label).
  // The level axis' labels stand left of the plot: tuned to the band's
  // lower end the line runs along that axis, and a label a line's height
  // clear of them does not read on from their numbers.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", tunedMHz);
  const QString tuned = QString::fromLatin1(buf);
  const int h = p.fontMetrics().height();
  // The box holding the level axis' labels, left of the plot and grown by one line height on every
  // side.
  const chart::Rect axisLabels = chart::Rect{0, plot.top - h, plot.left, plot.bottom + h}.grown(h);
  const int gap = kBalloonPadding + chart::kBalloonGap + 3;
  // An empty result means the label cannot stand whole beside its line. It is then neither drawn
  // nor kept clear, and tunedLabel_ stays empty.
  tunedLabel_ = chart::LineLabelBox(x, p.fontMetrics().horizontalAdvance(tuned), h, gap, plot, {axisLabels});
  if (tunedLabel_) {
    p.setPen(chBand->leftAxis().axisColor());
    p.drawText(QPoint(tunedLabel_->left, tunedLabel_->top + p.fontMetrics().ascent()), tuned);
    chBand->keepClear(QRect(tunedLabel_->left, tunedLabel_->top, tunedLabel_->width(), tunedLabel_->height()),
                      tuned);
  }
  // The painter's pen and clip are restored before the balloons are drawn.
  p.restore();
  ctl_->PeakFinder().DrawBalloons(
      *chBand, ui::TBandChart::kSmoothTag,
      [this](const TPeak& peak, std::string& res) { res += GetPeakBalloonText(peak); },
      ui::kBandChartModifier, kBalloonPadding);
}

void TtbScheduler::chBandDblClick(double xMHz) {
  // Ignored while the host reports scheduling or replay, or when there is no host.
  if (!host_ || host_->SchedulerOrReplay()) return;
  const std::optional<int32_t> f = ui::NearestPeakFreq(ctl_->PeakFinder(), xMHz);
  // A double-click with no peak to match leaves the tuner alone.
  if (!f) return;
  host_->SetFreq(*f);
  ctl_->PeakFinder().SetCurrXRef(-1);
}

}  // namespace zk::campaigns
