#pragma once
// The RDS tab: every decoded RDS field on one page per group type, the group
// flow, the group detector and the analysis panel beside it. The live feed
// comes from the main window's RDS collector while the tuner is the source;
// the field pages mirror a TRdsDisplayModel, which decides every text. The
// left panel, the divider strip and the analysis panel are placed by hand so
// that the divider slides them.
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "data/rds/rds_continuity.h"
#include "data/rds/rds_display_model.h"
#include "data/rds/rds_group_stats.h"
#include "storage/files/rds_record_source.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/rds/rds_rules.h"

class QAbstractButton;
#include <QGroupBox>
class QCheckBox;
class QGridLayout;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;
class QProgressBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zk {
class IDataCollector;
namespace rds {
class TRDSDataCollector;
}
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
class IChooser;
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
  // from: the collector the change came from ("Clear Analysis" zeroes its statistics).
  void ShowRDSChange(const IDataChange& change, const rds::TRDSDataCollector* from = nullptr);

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

  // The group detector: a light's state and its decay (a tick of GroupLighter).
  void SetGroupLight(int version, int number, int state);
  int GroupLight(int version, int number) const { return groupsAB_[version & 1][number & 15]; }
  void GroupLighterTimer();
  // The clock the lights decay on.
  void SetClock(const Clock& clock);
  void ClearAnalysis();

  // Replay of stored groups.
  struct TReplayStatus {
    int CurentRecord = -1;
    int CurentFreq = 0;
    double CurentTime = 0;
    int TotalRecords = 0;
    bool isPlay = false;
  };
  const TReplayStatus& ReplayStatus() const { return status_; }
  std::vector<rds::TRdsRecordSlot> ReadReplayRecords(int index, int before, int after);
  void GotoReplayRecord(int index);
  void StopReplay();
  void UpdateNavigation();
  void ReplayerTimer();
  // Loads a group data file chosen by the user (file source only).
  void LoadFile();
  void SetChooser(ui::IChooser* chooser) { chooser_ = chooser; }

  // The continuity analysis over the whole source, a window a turn.
  void Analyze();
  void CancelAnalyze() { cancelAnalyze_ = true; }
  bool Analyzing() const { return analyzing_; }
  void ExportSequence();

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

  // The panels and their groups, left to right and top to bottom.
  void buildLeft();
  void buildReplaySource(QGridLayout* root);
  // The field pages, one builder per page (tab_rds.cpp).
  class TFieldPages;
  void buildPages();
  void buildGroupFlow(QGridLayout* root);
  void buildGroupDetector(QGridLayout* root);
  void buildAnalysis();
  void buildGroupCounts(QGridLayout* root);
  void buildGroupStatistics(QGridLayout* root);
  void buildContinuityAnalysis(QGridLayout* root);
  void buildDivider();
  void layoutPanels();
  void registerField(QWidget* w);
  QWidget* field(const std::string& name) const;
  // A label of the tab by name, looked up once: the statistics labels change
  // with every group, and a search through the whole tab each time cost more
  // than the change.
  QLabel* label(const std::string& name);
  void applyRuler(const std::string& edit);
  void freezeClick();
  void updatePageRows();
  void refreshMode();
  void applyButtonImages();
  void showAnalysis(const IDataChange& change, const rds::TRDSDataCollector* from);
  void showFlow(QTableWidget* t, const rds::TGroupFlow& flow);
  void showCellHistory(int col, int row);
  void resetReplay();
  void feedReplayChanges();
  void setHistoryRow(int row, const rds::TRdsRecordSlot& slot, const rds::TRdsRecordSlot& current);
  void setPlayImage(int index);
  void analyzeStep();
  void finishAnalysis(bool cancelled);
  void cancelRunningAnalysis();
  void showNode(QTreeWidgetItem* item);
  void countSpan(const rds::TAnalysisBlock& b, const std::vector<int32_t>& marks, int sub);
  void setConAnCaptions(const char* a, const char* b);
  void buildReplay(QGroupBox* box);
  ui::IChooser& chooser() const;

  rds::TRdsDisplayModel model_;
  TReplaySource replaySource_ = TReplaySource::rsNone;
  bool replaySourceChanged_ = false;
  db::ICustomDataBaseModule* dm_ = nullptr;
  ui::ImageList* buttonImages_ = nullptr;
  std::map<std::string, QWidget*, std::less<>> fields_;
  std::map<std::string, QPointer<QLabel>, std::less<>> labels_;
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

  // Group statistics.
  const Clock* clock_ = &systemClock();
  rds::TGroupLighter lighter_{*clock_};
  QTimer* groupLighter_ = nullptr;
  rds::TGroupFlow rawFlow_{"ngRDSRAW", {"Block 1", "Block 2"}};
  rds::TGroupFlow anFlow_{"ngAnRaw", {"Block 1"}};
  const rds::TRDSDataCollector* lastAnalysisFrom_ = nullptr;
  // The newest analysis records of each cell of the group count grid.
  static constexpr size_t kCellCopies = 10;
  std::array<std::array<std::deque<rds::TRDSAnalyzeData>, 2>, 16> cellCopies_;

  // Replay.
  std::unique_ptr<rds::TRDSDataCollector> RDSCRep_;
  files::TRdsRecordSource source_;
  TReplayStatus status_;
  QTimer* replayer_ = nullptr;
  // Runs the replay timer exactly while a stored source plays.
  void syncReplayer();
  bool replayerAllowed_ = false;  // between Init and CleanUp
  ui::IChooser* chooser_ = nullptr;
  QSlider* tbRecord_ = nullptr;
  QSlider* rbDelay_ = nullptr;
  QCheckBox* cbCheckFreq_ = nullptr;
  QCheckBox* cbGap_ = nullptr;
  QSpinBox* edGap_ = nullptr;
  ui::TMultiStateImage* msiOnFreq_ = nullptr;
  ui::TMultiStateImage* msiOnTime_ = nullptr;
  QPushButton* btnFirst_ = nullptr;
  QPushButton* btnPrev_ = nullptr;
  QPushButton* btnPlay_ = nullptr;
  QPushButton* btnNext_ = nullptr;
  QPushButton* btnLast_ = nullptr;
  QPushButton* btnAnalyze_ = nullptr;
  bool movingSlider_ = false;

  // Continuity analysis.
  std::unique_ptr<rds::TContinuityAnalyzer> analyzer_;
  bool analyzing_ = false;
  bool cancelAnalyze_ = false;
  QTreeWidget* tvAn_ = nullptr;
  QTableWidget* ngConAn_ = nullptr;
  QPlainTextEdit* memSeq_ = nullptr;
  QPushButton* btnExportSeq_ = nullptr;
  // The blocks of the shown result, by their root's index.
  std::vector<rds::TAnalysisBlock> blocks_;
  // The sequence the export writes.
  const std::vector<uint8_t>* exportSeq_ = nullptr;
};

}  // namespace zk::views
