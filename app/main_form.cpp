/*
 * Builds and runs the main window. The constructor lays out fifteen tab pages, the first holding
 * the scrollable layout surface with a hidden debug panel over it, a fixed-height tuner strip, a
 * custom-drawn status bar and a hidden alert panel. Init then creates the database, the shell core
 * with its ports, the managers, models, collectors, audio player, watermark pool, device
 * connection, action list and views in a fixed order, and PostInit shows the window, applies the
 * settings and connects. Connection and watermark messages reach the window as custom events and
 * go to the core, while timers drive the core's continuations, the alert blink and the session
 * clock. CleanUp stores the settings, runs the shutdown maintenance and tears the objects down,
 * with cleaningUp_ keeping late events and ticks away from the core.
 */
#include "app/main_form.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <iostream>
#include <limits>

#include "app/core/meter_store.h"
#include "app/core/shell_adapters.h"
#include "app/core/shutdown_maintenance.h"
#include "app/logo.h"
#include "app/session_clock.h"
#include "app/shell_texts.h"
#include "app/splash.h"
#include "app/status_panels.h"
#include "app/timered_form.h"
#include "core/datetime.h"
#include "core/text_format.h"
#include "core/version_config.h"
#include "data/fft/fft_processor.h"
#include "data/fft/windows.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "data/signal/avg_peak.h"
#include "dsp/audio_decoder.h"
#include "dsp/audio_player.h"
#include "link/conn_event_poster.h"
#include "link/receiver_audio_output.h"
#include "link/receiver_connection.h"
#include "logview/export/campaign_csv.h"
#include "logview/filter/log_filter_rules.h"
#include "platform/audio/audio_output.h"
#include "sim/receiver_backend.h"
#include "storage/db/dbm.h"
#include "storage/db/dbm_fb.h"
#include "storage/replay/replay_reader.h"
#include "ui/artwork/image_lists.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/sub_smdi_form.h"
#include "ui/frames/view_roles.h"
#include "ui/image_list.h"
#include "ui/smdi/layout_surface.h"
#include "ui/smdi/smdi_form.h"
#include "views/tabs/control/tab_control.h"
#include "watermark/acrd_pool.h"

namespace zk::app {

namespace {

// The pages in their order, with their captions.
struct TPage {
  // The object name that findChild, ShowPage and the view tables look pages up by.
  const char* name;
  const char* caption;
};
// Index 0 must stay the compact page: the layout scroll box and the debug panel go on pages_[0],
// and pcMainChange shows the box only there.
constexpr TPage kPages[15] = {
    {"tabCompact", "Compact View"},
    {"tabMain", "Main"},
    {"tabGraphs", "Graphs"},
    {"tabBandScan", "BandScan"},
    {"tabBandComp", "Band Comparison"},
    {"tabMPX", "MPX"},
    {"tabFFT", "FFT"},
    {"tabScope", "Oscilloscope"},
    {"tabStereoQuality", "Stereo Quality"},
    {"tabRDS", "RDS"},
    {"tabWatermark", "Watermark"},
    {"tabScheduler", "Scheduler"},
    {"tabLogView", "Log View"},
    {"tabGPS", "GPS"},
    {"tabInfo", "Device Info"},
};

// The version shown both in the status bar and in the about box: four numbers and a fixed suffix.
QString VersionText() {
  return QString("%1.%2.%3.%4 x64")
      .arg(ZK_VERSION_MAJOR)
      .arg(ZK_VERSION_MINOR)
      .arg(ZK_VERSION_PATCH)
      .arg(ZK_VERSION_BUILD);
}

constexpr int kPanelCount = 7;

}  // namespace

// --- status bar ------------------------------------------------------------------------------

TMainStatusBar::TMainStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("MainStatusBar");
  setSizeGripEnabled(false);
  // At least one text line plus 8 pixels of room.
  setMinimumHeight(fontMetrics().height() + 8);
}

void TMainStatusBar::SetPanelText(int panel, const QString& text) {
  // Indexes outside the panels are ignored; update schedules one repaint rather than painting now.
  if (panel < 0 || panel >= PanelCount()) return;
  texts_[static_cast<size_t>(panel)] = text;
  update();
}

QString TMainStatusBar::PanelText(int panel) const {
  return panel >= 0 && panel < PanelCount() ? texts_[static_cast<size_t>(panel)] : QString();
}

std::vector<int> TMainStatusBar::PanelWidths() const {
  return app::PanelWidths(texts_, fontMetrics(), width(), 1, 2);
}

void TMainStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const std::vector<int> w = PanelWidths();
  int x = 0;
  const QFontMetrics fm = fontMetrics();
  for (int i = 0; i < PanelCount(); ++i) {
    // Panels run left to right with the widths PanelWidths gives, inset one pixel at top and
    // bottom.
    const QRect r(x, 1, w[static_cast<size_t>(i)], height() - 2);
    p.setPen(palette().color(QPalette::Mid));
    // A divider at each panel's left edge except the first.
    if (i > 0) p.drawLine(r.topLeft(), r.bottomLeft());
    const TPanelText t = SplitColorPrefix(texts_[static_cast<size_t>(i)]);
    p.setPen(PanelTextColor(t, palette().color(QPalette::WindowText)));
    // The baseline centres the font's height in the panel: top + (height - font height) / 2 +
    // ascent.
    p.drawText(r.left() + 5, r.top() + (r.height() - fm.height()) / 2 + fm.ascent(),
               PanelShownText(t, fm, r.width()));
    x += r.width();
  }
}

// --- construction ------------------------------------------------------------------------------

// The views' listener handles: each listening view is a target of the event
// poster and a window listener of the connection, for what its slot asks.
class TMainForm::ConnListeners final : public IViewListeners {
 public:
  ConnListeners(TConnEventPoster& poster, TFTDIConnA& conn) : poster_(poster), conn_(conn) {}
  ListenerHandle Register(QWidget* view, const TListenSpec& spec, const TDestBufferSet& buffers,
                          const TDestBufferSet& stats) override {
    // The poster's handle doubles as the listener id on the connection, so both sides name the
    // view alike.
    const ListenerHandle h = poster_.Register(view);
    std::vector<int32_t> packets, customIds;
    // A negative packet type and a zero custom id each mean none, giving an empty list.
    if (spec.packetType >= 0) packets.push_back(spec.packetType);
    if (spec.customSubId != 0) customIds.push_back(spec.customSubId);
    conn_.AddWindowListener(h, spec.messages, std::move(packets), std::move(customIds));
    // Buffer requests go out only when some bit is set.
    if (buffers.any()) conn_.ReqDSPBuffers(h, buffers);
    if (stats.any()) conn_.ReqDSPSTATBuffers(h, stats);
    return h;
  }
  void Unregister(ListenerHandle h) override {
    // The view's subscriptions are emptied before the poster drops the handle, so the connection
    // has nothing left to send to it.
    conn_.AddWindowListener(h, 0, {}, {});
    conn_.ReqDSPBuffers(h, {});
    conn_.ReqDSPSTATBuffers(h, {});
    poster_.Unregister(h);
  }

