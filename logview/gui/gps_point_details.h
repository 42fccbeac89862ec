#pragma once
// The detail tabs under the GPS View's point list: "Main", "Signals", "RDS",
// "Analyze" and "Band Scan" for the shown point, and the two info balloons
// that hold the RDS decoder identification and the AF list.
#include <QObject>
#include <QTabWidget>

#include "data/settings/config_data.h"
#include "logview/drive/gps_data.h"
#include "logview/drive/gps_point_layer.h"

class QGridLayout;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace zk::ui {
class ChartWidget;
class ChartSeries;
class TBalloon;
}  // namespace zk::ui

namespace zk::logview {

class TGPSPointDetails : public QTabWidget {
  Q_OBJECT
 public:
  explicit TGPSPointDetails(QWidget* parent = nullptr);

  // Shows P (none clears); cfg gives the threshold line's colour.
  void ShowPointDetails(drive::PGPSPoint P, const drive::TDriveContext& ctx, const TConfigData* cfg);
  drive::PGPSPoint LastPopulatedPoint() const { return LastPopulatedPoint_; }
  // The settings' chart look and series colours.
  void ApplyChartLook(const TConfigData& cfg);
  // Both "..." buttons: toggles the DI or AF balloon.
  void btnGPSDIMoreClick(QObject* sender);
  void HideBalloons();

  ui::ChartWidget* Chart() const { return chBand; }
  ui::TBalloon* DIBalloon() const { return FblnGPSDI; }
  ui::TBalloon* AFBalloon() const { return FblnGPSAF; }

 protected:
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* value(QWidget* page, QGridLayout* grid, int row, int col, const char* caption, const char* name,
                QLabel** captionOut = nullptr);
  void chBandBeforeDrawSeries(QPainter& painter);
  void clear();

  drive::PGPSPoint LastPopulatedPoint_ = nullptr;
  double reflevel_ = 0;
  TColor toolsColor_ = 0xFF;
  QWidget *tsMain = nullptr, *tsSignals = nullptr, *tsRDS = nullptr, *tsAnalyze = nullptr, *tsBand = nullptr;
  QLabel *lbGPSDT = nullptr, *lbGPSLat = nullptr, *lbGPSLon = nullptr, *lbGPSSpeed = nullptr,
         *lbGPSAlt = nullptr, *lbGPSAcc = nullptr, *lbGPSPI = nullptr, *lbGPSFreq = nullptr,
         *lbGPSChan = nullptr;
  QLabel* lbSignals[9] = {};
  QLabel *lbGPSRDSPI = nullptr, *lbGPSPTY = nullptr, *lbGPSTA = nullptr, *lbGPSTP = nullptr,
         *lbGPSMS = nullptr, *lbGPSPS = nullptr, *lbGPSRT = nullptr, *lbGPSDI = nullptr, *lbGPSAFC = nullptr,
         *lbGPSAF = nullptr;
  QLabel *lbPICaption = nullptr, *lbRDSPICaption = nullptr;
  QPushButton *btnGPSDIMore = nullptr, *btnGPSAFMore = nullptr;
  QTableWidget* sgAnalyze = nullptr;
  ui::ChartWidget* chBand = nullptr;
  ui::ChartSeries *srRaw = nullptr, *srSmooth = nullptr;
  ui::TBalloon *FblnGPSDI = nullptr, *FblnGPSAF = nullptr;
  QLabel* lbDIInfo = nullptr;
  QPlainTextEdit* mmAF = nullptr;
};

}  // namespace zk::logview
