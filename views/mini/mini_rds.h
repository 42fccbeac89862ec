#pragma once
// The mini RDS window: the tuned station's PI (or call letters), PS, PTYN,
// PTY, RadioText, MS, TP, TA, decoder identification, clock time and AFs,
// a running bit-error graph, the 16 x 2 group lights and the last raw
// groups. Fed by the RDS collector's changes after every group.
#include <QImage>
#include <QLabel>
#include <memory>

#include "core/enums.h"
#include "ui/frames/mini_window.h"
#include "ui/frames/view_roles.h"
#include "views/mini/mini_rds_rules.h"

class QPlainTextEdit;
class QTableWidget;
class QTimer;

namespace zk {
class IDataChange;
}

namespace zk::ui {
class TDisplayArea;
class TGraphDisplay;
}  // namespace zk::ui

namespace zk::views {

class TsmdimRDS : public ui::TMiniWindow, public ui::IRDSSink {
  Q_OBJECT
 public:
  // The clock times the lights' decay; it must outlive the window.
  explicit TsmdimRDS(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                     Clock& clock = systemClock());
  ~TsmdimRDS() override;
  void Init() override;
  void CleanUp() override;

  // The collector's mode, then every pending change in order.
  void AddRDSData(const IDataCollector& rdsc) override;
  void ApplyRDSChange(const IDataChange& change);
  void Clear() override;
  // The light timer's step (every 100 ms).
  void GroupLighterTimer();

  const TGroupLights& Lights() const { return lights_; }
  ui::TGraphDisplay& BER() { return *BERDISP_; }
  TRDSMode RDSMode() const { return FRDSMode_; }

 protected:
  void ClearDisplay() override { Clear(); }
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend class TGroupLightBox;
  void setText(const char* name, const QString& text);
  void addGroup(const std::span<const uint8_t> payload);
  void trimRawRows();
  void paintLights(QImage& buffer) const;

  QWidget* client_ = nullptr;
  QWidget* pbASrdsgroups_ = nullptr;
  ui::TDisplayArea* imgBER_ = nullptr;
  QTableWidget* ngRDSRAW_ = nullptr;
  QPlainTextEdit* AFList_ = nullptr;
  QLabel* lbPIc_ = nullptr;
  QTimer* GroupLighter_ = nullptr;
  std::unique_ptr<ui::TGraphDisplay> BERDISP_;
  QImage rds_groups_;
  TGroupLights lights_;
  TRDSMode FRDSMode_ = TRDSMode::modeUndefined;
};

}  // namespace zk::views
