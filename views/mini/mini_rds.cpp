/*
 * Builds the RDS mini window's widgets at fixed design coordinates and fills them from RDS
 * collector changes. AddRDSData reads the collector's mode, then passes each pending change to
 * ApplyRDSChange, whose switch sets the matching label or, for decoded groups, calls addGroup.
 * addGroup feeds the bit-error graph, the group lights and the raw-group table. A 100 ms timer
 * decays the lights, and TGroupLightBox paints them through the window's paintLights. Init creates
 * the bit-error graph that change handling writes to, so it must run before any change arrives.
 */
#include "views/mini/mini_rds.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

#include "data/changes/data_collector.h"
#include "data/rds/rds_analyze.h"
#include "data/rds/rds_change_ids.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_names.h"
#include "data/rds/rds_text.h"
#include "ui/artwork/artwork_cells.h"
#include "ui/artwork/image_lists.h"
#include "ui/display/graph_display.h"
#include "ui/qcolor.h"
#include "views/tabs/rds/ber_graph.h"

namespace zk::views {

namespace {

// The design places of the default client area (495 x 156).
constexpr int kRowHeight = 14, kRowStep = 15, kBottomTop = 62;
// The group lights take their picture's size (its numbers in two lines
// make it taller than the design's 26 pixels; the bit-error graph below
// moves down into the room the design leaves under it).
constexpr QSize kLightsSize(artwork::kGroupLightBackground.w, artwork::kGroupLightBackground.h), kBERSize(165, 45);
// The raw table spans x 168..400 and the AF list starts at 402, leaving a 2-pixel gap between them
// on the bottom band.
constexpr int kRawLeft = 168, kRawWidth = 232, kRawHeight = 73;
constexpr int kAFLeft = 402;
// The text height of the window's design (Tahoma, 11 pixels).
constexpr int kFontPixels = 11;

struct TPlace {
  const char* caption;  // nullptr: a value label
  const char* name;     // the value label's name, or the caption's
  int row, x, w;
};
// A label's top is 1 + row * 15, so row 3 spans 46..60, just above the bottom band at 62.
constexpr TPlace kPlaces[] = {
    {"PS:", "lbPS", 0, 0, 30},          {nullptr, "lbPS", 0, 31, 70},    {"PTYN:", "lbPTYN", 0, 103, 36},
    {nullptr, "lbPTYN", 0, 140, 70},    {"", "lbPIc", 0, 212, 36},       {nullptr, "lbPI", 0, 249, 56},
    {"PTY:", "lbPTY", 0, 307, 30},      {nullptr, "lbPTY", 0, 338, 155}, {"", "lbRTAB", 1, 0, 30},
    {nullptr, "lbRT", 1, 31, 462},      {"MS:", "lbMS", 2, 0, 30},       {nullptr, "lbMS", 2, 31, 50},
    {"TP:", "lbTP", 2, 83, 24},         {nullptr, "lbTP", 2, 108, 30},   {"TA:", "lbTA", 2, 140, 24},
    {nullptr, "lbTA", 2, 165, 30},      {"DI:", "lbDIall", 2, 197, 24},  {nullptr, "lbDIall", 2, 222, 271},
    {"Date/Time:", "lbDate", 3, 0, 62}, {nullptr, "lbDate", 3, 63, 298}, {"AF:", "lbNumAF", 3, 363, 30},
    {nullptr, "lbNumAF", 3, 394, 99},
};

// The caption labels' background: the menu colour.
const QColor kCaptionBack(0xF0, 0xF0, 0xF0);

}  // namespace

// The group lights' paint box.
class TGroupLightBox : public QWidget {
 public:
  // The box is a child of the window's client area, so Qt deletes it together with the window it
  // refers to.
  TGroupLightBox(QWidget* parent, const TsmdimRDS& window) : QWidget(parent), window_(window) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // Each paint uses a fresh image of the box's current size; paintLights fills it white first,
    // so the image's uninitialised pixels never show.
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    window_.paintLights(buffer);
    QPainter(this).drawImage(0, 0, buffer);
  }

 private:
  const TsmdimRDS& window_;
};

