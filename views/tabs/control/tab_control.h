#pragma once
// The tuner control strip along the bottom of the main window: the tuner
// display, frequency entry, step and seek buttons, the input buttons, five
// preset buttons with the region list, audio play with volume and output
// device, record and replay, the logo and, during a replay, the replay
// navigation. Its decisions live in control_rules.h; this is the wiring.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace zk {
class IDataCollector;
class TDSRawAudioB;
struct TConfigData;
struct TZK2_RSQ;
namespace replay {
class TReplayStreamReader;
struct TRSEvent;
}  // namespace replay
namespace ui {
class ImageList;
class TBalloon;
class TDisplayArea;
class TMultiDisplay;
}  // namespace ui
}  // namespace zk

namespace zk::views {

class TtbControl : public ui::TZK2SubForm,
                   public ui::ITunerStrip,
                   public ui::IRSQSink,
                   public ui::IRDSSink,
                   public ui::IImageListView {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;

  explicit TtbControl(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  ~TtbControl() override;
  void Init() override;

  // Set by the main window: the audio output (with its device list) and, in
  // replay mode, the replay reader. Neither is owned.
  void SetAudio(TDSRawAudioB* audio);
  void SetReader(replay::TReplayStreamReader* reader) { RSR = reader; }
  // What the main window sets during a replay and a recording.
  void SetReplayReader(replay::TReplayStreamReader* reader) override { SetReader(reader); }
  void SetReplayTrackBar(uint32_t index) override;  // the position bar, without moving the reader
  void SetReplayPositionLabel(const QString& text) override;
  void BlinkRecordButton() override;  // alternates the record glyph while recording
  // The output devices by name, when no player is handed over (SetAudio fills them itself).
  void SetSoundDevices(const QStringList& names) override;
  replay::TReplayStreamReader* Reader() const { return RSR; }
  // The action list's Settings action, which the settings button runs (without
  // one, an action named "acSettings" in the window is looked up).
  void SetSettingsAction(QAction* action) { settingsAction_ = action; }
  // The shared button pictures (glyphs by the controls' "imageIndex").
  void SetButtonImages(const ui::ImageList* list);
  void SetImageLists(ui::TImageLists* lists) override;

  // The received-signal-quality record: its frequency goes to the display.
  void Do_RSQ(const TZK2_RSQ& rsq, double ts) override;
  // RDS light: off when a current change says no RDS was received.
  void AddRDSData(const IDataCollector& rdsc) override;
  int Stereo() const;
  int32_t GetStereo() override { return Stereo(); }
  void SetStereo(int32_t v) override;
  int Quality() const;
  void SetQuality(int32_t v) override;

  void StopPlay() override;
  void PausePlay() override;
  void DoPlayReplay();
  void DoStopReplay() override;
  bool LastIsPlaying() const { return FLastIsPlaying; }

  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void OnUnknownObject(QObject* sender, bool enabled) override;

  ui::TMultiDisplay& Display() { return *MDISP; }
  // The events shown in the event list, in order.
  const std::vector<replay::TRSEvent*>& ListedEvents() const { return events_; }

  // The user's actions, also for tests and the keyboard.
  void SetFreqClick();
  void StepClick(bool up);
  void SeekClick(bool up);
  void InputClick(bool mpx);
  void PlayClick();
  void RecordClick();
  void ReplayClick();

  // How the logo opens the maker's site (the desktop's handler unless a test
  // replaces it); the replay button's question (Yes true).
  std::function<bool(const std::string&)> OnOpenAddress;
  std::function<bool(const QString&)> OnConfirm;

 private:
  TConfigData* cfg() const;
  bool audioPlaying() const;
  void setAudioPlaying(bool on);
  void restartAudio();
  void showPlayFace(bool playing);
  void showRecordGlyph(int glyph);
  void showReplayPlayFace(bool playing);
  void fillEvents();
  void applyEnable(const std::string& name, bool on);
  void drawSpeaker(bool enabled);
  // The strip's panels and groups, left to right, as the constructor builds them.
  void buildPanelPlace(QHBoxLayout* row);
  void buildTuningButtons();
  void buildFrequencyEntry();
  void buildPresets();
  void buildInputButtons();
  void buildReplayPanel();
  void buildLogo(QHBoxLayout* row);
  void buildPlayPanel(QHBoxLayout* row);
  // Sizes the controls for their texts and pictures in the current font.
  void layoutPanels();
  bool eventFilter(QObject* o, QEvent* e) override;

  std::unique_ptr<ui::TMultiDisplay> MDISP;
  bool FLastIsPlaying = false;
  bool playingBeforeReplay_ = false;  // live audio played when the replay started
  replay::TReplayStreamReader* RSR = nullptr;
  TDSRawAudioB* audio_ = nullptr;
  const ui::ImageList* images_ = nullptr;
  std::vector<replay::TRSEvent*> events_;
  struct PresetAdapters;
  std::unique_ptr<PresetAdapters> presets_;
  // The information balloon over a preset button or the "More" list: the
  // frequency as its title, the preset's name beneath.
  ui::TBalloon* presetBalloon_ = nullptr;
  void showPresetBalloon(QWidget* control);

  QWidget* place_ = nullptr;  // where the tuner and replay panels take turns
  QWidget* pnTuner = nullptr;
  QWidget* pnReplay = nullptr;
  QWidget* pnPlay = nullptr;
  QWidget* pbLogo = nullptr;
  ui::TDisplayArea* imgDisplay = nullptr;
  ui::TDisplayArea* imgDisplay2 = nullptr;
  QDoubleSpinBox* edFreq = nullptr;
  QPushButton* btnAnt = nullptr;
  QPushButton* btnMPX = nullptr;
  QPushButton* btnPlay = nullptr;
  QPushButton* btnRecord = nullptr;
  QPushButton* btnReplay = nullptr;
  QPushButton* btnRepPlay = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* lbVolume = nullptr;
  QSlider* tbVolume = nullptr;
  QSlider* tbChunk = nullptr;
  QComboBox* cbSoundDev = nullptr;
  QComboBox* cbReplayEvents = nullptr;
  QCheckBox* cbTimeSync = nullptr;
  QPointer<QAction> settingsAction_;
  bool populating_ = false;
};

}  // namespace zk::views
