#pragma once
// The value labels, satellite slots and sky view that the GPS tab and the
// mini GPS window share: both name their labels alike and show a change or a
// replayed fix with the same texts, so one piece of code writes them. The
// view keeps its own extras (the tab's DOP bars, combined and local labels).
#include <QLabel>
#include <functional>
#include <optional>
#include <vector>

#include "core/datetime.h"
#include "data/gps/gps_records.h"
#include "views/tabs/gps/gps_rules.h"

namespace zk {
class IDataChange;
namespace replay {
struct TRSGPS;
}
namespace ui {
class TLedMatrix32;
class TSkyViewA;
class TZK2SubFormBase;
}  // namespace ui
}  // namespace zk

namespace zk::views {

// The paint box of a sky view: lets the view draw its picture and passes
// left clicks on.
class TSkyPaintBox : public QWidget {
 public:
  TSkyPaintBox(QWidget* parent, ui::TSkyViewA& view, std::function<void()> onClick);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  ui::TSkyViewA& view_;
  std::function<void()> onClick_;
};

// A satellite bar as both GPS views show it: 0 to 60 dB, red below 25 dB
// and green from there, a held peak of 10 s, and the scale of the bar that
// carries one in steps of 1 dB (coarser where its labels would not stand
// apart), whole numbers, "dB" at its ends. The view sets the cells, the
// size and which bar shows the scale.
void SetUpSatBar(ui::TLedMatrix32& bar);

class TGPSLabels {
 public:
  // view: the labels' owner (found by name under root) and the source of the
  // settings; bars and barLabels: the 16 slots in slot order.
  TGPSLabels(QWidget& root, ui::TZK2SubFormBase& view, ui::TSkyViewA& sky,
             std::vector<ui::TLedMatrix32*> bars, std::vector<QLabel*> barLabels);

  // What a change showed beyond the labels.
  struct TShown {
    bool handled = false;         // the change was one of the shared values
    std::optional<DateTime> utc;  // a date or time was shown: its moment
  };
  // Fix, mode, position, UTC date and time, altitude, accuracy, course,
  // speed and the satellites (sky view and slots).
  TShown ShowChange(const IDataChange& c);
  // The fix stored with a replayed chunk: position, date and time, altitude,
  // fix, speed and accuracy; mode, course and satellites stay.
  std::optional<DateTime> ShowReplayFix(const replay::TRSGPS& g);
  // The slots from the usable satellites of a change.
  void SetSatView(const std::vector<TGPSSatellite>& sats);
  // Called when the slots show a number of another width than before: the
  // view places their labels anew.
  std::function<void()> OnNumberWidthChanged;
  // The width of the widest satellite number the labels show or may show
  // (two digits at least), in bold.
  static int SatNumberWidth(const std::vector<QLabel*>& labels);

  // The position last shown, in signed degrees; NaN when none.
  double LatDeg() const { return lat_; }
  double LonDeg() const { return lon_; }
  void ForgetPosition();

  void SetText(const char* name, const QString& text);
  // The date and time labels of a UTC moment, as the main window formats them.
  void ShowDateTime(DateTime utc, const char* dateName, const char* timeName);
  // The moment of a received date, or none when its day or month is zero or
  // it is no real date (outside bytes: every byte can be anything).
  static std::optional<DateTime> Moment(const TUTCDateTime& t);

 private:
  void setCoord(const char* name, const TGPSCoord& c, double& deg);
  int speedUnits() const;

  QWidget& root_;
  ui::TZK2SubFormBase& view_;
  ui::TSkyViewA& sky_;
  std::vector<ui::TLedMatrix32*> bars_;
  std::vector<QLabel*> barLabels_;
  double lat_;
  double lon_;
  int numberWidth_ = 0;
};

}  // namespace zk::views
