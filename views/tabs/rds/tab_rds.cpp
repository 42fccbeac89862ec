#include "views/tabs/rds/tab_rds.h"

#include <QApplication>
#include <QCursor>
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
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utf16.h"
#include "data/changes/data_collector.h"
#include "data/rds/rds_collector.h"
#include "data/settings/config_data.h"
#include "storage/db/custom_db_module.h"
#include "ui/artwork/image_lists.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/control_helpers.h"
#include "ui/controls/edit_layered.h"
#include "ui/display/graph_display.h"
#include "ui/qcolor.h"
#include "views/tabs/rds/ber_graph.h"

namespace zk::views {

namespace {

constexpr int kLeftWidth = 760, kDivideLeft = 766, kDivideWidth = 22, kAnalysisLeft = 794,
              kAnalysisWidth = 780;
constexpr int kRowHeight = 18;
constexpr int kDecoderLightOff = 36;  // in the status list

// The RadioText Plus paint box: draws the model's picture into a buffer.
class TRTPBox : public QWidget {
 public:
  TRTPBox(QWidget* parent, const rds::TRdsDisplayModel& m) : QWidget(parent), m_(m) {}

 protected:
  void paintEvent(QPaintEvent*) override {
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
    const int cw = fm.horizontalAdvance(QLatin1Char('W'));
    if (!d.RT1.empty())
      p.fillRect(r.left() + cw * d.SM1, r.top(), cw * (d.LM1 + 1), r.height(), QColor(0, 255, 0));
    if (!d.RT2.empty())
      p.fillRect(r.left() + cw * d.SM2, r.top(), cw * (d.LM2 + 1), r.height(), QColor(0, 255, 255));
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
    p.end();
    QPainter(this).drawImage(0, 0, buf);
  }

 private:
  const rds::TRdsDisplayModel& m_;
};

QTableWidget* makeTable(QWidget* parent, const QString& name, const QStringList& captions) {
  auto* t = new QTableWidget(0, static_cast<int>(captions.size()), parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(captions);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(kRowHeight);
  t->horizontalHeader()->setStretchLastSection(true);
  t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  return t;
}

QStringList toQt(const std::vector<std::string>& v) {
  QStringList l;
  for (const auto& s : v) l << QString::fromStdString(s);
  return l;
}

// Builds one field page: caption and control pairs, several to a row, then
// boxes and grids below.
class PageBuilder {
 public:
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

  void add(const QString& caption, QWidget* w, int span = 1) { add(new QLabel(caption, page_), w, span); }
  // With a caption label of its own (the PI captions change with the mode).
  void add(QLabel* c, QWidget* w, int span = 1) {
    if (col_ + span > per_) newRow();
    grid_->addWidget(c, row_, 2 * col_);
    grid_->addWidget(w, row_, 2 * col_ + 1, 1, 2 * span - 1);
    col_ += span;
  }
  void newRow() {
    if (col_ > 0) ++row_;
    col_ = 0;
  }
  QGridLayout* grid() const { return grid_; }

 private:
  QWidget* page_;
  int per_;
  QVBoxLayout* v_;
  QGridLayout* grid_;
  int row_ = 0, col_ = 0;
};

}  // namespace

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
  resize(1579, 526);
  buildLeft();
  buildAnalysis();
  pnDivide_ = new QWidget(this);
  pnDivide_->setObjectName("pnDivide");
  pnDivide_->setAutoFillBackground(true);
  QPalette dp = pnDivide_->palette();
  dp.setColor(QPalette::Window, QColor(0xD8, 0xD8, 0xD8));
  pnDivide_->setPalette(dp);
  pnDivide_->setCursor(Qt::SplitHCursor);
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
  connect(btnShowLeft, &QToolButton::clicked, this, [this] { ShowLeft(); });
  connect(btnShowRight, &QToolButton::clicked, this, [this] { ShowRight(); });
  dv->addWidget(btnShowLeft);
  dv->addWidget(btnShowRight);
  dv->addStretch();
  pnLeft_->setGeometry(0, 0, kLeftWidth, height());
  pnDivide_->setGeometry(kDivideLeft, 0, kDivideWidth, height());
  gbAnalysis_->setGeometry(kAnalysisLeft, 0, kAnalysisWidth, height());
  model_.SetSink(this);
}

TtbRDS::~TtbRDS() { model_.SetSink(nullptr); }

void TtbRDS::Init() {
  BERDISP_ = MakeBERGraph(*imgBER_);
  Clear();
  SetReplaySource(TReplaySource::rsTuner);
}

void TtbRDS::CleanUp() {
  Clear();
  BERDISP_.reset();
}

// ---- construction ----

void TtbRDS::registerField(QWidget* w) { fields_[w->objectName().toStdString()] = w; }

QWidget* TtbRDS::field(const std::string& name) const {
  const auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : it->second;
}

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

