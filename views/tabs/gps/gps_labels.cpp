/*
 * Writes the GPS values that the tab and the mini window share into labels found by object name
 * under a root widget, so any view that names its labels alike gets the same texts. ShowChange
 * sends one live change, chosen by its ID, to the text helpers of gps_rules, keeps the position in
 * degrees and reports any UTC moment it decoded. ShowReplayFix does the same from a stored fix.
 * Satellite changes feed both the sky view and SetSatView, which fills the bars and their number
 * labels and calls OnNumberWidthChanged when the widest number changes width. Coordinate notation
 * and speed units are read from the main form on every call, with defaults when there is none.
 */
#include "views/tabs/gps/gps_labels.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <limits>

#include "core/endian.h"
#include "data/changes/data_collector.h"
#include "data/gps/gps_collector.h"
#include "data/gps/gps_message.h"
#include "data/gps/ubx_status.h"
#include "data/settings/config_data.h"
#include "storage/replay/replay_format.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/sky_view.h"
#include "ui/frames/sub_form.h"
#include "core/nan.h"
#include "ui/qstring.h"

namespace zk::views {

namespace {


using ui::Q;

}  // namespace

void SetUpSatBar(ui::TLedMatrix32& bar) {
  bar.SetMin(0);
  bar.SetMax(60);
  bar.SetPeakHoldCalc(false);
  bar.SetPeakHoldTime(10000);
  bar.SetUnits("dB");
  bar.SetScaleStep(1);
  bar.SetValueFormat("%.0f");
  bar.SetColorsAt({0, 25}, {clRed, clLime});
  // Starts the bar at 0, so a new slot shows no signal until the first satellite change.
  bar.SetValue(0);
}

// The sky view is held by reference and must outlive the paint box; an empty onClick makes clicks
// do nothing.
TSkyPaintBox::TSkyPaintBox(QWidget* parent, ui::TSkyViewA& view, std::function<void()> onClick)
    : QWidget(parent), view_(view), onClick_(std::move(onClick)) {}

// Each paint draws into a fresh image of the widget's current size and then copies it onto the
// widget, so after a resize the next picture simply takes the new size.
void TSkyPaintBox::paintEvent(QPaintEvent*) {
  QImage img(size(), QImage::Format_ARGB32_Premultiplied);
  view_.Draw(img);
  QPainter(this).drawImage(0, 0, img);
}

void TSkyPaintBox::mouseReleaseEvent(QMouseEvent* e) {
  // Clicks only on a left-button release inside the box, so a press that is dragged off the box
  // and released outside does not click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
}

// The position starts as NaN, so LatDeg and LonDeg report none and no web-map address exists until
// a coordinate arrives; bars and barLabels are paired by index.
TGPSLabels::TGPSLabels(QWidget& root, ui::TZK2SubFormBase& view, ui::TSkyViewA& sky,
                       std::vector<ui::TLedMatrix32*> bars, std::vector<QLabel*> barLabels)
    : root_(root),
      view_(view),
      sky_(sky),
      bars_(std::move(bars)),
      barLabels_(std::move(barLabels)),
      lat_(kNaN),
      lon_(kNaN) {}

void TGPSLabels::SetText(const char* name, const QString& text) {
  // A label missing under root is skipped, which lets a view that lacks some shared labels still
  // use this code.
  if (auto* l = root_.findChild<QLabel*>(name)) l->setText(text);
}

void TGPSLabels::ForgetPosition() { lat_ = lon_ = kNaN; }

int TGPSLabels::speedUnits() const {
  const TConfigData* cfg = view_.MainForm() ? view_.MainForm()->GetAppConfig() : nullptr;
  // Without a main form or config the units fall back to 1, which SpeedText shows as km/h.
  return cfg ? cfg->GPS_SpeedUnits : 1;
}

void TGPSLabels::setCoord(const char* name, const TGPSCoord& c, double& deg) {
  // Without a config the default-constructed notation is used.
  const TConfigData* cfg = view_.MainForm() ? view_.MainForm()->GetAppConfig() : nullptr;
  const TGeoCoordNotation n = cfg ? cfg->GPS_Coordinates : TGeoCoordNotation{};
  SetText(name, Q(FormatGPSCoord(c, GPSCoordFormat(n))));
  // The label text and the degrees in lat_ or lon_ are written together, so what is shown and what
  // LatDeg/LonDeg report stay in step.
  deg = GPSCoordToDeg(c);
}

std::optional<DateTime> TGPSLabels::Moment(const TUTCDateTime& t) {
  // A zero day or month is rejected before encoding; any other impossible field, such as month 13,
  // makes TryEncodeDateTime fail and also gives none.
  if (t.dd == 0 || t.mon == 0) return std::nullopt;
  DateTime utc = 0;
  // sss is scaled by 10 before encoding, so sss 25 is passed on as 250.
  if (!TryEncodeDateTime(t.yy, t.mon, t.dd, t.hh, t.min, t.ss, t.sss * 10, utc)) return std::nullopt;
  return utc;
}

void TGPSLabels::ShowDateTime(DateTime utc, const char* dateName, const char* timeName) {
  QString d, tm;
  if (ui::ICustomZK2MainForm* mf = view_.MainForm()) {
    mf->OnDateTimeFormat(utc, true, false, false, d);
    mf->OnDateTimeFormat(utc, false, true, false, tm);
  }
  // Both labels are written even without a main form, then with empty texts, so old values do not
  // stay shown.
  SetText(dateName, d);
  SetText(timeName, tm);
}

TGPSLabels::TShown TGPSLabels::ShowChange(const IDataChange& c) {
  const auto bytes = c.Bytes();
  // handled starts true and only the default case clears it, so the caller gets every unknown ID
  // back to handle itself.
  TShown shown{true, std::nullopt};
  switch (c.GetID()) {
    case gpsAltitude:
      // Above mean sea level, as every replayed fix, campaign log and export
      // stores it; the ellipsoid height (altitude plus geoid separation) would
      // read 45 m higher live than in a replay of the same drive.
      SetText("lbGPSAlt", Q(AltitudeText(c.AsDouble())));
      break;
    case gpsCourse:
      SetText("lbGPSCourse", Q(CourseText(c.AsDouble())));
      break;
    case gpsFix:
      // A value outside the table keeps the last fix shown.
      if (const std::string t = FixText(c.AsInteger()); !t.empty()) SetText("lbGPSFix", Q(t));
      break;
    case gpsHAccuracy:
      SetText("lbGPSAccuracy", Q(AccuracyText(c.AsDouble())));
      break;
    case gpsLat:
    case gpsLon:
      // A payload shorter than a stored coordinate is ignored, and the label and degrees keep
      // their last values.
      if (bytes.size() >= TGPSCoord::kSize) {
        const TGPSCoord coord = TGPSCoord::load(bytes.data());
        if (c.GetID() == gpsLat)
          setCoord("lbGPSLat", coord, lat_);
        else
          setCoord("lbGPSLon", coord, lon_);
      }
      break;
    case gpsMode:
      // The mode is the first byte read as a letter; an empty payload or an unknown letter keeps
      // the last mode shown.
      if (!bytes.empty())
        if (const std::string t = ModeText(static_cast<char>(bytes[0])); !t.empty())
          SetText("lbGPSMode", Q(t));
      break;
    case gpsSpeed:
      SetText("lbGPSSpeed", Q(SpeedText(c.AsDouble(), speedUnits())));
      break;
    case gpsUTCDate:
    case gpsUTCTime:
      // Date and time changes carry the same combined record, so either one rewrites both labels;
      // an invalid moment leaves utc empty and the labels as they were.
      if (bytes.size() >= TUTCDateTime::kSize) {
        shown.utc = Moment(TUTCDateTime::load(bytes.data()));
        if (shown.utc) ShowDateTime(*shown.utc, "lbGPSUTCDate", "lbGPSUTCTime");
      }
      break;
    case gpsSatsInView: {
      auto sats = ReadSatArray(bytes);
      // A payload that ReadSatArray cannot read leaves the sky view and the slots untouched.
      if (!sats) break;
      // Every satellite in view goes to the sky view; only those with a
      // signal get a bar.
      std::vector<TGPSSatellite> usable;
      for (const auto& s : *sats) {
        if (s.InView) {
          if (s.SNR >= 0) usable.push_back(s);
          sky_.AddSat(s.Num, s.Azimuth, s.Elevation, s.SNR, s.Used);
        } else {
          // A satellite reported as out of view is removed from the sky view; satellites missing
          // from the array are left as they were.
          sky_.DelSat(s.Num);
        }
      }
      // The slots are rebuilt from scratch on every satellite change, from the usable list alone.
      SetSatView(usable);
      break;
    }
    default:
      shown.handled = false;
      break;
  }
  return shown;
}

std::optional<DateTime> TGPSLabels::ShowReplayFix(const replay::TRSGPS& g) {
  auto coord = [this](const TGPSCoord& c, const char* name, double& deg) {
    if (c.Coord() != 0) {
      setCoord(name, c, deg);
    } else {
      SetText(name, "??");
      deg = kNaN;
    }
  };
  coord(g.Lat, "lbGPSLat", lat_);
  coord(g.Lon, "lbGPSLon", lon_);
  std::optional<DateTime> utc;
  if (g.UTCDateTime.DateTime() == 0) {
    SetText("lbGPSUTCDate", "??");
    SetText("lbGPSUTCTime", "??");
  } else if ((utc = Moment(g.UTCDateTime))) {
    ShowDateTime(*utc, "lbGPSUTCDate", "lbGPSUTCTime");
  }
  SetText("lbGPSAlt", Q(AltitudeText(g.Altitude)));
  const std::string fix = FixText(g.Fix);
  SetText("lbGPSFix", fix.empty() ? QStringLiteral("??") : Q(fix));
  SetText("lbGPSSpeed", Q(SpeedText(g.Speed, speedUnits())));
  SetText("lbGPSAccuracy", Q(AccuracyText(g.HAccuracy)));
  return utc;
}

void TGPSLabels::SetSatView(const std::vector<TGPSSatellite>& sats) {
  const auto slotList = SatSlots(sats);
  // Only as many slots are written as the shorter of the slot list, bars and labels holds.
  for (size_t i = 0; i < slotList.size() && i < bars_.size() && i < barLabels_.size(); ++i) {
    const auto& s = slotList[i];
    bars_[i]->SetValue(s.value);
    bars_[i]->setEnabled(s.enabled);
    QLabel* l = barLabels_[i];
    l->setText(Q(s.label));
    // Set only what changed: a style sheet set again restyles the label even
    // when it is the same, and the satellites come several times a second.
    if (l->font().bold() != s.bold) {
      QFont f = l->font();
      f.setBold(s.bold);
      l->setFont(f);
    }
    // Red marks a slot whose satellite has a negative SNR, as SatSlots sets it; empty slots get
    // black.
    const QString style = s.red ? QStringLiteral("color: red;") : QStringLiteral("color: black;");
    if (l->styleSheet() != style) l->setStyleSheet(style);
  }
  // A number of another width needs its labels placed anew.
  const int widest = SatNumberWidth(barLabels_);
  if (widest != numberWidth_) {
    numberWidth_ = widest;
    if (OnNumberWidthChanged) OnNumberWidthChanged();
  }
}

int TGPSLabels::SatNumberWidth(const std::vector<QLabel*>& labels) {
  int w = 0;
  for (const QLabel* l : labels) {
    // Measured in bold whatever the label's current weight, because a used satellite's number
    // turns bold and must not widen then; an empty list gives 0.
    QFont bold = l->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Room for any two-digit number at least, so the places stay put while
    // the satellites change.
    w = std::max({w, fm.horizontalAdvance(QStringLiteral("88")), fm.horizontalAdvance(l->text())});
  }
  return w;
}

}  // namespace zk::views
