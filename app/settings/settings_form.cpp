#include "app/settings/settings_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QRandomGenerator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/core/settings_lists.h"
#include "data/chart/chart_ops.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/control_walk.h"
#include "ui/controls/control_helpers.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/meter_setup.h"
#include "ui/image_list.h"
#include "ui/dialogs/chooser.h"
#include "ui/display/multi_display.h"
#include "ui/qcolor.h"

namespace zk::app {

namespace {

constexpr int kDesignedWidth = 864;
constexpr int kDesignedHeight = 491;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QCheckBox(text, parent);
  b->setObjectName(name);
  return b;
}

QRadioButton* Radio(QWidget* parent, QButtonGroup* group, const char* name, const QString& text, int id) {
  auto* b = new QRadioButton(text, parent);
  b->setObjectName(name);
  group->addButton(b, id);
  return b;
}

QSpinBox* Spin(QWidget* parent, const char* name, const TEditRange& r, const QString& suffix) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(name);
  e->setRange(static_cast<int>(r.lo), static_cast<int>(r.hi));
  e->setSuffix(suffix);
  return e;
}

QDoubleSpinBox* DSpin(QWidget* parent, const char* name, const TEditRange& r, const QString& suffix,
                      double step) {
  auto* e = new QDoubleSpinBox(parent);
  e->setObjectName(name);
  e->setDecimals(r.decimals);
  e->setRange(r.lo, r.hi);
  e->setSingleStep(step);
  e->setSuffix(suffix);
  return e;
}

QComboBox* Combo(QWidget* parent, const char* name, const std::vector<std::string>& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (const auto& s : items) c->addItem(Q(s));
  return c;
}

QGroupBox* Group(QWidget* parent, const QString& title) { return new QGroupBox(title, parent); }

QWidget* AddPage(QTabWidget* pc, const char* name, const QString& caption) {
  auto* page = new QWidget;
  page->setObjectName(name);
  pc->addTab(page, caption);
  return page;
}

// Checks the button with that id; any other id leaves the group without a
// checked button.
void CheckId(QButtonGroup* g, int id) {
  if (QAbstractButton* b = g->button(id)) {
    b->setChecked(true);
    return;
  }
  g->setExclusive(false);
  for (QAbstractButton* b : g->buttons()) b->setChecked(false);
  g->setExclusive(true);
}

// An index outside the list shows no selection.
void SelectIndex(QComboBox* c, int index) {
  c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

// The Logs page's change boxes in bit order.
struct ChangeBox {
  const char* name;
  const char* caption;
};
constexpr std::array<ChangeBox, 11> kChangeBoxes{{{"cbFreq", "Frequency"},
                                                  {"cbTP", "TP"},
                                                  {"cbTA", "TA"},
                                                  {"cbMS", "MS"},
                                                  {"cbPI", "PI/CALL"},
                                                  {"cbPTY", "PTY"},
                                                  {"cbDI", "DI"},
                                                  {"cbCT", "CT"},
                                                  {"cbRT", "RT"},
                                                  {"cbPS", "PS"},
                                                  {"cbAF", "AF"}}};

// The Date / Time lists in the order of the format's fields.
struct DtCombo {
  const char* name;
  const char* label;
};
constexpr std::array<DtCombo, 12> kDtCombos{{{"cbHours", "Hours"},
                                             {"cbMinutes", "Minutes"},
                                             {"cbSeconds", "Seconds"},
                                             {"cbAmPm", "AM/PM"},
                                             {"cbTimeSep", "Separator"},
                                             {"cbDay", "Day"},
                                             {"cbMonth", "Month"},
                                             {"cbYear", "Year"},
                                             {"cbDateSep", "Separator"},
                                             {"cbDateOrd1", "Order"},
                                             {"cbDateOrd2", ""},
                                             {"cbDateOrd3", ""}}};

// The format is a packed record: its fields are read and written by value,
// never through a reference.
int32_t GetDtField(const TCustomDateTimeFormat& f, int field) {
  switch (field) {
    case dtfTH:
      return f.TH;
    case dtfTM:
      return f.TM;
    case dtfTS:
      return f.TS;
    case dtfTAMPM:
      return f.TAMPM;
    case dtfTSEP:
      return f.TSEP;
    case dtfDD:
      return f.DD;
    case dtfDM:
      return f.DM;
    case dtfDY:
      return f.DY;
    case dtfDSEP:
      return f.DSEP;
    case dtfDO1:
      return f.DO1;
    case dtfDO2:
      return f.DO2;
    default:
      return f.DO3;
  }
}

void SetDtField(TCustomDateTimeFormat& f, int field, int32_t v) {
  switch (field) {
    case dtfTH:
      f.TH = v;
      break;
    case dtfTM:
      f.TM = v;
      break;
    case dtfTS:
      f.TS = v;
      break;
    case dtfTAMPM:
      f.TAMPM = v;
      break;
    case dtfTSEP:
      f.TSEP = v;
      break;
    case dtfDD:
      f.DD = v;
      break;
    case dtfDM:
      f.DM = v;
      break;
    case dtfDY:
      f.DY = v;
      break;
    case dtfDSEP:
      f.DSEP = v;
      break;
    case dtfDO1:
      f.DO1 = v;
      break;
    case dtfDO2:
      f.DO2 = v;
      break;
    default:
      f.DO3 = v;
      break;
  }
}

}  // namespace

TSettingsForm::TSettingsForm(QWidget* parent, ui::IChooser* chooser)
    : TCustomSettingsForm(parent),
      chooser_(chooser ? chooser : &ui::DefaultChooser()),
      now_([] { return NowLocal(); }),
      pmgr_(std::make_unique<TPresetManager>()),
      antMgr_(std::make_unique<TAntennaManager>()) {
  ShowMessage = [this](const std::string& m) { QMessageBox::information(this, windowTitle(), Q(m)); };
  ShowError = [this](const std::string& m) { QMessageBox::critical(this, "Error", Q(m), QMessageBox::Ok); };
  AskYesNo = [this](const std::string& m) {
    return QMessageBox::question(this, "Confirm", Q(m), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  setWindowTitle("Settings");
  setObjectName("SettingsForm");
  pcSettings = new QTabWidget(this);
  pcSettings->setObjectName("pcSettings");
  BuildGeneral(pcSettings);
  BuildCommonVisuals(pcSettings);
  BuildSigApp(pcSettings);
  BuildUnitsModes(pcSettings);
  BuildBandScan(pcSettings);
  BuildAntProfiles(pcSettings);
  BuildTuner(pcSettings);
  BuildPresets(pcSettings);
  BuildOutput(pcSettings);
  BuildLogs(pcSettings);
  BuildDateTime(pcSettings);
  BuildScheduler(pcSettings);
  resize(kDesignedWidth, kDesignedHeight);
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::FormCreate() {
  // The language list shows the one language and is never enabled.
  cbLanguages->setEnabled(false);
  // The previews: the active one enabled in stereo alert, the inactive one
  // disabled in stereo. Without a skin the previews stay blank; the rest of
  // the dialog works on.
  MDISP = std::make_unique<ui::TMultiDisplay>();
  MDISPdis = std::make_unique<ui::TMultiDisplay>();
  const std::array<std::pair<ui::TMultiDisplay*, ui::TDisplayArea*>, 2> previews{
      {{MDISP.get(), imgDisplay}, {MDISPdis.get(), imgDisplayDis}}};
  for (const auto& [d, area] : previews) {
    d->SetName(area->objectName());
    try {
      d->LoadFromFile(ui::kBuiltInDisplaySkin);
    } catch (const ui::DisplaySkinError&) {
      continue;
    }
    d->AddArea(area, 0, 0);
    area->setFixedSize(d->Width(), d->Height());
  }
  MDISP->SetFreq(105930);
  MDISP->SetRDS(true);
  MDISP->SetStereo(2);
  MDISP->SetEnabled(true);
  MDISPdis->SetFreq(105930);
  MDISPdis->SetRDS(true);
  MDISPdis->SetStereo(1);
  MDISPdis->SetEnabled(false);
  PopulateFrom(kDefaultConfigData);
  LedTimer->start();
}

void TSettingsForm::SetupPageButtonImages(const ui::ImageList& list) {
  ui::ForEachControl(pcSettings, [&list](QWidget* w) { ui::SetupButtonImages(w, list); });
}

void TSettingsForm::SetOutputDevices(std::vector<TOutputDevice> devices) {
  devices_ = std::move(devices);
  populating_ = true;
  cbSoundDev->clear();
  for (const auto& d : devices_) cbSoundDev->addItem(Q(d.name));
  populating_ = false;
}

void TSettingsForm::SetExampleClock(std::function<DateTime()> now) {
  now_ = std::move(now);
  DateTimeClick();
}

// ---- Building ------------------------------------------------------------

void TSettingsForm::BuildGeneral(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabGeneral", "General");
  auto* grid = new QGridLayout(page);

  QGroupBox* win = Group(page, "Windows Integration");
  auto* wl = new QVBoxLayout(win);
  wl->addWidget(cbSoftAutoStart = Check(win, "cbSoftAutoStart", "Start Software at Login"));
  wl->addWidget(cbStartMinimized = Check(win, "cbStartMinimized", "Start Software Minimized"));
  wl->addWidget(cbMinimizeToTray = Check(win, "cbMinimizeToTray", "Minimize Software to the System Tray"));

  QGroupBox* maint = Group(page, "Data Module Maintenance");
  auto* ml = new QVBoxLayout(maint);
  QGroupBox* onExit = Group(maint, "On Exit");
  ml->addWidget(onExit);
  auto* ol = new QGridLayout(onExit);
  ol->addWidget(cbBackup = Check(onExit, "cbBackup", "Backup"), 0, 0);
  ol->addWidget(cbClean = Check(onExit, "cbClean", "Clean every:"), 1, 0);
  ol->addWidget(edCleanDays = Spin(onExit, "edCleanDays", kCleanDaysRange, ""), 1, 1);
  ol->addWidget(new QLabel("day(s)", onExit), 1, 2);
  ol->addWidget(cbArchLogs = Check(onExit, "cbArchLogs", "Archive Logs older than:"), 2, 0);
  ol->addWidget(edArchDays = Spin(onExit, "edArchDays", kArchDaysRange, ""), 2, 1);
  ol->addWidget(new QLabel("day(s)", onExit), 2, 2);
  ol->setColumnStretch(3, 1);

  QGroupBox* lang = Group(page, "Language");
  auto* ll = new QVBoxLayout(lang);
  ll->addWidget(cbLanguages = Combo(lang, "cbLanguages", {"English (default)"}));

  QGroupBox* csv = Group(page, "CSV Delimiter");
  auto* cl = new QVBoxLayout(csv);
  csvGroup = new QButtonGroup(this);
  cl->addWidget(Radio(csv, csvGroup, "rbCSVComma", "Comma  ( , )", 44));
  cl->addWidget(Radio(csv, csvGroup, "rbCSVSemicolon", "Semicolon ( ; )", 59));
  cl->addWidget(Radio(csv, csvGroup, "rbCSVTab", "Tab", 9));

  QGroupBox* power = Group(page, "Power Options");
  auto* pl = new QVBoxLayout(power);
  pl->addWidget(cbPower = Check(power, "cbPower", "Prevent Power Down Events"));

  grid->addWidget(win, 0, 0);
  grid->addWidget(maint, 1, 0);
  grid->addWidget(lang, 0, 1);
  grid->addWidget(csv, 1, 1);
  grid->addWidget(power, 2, 0);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  auto bindCheck = [this](QCheckBox* b, bool TGeneralPage::*field) {
    connect(b, &QCheckBox::toggled, this, [this, field](bool on) {
      if (!populating_) pages_.general.*field = on;
    });
  };
  bindCheck(cbSoftAutoStart, &TGeneralPage::softAutoStart);
  bindCheck(cbStartMinimized, &TGeneralPage::startMinimized);
  bindCheck(cbMinimizeToTray, &TGeneralPage::minimizeToTray);
  bindCheck(cbBackup, &TGeneralPage::backup);
  bindCheck(cbClean, &TGeneralPage::clean);
  bindCheck(cbArchLogs, &TGeneralPage::archLogs);
  bindCheck(cbPower, &TGeneralPage::power);
  connect(edCleanDays, &QSpinBox::valueChanged, this, [this](int v) {
    if (!populating_) pages_.general.cleanDays = v;
  });
  connect(edArchDays, &QSpinBox::valueChanged, this, [this](int v) {
    if (!populating_) pages_.general.archDays = v;
  });
  connect(csvGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on && !populating_) pages_.general.csvDelimiter = id;
  });
}

void TSettingsForm::BuildOutput(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabOutput", "Output");
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel("Output Device", page), 0, 0);
  grid->addWidget(cbSoundDev = Combo(page, "cbSoundDev", {}), 0, 1, 1, 2);
  cbSoundDev->setMinimumWidth(320);
  grid->addWidget(new QLabel("Out Sample Rate", page), 1, 0);
  grid->addWidget(edOutSR = Spin(page, "edOutSR", kDesignedRateRange, " Hz"), 1, 1);
  edOutSR->setSingleStep(100);
  edOutSR->setMinimumWidth(120);
  lbOutSR = new QLabel(page);
  lbOutSR->setObjectName("lbOutSR");
  grid->addWidget(lbOutSR, 1, 2);
  grid->addWidget(new QLabel("Volume", page), 2, 0);
  tbVolume = new QSlider(Qt::Horizontal, page);
  tbVolume->setObjectName("tbVolume");
  tbVolume->setRange(0, 100);
  tbVolume->setPageStep(10);
  tbVolume->setTickInterval(10);
  tbVolume->setTickPosition(QSlider::TicksBelow);
  grid->addWidget(tbVolume, 2, 1);
  lbVolume = new QLabel(page);
  lbVolume->setObjectName("lbVolume");
  grid->addWidget(lbVolume, 2, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(3, 1);

  connect(cbSoundDev, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (populating_) return;
    OutputDeviceChanged(devices_, index, pages_.output);
    ShowOutputDevice();
  });
  connect(edOutSR, &QSpinBox::valueChanged, this, [this](int v) {
    if (!populating_) pages_.output.rate = v;
  });
  connect(tbVolume, &QSlider::valueChanged, this, [this](int v) {
    lbVolume->setText(Q(VolumeLabel(v)));
    if (!populating_) pages_.output.volume = v;
  });
}

