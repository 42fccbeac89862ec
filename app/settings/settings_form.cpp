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
#include <algorithm>
#include <cmath>

#include "data/chart/chart_ops.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/control_walk.h"
#include "ui/controls/control_helpers.h"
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
  setWindowTitle("Settings");
  setObjectName("SettingsForm");
  pcSettings = new QTabWidget(this);
  pcSettings->setObjectName("pcSettings");
  BuildGeneral(pcSettings);
  BuildCommonVisuals(pcSettings);
  AddPage(pcSettings, "tabSigApp", "Signal Appearance");
  BuildUnitsModes(pcSettings);
  BuildBandScan(pcSettings);
  AddPage(pcSettings, "tabAntProfiles", "Antenna Profiles");
  BuildTuner(pcSettings);
  AddPage(pcSettings, "tabPresets", "Presets");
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
  wl->addWidget(cbSoftAutoStart = Check(win, "cbSoftAutoStart", "Start Software when Windows Starts"));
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
  gl->addWidget(new QLabel("* could be overrided", graphs), row++, 0, 1, 2);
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
  ShowPages();
}

void TSettingsForm::CollectInto(TConfigData& c) const { CollectPages(pages_, c); }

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
