/*
 * Builds the GPS tab: a grid of named value labels, three DOP bars, the module status box, a map
 * button, 16 vertical satellite bars with hand-placed number labels, and the sky view, then hands
 * the shared labels to a TGPSLabels. Every change goes through ShowGPSChange: TGPSLabels gets it
 * first, and only the IDs it does not handle (DOP, used satellites, UBX status frames) are shown
 * here. Labels are found by object name, so the names given in the constructor must match those
 * used by TGPSLabels, ClearGPSDisplay and rebuildCombined. An event filter on the bars places
 * their numbers again whenever a bar moves or resizes.
 */
#include "views/tabs/gps/tab_gps.h"

#include <QDebug>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/datetime.h"
#include "core/endian.h"
#include "data/changes/data_collector.h"
#include "data/gps/gps_collector.h"
#include "data/gps/gps_message.h"
#include "data/gps/ubx_status.h"
#include "data/settings/config_data.h"
#include "platform/desktop/open_document.h"
#include "storage/replay/replay_format.h"
#include "ui/controls/led_matrix.h"
#include "views/tabs/gps/gps_labels.h"
#include "views/tabs/gps/gps_rules.h"
#include "core/nan.h"

namespace zk::views {

namespace {

constexpr TColor kOrange = 0x0080FF;

}  // namespace

TtbGPS::TtbGPS(QWidget* parent, ui::ICustomZK2MainForm* mainForm) : TZK2SubForm(parent, mainForm) {
  setObjectName("tbGPS");
  setWindowTitle("GPS");
  // The default opens the address with the desktop; it can be replaced, and OpenWebMap only checks
  // whether it returns true.
  OnOpenAddress = [](const std::string& a) { return desktop::OpenDocument(a); };

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  // Left: the values, the module status and the DOP bars.
  auto* left = new QVBoxLayout;
  root->addLayout(left);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(2);
  left->addLayout(grid);
  int row = 0;
  // Only the value label gets a name and a bold font; the caption stays unnamed, so lookups by
  // name never reach it.
  auto addRow = [&](QGridLayout* g, int& r, const char* caption, const char* name) {
    auto* c = new QLabel(QString::fromUtf8(caption), this);
    auto* v = new QLabel(this);
    v->setObjectName(name);
    QFont f = v->font();
    f.setBold(true);
    v->setFont(f);
    g->addWidget(c, r, 0);
    g->addWidget(v, r, 1);
    ++r;
  };
  addRow(grid, row, "Latitude:", "lbGPSLat");
  addRow(grid, row, "Longitude:", "lbGPSLon");
  addRow(grid, row, "Altitude:", "lbGPSAlt");
  addRow(grid, row, "UTC Date:", "lbGPSUTCDate");
  addRow(grid, row, "UTC Time:", "lbGPSUTCTime");
  addRow(grid, row, "Local Date:", "lbGPSLocalDate");
  addRow(grid, row, "Local Time:", "lbGPSLocalTime");
  addRow(grid, row, "Accuracy:", "lbGPSAccuracy");
  addRow(grid, row, "Mode:", "lbGPSMode");
  addRow(grid, row, "Fix:", "lbGPSFix");
  addRow(grid, row, "Speed:", "lbGPSSpeed");
  addRow(grid, row, "Course:", "lbGPSCourse");
  addRow(grid, row, "Satellites:", "lbGPSSatellites");
  // Hidden texts of two values each, for printing and the mini window.
  for (const char* n : {"lbGPSModeFix", "lbGPSLatLon", "lbGPSUTCDateTime", "lbGPSLocalDateTime"}) {
    auto* l = new QLabel(this);
    l->setObjectName(n);
    l->hide();
  }

  auto* dop = new QGridLayout;
  left->addLayout(dop);
  int dopRow = 0;
  // Each tuple stores the new bar through a pointer to its member, so ShowGPSChange can pick
  // lmPDOP_, lmHDOP_ or lmVDOP_ by ID.
  for (auto [caption, bar, label] :
       {std::tuple{"PDOP:", &lmPDOP_, "lbPDOP"}, std::tuple{"HDOP:", &lmHDOP_, "lbHDOP"},
        std::tuple{"VDOP:", &lmVDOP_, "lbVDOP"}}) {
    dop->addWidget(new QLabel(caption, this), dopRow, 0);
    auto* m = new ui::TLedMatrix32(this);
    // The bar is named after its value label, e.g. "lbPDOP" becomes "lmPDOP".
    m->setObjectName(QString(label).replace("lb", "lm"));
    m->SetVertical(false);
    m->SetNumCells(66);
    m->SetMin(0);
    m->SetMax(10);
    m->SetShowScale(false);
    m->SetCellWidth(3);
    m->SetCellHeight(10);
    m->SetColorsAt({0, 1, 2, 5}, {clLime, clYellow, kOrange, clRed});
    m->setFixedHeight(14);
    m->setMinimumWidth(66 * 4);
    *bar = m;
    dop->addWidget(m, dopRow, 1);
    auto* v = new QLabel(this);
    v->setObjectName(label);
    v->setMinimumWidth(40);
    dop->addWidget(v, dopRow, 2);
    ++dopRow;
  }

  auto* status = new QGroupBox("Module Status", this);
  status->setObjectName("gbModuleStatus");
  auto* sg = new QGridLayout(status);
  sg->setVerticalSpacing(2);
  int srow = 0;
  addRow(sg, srow, "Software:", "lbModSWVer");
  addRow(sg, srow, "Hardware:", "lbModHWVer");
  addRow(sg, srow, "Antenna:", "lbModAntStatus");
  addRow(sg, srow, "Antenna Power:", "lbModAntPower");
  addRow(sg, srow, "Noise Level:", "lbModNoiseLevel");
  addRow(sg, srow, "Jamming:", "lbModJamming");
  addRow(sg, srow, "Datum:", "lbModDatum");
  left->addWidget(status);
  btnWebMap_ = new QPushButton("Show on Map", this);
  btnWebMap_->setObjectName("btnWebMap");
  connect(btnWebMap_, &QPushButton::clicked, this, [this] { OpenWebMap(); });
  left->addWidget(btnWebMap_);
  left->addStretch(1);

  // Middle: the satellite bars, a label under each.
  auto* bars = new QGridLayout;
  bars->setHorizontalSpacing(2);
  root->addLayout(bars, 1);
  // Slots are numbered 1 to 16: the bars carry tags 1 to 16 and their labels 101 to 116.
  for (int i = 1; i <= kGPSSlotCount; ++i) {
    auto* m = new ui::TLedMatrix32(this);
    m->setObjectName(QString("lm%1").arg(i));
    m->setProperty("tag", i);
    m->SetVertical(true);
    m->SetNumCells(61);
    SetUpSatBar(*m);
    // Only the first bar carries the scale, and fitScaleBar makes it wide enough to show it.
    m->SetShowScale(i == 1);
    m->SetCellHeight(3);
    m->setMinimumSize(16, 61 * 4);
    bars->addWidget(m, 0, i - 1);
    // The number sits centred under the bar's cells, which are at the bar's
    // left edge (a scale may follow them): the label is placed by hand.
    auto* l = new QLabel("-", this);
    l->setObjectName(QString("lb%1").arg(i));
    l->setProperty("tag", 100 + i);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The filter lets every move or resize of a bar place the numbers again.
    m->installEventFilter(this);
    bars_.push_back(m);
    barLabels_.push_back(l);
  }
  fitScaleBar();
  // Room for the numbers under the bars (two rows where they take turns).
  numbers_ = new QWidget(this);
  // This first height fits one row; placeBarLabels sets it again once the rows are known.
  numbers_->setFixedHeight(fontMetrics().height() + 4);
  bars->addWidget(numbers_, 1, 0, 1, kGPSSlotCount);

  // Right: the sky view.
  skyView_.SetEdgeDistance(15);
  pb32Sats_ = new TSkyPaintBox(this, skyView_, [this] { SkyViewClick(); });
  pb32Sats_->setObjectName("pb32Sats");
  pb32Sats_->setMinimumSize(260, 260);
  root->addWidget(pb32Sats_, 1);
  skyView_.OnChange = [this](ui::TSkyViewA*) { pb32Sats_->update(); };
  // Created last, because it needs the filled bar and label lists and the sky view; the width
  // callback is wired just after.
  labels_ = std::make_unique<TGPSLabels>(*this, *this, skyView_, bars_, barLabels_);
  labels_->OnNumberWidthChanged = [this] { placeBarLabels(); };
}

TtbGPS::~TtbGPS() = default;

void TtbGPS::Init() { ClearGPSDisplay(); }

QLabel* TtbGPS::value(const char* name) { return findChild<QLabel*>(name); }

void TtbGPS::setText(const char* name, const std::string& t) {
  // A missing label is skipped.
  if (QLabel* l = value(name)) l->setText(QString::fromStdString(t));
}

std::string TtbGPS::text(const char* name) const {
  const QLabel* l = findChild<QLabel*>(name);
  return l ? l->text().toStdString() : std::string();
}

double TtbGPS::Lat() const { return labels_->LatDeg(); }
double TtbGPS::Lon() const { return labels_->LonDeg(); }

void TtbGPS::showLocal(DateTime utc) {
  const TTimeZoneBias b = GetTimeZoneBias();
  // The bias is in minutes and divided by 1440 to give days: a bias of -120 adds 120/1440, two
  // hours, to the UTC moment.
  labels_->ShowDateTime(utc - (b.Bias + b.ExtraBias) / 1440.0, "lbGPSLocalDate", "lbGPSLocalTime");
}

void TtbGPS::rebuildCombined() {
  // Reads the texts shown right now, so it must run after the labels it joins have been updated.
  setText("lbGPSModeFix", JoinTexts(text("lbGPSMode"), text("lbGPSFix")));
  setText("lbGPSLatLon", JoinTexts(text("lbGPSLat"), text("lbGPSLon")));
  setText("lbGPSUTCDateTime", JoinTexts(text("lbGPSUTCDate"), text("lbGPSUTCTime")));
  setText("lbGPSLocalDateTime", JoinTexts(text("lbGPSLocalDate"), text("lbGPSLocalTime")));
}

void TtbGPS::badFrame(const std::string& why) {
  // The count grows and the reason is logged; the labels keep their last values.
  ++badFrames_;
  qDebug().noquote() << "GPS tab:" << QString::fromStdString(why);
}

void TtbGPS::AddGPSData(const IDataCollector& gpsc) {
  // Changes are shown in collector order; an empty change pointer is skipped.
  for (int i = 0; i < gpsc.GetChangeCount(); ++i)
    if (DataChangePtr c = gpsc.GetChange(i)) ShowGPSChange(*c);
}

void TtbGPS::ShowGPSChange(const IDataChange& c) {
  const auto bytes = c.Bytes();
  // Shared values return early; the local date and time change only when a UTC moment was shown.
  if (const TGPSLabels::TShown shown = labels_->ShowChange(c); shown.handled) {
    if (shown.utc) showLocal(*shown.utc);
    rebuildCombined();
    return;
  }
  switch (c.GetID()) {
    case gpsHDOP:
    case gpsPDOP:
    case gpsVDOP: {
      const double v = c.AsDouble();
      // DOP IDs pick both the bar and the label by the same nested choice.
      ui::TLedMatrix32* bar = c.GetID() == gpsHDOP ? lmHDOP_ : c.GetID() == gpsPDOP ? lmPDOP_ : lmVDOP_;
      bar->SetValue(v);
      setText(c.GetID() == gpsHDOP ? "lbHDOP" : c.GetID() == gpsPDOP ? "lbPDOP" : "lbVDOP", DOPText(v));
      break;
    }
    case gpsUsedSats:
      setText("lbGPSSatellites", UsedSatsText(bytes.data(), static_cast<int>(bytes.size())));
      break;
    case gpsUBXMonVer: {
      auto r = ReadMonVer(bytes);
      // A frame that cannot be read returns through badFrame and leaves the module labels
      // unchanged.
      if (!r.value) return badFrame(r.error);
      setText("lbModSWVer", r.value->swVersion);
      setText("lbModHWVer", r.value->hwVersion);
      break;
    }
    case gpsUBXMonHW: {
      auto r = ReadMonHW(bytes);
      if (!r.value) return badFrame(r.error);
      setText("lbModAntStatus", AntStatusText(r.value->aStatus));
      setText("lbModAntPower", AntPowerText(r.value->aPower));
      setText("lbModNoiseLevel", std::to_string(r.value->noisePerMS));
      setText("lbModJamming", JammingText(r.value->jamInd));
      break;
    }
    case gpsUBXCfgDat: {
      auto r = ReadCfgDat(bytes);
      if (!r.value) return badFrame(r.error);
      setText("lbModDatum", DatumName(r.value->datumNum));
      break;
    }
    default:
      break;
  }
}

void TtbGPS::AddGPSData(const replay::TRSGPS& g) {
  // The moment ShowReplayFix returns is not used here, so a replayed fix leaves the local date and
  // time labels as they were.
  labels_->ShowReplayFix(g);
  rebuildCombined();
}

void TtbGPS::SetSatView(const std::vector<TGPSSatellite>& sats) { labels_->SetSatView(sats); }

void TtbGPS::ClearGPSDisplay() {
  skyView_.Clear();
  for (const char* n : {"lbGPSMode", "lbGPSFix", "lbGPSLat", "lbGPSLon", "lbGPSUTCDate", "lbGPSUTCTime",
                        "lbGPSLocalDate", "lbGPSLocalTime", "lbGPSAccuracy", "lbGPSSpeed", "lbGPSCourse",
                        "lbGPSAlt", "lbPDOP", "lbHDOP", "lbVDOP"})
    setText(n, "??");
  setText("lbGPSSatellites", "N/A");
  // Forgetting the position makes OpenWebMap find no address.
  labels_->ForgetPosition();
  for (const char* n : {"lbModSWVer", "lbModHWVer", "lbModAntStatus", "lbModAntPower", "lbModNoiseLevel",
                        "lbModJamming", "lbModDatum"})
    setText(n, "--");
  for (auto* m : {lmPDOP_, lmHDOP_, lmVDOP_}) m->SetValue(0);
  SetSatView({});
  rebuildCombined();
}

void TtbGPS::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  TZK2SubFormBase::AlertForm(flags, resE, true);
  if (flags.contains(afgGlobalDisable)) ClearGPSDisplay();
  TVisualConfigData* vis = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  // Collecting copies the sky view's scale and grid into the visual settings; populating applies
  // them back.
  if (vis && flags.contains(afgCollectVisuals)) {
    vis->SV_Scale = skyView_.Scale();
    vis->SV_Grid = skyView_.Grid();
  }
  if (vis && (flags.contains(afgPopulateVisuals) || flags.contains(afgPopulateVisualsGPS))) {
    skyView_.SetScale(vis->SV_Scale);
    skyView_.SetGrid(vis->SV_Grid);
  }
  // Bars of empty slots stay disabled whatever the broadcast enabled.
  for (size_t i = 0; i < bars_.size(); ++i)
    if (barLabels_[i]->text() == "-") CAG().Disable(bars_[i]);
  CAG().UpdateControls();
}