void TSettingsForm::BuildLogs(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabLogs", "Logs");
  auto* grid = new QGridLayout(page);
  grid->addWidget(cbSaveRAWLog = Check(page, "cbSaveRAWLog", "Save RDS Raw Log"), 0, 0);
  grid->addWidget(cbSaveACRDLog = Check(page, "cbSaveACRDLog", "Save Watermark Log"), 1, 0);
  grid->addWidget(cbSaveEXTLog = Check(page, "cbSaveEXTLog", "Save RDS Summary Log at"), 2, 0);
  grid->addWidget(edLogTime = Spin(page, "edLogTime", kLogTimeRange, ""), 2, 1);
  grid->addWidget(new QLabel("min.", page), 2, 2);
  grid->addWidget(cbDataChange = Check(page, "cbDataChange", "Save data change on"), 3, 0);
  auto* kinds = new QWidget(page);
  auto* kl = new QGridLayout(kinds);
  kl->setContentsMargins(20, 0, 0, 0);
  for (size_t i = 0; i < kChangeBoxes.size(); ++i) {
    changeBoxes[i] = Check(kinds, kChangeBoxes[i].name, kChangeBoxes[i].caption);
    kl->addWidget(changeBoxes[i], static_cast<int>(i % 6), static_cast<int>(i / 6));
    const uint32_t bit = 1u << i;
    connect(changeBoxes[i], &QCheckBox::toggled, this, [this, bit](bool on) {
      if (!populating_)
        pages_.logs.changeBits = on ? (pages_.logs.changeBits | bit) : (pages_.logs.changeBits & ~bit);
    });
  }
  grid->addWidget(kinds, 4, 0, 1, 3);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(5, 1);

  auto bindCheck = [this](QCheckBox* b, bool TLogsPage::*field) {
    connect(b, &QCheckBox::toggled, this, [this, field](bool on) {
      if (!populating_) pages_.logs.*field = on;
    });
  };
  bindCheck(cbSaveRAWLog, &TLogsPage::rawLog);
  bindCheck(cbSaveACRDLog, &TLogsPage::watermarkLog);
  bindCheck(cbSaveEXTLog, &TLogsPage::summaryLog);
  bindCheck(cbDataChange, &TLogsPage::dataChange);
  connect(edLogTime, &QSpinBox::valueChanged, this, [this](int v) {
    if (!populating_) pages_.logs.logTime = v;
  });
}

void TSettingsForm::BuildDateTime(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabDT", "Date / Time");
  auto* grid = new QGridLayout(page);
  dtSourceGroup = new QButtonGroup(this);
  grid->addWidget(Radio(page, dtSourceGroup, "rbDTSystem", "Use System default settings", 1), 0, 0);
  grid->addWidget(Radio(page, dtSourceGroup, "rbDTCustom", "Custom", 0), 1, 0);

  grpTime = Group(page, "Time");
  grpTime->setObjectName("grpTime");
  auto* tl = new QFormLayout(grpTime);
  grpDate = Group(page, "Date");
  grpDate->setObjectName("grpDate");
  auto* dl = new QFormLayout(grpDate);
  for (int f = 0; f < 12; ++f) {
    const bool time = f <= dtfTSEP;
    QGroupBox* box = time ? grpTime : grpDate;
    dtCombos[f] = Combo(box, kDtCombos[f].name, DateTimeChoices(f));
    (time ? tl : dl)->addRow(kDtCombos[f].label, dtCombos[f]);
    connect(dtCombos[f], &QComboBox::currentIndexChanged, this, [this, f](int index) {
      if (populating_ || index < 0) return;
      SetDtField(pages_.dateTime.fmt, f, index);
      DateTimeClick();
    });
  }
  QGroupBox* order = Group(grpDate, "Order");
  auto* orl = new QVBoxLayout(order);
  dtOrderGroup = new QButtonGroup(this);
  orl->addWidget(Radio(order, dtOrderGroup, "rbOrderDT", "Date, Time", 0));
  orl->addWidget(Radio(order, dtOrderGroup, "rbOrderTD", "Time, Date", 1));
  dl->addRow(order);
  edDTSep = new QLineEdit(grpDate);
  edDTSep->setObjectName("edDTSep");
  edDTSep->setMaxLength(5);
  dl->addRow("Separate With:", edDTSep);

  QGroupBox* ex = Group(page, "Examples");
  auto* el = new QFormLayout(ex);
  auto example = [ex](const char* name) {
    auto* e = new QLineEdit(ex);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMinimumWidth(300);
    return e;
  };
  el->addRow("Time:", edExTime = example("edExTime"));
  el->addRow("Date:", edExDate = example("edExDate"));
  el->addRow("Date/Time:", edExDateTime = example("edExDateTime"));

  grid->addWidget(grpTime, 2, 0);
  grid->addWidget(grpDate, 2, 1);
  grid->addWidget(ex, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(2, 1);

  connect(dtSourceGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (!on || populating_) return;
    pages_.dateTime.useSystem = id == 1;
    DateTimeClick();
  });
  connect(dtOrderGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (!on || populating_) return;
    pages_.dateTime.fmt.DT_ORDER = id;
    DateTimeClick();
  });
  connect(edDTSep, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (populating_) return;
    pages_.dateTime.fmt.setOrderSeparator(text.toStdString());
    DateTimeClick();
  });
}

void TSettingsForm::BuildTuner(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabTuner", "Tuner");
  auto* grid = new QGridLayout(page);

  QGroupBox* range = Group(page, "Tuning Range");
  auto* rl = new QFormLayout(range);
  rl->addRow("Min", edTunerMin = DSpin(range, "edTunerMin", kTuningRange, " MHz", 0.1));
  rl->addRow("Max", edTunerMax = DSpin(range, "edTunerMax", kTuningRange, " MHz", 0.1));

  QGroupBox* stereo = Group(page, "Stereo Mode");
  auto* sl = new QVBoxLayout(stereo);
  sl->addWidget(cbTunerForcedMono = Check(stereo, "cbTunerForcedMono", "Forced Mono"));

  auto radioGroup = [this, page](const char* name, const QString& title, const std::vector<QString>& items,
                                 QButtonGroup*& group) {
    QGroupBox* box = Group(page, title);
    box->setObjectName(name);
    auto* l = new QVBoxLayout(box);
    group = new QButtonGroup(this);
    for (size_t i = 0; i < items.size(); ++i) {
      const QString button = QString("%1_%2").arg(name).arg(i);
      l->addWidget(Radio(box, group, button.toUtf8().constData(), items[i], static_cast<int>(i)));
    }
    return box;
  };
  QGroupBox* deemph = radioGroup("rgDeemphasis", "De-emphasis", {"Flat", "50 µs", "75 µs"}, deemphasisGroup);
  QGroupBox* ifbw = radioGroup("rgIFBandWidth", "IF Bandwidth", {"Wide", "100 kHz", "200 kHz"}, ifbwGroup);

  QGroupBox* seek = Group(page, "Seek");
  auto* skl = new QFormLayout(seek);
  skl->addRow("RSSI Threshold", edSeekRSSI = Spin(seek, "edSeekRSSI", kSeekRange, " dBµV"));
  skl->addRow("SNR Threshold", edSeekSNR = Spin(seek, "edSeekSNR", kSeekRange, " dB"));
  skl->addRow(cbSeekWrap = Check(seek, "cbSeekWrap", "Wrap on band limit"));

  QGroupBox* step = Group(page, "Step");
  auto* stl = new QVBoxLayout(step);
  stepGroup = new QButtonGroup(this);
  stl->addWidget(Radio(step, stepGroup, "sp50", "50 kHz", 50));
  stl->addWidget(Radio(step, stepGroup, "sp100", "100 kHz", 100));
  stl->addWidget(Radio(step, stepGroup, "sp200odd", "200 kHz (odd)", -200));
  stl->addWidget(Radio(step, stepGroup, "sp200even", "200 kHz (even)", 200));

  QGroupBox* loud = Group(page, "Loudness");
  auto* ldl = new QFormLayout(loud);
  ldl->addRow("Long Term Period",
              edLoudnessPeriod = Spin(loud, "edLoudnessPeriod", kLoudnessPeriodRange, " sec"));

  QGroupBox* mpx = Group(page, "MPX Input");
  auto* mxl = new QFormLayout(mpx);
  mxl->addRow("Reference", edMPXInRef = DSpin(mpx, "edMPXInRef", kMPXRefRange, " dBu", 0.1));
  lbMPXInRefVPP = new QLabel("(3.5 Vp-p)", mpx);
  lbMPXInRefVPP->setObjectName("lbMPXInRefVPP");
  mxl->addRow("", lbMPXInRefVPP);

  grid->addWidget(range, 0, 0);
  grid->addWidget(stereo, 1, 0);
  grid->addWidget(step, 2, 0);
  grid->addWidget(deemph, 0, 1);
  grid->addWidget(ifbw, 1, 1);
  grid->addWidget(seek, 0, 2);
  grid->addWidget(loud, 1, 2);
  grid->addWidget(mpx, 2, 2);
  grid->setRowStretch(3, 1);
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);

  auto bindD = [this](QDoubleSpinBox* e, double TTunerPage::*field) {
    connect(e, &QDoubleSpinBox::valueChanged, this, [this, field](double v) {
      if (!populating_) pages_.tuner.*field = v;
    });
  };
  bindD(edTunerMin, &TTunerPage::minMHz);
  bindD(edTunerMax, &TTunerPage::maxMHz);
  bindD(edMPXInRef, &TTunerPage::mpxRef);
  auto bindI = [this](QSpinBox* e, int TTunerPage::*field) {
    connect(e, &QSpinBox::valueChanged, this, [this, field](int v) {
      if (!populating_) pages_.tuner.*field = v;
    });
  };
  bindI(edSeekRSSI, &TTunerPage::seekRSSI);
  bindI(edSeekSNR, &TTunerPage::seekSNR);
  bindI(edLoudnessPeriod, &TTunerPage::loudnessPeriod);
  auto bindGroup = [this](QButtonGroup* g, int TTunerPage::*field) {
    connect(g, &QButtonGroup::idToggled, this, [this, field](int id, bool on) {
      if (on && !populating_) pages_.tuner.*field = id;
    });
  };
  bindGroup(deemphasisGroup, &TTunerPage::deemphasis);
  bindGroup(ifbwGroup, &TTunerPage::ifBandwidth);
  bindGroup(stepGroup, &TTunerPage::space);
  connect(cbTunerForcedMono, &QCheckBox::toggled, this, [this](bool on) {
    if (!populating_) pages_.tuner.forcedMono = on;
  });
  connect(cbSeekWrap, &QCheckBox::toggled, this, [this](bool on) {
    if (!populating_) pages_.tuner.seekWrap = on;
  });
  // The label follows every value the edit holds, also while filling.
  connect(edMPXInRef, &QDoubleSpinBox::valueChanged, this, [this] { UpdateVppLabel(); });
}

