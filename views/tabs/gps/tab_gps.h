#pragma once
// The GPS tab: position, times, fix, speed, course, altitude, accuracy and
// dilutions of precision, the signal of up to 16 satellites as LED bars, a
// sky view, and the GPS module's own status. Fed with the GPS collector's
// changes (live) or the fix stored with each replayed chunk.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/gps/gps_records.h"
#include "ui/controls/sky_view.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"

class QLabel;
class QPushButton;

namespace zk {
class IDataChange;
class IDataCollector;
namespace replay {
struct TRSGPS;
}
namespace ui {
class TLedMatrix32;
}
}  // namespace zk

namespace zk::views {

class TGPSLabels;

class TtbGPS : public ui::TZK2SubForm, public ui::IGPSSink, public ui::IReplayGPSSink {
  Q_OBJECT
 public:
  explicit TtbGPS(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  ~TtbGPS() override;
  void Init() override;

  // Every pending change of the collector, in order.
  void AddGPSData(const IDataCollector& gpsc) override;
  // The fix stored with a replayed chunk.
  void AddGPSData(const replay::TRSGPS& rsgps);
  void AddReplayGPS(const replay::TRSGPS& fix) override { AddGPSData(fix); }
  void ShowGPSChange(const IDataChange& change);
  void SetSatView(const std::vector<TGPSSatellite>& sats);
  void ClearGPSDisplay();

  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  // The sky view's click: the next decoration, then every GPS view shows it.
  void SkyViewClick();
  // Opens the web map at the position; false (and nothing opened) without one.
  bool OpenWebMap();
  // How an address is opened (the desktop's handler unless a test replaces it).
  std::function<bool(const std::string&)> OnOpenAddress;
  // How the tab tells that the address could not be opened (a message box
  // unless a test replaces it).
  std::function<void(const QString&)> OnMessage;

  ui::TSkyViewA& SkyView() { return skyView_; }
  double Lat() const;
  double Lon() const;
  // Refused UBX frames so far (each also gave one debug line).
  int BadFrames() const { return badFrames_; }

 private:
  QLabel* value(const char* name);
  void setText(const char* name, const std::string& text);
  std::string text(const char* name) const;
  void showLocal(double utc);
  void rebuildCombined();
  void badFrame(const std::string& why);
  // The satellite numbers under their bars, after the bars moved.
  void placeBarLabels();
  // The bar with the scale as wide as its labels need.
  void fitScaleBar();
  bool eventFilter(QObject* o, QEvent* e) override;

  ui::TSkyViewA skyView_;
  QWidget* pb32Sats_ = nullptr;
  std::vector<ui::TLedMatrix32*> bars_;
  std::vector<QLabel*> barLabels_;
  QWidget* numbers_ = nullptr;  // the room under the bars that their numbers take
  ui::TLedMatrix32* lmPDOP_ = nullptr;
  ui::TLedMatrix32* lmHDOP_ = nullptr;
  ui::TLedMatrix32* lmVDOP_ = nullptr;
  QPushButton* btnWebMap_ = nullptr;
  std::unique_ptr<TGPSLabels> labels_;
  int badFrames_ = 0;
};

}  // namespace zk::views