 private:
  TConnEventPoster& poster_;
  TFTDIConnA& conn_;
};

TMainForm::TMainForm(TMainFormOptions options) : opt_(std::move(options)) {
  setObjectName("MainForm");
  // Only the widgets exist after construction; Init builds the rest and PostInit starts it.
  buildWidgets();
}

TMainForm::~TMainForm() { RunCleanUp(); }

db::ICustomDataBaseModule* TMainForm::Database() const { return db_.get(); }

// opt_.now, when given, replaces the local clock wherever the window, the store and the core read
// the time.
DateTime TMainForm::now() const { return opt_.now ? opt_.now() : NowLocal(); }

void TMainForm::trace(const std::string& what) {
  if (opt_.trace) opt_.trace(what);
}

void TMainForm::step(const std::string& text) {
  trace(text);
  // Each step moves the splash's progress on by one.
  if (!opt_.splash) return;
  opt_.splash->SetProgressText(QString::fromStdString(text));
  opt_.splash->DoProgress(1, true);
}

void TMainForm::errorBox(const QString& caption, const QString& text) {
  // Always echoed to standard error; the dialog comes from opt_.errorBox when set, else a critical
  // message box.
  std::cerr << caption.toStdString() << ": " << text.toStdString() << '\n';
  if (opt_.errorBox)
    opt_.errorBox(caption, text);
  else
    QMessageBox::critical(this, caption, text);
}

void TMainForm::buildWidgets() {
  auto* central = new QWidget(this);
  auto* col = new QVBoxLayout(central);
  // No margin below the tuner strip: the screen layouts count every pixel
  // of the height the window leaves the layout surface.
  col->setContentsMargins(2, 2, 0, 0);
  col->setSpacing(0);
  pcMain_ = new QTabWidget(central);
  pcMain_->setObjectName("pcMain");
  for (const TPage& pg : kPages) {
    auto* page = new QWidget;
    page->setObjectName(pg.name);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    pcMain_->addTab(page, pg.caption);
    pages_.push_back(page);
  }
  // CreateScrollBox also hands back the surface through surface_, which the layout manager and the
  // mini views use later.
  mainScrollBox_ = ui::TLayoutSurface::CreateScrollBox(pages_[0], &surface_);
  mainScrollBox_->setObjectName("MainScrollBox");
  pages_[0]->layout()->addWidget(mainScrollBox_);
  connect(pcMain_, &QTabWidget::currentChanged, this, [this] { pcMainChange(); });

  // The debug panel lies over the layout surface, hidden.
  pnInnerDebug_ = new QFrame(pages_[0]);
  // It is in no layout: placed by hand at 8, 8 with 600 x 420 over the surface, and shown only by
  // the access code.
  pnInnerDebug_->setObjectName("pnInnerDebug");
  static_cast<QFrame*>(pnInnerDebug_)->setFrameShape(QFrame::Panel);
  pnInnerDebug_->setAutoFillBackground(true);
  auto* dl = new QVBoxLayout(pnInnerDebug_);
  vle1_ = new QTableWidget(0, 2, pnInnerDebug_);
  vle1_->setObjectName("VLE1");
  vle1_->setHorizontalHeaderLabels({"Key", "Value"});
  vle1_->setColumnWidth(0, 150);
  vle1_->setColumnWidth(1, 413);
  vle1_->verticalHeader()->setVisible(false);
  // Read-only: ShowDebugRows rebuilds the table from debugTable_ on each update.
  vle1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dl->addWidget(vle1_, 1);
  auto* hide = new QPushButton("Hide", pnInnerDebug_);
  hide->setObjectName("Button1");
  connect(hide, &QPushButton::clicked, pnInnerDebug_, &QWidget::hide);
  dl->addWidget(hide, 0, Qt::AlignRight);
  pnInnerDebug_->setGeometry(8, 8, 600, 420);
  pnInnerDebug_->hide();

  col->addWidget(pcMain_, 1);
  pnControl_ = new QFrame(central);
  pnControl_->setObjectName("pnControl");
  // The tuner strip's fixed 56 pixels; createTabViews adds the views placed under pnControl to its
  // layout.
  pnControl_->setFixedHeight(56);
  new QVBoxLayout(pnControl_);
  pnControl_->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(pnControl_);
  setCentralWidget(central);

  statusBar_ = new TMainStatusBar(this);
  setStatusBar(statusBar_);

  // A child of the window outside any layout: resizeEvent centres it and the alert timer shows and
  // hides it.
  pnAlert_ = new QLabel("RF Level is too LOW!", this);
  pnAlert_->setObjectName("pnAlert");
  pnAlert_->setAlignment(Qt::AlignCenter);
  pnAlert_->setFixedSize(350, 150);
  pnAlert_->setAutoFillBackground(true);
  QFont af("Tahoma");
  af.setPixelSize(27);
  af.setBold(true);
  pnAlert_->setFont(af);
  pnAlert_->setStyleSheet("background: red; color: yellow;");
  pnAlert_->hide();
  // Hidden and disabled until SetAlertPanel enables it.
  pnAlert_->setEnabled(false);

  alertTimer_.setInterval(500);
  // Each tick passes the global pointer position so AlertTick can tell whether the pointer is over
  // the panel.
  connect(&alertTimer_, &QTimer::timeout, this, [this] { AlertTick(QCursor::pos()); });
  // The core's timed continuations (the GPS set-up's second half). They
  // start from connection messages, and the timer runs only while one
  // waits: an idle window is not woken 20 times a second for nothing.
  coreTimer_.setInterval(50);
  connect(&coreTimer_, &QTimer::timeout, this, [this] {
    if (core_ && !cleaningUp_) core_->ProcessTimers();
    // The stop check comes after processing, so a continuation the tick itself schedules keeps the
    // timer going; event() restarts it when a message leaves one pending.
    if (!core_ || cleaningUp_ || !core_->TimerPending()) coreTimer_.stop();
  });
  sessionTimer_.setInterval(1000);
  connect(&sessionTimer_, &QTimer::timeout, this, [this] { SessionTick(); });
  // Installed on the application, so key events of every child widget reach eventFilter before
  // their target.
  qApp->installEventFilter(this);
}

// --- Init ------------------------------------------------------------------------------------

void TMainForm::Init() {
  // The steps run in this order because each reads what earlier ones made: the core needs the
  // database, the views need the listeners, poster and models, and joinTabViews needs the action
  // list and the views.
  trace("Init");
  initWindow();
  if (opt_.splash) opt_.splash->SetText("Open Modules");
  if (!openDatabase()) {
    // With an unusable database nothing after this exists and core_ stays null, which CleanUp and
    // the event handlers check.
    incompatibleDatabase();
    return;
  }
  createShellCore();
  readSettings();
  createPresetManager();
  createAntennaManager();
  createLayoutManager();
  readMeterDefinitions();
  createStatusPanels();
  createSignalModels();
  createCollectors();
  setUpAudioPlayer();
  createWatermarkPool();
  wireDeviceConnection();
  createMiniViews();
  createActionList();
  createTabViews();
  joinTabViews();
  startSession();
  trace("Init done");
}