void TSettingsForm::BuildUnitsModes(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabUnitsModes", "Units / Modes");
  auto* grid = new QGridLayout(page);
  struct Button {
    const char* name;
    QString text;
    int value;
  };
  int slot = 0;
  auto group = [&](const QString& title, const std::vector<Button>& buttons, QButtonGroup*& g,
                   int TUnitsPage::*field) {
    QGroupBox* box = Group(page, title);
    auto* l = new QVBoxLayout(box);
    g = new QButtonGroup(this);
    for (const auto& b : buttons) l->addWidget(Radio(box, g, b.name, b.text, b.value));
    grid->addWidget(box, slot / 3, slot % 3);
    ++slot;
    connect(g, &QButtonGroup::idToggled, this, [this, field](int id, bool on) {
      if (on && !populating_) pages_.units.*field = id;
    });
  };
  group("RDS Mode", {{"rbRDS", "RDS", 1}, {"rbRBDS", "RBDS", 2}}, rdsModeGroup, &TUnitsPage::rdsMode);
  group("MPX Units", {{"rbMPXuKhz", "kHz", 1}, {"rbMPXuPer", "%", 2}}, mpxUnitsGroup, &TUnitsPage::mpxUnits);
  group("PILOT Units", {{"rbPILOTuKhz", "kHz", 1}, {"rbPILOTuPer", "%", 2}}, pilotUnitsGroup,
        &TUnitsPage::pilotUnits);
  group("RDS Units", {{"rbRDSuKhz", "kHz", 1}, {"rbRDSuPer", "%", 2}}, rdsUnitsGroup, &TUnitsPage::rdsUnits);
  group("Speed Units",
        {{"rbSpeedKm", "Kilometers", 1}, {"rbSpeedMile", "Miles", 2}, {"rbSpeedKnot", "Knots", 0}},
        speedGroup, &TUnitsPage::speed);
  group("Geographic Coordinates",
        {{"rbGPSdms", QString::fromUtf8("degrees minutes seconds: 42°43′44″ N"), 1},
         {"rbGPSdd", QString::fromUtf8("decimal degrees: 42.446° N"), 2}},
        coordGroup, &TUnitsPage::coordinates);
  group("Loudness", {{"rbLoudnessLKFS", "LKFS - ITU BS.1770-4", 1}, {"rbLoudnessLUFS", "LUFS - EBU R128", 2}},
        loudnessGroup, &TUnitsPage::loudness);
  BuildCalibration(page, grid);
  grid->setRowStretch(3, 1);
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
}

void TSettingsForm::BuildBandScan(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabBandScan", "BandScan");
  auto* outer = new QVBoxLayout(page);
  QGroupBox* general = Group(page, "General");
  auto* gl = new QGridLayout(general);
  gl->addWidget(cbInfoAutoOpen = Check(general, "cbInfoAutoOpen", "Open Band Info on Start Analyze"), 0, 0);
  gl->addWidget(cbBSStartup = Check(general, "cbBSStartup", "Perform BandScan on Startup at step"), 1, 0);
  gl->addWidget(cbBSStartStep = Combo(general, "cbBSStartStep", StepChoices()), 1, 1);
  gl->setColumnStretch(2, 1);
  outer->addWidget(general);
  outer->addStretch(1);

  connect(cbInfoAutoOpen, &QCheckBox::toggled, this, [this](bool on) {
    if (!populating_) pages_.bandScan.autoOpenInfo = on;
  });
  connect(cbBSStartup, &QCheckBox::toggled, this, [this](bool on) {
    if (!populating_) pages_.bandScan.onStartup = on;
  });
  connect(cbBSStartStep, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!populating_ && i >= 0) pages_.bandScan.startupStep = i;
  });
}

void TSettingsForm::BuildScheduler(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabScheduler", "Scheduler");
  auto* grid = new QGridLayout(page);
  auto* top = new QFormLayout;
  top->addRow("Buffering Time", edSchBuffering = Spin(page, "edSchBuffering", kSchBufferingRange, " sec"));
  top->addRow("Low Level Threshold",
              edSchLowLevel = DSpin(page, "edSchLowLevel", kSchLowLevelRange, " dBµV", 0.1));
  grid->addLayout(top, 0, 0);

  QGroupBox* band = Group(page, "BandScan Parameters");
  auto* bl = new QGridLayout(band);
  bl->addWidget(new QLabel("Start", band), 0, 0);
  bl->addWidget(edSchFrom = DSpin(band, "edSchFrom", kTuningRange, "", 0.1), 0, 1);
  bl->addWidget(new QLabel("End", band), 1, 0);
  bl->addWidget(edSchTo = DSpin(band, "edSchTo", kTuningRange, "", 0.1), 1, 1);
  btnSchFullRange = new QToolButton(band);
  btnSchFullRange->setObjectName("btnSchFullRange");
  btnSchFullRange->setText("Full Range");
  btnSchFullRange->setToolTip("Full range: the tuning range of the Tuner page");
  bl->addWidget(btnSchFullRange, 0, 2, 2, 1);
  bl->addWidget(new QLabel("Step", band), 2, 0);
  bl->addWidget(cbSchScanStep = Combo(band, "cbSchScanStep", StepChoices()), 2, 1);
  bl->addWidget(cbFastBS = Check(band, "cbFastBS", "Perform Fast (but less accurate)"), 3, 0, 1, 3);
  bl->setColumnStretch(3, 1);
  grid->addWidget(band, 1, 0);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(1, 1);

  connect(edSchBuffering, &QSpinBox::valueChanged, this, [this](int v) {
    if (!populating_) pages_.scheduler.buffering = v;
  });
  auto bindD = [this](QDoubleSpinBox* e, double TSchedulerPage::*field) {
    connect(e, &QDoubleSpinBox::valueChanged, this, [this, field](double v) {
      if (!populating_) pages_.scheduler.*field = v;
    });
  };
  bindD(edSchLowLevel, &TSchedulerPage::lowLevel);
  bindD(edSchFrom, &TSchedulerPage::fromMHz);
  bindD(edSchTo, &TSchedulerPage::toMHz);
  connect(cbSchScanStep, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!populating_ && i >= 0) pages_.scheduler.step = i;
  });
  connect(cbFastBS, &QCheckBox::toggled, this, [this](bool on) {
    if (!populating_) pages_.scheduler.fast = on;
  });
  connect(btnSchFullRange, &QToolButton::clicked, this, [this] {
    SchedulerFullRange(pages_.tuner, pages_.scheduler);
    populating_ = true;
    edSchFrom->setValue(pages_.scheduler.fromMHz);
    edSchTo->setValue(pages_.scheduler.toMHz);
    populating_ = false;
  });
}

void TSettingsForm::BuildCommonVisuals(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabCommonVisuals", "Common Visuals");
  auto* grid = new QGridLayout(page);
  const auto& colours = CommonColours();
  auto colourButton = [&](QWidget* parent, int i) {
    auto* b = new QToolButton(parent);
    b->setObjectName(colours[static_cast<size_t>(i)].button);
    b->setAutoRaise(true);
    b->setFixedSize(48, 22);
    colourButtons[static_cast<size_t>(i)] = b;
    connect(b, &QToolButton::clicked, this, [this, i] { GraphEdit(i); });
    return b;
  };

  QGroupBox* graphs = Group(page, "Graphs");
  auto* gl = new QGridLayout(graphs);
  int row = 0;
  for (int i = ccBackground; i <= ccCursor; ++i, ++row) {
    gl->addWidget(new QLabel(colours[static_cast<size_t>(i)].label, graphs), row, 0);
    gl->addWidget(colourButton(graphs, i), row, 1);
  }
  gl->addWidget(new QLabel("Line Width", graphs), row, 0);
  gl->addWidget(edLineWidth = Spin(graphs, "edLineWidth", kLineWidthRange, ""), row++, 1);
  gl->addWidget(new QLabel("Cursor Width", graphs), row, 0);
  gl->addWidget(edCursorWidth = Spin(graphs, "edCursorWidth", kLineWidthRange, ""), row++, 1);
  for (int i = ccBlnInactiveBorder; i <= ccBlnActiveBG; ++i, ++row) {
    gl->addWidget(new QLabel(colours[static_cast<size_t>(i)].label, graphs), row, 0);
    gl->addWidget(colourButton(graphs, i), row, 1);
  }
  gl->addWidget(new QLabel("* could be overridden", graphs), row++, 0, 1, 2);
  gl->setRowStretch(row, 1);

  QGroupBox* led = Group(page, "LED Display");
  auto* ll = new QGridLayout(led);
  row = 0;
  for (int i = ccDisplayBG; i <= ccDisplayAlert; ++i, ++row) {
    ll->addWidget(new QLabel(colours[static_cast<size_t>(i)].label, led), row, 0);
    ll->addWidget(colourButton(led, i), row, 1);
  }
  imgDisplay = new ui::TDisplayArea(led);
  imgDisplay->setObjectName("imgDisplay");
  imgDisplayDis = new ui::TDisplayArea(led);
  imgDisplayDis->setObjectName("imgDisplayDis");
  ll->addWidget(new QLabel("Active", led), 0, 2);
  ll->addWidget(imgDisplay, 1, 2, 2, 1);
  ll->addWidget(new QLabel("Inactive", led), 0, 3);
  ll->addWidget(imgDisplayDis, 1, 3, 2, 1);
  ll->setColumnStretch(4, 1);

  // The sample chart: two series of designed data on a fixed bottom axis,
  // and a vertical cursor on series A whose labels show the balloon colours.
  chCommonGraph = new ui::ChartWidget(page);
  chCommonGraph->setObjectName("chCommonGraph");
  chCommonGraph->setZoomEnabled(false);
  chCommonGraph->setPanMode(ui::ChartWidget::PanNone);
  chCommonGraph->bottomAxis().setMinMax(0, 24);
  chCommonGraph->bottomAxis().setIncrement(5);
  chCommonGraph->leftAxis().setMinMax(0, 100);
  chCommonGraph->leftAxis().setIncrement(20);
  srCommVisA = &chCommonGraph->addSeries(ui::SeriesKind::FastLine, 1);
  srCommVisB = &chCommonGraph->addSeries(ui::SeriesKind::FastLine, 2);
  for (int x = 0; x <= 24; ++x) {
    srCommVisA->addXY(x, 55 + 25 * std::sin(x / 3.5));
    srCommVisB->addXY(x, 35 + 15 * std::cos(x / 2.5));
  }
  tlCommVis = &chCommonGraph->addCursor();
  tlCommVis->setStyle(ui::CursorTool::Vertical);
  tlCommVis->setSeries(srCommVisA);
  tlCommVis->setPen(QPen(Qt::black, 2));
  tlCommVis->setPosition(12, 0);
  connect(chCommonGraph, &ui::ChartWidget::afterDraw, this, [this] { chCommonGraphAfterDraw(); });
  connect(tlCommVis, &ui::CursorTool::changed, this, [this] { chCommonGraph->invalidate(); });

  grid->addWidget(graphs, 0, 0, 2, 1);
  grid->addWidget(chCommonGraph, 0, 1);
  grid->addWidget(led, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);

  connect(edLineWidth, &QSpinBox::valueChanged, this, [this](int v) {
    if (GraphPop || populating_) return;
    pages_.visuals.lineWidth = v;
    ShowCommonVisuals();
  });
  connect(edCursorWidth, &QSpinBox::valueChanged, this, [this](int v) {
    if (GraphPop || populating_) return;
    pages_.visuals.cursorWidth = v;
    ShowCommonVisuals();
  });
}

// ---- Protocol ------------------------------------------------------------

void TSettingsForm::PopulateSettings(void* config) {
  TCustomSettingsForm::PopulateSettings(config);
  if (config) PopulateFrom(*static_cast<const TConfigData*>(config));
}