// The bit-error graph and the lights picture are not made here; Init creates them once the frame
// is in place.
TsmdimRDS::TsmdimRDS(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniWindow(surface, mainForm,
                  {ui::kMiniWideClientWidth, ui::TMiniClearRule::ClearFlags, false, std::nullopt}, clock) {
  setObjectName("smdimRDS");
  setWindowTitle("RDS");
  client_ = new QWidget(this);
  client_->setObjectName("pnClient");
  QFont font = client_->font();
  font.setPixelSize(kFontPixels);
  client_->setFont(font);

  for (const TPlace& p : kPlaces) {
    auto* l = new QLabel(p.caption ? p.caption : "", client_);
    // Row 2, for example, puts MS, TP, TA and DI at y = 31.
    l->setGeometry(p.x, 1 + p.row * kRowStep, p.w, kRowHeight);
    if (p.caption) {
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      l->setAutoFillBackground(true);
      QPalette pal = l->palette();
      pal.setColor(QPalette::Window, kCaptionBack);
      l->setPalette(pal);
      // Captions whose text the window sets carry the name themselves.
      if (!*p.caption) l->setObjectName(p.name);
    } else {
      l->setObjectName(p.name);
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
  }
  // lbPIc is the empty-caption entry, so it is the only caption with an object name and findChild
  // reaches it; it reads "CALL:" until a mode is known.
  lbPIc_ = client_->findChild<QLabel*>("lbPIc");
  lbPIc_->setText("CALL:");

  pbASrdsgroups_ = new TGroupLightBox(client_, *this);
  pbASrdsgroups_->setObjectName("pbASrdsgroups");
  // The lights sit at (0, 62), and the BER graph starts 2 pixels below the lights' picture height.
  pbASrdsgroups_->setGeometry(QRect(QPoint(0, kBottomTop), kLightsSize));
  imgBER_ = new ui::TDisplayArea(client_);
  imgBER_->setObjectName("imgBER");
  imgBER_->setGeometry(QRect(QPoint(0, kBottomTop + kLightsSize.height() + 2), kBERSize));

  ngRDSRAW_ = new QTableWidget(0, 1, client_);
  ngRDSRAW_->setObjectName("ngRDSRAW");
  ngRDSRAW_->horizontalHeader()->hide();
  ngRDSRAW_->horizontalHeader()->setStretchLastSection(true);
  ngRDSRAW_->verticalHeader()->hide();
  // Lowering the header's minimum lets the row height below follow the small fixed font.
  ngRDSRAW_->verticalHeader()->setMinimumSectionSize(1);
  // Fixed pitch, so that the blocks stand in columns.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(kFontPixels);
  ngRDSRAW_->setFont(fixed);
  // One pixel above the font height leaves room for the style sheet's 1-pixel bottom border;
  // trimRawRows uses this same height to count the rows that fit.
  ngRDSRAW_->verticalHeader()->setDefaultSectionSize(QFontMetrics(fixed).height() + 1);
  ngRDSRAW_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ngRDSRAW_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // trimRawRows keeps only the rows that fit, so there is never anything to scroll to.
  ngRDSRAW_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ngRDSRAW_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ngRDSRAW_->setShowGrid(false);
  // Horizontal lines only, between the rows.
  ngRDSRAW_->setStyleSheet("QTableWidget::item { border-bottom: 1px solid #D0D0D0; padding: 0px 2px; }");
  ngRDSRAW_->setGeometry(kRawLeft, kBottomTop, kRawWidth, kRawHeight);

  AFList_ = new QPlainTextEdit(client_);
  AFList_->setObjectName("AFList");
  AFList_->setReadOnly(true);
  AFList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The AF list reaches to 2 pixels short of the client width.
  AFList_->setGeometry(kAFLeft, kBottomTop, ui::kMiniWideClientWidth - kAFLeft - 2, kRawHeight);

  GroupLighter_ = new QTimer(this);
  GroupLighter_->setObjectName("GroupLighter");
  // With a 500 ms hold and a 100 ms tick, a light goes off between 500 and about 600 ms after its
  // last group.
  GroupLighter_->setInterval(100);
  connect(GroupLighter_, &QTimer::timeout, this, [this] { GroupLighterTimer(); });
}

TsmdimRDS::~TsmdimRDS() = default;

void TsmdimRDS::Init() {
  TMiniWindow::Init();
  // The client area is sized only here, after the frame's own Init has set the contents rectangle.
  client_->setGeometry(contentsRect());
  BERDISP_ = MakeBERGraph(*imgBER_);
  const QImage sheet(ui::kBuiltInImageSheet);
  const artwork::Rect r = artwork::kGroupLightBackground;
  // If the sheet does not load, the picture stays null and the lights box is drawn on plain white.
  rds_groups_ = sheet.isNull() ? QImage() : sheet.copy(r.x, r.y, r.w, r.h);
  GroupLighter_->start();
  Clear();
}

void TsmdimRDS::CleanUp() {
  // Stopping the timer first means no decay tick runs once the graph is released.
  GroupLighter_->stop();
  BERDISP_.reset();
}

void TsmdimRDS::resizeEvent(QResizeEvent* e) {
  TMiniWindow::resizeEvent(e);
  client_->setGeometry(contentsRect());
}

void TsmdimRDS::setText(const char* name, const QString& text) {
  if (auto* l = client_->findChild<QLabel*>(name)) l->setText(text);
}

void TsmdimRDS::AddRDSData(const IDataCollector& rdsc) {
  // A collector of another type leaves the previous mode in place, and modeUndefined leaves the PI
  // caption as it is. The mode is set before any change is applied, so PI and PTY texts in the
  // same batch already use it.
  if (const auto* c = dynamic_cast<const rds::TRDSDataCollector*>(&rdsc)) FRDSMode_ = c->RDSMode();
  if (FRDSMode_ == TRDSMode::modeRDS) lbPIc_->setText("PI:");
  if (FRDSMode_ == TRDSMode::modeRBDS) lbPIc_->setText("CALL:");
  for (int i = 0; i < rdsc.GetChangeCount(); ++i)
    if (DataChangePtr c = rdsc.GetChange(i)) ApplyRDSChange(*c);
}

void TsmdimRDS::ApplyRDSChange(const IDataChange& c) {
  using namespace rds;
  // The change's raw payload bytes; str converts UTF-8 with an explicit length, so no terminator
  // is needed.
  const auto p = c.Bytes();
  auto str = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
  auto text = [&](const char* name) { setText(name, str(Text2Str(p))); };
  switch (c.GetID()) {
    case rcAnalyze:
      addGroup(p);
      break;
    case rcNoRDS: {
      TRDSAnalyzeData a;
      // A payload that does not decode is dropped.
      if (!TRDSAnalyzeData::Decode(p, a)) break;
      // Without RDS the graph gets a block at its top value, MaxVSteps, in place of a measured bit
      // count.
      BERDISP_->AddBlock(static_cast<uint8_t>(BERDISP_->MaxVSteps()), QString::asprintf("BER: %.5f", a.Ber));
      break;
    }
    case rcPI:
      setText("lbPI", str(TRDSDataCollector::PI2Str(FRDSMode_, c.AsInteger())));
      break;
    case rcTP:
      setText("lbTP", str(OnOffName(c.AsInteger())));
      break;
    case rcTA:
      setText("lbTA", str(OnOffName(c.AsInteger())));
      break;
    case rcMS:
      setText("lbMS", str(MusicSpeechName(c.AsInteger())));
      break;
    case rcPTY:
      setText("lbPTY", str(PTYName(FRDSMode_, c.AsInteger())));
      break;
    case rcDI:
      setText("lbDIall", str(DIText(p)));
      break;
    case rcPS:
      text("lbPS");
      break;
    case rcPTYN:
    case rcPTYNComplete:
      text("lbPTYN");
      break;
    case rcRTA:
    case rcRTAComplete:
      // The caption is switched before the text so the two always match.
      setText("lbRTAB", "RTA:");
      text("lbRT");
      break;
    case rcRTB:
    case rcRTBComplete:
      setText("lbRTAB", "RTB:");
      text("lbRT");
      break;
    case rcRTAB:
      // A first byte of 0 selects RTA; anything else selects RTB. An empty payload leaves the
      // caption unchanged.
      if (!p.empty()) setText("lbRTAB", p[0] == 0 ? "RTA:" : "RTB:");
      break;
    case rcAFList: {
      setText("lbNumAF", str(AFCountText(p)));
      QStringList lines;
      for (const std::string& l : AFMemoLines(p, NumberLocale::c())) lines << str(l);
      AFList_->setPlainText(lines.join('\n'));
      break;
    }
    case rcClockTime:
      // A short payload gives an empty text, which leaves the previous date shown.
      if (const std::string t = ClockTimeText(p); !t.empty()) setText("lbDate", str(t));
      break;
    default:
      break;
  }
}

void TsmdimRDS::addGroup(const std::span<const uint8_t> payload) {
  rds::TRDSAnalyzeData a;
  // An undecodable group touches nothing: no BER block, no light and no row.
  if (!rds::TRDSAnalyzeData::Decode(payload, a)) return;
  BERDISP_->AddBlock(static_cast<uint8_t>(a.curBerBits), QString::asprintf("BER: %.5f", a.Ber));
  // Lighting uses the same clock as GroupLighterTimer, so hold times compare like with like.
  lights_.Light(a, clock().nowMs());
  pbASrdsgroups_->update();

  // One column: every group gets a row of its own, the newest at the bottom.
  ngRDSRAW_->setUpdatesEnabled(false);
  const int row = ngRDSRAW_->rowCount();
  ngRDSRAW_->insertRow(row);
  auto* item = new QTableWidgetItem(QString::fromStdString(RawGroupLine(a)));
  // kNoCellColor leaves the cell at the table's default background.
  if (const TColor col = RawGroupColor(a); col != kNoCellColor) item->setBackground(ui::ToQColor(col));
  ngRDSRAW_->setItem(row, 0, item);
  // Trimming after the insert drops the oldest rows from the top, so the newest stays visible at
  // the bottom.
  trimRawRows();
  ngRDSRAW_->setUpdatesEnabled(true);
}

void TsmdimRDS::trimRawRows() {
  const int rowHeight = std::max(1, ngRDSRAW_->verticalHeader()->defaultSectionSize());
  // For example, a 73-pixel table with a 1-pixel frame and 14-pixel rows keeps (73 - 2) / 14 = 5
  // rows. Both max(1, ...) calls guard against a zero divisor and against keeping no row at all.
  const int page = std::max(1, (ngRDSRAW_->height() - 2 * ngRDSRAW_->frameWidth()) / rowHeight);
  while (ngRDSRAW_->rowCount() > page) ngRDSRAW_->removeRow(0);
}

void TsmdimRDS::Clear() {
  // The graph is absent before Init and after CleanUp, hence the check.
  if (BERDISP_) BERDISP_->Clear();
  ngRDSRAW_->setRowCount(0);
  // Every light's last-lit time becomes now, which starts a fresh hold.
  lights_.Clear(clock().nowMs());
  // The RDS mode and the PI/CALL caption are kept; only the values and the RadioText caption
  // reset.
  setText("lbRTAB", "RTA:");
  for (const char* n :
       {"lbPS", "lbPTYN", "lbPI", "lbPTY", "lbMS", "lbTP", "lbTA", "lbRT", "lbDIall", "lbDate", "lbNumAF"})
    setText(n, QString());
  AFList_->clear();
  pbASrdsgroups_->update();
}

void TsmdimRDS::GroupLighterTimer() {
  // The box repaints only when a light actually changed.
  if (lights_.Decay(clock().nowMs())) pbASrdsgroups_->update();
}

void TsmdimRDS::paintLights(QImage& buffer) const {
  buffer.fill(Qt::white);
  QPainter p(&buffer);
  p.drawImage(0, 0, rds_groups_);
  // A disabled box shows the bare picture with no light squares.
  if (!pbASrdsgroups_->isEnabled()) return;
  for (int type = 0; type < 16; ++type)
    for (int ver = 0; ver < 2; ++ver) {
      // Each of the 16 types times 2 versions gets its square filled with the colour of its state.
      const TLightSquare s = LightSquare(ver, type);
      p.fillRect(s.x, s.y, kLightSquareSize, kLightSquareSize,
                 ui::ToQColor(LightColor(lights_.State(ver, type))));
    }
}

}  // namespace zk::views