  gbReplaySource_ = new QGroupBox("Replay Source", pnLeft_);
  gbReplaySource_->setObjectName("GroupBox17");
  auto* rs = new QHBoxLayout(gbReplaySource_);
  const std::pair<const char*, TReplaySource> sources[] = {
      {"Tuner", TReplaySource::rsTuner}, {"DB", TReplaySource::rsDB}, {"File", TReplaySource::rsFile}};
  for (auto [caption, src] : sources) {
    auto* rb = new QRadioButton(caption, gbReplaySource_);
    rb->setObjectName(QString("rbRDSSource") + caption);
    rb->setChecked(src == TReplaySource::rsTuner);
    connect(rb, &QRadioButton::clicked, this, [this, s = src] { SetReplaySource(s); });
    rs->addWidget(rb);
  }
  btnLoadFile_ = new QPushButton("Load", gbReplaySource_);
  btnLoadFile_->setObjectName("btnLoadFile");
  rs->addWidget(btnLoadFile_);
  root->addWidget(gbReplaySource_, 0, 0);

  gbReplay_ = new QGroupBox("Replay Control", pnLeft_);
  gbReplay_->setObjectName("gbReplay");
  auto* rp = new QGridLayout(gbReplay_);
  rp->setContentsMargins(4, 2, 4, 2);
  const std::pair<const char*, const char*> labels[] = {
      {"Records:", "lbTRecord"}, {"Record:", "lbCRecord"}, {"Frequency:", "lbFreq"}};
  int c = 0;
  for (auto [caption, name] : labels) {
    rp->addWidget(new QLabel(caption, gbReplay_), 0, c++);
    auto* l = new QLabel(gbReplay_);
    l->setObjectName(name);
    l->setMinimumWidth(50);
    rp->addWidget(l, 0, c++);
  }
  ngReplayHistory_ = makeTable(gbReplay_, "ngReplayHistory", {"#", "Group", "Time"});
  ngReplayHistory_->setFixedHeight(0);
  ngReplayHistory_->hide();
  root->addWidget(gbReplay_, 0, 1);

  pc1_ = new QTabWidget(pnLeft_);
  pc1_->setObjectName("pc1");
  pc1_->setUsesScrollButtons(true);
  root->addWidget(pc1_, 1, 0, 3, 1);
  buildPages();

  auto* flow = new QGroupBox("Group Flow", pnLeft_);
  flow->setObjectName("GroupBox10");
  auto* fl = new QVBoxLayout(flow);
  fl->setContentsMargins(4, 2, 4, 4);
  ngRDSRAW_ = makeTable(flow, "ngRDSRAW", {"Block 1", "Block 2"});
  fl->addWidget(ngRDSRAW_);
  btnFreezeRaw_ = new QPushButton("Freeze", flow);
  btnFreezeRaw_->setObjectName("btnFreezeRaw");
  btnFreezeRaw_->setProperty(ui::kImageIndexProperty, 8);
  connect(btnFreezeRaw_, &QPushButton::clicked, this, [this] { freezeClick(); });
  fl->addWidget(btnFreezeRaw_);
  root->addWidget(flow, 1, 1);

  auto* det = new QGroupBox("Group Detector", pnLeft_);
  det->setObjectName("GroupBox9");
  auto* dg = new QGridLayout(det);
  dg->setContentsMargins(4, 2, 4, 4);
  dg->setHorizontalSpacing(1);
  dg->setVerticalSpacing(1);
  for (int n = 0; n < 16; ++n) {
    auto* h = new QLabel(QString::number(n), det);
    h->setAlignment(Qt::AlignCenter);
    dg->addWidget(h, 0, n + 1);
  }
  for (int v = 0; v < 2; ++v) {
    dg->addWidget(new QLabel(v == 0 ? "A" : "B", det), v + 1, 0);
    for (int n = 0; n < 16; ++n) {
      auto* light = new ui::TMultiStateImage(det);
      light->setObjectName(QString("g%1%2").arg(n).arg(v == 0 ? 'a' : 'b'));
      groupsABDI_[v][n] = light;
      dg->addWidget(light, v + 1, n + 1, Qt::AlignCenter);
    }
  }
  root->addWidget(det, 2, 1);

  imgBER_ = new ui::TDisplayArea(pnLeft_);
  imgBER_->setObjectName("imgBER");
  imgBER_->setFixedSize(306, 68);
  root->addWidget(imgBER_, 3, 1, Qt::AlignTop);
  root->setColumnStretch(0, 1);
  root->setRowStretch(1, 1);
}

