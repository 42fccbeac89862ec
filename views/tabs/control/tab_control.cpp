/*
 * Builds and runs the radio's control strip: a tuner panel and a replay panel that share one
 * place, a logo that takes the spare width, and an audio panel. The constructor creates the
 * widgets at fixed spots, and layoutPanels then sizes them from their fonts and pictures; it runs
 * again whenever button images change. Init must run next: it creates the multi-display (MDISP),
 * hooks the speaker icon into the control group, and hands the preset controls to the preset
 * manager through small adapters. After that the main form drives the strip mostly through
 * AlertForm, which gets a plan from PlanStripAlert and applies it step by step. While populating_
 * is set, the slots ignore value changes, so code that fills controls does not trigger user
 * actions; RSR, the replay reader, may be null, and each replay action checks it.
 */
#include "views/tabs/control/tab_control.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "data/changes/data_collector.h"
#include "data/rds/rds_change_ids.h"
#include "data/settings/config_data.h"
#include "data/settings/inner_commands.h"
#include "data/settings/output_volume.h"
#include "data/settings/presets.h"
#include "dsp/audio_player.h"
#include "link/zk2_records.h"
#include "platform/desktop/open_document.h"
#include "storage/replay/replay_file.h"
#include "storage/replay/replay_reader.h"
#include "ui/artwork/image_lists.h"
#include "ui/control_walk.h"
#include "ui/controls/balloon.h"
#include "ui/controls/control_helpers.h"
#include "ui/display/multi_display.h"
#include "ui/frames/main_form_settings.h"
#include "ui/image_list.h"
#include "ui/maker_texts.h"
#include "ui/widget_builder.h"
#include "views/tabs/control/control_rules.h"

namespace zk::views {

namespace {

// Makes a named push button at a fixed rectangle. A glyph of 0 or more is only stored as the
// image-index property; the picture is applied later by SetupButtonImages once an image list is
// known. NoFocus leaves keyboard focus where it was when the button is clicked.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect r, int glyph = -1) {
  auto* b = ui::MakeNamed<QPushButton>(parent, name, caption);
  b->setGeometry(r);
  if (glyph >= 0) b->setProperty(ui::kImageIndexProperty, glyph);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// The logo: the main window paints it.
class TLogoBox : public QWidget {
 public:
  explicit TLogoBox(QWidget* parent, std::function<void()> onClick)
      : QWidget(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }
  // Null until buildLogo sets it, and set again in Init; while it is null the box paints nothing.
  ui::ICustomZK2MainForm* mainForm = nullptr;