void TSettingsForm::CollectSettings(void* config) {
  TCustomSettingsForm::CollectSettings(config);
  if (config) CollectInto(*static_cast<TConfigData*>(config));
}

void TSettingsForm::PopulateFrom(const TConfigData& c) {
  // The working copies; a record without a manager or list leaves them.
  if (c.PresetManager) pmgr_->Assign(*c.PresetManager);
  if (c.AntennaManager) antMgr_->Assign(c.AntennaManager);
  if (c.VisualValues) visualValues_ = *static_cast<const TVisualValueList*>(c.VisualValues);
  PopulatePages(c, devices_, pages_);
  usePS_ = c.UsePSForPreset;
  calibrationID_ = c.CurrentAntennaProfileID;
  extAtt_ = c.ExternalAttenuator;
  cableLoss_ = c.CableLoss;
  ShowPages();
  populating_ = true;
  cbUsePS->setChecked(usePS_);
  edExtAtt->setValue(extAtt_);
  edCableLoss->setValue(cableLoss_);
  populating_ = false;
  FillSignals();
  FillRegionGrid();
  FillPresetGrid();
  FillProfileLists();
}

void TSettingsForm::CollectInto(TConfigData& c) const {
  CollectPages(pages_, c);
  c.UsePSForPreset = usePS_;
  // The record's managers take the working copies through their own
  // operations, so their events store every change.
  if (c.PresetManager) {
    const int32_t active = MergePresets(*pmgr_, *c.PresetManager);
    if (active != -1) c.ActivePresetRegionID = active;
  }
  if (c.AntennaManager) c.AntennaManager->Assign(antMgr_.get());
  c.CurrentAntennaProfileID = CalibrationProfileID(*antMgr_, calibrationID_);
  c.ExternalAttenuator = extAtt_;
  c.CableLoss = cableLoss_;
  if (c.VisualValues) CollectVisualValues(visualValues_, *static_cast<TVisualValueList*>(c.VisualValues));
}

void TSettingsForm::DefaultSettings(int pageIndex) {
  // The dialog's present state, with the page's defaults laid over it, is
  // shown again: every other page keeps what the user left there, and the
  // record the caller passed stays untouched.
  TConfigData scratch =
      LastPopulated() ? *static_cast<const TConfigData*>(LastPopulated()) : kDefaultConfigData;
  scratch.PresetManager = nullptr;
  scratch.AntennaManager = nullptr;
  scratch.VisualValues = nullptr;
  CollectInto(scratch);
  TVisualValueList defaultMeters;
  if (pageIndex == spSigApp) defaultMeters = CopyDefaultVisualValues();
  RestorePageDefaults(pageIndex, kDefaultConfigData, scratch, CurrentPresetManager, CurrentAntennaManager,
                      pageIndex == spSigApp ? &defaultMeters : nullptr);
  PopulateFrom(scratch);
}

// ---- Showing the pages ---------------------------------------------------

void TSettingsForm::ShowPages() {
  populating_ = true;
  const TSettingsPages& p = pages_;
  // General
  cbSoftAutoStart->setChecked(p.general.softAutoStart);
  cbStartMinimized->setChecked(p.general.startMinimized);
  cbMinimizeToTray->setChecked(p.general.minimizeToTray);
  cbBackup->setChecked(p.general.backup);
  cbClean->setChecked(p.general.clean);
  edCleanDays->setValue(p.general.cleanDays);
  cbArchLogs->setChecked(p.general.archLogs);
  edArchDays->setValue(p.general.archDays);
  CheckId(csvGroup, p.general.csvDelimiter);
  cbPower->setChecked(p.general.power);
  // Output
  ShowOutputDevice();
  tbVolume->setValue(p.output.volume);
  lbVolume->setText(Q(VolumeLabel(p.output.volume)));
  // Logs
  cbSaveRAWLog->setChecked(p.logs.rawLog);
  cbSaveACRDLog->setChecked(p.logs.watermarkLog);
  cbSaveEXTLog->setChecked(p.logs.summaryLog);
  edLogTime->setValue(p.logs.logTime);
  cbDataChange->setChecked(p.logs.dataChange);
  for (size_t i = 0; i < changeBoxes.size(); ++i) changeBoxes[i]->setChecked((p.logs.changeBits >> i) & 1u);
  // Date / Time
  CheckId(dtSourceGroup, p.dateTime.useSystem ? 1 : 0);
  for (int f = 0; f < 12; ++f)
    SelectIndex(dtCombos[static_cast<size_t>(f)], GetDtField(pages_.dateTime.fmt, f));
  CheckId(dtOrderGroup, p.dateTime.fmt.DT_ORDER);
  edDTSep->setText(Q(p.dateTime.fmt.orderSeparator()));
  // Tuner
  edTunerMin->setValue(p.tuner.minMHz);
  edTunerMax->setValue(p.tuner.maxMHz);
  cbTunerForcedMono->setChecked(p.tuner.forcedMono);
  CheckId(deemphasisGroup, p.tuner.deemphasis);
  CheckId(ifbwGroup, p.tuner.ifBandwidth);
  edSeekRSSI->setValue(p.tuner.seekRSSI);
  edSeekSNR->setValue(p.tuner.seekSNR);
  cbSeekWrap->setChecked(p.tuner.seekWrap);
  CheckId(stepGroup, p.tuner.space);
  edLoudnessPeriod->setValue(p.tuner.loudnessPeriod);
  edMPXInRef->setValue(p.tuner.mpxRef);
  UpdateVppLabel();
  // Units / Modes
  CheckId(rdsModeGroup, p.units.rdsMode);
  CheckId(mpxUnitsGroup, p.units.mpxUnits);
  CheckId(pilotUnitsGroup, p.units.pilotUnits);
  CheckId(rdsUnitsGroup, p.units.rdsUnits);
  CheckId(speedGroup, p.units.speed);
  CheckId(coordGroup, p.units.coordinates);
  CheckId(loudnessGroup, p.units.loudness);
  // BandScan
  cbInfoAutoOpen->setChecked(p.bandScan.autoOpenInfo);
  cbBSStartup->setChecked(p.bandScan.onStartup);
  SelectIndex(cbBSStartStep, p.bandScan.startupStep);
  // Scheduler
  edSchBuffering->setValue(p.scheduler.buffering);
  edSchLowLevel->setValue(p.scheduler.lowLevel);
  edSchFrom->setValue(p.scheduler.fromMHz);
  edSchTo->setValue(p.scheduler.toMHz);
  SelectIndex(cbSchScanStep, p.scheduler.step);
  cbFastBS->setChecked(p.scheduler.fast);
  populating_ = false;
  // The page ends as if its checked source button had been clicked.
  DateTimeClick();
  ShowCommonVisuals();
}

void TSettingsForm::ShowOutputDevice() {
  const bool was = populating_;
  populating_ = true;
  if (cbSoundDev->currentIndex() != pages_.output.device) cbSoundDev->setCurrentIndex(pages_.output.device);
  lbOutSR->setText(Q(OutputRateLabel(devices_, pages_.output.device)));
  const TEditRange r = OutputRateRange(devices_, pages_.output.device);
  ui::SetEditRange(*edOutSR, static_cast<int>(r.lo), static_cast<int>(r.hi));
  // Without a device the edit may show the stored rate clamped; the page
  // keeps the stored one.
  edOutSR->setValue(pages_.output.rate);
  populating_ = was;
}

void TSettingsForm::DateTimeClick() {
  const bool custom = !pages_.dateTime.useSystem;
  ui::EnableControls(grpTime, custom, false);
  ui::EnableControls(grpDate, custom, false);
  const TDateTimeExamples e = DateTimeExamples(pages_.dateTime, now_());
  edExTime->setText(Q(e.time));
  edExDate->setText(Q(e.date));
  edExDateTime->setText(Q(e.dateTime));
}

void TSettingsForm::UpdateVppLabel() { lbMPXInRefVPP->setText(Q(MPXRefVppLabel(edMPXInRef->value()))); }

void TSettingsForm::ShowCommonVisuals() {
  GraphPop = true;
  const TCommonVisualsPage& v = pages_.visuals;
  for (size_t i = 0; i < colourButtons.size(); ++i) ui::SetButtonColor(colourButtons[i], v.colours[i]);
  edLineWidth->setValue(v.lineWidth);
  edCursorWidth->setValue(v.cursorWidth);
  for (ui::TMultiDisplay* d : {MDISP.get(), MDISPdis.get()}) {
    if (!d) continue;
    d->SetBG(v.colours[ccDisplayBG]);
    d->SetFG(v.colours[ccDisplayFG]);
    d->SetColor(0, v.colours[ccDisplayAlert]);
    d->Invalidate();
  }
  ShowSampleChart();
  GraphPop = false;
}

void TSettingsForm::ShowSampleChart() {
  const TCommonVisualsPage& v = pages_.visuals;
  ui::ChartWidget& chart = *chCommonGraph;
  ui::SetChartElementColor(chart, 0, static_cast<int>(v.colours[ccBackground]));
  ui::SetChartElementColor(chart, 1, static_cast<int>(v.colours[ccAxis]));
  ui::SetChartElementColor(chart, 2, static_cast<int>(v.colours[ccGrid]));
  ui::SetChartElementColor(chart, 3, static_cast<int>(v.colours[ccCursor]));
  srCommVisA->setColor(ui::ToQColor(v.colours[ccSeriesA]));
  srCommVisB->setColor(ui::ToQColor(v.colours[ccSeriesB]));
  ui::SetChartElementColor(chart, 4, v.lineWidth);
  ui::SetChartElementColor(chart, 5, v.cursorWidth);
  chart.invalidate();
}

void TSettingsForm::chCommonGraphAfterDraw() {
  const TCommonVisualsPage& v = pages_.visuals;
  const double x = tlCommVis->xValue();
  const int last = static_cast<int>(srCommVisA->count()) - 1;
  const double y = chart::InterpolateSeries(*srCommVisA, 0, last, x, false);
  if (std::isnan(y)) return;
  const ui::ChartAxis& axis = chCommonGraph->bottomAxis();
  const bool left = CursorLabelsLeft(x, axis.minimum(), axis.maximum());
  ui::DrawChartMarker(*tlCommVis, x, y, Q(CursorLabelText(x, y)), left, true,
                      ui::ToQColor(v.colours[ccBlnActiveBorder]), ui::ToQColor(v.colours[ccBlnActiveText]),
                      ui::ToQColor(v.colours[ccBlnActiveBG]));
  ui::DrawChartMarker(*tlCommVis, x, 40, Q(CursorLabelText(x, 40)), left, false,
                      ui::ToQColor(v.colours[ccBlnInactiveBorder]),
                      ui::ToQColor(v.colours[ccBlnInactiveText]), ui::ToQColor(v.colours[ccBlnInactiveBG]));
}

void TSettingsForm::GraphEdit(int colourIndex) {
  if (GraphPop) return;
  auto& colour = pages_.visuals.colours[static_cast<size_t>(colourIndex)];
  if (const auto chosen = chooser_->ChooseColor(this, colour)) colour = *chosen;
  // The samples follow every visit of the colour dialog, chosen or not.
  ShowCommonVisuals();
}

}  // namespace zk::app

// ==== The list pages ========================================================

namespace zk::app {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

QToolButton* ColourButton(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setFixedSize(48, 22);
  return b;
}

QToolButton* ImageButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  return b;
}

// The icon columns' tags: up, down, delete.
constexpr int kIconUp = 1000, kIconDown = 1001, kIconDelete = 1002;
constexpr int kTagRole = Qt::UserRole + 1;
const char* IconGlyph(int tag) { return tag == kIconUp ? "\u25B2" : tag == kIconDown ? "\u25BC" : "\u2715"; }

char DecimalSeparator() { return UserFormatSettings().decimalSeparator; }