// The caption and its least size, the message form, the print service, the
// picture lists and the tray.
void TMainForm::initWindow() {
  setWindowTitle("Zentrik 2");
  // A client area (pages, tuner strip and status bar) of at least 1008 x 690.
  setMinimumSize(1008, 690);
  setWindowTitle(windowTitle() + " - " + kCompanyName);
  // The program's title stays the main window's own: given to the
  // application as its display name, it would be added to every dialog's
  // title ("New Task - Zentrik 2 - ..."), which a small dialog's title bar
  // then shows cut.
  tmrForm_ = new TTimeredForm(this);
  {
    // The dialog's failures (a PDF that cannot be written) go where every
    // failure goes: message form, status bar and system log.
    TPrintFormHooks hooks;
    hooks.ShowError = [this](const QString& text) { ReportFailure(QStringLiteral("Print"), text); };
    print_ = std::make_unique<TPrintService>(this, tmrForm_, hooks);
  }
  // Filled before buildTray and createLayoutManager read its lists.
  imageLists_ = new ui::TImageLists(this);
  imageLists_->Fill();
  buildTray();
}

// The database module (the one handed over, or the program's own); false
// when the database is not one this program can use.
bool TMainForm::openDatabase() {
  step(" [Database]");
  // A module handed in through the options is used as it is; only without one does the window open
  // its own in opt_.dataFolder.
  std::shared_ptr<db::ICustomDataBaseModule> module = opt_.dbModule;
  if (!module) {
    db::TDBMFB::Options o;
    o.archiveSettings = [](const TConfigData& c) {
      db::TArchiveSettings s;
      s.csvDelimiter = CsvDelimiterText(c.CSV_Delimiter);
      s.rdsMode = c.APP_RDSMode == TRDSMode::modeRBDS ? 2 : 1;
      // The same campaign CSV as the log viewer's export of its default
      // columns, with the record's units and antenna correction.
      s.campaignCsv = logview::CampaignCsvRecordHandler(
          logview::CampaignCsvSettingsOf(c, NumberLocale::from(UserFormatSettings())),
          logview::GridColumns(db::DATASET_CAMPAIGNLOG));
      return s;
    };
    module = std::make_shared<db::TDBMFB>(opt_.dataFolder, o);
  }
  db_ = std::make_unique<db::TDBM>(module);
  // Kept for PostInit, which then closes the window, and CleanUp, which then skips storing the
  // settings and the maintenance.
  compatible_ = db_->Compatible();
  return compatible_;
}

// The settings store and the shell's logic with its ports: the receiver and
// the player exist from here on so that the shell's logic has its fixed
// ports; each starts working in its own step below.
void TMainForm::createShellCore() {
  store_ = std::make_unique<TSettingsStore>(
      *db_, TSettingsStore::Options{[this] { return now(); },
                                    [](const std::string& l) { std::cerr << l << '\n'; }});
  Clock& clock = systemClock();
  // Without connectDevice there is no backend, connection or link port, so the core's link port
  // stays null.
  if (opt_.connectDevice) {
    sim::BackendOptions bo;
    backend_ = std::make_unique<sim::Backend>(sim::OpenBackend(bo));
    conn_ = std::make_unique<TFTDIConnA>(*backend_->driver, true, clock);
    linkPort_ = std::make_unique<TShellLinkFTDI>(*conn_);
  }
  // The player is made in every case, on the audio devices of the backend the environment chooses.
  player_ = std::make_unique<TDSRawAudioB>(
      clock, audio::createAudioDevices(audio::audioBackendFromEnvironment(), clock));
  audioPort_ = std::make_unique<TShellAudioPlayer>(*player_);
  TMainFormCore::Ports ports;
  ports.link = linkPort_.get();
  ports.audio = audioPort_.get();
  ports.db = db_.get();
  ports.views = &viewSet_;
  ports.ui = this;
  ports.messages = tmrForm_;
  ports.now = [this] { return now(); };
  core_ = std::make_unique<TMainFormCore>(std::move(ports));
  // Each replay gets a fresh reader built on invoker_.
  core_->MakeReplayReader = [this] { return std::make_unique<replay::TReplayStreamReader>(invoker_); };
  // From here the database formats dates and times the way the core does.
  db_->SetOnDateTimeFormat(core_->DateTimeFormatter());
}

// Settings: a record of the wrong size gives the defaults.
void TMainForm::readSettings() {
  core_->ConfigStore()->LoadConfig(core_->_AppConfig);
  store_->LoadVisualConfig(core_->_AppVisConfig);
}

void TMainForm::createPresetManager() {
  step(" [Preset Manager]");
  presets_ = std::make_unique<TPresetManager>();
  // The config record only points at the manager; the window owns it, and CleanUp clears the
  // pointer when the manager goes.
  core_->_AppConfig.PresetManager = presets_.get();
  store_->LoadPresets(*presets_);
  core_->ConnectPresetManager(*presets_);
}

void TMainForm::createAntennaManager() {
  step(" [Antenna Manager]");
  antennas_ = std::make_unique<TAntennaManager>();
  core_->_AppConfig.AntennaManager = antennas_.get();
  store_->LoadAntennas(*antennas_);
  // The tray setting is copied here; SetMinimizeToTray replaces it later.
  minimizeToTray_ = core_->_AppConfig.APP_MinimizeToTray;
}

void TMainForm::createLayoutManager() {
  layouts_ = std::make_unique<TLayoutShell>(
      *db_, TLayoutShell::Options{surface_, &imageLists_->ilPanelButtons, &imageLists_->ilGlyphs,
                                  [](const std::string& l) { std::cerr << l << '\n'; }});
  core_->_AppConfig.LayoutManager = layouts_->Manager();
  core_->SetLayouts(layouts_.get());
  step(" [Layout Manager]");
  layouts_->Init();
}

// The built-in meter definitions with what the database stored over them.
void TMainForm::readMeterDefinitions() {
  step(" [Visual Values]");
  // Copies, so the stored values merge in without touching the built-in tables, and CleanUp writes
  // the result back.
  visualValues_ = CopyDefaultVisualValues();
  miscVisualValues_ = CopyDefaultMiscVisualValues();
  try {
    MergeStoredVisualValues(visualValues_, miscVisualValues_, db_->ReadList(db::LIST_VISUALVALUES, nullptr));
  } catch (const std::exception& e) {
    std::cerr << "Reading the meter definitions failed: " << e.what() << '\n';
    // On a failed read only the defaults are kept, and they are sorted here.
    SortVisualValues(visualValues_);
  }
  core_->_AppConfig.VisualValues = &visualValues_;
  core_->_AppConfig.MiscVisualValues = &miscVisualValues_;
}

