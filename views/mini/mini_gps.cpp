/*
 * Builds and runs the mini GPS window: a client widget holds a row of satellite signal bars with
 * number labels under them, a sky view paint box, and caption/value label pairs for the fix
 * readings. The constructor creates every widget and then hands the bars, their labels and the sky
 * view to a TGPSLabels object, which writes all shown values. place() sets every widget's
 * geometry; it runs after Init, on each resize and whenever the labels report a new number width.
 * Live collector changes and replayed fixes both go to the labels object, Clear puts placeholders
 * back, and a click on the sky view steps its scale and grid and shares them.
 */
#include "views/mini/mini_gps.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>

#include "data/changes/data_collector.h"
#include "data/settings/config_data.h"
#include "ui/controls/led_matrix.h"
#include "views/tabs/gps/gps_labels.h"
#include "views/tabs/gps/gps_rules.h"

namespace zk::views {

namespace {

// The design places of the default client area (495 x 156).
constexpr int kBarLeft = 2, kBarStep = 13, kBarWidth = 10, kScaleBarWidth = 46;
constexpr int kBarTop = 4, kBarHeight = 132;
// The bars' scale, and the satellite numbers: two bold digits in a bar step.
constexpr int kScaleFontPixels = 9, kSlotFontPixels = 8;
constexpr int kSkyLeft = 166, kSkyWidth = 169, kSkyHeight = 156;
constexpr int kCaptionLeft = 336, kCaptionWidth = 56, kValueLeft = 394, kRowTop = 2, kGpsRowStep = 15;
// The text height of the window's design (Tahoma, 11 pixels).
constexpr int kGpsFontPixels = 11;
// The second row of bars below the default area, seen in a taller window.
constexpr int kLowerTop = 160, kLowerHeight = 186;

struct TValueRow {
  const char* caption;
  const char* name;
};
// Row order here is the top-to-bottom order in place(); each name is a value label's object name,
// the same string Clear passes to SetText.
constexpr TValueRow kRows[] = {
    {"Fix:", "lbGPSFix"},      {"Mode:", "lbGPSMode"},         {"Lat:", "lbGPSLat"},
    {"Lon:", "lbGPSLon"},      {"Date:", "lbGPSUTCDate"},      {"Time:", "lbGPSUTCTime"},
    {"Altitude:", "lbGPSAlt"}, {"Accuracy:", "lbGPSAccuracy"}, {"Course:", "lbGPSCourse"},
    {"Speed:", "lbGPSSpeed"},
};

}  // namespace

TsmdimGPS::TsmdimGPS(QWidget* surface, ui::ICustomZK2MainForm* mainForm)
    : TMiniWindow(
          surface, mainForm,
          {ui::kMiniWideClientWidth, ui::TMiniClearRule::GlobalDisable, false, afgPopulateVisualsGPS}) {
  setObjectName("smdimGPS");
  setWindowTitle("GPS");
  client_ = new QWidget(this);
  client_->setObjectName("pnClient");
  QFont font = client_->font();
  font.setPixelSize(kGpsFontPixels);
  client_->setFont(font);

  // Slots count from 1: slots 1 to 10 get 20 cells, later slots get 31. place() puts the first ten
  // in the upper row and the rest in the lower one, and gives the last bar of each row the wider
  // scale width.
  for (int i = 1; i <= kGPSSlotCount; ++i) {
    auto* m = new ui::TLedMatrix32(client_);
    m->setObjectName(QString("lm%1").arg(i));
    m->setProperty("tag", i);
    m->SetVertical(true);
    m->SetNumCells(i <= 10 ? 20 : 31);
    SetUpSatBar(*m);
    m->SetShowScale(i == 10 || i == 16);
    m->SetCellWidth(kBarWidth);
    QFont mf = font;
    mf.setPixelSize(kScaleFontPixels);
    m->setFont(mf);
    bars_.push_back(m);
    auto* l = new QLabel("-", client_);
    l->setObjectName(QString("lb%1").arg(i));
    // Labels are tagged 100 + slot so their tags never equal a bar's.
    l->setProperty("tag", 100 + i);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont lf = font;
    lf.setPixelSize(kSlotFontPixels);
    l->setFont(lf);
    barLabels_.push_back(l);
  }

  skyView_.SetFontSize(-8);
  skyView_.SetEdgeDistance(8);
  pb32Sats_ = new TSkyPaintBox(client_, skyView_, [this] { SkyViewClick(); });
  pb32Sats_->setObjectName("pb32Sats");
  // Any change of the sky view repaints its box.
  skyView_.OnChange = [this](ui::TSkyViewA*) { pb32Sats_->update(); };

  for (const TValueRow& r : kRows) {
    auto* c = new QLabel(r.caption, client_);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* v = new QLabel(client_);
    v->setObjectName(r.name);
    QFont f = v->font();
    f.setBold(true);
    v->setFont(f);
    values_.emplace_back(c, v);
  }
  // Created only after the bars, bar labels and value labels exist, because it is given them here.
  labels_ = std::make_unique<TGPSLabels>(*client_, *this, skyView_, bars_, barLabels_);
  // A new number width changes the label plan, so the layout is redone.
  labels_->OnNumberWidthChanged = [this] { place(); };
}

TsmdimGPS::~TsmdimGPS() = default;

void TsmdimGPS::Init() {
  TMiniWindow::Init();
  place();
  // Clear runs after place() so the placeholders show in laid-out labels.
  Clear();
}

void TsmdimGPS::resizeEvent(QResizeEvent* e) {
  TMiniWindow::resizeEvent(e);
  place();
}

void TsmdimGPS::place() {
  client_->setGeometry(contentsRect());
  // The numbers under a row of bars take turns between two rows where
  // neighbours would run together; the bars give up the second row's room,
  // so the numbers stay inside the design's client area.
  const int rowHeight = barLabels_.front()->fontMetrics().height();
  const int numberWidth = TGPSLabels::SatNumberWidth(barLabels_);
  QFont bold = barLabels_.front()->font();
  bold.setBold(true);
  const int space = QFontMetrics(bold).horizontalAdvance(QLatin1Char(' '));
  for (const bool lower : {false, true}) {
    // The lower row starts at bar index 10 and holds all remaining slots.
    const int first = lower ? 10 : 0, count = lower ? kGPSSlotCount - 10 : 10;
    std::vector<int> centres;
    // Bar centres: column 0 is at 2 + 5 = 7, column 1 at 20, and so on.
    for (int col = 0; col < count; ++col) centres.push_back(kBarLeft + col * kBarStep + kBarWidth / 2);
    const TSatLabelPlan plan = PlanSatLabels(centres, numberWidth, space, 2);
    const int top = lower ? kLowerTop : kBarTop;
    // The lower row loses one text row of height per extra label row. The upper row fills the
    // client height left above its labels, clamped between one text row and 132. For example, a
    // height of 156 with a row height of 10 and 2 label rows gives 156 - 4 - 1 - 20 = 131.
    const int h = lower ? kLowerHeight - (plan.rows - 1) * rowHeight
                        : std::clamp(client_->height() - kBarTop - 1 - plan.rows * rowHeight, rowHeight, kBarHeight);
    for (int col = 0; col < count; ++col) {
      const size_t i = static_cast<size_t>(first + col);
      const bool scale = col == count - 1;
      const int x = kBarLeft + col * kBarStep;
      bars_[i]->setGeometry(x, top, scale ? kScaleBarWidth : kBarWidth, h);
      const TSatLabelPlace& at = plan.places[static_cast<size_t>(col)];
      // Each number sits one pixel below its bar, moved down by a whole text row when the plan
      // puts it in the second row.
      barLabels_[i]->setGeometry(at.x, top + h + 1 + at.row * rowHeight, at.width, rowHeight);
    }
  }
  pb32Sats_->setGeometry(kSkyLeft, 0, kSkyWidth, kSkyHeight);
  int y = kRowTop;
  for (auto [caption, value] : values_) {
    caption->setGeometry(kCaptionLeft, y, kCaptionWidth, kGpsRowStep);
    // The value column reaches to 2 pixels short of the client's right edge and never gets a
    // negative width.
    value->setGeometry(kValueLeft, y, std::max(0, client_->width() - kValueLeft - 2), kGpsRowStep);
    y += kGpsRowStep;
  }
}

void TsmdimGPS::AddGPSData(const IDataCollector& gpsc) {
  // Changes that come back null are skipped; the others are applied in collector order.
  for (int i = 0; i < gpsc.GetChangeCount(); ++i)
    if (DataChangePtr c = gpsc.GetChange(i)) ApplyGPSChange(*c);
}

void TsmdimGPS::ApplyGPSChange(const IDataChange& change) { labels_->ShowChange(change); }

void TsmdimGPS::AddGPSData(const replay::TRSGPS& rsgps) { labels_->ShowReplayFix(rsgps); }

void TsmdimGPS::Clear() {
  skyView_.Clear();
  for (const char* n : {"lbGPSFix", "lbGPSMode", "lbGPSAccuracy", "lbGPSSpeed", "lbGPSCourse", "lbGPSAlt"})
    labels_->SetText(n, "??");
  const QString noCoord = QStringLiteral("??°?\?'??\" ?");
  labels_->SetText("lbGPSLat", noCoord);
  labels_->SetText("lbGPSLon", noCoord);
  labels_->SetText("lbGPSUTCTime", "??:??:??");
  labels_->SetText("lbGPSUTCDate", "??.??.??");
  // The remembered position and the satellite list are dropped too, so stale bars and sky points
  // go with the texts.
  labels_->ForgetPosition();
  labels_->SetSatView({});
}

void TsmdimGPS::CollectVisuals(TVisualConfigData& vis) {
  vis.SV_Scale = skyView_.Scale();
  vis.SV_Grid = skyView_.Grid();
}

void TsmdimGPS::PopulateVisuals(const TVisualConfigData& vis) {
  skyView_.SetScale(vis.SV_Scale);
  skyView_.SetGrid(vis.SV_Grid);
}

void TsmdimGPS::SkyViewClick() {
  // The next decoration comes from the current scale and grid pair. Both are set before
  // ShareSettings, so the shared state is complete.
  const TSkyDecoration next = NextDecoration({skyView_.Scale(), skyView_.Grid()});
  skyView_.SetScale(next.scale);
  skyView_.SetGrid(next.grid);
  ShareSettings();
}

}  // namespace zk::views