// The signal list: "Led" and "Graph" badges, then the name, bold when the
// signal is enabled and grey when not.
class SignalDelegate : public QStyledItemDelegate {
 public:
  SignalDelegate(const TVisualValueList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    return {QStyledItemDelegate::sizeHint(o, i).width(), o.fontMetrics.height() + 8};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    const size_t i = static_cast<size_t>(index.row());
    if (i >= list_.size()) return;
    const TVisualValueB& v = list_[i];
    p->save();
    if (o.state & QStyle::State_Selected) p->fillRect(o.rect, o.palette.highlight());
    const QFontMetrics fm(o.font);
    int x = o.rect.left() + 2;
    auto badge = [&](const QString& text, bool on) {
      const QRect r(x, o.rect.top() + 2, fm.horizontalAdvance(text) + 14, o.rect.height() - 4);
      p->fillRect(r, on ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0));
      p->setPen(on ? QColor(Qt::black) : QColor(Qt::gray));
      p->drawRect(r.adjusted(0, 0, -1, -1));
      p->setPen(Qt::white);
      p->drawText(r, Qt::AlignCenter, text);
      x = r.right() + 1 + 2;
    };
    badge("Led", v.LedVisible != 0);
    badge("Graph", v.SigVisible != 0);
    QFont f = o.font;
    f.setBold(v.Visible != 0);
    p->setFont(f);
    p->setPen(v.Visible ? o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text)
                        : QColor(Qt::gray));
    p->drawText(QRect(x + 2, o.rect.top(), o.rect.right() - x, o.rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                QString::fromStdString(v.NameText()));
    p->restore();
  }

 private:
  const TVisualValueList& list_;
};

// The threshold list: a square of the mark's colour, then the text.
class MarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    p->save();
    if (o.state & QStyle::State_Selected) p->fillRect(o.rect, o.palette.highlight());
    const int h = o.rect.height();
    const QRect sq(o.rect.left() + 2, o.rect.top() + 2, h - 4, h - 4);
    p->fillRect(sq, index.data(Qt::DecorationRole).value<QColor>());
    p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    p->drawText(QRect(sq.right() + 5, o.rect.top(), o.rect.width() - h - 4, h), Qt::AlignVCenter,
                index.data(Qt::DisplayRole).toString());
    p->restore();
  }
};

// The preset grid: frequencies edited in a spin box and shown as "#.00 MHz";
// rows at or beyond the visible preset count drawn lime (green selected).
class PresetGridDelegate : public QStyledItemDelegate {
 public:
  PresetGridDelegate(const TPresetManager& m, QObject* parent) : QStyledItemDelegate(parent), m_(m) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (i.column() != 1) return QStyledItemDelegate::createEditor(parent, o, i);
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName("edPresetFreq");
    e->setRange(64, 108);
    e->setDecimals(2);
    e->setSingleStep(0.1);
    e->setSuffix(" MHz");
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& i) const override {
    if (auto* e = qobject_cast<QDoubleSpinBox*>(editor)) {
      bool ok = false;
      const double v = i.data(Qt::EditRole).toDouble(&ok);
      e->setValue(ok ? v : 87.6);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, i);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
    if (auto* e = qobject_cast<QDoubleSpinBox*>(editor)) {
      e->interpretText();
      model->setData(i, e->value(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, i);
  }
  QString displayText(const QVariant& v, const QLocale& l) const override {
    if (v.typeId() == QMetaType::Double) return QString::asprintf("%.2f MHz", v.toDouble());
    return QStyledItemDelegate::displayText(v, l);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (i.row() < m_.VisiblePresets) {
      QStyledItemDelegate::paint(p, o, i);
      return;
    }
    const bool selected = o.state & QStyle::State_Selected;
    p->fillRect(o.rect, selected ? QColor(0, 0x80, 0) : QColor(0, 0xFF, 0));
    QStyleOptionViewItem plain = o;
    plain.state &= ~QStyle::State_Selected;
    plain.backgroundBrush = Qt::NoBrush;
    QStyledItemDelegate::paint(p, plain, i);
  }

 private:
  const TPresetManager& m_;
};

// The factor grid: the cells hold the typed numbers; the units are shown
// beside them, not edited.
class FactorGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    if (i.column() == 1) o->text += " MHz";
    if (i.column() == 2) o->text += " dB/m";
  }
};

// A grid whose rows are dragged to a new place: the drop is reported, the
// owner moves the row in its data and refills (the view's own move of items
// would lose the cells' objects).
class RowDragTable : public QTableWidget {
 public:
  std::function<void(int from, int to)> rowDropped;
  explicit RowDragTable(QWidget* parent) : QTableWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    setDragDropOverwriteMode(false);
  }

 protected:
  void dropEvent(QDropEvent* e) override {
    const int from = currentRow();
    int to = indexAt(e->position().toPoint()).row();
    if (to < 0) to = rowCount() - 1;
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    if (from >= 0 && rowDropped) rowDropped(from, to);
  }
};

QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& headers, const std::vector<int>& iconTags,
                   bool draggable) {
  QTableWidget* g = draggable ? new RowDragTable(parent) : new QTableWidget(parent);
  g->setObjectName(name);
  g->setColumnCount(static_cast<int>(headers.size() + iconTags.size()));
  QStringList all = headers;
  for (size_t i = 0; i < iconTags.size(); ++i) all << "";
  g->setHorizontalHeaderLabels(all);
  for (size_t i = 0; i < iconTags.size(); ++i) {
    const int col = static_cast<int>(headers.size() + i);
    g->horizontalHeaderItem(col)->setData(kTagRole, iconTags[i]);
    g->setColumnWidth(col, 22);
    g->horizontalHeader()->setSectionResizeMode(col, QHeaderView::Fixed);
  }
  g->setColumnWidth(0, 34);
  g->verticalHeader()->setVisible(false);
  g->verticalHeader()->setDefaultSectionSize(20);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->horizontalHeader()->setSectionsMovable(false);
  g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed);
  return g;
}

int ColumnTag(const QTableWidget* g, int column) {
  const QTableWidgetItem* h = g->horizontalHeaderItem(column);
  return h ? h->data(kTagRole).toInt() : 0;
}

QTableWidgetItem* ReadOnly(const QString& text) {
  auto* it = new QTableWidgetItem(text);
  it->setFlags(it->flags() & ~Qt::ItemIsEditable);
  return it;
}

void AddIconCells(QTableWidget* g, int row, int firstIcon, const ui::ImageList* images) {
  for (int c = firstIcon; c < g->columnCount(); ++c) {
    const int tag = ColumnTag(g, c);
    const int picture = tag - kIconUp;
    auto* it = ReadOnly("");
    if (images && picture < images->count()) it->setIcon(QIcon(QPixmap::fromImage(images->image(picture))));
    else it->setText(QString::fromUtf8(IconGlyph(tag)));
    it->setTextAlignment(Qt::AlignCenter);
    g->setItem(row, c, it);
  }
}

void SetupChartLike(ui::ChartWidget* c) {
  c->setZoomEnabled(false);
  c->setPanMode(ui::ChartWidget::PanNone);
}

}  // namespace

// ---- Signal Appearance -----------------------------------------------------