 protected:
  // LogoPaintFor chooses the logo type, alignment and stretch for the current size; an empty
  // result means nothing is drawn at that size. The stretch percent is passed as both the width
  // and height of the last rectangle.
  void paintEvent(QPaintEvent*) override {
    if (!mainForm) return;
    const std::optional<TLogoPaint> how = LogoPaintFor(width(), height());
    if (!how) return;
    QPainter p(this);
    mainForm->DrawLogo(p, rect(), how->logoType, how->alignType, how->stretchType, QRect(),
                       QRect(0, 0, how->stretchPercent, how->stretchPercent));
  }
  // Fires only when the left button is released inside the box, so a press that is dragged off the
  // logo opens nothing.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

// The preset manager's view of the strip's region list, five buttons and the
// list of further presets.
struct TtbControl::PresetAdapters {
  // Each adapter fills its combo under a QSignalBlocker. Without it, the manager's own refill
  // would fire currentIndexChanged, and the slots in buildPresets would call back into the
  // manager.
  struct Region : IPresetRegionSelector {
    // Points at a combo owned by the tuner panel; Init sets it.
    QComboBox* cb;
    void SetRegionItems(const std::vector<std::string>& names) override {
      QSignalBlocker b(cb);
      cb->clear();
      for (const auto& n : names) cb->addItem(QString::fromStdString(n));
    }
    int CurrentRegionIndex() const override { return cb->currentIndex(); }
    void SetCurrentRegionIndex(int i) override {
      QSignalBlocker b(cb);
      cb->setCurrentIndex(i);
    }
  };
  // Caption setter for one of the five preset buttons; btn is found by name in Init.
  struct Button : IPresetButton {
    QPushButton* btn;
    void SetPresetCaption(const std::string& caption) override {
      btn->setText(QString::fromStdString(caption));
    }
  };
  struct More : IPresetMoreList {
    QComboBox* cb;
    void SetMoreItems(const std::vector<std::string>& items) override {
      QSignalBlocker b(cb);
      cb->clear();
      for (const auto& n : items) cb->addItem(QString::fromStdString(n));
    }
    int CurrentMoreIndex() const override { return cb->currentIndex(); }
    void SetCurrentMoreIndex(int i) override {
      QSignalBlocker b(cb);
      cb->setCurrentIndex(i);
    }
  };
  // The manager keeps the addresses of these members, so they live in presets_ for the whole life
  // of the strip and are never moved.
  Region region;
  Button buttons[5];
  More more;
};

// The builders run in order: the shared place first, because pnTuner and pnReplay must exist
// before the tuner and replay builders put children on them. layoutPanels runs last and replaces
// most of the fixed geometries set by the builders.
TtbControl::TtbControl(QWidget* parent, ui::ICustomZK2MainForm* mainForm) : TZK2SubForm(parent, mainForm) {
  setObjectName("tbControl");
  setFixedHeight(kHeight);
  // Default hooks; callers may replace them. OnConfirm returns true only when Yes is chosen in the
  // modal question.
  OnOpenAddress = [](const std::string& a) { return desktop::OpenDocument(a); };
  OnConfirm = [this](const QString& q) {
    return QMessageBox::question(this, windowTitle(), q, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Left to right: the tuner and replay panels in one place, the logo, the
  // audio panel.
  buildPanelPlace(row);
  buildTuningButtons();
  buildFrequencyEntry();
  buildPresets();
  buildInputButtons();
  buildReplayPanel();
  buildLogo(row);
  buildPlayPanel(row);
  // The volume label stays empty until the slider moves or a configuration change fills it.
  lbVolume->clear();
  layoutPanels();
}

// The tuner and replay panels share one place; the replay panel waits hidden
// on top.
void TtbControl::buildPanelPlace(QHBoxLayout* row) {
  auto* place = new QWidget(this);
  place->setObjectName("pnPlace");
  place->setFixedSize(628, kHeight);
  row->addWidget(place);
  place_ = place;
  pnTuner = new QWidget(place);
  pnTuner->setObjectName("pnTuner");
  pnTuner->setGeometry(0, 0, 628, kHeight);
  pnReplay = new QWidget(place);
  pnReplay->setObjectName("pnReplay");
  pnReplay->setGeometry(0, 0, 628, kHeight);
  pnReplay->hide();
  pnReplay->raise();
}

// The display between the step buttons above and the seek buttons below.
void TtbControl::buildTuningButtons() {
  auto* t = pnTuner;
  auto* down = button(t, "btnFreqDown", "<", QRect(2, 2, 24, 25));
  auto* seekDown = button(t, "btnSeekDown", "<<", QRect(2, 29, 24, 25));
  imgDisplay = new ui::TDisplayArea(t);
  imgDisplay->setObjectName("imgDisplay");
  imgDisplay->setGeometry(28, 2, 180, 52);
  auto* up = button(t, "btnFreqUp", ">", QRect(210, 2, 24, 25));
  auto* seekUp = button(t, "btnSeekUp", ">>", QRect(210, 29, 24, 25));
  for (auto* b : {down, up}) b->setStyleSheet("QPushButton { border: 1px solid red; }");
  connect(down, &QPushButton::clicked, this, [this] { StepClick(false); });
  connect(up, &QPushButton::clicked, this, [this] { StepClick(true); });
  connect(seekDown, &QPushButton::clicked, this, [this] { SeekClick(false); });
  connect(seekUp, &QPushButton::clicked, this, [this] { SeekClick(true); });
}

// The frequency field in MHz with its "Set" button.
void TtbControl::buildFrequencyEntry() {
  auto* t = pnTuner;
  edFreq = new QDoubleSpinBox(t);
  edFreq->setObjectName("edFreq");
  edFreq->setGeometry(238, 3, 74, 24);
  edFreq->setDecimals(2);
  edFreq->setSingleStep(0.1);
  edFreq->setRange(87.0, 108.0);
  edFreq->setKeyboardTracking(false);
  edFreq->installEventFilter(this);
  auto* lbMHZ = new QLabel("MHz", t);
  lbMHZ->setObjectName("lbMHZ");
  lbMHZ->setGeometry(314, 7, 30, 16);
  auto* set = button(t, "btnSetFreq", "Set", QRect(238, 30, 44, 24));
  connect(set, &QPushButton::clicked, this, [this] { SetFreqClick(); });
}

// The list of further presets, the region list and the five preset buttons
// with their save buttons; the preset manager takes them over in Init.
void TtbControl::buildPresets() {
  auto* t = pnTuner;
  auto* more = new QComboBox(t);
  more->setObjectName("cbPresetMore");
  more->setGeometry(284, 30, 62, 24);
  auto* lbRegion = new QLabel("Region", t);
  lbRegion->setObjectName("lbRegion");
  lbRegion->setGeometry(350, 7, 44, 16);
  auto* regions = new QComboBox(t);
  regions->setObjectName("cbRegions");
  regions->setGeometry(396, 3, 184, 24);
  for (int i = 0; i < 5; ++i) {
    // The temporary byte array from toLatin1 lives until the end of this statement, which covers
    // the call that names the button.
    auto* pr = button(t, QString("btnPr%1").arg(i + 1).toLatin1().constData(), QString::number(i + 1),
                      QRect(350 + i * 46, 30, 34, 24));
    auto* prs = button(t, QString("btnPrs%1").arg(i + 1).toLatin1().constData(), "S",
                       QRect(384 + i * 46, 30, 12, 24));
    // The save button carries its 0-based index in "tag" for the main form's OnPresetSaveClick.
    prs->setProperty("tag", i);
    connect(prs, &QPushButton::clicked, this, [this, prs] {
      if (MainForm()) MainForm()->OnPresetSaveClick(prs);
    });
    connect(pr, &QPushButton::clicked, this, [this, i] {
      TConfigData* c = cfg();
      if (c && c->PresetManager && presets_) c->PresetManager->PresetButtonClicked(&presets_->buttons[i]);
    });
  }
  connect(regions, &QComboBox::currentIndexChanged, this, [this] {
    TConfigData* c = cfg();
    if (c && c->PresetManager && presets_) c->PresetManager->RegionSelectorChanged(&presets_->region);
  });
  connect(more, &QComboBox::currentIndexChanged, this, [this] {
    TConfigData* c = cfg();
    if (c && c->PresetManager && presets_) c->PresetManager->MoreListChanged(&presets_->more);
  });
}

// "ANT" and "MPX": one group, the pressed button stays down.
void TtbControl::buildInputButtons() {
  auto* t = pnTuner;
  btnAnt = button(t, "btnAnt", "ANT", QRect(582, 3, 44, 24));
  btnMPX = button(t, "btnMPX", "MPX", QRect(582, 30, 44, 24));
  for (auto* b : {btnAnt, btnMPX}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
  }
  btnAnt->setChecked(true);
  connect(btnAnt, &QPushButton::clicked, this, [this] { InputClick(false); });
  connect(btnMPX, &QPushButton::clicked, this, [this] { InputClick(true); });
}

// The replay navigation: the second display, the step and play buttons,
// the position, "Time Sync", the event list and the position bar.
void TtbControl::buildReplayPanel() {
  auto* r = pnReplay;
  imgDisplay2 = new ui::TDisplayArea(r);
  imgDisplay2->setObjectName("imgDisplay2");
  imgDisplay2->setGeometry(28, 2, 180, 52);
  const std::pair<const char*, int> nav[] = {
      {"btnFirst", 80}, {"btnPrev", 84}, {"btnRepPlay", kReplayPlayGlyph}, {"btnNext", 96}, {"btnLast", 100}};
  const char* navCaption[] = {"|<", "<", "Play", ">", ">|"};
  for (int i = 0; i < 5; ++i) {
    auto* b = button(r, nav[i].first, navCaption[i], QRect(212 + i * 30, 2, 28, 25), nav[i].second);
    b->setToolTip(navCaption[i]);
    if (i == 2) btnRepPlay = b;
  }
  // Turns a reader member function into a slot that does nothing while RSR is null.
  auto withReader = [this](void (replay::TReplayStreamReader::*fn)()) {
    return [this, fn] {
      if (RSR) (RSR->*fn)();
    };
  };
  connect(findChild<QPushButton*>("btnFirst"), &QPushButton::clicked, this,
          withReader(&replay::TReplayStreamReader::First));
  connect(findChild<QPushButton*>("btnPrev"), &QPushButton::clicked, this,
          withReader(&replay::TReplayStreamReader::Prev));
  connect(findChild<QPushButton*>("btnNext"), &QPushButton::clicked, this,
          withReader(&replay::TReplayStreamReader::Next));
  connect(findChild<QPushButton*>("btnLast"), &QPushButton::clicked, this,
          withReader(&replay::TReplayStreamReader::Last));
  // A "tag" of 1 marks a running replay, which DoPlayReplay sets and DoStopReplay clears, so one
  // click toggles between them.
  connect(btnRepPlay, &QPushButton::clicked, this, [this] {
    if (!RSR) return;
    if (btnRepPlay->property("tag").toInt() == 1)
      DoStopReplay();
    else
      DoPlayReplay();
  });
  // Named "Label2" because SetReplayPositionLabel and layoutPanels find it by that name.
  auto* label2 = new QLabel(r);
  label2->setObjectName("Label2");
  label2->setGeometry(364, 6, 150, 18);
  cbTimeSync = new QCheckBox("Time Sync", r);
  cbTimeSync->setObjectName("cbTimeSync");
  cbTimeSync->setGeometry(520, 4, 104, 20);
  cbTimeSync->setChecked(true);
  cbReplayEvents = new QComboBox(r);
  cbReplayEvents->setObjectName("cbReplayEvents");
  cbReplayEvents->setGeometry(212, 30, 246, 24);
  // activated fires only for the user's choice, not for fillEvents' refill. Item i maps to
  // events_[i], because fillEvents adds both in the same order.
  connect(cbReplayEvents, &QComboBox::activated, this, [this](int i) {
    if (RSR && i >= 0 && i < static_cast<int>(events_.size())) RSR->GotoChunkIndex(events_[i]->ChunkIdx);
  });
  // The minimum of 1 is set again at each replay start; the maximum comes from the reader's last
  // index.
  tbChunk = new QSlider(Qt::Horizontal, r);
  tbChunk->setObjectName("tbChunk");
  tbChunk->setGeometry(462, 30, 162, 24);
  tbChunk->setPageStep(10);
  tbChunk->setMinimum(1);
  // populating_ stops positions reported through SetReplayTrackBar from being sent back to the
  // reader as seeks.
  connect(tbChunk, &QSlider::valueChanged, this, [this](int v) {
    if (RSR && !populating_) RSR->GotoIndex(static_cast<uint32_t>(v));
  });
}

// The logo stretches between the panels; a click opens the maker's site.
void TtbControl::buildLogo(QHBoxLayout* row) {
  auto* logo = new TLogoBox(this, [this] {
    if (OnOpenAddress) OnOpenAddress(ui::kMakerWeb);
  });
  // MainForm() may not be set yet; Init assigns it again.
  logo->mainForm = MainForm();
  pbLogo = logo;
  pbLogo->setObjectName("pbLogo");
  row->addWidget(pbLogo, 1);
}

// The audio panel: play, volume, output device, settings, record and replay.
void TtbControl::buildPlayPanel(QHBoxLayout* row) {
  pnPlay = new QWidget(this);
  pnPlay->setObjectName("pnPlay");
  pnPlay->setFixedSize(274, kHeight);
  row->addWidget(pnPlay);
  auto* p = pnPlay;
  btnPlay = button(p, "btnPlay", "Play", QRect(2, 2, 62, 25), 108);
  connect(btnPlay, &QPushButton::clicked, this, [this] { PlayClick(); });
  Image1 = new QLabel(p);
  Image1->setObjectName("Image1");
  Image1->setGeometry(68, 6, 16, 16);
  tbVolume = new QSlider(Qt::Horizontal, p);
  tbVolume->setObjectName("tbVolume");
  tbVolume->setGeometry(88, 4, 74, 20);
  tbVolume->setRange(0, 100);
  tbVolume->setPageStep(10);
  // Ignored while populating_; the label changes only when ChangeOutputVolume reports the volume
  // was applied. Example: moving to 40 updates the label with VolumeLabel(40).
  connect(tbVolume, &QSlider::valueChanged, this, [this](int v) {
    if (populating_ || !MainForm()) return;
    if (ui::ChangeOutputVolume(*MainForm(), v)) lbVolume->setText(QString::fromStdString(VolumeLabel(v)));
  });
  lbVolume = new QLabel(p);
  lbVolume->setObjectName("lbVolume");
  lbVolume->setGeometry(162, 6, 40, 16);
  lbVolume->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  button(p, "btnSettings", "Settings", QRect(206, 2, 66, 25));
  // Uses settingsAction_ if one is set, otherwise searches the window for an action named
  // "acSettings"; if neither exists, the click does nothing.
  connect(findChild<QPushButton*>("btnSettings"), &QPushButton::clicked, this, [this] {
    // The Settings action lives in the main window's action list.
    QAction* a = settingsAction_ ? settingsAction_.data() : window()->findChild<QAction*>("acSettings");
    if (a) a->trigger();
  });
  cbSoundDev = new QComboBox(p);
  cbSoundDev->setObjectName("cbSoundDev");
  cbSoundDev->setGeometry(2, 30, 134, 24);
  // Skipped while populating_ and when the index equals AU_DEV_IDX, so refilling the list or
  // reselecting the same device does not call PopulateDSRASettings.
  connect(cbSoundDev, &QComboBox::currentIndexChanged, this, [this](int i) {
    TConfigData* c = cfg();
    if (populating_ || !c || i == c->AU_DEV_IDX) return;
    c->AU_DEV_IDX = i;
    if (MainForm()) MainForm()->PopulateDSRASettings();
  });
  // The filter widens the drop-down on mouse press; see eventFilter.
  for (QComboBox* cb : {cbSoundDev, cbReplayEvents}) cb->installEventFilter(this);
  btnRecord = button(p, "btnRecord", "REC", QRect(138, 30, 60, 24));
  // Before any image list is set, this only stores the glyph properties; SetButtonImages applies
  // them later.
  showRecordGlyph(kRecordGlyph);
  connect(btnRecord, &QPushButton::clicked, this, [this] { RecordClick(); });
  btnReplay = button(p, "btnReplay", "Replay", QRect(200, 30, 72, 24));
  connect(btnReplay, &QPushButton::clicked, this, [this] { ReplayClick(); });
}

TtbControl::~TtbControl() = default;

// Must run after construction and before anything uses MDISP, which is created here. A skin that
// fails to load only logs a warning; the display still gets both areas, so the tuner and replay
// displays show the same content. Preset adapters and the balloon are made only when a preset
// manager exists; otherwise presets_ and presetBalloon_ stay null, and the balloon and
// preset-click code skip them.
void TtbControl::Init() {
  MDISP = std::make_unique<ui::TMultiDisplay>();
  MDISP->SetName("MDISP");
  try {
    MDISP->LoadFromFile(ui::kBuiltInDisplaySkin);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Tuner display:" << e.what();
  }
  MDISP->AddArea(imgDisplay, 0, 0);
  MDISP->AddArea(imgDisplay2, 0, 0);
  MDISP->SetFreq(87000);
  MDISP->SetEnabled(true);
  static_cast<TLogoBox*>(pbLogo)->mainForm = MainForm();
  // The speaker icon is a special member of the control group; its enable changes arrive through
  // setOnUnknown at OnUnknownObject.
  CAG().AddSpecial(Image1);
  CAG().setOnUnknown([this](QObject* s, bool on) { OnUnknownObject(s, on); });
  drawSpeaker(true);
  if (TConfigData* c = cfg(); c && c->PresetManager) {
    presets_ = std::make_unique<PresetAdapters>();
    presets_->region.cb = findChild<QComboBox*>("cbRegions");
    presets_->more.cb = findChild<QComboBox*>("cbPresetMore");
    c->PresetManager->AddRegionSelectControl(&presets_->region);
    for (int i = 0; i < 5; ++i) {
      presets_->buttons[i].btn = findChild<QPushButton*>(QString("btnPr%1").arg(i + 1));
      // The filter lets Enter/Leave over each preset button show or hide the balloon.
      presets_->buttons[i].btn->installEventFilter(this);
      c->PresetManager->AddPresetControl(&presets_->buttons[i], i);
    }
    presets_->more.cb->installEventFilter(this);
    c->PresetManager->AddMoreControl(&presets_->more);
    presetBalloon_ = new ui::TBalloon(this);
    presetBalloon_->setObjectName("PresetBalloon");
    presetBalloon_->SetAlignH(ui::blnCenter);
    presetBalloon_->SetAlignV(ui::blnTop);
    presetBalloon_->LoadIcon("INFO", "BLN_");
    presetBalloon_->SetDuration(kPresetBalloonMs);
    auto* label = new QLabel(presetBalloon_);
    label->setObjectName("InfoBalloonLabel");
    presetBalloon_->Adopt(label);
  }
  // Starts the entry at its lower limit, which is 87.00 MHz until a configuration change.
  edFreq->setValue(edFreq->minimum());
  RSR = nullptr;
}

// Refills the device list under populating_, so the device slot does not write AU_DEV_IDX or
// repopulate settings. A null audio object leaves the list empty, and devices the audio object
// returns as null are not listed.
void TtbControl::SetAudio(TDSRawAudioB* audio) {
  audio_ = audio;
  populating_ = true;
  cbSoundDev->clear();
  if (audio_)
    for (int i = 0; i < audio_->DeviceCount(); ++i)
      if (const TDSDevice* d = audio_->GetDevice(i)) cbSoundDev->addItem(QString::fromStdString(d->Name()));
  if (TConfigData* c = cfg()) cbSoundDev->setCurrentIndex(c->AU_DEV_IDX);
  populating_ = false;
}

// Moves the position bar to a reader-reported index without issuing a seek, because of
// populating_. Qt clamps the value to the bar's range.
void TtbControl::SetReplayTrackBar(uint32_t index) {
  populating_ = true;
  tbChunk->setValue(static_cast<int>(index));
  populating_ = false;
}

void TtbControl::SetReplayPositionLabel(const QString& text) {
  if (auto* l = findChild<QLabel*>("Label2")) l->setText(text);
}

// NextRecordGlyph picks the next lamp glyph from the one currently shown, so repeated calls make
// the lamp blink.
void TtbControl::BlinkRecordButton() {
  showRecordGlyph(NextRecordGlyph(btnRecord->property(ui::kImageIndexProperty).toInt()));
}

void TtbControl::showRecordGlyph(int glyph) {
  // The lamp keeps its look under the mouse and when pressed; greyed only
  // while the button is disabled.
  btnRecord->setProperty(ui::kImageIndexProperty, glyph);
  btnRecord->setProperty(ui::kHotImageIndexProperty, glyph);
  btnRecord->setProperty(ui::kPressedImageIndexProperty, glyph);
  btnRecord->setProperty(ui::kDisabledImageIndexProperty, kRecordDisabledGlyph);
  // The pictures are applied only once an image list is known; until then only the properties are
  // stored.
  if (images_) ui::SetupButtonImages(btnRecord, *images_);
}

// Same guard and selection as SetAudio, but takes the names directly.
void TtbControl::SetSoundDevices(const QStringList& names) {
  populating_ = true;
  cbSoundDev->clear();
  cbSoundDev->addItems(names);
  if (TConfigData* c = cfg()) cbSoundDev->setCurrentIndex(c->AU_DEV_IDX);
  populating_ = false;
}

// Applies the glyph list to every control under the strip and redraws the speaker in its current
// enable state. It then lays out again, because pictures change the widths buttons need.
void TtbControl::SetButtonImages(const ui::ImageList* list) {
  images_ = list;
  if (list) ui::ForEachControl(this, [list](QWidget* w) { ui::SetupButtonImages(w, *list); });
  drawSpeaker(Image1->isEnabled());
  layoutPanels();
}

namespace {

// The width a button needs for its text and picture in the current font.
int ButtonWidth(const QPushButton* b, const QStringList& texts) {
  const QFontMetrics fm(b->font());
  int text = 0;
  for (const QString& t : texts) text = std::max(text, fm.horizontalAdvance(t));
  const bool picture = !b->icon().isNull();
  // The style's frame and a little air on each side.
  return text + (picture ? b->iconSize().width() + (text > 0 ? 4 : 0) : 0) + 8;
}

int TextWidth(const QWidget* w, const QString& t) { return QFontMetrics(w->font()).horizontalAdvance(t); }

// Places widgets left to right in one row; the next free x.
int Row(int x, int y, int h, std::initializer_list<std::pair<QWidget*, int>> items, int gap = 2) {
  for (const auto& [w, width] : items) {
    w->setGeometry(x, y, width, h);
    x += width + gap;
  }
  return x - gap;
}

}  // namespace

// Lays out the tuner in three columns: A (entry and Set/more), B (region and presets) and C
// (ANT/MPX). The replay panel is then widened to the same width, so both panels fill the shared
// place, and last the audio panel is laid out. The logo takes what is left.
void TtbControl::layoutPanels() {
  // The controls take the room their texts and pictures need in the font
  // they are shown in; the logo between the panels gives way.
  auto* t = pnTuner;
  auto* btnSetFreq = t->findChild<QPushButton*>("btnSetFreq");
  auto* more = t->findChild<QComboBox*>("cbPresetMore");
  auto* lbMHZ = t->findChild<QLabel*>("lbMHZ");
  auto* lbRegion = t->findChild<QLabel*>("lbRegion");
  auto* regions = t->findChild<QComboBox*>("cbRegions");
  const int row1 = 3, row2 = 30, h = 24;

  // Entry column.
  const int entryW = std::max(74, edFreq->sizeHint().width());
  const int mhzW = TextWidth(lbMHZ, lbMHZ->text()) + 4;
  const int setW = std::max(40, ButtonWidth(btnSetFreq, {btnSetFreq->text()}));
  const int moreW = 62;
  // Column A must fit its wider row: either the entry plus "MHz", or "Set" plus the more list.
  const int colA = std::max(entryW + 2 + mhzW, setW + 2 + moreW);
  // Presets: the widest frequency a button shows, then its save button.
  QPushButton* pr[5];
  QPushButton* prs[5];
  for (int i = 0; i < 5; ++i) {
    pr[i] = t->findChild<QPushButton*>(QString("btnPr%1").arg(i + 1));
    prs[i] = t->findChild<QPushButton*>(QString("btnPrs%1").arg(i + 1));
  }
  // Measured on the widest texts a preset button can show, so a frequency caption never gets cut
  // off.
  const int prW = ButtonWidth(pr[0], {"108.00", "---.--"});
  const int prsW = std::max(12, TextWidth(prs[0], "S") + 6);
  const int presetsW = 5 * (prW + prsW) + 4 * 2;
  const int regionLabelW = TextWidth(lbRegion, lbRegion->text()) + 4;
  // The region combo gets at least 120 px beside its label.
  const int colB = std::max(presetsW, regionLabelW + 2 + 120);
  const int inputW = std::max(44, ButtonWidth(btnAnt, {btnAnt->text(), btnMPX->text()}));

  const int xA = 238, xB = xA + colA + 4, xC = xB + colB + 4;
  Row(xA, row1, h, {{edFreq, entryW}, {lbMHZ, mhzW}});
  // The more list takes whatever is left of column A after "Set".
  Row(xA, row2, h, {{btnSetFreq, setW}, {more, colA - setW - 2}});
  Row(xB, row1, h, {{lbRegion, regionLabelW}, {regions, colB - regionLabelW - 2}});
  int x = xB;
  // A button and its save button touch (gap 0), and each pair is followed by 2 px.
  for (int i = 0; i < 5; ++i) x = Row(x, row2, h, {{pr[i], prW}, {prs[i], prsW}}, 0) + 2;
  btnAnt->setGeometry(xC, row1, inputW, h);
  btnMPX->setGeometry(xC, row2, inputW, h);
  int tunerW = xC + inputW + 2;

  // Replay panel: picture buttons, the position and "Time Sync"; the events
  // and the position bar below.
  auto* r = pnReplay;
  auto* label2 = r->findChild<QLabel*>("Label2");
  x = 212;
  for (const char* n : {"btnFirst", "btnPrev", "btnRepPlay", "btnNext", "btnLast"}) {
    auto* b = r->findChild<QPushButton*>(n);
    const bool picture = !b->icon().isNull();
    // With its picture a navigation button shows no text (its text is the hint).
    b->setText(picture ? QString() : b->toolTip());
    const int w = std::max(28, ButtonWidth(b, {picture ? QString() : b->toolTip()}));
    b->setGeometry(x, 2, w, 25);
    x += w + 2;
  }
  const int syncW = cbTimeSync->sizeHint().width();
  // Width measured on a fixed sample of the position text, so the label does not resize as the
  // position changes.
  const int labelW = TextWidth(label2, "Current: 00.00.0000 00:00:00 [00000/00000]") + 4;
  // The replay panel takes the larger of the tuner width and what its first row needs; both panels
  // then use this width so they overlay exactly.
  const int replayW = std::max(tunerW, x + 4 + labelW + 4 + syncW + 2);
  tunerW = replayW;
  label2->setGeometry(x + 4, 4, labelW, 20);
  cbTimeSync->setGeometry(replayW - 2 - syncW, 4, syncW, 20);
  const int chunkW = 150;
  // The event list fills the space from x=212 to the left of the 150 px position bar.
  cbReplayEvents->setGeometry(212, row2, replayW - 212 - 4 - chunkW - 2, h);
  tbChunk->setGeometry(replayW - 2 - chunkW, row2, chunkW, h);

  place_->setFixedWidth(tunerW);
  pnTuner->setGeometry(0, 0, tunerW, kHeight);
  pnReplay->setGeometry(0, 0, tunerW, kHeight);

  // Audio panel.
  const int playW = ButtonWidth(btnPlay, {"Play", "Stop"});
  auto* settings = pnPlay->findChild<QPushButton*>("btnSettings");
  const int settingsW = ButtonWidth(settings, {settings->text()});
  const int volumeTextW = TextWidth(lbVolume, "100 %") + 4;
  const int recordW = ButtonWidth(btnRecord, {btnRecord->text()});
  const int replayBtnW = ButtonWidth(btnReplay, {"Replay", "Live"});
  const int volumeW = 56;
  // Width of the first row: margins, Play, a 16 px speaker, the volume slider, the volume text and
  // Settings.
  const int top = 2 + playW + 4 + 16 + 2 + volumeW + 2 + volumeTextW + 4 + settingsW + 2;
  // The device combo gets what the second row leaves after Record and Replay, but never less than
  // 90 px; the panel then takes the wider of the two rows.
  const int deviceW = std::max(90, top - 2 - recordW - 2 - replayBtnW - 2 - 2 - 2);
  const int playPanelW = std::max(top, 2 + deviceW + 2 + recordW + 2 + replayBtnW + 2);
  btnPlay->setGeometry(2, 2, playW, 25);
  Image1->setGeometry(2 + playW + 4, 6, 16, 16);
  tbVolume->setGeometry(Image1->geometry().right() + 3, 4, volumeW, 20);
  lbVolume->setGeometry(tbVolume->geometry().right() + 3, 6, volumeTextW, 16);
  // Settings, Replay and Record are right-aligned, and the device combo stretches up to Record.
  settings->setGeometry(playPanelW - 2 - settingsW, 2, settingsW, 25);
  btnReplay->setGeometry(playPanelW - 2 - replayBtnW, row2, replayBtnW, h);
  btnRecord->setGeometry(btnReplay->x() - 2 - recordW, row2, recordW, h);
  cbSoundDev->setGeometry(2, row2, btnRecord->x() - 2 - 2, h);
  pnPlay->setFixedWidth(playPanelW);
}

// Null when there is no main form; callers check it before use.
TConfigData* TtbControl::cfg() const { return MainForm() ? MainForm()->GetAppConfig() : nullptr; }

bool TtbControl::audioPlaying() const { return audio_ && audio_->Active(); }

// The Play face shows the state the audio object reports after the request, not the state that was
// asked for.
void TtbControl::setAudioPlaying(bool on) {
  if (audio_) audio_->setActive(on);
  showPlayFace(audioPlaying());
}

// Turns audio off, then back on only if FLastIsPlaying says it was playing.
void TtbControl::restartAudio() {
  setAudioPlaying(false);
  setAudioPlaying(FLastIsPlaying);
}

void TtbControl::showPlayFace(bool playing) {
  const TPlayFace f = PlayFace(playing);
  btnPlay->setText(f.caption);
  btnPlay->setProperty(ui::kImageIndexProperty, f.glyph);
  if (images_) ui::SetupButtonImages(btnPlay, *images_);
}

// The reported frequency is widened to 32 bits before it is multiplied by 10; the second argument
// is not used.
void TtbControl::Do_RSQ(const TZK2_RSQ& rsq, double) {
  MDISP->SetFreq(static_cast<uint32_t>(rsq.RSQ.FREQ) * 10);
}

void TtbControl::SetImageLists(ui::TImageLists* lists) {
  SetButtonImages(lists ? &lists->ilGlyphs : nullptr);
}

// Any change with id rcNoRDS turns the RDS flag off; with no changes at all, RDS stays on.
void TtbControl::AddRDSData(const IDataCollector& rdsc) {
  bool rds = true;
  for (int i = 0; i < rdsc.GetChangeCount(); ++i)
    if (DataChangePtr c = rdsc.GetChange(i); c && c->GetID() == rds::rcNoRDS) rds = false;
  MDISP->SetRDS(rds);
}

int TtbControl::Stereo() const { return MDISP->Stereo(); }
void TtbControl::SetStereo(int32_t v) { MDISP->SetStereo(static_cast<uint8_t>(v)); }
int TtbControl::Quality() const { return MDISP->SignalQuality(); }
// Clamped to 0..10 before narrowing, so 15 shows as 10 and -3 as 0.
void TtbControl::SetQuality(int32_t v) {
  MDISP->SetSignalQuality(static_cast<uint8_t>(std::clamp(v, 0, 10)));
}

// Does nothing for a blank entry or a missing main form; FreqEntryToUnits turns the MHz value into
// the main form's frequency units.
void TtbControl::SetFreqClick() {
  if (edFreq->text().trimmed().isEmpty() || !MainForm()) return;
  MainForm()->SetFreq(static_cast<uint16_t>(FreqEntryToUnits(edFreq->value())));
}

// StepFreqKHz steps from the last tuned frequency by the configured spacing. Example: a result of
// 98100 shows as 98.10 in the entry and is sent as 9810.
void TtbControl::StepClick(bool up) {
  const TConfigData* c = cfg();
  if (!c || !MainForm()) return;
  const int32_t f = StepFreqKHz(MainForm()->GetLastFreq(), c->TUNER_Space, up);
  edFreq->setValue(f / 1000.0);
  MainForm()->SetFreq(static_cast<uint16_t>(f / 10));
}

void TtbControl::SeekClick(bool up) {
  if (!MainForm()) return;
  TFreqSeekInnerCommand cmd;
  cmd.CmdID = 0;
  cmd.SeekUp = up;
  MainForm()->FreqSeek(cmd);
}

// Sets the check state directly, then tells the main form which input to use.
void TtbControl::InputClick(bool mpx) {
  (mpx ? btnMPX : btnAnt)->setChecked(true);
  if (MainForm()) MainForm()->SetSourceInput(mpx ? TTunerSource::tsrcMPX : TTunerSource::tsrcAntenna);
}

// The chosen device is applied before playback is toggled. FLastIsPlaying keeps the resulting
// state so restartAudio and AlertForm can bring it back.
void TtbControl::PlayClick() {
  if (audio_) audio_->setDeviceNumber(cbSoundDev->currentIndex());
  setAudioPlaying(!audioPlaying());
  FLastIsPlaying = audioPlaying();
}

// StopPlay also clears FLastIsPlaying; PausePlay keeps it, so a later restart resumes playback.
void TtbControl::StopPlay() {
  setAudioPlaying(false);
  FLastIsPlaying = false;
}

void TtbControl::PausePlay() { setAudioPlaying(false); }

void TtbControl::RecordClick() {
  if (MainForm()) MainForm()->ToggleRecordMode();
}

// While recording, the replay starts only after a Yes from OnConfirm; without a hook, or with No,
// nothing changes. Recording is switched off before replay mode is toggled.
void TtbControl::ReplayClick() {
  if (!MainForm()) return;
  if (MainForm()->GetRecordMode()) {
    if (!OnConfirm || !OnConfirm("Stop Recording?")) return;
    MainForm()->ToggleRecordMode();
  }
  MainForm()->ToggleReplayMode();
}

// Locks navigation, the position bar, Time Sync and the event list while the replay runs. With
// Time Sync off, live audio is stopped and Play is disabled; the reader gets the inverted sync
// flag.
void TtbControl::DoPlayReplay() {
  btnRepPlay->setProperty("tag", 1);
  showReplayPlayFace(true);
  for (const char* n : {"btnFirst", "btnPrev", "btnNext", "btnLast"})
    if (QWidget* w = findChild<QWidget*>(n)) w->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(tbChunk), static_cast<QWidget*>(cbTimeSync),
                     static_cast<QWidget*>(cbReplayEvents)})
    w->setEnabled(false);
  if (RSR) {
    const bool sync = cbTimeSync->isChecked();
    if (!sync) StopPlay();
    btnPlay->setEnabled(sync);
    RSR->Play(!sync);
  }
}

// Unlocks the controls that DoPlayReplay locked, and stops both the reader and live audio.
// StopPlay also clears FLastIsPlaying.
void TtbControl::DoStopReplay() {
  btnRepPlay->setProperty("tag", 0);
  showReplayPlayFace(false);
  for (const char* n : {"btnFirst", "btnPrev", "btnNext", "btnLast"})
    if (QWidget* w = findChild<QWidget*>(n)) w->setEnabled(true);
  tbChunk->setEnabled(true);
  if (RSR) RSR->StopPlay();
  StopPlay();
  btnPlay->setEnabled(true);
  cbTimeSync->setEnabled(true);
  cbReplayEvents->setEnabled(true);
}

// Called only when presetBalloon_ exists, which means Init created presets_ as well. Only the more
// list and the five preset buttons get hints, and an empty hint leaves the balloon hidden.
void TtbControl::showPresetBalloon(QWidget* control) {
  presetBalloon_->hide();
  const TConfigData* c = cfg();
  if (!c || !c->PresetManager) return;
  std::optional<TPresetHint> hint;
  if (control == presets_->more.cb) hint = c->PresetManager->HintFor(&presets_->more);
  for (auto& b : presets_->buttons)
    if (control == b.btn) hint = c->PresetManager->HintFor(&b);
  if (!hint) return;
  presetBalloon_->SetCaption(QString::fromStdString(hint->caption).trimmed());
  auto* label = presetBalloon_->findChild<QLabel*>("InfoBalloonLabel");
  label->setText(QString::fromStdString(hint->text));
  label->adjustSize();
  presetBalloon_->SetAlignControl(control);
  presetBalloon_->show();
}

// Text shows only when the button has no picture, as in layoutPanels.
void TtbControl::showReplayPlayFace(bool playing) {
  const QString caption = playing ? "Stop" : "Play";
  btnRepPlay->setToolTip(caption);
  btnRepPlay->setProperty(ui::kImageIndexProperty, playing ? kReplayPlayingGlyph : kReplayPlayGlyph);
  if (images_) ui::SetupButtonImages(btnRepPlay, *images_);
  btnRepPlay->setText(btnRepPlay->icon().isNull() ? caption : QString());
}

// events_ mirrors the combo items one to one; null events are skipped for both, so the indices
// stay aligned. An event without a file shows part 0.
void TtbControl::fillEvents() {
  cbReplayEvents->clear();
  events_.clear();
  if (!RSR) return;
  for (replay::TRSEvent* e : RSR->GetEvents()) {
    if (!e) continue;
    QString dt;
    if (MainForm()) MainForm()->OnDateTimeFormat(e->TS, true, true, false, dt);
    const uint32_t part = e->File ? e->File->Part() : 0;
    cbReplayEvents->addItem(QString::fromStdString(ReplayEventText(dt.toStdString(), *e, part)));
    events_.push_back(e);
  }
}

// "*" enables or disables the whole control group. A trailing "*" applies to the named widget and
// everything in it, for example "pnReplay*". A name equal to this strip's own object name targets
// the strip itself, and unknown names are ignored.
void TtbControl::applyEnable(const std::string& name, bool on) {
  if (name == "*") {
    on ? CAG().EnableAll() : CAG().DisableAll();
    return;
  }
  const bool deep = !name.empty() && name.back() == '*';
  const QString n = QString::fromStdString(deep ? name.substr(0, name.size() - 1) : name);
  QWidget* w = n == objectName() ? this : findChild<QWidget*>(n);
  if (!w) return;
  if (deep)
    CAG().ProcessControl(w, on, true);
  else
    CAG().Alter(w, on);
}

// The base class is always called with passive set to true. The inputs collected here are all
// PlanStripAlert sees; every change to the strip below comes from the plan it returns.
void TtbControl::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  TZK2SubFormBase::AlertForm(flags, resE, true);
  TConfigData* c = cfg();
  TStripAlertInput in;
  in.flags = flags;
  in.source = c ? c->TUNER_Source : TTunerSource::tsrcAntenna;
  in.schedulerOrReplay = MainForm() && MainForm()->GetSchedulerOrReplay();
  in.fw = MainForm() ? MainForm()->GetFW() : 0;
  in.readerPlaying = RSR && RSR->IsPlaying();
  in.timeSync = cbTimeSync->isChecked();
  const TStripAlertPlan plan = PlanStripAlert(in);