void TMainForm::createStatusPanels() {
  step(" [Status Bar]");
  // Seven panels by index: 0 blank, 1 the session clock that SessionTick rewrites, 2 FW, 3 SN, 4
  // the version, 5 SSE, 6 Cal.
  statusBar_->AddPanel("");
  statusBar_->AddPanel("00:00:00");
  statusBar_->AddPanel("FW: ??");
  statusBar_->AddPanel("SN: ??");
  statusBar_->AddPanel("Ver: " + VersionText());
  statusBar_->AddPanel(TAudioDecoder::HasSSE() ? "SSE: Yes" : "SSE: No");
  statusBar_->AddPanel("Cal: ??");
}

// The band-scan and FFT signal models with the FFT processor, and the logos.
void TMainForm::createSignalModels() {
  step(" [Peak Finder]");
  models_ = std::make_unique<TViewModels>();
  models_->JoinDebugSignals(core_->DebugSignals());  // the registry goes with the core, before the models

  step(" [FFT Processor]");
  core_->SetFFTP(&models_->FFTP());
  // Logo types 0 to 5 for LogoBox: widths 240 + 40i and heights 80 + 40i/3 in integer division, so
  // 240 x 80, 280 x 93 and on up to 440 x 146; odd types get a white background, even ones a
  // transparent one.
  for (int i = 0; i < 6; ++i)
    logos_.push_back(RenderVectorLogo(QSize(240 + 40 * i, 80 + 40 * i / 3),
                                      i % 2 ? QColor(Qt::white) : QColor(Qt::transparent)));
}

// The GPS collector, then the RDS collector.
void TMainForm::createCollectors() {
  gpsc_ = std::make_unique<TGPSDataCollector>();
  rdsc_ = std::make_unique<rds::TRDSDataCollector>();
  // The core only borrows the collectors; the window owns them.
  core_->SetGPSC(gpsc_.get());
  core_->SetRDSC(rdsc_.get());
}

void TMainForm::setUpAudioPlayer() {
  step(" [Audio Player]");
  player_->setInSampleRate(48000);
  player_->setOutSampleRate(32000);
  player_->setDeviceNumber(0);
  player_->setActive(false);
}

void TMainForm::createWatermarkPool() {
  step(" [Watermarking]");
  poster_ = std::make_unique<TConnEventPoster>();
  // The window registers itself first, and the pool posts to that handle, where event() picks its
  // messages up as watermark events.
  selfHandle_ = poster_->Register(this);
  acrdPool_ = std::make_unique<watermark::TACRDPool>(*poster_, selfHandle_);
  // After a replay ends the detectors are set up again from the default entries.
  core_->OnReplayStop = [this] { setupDetectors(); };
  // The detectors hear each station's audio apart, and only once the
  // receiver has confirmed which station it is.
  core_->OnAudioFreq = [this](int32_t kHz) {
    if (acrdPool_) acrdPool_->SetAudioFreq(kHz);
  };
  // The pool starts at the core's current audio frequency; later changes arrive through
  // OnAudioFreq.
  acrdPool_->SetAudioFreq(core_->AudioFreqKHz());
}

// The device connection posts to the window and hands its audio to the
// player and the watermark pool; the views listen through it.
void TMainForm::wireDeviceConnection() {
  step(" [DSP Engine]");
  // Without a device connection listeners_ stays null, and the views get a null listener set in
  // createMiniViews.
  if (!conn_) return;
  playerOut_ = std::make_unique<TDSRawAudioBOutput>(*player_);
  conn_->SetPoster(poster_.get());
  // The core learns the handle the window was registered under.
  core_->RegisterMainWindow(selfHandle_);
  conn_->SetDSRA(playerOut_.get());
  conn_->SetACRDP(acrdPool_.get());
  listeners_ = std::make_unique<ConnListeners>(*poster_, *conn_);
}

// The action list above the pages.
void TMainForm::createActionList() {
  step(" [Actions]");
  actionsHost_ = std::make_unique<TMainActionsHost>(
      TMainActionsHost::Parts{this, this, mainScrollBox_, pcMain_, &imageLists_->ilGlyphs,
                              [this] {
                                std::vector<TOutputDevice> out;
                                // Lists each output device with its secondary rate range for the
                                // settings dialog; with no player the list is empty.
                                for (int i = 0; player_ && i < player_->DeviceCount(); ++i) {
                                  const TDSDevice* d = player_->GetDevice(i);
                                  const audio::AudioCaps caps = d->DevCaps();
                                  out.push_back({d->Name(), caps.minSecondaryRate, caps.maxSecondaryRate});
                                }
                                return out;
                              },
                              [this] { OnOtherInstance(); }});
  actions_ = new TActionsForm(centralWidget(), *actionsHost_, *layouts_->Manager(), &imageLists_->ilGlyphs);
  // Inserted at index 0, above the pages and the tuner strip.
  if (auto* col = qobject_cast<QVBoxLayout*>(centralWidget()->layout())) col->insertWidget(0, actions_);
}

// The windows join the layouts and the Panels menu; the tuner strip gets
// the player and the Settings action.
void TMainForm::joinTabViews() {
  // The lookup turns a view slot into its layout window, null when the slot's view is not one.
  layouts_->RegisterWindows(this,
                            [this](TViewSlot s) { return qobject_cast<ui::TSMDIForm*>(viewSet_.View(s)); });
  // The Panels menu lists the windows only now that they are registered.
  actions_->BuildWindowActions();

  // Only when the tuner view exists and is of that type.
  if (auto* c = qobject_cast<views::TtbControl*>(viewSet_.View(tbControl))) {
    c->SetAudio(player_.get());
    c->SetSettingsAction(actions_->_ac_Settings);
  }
}

// The first page shows, the session is logged as started and its clock runs.
void TMainForm::startSession() {
  pcMain_->setCurrentIndex(0);
  // Called directly because setCurrentIndex(0) on a control already at page 0 emits no change
  // signal.
  pcMainChange();
  core_->RegisterChange(kChangeText, "Program Started");
  core_->AlertForm({}, {}, TAlertFlagSet{afgPopulateVisuals});
  // The session clock ticks every second into status panel 1.
  sessionTimer_.start();
  if (opt_.splash) opt_.splash->StopProgress();
}

void TMainForm::createMiniViews() {
  // Set before any factory runs, since the factories read these parts.
  viewSet_.Parts() =
      TViewParts{this,          listeners_.get(),      db_.get(), imageLists_, &core_->SignalStore(),
                 models_.get(), &core_->DebugSignals()};
  step(" [Compact Components]");
  for (const TMiniCreation& m : kMiniCreationOrder) {
    // Factories are indexed by slot; a slot without one, or a factory returning null, is traced
    // and skipped.
    const auto& f = opt_.views[static_cast<size_t>(m.slot)];
    // Mini views are children of the layout surface, as layout windows.
    QWidget* w = f ? f(surface_, *this) : nullptr;
    trace("create " + std::string(ViewSlotName(m.slot)));
    if (!w) continue;
    w->setWindowTitle(QString::fromUtf8(m.caption.data(), static_cast<int>(m.caption.size())));
    viewSet_.Adopt(m.slot, w);
    w->show();
  }
}