void TSettingsForm::BuildSigApp(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabSigApp", "Signal Appearance");
  auto* grid = new QGridLayout(page);
  lbSignals = new QListWidget(page);
  lbSignals->setObjectName("lbSignals");
  lbSignals->setItemDelegate(new SignalDelegate(visualValues_, lbSignals));
  lbSignals->setMinimumWidth(230);
  grid->addWidget(lbSignals, 0, 0, 3, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(cbSigEnabled = Check(page, "cbSigEnabled", "Enabled"));
  top->addStretch(1);
  top->addWidget(btnSigUp = Button(page, "btnSigUp", "Up"));
  top->addWidget(btnSigDown = Button(page, "btnSigDown", "Down"));
  grid->addLayout(top, 3, 0);

  grpSigLed = Group(page, "as LED");
  grpSigLed->setObjectName("grpSigLed");
  auto* ll = new QGridLayout(grpSigLed);
  ll->addWidget(cbSigLedVis = Check(grpSigLed, "cbSigLedVis", "Visible"), 0, 0);
  ll->addWidget(cbLedTheme = Combo(grpSigLed, "cbLedTheme", {"Sharp", "Semi-Sharp", "Semi-Clear", "Clear"}), 0, 1);
  ll->addWidget(new QLabel("Grid Color", grpSigLed), 0, 2);
  ll->addWidget(sbSigGutColor = ColourButton(grpSigLed, "sbSigGutColor"), 0, 3);
  ll->addWidget(new QLabel("Scale Step", grpSigLed), 0, 4);
  edSigLedScale = DSpin(grpSigLed, "edSigLedScale", {0, 1000, 1}, "", 0.1);
  ll->addWidget(edSigLedScale, 0, 5);
  ll->addWidget(cbSigPeakHoldTime = Check(grpSigLed, "cbSigPeakHoldTime", "Peak Hold Time"), 1, 0);
  edSigPeakHoldTime = Spin(grpSigLed, "edSigPeakHoldTime", {1000, 60000, 0}, " ms");
  edSigPeakHoldTime->setSingleStep(1000);
  ll->addWidget(edSigPeakHoldTime, 1, 1);
  ll->addWidget(lbSigPeakMin = new QLabel("Peak Min", grpSigLed), 1, 2);
  ll->addWidget(sbSigPeakMinColor = ColourButton(grpSigLed, "sbSigPeakMinColor"), 1, 3);
  ll->addWidget(lbSigPeakMax = new QLabel("Peak Max", grpSigLed), 1, 4);
  ll->addWidget(sbSigPeakMaxColor = ColourButton(grpSigLed, "sbSigPeakMaxColor"), 1, 5);
  LedMatrix1 = new ui::TLedMatrix32(grpSigLed);
  LedMatrix1->setObjectName("LedMatrix1");
  LedMatrix1->SetColor(0xFFFFFF);
  LedMatrix1->SetVertical(false);
  LedMatrix1->SetNumCells(100);
  LedMatrix1->SetValueFormat("%3.1f");
  LedMatrix1->setMinimumHeight(44);
  ll->addWidget(LedMatrix1, 2, 0, 1, 7);
  ll->setColumnStretch(6, 1);
  grid->addWidget(grpSigLed, 0, 1);

  grpSigThr = Group(page, "Thresholds");
  grpSigThr->setObjectName("grpSigThr");
  auto* tl = new QGridLayout(grpSigThr);
  lbSigThr = new QListWidget(grpSigThr);
  lbSigThr->setObjectName("lbSigThr");
  lbSigThr->setItemDelegate(new MarkDelegate(lbSigThr));
  tl->addWidget(lbSigThr, 0, 0, 4, 1);
  tl->addWidget(new QLabel("Value", grpSigThr), 0, 1);
  edSigThrVal = DSpin(grpSigThr, "edSigThrVal", {-1e6, 1e6, 1}, "", 0.1);
  tl->addWidget(edSigThrVal, 0, 2);
  tl->addWidget(new QLabel("Color", grpSigThr), 1, 1);
  tl->addWidget(sbSigThrColor = ColourButton(grpSigThr, "sbSigThrColor"), 1, 2);
  tl->addWidget(btnSigAddThr = Button(grpSigThr, "btnSigAddThr", "Add"), 2, 1);
  tl->addWidget(btnSigDelThr = Button(grpSigThr, "btnSigDelThr", "Del"), 2, 2);
  tl->setColumnStretch(0, 1);
  grid->addWidget(grpSigThr, 1, 1);

  grpSigGraph = Group(page, "as Graph");
  grpSigGraph->setObjectName("grpSigGraph");
  auto* gl = new QGridLayout(grpSigGraph);
  gl->addWidget(cbSigGraphVis = Check(grpSigGraph, "cbSigGraphVis", "Visible"), 0, 0);
  gl->addWidget(new QLabel("Color", grpSigGraph), 1, 0);
  gl->addWidget(sbSigColor = ColourButton(grpSigGraph, "sbSigColor"), 1, 1);
  gl->addWidget(new QLabel("Line Width", grpSigGraph), 2, 0);
  gl->addWidget(edSigLineWidth = Spin(grpSigGraph, "edSigLineWidth", kLineWidthRange, ""), 2, 1);
  gl->addWidget(new QLabel("Average", grpSigGraph), 3, 0);
  gl->addWidget(cbSigAverage = Combo(grpSigGraph, "cbSigAverage", {"None", "Exponential", "Simple", "Cumulative"}),
                3, 1);
  chSig = new ui::ChartWidget(grpSigGraph);
  chSig->setObjectName("chSig");
  SetupChartLike(chSig);
  chSig->bottomAxis().setMinMax(0, 24);
  chSig->bottomAxis().setIncrement(5);
  chSig->leftAxis().setMinMax(0, 100);
  srSig = &chSig->addSeries(ui::SeriesKind::FastLine, 1);
  for (int x = 0; x <= 24; ++x) srSig->addXY(x, 50 + 30 * std::sin(x / 3.0) * std::cos(x / 7.0));
  chSig->setMinimumHeight(120);
  gl->addWidget(chSig, 0, 2, 5, 1);
  gl->setColumnStretch(2, 1);
  grid->addWidget(grpSigGraph, 2, 1, 2, 1);
  grid->setColumnStretch(1, 1);

  LedTimer = new QTimer(this);
  LedTimer->setInterval(250);
  connect(LedTimer, &QTimer::timeout, this, [this] { LedTimerTimer(); });
  random_ = [] { return QRandomGenerator::global()->generateDouble(); };

  connect(lbSignals, &QListWidget::currentRowChanged, this, [this] {
    if (SigAppearPop) return;
    ShowSignal();
    ShowThresholds();
  });
  connect(lbSignals, &QListWidget::itemDoubleClicked, this, [this] {
    if (TVisualValueB* v = SelectedSignal()) v->Visible = v->Visible ? 0 : 1;
    lbSignals->viewport()->update();
    ShowSignal();
    ShowThresholds();
  });
  connect(lbSigThr, &QListWidget::currentRowChanged, this, [this] {
    if (!SigAppearPop) ShowThresholds();
  });
  auto move = [this](bool up) {
    const int row = lbSignals->currentRow();
    const int to = MoveSignal(visualValues_, row, up);
    if (to == row) return;
    SigAppearPop = true;
    lbSignals->item(row)->setText(Q(visualValues_[size_t(row)].NameText()));
    lbSignals->item(to)->setText(Q(visualValues_[size_t(to)].NameText()));
    lbSignals->setCurrentRow(to);
    SigAppearPop = false;
    lbSignals->viewport()->update();
    ShowSignal();
    ShowThresholds();
  };
  connect(btnSigUp, &QPushButton::clicked, this, [move] { move(true); });
  connect(btnSigDown, &QPushButton::clicked, this, [move] { move(false); });
  connect(btnSigAddThr, &QPushButton::clicked, this, [this] {
    TVisualValueB* v = SelectedSignal();
    if (!v) return;
    if (!AddThreshold(*v)) {
      ShowMessage(MaxThresholdsMessage());
      return;
    }
    lbSigThr->addItem(QString::asprintf("%3.1f", v->MinValue));
    lbSigThr->setCurrentRow(lbSigThr->count() - 1);
    ShowThresholds();
  });
  connect(btnSigDelThr, &QPushButton::clicked, this, [this] {
    TVisualValueB* v = SelectedSignal();
    if (!v || lbSigThr->currentRow() < 0) return;
    DeleteThreshold(*v, lbSigThr->currentRow());
    SigAppearPop = true;
    lbSigThr->clear();
    SigAppearPop = false;
    ShowThresholds();
  });
  // The editing controls write their own field only.
  for (QCheckBox* b : {cbSigEnabled, cbSigLedVis, cbSigGraphVis, cbSigPeakHoldTime})
    connect(b, &QCheckBox::toggled, this, [this, b] { cbSigEnabledClick(b); });
  for (QComboBox* c : {cbLedTheme, cbSigAverage})
    connect(c, &QComboBox::currentIndexChanged, this, [this, c] { cbSigEnabledClick(c); });
  for (QSpinBox* e : {edSigPeakHoldTime, edSigLineWidth})
    connect(e, &QSpinBox::textChanged, this, [this, e] { cbSigEnabledClick(e); });
  for (QDoubleSpinBox* e : {edSigLedScale, edSigThrVal})
    connect(e, &QDoubleSpinBox::textChanged, this, [this, e] { cbSigEnabledClick(e); });
}

TVisualValueB* TSettingsForm::SelectedSignal() {
  const int row = lbSignals->currentRow();
  return row >= 0 && size_t(row) < visualValues_.size() ? &visualValues_[size_t(row)] : nullptr;
}

void TSettingsForm::FillSignals() {
  SigAppearPop = true;
  lbSignals->clear();
  lbSigThr->clear();
  for (const auto& v : visualValues_) lbSignals->addItem(Q(v.NameText()));
  if (!visualValues_.empty()) lbSignals->setCurrentRow(0);
  SigAppearPop = false;
  ShowSignal();
  ShowThresholds();
}

void TSettingsForm::ShowSignal() {
  TVisualValueB* v = SelectedSignal();
  if (!v) return;
  SigAppearPop = true;
  cbSigEnabled->setChecked(v->Visible);
  for (QGroupBox* g : {grpSigLed, grpSigThr, grpSigGraph}) ui::EnableControls(g, v->Visible != 0, false);
  // The lists stay usable on a disabled signal.
  lbSigThr->setEnabled(true);
  cbSigLedVis->setChecked(v->LedVisible);
  cbLedTheme->setCurrentIndex(static_cast<int>(v->LedTheme) <= 3 ? static_cast<int>(v->LedTheme) : 0);
  ui::ApplyVisualValue(*LedMatrix1, *v);
  LedMatrix1->SetUnits(Q(v->UnitsText()));
  LedMatrix1->SetPeakHoldCalc(v->HasFlags(2));
  LedMatrix1->SetPeakHoldTime(v->PeakHoldTime);
  const bool own = v->HasFlags(4);
  LedMatrix1->SetIndividualPeakMinColor(own && v->HasFlags(8));
  LedMatrix1->SetIndividualPeakMaxColor(own && v->HasFlags(16));
  for (QWidget* w : std::initializer_list<QWidget*>{sbSigPeakMinColor, sbSigPeakMaxColor, lbSigPeakMin, lbSigPeakMax})
    w->setVisible(own);
  auto colourClick = [this](QToolButton* b) { return [this, b] { SigColourClick(b); }; };
  ui::SetButtonColor(sbSigGutColor, v->LedGutColor, colourClick(sbSigGutColor));
  ui::SetButtonColor(sbSigPeakMinColor, v->PeakMinColor, colourClick(sbSigPeakMinColor));
  ui::SetButtonColor(sbSigPeakMaxColor, v->PeakMaxColor, colourClick(sbSigPeakMaxColor));
  cbSigGraphVis->setChecked(v->SigVisible);
  ui::SetButtonColor(sbSigColor, v->Color, colourClick(sbSigColor));
  srSig->setColor(ui::ToQColor(v->Color));
  ui::SetChartElementColor(*chSig, 0, static_cast<int>(pages_.visuals.colours[ccBackground]));
  ui::SetChartElementColor(*chSig, 1, static_cast<int>(pages_.visuals.colours[ccAxis]));
  ui::SetChartElementColor(*chSig, 2, static_cast<int>(pages_.visuals.colours[ccGrid]));
  ui::SetChartElementColor(*chSig, 4, v->LineWidth);
  if (!SigAppearEd) {
    edSigLedScale->setMaximum(std::max(0.0, v->MaxValue));
    edSigLedScale->setValue(v->ScaleStep);
    edSigLineWidth->setValue(v->LineWidth);
    edSigPeakHoldTime->setValue(v->PeakHoldTime);
  }
  cbSigPeakHoldTime->setChecked(v->HasFlags(2));
  cbSigAverage->setCurrentIndex(v->SigAverage >= 0 && v->SigAverage <= 3 ? v->SigAverage : -1);
  SigAppearPop = false;
  LedMatrix1->SetLightOnlyValue(v->ID == 116);
  chSig->invalidate();
}

void TSettingsForm::ShowThresholds() {
  btnSigAddThr->setEnabled(false);
  btnSigDelThr->setEnabled(false);
  TVisualValueB* v = SelectedSignal();
  if (!v) return;
  btnSigAddThr->setEnabled(true);
  btnSigDelThr->setEnabled(true);
  const size_t n = v->Marks();
  LedMatrix1->SetColorsAt(std::vector<double>(v->ValMark.begin(), v->ValMark.begin() + long(n)),
                          std::vector<TColor>(v->ColMark.begin(), v->ColMark.begin() + long(n)));
  const bool was = SigAppearPop;
  SigAppearPop = true;
  const QVariant owner = QVariant::fromValue(static_cast<int>(v->ID));
  const bool same = lbSigThr->count() > 0 && lbSigThr->item(0)->data(Qt::UserRole) == owner &&
                    lbSigThr->count() == static_cast<int>(n);
  const std::string units = v->UnitsText();
  if (!same) {
    lbSigThr->clear();
    for (size_t i = 0; i < n; ++i) lbSigThr->addItem(QString());
  }
  for (size_t i = 0; i < n; ++i) {
    QListWidgetItem* it = lbSigThr->item(int(i));
    it->setText(Q(ThresholdText(v->ValMark[i], units)));
    it->setData(Qt::UserRole, owner);
    it->setData(Qt::DecorationRole, ui::ToQColor(v->ColMark[i]));
  }
  SigAppearPop = was;
  const int mark = lbSigThr->currentRow();
  const bool selected = mark >= 0 && size_t(mark) < n;
  edSigThrVal->setEnabled(selected);
  sbSigThrColor->setEnabled(selected);
  if (selected) {
    if (!SigAppearEd) {
      SigAppearPop = true;
      edSigThrVal->setValue(v->ValMark[size_t(mark)]);
      SigAppearPop = was;
    }
    ui::SetButtonColor(sbSigThrColor, v->ColMark[size_t(mark)], [this] { SigColourClick(sbSigThrColor); });
  }
}

void TSettingsForm::cbSigEnabledClick(QObject* sender) {
  if (SigAppearPop || populating_) return;
  TVisualValueB* v = SelectedSignal();
  SigAppearEd = true;
  if (v) {
    const char sep = DecimalSeparator();
    if (sender == cbSigEnabled) v->Visible = cbSigEnabled->isChecked();
    else if (sender == cbSigLedVis) v->LedVisible = cbSigLedVis->isChecked();
    else if (sender == cbSigGraphVis) v->SigVisible = cbSigGraphVis->isChecked();
    else if (sender == cbLedTheme && cbLedTheme->currentIndex() >= 0)
      v->LedTheme = static_cast<TLedTheme>(cbLedTheme->currentIndex());
    else if (sender == cbSigAverage && cbSigAverage->currentIndex() >= 0)
      v->SigAverage = cbSigAverage->currentIndex();
    else if (sender == cbSigPeakHoldTime)
      v->Flags = cbSigPeakHoldTime->isChecked() ? (v->Flags | 2u) : (v->Flags & ~2u);
    else if (sender == edSigLineWidth) {
      if (auto n = ReadTypedNumber(edSigLineWidth->cleanText().toStdString(), sep))
        v->LineWidth = static_cast<int32_t>(EditValue(kLineWidthRange, *n));
    } else if (sender == edSigPeakHoldTime) {
      if (auto n = ReadTypedNumber(edSigPeakHoldTime->cleanText().toStdString(), sep))
        v->PeakHoldTime = static_cast<int32_t>(EditValue({1000, 60000, 0}, *n));
    } else if (sender == edSigLedScale) {
      if (auto n = ReadTypedNumber(edSigLedScale->cleanText().toStdString(), sep)) v->ScaleStep = *n;
    } else if (sender == edSigThrVal) {
      const int mark = lbSigThr->currentRow();
      if (auto n = ReadTypedNumber(edSigThrVal->cleanText().toStdString(), sep);
          n && mark >= 0 && size_t(mark) < v->Marks())
        v->ValMark[size_t(mark)] = *n;
    }
  }
  lbSignals->viewport()->update();
  ShowSignal();
  ShowThresholds();
  SigAppearEd = false;
}

void TSettingsForm::SigColourClick(QToolButton* b) {
  if (SigAppearPop) return;
  TVisualValueB* v = SelectedSignal();
  if (!v) return;
  TColor* field = nullptr;
  const int mark = lbSigThr->currentRow();
  if (b == sbSigColor) field = &v->Color;
  else if (b == sbSigGutColor) field = &v->LedGutColor;
  else if (b == sbSigPeakMinColor) field = &v->PeakMinColor;
  else if (b == sbSigPeakMaxColor) field = &v->PeakMaxColor;
  else if (b == sbSigThrColor && mark >= 0 && size_t(mark) < v->Marks()) field = &v->ColMark[size_t(mark)];
  if (!field) return;
  if (const auto chosen = chooser_->ChooseColor(this, *field)) *field = *chosen;
  SigAppearEd = true;
  lbSignals->viewport()->update();
  ShowSignal();
  ShowThresholds();
  SigAppearEd = false;
}

void TSettingsForm::LedTimerTimer() {
  ui::TLedMatrix32& m = *LedMatrix1;
  const double value = m.Min() + random_() * (m.Max() - m.Min());
  const double cell = m.VPP() > 0 ? 1.0 / m.VPP() : 0;
  auto steps = [this] { return 2 + std::min(2, static_cast<int>(random_() * 3)); };
  m.SetValue(value);
  m.SetPeakMin(value - cell * steps());
  m.SetPeakMax(value + cell * steps());
}

// ---- Presets ---------------------------------------------------------------

void TSettingsForm::BuildPresets(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabPresets", "Presets");
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel("Regions", page), 0, 0);
  grid->addWidget(new QLabel("Presets", page), 0, 1);
  ngRegions = Grid(page, "ngRegions", {"No", "Region Name"}, {kIconUp, kIconDown, kIconDelete}, true);
  ngRegions->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ngPresets = Grid(page, "ngPresets", {"No", "Frequency", "Alias"}, {kIconUp, kIconDown, kIconDelete}, true);
  ngPresets->setColumnWidth(1, 100);
  ngPresets->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  ngPresets->setItemDelegate(new PresetGridDelegate(*pmgr_, ngPresets));
  grid->addWidget(ngRegions, 1, 0);
  grid->addWidget(ngPresets, 1, 1);
  auto* rb = new QHBoxLayout;
  rb->addWidget(btnAddRegion = Button(page, "btnAddRegion", "Add Region"));
  rb->addWidget(btnClearRegion = Button(page, "btnClearRegion", "Clear Regions"));
  rb->addStretch(1);
  grid->addLayout(rb, 2, 0);
  auto* pb = new QHBoxLayout;
  pb->addWidget(btnAddPreset = Button(page, "btnAddPreset", "Add Preset"));
  pb->addWidget(btnClearPreset = Button(page, "btnClearPreset", "Clear Presets"));
  pb->addStretch(1);
  pb->addWidget(btnExportPresets = Button(page, "btnExportPresets", "Export"));
  pb->addWidget(btnImportPresets = Button(page, "btnImportPresets", "Import"));
  grid->addLayout(pb, 2, 1);
  grid->addWidget(cbUsePS = Check(page, "cbUsePS", "Use PS for Preset Alias"), 3, 0, 1, 2);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 3);

  connect(cbUsePS, &QCheckBox::toggled, this, [this](bool on) {
    if (!populating_) usePS_ = on;
  });
  connect(ngRegions, &QTableWidget::cellClicked, this, [this](int r, int c) { PresetsCellClick(true, r, c); });
  // Moving through the regions with the keyboard shows their presets too.
  connect(ngRegions, &QTableWidget::currentCellChanged, this, [this](int row) {
    TPresetRegion* r = pmgr_->GetRegion(row);
    if (presetsFilling_ || !r || r == pmgr_->SelectedRegion()) return;
    pmgr_->SetSelectedRegion(r);
    FillPresetGrid();
  });
  connect(ngPresets, &QTableWidget::cellClicked, this, [this](int r, int c) { PresetsCellClick(false, r, c); });
  static_cast<RowDragTable*>(ngRegions)->rowDropped = [this](int f, int t) { PresetRowDropped(true, f, t); };
  static_cast<RowDragTable*>(ngPresets)->rowDropped = [this](int f, int t) { PresetRowDropped(false, f, t); };
  connect(ngRegions, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    if (presetsFilling_ || it->column() != 1) return;
    TPresetRegion* r = pmgr_->GetRegion(it->row());
    if (!r) return;
    const std::string name = it->text().toStdString();
    // An empty region name is refused: the old one comes back.
    if (name.empty()) QTimer::singleShot(0, this, [this] { FillRegionGrid(); });
    else r->Name = name;
  });
  connect(ngPresets, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    if (presetsFilling_) return;
    TPresetRegion* region = pmgr_->SelectedRegion();
    TPreset* p = region ? region->GetPreset(it->row()) : nullptr;
    if (!p) return;
    if (it->column() == 1) {
      if (auto refused = EditPresetFreq(*pmgr_, it->row(), it->data(Qt::EditRole).toDouble())) ShowMessage(*refused);
    } else if (it->column() == 2) {
      const std::string name = it->text().toStdString();
      if (!name.empty()) p->Name = name;
    }
    QTimer::singleShot(0, this, [this] { FillPresetGrid(); });
  });
  connect(btnAddRegion, &QPushButton::clicked, this, [this] {
    AddRegionRow(*pmgr_);
    FillRegionGrid();
    FillPresetGrid();
  });
  connect(btnClearRegion, &QPushButton::clicked, this, [this] {
    ClearRegionRows(*pmgr_);
    FillRegionGrid();
    FillPresetGrid();
  });
  connect(btnAddPreset, &QPushButton::clicked, this, [this] {
    const int row = AddPresetRow(*pmgr_);
    FillRegionGrid();
    FillPresetGrid();
    if (row >= 0) ngPresets->selectRow(row);
  });
  connect(btnClearPreset, &QPushButton::clicked, this, [this] {
    ClearPresetRows(*pmgr_);
    FillRegionGrid();
    FillPresetGrid();
  });
  connect(btnExportPresets, &QPushButton::clicked, this, [this] { ExportPresets(); });
  connect(btnImportPresets, &QPushButton::clicked, this, [this] { ImportPresets(); });
}