  // Remembers whether audio was playing before the scan, so the later restore resumes it.
  if (plan.audioStopForScan) {
    FLastIsPlaying = audioPlaying();
    setAudioPlaying(false);
  }
  if (plan.audioRestoreAfterScan || plan.audioRestart) restartAudio();
  // Example: a last frequency of 9810 shows as 98.10.
  if (plan.freqEntryFromLast && c) edFreq->setValue(c->TUNER_LastFreq / 100.0);
  if (plan.inputButtons && c) {
    MDISP->SetTunerSource(c->TUNER_Source == TTunerSource::tsrcMPX ? 1 : 0);
    (c->TUNER_Source == TTunerSource::tsrcMPX ? btnMPX : btnAnt)->setChecked(true);
  }
  if (plan.confChange && c) {
    // populating_ keeps the volume and device slots from acting on these programmatic changes.
    // Example: a spacing of 100 or -100 gives a step of 0.1.
    populating_ = true;
    tbVolume->setValue(c->AU_VOLUME);
    lbVolume->setText(QString::fromStdString(VolumeLabel(c->AU_VOLUME)));
    cbSoundDev->setCurrentIndex(c->AU_DEV_IDX);
    edFreq->setRange(c->TUNER_FREQ_MIN / 1000.0, c->TUNER_FREQ_MAX / 1000.0);
    edFreq->setSingleStep(std::abs(c->TUNER_Space) / 1000.0);
    populating_ = false;
    MDISP->SetBG(c->DISPLAY_Background);
    MDISP->SetFG(c->DISPLAY_Foreground);
    MDISP->SetColor(0, c->DISPLAY_Alert);
    MDISP->SetDeemphasis(static_cast<uint8_t>(c->TUNER_Deemphasis));
    MDISP->SetIFBW(static_cast<uint8_t>(c->TUNER_IFBandwidth));
  }
  if (plan.ifbwRefresh && c) MDISP->SetIFBW(static_cast<uint8_t>(c->TUNER_IFBandwidth));
  if (plan.recordGlyph >= 0) showRecordGlyph(plan.recordGlyph);
  // DoStopReplay puts the replay panel in its stopped state. The maximum is set under populating_
  // because a new range can move the value and emit valueChanged, which would seek the reader.
  if (plan.replayStart) {
    // Live audio comes back as it was once the replay ends.
    playingBeforeReplay_ = FLastIsPlaying;
    pnTuner->hide();
    pnReplay->show();
    btnReplay->setText("Live");
    DoStopReplay();
    tbChunk->setMinimum(1);
    if (RSR) {
      populating_ = true;
      tbChunk->setMaximum(static_cast<int>(RSR->LastIdx()));
      populating_ = false;
      fillEvents();
    }
  }
  if (plan.replayStop) {
    pnTuner->show();
    pnReplay->hide();
    btnReplay->setText("Replay");
    DoStopReplay();
    // std::exchange reads and clears the flag in one step, so live audio comes back once per
    // replay.
    if (std::exchange(playingBeforeReplay_, false)) {
      FLastIsPlaying = true;
      setAudioPlaying(true);
    }
  }
  // The enables run after the panel switch, so they act on the panel now shown.
  for (const auto& [name, on] : plan.enables) applyEnable(name, on);
  if (plan.displayEnabled >= 0) MDISP->SetEnabled(plan.displayEnabled == 1);
  // The Play face is refreshed from the real audio state, and the control group updates last,
  // after all the changes above.
  showPlayFace(audioPlaying());
  CAG().UpdateControls();
}

// Control-group hook: only the speaker icon is handled, and its enable state also switches the
// display.
void TtbControl::OnUnknownObject(QObject* sender, bool enabled) {
  if (sender != Image1) return;
  MDISP->SetEnabled(enabled);
  drawSpeaker(enabled);
}

// Uses the speaker glyph from the image list when the list has it, otherwise draws a speaker. The
// disabled look comes from QIcon's Disabled mode.
void TtbControl::drawSpeaker(bool enabled) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  if (images_ && images_->count() > kSpeakerGlyph) {
    pm = QPixmap::fromImage(images_->image(kSpeakerGlyph));
  } else {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    QPainterPath s;
    s.moveTo(2, 6);
    s.lineTo(5, 6);
    s.lineTo(9, 2);
    s.lineTo(9, 14);
    s.lineTo(5, 10);
    s.lineTo(2, 10);
    s.closeSubpath();
    p.drawPath(s);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in 1/16 degree: each arc runs from -60° over 120°, giving two arcs of
    // different size.
    p.drawArc(QRectF(7, 4, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(7, 2, 9, 12), -60 * 16, 120 * 16);
  }
  Image1->setPixmap(enabled ? pm : QIcon(pm).pixmap(16, QIcon::Disabled));
}

// Enter in the frequency field commits the typed text and tunes, and the key is consumed. A mouse
// press on the two combos widens their drop-down, and Enter/Leave over preset controls shows or
// hides the balloon. These events, and all others, still go on to the base filter.
bool TtbControl::eventFilter(QObject* o, QEvent* e) {
  if (o == edFreq && e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      edFreq->interpretText();
      SetFreqClick();
      return true;
    }
  }
  if ((o == cbSoundDev || o == cbReplayEvents) && e->type() == QEvent::MouseButtonPress)
    ui::FitComboDropDownWidth(static_cast<QComboBox*>(o));
  if (presetBalloon_ && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
    bool preset = o == presets_->more.cb;
    for (const auto& b : presets_->buttons) preset = preset || o == b.btn;
    if (preset) {
      if (e->type() == QEvent::Enter)
        showPresetBalloon(static_cast<QWidget*>(o));
      else
        presetBalloon_->hide();
    }
  }
  return TZK2SubForm::eventFilter(o, e);
}

}  // namespace zk::views