void TMainForm::createTabViews() {
  for (const TTabCreation& t : kTabCreationOrder) {
    if (!t.splash.empty()) step(std::string(t.splash));
    // The tuner strip is named directly, other parents are found by object name, and a view whose
    // parent is not found is not created.
    QWidget* parent =
        t.page == "pnControl"
            ? pnControl_
            : findChild<QWidget*>(QString::fromUtf8(t.page.data(), static_cast<int>(t.page.size())));
    const auto& f = opt_.views[static_cast<size_t>(t.slot)];
    QWidget* w = f && parent ? f(parent, *this) : nullptr;
    trace("create " + std::string(ViewSlotName(t.slot)));
    if (!w) continue;
    viewSet_.Adopt(t.slot, w);
    if (parent->layout()) parent->layout()->addWidget(w);
    w->show();
  }
  // Push targets are added once, after every view exists.
  viewSet_.AddPushTargets();
}

void TMainForm::incompatibleDatabase() {
  if (opt_.splash) opt_.splash->HideSplash(0);
  // A database that could not be opened at all says why; only one of another
  // version gets the archive message (and is moved aside when it closes).
  if (!db_->OpenError().empty())
    errorBox("Error", QString::fromStdString(db_->OpenError()));
  else
    errorBox("Error",
             "Incompatible DataBase! Current Database and all Configuration files will be archived. After "
             "restart all settings will be restored to their default values.");
  // The close is queued until the event loop runs, after Init has returned to its caller.
  QTimer::singleShot(0, this, [this] { close(); });
}

void TMainForm::buildTray() {
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName("popTray");
  // Restore goes through the action list once it exists.
  trayMenu_->addAction("Restore", this, [this] {
    if (actions_ && actions_->_ac_Restore)
      actions_->_ac_Restore->trigger();
    else
      OnOtherInstance();
  });
  trayMenu_->addSeparator();
  trayMenu_->addAction("About", this, [this] { _ac_AboutExecute(nullptr); });
  trayMenu_->addSeparator();
  trayMenu_->addAction("Exit", this, [this] { close(); });
  // Without a system tray the menu exists but no icon is made, so tray_ stays null and the tray
  // checks elsewhere skip.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(this);
  tray_->setObjectName("CoolTrayIcon");
  tray_->setToolTip(windowTitle());
  // The tray icon cycles through the frames of the built-in tray list.
  const ui::ImageList& frames = imageLists_->ilTrayIcon;
  // The first frame, or a 48 x 16 vector logo when the list is empty.
  tray_->setIcon(frames.count() > 0 ? QIcon(QPixmap::fromImage(frames.image(0)))
                                    : QIcon(QPixmap::fromImage(RenderVectorLogo(QSize(48, 16)))));
  if (frames.count() > 1) {
    auto* anim = new QTimer(this);
    anim->setInterval(250);
    connect(anim, &QTimer::timeout, this, [this] {
      const ui::ImageList& f = imageLists_->ilTrayIcon;
      // Wraps to frame 0 after the last: with 4 frames, 3 is followed by 0.
      trayFrame_ = (trayFrame_ + 1) % f.count();
      tray_->setIcon(QIcon(QPixmap::fromImage(f.image(trayFrame_))));
    });
    anim->start();
  }
  tray_->setContextMenu(trayMenu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    // The context click is left to the tray's own menu; any other click restores the window unless
    // a modal dialog is open.
    if (r == QSystemTrayIcon::Context) return;
    if (!QApplication::activeModalWidget()) OnOtherInstance();
  });
}

// --- PostInit ---------------------------------------------------------------------------------

void TMainForm::PostInit() {
  trace("PostInit");
  // The tray icon shows even for an unusable database; the window then closes.
  ShowUp();
  if (tray_) tray_->show();
  if (!compatible_) {
    close();
    return;
  }
  if (core_->_AppConfig.APP_StartMinimized) showMinimized();
  // The tuner strip's device list holds the player's device names in device order.
  if (auto* s = strip()) {
    QStringList names;
    for (int i = 0; i < player_->DeviceCount(); ++i)
      names << QString::fromStdString(player_->GetDevice(i)->Name());
    s->SetSoundDevices(names);
  }
  if (opt_.splash) opt_.splash->SetText("Populate Settings");
  trace("Populate Settings");
  {
    // The system bus, unless the options name another bus address.
    QDBusConnection bus = opt_.powerBusAddress.isEmpty()
                              ? QDBusConnection::systemBus()
                              : QDBusConnection::connectToBus(opt_.powerBusAddress, "zk2-power");
    TPowerEvents::Hooks h;
    h.log = [this](const std::string& t) {
      // Power event messages reach the change log only while the core lives and cleanup has not
      // begun.
      if (core_ && !cleaningUp_) core_->RegisterChange(kChangeText, t);
    };
    h.hasConnection = [this] { return conn_ != nullptr; };
    power_ = new TPowerEvents(bus, std::move(h), this);
  }
  PopulateSettings();
  RepaintStatusBar();
  core_->AlertForm(TAlertFlagSet{afgGlobalDisable}, {}, {});
  // The core timer starts here and stops itself once no continuation waits.
  coreTimer_.start();
  // The device connects last, after the settings are applied.
  if (conn_) {
    trace("Connect");
    conn_->Start();
    linkPort_->Connect();
  }
}

// --- CleanUp ----------------------------------------------------------------------------------