void TSettingsForm::FillRegionGrid() {
  presetsFilling_ = true;
  RenumberPresets(*pmgr_);
  ngRegions->setRowCount(pmgr_->RegionCount());
  for (int i = 0; i < pmgr_->RegionCount(); ++i) {
    const TPresetRegion* r = pmgr_->GetRegion(i);
    ngRegions->setItem(i, 0, ReadOnly(QString::number(i + 1)));
    ngRegions->setItem(i, 1, new QTableWidgetItem(Q(r->Name)));
    AddIconCells(ngRegions, i, 2, editImages_);
    if (r == pmgr_->SelectedRegion()) ngRegions->selectRow(i);
  }
  presetsFilling_ = false;
}

void TSettingsForm::FillPresetGrid() {
  presetsFilling_ = true;
  const int keep = ngPresets->currentRow();
  const TPresetRegion* region = pmgr_->SelectedRegion();
  const int n = region ? region->PresetCount() : 0;
  ngPresets->setRowCount(n);
  for (int i = 0; i < n; ++i) {
    const TPreset* p = region->GetPreset(i);
    ngPresets->setItem(i, 0, ReadOnly(QString::number(i + 1)));
    auto* f = new QTableWidgetItem;
    f->setData(Qt::EditRole, p->Freq / 1000.0);
    ngPresets->setItem(i, 1, f);
    ngPresets->setItem(i, 2, new QTableWidgetItem(Q(p->Name)));
    AddIconCells(ngPresets, i, 3, editImages_);
  }
  if (keep >= 0 && keep < n) ngPresets->selectRow(keep);
  ngPresets->viewport()->update();
  presetsFilling_ = false;
}

void TSettingsForm::PresetsCellClick(bool regions, int row, int column) {
  QTableWidget* g = regions ? ngRegions : ngPresets;
  if (regions) {
    if (TPresetRegion* r = pmgr_->GetRegion(row)) pmgr_->SetSelectedRegion(r);
  }
  const int tag = ColumnTag(g, column);
  const int rows = g->rowCount();
  if (tag == kIconDelete) {
    if (regions) DeleteRegionRow(*pmgr_, row);
    else DeletePresetRow(*pmgr_, row);
  } else if (tag == kIconUp || tag == kIconDown) {
    const int to = tag == kIconUp ? row - 1 : row + 1;
    if (to >= 0 && to < rows) PresetRowDropped(regions, row, to);
    return;
  }
  FillRegionGrid();
  FillPresetGrid();
}

void TSettingsForm::PresetRowDropped(bool regions, int from, int to) {
  bool moved = false;
  if (regions) moved = MoveRegionRow(*pmgr_, from, to);
  else if (TPresetRegion* r = pmgr_->SelectedRegion()) moved = MovePresetRow(*r, from, to);
  FillRegionGrid();
  FillPresetGrid();
  if (moved && !regions) ngPresets->selectRow(to);
}

void TSettingsForm::ExportPresets() {
  const auto file = chooser_->ChooseSaveFile(this, "Export Presets", "eXtensible Markup Language|*.xml",
                                             Q(PresetExportFileName(now_())));
  if (!file) return;
  QFile out(*file);
  const std::string xml = PresetsToXML(*pmgr_);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(xml.data(), qint64(xml.size())) != qint64(xml.size()))
    ShowError(out.errorString().toStdString());
}

void TSettingsForm::ImportPresets() {
  const auto file = chooser_->ChooseOpenFile(this, "Import Presets", "eXtensible Markup Language|*.xml");
  if (!file) return;
  QFile in(*file);
  if (!in.open(QIODevice::ReadOnly)) {
    ShowError(in.errorString().toStdString());
    return;
  }
  const QByteArray bytes = in.readAll();
  const auto result =
      PresetsFromXML(*pmgr_, {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())});
  if (!result.ok) ShowError(result.error);
  FillRegionGrid();
  FillPresetGrid();
}

// ---- Antenna profiles ------------------------------------------------------

namespace {

ui::ChartWidget* FactorChart(QWidget* parent, const char* name, ui::ChartSeries*& series, ui::CursorTool*& cursor) {
  auto* c = new ui::ChartWidget(parent);
  c->setObjectName(name);
  SetupChartLike(c);
  c->bottomAxis().setMinMax(64, 108);
  c->bottomAxis().setIncrement(8);
  // Room above the plot for the cursor readout.
  c->setChartMargins(c->chartMargins() + QMargins(0, 20, 0, 0));
  series = &c->addSeries(ui::SeriesKind::FastLine, 1);
  series->setColor(Qt::red);
  cursor = &c->addCursor();
  cursor->setStyle(ui::CursorTool::Vertical);
  cursor->setPen(QPen(Qt::black, 1));
  cursor->setPosition(98, 0);
  c->setMinimumHeight(140);
  return c;
}

void ShowCurve(ui::ChartWidget& chart, ui::ChartSeries& s, const TAntenna& a) {
  s.clear();
  double lo = 1e9, hi = -1e9;
  for (const auto& p : ProfileCurve(a)) {
    s.addXY(p.mhz, p.db);
    lo = std::min(lo, p.db);
    hi = std::max(hi, p.db);
  }
  chart.leftAxis().setMinMax(std::floor(lo) - 2, std::ceil(hi) + 2);
  chart.invalidate();
}

}  // namespace