void TtbGPS::SkyViewClick() {
  // The new decoration is stored in the settings first, then the main form asks its forms to
  // populate their GPS visuals with it.
  const TSkyDecoration next = NextDecoration({skyView_.Scale(), skyView_.Grid()});
  skyView_.SetScale(next.scale);
  skyView_.SetGrid(next.grid);
  AlertForm(TAlertFlagSet{afgCollectVisuals});
  if (MainForm()) MainForm()->AlertForm({}, {}, TAlertFlagSet{afgPopulateVisualsGPS});
}

bool TtbGPS::OpenWebMap() {
  // Returns true only when the address was opened; with no position it returns false without a
  // message.
  const std::string address = WebMapAddress(Lat(), Lon());
  if (address.empty()) return false;
  if (OnOpenAddress && OnOpenAddress(address)) return true;
  // Nothing on this desktop opens web addresses: say so, with the address
  // to copy.
  const QString text = QString::fromStdString(WebMapFailedText(address));
  // OnMessage, when set, takes the place of the message box.
  if (OnMessage)
    OnMessage(text);
  else
    QMessageBox::warning(this, windowTitle(), text);
  return false;
}

void TtbGPS::placeBarLabels() {
  // Does nothing until numbers_ exists and each bar has its label, so moves and resizes during
  // construction are ignored.
  if (!numbers_ || barLabels_.size() != bars_.size()) return;
  // Each number centred under its bar's cells, which stand at the bar's left
  // edge (a scale may follow them); where the bars stand closer than a
  // number and a space, neighbours take turns between two rows.
  std::vector<int> centres;
  for (const ui::TLedMatrix32* bar : bars_) {
    const QRect g = bar->geometry();
    // The centre is half the cell width from the bar's left edge, clipped to the bar's width when
    // the bar is narrower.
    centres.push_back(g.x() + std::min(bar->CellWidth(), g.width()) / 2);
  }
  QFont bold = font();
  bold.setBold(true);
  const TSatLabelPlan plan = PlanSatLabels(centres, TGPSLabels::SatNumberWidth(barLabels_),
                                           QFontMetrics(bold).horizontalAdvance(QLatin1Char(' ')), 2);
  const int rowHeight = fontMetrics().height() + 2;
  numbers_->setFixedHeight(plan.rows * rowHeight + 2);
  for (size_t i = 0; i < bars_.size(); ++i) {
    const TSatLabelPlace& at = plan.places[i];
    // Each label stands 3 pixels below its bar and one row height lower when it is in the second
    // row.
    barLabels_[i]->setGeometry(at.x, bars_[i]->geometry().bottom() + 3 + at.row * rowHeight, at.width, rowHeight);
  }
}

void TtbGPS::fitScaleBar() {
  // The first bar carries the scale, so its minimum width follows the scale's current width.
  if (!bars_.empty()) bars_.front()->setMinimumWidth(bars_.front()->ScaleWidth());
}

bool TtbGPS::eventFilter(QObject* o, QEvent* e) {
  // Only events of the satellite bars trigger placing; every event is still passed on to the base
  // class.
  if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) &&
      std::find(bars_.begin(), bars_.end(), o) != bars_.end())
    placeBarLabels();
  // The scale's labels stand whole in the font the bar has now.
  if (e->type() == QEvent::FontChange && !bars_.empty() && o == bars_.front()) fitScaleBar();
  return TZK2SubForm::eventFilter(o, e);
}

}  // namespace zk::views
