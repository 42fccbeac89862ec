// The tuner control strip: entry rounding, the step raster, the seek gate,
// the enable plan of the alert broadcast, audio play and pause, the replay
// navigation and its event list.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>

#include "core/clock.h"
#include "core/gui_invoker.h"
#include "data/settings/config_data.h"
#include "data/settings/presets.h"
#include "dsp/audio_player.h"
#include "link/zk2_records.h"
#include "platform/audio/audio_output.h"
#include "storage/replay/replay_file.h"
#include "storage/replay/replay_reader.h"
#include "storage/replay/replay_synth.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/artwork/image_lists.h"
#include "ui/controls/balloon.h"
#include "ui/display/multi_display.h"
#include "views/tabs/control/control_rules.h"
#include "views/tabs/control/tab_control.h"

namespace zk::test {
namespace {

using views::TtbControl;

// Checks views::StepFreqKHz, which takes the last tuned frequency in 10 kHz units, a step in kHz
// and a direction, and returns the next frequency in kHz on the step raster. The first row: 8755 *
// 10 = 87550, plus 100 is 87650; 87650 % 100 = 50 is not above half a step, so it rounds down to
// 87600.
TEST(TunerStripRules, StepRaster) {
  // last is in 10 kHz units, space in kHz; the negative space rows show a 200 kHz raster shifted
  // by 100 kHz.
  struct Case {
    int32_t last, space;
    bool up;
    int32_t kHz;
  } cases[] = {
      {8755, 100, true, 87600},    // 87650 - 50: a remainder of half a step rounds down
      {8755, 100, false, 87400},   // 87450 - 50
      {8710, -200, true, 87300},   // 87300 -> 87200 on the even raster, + 100
      {8710, -200, false, 86900},  // 86900 -> 86800, + 100
      {8710, 200, true, 87200},
      {8730, 200, true,
       87600},  // 87500: remainder 100 is not above half, so 87400? no: 87500 % 200 = 100 -> 87400
      {8700, 50, true, 87050},
      {8707, 50, true, 87100},  // 87120, remainder 20 rounds down
      {8708, 50, true, 87150},  // 87130, remainder 30 rounds up
  };
  // The sixth row worked out: (8730 + 20) * 10 = 87500, 87500 % 200 = 100, not > 100: 87400.
  cases[5].kHz = 87400;
  // The sixth row's expectation is set to 87400 before this loop runs, so that value is the one
  // checked.
  for (const auto& c : cases)
    EXPECT_EQ(views::StepFreqKHz(c.last, c.space, c.up), c.kHz) << c.last << " " << c.space << " " << c.up;
}

// FreqEntryToUnits turns an entry in MHz into 10 kHz units, rounding an exact half to the even
// unit: 98.125 gives 9812.5, which becomes 9812, and 98.375 gives 9837.5, which becomes 9838.
// 87.0049 gives 8700.49, which drops to 8700.
TEST(TunerStripRules, EntryRoundsHalvesToEven) {
  const std::pair<double, int32_t> cases[] = {{98.125, 9812}, {98.375, 9838},  {101.7, 10170},
                                              {87.5, 8750},   {107.99, 10799}, {87.0049, 8700}};
  for (auto [mhz, units] : cases) EXPECT_EQ(views::FreqEntryToUnits(mhz), units) << mhz;
}

// The rows mark the gate's edge: every value up to 0x010100FF is refused, and 0x01020000 and above
// are accepted.
TEST(TunerStripRules, SeekGate) {
  const std::pair<uint32_t, bool> cases[] = {{0, false},          {0x01000000, false}, {0x01010000, false},
                                             {0x010100FF, false}, {0x01020000, true},  {0x02000000, true}};
  for (auto [fw, ok] : cases) EXPECT_EQ(views::SeekSupported(fw), ok) << std::hex << fw;
}

// ReplayEventText builds "prefix [Index] : text" from the event; the third argument is the part
// number shown by the part events. The rows show a frequency value in 10 kHz units (10550 is
// 105.50 MHz), a scan step in 10 kHz units (10 is 100 kHz), and source 0 as the antenna and 1 as
// MPX.
TEST(TunerStripRules, EventListTexts) {
  replay::TReplayStreamFile file("unused.zrs");
  struct Case {
    replay::TRSEventType type;
    int32_t value, step;
    uint8_t source;
    const char* text;
  } cases[] = {
      {replay::TRSEventType::None, -1, 0, 0, "DT [7] : None"},
      {replay::TRSEventType::System, -1, 0, 0, "DT [7] : System"},
      {replay::TRSEventType::FreqChange, 10550, 0, 0, "DT [7] : Freq Change to 105.50 MHz"},
      {replay::TRSEventType::SourceChange, -1, 0, 0, "DT [7] : Source Change to Antenna"},
      {replay::TRSEventType::SourceChange, -1, 0, 1, "DT [7] : Source Change to MPX"},
      {replay::TRSEventType::BandScanStart, 8750, 10, 0, "DT [7] : BandScan Start 87.50 MHz [step=100 kHz] "},
      {replay::TRSEventType::BandScanEnd, 10800, 5, 0, "DT [7] : BandScan End 108.00 MHz [step=50 kHz] "},
      {replay::TRSEventType::BeginOfPart, -1, 0, 0, "DT [7] : Begin of Part 3"},
      {replay::TRSEventType::EndOfPart, -1, 0, 0, "DT [7] : End of Part 3"},
  };
  for (const auto& c : cases) {
    replay::TRSEvent e;
    e.Index = 7;
    e.EventType = c.type;
    e.Value = c.value;
    e.Step = c.step;
    e.Source = c.source;
    EXPECT_EQ(views::ReplayEventText("DT", e, 3), c.text);
  }
}

// PlanStripAlert turns one alert broadcast, the input source and the firmware value into a list of
// enable changes, without touching any widget.
TEST(TunerStripRules, PlanOfTheInputAndTheFirmware) {
  views::TStripAlertInput in;
  in.flags = TAlertFlagSet{afgInputChange};
  in.source = TTunerSource::tsrcMPX;
  in.fw = 0x01020000;
  // The plan may name a control more than once; the last entry is the one that takes effect, and
  // -1 means the plan leaves the control alone.
  auto last = [](const views::TStripAlertPlan& p, const std::string& name) {
    int v = -1;
    for (const auto& [n, on] : p.enables)
      if (n == name) v = on;
    return v;
  };
  auto p = views::PlanStripAlert(in);
  // On the MPX input every antenna-only control is switched off, and an input change also asks for
  // the audio to be restarted.
  for (const auto& n : views::AntennaOnlyControls()) EXPECT_EQ(last(p, n), 0) << n;
  EXPECT_TRUE(p.audioRestart);
  in.source = TTunerSource::tsrcAntenna;
  p = views::PlanStripAlert(in);
  for (const auto& n : views::AntennaOnlyControls()) EXPECT_EQ(last(p, n), 1) << n;
  // Old firmware: the seek buttons stay off even on the antenna and during a seek.
  in.fw = 0x01010003;
  in.flags = TAlertFlagSet{afgInputChange, afgFreqSeek};
  p = views::PlanStripAlert(in);
  EXPECT_EQ(last(p, "btnSeekUp"), 0);
  EXPECT_EQ(last(p, "btnSeekDown"), 0);
  EXPECT_EQ(last(p, "edFreq"), 1);
  // Boot-loader mode: the display off, the audio panel left alone.
  in.flags = TAlertFlagSet{afgModeB};
  p = views::PlanStripAlert(in);
  EXPECT_EQ(p.displayEnabled, 0);
  // -1 means the boot-loader plan never names pnPlay, so the play panel keeps its current state.
  EXPECT_EQ(last(p, "pnPlay"), -1);
}

// Reads the widget's own disabled attribute rather than isEnabled, so a control counts as enabled
// even when a hidden or disabled parent would make isEnabled false. A missing widget counts as
// disabled.
bool ownEnabled(QWidget* w) { return w && !w->testAttribute(Qt::WA_Disabled); }

// Fields are built in order and destroyed in reverse, so the strip is destroyed before the main
// form, the config and the audio player it points to.
class TunerStripTest : public ::testing::Test, public QtAppFirst {
 protected:
  // The firmware value passes the seek gate and the last frequency is 87.55 MHz. The first
  // broadcast carries mode A, a configuration change and an input change, so the strip applies its
  // values and its enable plan before each test starts.
  void SetUp() override {
    cfg = kDefaultConfigData;
    cfg.PresetManager = nullptr;
    main.appConfig = &cfg;
    main.fw = 0x01020000;
    main.lastFreq = 8755;
    main.resize(1100, 60);
    strip = ui::makeFormPtr<TtbControl>(&main);
    strip->resize(1100, TtbControl::kHeight);
    strip->SetAudio(&audio);
    strip->AlertForm(TAlertFlagSet{afgModeA, afgConfChange, afgInputChange});
  }
  template <typename T = QWidget>
  T* child(const char* name) {
    return strip->findChild<T*>(name);
  }