void TSettingsForm::BuildAntProfiles(QTabWidget* pc) {
  QWidget* page = AddPage(pc, "tabAntProfiles", "Antenna Profiles");
  auto* grid = new QGridLayout(page);
  lbProfiles = new QListWidget(page);
  lbProfiles->setObjectName("lbProfiles");
  lbProfiles->setMaximumWidth(220);
  grid->addWidget(lbProfiles, 0, 0);
  auto* lb = new QHBoxLayout;
  lb->addWidget(btnAddProfile = ImageButton(page, "btnAddProfile", "+", "Add Profile"));
  lb->addWidget(btnDelProfile = ImageButton(page, "btnDelProfile", "\u2715", "Delete Profile"));
  lb->addWidget(btnUpProfile = ImageButton(page, "btnUpProfile", "\u25B2", "Move Up"));
  lb->addWidget(btnDownProfile = ImageButton(page, "btnDownProfile", "\u25BC", "Move Down"));
  lb->addStretch(1);
  grid->addLayout(lb, 1, 0);

  grpProfile = Group(page, "Antenna Profile");
  grpProfile->setObjectName("grpProfile");
  auto* gl = new QGridLayout(grpProfile);
  gl->addWidget(new QLabel("Name", grpProfile), 0, 0);
  edProfileName = new QLineEdit(grpProfile);
  edProfileName->setObjectName("edProfileName");
  gl->addWidget(edProfileName, 0, 1, 1, 2);
  gl->addWidget(cbProfileType = Combo(grpProfile, "cbProfileType", {"Flat Factor", "Factor by Frequency"}), 1, 0, 1, 2);
  edFactor = DSpin(grpProfile, "edFactor", {-120, 120, 3}, " dB/m", 0.001);
  gl->addWidget(edFactor, 1, 2);
  ngFactor = Grid(grpProfile, "ngFactor", {"No", "Frequency", "Factor"}, {kIconDelete}, false);
  ngFactor->setColumnWidth(1, 90);
  ngFactor->setColumnWidth(2, 90);
  ngFactor->setFixedWidth(34 + 90 + 90 + 22 + 4);
  ngFactor->setItemDelegate(new FactorGridDelegate(ngFactor));
  gl->addWidget(ngFactor, 2, 0, 1, 3);
  auto* fb = new QHBoxLayout;
  fb->addWidget(btnAddFactor = Button(grpProfile, "btnAddFactor", "Add"));
  fb->addWidget(btnClearFactor = Button(grpProfile, "btnClearFactor", "Clear"));
  fb->addStretch(1);
  fb->addWidget(btnImportFactor = Button(grpProfile, "btnImportFactor", "Import"));
  fb->addWidget(btnExportFactor = Button(grpProfile, "btnExportFactor", "Export"));
  gl->addLayout(fb, 3, 0, 1, 4);
  chFactor = FactorChart(grpProfile, "chFactor", srFactor, ctFactorFreq);
  gl->addWidget(chFactor, 0, 3, 3, 1);
  gl->setColumnStretch(3, 1);
  grid->addWidget(grpProfile, 0, 1, 2, 1);
  grid->setColumnStretch(1, 1);

  connect(lbProfiles, &QListWidget::currentRowChanged, this, [this] {
    if (!popap) ShowProfile();
  });
  connect(btnAddProfile, &QToolButton::clicked, this, [this] {
    TAntenna* a = antMgr_->AddAntenna();
    popap = true;
    lbProfiles->addItem(Q(a->Name));
    lbProfiles->setCurrentRow(lbProfiles->count() - 1);
    popap = false;
    FillProfileLists();
  });
  connect(btnDelProfile, &QToolButton::clicked, this, [this] {
    TAntenna* a = SelectedProfile();
    if (!a || !AskYesNo("Are You Sure?\nFunctions linked to non-existent Antenna Profile will be suppressed "
                        "without notice!"))
      return;
    antMgr_->RemoveAntenna(a);
    FillProfileLists();
  });
  auto move = [this](bool up) {
    const int row = lbProfiles->currentRow();
    const int to = MoveProfile(*antMgr_, row, up);
    if (to == row) return;
    popap = true;
    lbProfiles->item(row)->setText(Q(antMgr_->GetAntenna(row)->Name));
    lbProfiles->item(to)->setText(Q(antMgr_->GetAntenna(to)->Name));
    lbProfiles->setCurrentRow(to);
    popap = false;
    FillProfileLists();
  };
  connect(btnUpProfile, &QToolButton::clicked, this, [move] { move(true); });
  connect(btnDownProfile, &QToolButton::clicked, this, [move] { move(false); });
  connect(edProfileName, &QLineEdit::textChanged, this, [this](const QString& t) {
    TAntenna* a = SelectedProfile();
    if (popap || !a) return;
    a->Name = t.toStdString();
    lbProfiles->currentItem()->setText(t);
  });
  connect(cbProfileType, &QComboBox::currentIndexChanged, this, [this](int i) {
    TAntenna* a = SelectedProfile();
    if (popap || !a) return;
    a->isFlat = i == 0;
    ShowProfile();
  });
  connect(edFactor, &QDoubleSpinBox::textChanged, this, [this] {
    TAntenna* a = SelectedProfile();
    if (popap || !a) return;
    if (auto v = ReadTypedNumber(edFactor->cleanText().toStdString(), DecimalSeparator()))
      a->FlatFactor = EditValue({-120, 120, 3}, *v);
    FillFactorPoints();
  });
  connect(ngFactor, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    TAntenna* a = SelectedProfile();
    if (popap || !a) return;
    TFactorPoint* p = a->GetFactorPoint(it->row());
    if (!p) return;
    const std::string text = it->text().toStdString();
    if (it->column() == 1) p->Freq = FactorCellFreq(text, DecimalSeparator());
    else if (it->column() == 2) p->Factor = FactorCellFactor(text, DecimalSeparator());
    a->SortPointsByFreq();
    QTimer::singleShot(0, this, [this] { FillFactorPoints(); });
  });
  connect(ngFactor, &QTableWidget::cellClicked, this, [this](int row, int column) {
    TAntenna* a = SelectedProfile();
    if (!a || ColumnTag(ngFactor, column) != kIconDelete) return;
    if (TFactorPoint* p = a->GetFactorPoint(row)) a->RemovePoint(p);
    FillFactorPoints();
  });
  connect(btnAddFactor, &QPushButton::clicked, this, [this] {
    if (TAntenna* a = SelectedProfile()) a->AddPoint(87000, 0);
    FillFactorPoints();
  });
  connect(btnClearFactor, &QPushButton::clicked, this, [this] {
    if (TAntenna* a = SelectedProfile()) a->Clear();
    FillFactorPoints();
  });
  connect(btnImportFactor, &QPushButton::clicked, this, [this] { ImportProfile(); });
  connect(btnExportFactor, &QPushButton::clicked, this, [this] { ExportProfile(); });
  connect(chFactor, &ui::ChartWidget::afterDraw, this,
          [this](QPainter& p, chart::ICanvas&) { DrawFactorReadout(p, false); });
  connect(ctFactorFreq, &ui::CursorTool::changed, this, [this] { chFactor->invalidate(); });
}

void TSettingsForm::BuildCalibration(QWidget* page, QGridLayout* grid) {
  QGroupBox* box = Group(page, "Antenna Calibration");
  box->setObjectName("grpCalibration");
  auto* l = new QGridLayout(box);
  l->addWidget(new QLabel("Antenna Profile", box), 0, 0);
  l->addWidget(cbProfile = Combo(box, "cbProfile", {"None"}), 0, 1);
  cbProfile->setMinimumWidth(160);
  l->addWidget(new QLabel("External Attenuator", box), 1, 0);
  l->addWidget(edExtAtt = DSpin(box, "edExtAtt", {-120, 120, 2}, " dB", 0.1), 1, 1);
  l->addWidget(new QLabel("Cable Loss", box), 2, 0);
  l->addWidget(edCableLoss = DSpin(box, "edCableLoss", {-120, 120, 2}, " dB", 0.1), 2, 1);
  chFactor1 = FactorChart(box, "chFactor1", srFactor1, ctFactorFreq1);
  chFactor1->setMinimumHeight(110);
  chFactor1->setVisible(false);
  l->addWidget(chFactor1, 0, 2, 4, 1);
  l->setColumnStretch(2, 1);
  l->setRowStretch(3, 1);
  grid->addWidget(box, 2, 1, 1, 2);

  connect(cbProfile, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (popap) return;
    const auto ids = CalibrationEntries(*antMgr_);
    calibrationID_ = i >= 0 && size_t(i) < ids.size() ? ids[size_t(i)] : 0;
    ShowProfile();
  });
  connect(edExtAtt, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (!populating_) extAtt_ = v;
  });
  connect(edCableLoss, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (!populating_) cableLoss_ = v;
  });
  connect(chFactor1, &ui::ChartWidget::afterDraw, this,
          [this](QPainter& p, chart::ICanvas&) { DrawFactorReadout(p, true); });
  connect(ctFactorFreq1, &ui::CursorTool::changed, this, [this] { chFactor1->invalidate(); });
}

TAntenna* TSettingsForm::SelectedProfile() const { return antMgr_->GetAntenna(lbProfiles->currentRow()); }

TAntenna* TSettingsForm::CalibrationProfile() const {
  return calibrationID_ > 0 ? antMgr_->GetAntennaByID(calibrationID_) : nullptr;
}

void TSettingsForm::FillProfileLists() {
  popap = true;
  const TAntenna* sel = SelectedProfile();
  const int32_t selID = sel ? sel->ID() : -1;
  lbProfiles->clear();
  for (int i = 0; i < antMgr_->Count(); ++i) lbProfiles->addItem(Q(antMgr_->GetAntenna(i)->Name));
  lbProfiles->setCurrentRow(ProfileRowAfterRefill(*antMgr_, selID));
  cbProfile->clear();
  cbProfile->addItem("None");
  for (int i = 0; i < antMgr_->Count(); ++i) cbProfile->addItem(Q(antMgr_->GetAntenna(i)->Name));
  const int cal = CalibrationIndex(*antMgr_, calibrationID_);
  cbProfile->setCurrentIndex(cal);
  if (cal == 0) calibrationID_ = 0;
  popap = false;
  ShowProfile();
}

void TSettingsForm::ShowProfile() {
  popap = true;
  TAntenna* a = SelectedProfile();
  ui::EnableControls(grpProfile, a != nullptr, false);
  const bool flat = !a || a->isFlat;
  edFactor->setVisible(flat);
  for (QWidget* w : std::initializer_list<QWidget*>{ngFactor, btnAddFactor, btnClearFactor}) w->setVisible(!flat);
  btnExportFactor->setEnabled(a && !a->isFlat);
  // Importing makes a new profile, so it needs none selected: with no
  // profiles at all it is the way to get the first one from a file.
  btnImportFactor->setEnabled(true);
  cbProfileType->setCurrentIndex(flat ? 0 : 1);
  edProfileName->setText(a ? Q(a->Name) : QString());
  edFactor->setValue(a ? a->FlatFactor : 0);
  popap = false;
  FillFactorPoints();
}

void TSettingsForm::FillFactorPoints() {
  const bool was = popap;
  popap = true;
  const TAntenna* a = SelectedProfile();
  srFactor->clear();
  ngFactor->setRowCount(0);
  if (a) {
    ShowCurve(*chFactor, *srFactor, *a);
    if (!a->isFlat) {
      ngFactor->setRowCount(a->PointCount());
      for (int i = 0; i < a->PointCount(); ++i) {
        const TFactorPoint* p = a->GetFactorPoint(i);
        ngFactor->setItem(i, 0, ReadOnly(QString::number(i + 1)));
        ngFactor->setItem(i, 1, new QTableWidgetItem(QString::asprintf("%.2f", p->Freq / 1000.0)));
        ngFactor->setItem(i, 2, new QTableWidgetItem(QString::asprintf("%.2f", p->Factor / 1000.0)));
        AddIconCells(ngFactor, i, 3, editImages_);
      }
    }
  }
  chFactor->invalidate();
  const TAntenna* cal = CalibrationProfile();
  chFactor1->setVisible(cal != nullptr);
  srFactor1->clear();
  if (cal) ShowCurve(*chFactor1, *srFactor1, *cal);
  popap = was;
}

void TSettingsForm::DrawFactorReadout(QPainter& painter, bool calibration) {
  const TAntenna* a = calibration ? CalibrationProfile() : SelectedProfile();
  if (!a) return;
  const double mhz = (calibration ? ctFactorFreq1 : ctFactorFreq)->xValue();
  const double db = a->isFlat ? a->FlatFactor
                              : std::trunc(a->CalcRFStrength(static_cast<int32_t>(mhz * 1000.0)) * 1000.0) / 1000.0;
  painter.save();
  painter.setPen(Qt::black);
  painter.drawText(QPoint(4, 12), Q(FactorReadout(mhz, db)));
  painter.restore();
}

void TSettingsForm::ImportProfile() {
  const auto file = chooser_->ChooseOpenFile(this, "Import Antenna Profile", "CSV-Comma Delimited|*.csv|");
  if (!file) return;
  const auto result = ImportAntennaCSVFile(*antMgr_, file->toStdString());
  if (!result.ok()) {
    ShowError(kIncompatibleFileFormat);
    return;
  }
  FillProfileLists();
  popap = true;
  for (int i = 0; i < antMgr_->Count(); ++i)
    if (antMgr_->GetAntenna(i) == result.antenna) lbProfiles->setCurrentRow(i);
  popap = false;
  ShowProfile();
}

void TSettingsForm::ExportProfile() {
  const TAntenna* a = SelectedProfile();
  if (!a) return;
  const auto file = chooser_->ChooseSaveFile(this, "Export Antenna Profile", "CSV-Comma Delimited|*.csv|",
                                             Q(a->Name + ".csv"));
  if (!file) return;
  const auto result = ExportAntennaCSVFile(*a, file->toStdString(), DecimalSeparator());
  if (!result.ok) ShowError(result.error);
}

void TSettingsForm::SetEditButtonImages(const ui::ImageList& list) {
  editImages_ = &list;
  FillRegionGrid();
  FillPresetGrid();
  FillFactorPoints();
}

}  // namespace zk::app