void TMainForm::CleanUp() {
  // Set first: from here on event(), the core timer and the power hooks leave the core alone.
  cleaningUp_ = true;
  trace("CleanUp");
  sessionTimer_.stop();
  alertTimer_.stop();
  coreTimer_.stop();
  if (opt_.splash) {
    opt_.splash->SetText("");
    opt_.splash->ShowSplash();
  }
  // Power events are no longer denied while the program shuts down.
  if (power_) power_->SetDenyPowerEvents(false);
  // An unusable database skips all storing and maintenance; only the teardown below runs.
  if (compatible_ && core_) {
    core_->RegisterChange(kChangeText, "Program Closed");
    const DateTime t = now();
    const bool cleanDue = CleanDue(core_->_AppConfig, t);
    // Stamped before the config is stored, so the record keeps the time of this clean.
    if (cleanDue) core_->_AppConfig.MAINT_LastClean = t;

    // A recording is closed and a replay stopped before the settings are kept.
    core_->PrepareClose();

    if (opt_.splash) opt_.splash->SetText("Store Settings");
    trace("Store Settings");
    // Collected while the action list and the layouts still exist.
    core_->CollectSettings();
    // Deleted through the pointer's raw value; a QPointer never owns its object.
    delete actions_.data();
    core_->SetLayouts(nullptr);
    if (layouts_) layouts_->CleanUp();
    core_->_AppConfig.LayoutManager = nullptr;
    presets_.reset();
    core_->_AppConfig.PresetManager = nullptr;
    // A failing write is logged and the shutdown goes on, as with the saves below.
    try {
      if (antennas_) store_->SaveAntennas(*antennas_);
      db::TDBList rows = VisualValueRows(visualValues_, miscVisualValues_);
      db_->WriteList(db::LIST_VISUALVALUES, rows);
    } catch (const std::exception& e) {
      std::cerr << "Storing the settings failed: " << e.what() << '\n';
    }
    core_->_AppConfig.VisualValues = core_->_AppConfig.MiscVisualValues = nullptr;
    core_->AlertForm({}, {}, TAlertFlagSet{afgCollectVisuals});
    try {
      store_->SaveVisualConfig(core_->_AppVisConfig);
      core_->ConfigStore()->SaveConfig(core_->_AppConfig);
    } catch (const std::exception& e) {
      std::cerr << "Storing the settings failed: " << e.what() << '\n';
    }

    if (opt_.splash) opt_.splash->SetText("Unload Layout");
    trace("Unload Layout");
    // Tab views go in kTabShutdownOrder, before the collectors and the connection are shut down
    // below.
    for (TViewSlot s : kTabShutdownOrder) {
      trace("free " + std::string(ViewSlotName(s)));
      viewSet_.Free(s);
    }

    if (opt_.splash) opt_.splash->SetText("Close Data Modules");
    trace("Close Data Modules");
    core_->SetFFTP(nullptr);
    gpsc_.reset();
    core_->SetRDSC(nullptr);
    rdsc_.reset();
    if (conn_) conn_->Shutdown();
    if (player_) {
      player_->Terminate();
      player_->setActive(false);
    }
    // The pool is detached from the connection before it is destroyed.
    if (conn_) conn_->SetACRDP(nullptr);
    acrdPool_.reset();

    TMaintenanceSteps ms;
    ms.step = [this](const std::string& s) {
      trace(s);
      if (opt_.splash) {
        opt_.splash->SetText(QString::fromStdString(s));
        opt_.splash->ShowSplash();
      }
    };
    ms.stopProgress = [this] {
      if (opt_.splash) opt_.splash->StopProgress();
    };
    // Processing events here lets the splash repaint during long archive work.
    ms.archiveProgress = [this](const std::string& message, double percent) {
      if (opt_.splash) {
        opt_.splash->SetProgressText(QString::fromStdString(ArchiveProgressText(message, percent)));
        opt_.splash->DoProgress(1, true);
      }
      QApplication::processEvents();
    };
    // Service progress only advances the splash; its message is not shown.
    ms.serviceProgress = [this](const std::string&) {
      if (opt_.splash) opt_.splash->DoProgress(1, true);
      QApplication::processEvents();
    };
    ms.report = [this](const std::string& s) {
      std::cerr << s << '\n';
      if (core_) core_->RegisterChange(kChangeText, s);
    };
    // The maintenance may restore the database in place: no view holds it then.
    viewSet_.ReleaseDatabase();
    // cleanDue and t are the values computed above, so the clean check and the stamp agree.
    RunShutdownMaintenance(*db_, core_->_AppConfig, cleanDue, t, ms);
    // The antenna manager outlives the maintenance, which receives the config still pointing at
    // it.
    antennas_.reset();
    core_->_AppConfig.AntennaManager = nullptr;
  }
  // The rest of the views go with the window, but never past the core.
  for (TViewSlot s : kAlertBroadcastOrder) {
    trace("free " + std::string(ViewSlotName(s)));
    viewSet_.Free(s);
  }
  // Also reached when the compatible block did not run.
  viewSet_.ReleaseDatabase();
  if (poster_ && selfHandle_) poster_->Unregister(selfHandle_);
  if (conn_) conn_->Shutdown();
  if (conn_) conn_->SetACRDP(nullptr);
  if (core_) {
    core_->OnReplayStop = nullptr;
    core_->OnAudioFreq = nullptr;
  }
  acrdPool_.reset();
  print_.reset();
  delete tmrForm_.data();
  // The core goes before the connection and the player it reached through its ports.
  core_.reset();
  conn_.reset();
  linkPort_.reset();
  playerOut_.reset();
  audioPort_.reset();
  player_.reset();
  backend_.reset();
  store_.reset();
  models_.reset();
  trace("Close Database");
  // The database goes last, after the store, the core and the views that used it.
  db_.reset();
  if (opt_.splash) opt_.splash->HideSplash(0);
  trace("CleanUp done");
}

// --- window events ------------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent* e) {
  QMainWindow::closeEvent(e);
  if (e->isAccepted()) hide();
}

void TMainForm::changeEvent(QEvent* e) {
  // The hide waits for the event loop, so the minimise has completed first.
  QMainWindow::changeEvent(e);
  // Without a tray the window could not come back, so minimising to the tray
  // counts as off.
  if (e->type() == QEvent::WindowStateChange && isMinimized() && minimizeToTray_ && tray_ &&
      QSystemTrayIcon::isSystemTrayAvailable())
    QTimer::singleShot(0, this, [this] { hide(); });
}

void TMainForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // Keeps the 350 x 150 alert panel centred after every resize.
  pnAlert_->move(CentredPanelPos(size(), pnAlert_->size()));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  // The window previews every key of its controls for the access code.
  // While a modal dialog runs, the tray offers no menu (it would act behind
  // the dialog's back); it comes back when the dialog ends.
  if (watched == this && tray_ && e->type() == QEvent::WindowBlocked) {
    trayMenu_->hide();
    tray_->setContextMenu(nullptr);
  } else if (watched == this && tray_ && e->type() == QEvent::WindowUnblocked) {
    tray_->setContextMenu(trayMenu_);
  }
  // Keys of any widget in this window feed the access code; auto-repeats are skipped, so a held
  // key counts as one press.
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::KeyPress && !k->isAutoRepeat())
      AccessKeyDown(k->key());
    else if (e->type() == QEvent::KeyRelease && !k->isAutoRepeat())
      AccessKeyUp();
  }
  // The filter never consumes the event, so every key still reaches its widget.
  return QMainWindow::eventFilter(watched, e);
}

void TMainForm::wheelEvent(QWheelEvent* e) {
  // The log view scrolls its grids wherever the pointer is in the window.
  if (auto* t = viewSet_.RoleOf<ui::IWheelTarget>(tbLogView))
    if (t->MainWheel(e->angleDelta().y(), e->modifiers(), e->globalPosition().toPoint())) {
      // The log view claims the wheel only when MainWheel returns true; otherwise the window
      // handles it as usual.
      e->accept();
      return;
    }
  QMainWindow::wheelEvent(e);
}

void TMainForm::AccessKeyDown(int key) {
  // A completed access code shows the debug panel, raised over the surface.
  if (accessCode_.KeyDown(key)) {
    pnInnerDebug_->show();
    pnInnerDebug_->raise();
  }
}

void TMainForm::AccessKeyUp() { accessCode_.KeyUp(); }

bool TMainForm::event(QEvent* e) {
  // Connection messages use a contiguous range of event types, from mtDebugMessage's to
  // mtCustom's.
  if (e->type() >= TConnEvent::TypeFor(TMessageType::mtDebugMessage) &&
      e->type() <= TConnEvent::TypeFor(TMessageType::mtCustom)) {
    onConnEvent(e);
    // Restarts the core timer, which stops itself when idle, if this message left a continuation
    // waiting.
    if (core_ && !cleaningUp_ && core_->TimerPending() && !coreTimer_.isActive())
      coreTimer_.start();
    return true;
  }
  if (e->type() == TConnEvent::TypeFor(watermark::kACRDMessage)) {
    onACRDEvent(e);
    return true;
  }
  return QMainWindow::event(e);
}

