#pragma once
// The RDS tab: every decoded RDS field on one page per group type, the group
// flow, the group detector and the analysis panel beside it. The live feed
// comes from the main window's RDS collector while the tuner is the source;
// the field pages mirror a TRdsDisplayModel, which decides every text. The
// left panel, the divider strip and the analysis panel are placed by hand so
// that the divider slides them.
#include <QPoint>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "data/rds/rds_display_model.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/rds/rds_rules.h"

class QAbstractButton;
#include <QGroupBox>
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zk {
class IDataCollector;
class IDataChange;
namespace db {
class ICustomDataBaseModule;
}
namespace ui {
class TDisplayArea;
class TGraphDisplay;
class TImageLists;
class TMultiStateImage;
class ImageList;
}  // namespace ui
}  // namespace zk

namespace zk::views {

class TtbRDS : public ui::TZK2SubForm,
               public ui::IRDSSink,
               public ui::IDatabaseView,
               public ui::IImageListView,
               private rds::IRdsDisplaySink {
  Q_OBJECT
 public:
  explicit TtbRDS(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  ~TtbRDS() override;
  void Init() override;
  void CleanUp() override;

  // Live changes; only while the tuner is the source.
  void AddRDSData(const IDataCollector& rdsc) override;
  void ShowRDSChange(const IDataChange& change);

  void SetDM(db::ICustomDataBaseModule* dm) override { dm_ = dm; }
  void SetImageLists(ui::TImageLists* lists) override;

  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  // Blanks every display (Tag 101 blank, 102 "??") and resets the group states.
  void Clear();
  TReplaySource ReplaySource() const { return replaySource_; }
  void SetReplaySource(TReplaySource value);
  void UpdateReplayControls();

  // Moves the divider and both panels left by delta pixels (right when negative).
  void ShiftPanels(int delta);
  void ShowLeft();
  void ShowRight();

  rds::TRdsDisplayModel& Model() { return model_; }
  QWidget* PanelLeft() const { return pnLeft_; }
  QWidget* Divider() const { return pnDivide_; }
  QWidget* PanelAnalysis() const { return gbAnalysis_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // IRdsDisplaySink: the model's writes go to the controls of the same name.
  void TextChanged(const std::string& field, const std::string& text) override;
  void SelectionChanged(const std::string& field, const std::string& text, rds::TRdsTextSel sel) override;
  void LightChanged(const std::string& field, int image) override;
  void GridChanged(const rds::TRdsGrid& grid) override;
  void MemoChanged(const std::string& field, const std::deque<std::string>& lines) override;
  void AFSequencesChanged() override;
  void RTPlusDrawChanged(const rds::TRTPDraw& draw) override;
  void CaptionChanged(const std::string& field, const std::string& text) override;

  void buildLeft();
  void buildPages();
  void buildAnalysis();
  void layoutPanels();
  void registerField(QWidget* w);
  QWidget* field(const std::string& name) const;
  void applyRuler(const std::string& edit);
  void freezeClick();
  void updatePageRows();
  void refreshMode();
  void applyButtonImages();

  rds::TRdsDisplayModel model_;
  TReplaySource replaySource_ = TReplaySource::rsNone;
  bool replaySourceChanged_ = false;
  db::ICustomDataBaseModule* dm_ = nullptr;
  ui::ImageList* buttonImages_ = nullptr;
  std::map<std::string, QWidget*, std::less<>> fields_;
  // The selection and ruler buttons of each layered text edit.
  struct TRulerButtons {
    QAbstractButton* sel = nullptr;
    QAbstractButton* grid = nullptr;
  };
  std::map<std::string, TRulerButtons, std::less<>> rulers_;

  QWidget* pnLeft_ = nullptr;
  QWidget* pnDivide_ = nullptr;
  QGroupBox* gbAnalysis_ = nullptr;
  QTabWidget* pc1_ = nullptr;
  QGroupBox* gbReplaySource_ = nullptr;
  QGroupBox* gbReplay_ = nullptr;
  QPushButton* btnLoadFile_ = nullptr;
  QPushButton* btnFreezeRaw_ = nullptr;
  QTableWidget* ngRDSRAW_ = nullptr;
  QTableWidget* ngAnRaw_ = nullptr;
  QTableWidget* ngGroupAnalysis_ = nullptr;
  QTableWidget* ngReplayHistory_ = nullptr;
  QListWidget* lbAFSeq_ = nullptr;
  QWidget* pbRTP_ = nullptr;
  ui::TDisplayArea* imgBER_ = nullptr;
  std::unique_ptr<ui::TGraphDisplay> BERDISP_;
  ui::TMultiStateImage* groupsABDI_[2][16] = {};
  int groupsAB_[2][16] = {};
  QLabel* lbAnalyze_ = nullptr;
  QProgressBar* pbAnalyze_ = nullptr;
  QGroupBox* gbConAn_ = nullptr;
  QPushButton* btnCancelAnalyze_ = nullptr;
  bool inReposition_ = false;
  QPoint oldPos_;
  bool filling_ = false;
};

}  // namespace zk::views