  // Manual time, so nothing in the strip or the audio player moves unless a test advances it.
  ManualClock clock{1000};
  // The null audio backend lets play and stop change Active without a sound device.
  TDSRawAudioB audio{clock, audio::createAudioDevices({audio::AudioBackend::Null, {}}, clock), false};
  TConfigData cfg;
  FakeMainForm main;
  ui::FormPtr<TtbControl> strip;
};

// The fake main form records each call as text, and its lastFreq stays fixed. So each step button
// click starts from the lastFreq the test set, not from the last entry.
TEST_F(TunerStripTest, EntryStepsSeekAndInputReachTheMainWindow) {
  auto* ed = child<QDoubleSpinBox>("edFreq");
  ed->setValue(98.13);
  QTest::keyClick(ed, Qt::Key_Return);
  // From 8755 with the default 100 kHz step: 87650 rounds down to 87600, which is shown as 87.6
  // and sent as SetFreq(8760).
  child<QPushButton>("btnFreqUp")->click();
  EXPECT_DOUBLE_EQ(ed->value(), 87.6);
  cfg.TUNER_Space = -200;
  main.lastFreq = 8710;
  // With space -200 and lastFreq 8710: 87300 lands on the shifted raster, so the strip sends
  // SetFreq(8730).
  child<QPushButton>("btnFreqUp")->click();
  EXPECT_DOUBLE_EQ(ed->value(), 87.3);
  child<QPushButton>("btnSeekUp")->click();
  child<QPushButton>("btnMPX")->click();
  EXPECT_EQ(main.calls, (std::vector<std::string>{"SetFreq(9813)", "SetFreq(8760)", "SetFreq(8730)",
                                                  "FreqSeek", "SetSourceInput(1)"}));
  EXPECT_TRUE(child<QPushButton>("btnMPX")->isChecked());
  EXPECT_FALSE(child<QPushButton>("btnAnt")->isChecked());
}

// The fixture's setup broadcast ran on the antenna input, so every antenna-only control starts
// enabled.
TEST_F(TunerStripTest, MpxInputDisablesFrequencyPresetAndSeekControls) {
  for (const auto& n : views::AntennaOnlyControls()) EXPECT_TRUE(ownEnabled(child(n.c_str()))) << n;
  cfg.TUNER_Source = TTunerSource::tsrcMPX;
  strip->AlertForm(TAlertFlagSet{afgModeA, afgInputChange});
  for (const auto& n : views::AntennaOnlyControls()) EXPECT_FALSE(ownEnabled(child(n.c_str()))) << n;
  EXPECT_TRUE(child<QPushButton>("btnMPX")->isChecked());
  // The display shows the source as a number, with 1 for MPX, the same mapping as the event list.
  EXPECT_EQ(strip->Display().TunerSource(), 1);
  // The input buttons and the audio controls stay usable on MPX.
  for (const char* n : {"btnAnt", "btnMPX", "btnPlay", "tbVolume"}) EXPECT_TRUE(ownEnabled(child(n))) << n;
  saveSnapshot(*strip, "views", "strip_mpx_input");

  // Old firmware: the seek buttons stay off on the antenna too.
  cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  // This firmware value is below the seek gate.
  main.fw = 0x01010000;
  strip->AlertForm(TAlertFlagSet{afgModeA, afgInputChange});
  EXPECT_TRUE(ownEnabled(child("edFreq")));
  EXPECT_FALSE(ownEnabled(child("btnSeekUp")));
  EXPECT_FALSE(ownEnabled(child("btnSeekDown")));
}

// The play button's face is its text plus the picture index it carries in a property.
TEST_F(TunerStripTest, PlayStopGlyphsAndTheLastStateThroughAScan) {
  auto* play = child<QPushButton>("btnPlay");
  auto face = [&] {
    return play->text().toStdString() + "/" + play->property("imageIndex").toString().toStdString();
  };
  EXPECT_EQ(face(), "Play/108");
  play->click();
  EXPECT_TRUE(audio.Active());
  EXPECT_EQ(face(), "Stop/104");
  EXPECT_TRUE(strip->LastIsPlaying());

  // A band scan start stops the audio and turns the display off, but keeps the playing state, so
  // the scan's stop can restart the audio.
  strip->AlertForm(TAlertFlagSet{afgModeA, afgBandScan, afgBandScanStart});
  EXPECT_FALSE(audio.Active());
  EXPECT_EQ(face(), "Play/108");
  EXPECT_TRUE(strip->LastIsPlaying());  // remembered for the end of the scan
  EXPECT_FALSE(strip->Display().Enabled());
  strip->AlertForm(TAlertFlagSet{afgModeA, afgBandScanStop});
  EXPECT_TRUE(audio.Active());
  EXPECT_EQ(face(), "Stop/104");
  EXPECT_TRUE(strip->Display().Enabled());

  // PausePlay stops the sound and keeps the remembered state, so the next tune starts the audio
  // again. StopPlay clears that state, so a later tune leaves the audio off.
  strip->PausePlay();
  EXPECT_FALSE(audio.Active());
  EXPECT_TRUE(strip->LastIsPlaying());
  strip->AlertForm(TAlertFlagSet{afgModeA, afgFreqChange});  // back to playing after a tune
  EXPECT_TRUE(audio.Active());
  strip->StopPlay();
  EXPECT_FALSE(strip->LastIsPlaying());
  strip->AlertForm(TAlertFlagSet{afgModeA, afgFreqChange});
  EXPECT_FALSE(audio.Active());
  EXPECT_EQ(face(), "Play/108");
}

// Moving the slider writes the configuration at once and asks the main form to pass the audio
// settings on, once for each change.
TEST_F(TunerStripTest, VolumeDeviceAndDisplayIndicators) {
  auto* vol = child<QSlider>("tbVolume");
  EXPECT_EQ(vol->value(), 100);
  EXPECT_EQ(child<QLabel>("lbVolume")->text(), "100 %");
  main.calls.clear();
  vol->setValue(40);
  EXPECT_EQ(cfg.AU_VOLUME, 40);
  EXPECT_EQ(child<QLabel>("lbVolume")->text(), "40 %");
  EXPECT_EQ(main.calls, std::vector<std::string>{"PopulateDSRASettings"});
  // The settings broadcast puts the stored value back without a write.
  cfg.AU_VOLUME = 70;
  main.calls.clear();
  // The settings broadcast sets the slider from cfg.AU_VOLUME without the write path, so the main
  // form records no call.
  strip->AlertForm(TAlertFlagSet{afgModeA, afgConfChange});
  EXPECT_EQ(vol->value(), 70);
  EXPECT_TRUE(main.calls.empty());

  // The RSQ frequency is in 10 kHz units; the display holds kHz, so 10170 becomes 101700.
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = 10170;
  strip->Do_RSQ(rsq, 0);
  EXPECT_EQ(strip->Display().Freq(), 101700u);
  strip->SetStereo(1);
  strip->SetQuality(7);
  EXPECT_EQ(strip->Stereo(), 1);
  EXPECT_EQ(strip->Quality(), 7);
  saveSnapshot(*strip, "views", "strip_live");
}

// OnConfirm stands in for the dialog: it records each question and returns the answer the test
// chooses.
TEST_F(TunerStripTest, ReplayAsksBeforeItStopsARecording) {
  std::vector<QString> asked;
  bool answer = false;
  strip->OnConfirm = [&](const QString& q) {
    asked.push_back(q);
    return answer;
  };
  main.recordMode = true;
  // With the answer false, the replay is refused and the main form gets no call.
  child<QPushButton>("btnReplay")->click();
  EXPECT_TRUE(main.calls.empty());
  answer = true;
  // With the answer true, the recording stops first, then the replay is toggled.
  child<QPushButton>("btnReplay")->click();
  EXPECT_EQ(asked, (std::vector<QString>{"Stop Recording?", "Stop Recording?"}));
  EXPECT_EQ(main.calls, (std::vector<std::string>{"ToggleRecordMode", "ToggleReplayMode"}));
  main.calls.clear();
  // With no recording running, the clicks later in this test must not ask again.
  main.recordMode = false;
  // The lamp: unlit while idle; lit at the start, then alternating with its
  // dimmer frame at each blink; unlit again at the stop.
  auto glyph = [&] { return child<QPushButton>("btnRecord")->property("imageIndex").toInt(); };
  EXPECT_EQ(glyph(), views::kRecordGlyph);
  strip->AlertForm(TAlertFlagSet{afgModeA, afgRecord, afgRecordStart});
  // The first entry is the glyph set by the record start; each BlinkRecordButton call after it
  // switches between the lit and dimmer frames.
  std::vector<int> shown{glyph()};
  for (int i = 0; i < 3; ++i) {
    strip->BlinkRecordButton();
    shown.push_back(glyph());
  }
  EXPECT_EQ(shown, (std::vector<int>{views::kRecordLitGlyph, views::kRecordBlinkGlyph, views::kRecordLitGlyph,
                                     views::kRecordBlinkGlyph}));
  strip->AlertForm(TAlertFlagSet{afgModeA, afgRecordStop});
  EXPECT_EQ(glyph(), views::kRecordGlyph);
  // Clicks with nothing recording go straight to the main form; the question count stays at two.
  child<QPushButton>("btnRecord")->click();
  child<QPushButton>("btnReplay")->click();
  EXPECT_EQ(main.calls, (std::vector<std::string>{"ToggleRecordMode", "ToggleReplayMode"}));
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(TunerStripTest, ReplayNavigationAndEventListOnASyntheticRecording) {
  TempDir dir;
  replay::SynthOptions o;
  o.seconds = 2.0;
  const replay::SynthResult w = replay::writeSyntheticRecording((dir.path() / "synth.zrs").string(), o);
  DirectInvoker direct;
  replay::TReplayStreamReader r(direct, clock);
  // CheckFiles returns the files of the first synthetic part, and each must be accepted before the
  // strip gets the reader.
  for (auto& f : r.CheckFiles(w.parts[0])) ASSERT_TRUE(r.AddFile(f));
  // More than 20 chunks, so moving the bar to chunk 12 later is within range.
  ASSERT_GT(r.LastIdx(), 20u);

  strip->SetReader(&r);
  // The held flags are set to the broadcast's mode before each replay start or stop, so the main
  // form and the broadcast agree.
  main.heldFlags = TAlertFlagSet{afgModeA, afgReplay};
  strip->AlertForm(TAlertFlagSet{afgModeA, afgReplay, afgReplayStart});
  EXPECT_TRUE(child("pnTuner")->isHidden());
  EXPECT_FALSE(child("pnReplay")->isHidden());
  EXPECT_EQ(child<QPushButton>("btnReplay")->text(), "Live");
  EXPECT_FALSE(ownEnabled(child("btnRecord")));
  auto* chunk = child<QSlider>("tbChunk");
  // The chunk bar runs from 1 to the reader's last index, so a bar value is a reader index.
  EXPECT_EQ(chunk->minimum(), 1);
  EXPECT_EQ(chunk->maximum(), static_cast<int>(r.LastIdx()));

  // One entry per event, each ending in its type's text.
  auto* events = child<QComboBox>("cbReplayEvents");
  // The combo box and ListedEvents run in parallel: entry i shows event i, which lets the
  // activation check further down look up the chunk.
  ASSERT_EQ(events->count(), static_cast<int>(strip->ListedEvents().size()));
  ASSERT_GT(events->count(), 0);
  bool freq = false, mpx = false, scan = false;
  for (int i = 0; i < events->count(); ++i) {
    const std::string t = events->itemText(i).toStdString();
    // Each entry starts with the recording's time and then its bracketed index, as the prefix and
    // index in ReplayEventText.
    EXPECT_EQ(t.rfind("14.12.2026 12:00:00 [", 0), 0u) << t;
    freq |=
        t.find("Freq Change to ") != std::string::npos && t.size() > 4 && t.substr(t.size() - 4) == " MHz";
    mpx |= t.find("Source Change to MPX") != std::string::npos;
    scan |= t.find("BandScan Start ") != std::string::npos && t.find("[step=") != std::string::npos;
  }
  EXPECT_TRUE(freq);
  EXPECT_TRUE(mpx);
  EXPECT_TRUE(scan);
  saveSnapshot(*strip, "views", "strip_replay_events");

  // Each navigation button moves the reader itself: the ends jump to the first or last index, and
  // next and previous step by one.
  child<QPushButton>("btnLast")->click();
  EXPECT_EQ(r.Idx(), r.LastIdx());
  child<QPushButton>("btnFirst")->click();
  EXPECT_EQ(r.Idx(), r.FirstIdx());
  child<QPushButton>("btnNext")->click();
  EXPECT_EQ(r.Idx(), r.FirstIdx() + 1);
  child<QPushButton>("btnPrev")->click();
  EXPECT_EQ(r.Idx(), r.FirstIdx());
  chunk->setValue(12);
  EXPECT_EQ(r.Idx(), 12u);
  const int mpxEntry = [&] {
    for (int i = 0; i < events->count(); ++i)
      if (events->itemText(i).contains("Source Change to MPX")) return i;
    return -1;
  }();
  // Choosing an event moves the reader to the index of that event's chunk, through ChunkToIndex.
  emit events->activated(mpxEntry);
  EXPECT_EQ(r.Idx(), r.ChunkToIndex(strip->ListedEvents()[mpxEntry]->ChunkIdx));

  // Playing without time sync: audio off, navigation locked, the play button off.
  child<QCheckBox>("cbTimeSync")->setChecked(false);
  child<QPushButton>("btnRepPlay")->click();
  EXPECT_EQ(child<QPushButton>("btnRepPlay")->property("tag").toInt(), 1);
  for (const char* n :
       {"btnFirst", "btnPrev", "btnNext", "btnLast", "tbChunk", "cbTimeSync", "cbReplayEvents", "btnPlay"})
    EXPECT_FALSE(ownEnabled(child(n))) << n;
  // A second click stops the reader, sets the tag back to 0 and unlocks the controls.
  child<QPushButton>("btnRepPlay")->click();
  EXPECT_FALSE(r.IsPlaying());
  EXPECT_EQ(child<QPushButton>("btnRepPlay")->property("tag").toInt(), 0);
  for (const char* n : {"btnFirst", "btnNext", "tbChunk", "cbTimeSync", "cbReplayEvents", "btnPlay"})
    EXPECT_TRUE(ownEnabled(child(n))) << n;

  // The reader's own moves come back as the bar's position and the label,
  // without moving the reader again.
  const uint32_t at = r.Idx();
  strip->SetReplayTrackBar(7);
  EXPECT_EQ(chunk->value(), 7);
  EXPECT_EQ(r.Idx(), at);
  strip->SetReplayPositionLabel("7 / 40");
  EXPECT_EQ(child<QLabel>("Label2")->text(), "7 / 40");

  // The stop brings the tuner panel back and restores the button's "Replay" text. The reader is
  // detached before Terminate, so the strip never holds a stopped reader.
  main.heldFlags = TAlertFlagSet{afgModeA};
  strip->AlertForm(TAlertFlagSet{afgModeA, afgReplayStop});
  EXPECT_FALSE(child("pnTuner")->isHidden());
  EXPECT_TRUE(child("pnReplay")->isHidden());
  EXPECT_EQ(child<QPushButton>("btnReplay")->text(), "Replay");
  strip->SetReader(nullptr);
  r.Terminate();
}

// Without the fixture: the strip is built with a preset manager in the configuration, inside an
// inner scope so it is destroyed before the manager.
TEST(TunerStripPresets, RegionListButtonsAndMoreListAreTheManagersControls) {
  qtApp();
  // The manager outlives the strip: it keeps the strip's controls.
  TPresetManager presets;
  TPresetRegion* vienna = presets.AddRegion(1, 1, "Vienna");
  presets.AddRegion(2, 2, "Graz");
  // Slots 0 and 1 land on btnPr1 and btnPr2; slot 7 has no button of its own and goes to the
  // "More" list.
  presets.AddPreset(-1, 0, "Oe1", 87800, vienna);
  presets.AddPreset(-1, 1, "FM4", 103800, vienna);
  presets.AddPreset(-1, 7, "Arabella", 92900, vienna);
  presets.SetSelectedRegion(vienna);
  std::vector<int32_t> selected;
  presets.OnPresetSelect = [&](TPreset& p) { selected.push_back(p.Freq); };
  TConfigData cfg = kDefaultConfigData;
  cfg.PresetManager = &presets;
  FakeMainForm main;
  main.appConfig = &cfg;
  {
    auto strip = ui::makeFormPtr<TtbControl>(&main);
    auto* regions = strip->findChild<QComboBox*>("cbRegions");
    ASSERT_EQ(regions->count(), 2);
    EXPECT_EQ(regions->currentText(), "Vienna");
    EXPECT_NE(strip->findChild<QPushButton*>("btnPr1")->text().indexOf("87"), -1);
    EXPECT_NE(strip->findChild<QPushButton*>("btnPr2")->text().indexOf("103"), -1);
    strip->findChild<QPushButton*>("btnPr2")->click();
    EXPECT_EQ(selected, std::vector<int32_t>{103800});
    EXPECT_GE(strip->findChild<QComboBox*>("cbPresetMore")->count(), 2);  // "More" and Arabella
    // Picking a region in the combo box changes the manager's selected region directly.
    regions->setCurrentIndex(1);
    EXPECT_EQ(presets.SelectedRegion()->Name, "Graz");
    // The btnPrs buttons save into a slot through the main form, not through the manager.
    strip->findChild<QPushButton*>("btnPrs3")->click();
    EXPECT_EQ(main.calls.back(), "OnPresetSaveClick");
    // Resting the mouse on a preset shows the information balloon: its
    // frequency as the title, its name beneath, hiding after 5 s; a free
    // slot and the "More" entry show none, leaving hides it.
    regions->setCurrentIndex(0);
    auto* balloon = strip->findChild<ui::TBalloon*>("PresetBalloon");
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->Duration(), 5000);
    EXPECT_FALSE(balloon->Icon().isNull());
    auto* more = strip->findChild<QComboBox*>("cbPresetMore");
    struct Hover {
      QWidget* control;
      int moreIndex;      // the "More" list's choice first; -1 leaves it
      const char* title;  // null: no balloon
      const char* name;
    };
    const Hover hovers[] = {
        {strip->findChild<QPushButton*>("btnPr1"), -1, "87.80", "Oe1"},
        {strip->findChild<QPushButton*>("btnPr2"), -1, "103.80", "FM4"},
        {strip->findChild<QPushButton*>("btnPr5"), -1, nullptr, nullptr},
        {more, 0, nullptr, nullptr},
        {more, 1, "92.90", "Arabella"},
    };
    for (const Hover& h : hovers) {
      // The signal blocker lets the test choose a "More" entry without selecting that preset,
      // which would tune and add to selected.
      if (h.moreIndex >= 0) {
        const QSignalBlocker quiet(more);
        more->setCurrentIndex(h.moreIndex);
      }
      // Enter and Leave are sent straight to the control, so the balloon logic runs without a real
      // mouse or a shown window.
      QEvent enter(QEvent::Enter);
      QCoreApplication::sendEvent(h.control, &enter);
      const std::string where = h.control->objectName().toStdString() + " " + std::to_string(h.moreIndex);
      EXPECT_EQ(balloon->isVisible(), h.title != nullptr) << where;
      if (h.title) {
        EXPECT_EQ(balloon->Caption(), h.title) << where;
        EXPECT_EQ(balloon->findChild<QLabel*>("InfoBalloonLabel")->text(), h.name) << where;
        EXPECT_EQ(balloon->AlignControl(), h.control) << where;
        EXPECT_TRUE(balloon->HideTimer().isActive()) << where;
      }
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(h.control, &leave);
      EXPECT_FALSE(balloon->isVisible()) << where;
    }
  }
}

// The button only triggers the action it was given; the runs counter shows that one click gives
// one trigger.
TEST_F(TunerStripTest, SettingsButtonRunsTheSettingsAction) {
  QAction settings("Settings");
  int runs = 0;
  QObject::connect(&settings, &QAction::triggered, [&] { ++runs; });
  strip->SetSettingsAction(&settings);
  child<QPushButton>("btnSettings")->click();
  EXPECT_EQ(runs, 1);
}

// OnOpenAddress replaces opening the browser; the strip must be shown for the mouse click to reach
// the logo.
TEST_F(TunerStripTest, LogoOpensTheMakersSite) {
  std::vector<std::string> opened;
  strip->OnOpenAddress = [&](const std::string& a) {
    opened.push_back(a);
    return true;
  };
  QWidget* logo = child("pbLogo");
  ASSERT_NE(logo, nullptr);
  strip->show();
  QTest::mouseClick(logo, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
}

// Whether two controls share pixels.
bool Overlap(const QWidget* a, const QWidget* b) {
  // Both rectangles are mapped to the window's coordinates, so controls with different parents can
  // be compared.
  const QRect ra(a->mapTo(a->window(), QPoint(0, 0)), a->size());
  const QRect rb(b->mapTo(b->window(), QPoint(0, 0)), b->size());
  return ra.intersects(rb);
}

// Every visible control of a panel, inside the panel and clear of the others,
// and each button wide enough for its text and picture.
void ExpectLaidOut(QWidget* panel) {
  // Only named, unhidden direct children count; more than three must be found, or the panel was
  // not laid out at all.
  std::vector<QWidget*> controls;
  for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isHidden() && !w->objectName().isEmpty()) controls.push_back(w);
  ASSERT_GT(controls.size(), 3u) << panel->objectName().toStdString();
  for (size_t i = 0; i < controls.size(); ++i) {
    QWidget* w = controls[i];
    const std::string name = w->objectName().toStdString();
    // A child's geometry is in its parent's coordinates, so it must lie within the panel's own
    // rectangle from (0, 0).
    EXPECT_TRUE(QRect(QPoint(0, 0), panel->size()).contains(w->geometry())) << name;
    // Each pair is checked once, as j starts after i.
    for (size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(Overlap(w, controls[j])) << name << " / " << controls[j]->objectName().toStdString();
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      const int text = b->fontMetrics().horizontalAdvance(b->text());
      const int picture = b->icon().isNull() ? 0 : b->iconSize().width();
      // The style's frame takes two pixels on each side.
      EXPECT_GE(b->width(), text + picture + 4) << name << " \"" << b->text().toStdString() << "\"";
    }
  }
}

// A second strip is built with presets and picture lists. The fixture's strip has no presets, so
// its preset buttons would carry no text to measure.
TEST_F(TunerStripTest, ControlsFitTheirTextsAndPicturesAtTheNarrowestWindow) {
  ui::TImageLists lists;
  ASSERT_TRUE(lists.Fill());
  strip->SetImageLists(&lists);
  TPresetManager presets;
  TPresetRegion* region = presets.AddRegion(1, 1, "Region");
  // Five presets with empty names from 103200 kHz in 1000 kHz steps; their buttons show only the
  // frequency, 103.20 to 107.20.
  for (int i = 0; i < 5; ++i) presets.AddPreset(-1, i, "", 103200 + i * 1000, region);
  presets.SetSelectedRegion(region);
  cfg.PresetManager = &presets;
  auto withPresets = ui::makeFormPtr<TtbControl>(&main);
  withPresets->SetImageLists(&lists);
  // The narrowest main window leaves the strip 1004 pixels.
  withPresets->resize(1004, TtbControl::kHeight);
  saveSnapshot(*withPresets, "views", "strip_narrow");
  for (const char* panel : {"pnTuner", "pnPlay"}) ExpectLaidOut(withPresets->findChild<QWidget*>(panel));
  EXPECT_FALSE(
      Overlap(withPresets->findChild<QWidget*>("pnPlace"), withPresets->findChild<QWidget*>("pnPlay")));
  EXPECT_GE(withPresets->findChild<QWidget*>("pbLogo")->width(), 0);
  for (int i = 1; i <= 5; ++i) {
    auto* b = withPresets->findChild<QPushButton*>(QString("btnPr%1").arg(i));
    EXPECT_EQ(b->text().trimmed(), QString::number(103.2 + (i - 1), 'f', 2));
  }

  // Replay: picture buttons without overlapping text, the position and the
  // events in full view.
  TempDir dir;
  replay::SynthOptions o;
  o.seconds = 1.0;
  const replay::SynthResult w = replay::writeSyntheticRecording((dir.path() / "synth.zrs").string(), o);
  DirectInvoker direct;
  replay::TReplayStreamReader r(direct, clock);
  for (auto& f : r.CheckFiles(w.parts[0])) ASSERT_TRUE(r.AddFile(f));
  withPresets->SetReader(&r);
  main.heldFlags = TAlertFlagSet{afgModeA, afgReplay};
  withPresets->AlertForm(TAlertFlagSet{afgModeA, afgReplay, afgReplayStart});
  // The longest position text expected, so the label's width is checked against its worst case.
  withPresets->SetReplayPositionLabel("Current: 14.12.2026 12:00:00 [12345/12345]");
  saveSnapshot(*withPresets, "views", "replay_bar");
  ExpectLaidOut(withPresets->findChild<QWidget*>("pnReplay"));
  auto* label = withPresets->findChild<QLabel*>("Label2");
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
  for (const char* n : {"btnFirst", "btnPrev", "btnRepPlay", "btnNext", "btnLast"}) {
    auto* b = withPresets->findChild<QPushButton*>(n);
    EXPECT_FALSE(b->icon().isNull()) << n;
    EXPECT_TRUE(b->text().isEmpty()) << n;  // the picture alone, its text as the hint
    EXPECT_FALSE(b->toolTip().isEmpty()) << n;
  }
  main.heldFlags = TAlertFlagSet{afgModeA};
  withPresets->AlertForm(TAlertFlagSet{afgModeA, afgReplayStop});
  withPresets->SetReader(nullptr);
  r.Terminate();
  // The configuration outlives this test's local preset manager, so its pointer is cleared before
  // the manager is destroyed.
  cfg.PresetManager = nullptr;
}

// Checked both ways: a replay always stops the live audio, and its stop brings back exactly the
// state held before, with the matching button text.
TEST_F(TunerStripTest, LiveAudioComesBackAfterAReplay) {
  for (const bool playing : {true, false}) {
    if (playing != audio.Active()) child<QPushButton>("btnPlay")->click();
    ASSERT_EQ(audio.Active(), playing);
    main.heldFlags = TAlertFlagSet{afgModeA, afgReplay};
    strip->AlertForm(TAlertFlagSet{afgModeA, afgReplay, afgReplayStart});
    EXPECT_FALSE(audio.Active());
    main.heldFlags = TAlertFlagSet{afgModeA};
    strip->AlertForm(TAlertFlagSet{afgModeA, afgReplayStop});
    EXPECT_EQ(audio.Active(), playing) << playing;
    EXPECT_EQ(strip->LastIsPlaying(), playing);
    EXPECT_EQ(child<QPushButton>("btnPlay")->text(), playing ? "Stop" : "Play");
  }
}

}  // namespace
}  // namespace zk::test