void TMainForm::onACRDEvent(QEvent* e) {
  auto* ev = dynamic_cast<TConnEvent*>(e);
  if (!ev || cleaningUp_ || !core_) return;
  const auto* slot = dynamic_cast<const watermark::TACRDMessage*>(ev->Item());
  // Any other item on a watermark event is ignored.
  if (!slot) return;
  TACRDSlotRef ref;
  ref.EventKind = slot->Kind;
  ref.Freq = slot->Freq;
  // A null buffer gives an empty span, and a negative size counts as 0.
  if (slot->Data)
    ref.Data = std::span<const uint8_t>(slot->Data, static_cast<size_t>(std::max(0, slot->DataSize)));
  // The core only learns whether the slot had a listener index.
  core_->OnACRD(slot->ListenerIndex >= 0, &ref);
}

void TMainForm::setupDetectors() {
  if (acrdPool_) acrdPool_->SetupDetectors(&watermark::DefaultDetectorEntries());
}

void TMainForm::onConnEvent(QEvent* e) {
  auto* ev = dynamic_cast<TConnEvent*>(e);
  // From the start of CleanUp the event only releases its record (its destructor).
  if (!ev || !ev->Record() || cleaningUp_ || !core_) return;
  const TConnAMessage& m = *ev->Record();
  if (m.MsgType == TMessageType::mtInfo) {
    // Info messages only feed the debug panel, and only while it is visible.
    if (!conn_ || !pnInnerDebug_->isVisible()) return;
    const int64_t ms = systemClock().nowMs();
    // At most one update per 100 ms: after one at 1000, messages up to 1100 are dropped and one at
    // 1101 is shown.
    if (ms - lastDebugMs_ <= 100) return;
    lastDebugMs_ = ms;
    TDebugRows rows;
    // A message too short for TCCAInfo gives no connection rows; the bytes are copied into a local
    // TCCAInfo rather than read in place.
    if (m.DataSize() >= sizeof(TCCAInfo)) {
      TCCAInfo info;
      std::memcpy(&info, m.Data(), sizeof info);
      const TFTDIInfo link = conn_->FTDIInfo();
      rows = ConnectionDebugRows(info, &link);
    }
    // The signals' rows in every case, after the connection's.
    for (auto& r : core_->DebugSignals().Rows()) rows.push_back(std::move(r));
    ShowDebugRows(rows);
    return;
  }
  // Every other message type goes to the core.
  core_->OnConnMessage(m);
}

void TMainForm::ShowDebugRows(const TDebugRows& rows) {
  // New rows merge into debugTable_ and the whole table is redrawn from it, so keys set earlier
  // stay shown.
  MergeDebugRows(debugTable_, rows);
  vle1_->setRowCount(static_cast<int>(debugTable_.size()));
  for (int i = 0; i < static_cast<int>(debugTable_.size()); ++i) {
    const auto& [k, v] = debugTable_[static_cast<size_t>(i)];
    vle1_->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(k)));
    vle1_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(v)));
  }
}

void TMainForm::OnOtherInstance() {
  // A maximised, visible window keeps its state; only a minimised or hidden one is restored to
  // normal.
  if (isMinimized() || !isVisible()) showNormal();
  raise();
  activateWindow();
}

void TMainForm::AlertTick(QPoint cursor) {
  const QRect r(pnAlert_->mapToGlobal(QPoint(0, 0)), pnAlert_->size());
  // The blink state takes whether the pointer is over the panel.
  const auto s = blink_.Tick(r.contains(cursor));
  pnAlert_->setVisible(s.visible);
  pnAlert_->setStyleSheet(s.redPanel ? "background: red; color: yellow;" : "background: yellow; color: red;");
  pnAlert_->raise();
}

void TMainForm::SessionTick() {
  const bool connected = conn_ && conn_->GetConnected() == TConnAStatus::stConnected;
  // Panel 1 is the session clock panel created in createStatusPanels.
  statusBar_->SetPanelText(1, QString::fromStdString(SessionClockText(FindAP(kSessionSignalId), connected)));
}

TCustomSignal* TMainForm::FindSig(int32_t vvbId) {
  return core_ ? core_->SignalStore().FindSig(vvbId) : nullptr;
}

TAvgPeak* TMainForm::FindAP(int32_t vvbId) { return core_ ? core_->SignalStore().FindAP(vvbId) : nullptr; }

const std::vector<std::unique_ptr<TCustomWindowing>>& TMainForm::GetFFTWindows() {
  // A static empty list gives callers a valid reference before the models exist or after they are
  // gone.
  static const std::vector<std::unique_ptr<TCustomWindowing>> kNone;
  return models_ ? models_->FFTWindows() : kNone;
}

void TMainForm::pcMainChange() { mainScrollBox_->setVisible(pcMain_->currentIndex() == 0); }

void TMainForm::PopulateSettings() {
  core_->PopulateSettings();
  // Applying the settings applied "Current Layout", which names the windows.
  if (actions_) actions_->BuildWindowActions();
  // The detectors are set up again from the default entries each time the settings are applied.
  setupDetectors();
  // Power events follow APP_DenyPowerEvents from the settings just applied.
  if (power_) power_->SetDenyPowerEvents(core_->_AppConfig.APP_DenyPowerEvents);
}

void TMainForm::EnableApp(bool enable, char mode) { core_->EnableApp(enable, mode); }

void TMainForm::ActivateTab(QObject* smdiForm) {
  // The loop does not stop at a match, so every row naming this view applies, in table order.
  for (const TActivateTab& row : kActivateTabTable) {
    QWidget* v = viewSet_.View(row.mini);
    if (!v || v != smdiForm) continue;
    // An unknown page name leaves the current page.
    if (auto* page =
            findChild<QWidget*>(QString::fromUtf8(row.page.data(), static_cast<int>(row.page.size()))))
      pcMain_->setCurrentWidget(page);
    if (!row.subPage.empty())
      if (auto* mpx = viewSet_.RoleOf<ui::ISubPageHost>(tbMPX))
        mpx->ShowSubPage(QString::fromUtf8(row.subPage.data(), static_cast<int>(row.subPage.size())));
    if (row.scopeSource >= 0)
      if (auto* scope = viewSet_.RoleOf<ui::IScopeSource>(tbScope)) scope->SetScopeSource(row.scopeSource);
  }
  // Called even without a match, so the scroll box's visibility follows whatever page is current.
  pcMainChange();
}

QRect TMainForm::LogoBox(const QRect& target, int32_t logoType, int32_t alignType, int32_t stretchType,
                         const QRect& padding, const QRect& stretch) {
  // Types 0 to 5 are the images from createSignalModels and type 6 the vector logo; any other
  // type, or a missing image, gives an empty rectangle.
  if (logoType < 0 || logoType > 6) return {};
  const QSize size = logoType == 6                      ? kVectorLogoSize
                     : logos_.size() > size_t(logoType) ? logos_[size_t(logoType)].size()
                                                        : QSize();
  if (size.isEmpty()) return {};
  return LogoRect(size, target, alignType, stretchType, padding, stretch);
}