void TtbRDS::buildPages() {
  auto edit = [this](QWidget* parent, const char* name, int width = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    if (width) e->setFixedWidth(width);
    ui::SetTag(e, rds::kTagClearUnknown);
    registerField(e);
    return e;
  };
  auto label = [this](QWidget* parent, const char* name, int width = 0) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    if (width) l->setMinimumWidth(width);
    ui::SetTag(l, rds::kTagClearUnknown);
    registerField(l);
    return l;
  };
  auto memo = [this](QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setReadOnly(true);
    ui::SetTag(m, rds::kTagClearBlank);
    registerField(m);
    return m;
  };
  auto grid = [this](QWidget* parent, const char* name) {
    const rds::TRdsGrid* g = model_.Grid(name);
    auto* t = makeTable(parent, name, g ? toQt(g->Captions) : QStringList{});
    ui::SetTag(t, rds::kTagClearBlank);
    registerField(t);
    return t;
  };
  auto light = [this](QWidget* parent, const char* name) {
    auto* l = new ui::TMultiStateImage(parent);
    l->setObjectName(name);
    registerField(l);
    return l;
  };
  // A layered text edit with its selection and ruler buttons.
  auto layered = [this](QWidget* parent, const char* name, const char* selName, const char* gridName) {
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
    registerField(e);
    h->addWidget(e, 1);
    TRulerButtons b;
    for (auto [btnName, caption, slot] :
         {std::tuple{selName, "S", &b.sel}, std::tuple{gridName, "G", &b.grid}}) {
      auto* t = new QToolButton(w);
      t->setObjectName(btnName);
      t->setText(caption);
      t->setCheckable(true);
      t->setFixedSize(18, 18);
      t->setToolTip(slot == &b.sel ? "Show the characters received last" : "Show the ruler");
      connect(t, &QToolButton::toggled, this, [this, n = std::string(name)] { applyRuler(n); });
      *slot = t;
      h->addWidget(t);
    }
    rulers_[name] = b;
    return w;
  };
  auto box = [](QWidget* parent, const char* caption) {
    auto* g = new QGroupBox(caption, parent);
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(4, 2, 4, 4);
    return g;
  };
  auto page = [this](const char* caption, const char* name, QTabWidget* pc) {
    auto* p = new QWidget;
    p->setObjectName(name);
    pc->addTab(p, caption);
    return p;
  };

  // "Main"
  {
    QWidget* p = page("Main", "tsMain", pc1_);
    PageBuilder b(p, 3);
    auto* lbPI = new QLabel("PI", p);
    lbPI->setObjectName("lbPI");
    b.add(lbPI, edit(p, "edPI", 60));
    b.add("PTY", edit(p, "edPTYrds"));
    b.add("DI", edit(p, "edDI", 40));
    b.newRow();
    b.add("TA", edit(p, "edTA", 40));
    b.add("TP", edit(p, "edTP", 40));
    b.add("MS", edit(p, "edMS", 60));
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
    b.layout()->addWidget(grid(p, "ngAFList"), 1);
  }
  // "0 AB"
  {
    QWidget* p = page("0 AB", "ts0AB", pc1_);
    PageBuilder b(p, 3);
    b.add("PS", layered(p, "edPS1", "btnPSSel1", "btnPSgrid1"), 3);
    b.add("DI", edit(p, "edDI1", 40));
    b.add("MS", edit(p, "edMS1", 60));
    b.add("TA", edit(p, "edTA1", 40));
    b.add("Character Code Table:", label(p, "lbCCT"), 3);
    for (int i = 0; i < 4; ++i) {
      auto* w = new QWidget(p);
      auto* h = new QHBoxLayout(w);
      h->setContentsMargins(0, 0, 0, 0);
      h->addWidget(light(w, qPrintable(QString("msiDIb%1").arg(i))));
      h->addWidget(edit(w, qPrintable(QString("edDIb%1").arg(i))), 1);
      b.add(QString("d%1").arg(i), w, i % 2 == 0 ? 1 : 2);
    }
    b.add("AF", label(p, "lbAFNMT1"), 3);
    auto* row = new QHBoxLayout;
    row->addWidget(grid(p, "ngAFList1"), 2);
    QGroupBox* an = box(p, "AF Analyzer");
    auto* ah = new QHBoxLayout;
    auto* sv = new QVBoxLayout;
    sv->addWidget(new QLabel("Sequence Stream", an));
    lbAFSeq_ = new QListWidget(an);
    lbAFSeq_->setObjectName("lbAFSeq");
    lbAFSeq_->setFixedWidth(96);
    ui::SetTag(lbAFSeq_, rds::kTagClearBlank);
    connect(lbAFSeq_, &QListWidget::currentRowChanged, this, [this](int r) {
      if (!filling_) model_.SelectAFSequence(r);
    });
    sv->addWidget(lbAFSeq_);
    auto* pv = new QVBoxLayout;
    pv->addWidget(new QLabel("Sequence", an));
    pv->addWidget(memo(an, "AFPairs"));
    ah->addLayout(sv);
    ah->addLayout(pv);
    static_cast<QVBoxLayout*>(an->layout())->addLayout(ah);
    row->addWidget(an, 3);
    b.layout()->addLayout(row, 1);
  }
  // "1 AB"
  {
    QWidget* p = page("1 AB", "ts1AB", pc1_);
    PageBuilder b(p, 4);
    b.add("PIN", edit(p, "edPIN", 60));
    b.add("Day", label(p, "lbPinDay", 30));
    b.add("Hour", label(p, "lbPinHour", 30));
    b.add("Minute", label(p, "lbPinMinute", 30));
    QGroupBox* slc = box(p, "Slow Labeling Codes");
    auto* sl = static_cast<QVBoxLayout*>(slc->layout());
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
  // "2 AB"
  {
    QWidget* p = page("2 AB", "ts2AB", pc1_);
    PageBuilder b(p, 1);
    b.add("A/B", edit(p, "edAB", 40));
    b.add("RT A", layered(p, "edRTA1", "btnRTASel1", "btnRTAgrid1"));
    b.add("RT B", layered(p, "edRTB1", "btnRTBSel1", "btnRTBgrid1"));
    b.layout()->addStretch();
  }
  // A page of pc1 that holds a page control of its own.
  auto subPages = [&](const char* caption, const char* name, const char* pcName) {
    QWidget* p = page(caption, name, pc1_);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(2, 2, 2, 2);
    auto* pc = new QTabWidget(p);
    pc->setObjectName(pcName);
    v->addWidget(pc);
    return pc;
  };
  auto gridPage = [&](const char* caption, const char* name, const char* g) {
    QWidget* p = page(caption, name, pc1_);
    PageBuilder b(p, 1);
    b.layout()->addWidget(grid(p, g), 1);
    return p;
  };
  auto twoBoxes = [&](QWidget* p, QBoxLayout* into, const char* cap1, const char* g1, const char* cap2,
                      const char* g2) {
    for (auto [cap, g] : {std::pair{cap1, g1}, std::pair{cap2, g2}}) {
      if (!g) continue;
      if (cap) {
        QGroupBox* bx = box(p, cap);
        bx->layout()->addWidget(grid(bx, g));
        into->addWidget(bx, 1);
      } else {
        into->addWidget(grid(p, g), 1);
      }
    }
  };
  gridPage("3 AB", "ts3AB", "ng3");
  // "4 AB"
  {
    QWidget* p = page("4 AB", "ts4AB", pc1_);
    PageBuilder b(p, 4);
    b.add("MJD", edit(p, "edCT1", 60));
    b.add("Day", edit(p, "ctDay1", 40));
    b.add("Month", edit(p, "ctMonth1", 40));
    b.add("Year", edit(p, "ctYear1", 50));
    b.add("Week", edit(p, "ctWeek1", 40));
    b.add("Weekday", edit(p, "ctDayWeek1", 40));
    b.add("Date", label(p, "lbDate1"), 2);
    b.add("HMS", edit(p, "edHMS1", 60));
    b.add("Hour", edit(p, "ctHour1", 40));
    b.add("Minute", edit(p, "ctMinutes1", 40));
    b.add("Offset", edit(p, "ctOfs1", 50));
    b.add("Time", label(p, "lbTime1"), 2);
    twoBoxes(p, b.layout(), "ODA", "ng4B", nullptr, nullptr);
  }
  {
    QWidget* p = page("5AB", "ts5AB", pc1_);
    auto* v = new QVBoxLayout(p);
    twoBoxes(p, v, nullptr, "ng5A", "ODA", "ng5B");
  }
  gridPage("6AB", "ts6AB", "ng6");
  {
    QWidget* p = page("7AB", "ts7AB", pc1_);
    auto* v = new QVBoxLayout(p);
    twoBoxes(p, v, "Paging", "ng7A", "ODA", "ng7B");
  }
  gridPage("8 AB", "ts8AB", "ng8");
  // "TMC"
  {
    QTabWidget* pcTMC = subPages("TMC", "tsTMC", "pcTMC");
    {
      QWidget* s = page("System", "tsTMCSystem", pcTMC);
      PageBuilder b(s, 2);
      b.add("LTN", edit(s, "edTMCLTN", 50));
      b.add("AFI", edit(s, "edTMCAFI", 50));
      b.add("MGS", edit(s, "edTMCMGS", 80));
      b.add("SID", edit(s, "edTMCSID", 80));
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
      b.layout()->addWidget(
          new QLabel("I - International (Inter-Road),  N - National, R - Regional,  U - Urban", s));
      b.layout()->addStretch();
    }
    {
      QWidget* s = page("Tuning", "tsTMCTuning", pcTMC);
      PageBuilder b(s, 3);
      auto* ps = new ui::TEditLayered(s);
      ps->setObjectName("edPSTMC");
      ps->setReadOnly(true);
      ps->SetShowBKSelection(true);
      ui::SetTag(ps, rds::kTagClearUnknown);
      registerField(ps);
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
      int i = 0;
      for (auto [cap, name] : ms) {
        memos->addWidget(new QLabel(cap, s), 0, i);
        memos->addWidget(memo(s, name), 1, i);
        ++i;
      }
      b.layout()->addLayout(memos, 1);
    }
    {
      QWidget* s = page("Data Messages", "tsTMCData", pcTMC);
      auto* l = new QVBoxLayout(s);
      l->addWidget(grid(s, "ngTMC"));
    }
  }
  gridPage("9AB", "ts9AB", "ng9");
  {
    QWidget* p = page("10AB", "ts10AB", pc1_);
    PageBuilder b(p, 2);
    b.add("PTYN", edit(p, "edPTYN", 100));
    b.add("A/B", edit(p, "edPTYNAB", 40));
    twoBoxes(p, b.layout(), "ODA", "ng10B", nullptr, nullptr);
  }
  gridPage("11AB", "ts11AB", "ng11");
  gridPage("12AB", "ts12AB", "ng12");
  {
    QWidget* p = page("13AB", "ts13AB", pc1_);
    auto* v = new QVBoxLayout(p);
    twoBoxes(p, v, "Paging", "ng13A", "ODA", "ng13B");
  }
  // "14AB"
  {
    QWidget* p = page("14AB", "ts14AB", pc1_);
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
    auto* row = new QHBoxLayout;
    auto* afs = new QVBoxLayout;
    afs->addWidget(memo(p, "AFListEON"));
    afs->addWidget(memo(p, "AFMapped"));
    row->addLayout(afs, 1);
    auto* boxes = new QVBoxLayout;
    QGroupBox* pin = box(p, "PIN");
    auto* pg = new QGridLayout;
    pg->addWidget(edit(pin, "edPINEON", 60), 0, 0, 1, 3);
    pg->addWidget(label(pin, "lbPinDayEON", 30), 1, 0);
    pg->addWidget(label(pin, "lbPinHourEON", 30), 1, 1);
    pg->addWidget(label(pin, "lbPinMinuteEON", 30), 1, 2);
    static_cast<QVBoxLayout*>(pin->layout())->addLayout(pg);
    boxes->addWidget(pin);
    QGroupBox* link = box(p, "Linkage Info");
    auto* lg = new QGridLayout;
    int i = 0;
    for (auto [cap, name] : {std::pair{"LSN", "edLSN"}, std::pair{"LA", "edLAEON"}, std::pair{"EG", "edEG"},
                             std::pair{"ILS", "edILS"}}) {
      lg->addWidget(new QLabel(cap, link), i / 2, (i % 2) * 2);
      lg->addWidget(edit(link, name, 50), i / 2, (i % 2) * 2 + 1);
      ++i;
    }
    static_cast<QVBoxLayout*>(link->layout())->addLayout(lg);
    boxes->addWidget(link);
    row->addLayout(boxes);
    QGroupBox* vc = box(p, "Variant Code");
    vc->layout()->addWidget(grid(vc, "ng14"));
    row->addWidget(vc, 2);
    b.layout()->addLayout(row, 1);
  }
  // "15AB"
  {
    QWidget* p = page("15AB", "ts15AB", pc1_);
    PageBuilder b(p, 3);
    b.add("MS", edit(p, "edMS15", 60));
    b.add("TA", edit(p, "edTA15", 40));
    b.add("DI", edit(p, "edDI15", 40));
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
  // "RT+"
  {
    QTabWidget* pcRTPlus = subPages("RT+", "tsRTPlus", "pcRTPlus");
    {
      QWidget* s = page("Current", "tsRTPCurrent", pcRTPlus);
      PageBuilder b(s, 3);
      b.add("A/B", edit(s, "edRTPAB", 40));
      b.add("Toggle", edit(s, "edRTPTog", 40));
      b.add("Running", edit(s, "edRTPRun", 40));
      b.add("CB", edit(s, "edRTPCB", 40));
      b.add("SCB", edit(s, "edRTPSCB", 40));
      b.add("Template", edit(s, "edRTPTemplate", 40));
      auto* tags = new QHBoxLayout;
      for (int t = 1; t <= 2; ++t) {
        QGroupBox* g = box(s, t == 1 ? "Tag 1" : "Tag 2");
        auto* gl = new QGridLayout;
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
        cp.setColor(QPalette::Base, t == 1 ? QColor(0, 255, 0) : QColor(0, 255, 255));
        content->setPalette(cp);
        gl->addWidget(content, 2, 1, 1, 3);
        static_cast<QVBoxLayout*>(g->layout())->addLayout(gl);
        tags->addWidget(g);
      }
      b.layout()->addLayout(tags);
      pbRTP_ = new TRTPBox(s, model_);
      pbRTP_->setObjectName("pbRTP");
      pbRTP_->setMinimumHeight(40);
      b.layout()->addWidget(pbRTP_, 1);
    }
    {
      QWidget* s = page("History", "tsRTPHistory", pcRTPlus);
      auto* l = new QVBoxLayout(s);
      l->addWidget(grid(s, "ngRTP"));
    }
    {
      QWidget* s = page("Classes", "tsRTPClasses", pcRTPlus);
      auto* l = new QVBoxLayout(s);
      auto* t = makeTable(s, "ngRTPClasses", {"#", "Class"});
      l->addWidget(t);
      pcRTPlus->setTabVisible(2, false);
    }
    pcRTPlus->setCurrentIndex(0);
  }
  pc1_->setCurrentIndex(0);
  connect(pc1_, &QTabWidget::currentChanged, this, [this] { updatePageRows(); });
}

void TtbRDS::buildAnalysis() {
  gbAnalysis_ = new QGroupBox("Analysis", this);
  gbAnalysis_->setObjectName("gbAnalysis");
  auto* root = new QGridLayout(gbAnalysis_);
  root->setContentsMargins(4, 4, 4, 4);
  ngGroupAnalysis_ = makeTable(gbAnalysis_, "ngGroupAnalysis", {"#", "A", "B"});
  ngGroupAnalysis_->setRowCount(16);
  for (int i = 0; i < 16; ++i) ngGroupAnalysis_->setItem(i, 0, new QTableWidgetItem(QString::number(i)));
  ngGroupAnalysis_->setFixedWidth(250);
  ngGroupAnalysis_->setColumnWidth(0, 40);
  ngGroupAnalysis_->setColumnWidth(1, 100);
  ngGroupAnalysis_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  root->addWidget(ngGroupAnalysis_, 0, 0, 4, 1);
  const std::pair<const char*, const char*> totals[] = {
      {"Groups:", "lbTotGroups"}, {"Blocks:", "lbTotBlocks"}, {"Faults:", "lbTotFault"}};
  auto* tl = new QGridLayout;
  int r = 0;
  for (auto [cap, name] : totals) {
    tl->addWidget(new QLabel(cap, gbAnalysis_), r, 0);
    auto* l = new QLabel(gbAnalysis_);
    l->setObjectName(name);
    l->setMinimumWidth(60);
    tl->addWidget(l, r++, 1);
  }
  for (auto [name, text] : {std::pair{"lbGrpTimingL", "Timing:"}, std::pair{"lbGrpTiming", ""},
                            std::pair{"lbGrpFlowL", "Flow:"}}) {
    auto* l = new QLabel(text, gbAnalysis_);
    l->setObjectName(name);
    tl->addWidget(l, r++, 0, 1, 2);
  }
  root->addLayout(tl, 0, 1);
  ngAnRaw_ = makeTable(gbAnalysis_, "ngAnRaw", {"Block 1", "Block 2", "Block 3", "Time"});
  root->addWidget(ngAnRaw_, 1, 1);
  lbAnalyze_ = new QLabel(gbAnalysis_);
  lbAnalyze_->setObjectName("lbAnalyze");
  root->addWidget(lbAnalyze_, 2, 1);
  pbAnalyze_ = new QProgressBar(gbAnalysis_);
  pbAnalyze_->setObjectName("pbAnalyze");
  root->addWidget(pbAnalyze_, 3, 1);
  btnCancelAnalyze_ = new QPushButton("Cancel", gbAnalysis_);
  btnCancelAnalyze_->setObjectName("btnCancelAnalyze");
  root->addWidget(btnCancelAnalyze_, 3, 2);
  gbConAn_ = new QGroupBox("Continuity Analysis", gbAnalysis_);
  gbConAn_->setObjectName("gbConAn");
  auto* cl = new QVBoxLayout(gbConAn_);
  auto* ngConAn = makeTable(gbConAn_, "ngConAn", {"#", "A", "B"});
  ngConAn->setRowCount(16);
  for (int i = 0; i < 16; ++i) ngConAn->setItem(i, 0, new QTableWidgetItem(QString::number(i)));
  cl->addWidget(ngConAn);
  root->addWidget(gbConAn_, 4, 0, 1, 3);
  root->setRowStretch(1, 1);
  root->setColumnStretch(1, 1);
}

// ---- layout ----

void TtbRDS::layoutPanels() {
  const int h = height();
  pnLeft_->setGeometry(pnLeft_->x(), 0, kLeftWidth, h);
  pnDivide_->setGeometry(pnDivide_->x(), 0, kDivideWidth, h);
  gbAnalysis_->setGeometry(gbAnalysis_->x(), 0, kAnalysisWidth, h);
}

void TtbRDS::ShiftPanels(int delta) {
  for (QWidget* w : {pnDivide_, static_cast<QWidget*>(pnLeft_), static_cast<QWidget*>(gbAnalysis_)})
    w->move(w->x() - delta, w->y());
}

void TtbRDS::ShowLeft() { ShiftPanels(pnLeft_->x()); }

void TtbRDS::ShowRight() { ShiftPanels(gbAnalysis_->width() + gbAnalysis_->x() - width()); }

void TtbRDS::resizeEvent(QResizeEvent* e) {
  TZK2SubForm::resizeEvent(e);
  layoutPanels();
  if (width() < pnDivide_->x()) ShiftPanels(pnLeft_->x());
  updatePageRows();
}

void TtbRDS::showEvent(QShowEvent* e) {
  TZK2SubForm::showEvent(e);
  updatePageRows();
}

bool TtbRDS::eventFilter(QObject* o, QEvent* e) {
  if (o != pnDivide_) return TZK2SubForm::eventFilter(o, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      inReposition_ = true;
      pnDivide_->grabMouse(Qt::SplitHCursor);
      oldPos_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      return true;
    case QEvent::MouseMove:
      if (inReposition_) {
        const QPoint now = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        const int delta = oldPos_.x() - now.x();
        const QMargins m = contentsMargins();
        if (DividerMoveAllowed(pnDivide_->x(), pnDivide_->width(), delta, width() - m.left() - m.right())) {
          ShiftPanels(delta);
          oldPos_ = now;
        }
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (inReposition_) {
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
  for (const auto& route : rds::GroupGridRoutes()) {
    auto* t = qobject_cast<QTableWidget*>(field(route.Grid));
    rds::TRdsGrid* g = model_.Grid(route.Grid);
    if (!t || !g || !t->isVisible()) continue;
    const int rows = t->viewport()->height() / std::max(1, t->verticalHeader()->defaultSectionSize());
    g->PageRows = std::max(1, rows);
  }
}

// ---- state ----

void TtbRDS::Clear() {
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
  model_.Clear();
  if (BERDISP_) BERDISP_->Clear();
  ngRDSRAW_->setRowCount(0);
  ngAnRaw_->setRowCount(0);
  for (int v = 0; v < 2; ++v)
    for (int n = 0; n < 16; ++n) {
      groupsAB_[v][n] = 0;
      groupsABDI_[v][n]->SetImageIndex(0);
      ngGroupAnalysis_->setItem(n, v + 1, new QTableWidgetItem(QString()));
    }
  for (const char* name : {"lbTotGroups", "lbTotBlocks", "lbTotFault", "lbTRecord", "lbCRecord", "lbFreq"})
    if (auto* l = findChild<QLabel*>(name)) l->setText(QString());
  // The rows the model rebuilt (the variant codes, the AF columns).
  for (const char* g : {"ngSLC", "ngAFList", "ngAFList1"}) GridChanged(*model_.Grid(g));
  ngReplayHistory_->setRowCount(0);
  for (const char* pre : {"msiDIb", "msiDI15b"})
    for (int b = 0; b < 4; ++b)
      if (auto* l = qobject_cast<ui::TMultiStateImage*>(field(pre + std::to_string(b)))) l->SetImageIndex(0);
  findChild<QLabel*>("lbGrpTimingL")->setText("Timing:");
  findChild<QLabel*>("lbGrpTiming")->setText(QString());
  findChild<QLabel*>("lbGrpFlowL")->setText("Flow:");
  if (pbRTP_) pbRTP_->update();
  filling_ = false;
}

void TtbRDS::refreshMode() {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  if (cfg) model_.SetMode(cfg->APP_RDSMode);
}

void TtbRDS::AddRDSData(const IDataCollector& rdsc) {
  if (replaySource_ != TReplaySource::rsTuner) return;
  refreshMode();
  if (replaySourceChanged_) {
    // Back from a replay: fields the station no longer changes show their
    // latest value again; nothing that appends rows is shown twice.
    replaySourceChanged_ = false;
    if (const auto* c = dynamic_cast<const TCustomDataCollector*>(&rdsc)) model_.ShowLatestFields(*c);
  }
  for (int i = 0; i < rdsc.GetChangeCount(); ++i)
    if (const DataChangePtr c = rdsc.GetChange(i)) ShowRDSChange(*c);
}

void TtbRDS::ShowRDSChange(const IDataChange& change) { model_.ShowRDSChange(change); }

void TtbRDS::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  TZK2SubFormBase::AlertForm(flags, resE, true);
  if (flags.contains(afgModeA)) CAG().EnableAll();
  if (flags.contains(afgModeB)) CAG().DisableAll();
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
  CAG().UpdateControls();
  if (flags.contains(afgGlobalDisable)) {
    CAG().EnableAll();
    CAG().UpdateControls();
    ui::EnableControls(gbReplaySource_, true, true);
  }
  UpdateReplayControls();
}

void TtbRDS::SetReplaySource(TReplaySource value) {
  if (value != replaySource_) {
    Clear();
    replaySource_ = value;
    replaySourceChanged_ = true;
    const char* names[] = {nullptr, "rbRDSSourceTuner", "rbRDSSourceDB", "rbRDSSourceFile"};
    if (const char* n = names[static_cast<int>(value)])
      if (auto* rb = findChild<QRadioButton*>(n)) rb->setChecked(true);
  }
  UpdateReplayControls();
}

void TtbRDS::UpdateReplayControls() {
  gbReplay_->setTitle("Replay Control");
  const TReplayControlsPlan plan = PlanReplayControls(replaySource_);
  ui::EnableControls(gbReplay_, plan.replayBox, true);
  btnLoadFile_->setEnabled(plan.loadFile);
  for (QWidget* w : {static_cast<QWidget*>(lbAnalyze_), static_cast<QWidget*>(pbAnalyze_),
                     static_cast<QWidget*>(gbConAn_), static_cast<QWidget*>(btnCancelAnalyze_)})
    w->hide();
}

void TtbRDS::freezeClick() {
  if (ui::TagOf(btnFreezeRaw_) == 0) {
    btnFreezeRaw_->setText("Liquify");
    btnFreezeRaw_->setProperty(ui::kImageIndexProperty, 12);
    ui::SetTag(btnFreezeRaw_, 1);
  } else {
    btnFreezeRaw_->setText("Freeze");
    btnFreezeRaw_->setProperty(ui::kImageIndexProperty, 8);
    ui::SetTag(btnFreezeRaw_, 0);
    ngRDSRAW_->setRowCount(0);
  }
  applyButtonImages();
}

void TtbRDS::applyButtonImages() {
  if (buttonImages_)
    ui::ForEachControl(this, [list = buttonImages_](QWidget* w) { ui::SetupButtonImages(w, *list); });
}

void TtbRDS::SetImageLists(ui::TImageLists* lists) {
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
  for (auto& [name, w] : fields_)
    if (auto* l = qobject_cast<ui::TMultiStateImage*>(w)) setLight(l);
}

void TtbRDS::applyRuler(const std::string& name) {
  auto* e = qobject_cast<ui::TEditLayered*>(field(name));
  const auto it = rulers_.find(name);
  if (!e || it == rulers_.end()) return;
  const rds::TRdsTextSel sel = model_.Selection(name);
  e->SetShowBKSelection(it->second.sel->isChecked());
  e->SetBKSelStart(sel.Start);
  e->SetBKSelLength(sel.Length);
  e->SetShowRuler(it->second.grid->isChecked());
}

// ---- the model's writes ----

void TtbRDS::TextChanged(const std::string& name, const std::string& text) {
  QWidget* w = field(name);
  const QString t = QString::fromStdString(text);
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(t);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(t);
}

void TtbRDS::SelectionChanged(const std::string& name, const std::string& text, rds::TRdsTextSel sel) {
  auto* e = qobject_cast<ui::TEditLayered*>(field(name));
  if (!e) return TextChanged(name, text);
  e->setText(QString::fromStdString(text));
  if (rulers_.count(name)) {
    applyRuler(name);
  } else {
    e->SetBKSelStart(sel.Start);
    e->SetBKSelLength(sel.Length);
  }
}

void TtbRDS::LightChanged(const std::string& name, int image) {
  if (auto* l = qobject_cast<ui::TMultiStateImage*>(field(name))) l->SetImageIndex(image);
}

void TtbRDS::GridChanged(const rds::TRdsGrid& g) {
  auto* t = qobject_cast<QTableWidget*>(field(g.Name));
  if (!t) return;
  t->setUpdatesEnabled(false);
  t->setRowCount(g.RowCount());
  for (int c = 0; c < g.ColumnCount(); ++c) t->setColumnHidden(c, !g.Visible[static_cast<size_t>(c)]);
  for (int r = 0; r < g.RowCount(); ++r)
    for (int c = 0; c < g.ColumnCount(); ++c) {
      const QString text = QString::fromStdString(g.Cell(c, r));
      QTableWidgetItem* it = t->item(r, c);
      if (!it)
        t->setItem(r, c, it = new QTableWidgetItem(text));
      else if (it->text() != text)
        it->setText(text);
      if (c == 0) {
        const TColor col = g.FirstColumnColour[static_cast<size_t>(r)];
        it->setBackground(col == rds::kColorDefault ? QBrush() : QBrush(ui::ToQColor(col)));
      }
    }
  t->setUpdatesEnabled(true);
  if (t->isVisible() && g.RowCount() > 0 && (g.Name == "ngTMC" || g.Name == "ngRTP")) t->scrollToBottom();
}

void TtbRDS::MemoChanged(const std::string& name, const std::deque<std::string>& lines) {
  auto* m = qobject_cast<QPlainTextEdit*>(field(name));
  if (!m) return;
  QStringList l;
  for (const auto& s : lines) l << QString::fromStdString(s);
  m->setPlainText(l.join('\n'));
}

void TtbRDS::AFSequencesChanged() {
  filling_ = true;
  const auto& seqs = model_.AFSequences();
  while (lbAFSeq_->count() > static_cast<int>(seqs.size())) delete lbAFSeq_->takeItem(0);
  for (int i = 0; i < static_cast<int>(seqs.size()); ++i) {
    const QString text = QString::fromStdString(seqs[static_cast<size_t>(i)].Stamp);
    if (i < lbAFSeq_->count())
      lbAFSeq_->item(i)->setText(text);
    else
      lbAFSeq_->addItem(text);
  }
  lbAFSeq_->setCurrentRow(model_.SelectedAFSequence());
  filling_ = false;
}

void TtbRDS::RTPlusDrawChanged(const rds::TRTPDraw&) {
  if (pbRTP_) pbRTP_->update();
}

void TtbRDS::CaptionChanged(const std::string& name, const std::string& text) {
  if (auto* l = findChild<QLabel*>(QString::fromStdString(name))) l->setText(QString::fromStdString(text));
}

}  // namespace zk::views