void TMainForm::DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t alignType,
                         int32_t stretchType, const QRect& padding, const QRect& stretch) {
  const QRect r = LogoBox(target, logoType, alignType, stretchType, padding, stretch);
  // An empty rectangle draws nothing, so an unknown logo type passes silently.
  if (r.isEmpty()) return;
  if (logoType == 6)
    DrawVectorLogo(painter, r);
  else
    painter.drawImage(r, logos_[size_t(logoType)]);
}

void TMainForm::OnPresetSaveClick(QObject* sender) {
  // The sender's "tag" property picks the preset; no sender gives 0.
  core_->OnPresetSaveClick(sender ? sender->property("tag").toInt() : 0);
}

void TMainForm::Print() {
  if (!print_ || !core_) return;
  QString dt;
  OnDateTimeFormat(now(), true, true, false, dt);
  print_->Print(PrintInfoFrom(*GetAppConfig(), GetLastFreq(), dt),
                PrintViews([this](TViewSlot s) { return frame(s); }));
}

void TMainForm::OnDateTimeFormat(double dt, bool wantDate, bool wantTime, bool asFormat, QString& dts) {
  dts = QString::fromStdString(core_->OnDateTimeFormat(dt, wantDate, wantTime, asFormat));
}

QDialog* TMainForm::AboutBox() {
  // The dialog is built once and reused on later calls.
  if (about_) return about_;
  auto* d = new QDialog(this, Qt::FramelessWindowHint | Qt::Dialog);
  d->setObjectName("AboutForm");
  const QImage pic = AboutPicture();
  d->setFixedSize(pic.size());
  auto* bg = new QLabel(d);
  bg->setPixmap(QPixmap::fromImage(pic));
  bg->setGeometry(0, 0, pic.width(), pic.height());
  auto label = [&](const QString& text, const QString& name) {
    auto* l = new QLabel(text, d);
    l->setObjectName(name);
    l->setFont(font());
    l->setStyleSheet("color: white; background: transparent;");
    l->adjustSize();
    return l;
  };
  auto link = [&](const QString& text, const QString& name) {
    auto* l = label(text, name);
    l->setStyleSheet("color: aqua; background: transparent; text-decoration: underline;");
    l->setCursor(Qt::PointingHandCursor);
    l->setProperty("opensWeb", true);
    return l;
  };
  // Rows from the bottom edge up: a new row goes 5 pixels above the last one
  // (the first 10 more), a continuing label to the right of the last.
  struct Row {
    QLabel* first;
    QLabel* second;
  };
  const std::vector<Row> rows = {
      {label("Software Version: " + VersionText(), "lbVersion"), nullptr},
      {label("E-mail:", "lbEmail"), link(kMakerEmail, "lbEmailLink")},
      {label("Web:", "lbWeb"), link(kMakerWeb, "lbWebLink")},
      {label(kMakerPhone, "lbPhone"), nullptr},
      {label(kMakerAddress, "lbAddress"), nullptr},
  };
  // Example with 16-pixel labels in the 340-pixel box: the bottom row's top is 340 - 16 - 5 - 10 =
  // 309, the next 309 - 16 - 5 = 288.
  int a = d->height();
  bool firstPlaced = true;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    QLabel* l = it->first;
    const int top = a - l->height() - 5 - (firstPlaced ? 10 : 0);
    firstPlaced = false;
    l->move(15, top);
    a = top;
    // A second label starts 5 pixels right of the first, on the same top.
    if (it->second) it->second->move(l->x() + l->width() + 5, top);
  }
  auto* ok = new QPushButton("OK", d);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  ok->adjustSize();
  // OK sits 15 pixels in from the bottom right corner.
  ok->move(d->width() - 15 - ok->width(), d->height() - 15 - ok->height());
  connect(ok, &QPushButton::clicked, d, &QDialog::accept);
  for (QLabel* l : d->findChildren<QLabel*>())
    if (l->property("opensWeb").toBool()) {
      l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
      // Link labels become rich-text anchors pointing at kMakerWeb; activating one opens it with
      // the desktop's handler and accepts the dialog.
      l->setText(QString("<a href=\"%1\" style=\"color: aqua;\">%2</a>").arg(kMakerWeb, l->text()));
      l->adjustSize();
      connect(l, &QLabel::linkActivated, d, [d](const QString&) {
        QDesktopServices::openUrl(QUrl(kMakerWeb));
        d->accept();
      });
    }
  about_ = d;
  return d;
}

void TMainForm::_ac_AboutExecute(QObject*) { AboutBox()->exec(); }

// --- IShellUi -----------------------------------------------------------------------------------

void TMainForm::SetStatusPanelText(int panel, const std::string& text) {
  statusBar_->SetPanelText(panel, QString::fromStdString(text));
}

void TMainForm::RepaintStatusBar() { statusBar_->repaint(); }

void TMainForm::SetMinimizeToTray(bool on) { minimizeToTray_ = on; }

void TMainForm::SetAlertPanel(const std::string& caption, bool enabled) {
  pnAlert_->setText(QString::fromStdString(caption));
  pnAlert_->setEnabled(enabled);
  if (enabled) {
    // A running timer keeps running: started over, it would not tick
    // while the calls come faster than its interval.
    if (!alertTimer_.isActive()) alertTimer_.start();
  } else {
    alertTimer_.stop();
    pnAlert_->hide();
  }
}

void TMainForm::ShowPage(const std::string& page) {
  // An unknown page name changes nothing, but the scroll box's visibility is refreshed anyway.
  if (auto* w = findChild<QWidget*>(QString::fromStdString(page))) pcMain_->setCurrentWidget(w);
  pcMainChange();
}

std::string TMainForm::AskOpenFile(const std::string& title, const std::string& filter) {
  QFileDialog dlg(this, QString::fromStdString(title));
  ui::WireTypeChange(dlg, QString::fromStdString(filter));
  dlg.setFileMode(QFileDialog::ExistingFile);
  // A cancel, or a dialog with no file chosen, gives an empty string.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first().toStdString();
}

std::string TMainForm::AskSaveFile(const std::string& filter, const std::string& proposedName) {
  QFileDialog dlg(this);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  ui::WireTypeChange(dlg, QString::fromStdString(filter));
  dlg.selectFile(QString::fromStdString(proposedName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first().toStdString();
}

void TMainForm::SetDebugLine(const std::string& key, const std::string& text) {
  ShowDebugRows({{key, text}});
}

bool TMainForm::DebugPanelVisible() { return pnInnerDebug_->isVisible(); }

void TMainForm::ProcessMessages() { QApplication::processEvents(); }

bool TMainForm::AskYesNo(const std::string& caption, const std::string& text) {
  // Only an explicit Yes counts as true.
  return QMessageBox::question(this, QString::fromStdString(caption), QString::fromStdString(text)) ==
         QMessageBox::Yes;
}

}  // namespace zk::app
