// The settings dialog with its widgets: the base's page list and buttons,
// and TSettingsForm's pages driven through their controls, found by name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <deque>

#include "app/settings/settings_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/control_helpers.h"
#include "ui/dialogs/chooser.h"
#include "ui/display/multi_display.h"
#include "ui/image_list.h"
#include "ui/qcolor.h"

namespace zk::app {
namespace {

using ui::FormPtr;
using ui::makeFormPtr;

// The colour and file dialogs answered from a script.
class ScriptedChooser : public ui::IChooser {
 public:
  // Queued answers for ChooseColor, taken from the front; a nullopt entry stands for a cancelled
  // dialog.
  std::deque<std::optional<TColor>> colours;
  // Each initial colour the form opened the dialog with, in order, so a test can check what the
  // user would have seen first.
  std::vector<TColor> asked;
  // Once the script runs out, every further request is answered as cancelled.
  std::optional<TColor> ChooseColor(QWidget*, TColor initial) override {
    asked.push_back(initial);
    if (colours.empty()) return std::nullopt;
    auto c = colours.front();
    colours.pop_front();
    return c;
  }
  // File choices are always answered as cancelled or empty.
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override {
    return std::nullopt;
  }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString&,
                                                     const QString&) override {
    return std::nullopt;
  }
};

// Reads the widget's own disabled flag instead of isEnabled, which also turns false when a parent
// is disabled. This lets a test tell a control switched off by itself from one inside a disabled
// group.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_Disabled); }

// ---- The base --------------------------------------------------------------

class ProbeForm : public ui::TCustomSettingsForm<int> {
 public:
  // Builds one empty tab per caption and hides the tab at hiddenBefore when that index is zero or
  // more. With no captions no page control exists, which exercises the base without one.
  explicit ProbeForm(std::vector<QString> captions, int hiddenBefore = -1) {
    if (!captions.empty()) {
      pc = new QTabWidget(this);
      for (const auto& c : captions) pc->addTab(new QWidget, c);
      if (hiddenBefore >= 0) pc->setTabVisible(hiddenBefore, false);
      // The heir's own handler, which the base replaces.
      connect(pc, &QTabWidget::currentChanged, this, [this] { ++ownHandlerCalls; });
    }
    // The base enlarges this 400 x 300 area to make room for the page list and the button row.
    resize(400, 300);
  }
  // Records the page index for each Default click; the index is -1 when there is no page control.
  void DefaultSettings(int pageIndex) override { defaults.push_back(pageIndex); }
  QTabWidget* pc = nullptr;
  std::vector<int> defaults;
  int ownHandlerCalls = 0;
};

TEST(CustomSettingsForm, PageListButtonsAndDefault) {
  zk::test::qtApp();
  // Tab 1, "Output", starts hidden.
  auto f = makeFormPtr<ProbeForm>(std::vector<QString>{"General", "Output", "Logs"}, 1);
  QListWidget* list = f->PageList();
  ASSERT_EQ(list->count(), 2);  // the hidden page has no entry
  EXPECT_EQ(list->item(1)->text(), "Logs");
  // The captions are short here, so the list keeps a width of 120; the next test shows a wide
  // caption widening it.
  EXPECT_EQ(list->width(), 120);
  // The base adds the list width plus 6 across and the 25-pixel button row plus 3 down: 400 + 120
  // + 6 = 526 by 300 + 25 + 3 = 328.
  EXPECT_EQ(f->size(), QSize(400 + 120 + 6, 300 + 25 + 3));

  // The row reads OK, Default, Cancel from the left.
  f->show();
  // Each button is mapped to form coordinates, because the buttons may sit in different layouts.
  EXPECT_LT(f->OkButton()->mapTo(f.get(), QPoint()).x(), f->DefaultButton()->mapTo(f.get(), QPoint()).x());
  EXPECT_LT(f->DefaultButton()->mapTo(f.get(), QPoint()).x(),
            f->CancelButton()->mapTo(f.get(), QPoint()).x());
  EXPECT_EQ(f->OkButton()->height(), 25);
  EXPECT_EQ(f->DefaultButton()->width(), 85);

  // The tab moves the list; the list (mouse or keyboard) moves the tab.
  f->pc->setCurrentIndex(2);
  EXPECT_EQ(list->currentRow(), 1);
  list->setCurrentRow(0);
  EXPECT_EQ(f->pc->currentIndex(), 0);
  // Down from row 0 lands on row 1, which is tab 2, so the hidden tab is skipped.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(f->pc->currentIndex(), 2);
  list->setCurrentRow(-1);  // no entry selected: the page stays
  EXPECT_EQ(f->pc->currentIndex(), 2);

  f->SetPage(0);
  EXPECT_EQ(list->currentRow(), 0);
  // Default passes the current page to DefaultSettings. ownHandlerCalls staying 0 shows the base
  // disconnected the heir's own currentChanged handler.
  f->DefaultButton()->click();
  f->SetPage(2);
  f->DefaultButton()->click();
  EXPECT_EQ(f->defaults, (std::vector<int>{0, 2}));
  EXPECT_EQ(f->ownHandlerCalls, 0);

  // HidePage removes the list entry and hides the tab. For a tab that is already hidden and has no
  // entry, only the tab is touched.
  f->HidePage(2);
  EXPECT_EQ(list->count(), 1);
  EXPECT_FALSE(f->pc->isTabVisible(2));
  f->HidePage(1);  // no entry: only the tab
  EXPECT_EQ(list->count(), 1);

  // The base remembers the address of the last record populated and the last one collected.
  int v = 0;
  f->PopulateSettings(v);
  EXPECT_EQ(f->LastPopulated(), &v);
  EXPECT_EQ(f->LastCollected(), nullptr);
  f->CollectSettings(v);
  EXPECT_EQ(f->LastCollected(), &v);
  f->hide();
}

TEST(CustomSettingsForm, WidestCaptionAndNoPageControl) {
  zk::test::qtApp();
  const QString longCaption = "A page caption that is clearly wider than a hundred pixels";
  auto f = makeFormPtr<ProbeForm>(std::vector<QString>{"Short", longCaption});
  // The list is as wide as the widest caption's text advance plus 20.
  EXPECT_EQ(f->PageList()->width(), QFontMetrics(f->PageList()->font()).horizontalAdvance(longCaption) + 20);

  // Without a page control the list is empty and the buttons still exist. Default passes -1, and
  // SetPage on a missing page is ignored.
  auto bare = makeFormPtr<ProbeForm>(std::vector<QString>{});
  EXPECT_EQ(bare->PageControl(), nullptr);
  EXPECT_EQ(bare->PageList()->count(), 0);
  ASSERT_NE(bare->OkButton(), nullptr);
  bare->DefaultButton()->click();
  EXPECT_EQ(bare->defaults, std::vector<int>{-1});
  bare->SetPage(3);  // nothing to do, nothing breaks
}

// ---- The application dialog ----------------------------------------------

const std::vector<TOutputDevice> kDevices{{"Default device", 8000, 192000}, {"USB Audio", 44100, 48000}};

// Moves many fields on every page away from their defaults, so the round trip and the snapshots
// cover states other than the defaults.
TConfigData VariedRecord() {
  TConfigData c = kDefaultConfigData;
  c.APP_AutoStart = c.APP_MinimizeToTray = c.MAINT_DoBackup = c.MAINT_ArchLogs = c.APP_DenyPowerEvents = true;
  c.MAINT_DoClean = false;
  c.MAINT_CleanDays = 14;
  c.MAINT_ArchDays = 90;
  // 59 is ';' in ASCII, and the round trip shows it as the semicolon radio button.
  c.CSV_Delimiter = 59;
  c.DT_USEDEF = 0;
  c.DT_FMT.TH = 4;
  c.DT_FMT.TS = 0;
  c.DT_FMT.DM = 3;
  c.DT_FMT.DSEP = 3;
  c.DT_FMT.DO1 = 3;
  c.DT_FMT.DO3 = 1;
  c.DT_FMT.DT_ORDER = 0;
  c.DT_FMT.setOrderSeparator(" / ");
  c.AU_DEV_IDX = 1;
  c.AU_OUT_SR = 44100;
  c.AU_VOLUME = 35;
  c.APP_RDSMode = TRDSMode::modeRBDS;
  c.APP_MPXUnits = c.APP_PILOTUnits = TMPXUnit::mpxuPERC;
  c.GPS_SpeedUnits = 2;
  c.GPS_Coordinates = TGeoCoordNotation::gcnDecDeg;
  c.APP_LOUDNESS_UNITS = TLoudnessUnits::louduLUFS;
  c.RFStrengthMode = 1;
  // -200 selects the sp200odd button, as the round-trip test checks.
  c.TUNER_Space = -200;
  c.TUNER_Deemphasis = dmph50;
  c.TUNER_IFBandwidth = ifbw200;
  c.TUNER_SEEK_RSSI = 35;
  c.TUNER_SEEK_SNR = 12;
  c.TUNER_SEEK_WRAP = false;
  c.TUNER_ForcedMono = true;
  c.TUNER_LOUDNESS_PERIOD = 60;
  // -6.5 shows as "(1.0 Vp-p)" beside the edit.
  c.TUNER_MPX_INPUT_FEF = -6.5;
  // Frequencies are stored in kHz; 76000 shows as 76.0 in the MHz spin box.
  c.TUNER_FREQ_MIN = 76000;
  c.TUNER_FREQ_MAX = 95000;
  c.LOG_RDSRAW = 2;
  c.LOG_RDSEXT = 1;
  c.LOG_RDSEXTTIME = 15;
  c.LOG_RDSCHANGE = 1;
  c.LOG_RDSCHANGE1 = 0x3F0;
  c.SCH_BufferingTime = 4;
  c.SCH_LowLevelThreshold = 32.5;
  c.SCH_BS_START = 88500;
  c.SCH_BS_END = 99000;
  c.SCH_BS_STEP = 50;
  c.SCH_BS_FAST = 1;
  c.BS_OnStartup = false;
  c.BS_OnStartupStep = 20;
  c.BS_AutoOpenInfo = false;
  // Colours are stored as 0x00BBGGRR. For example, 0x000000C0 shows as red 0xC0, and 0x00FF8000 as
  // RGB (0x00, 0x80, 0xFF).
  c.GRAPH_Background = 0x00302010;
  c.GRAPH_AxisColor = 0x00FFFFFF;
  c.GRAPH_GridColor = 0x00505050;
  c.GRAPH_ToolsColor = 0x0000FFFF;
  c.GRAPH_SeriesColorA = 0x0000FF00;
  c.GRAPH_SeriesColorB = 0x00FF00FF;
  c.GRAPH_SeriesLineWidth = 3;
  c.GRAPH_ToolsLineWidth = 4;
  c.BLN_ActiveBGColor = 0x00FFC0C0;
  c.BLN_InactiveBorderColor = 0x00808000;
  c.DISPLAY_Background = 0x00201000;
  c.DISPLAY_Foreground = 0x00FFFF00;
  c.DISPLAY_Alert = 0x0000FF00;
  return c;
}

// Each test gets a fresh form with the scripted chooser, the two devices and a fixed clock, so the
// example texts can be predicted.
class SettingsForm : public ::testing::Test {
 protected:
  void SetUp() override {
    zk::test::qtApp();
    form = makeFormPtr<TSettingsForm>(nullptr, &chooser);
    // The first device covers 8000 - 192000 Hz and the second 44100 - 48000 Hz; lbOutSR shows the
    // range of the device selected.
    form->SetOutputDevices(kDevices);
    form->SetExampleClock([] { return EncodeDateTime(2026, 3, 7, 9, 5, 3); });
  }
  // Finds a control by object name. A missing name fails the test without stopping it and returns
  // null.
  template <typename T>
  T* w(const char* name) {
    T* found = form->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Takes the base by value, so the caller's record stays as it was, and any field the form does
  // not write keeps the base's value.
  TConfigData Collected(TConfigData base) {
    form->CollectSettings(base);
    return base;
  }
  ScriptedChooser chooser;
  FormPtr<TSettingsForm> form;
};

TEST_F(SettingsForm, PagesAndControlNames) {
  EXPECT_EQ(form->windowTitle(), "Settings");
  QTabWidget* pc = w<QTabWidget>("pcSettings");
  ASSERT_EQ(pc->count(), kSettingsPageCount);
  const char* pages[] = {"tabGeneral",  "tabCommonVisuals", "tabSigApp", "tabUnitsModes",
                         "tabBandScan", "tabAntProfiles",   "tabTuner",  "tabPresets",
                         "tabOutput",   "tabLogs",          "tabDT",     "tabScheduler"};
  // The page order is fixed, and the sp* constants index into it.
  for (int i = 0; i < kSettingsPageCount; ++i) EXPECT_EQ(pc->widget(i)->objectName(), pages[i]);
  EXPECT_EQ(pc->tabText(spDateTime), "Date / Time");
  EXPECT_EQ(form->PageList()->count(), kSettingsPageCount);
  for (const char* name :
       {"cbSoftAutoStart", "edCleanDays",  "rbCSVComma",  "cbSoundDev",     "lbOutSR",       "tbVolume",
        "cbSaveRAWLog",    "cbAF",         "edTunerMin",  "sp200odd",       "edMPXInRef",    "lbMPXInRefVPP",
        "sbBackground",    "sbDisplAlert", "edLineWidth", "rbLoudnessLUFS", "cbBSStartStep", "edSchFrom",
        "btnSchFullRange", "cbFastBS",     "edDTSep",     "cbDateOrd3",     "rbOrderTD"})
    EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
  // The language combo is disabled on its own, not through a parent.
  EXPECT_FALSE(OwnEnabled(w<QComboBox>("cbLanguages")));
  // The start-up options group names this system's desktop, not another's.
  QStringList groups;
  for (const QGroupBox* g : w<QWidget>("tabGeneral")->findChildren<QGroupBox*>()) groups << g->title();
  EXPECT_TRUE(groups.contains("Desktop Integration")) << groups.join(", ").toStdString();
  EXPECT_FALSE(groups.join(" ").contains("Windows")) << groups.join(", ").toStdString();

  // A page button that names a picture of the shared list shows it.
  ui::ImageList list(8, 8);
  // addMasked returns 0, the index of the first picture in the list.
  QImage strip(32, 8, QImage::Format_RGB32);
  strip.fill(Qt::blue);
  ASSERT_EQ(list.addMasked(strip, QColor()), 0);
  auto* full = w<QToolButton>("btnSchFullRange");
  // Only buttons that carry the image-index property get an icon; sbGrid has none.
  full->setProperty(ui::kImageIndexProperty, 0);
  form->SetupPageButtonImages(list);
  EXPECT_FALSE(full->icon().isNull());
  EXPECT_TRUE(w<QToolButton>("sbGrid")->property(ui::kImageIndexProperty).isNull());
}

TEST_F(SettingsForm, PopulatedThenCollectedKeepsTheRecord) {
  for (const TConfigData& c : {kDefaultConfigData, VariedRecord()}) {
    // PopulateSettings takes a non-const reference, hence the cast. Each record, populated and
    // then collected onto itself, must encode to the same bytes.
    form->PopulateSettings(const_cast<TConfigData&>(c));
    EXPECT_EQ(EncodeConfigData(Collected(c)), EncodeConfigData(c));
  }
  // What the widgets show for the varied record.
  EXPECT_EQ(w<QLabel>("lbOutSR")->text(), "44100 - 48000 Hz");
  EXPECT_EQ(w<QLabel>("lbVolume")->text(), "35 %");
  EXPECT_TRUE(w<QRadioButton>("rbCSVSemicolon")->isChecked());
  EXPECT_TRUE(w<QRadioButton>("sp200odd")->isChecked());
  EXPECT_DOUBLE_EQ(w<QDoubleSpinBox>("edTunerMin")->value(), 76.0);
  EXPECT_EQ(w<QLabel>("lbMPXInRefVPP")->text(), "(1.0 Vp-p)");
  EXPECT_EQ(w<QComboBox>("cbBSStartStep")->currentText(), "20 kHz");
  EXPECT_EQ(ui::ButtonColor(w<QToolButton>("sbSeriesA")), QColor(0, 255, 0));

  // Without devices the rate shows clamped and goes back unchanged.
  auto bare = makeFormPtr<TSettingsForm>(nullptr, &chooser);
  TConfigData c = VariedRecord();
  bare->PopulateSettings(c);
  EXPECT_EQ(bare->findChild<QSpinBox*>("edOutSR")->value(), 48);
  EXPECT_EQ(bare->findChild<QLabel*>("lbOutSR")->text(), "");
  TConfigData out = c;
  bare->CollectSettings(out);
  EXPECT_EQ(EncodeConfigData(out), EncodeConfigData(c));
}

TEST_F(SettingsForm, EditsThroughTheControls) {
  TConfigData c = kDefaultConfigData;
  // A device index of -1 selects the first entry.
  c.AU_DEV_IDX = -1;
  form->PopulateSettings(c);
  EXPECT_EQ(w<QComboBox>("cbSoundDev")->currentIndex(), 0);
  EXPECT_EQ(w<QLabel>("lbOutSR")->text(), "8000 - 192000 Hz");

  // Both ranges are typed reversed. On collect the tuner limits are swapped into order (88000 and
  // 105000), while the scheduler range is kept as typed.
  w<QDoubleSpinBox>("edTunerMin")->setValue(105.00);
  w<QDoubleSpinBox>("edTunerMax")->setValue(88.00);
  w<QDoubleSpinBox>("edSchFrom")->setValue(100.00);
  w<QDoubleSpinBox>("edSchTo")->setValue(90.00);
  TConfigData out = Collected(c);
  EXPECT_EQ(out.TUNER_FREQ_MIN, 88000);
  EXPECT_EQ(out.TUNER_FREQ_MAX, 105000);
  EXPECT_EQ(out.SCH_BS_START, 100000);
  EXPECT_EQ(out.SCH_BS_END, 90000);
  // Full range copies the tuner limits into the scheduler range.
  w<QToolButton>("btnSchFullRange")->click();
  out = Collected(c);
  EXPECT_EQ(out.SCH_BS_START, 88000);
  EXPECT_EQ(out.SCH_BS_END, 105000);

  // Typed as a user would: 64.10 MHz is stored as 64100 kHz.
  auto* minEdit = w<QDoubleSpinBox>("edTunerMin");
  minEdit->selectAll();
  QTest::keyClicks(minEdit, "64.10");
  QTest::keyClick(minEdit, Qt::Key_Enter);
  EXPECT_EQ(minEdit->text(), "64.10 MHz");
  EXPECT_EQ(Collected(c).TUNER_FREQ_MIN, 64100);

  // The Vp-p label follows the value: 4.0 gives 3.5, -10 gives 0.7 and -6.5 gives 1.0. -10 is the
  // lower bound, so -25 is held at -10.
  auto* ref = w<QDoubleSpinBox>("edMPXInRef");
  ref->setValue(4.0);
  EXPECT_EQ(w<QLabel>("lbMPXInRefVPP")->text(), "(3.5 Vp-p)");
  ref->setValue(-10.0);
  EXPECT_EQ(w<QLabel>("lbMPXInRefVPP")->text(), "(0.7 Vp-p)");
  ref->setValue(-25.0);  // kept inside the range
  EXPECT_EQ(Collected(c).TUNER_MPX_INPUT_FEF, -10.0);

  // Another device: its range, the rate kept inside it.
  w<QSpinBox>("edOutSR")->setValue(96000);
  w<QComboBox>("cbSoundDev")->setCurrentIndex(1);
  EXPECT_EQ(w<QLabel>("lbOutSR")->text(), "44100 - 48000 Hz");
  out = Collected(c);
  EXPECT_EQ(out.AU_DEV_IDX, 1);
  EXPECT_EQ(out.AU_OUT_SR, 48000);
  w<QSlider>("tbVolume")->setValue(70);
  EXPECT_EQ(w<QLabel>("lbVolume")->text(), "70 %");

  // The separator edit takes five characters.
  auto* sep = w<QLineEdit>("edDTSep");
  // The edit accepts at most five characters; the rest of the typed text is dropped.
  sep->clear();
  QTest::keyClicks(sep, "abcdefgh");
  EXPECT_EQ(sep->text(), "abcde");
  EXPECT_EQ(Collected(c).DT_FMT.orderSeparator(), "abcde");

  // Each of these controls writes its own field: cbAF and cbSaveACRDLog set bits or values in the
  // log fields, rbSpeedKnot writes speed unit 0, and sp50 writes a spacing of 50.
  w<QCheckBox>("cbAF")->setChecked(false);
  w<QCheckBox>("cbSaveACRDLog")->setChecked(true);
  w<QRadioButton>("rbSpeedKnot")->setChecked(true);
  w<QRadioButton>("sp50")->setChecked(true);
  out = Collected(c);
  EXPECT_EQ(out.LOG_RDSCHANGE1, 0x3FFu);
  EXPECT_EQ(out.LOG_RDSRAW, 2u);
  EXPECT_EQ(out.GPS_SpeedUnits, 0);
  EXPECT_EQ(out.TUNER_Space, 50);
}

TEST_F(SettingsForm, DateTimePage) {
  TConfigData c = kDefaultConfigData;
  form->PopulateSettings(c);
  auto* ex = w<QLineEdit>("edExDateTime");
  // The default format puts the time first and writes the date with dashes.
  EXPECT_EQ(ex->text(), "09:05:03, 07-03-2026");  // the default format at the fixed moment
  EXPECT_EQ(w<QLineEdit>("edExTime")->text(), "09:05:03");
  EXPECT_EQ(w<QLineEdit>("edExDate")->text(), "07-03-2026");

  // The order buttons put the date first, and seconds index 0 leaves the seconds out.
  w<QRadioButton>("rbOrderDT")->setChecked(true);
  EXPECT_EQ(ex->text(), "07-03-2026, 09:05:03");
  w<QComboBox>("cbSeconds")->setCurrentIndex(0);
  EXPECT_EQ(w<QLineEdit>("edExTime")->text(), "09:05");

  // The system choice disables the custom controls themselves while their groups stay enabled. The
  // example then comes from DateTimeExamples of the page's format, and DT_USEDEF collects as 1.
  w<QRadioButton>("rbDTSystem")->click();
  for (const char* name : {"cbHours", "cbTimeSep", "cbDay", "cbDateOrd3", "edDTSep", "rbOrderTD"})
    EXPECT_FALSE(OwnEnabled(w<QWidget>(name))) << name;
  EXPECT_TRUE(OwnEnabled(w<QGroupBox>("grpTime")));
  EXPECT_TRUE(OwnEnabled(w<QGroupBox>("grpDate")));
  EXPECT_EQ(ex->text(),
            QString::fromStdString(
                DateTimeExamples(form->Pages().dateTime, EncodeDateTime(2026, 3, 7, 9, 5, 3)).dateTime));
  EXPECT_EQ(Collected(c).DT_USEDEF, 1);
  w<QRadioButton>("rbDTCustom")->click();
  EXPECT_TRUE(OwnEnabled(w<QWidget>("cbHours")));

  // Populating a record with the system choice disables them too.
  c.DT_USEDEF = 1;
  form->PopulateSettings(c);
  EXPECT_FALSE(OwnEnabled(w<QWidget>("cbMonth")));
}

TEST_F(SettingsForm, DefaultRestoresOnePageAndCancelKeepsTheRecord) {
  const TConfigData stored = VariedRecord();
  TConfigData record = stored;
  form->PopulateSettings(record);
  // The user edits two pages, then asks for the General defaults.
  w<QSpinBox>("edCleanDays")->setValue(20);
  w<QComboBox>("cbHours")->setCurrentIndex(1);
  w<QSpinBox>("edSeekSNR")->setValue(40);
  form->SetPage(spGeneral);
  form->DefaultButton()->click();

  // The expected record is the stored one with the General defaults applied, plus the two edits on
  // other pages; cbHours index 1 collects as TH 1.
  TConfigData expected = stored;
  RestorePageDefaults(spGeneral, kDefaultConfigData, expected);
  expected.DT_FMT.TH = 1;
  expected.TUNER_SEEK_SNR = 40;
  EXPECT_EQ(EncodeConfigData(Collected(stored)), EncodeConfigData(expected));
  EXPECT_EQ(w<QSpinBox>("edCleanDays")->value(), kDefaultConfigData.MAINT_CleanDays);
  EXPECT_EQ(w<QComboBox>("cbHours")->currentIndex(), 1);

  // More defaults on other pages, then Cancel: the record never changed.
  for (int page :
       {spTuner, spLogs, spDateTime, spScheduler, spOutput, spUnitsModes, spBandScan, spCommonVisuals}) {
    form->SetPage(page);
    form->DefaultButton()->click();
  }
  // Cancel rejects the dialog. The populated record stays untouched because the form writes only
  // in CollectSettings.
  form->CancelButton()->click();
  EXPECT_EQ(form->result(), QDialog::Rejected);
  EXPECT_EQ(EncodeConfigData(record), EncodeConfigData(stored));
  // Every page now shows the defaults.
  EXPECT_EQ(Collected(stored).TUNER_FREQ_MIN, kDefaultConfigData.TUNER_FREQ_MIN);
  EXPECT_EQ(Collected(stored).LOG_RDSCHANGE1, kDefaultConfigData.LOG_RDSCHANGE1);
}

TEST_F(SettingsForm, CommonVisualsColoursAndDefault) {
  TConfigData c = VariedRecord();
  form->PopulateSettings(c);
  auto* bg = w<QToolButton>("sbDisplBG");

  // Cancelled: nothing changes, the samples are drawn again from the page.
  form->ActiveDisplay().SetBG(0x00123456);
  chooser.colours = {std::nullopt};
  bg->click();
  ASSERT_EQ(chooser.asked.size(), 1u);
  // The chooser opened with the page's current colour.
  EXPECT_EQ(chooser.asked[0], c.DISPLAY_Background);
  EXPECT_EQ(form->ActiveDisplay().BG(), c.DISPLAY_Background);
  EXPECT_EQ(Collected(c).DISPLAY_Background, c.DISPLAY_Background);

  // Chosen: the button, the previews and the record follow.
  chooser.colours = {TColor{0x000000C0}};
  bg->click();
  EXPECT_EQ(ui::ButtonColor(bg), QColor(0xC0, 0, 0));
  EXPECT_EQ(form->ActiveDisplay().BG(), 0x000000C0u);
  EXPECT_EQ(Collected(c).DISPLAY_Background, 0x000000C0u);
  chooser.colours = {TColor{0x00FF8000}};
  w<QToolButton>("sbSeriesB")->click();
  // The width is held inside 1 ... 5.
  w<QSpinBox>("edLineWidth")->setValue(9);  // kept inside 1 ... 5
  EXPECT_EQ(Collected(c).GRAPH_SeriesLineWidth, 5);
  EXPECT_EQ(form->SampleChart().series(1).color(), QColor(0x00, 0x80, 0xFF));
  EXPECT_EQ(form->SampleChart().series(0).pen().width(), 5);
  form->SetPage(spCommonVisuals);
  zk::test::saveSnapshot(*form, "settings", "common_visuals_colour_changed");

  // Default: all seventeen fields, and the samples show them.
  form->DefaultButton()->click();
  const TConfigData out = Collected(c);
  for (const auto& col : CommonColours())
    EXPECT_EQ(out.*(col.field), kDefaultConfigData.*(col.field)) << col.button;
  EXPECT_EQ(out.GRAPH_SeriesLineWidth, kDefaultConfigData.GRAPH_SeriesLineWidth);
  EXPECT_EQ(out.GRAPH_ToolsLineWidth, kDefaultConfigData.GRAPH_ToolsLineWidth);
  EXPECT_EQ(form->ActiveDisplay().BG(), kDefaultConfigData.DISPLAY_Background);
  EXPECT_EQ(form->ActiveDisplay().FG(), kDefaultConfigData.DISPLAY_Foreground);
  EXPECT_EQ(form->InactiveDisplay().GetColor(0), kDefaultConfigData.DISPLAY_Alert);
  EXPECT_EQ(form->SampleChart().series(0).color(), ui::ToQColor(kDefaultConfigData.GRAPH_SeriesColorA));
  EXPECT_EQ(form->SampleChart().backgroundColor(), ui::ToQColor(kDefaultConfigData.GRAPH_Background));
  EXPECT_EQ(form->SampleCursor().pen().width(), kDefaultConfigData.GRAPH_ToolsLineWidth);
  EXPECT_EQ(ui::ButtonColor(w<QToolButton>("sbSeriesB")),
            ui::ToQColor(kDefaultConfigData.GRAPH_SeriesColorB));
  // The system colour of the background stays a system colour.
  EXPECT_EQ(out.GRAPH_Background, kDefaultConfigData.GRAPH_Background);
  EXPECT_EQ(w<QSpinBox>("edCursorWidth")->value(), 2);
  // Everything else the user had.
  EXPECT_EQ(out.TUNER_FREQ_MIN, c.TUNER_FREQ_MIN);
}

// Where the label boxes of the sample chart's cursor lie: the mean column
// of the pixels in a box's fill colour against the cursor's column.
TEST_F(SettingsForm, CursorLabelsSideOfTheCursor) {
  TConfigData c = kDefaultConfigData;
  form->PopulateSettings(c);
  form->SetPage(spCommonVisuals);
  ui::ChartWidget& chart = form->SampleChart();
  // The axis runs from 0 to 24, with the cursor at the middle, 12.
  EXPECT_EQ(chart.bottomAxis().minimum(), 0);
  EXPECT_EQ(chart.bottomAxis().maximum(), 24);
  EXPECT_EQ(form->SampleCursor().xValue(), 12);
  (void)form->grab();  // lays the dialog out
  // Averages the x of every pixel that exactly matches the fill. It needs more than 20 matches,
  // otherwise it returns -1, so a few stray pixels cannot pass for a box.
  auto meanColumn = [](const QImage& img, QColor fill) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == fill) sum += x, ++n;
    return n > 20 ? sum / n : -1.0;
  };
  const QColor active = ui::ToQColor(c.BLN_ActiveBGColor), inactive = ui::ToQColor(c.BLN_InactiveBGColor);
  // A cursor right of the middle puts both label boxes to its left. At the middle or left of it,
  // the boxes go to its right, so 12 counts as the left half.
  for (double x : {6.0, 12.0, 18.0}) {
    form->SampleCursor().setPosition(x, 0);
    chart.replotNow();
    const QImage img = chart.grab().toImage();
    const int cursorPx = chart.bottomAxis().calcPosValue(x);
    const double a = meanColumn(img, active), b = meanColumn(img, inactive);
    ASSERT_GE(a, 0) << x;
    ASSERT_GE(b, 0) << x;
    if (x > 12) {
      EXPECT_LT(a, cursorPx) << x;
      EXPECT_LT(b, cursorPx) << x;
    } else {
      EXPECT_GT(a, cursorPx) << x;
      EXPECT_GT(b, cursorPx) << x;
    }
  }
  zk::test::saveSnapshot(chart, "settings", "common_visuals_chart_cursor_right");
}

TEST_F(SettingsForm, WorkingCopiesAndDefaultOfTheManagers) {
  TPresetManager live;
  TPresetRegion* r = live.AddRegion(1, 0, "Home");
  live.AddPreset(5, 0, "One", 99500, r);
  TAntennaManager liveAnt;
  liveAnt.AddAntenna();
  TVisualValueList meters = CopyDefaultVisualValues();
  TConfigData c = kDefaultConfigData;
  c.PresetManager = &live;
  c.AntennaManager = &liveAnt;
  c.VisualValues = &meters;
  // These pointers are what Default on the Presets and Antenna Profiles pages reads from.
  form->CurrentPresetManager = &live;
  form->CurrentAntennaManager = &liveAnt;
  form->PopulateSettings(c);
  // PopulateSettings gives the form working copies that hold the live content.
  EXPECT_EQ(form->PMGR().RegionCount(), 1);
  EXPECT_NE(form->PMGR().FindPresetByID(5), nullptr);
  EXPECT_EQ(form->AntMgr().Count(), 1);
  EXPECT_EQ(form->VisualValues().size(), meters.size());

  // Edits on the working copy; Default brings back the live presets.
  form->PMGR().Clear();
  form->AntMgr().Clear();
  form->SetPage(spPresets);
  form->DefaultButton()->click();
  EXPECT_NE(form->PMGR().FindPresetByID(5), nullptr);
  EXPECT_EQ(form->AntMgr().Count(), 0);
  form->SetPage(spAntProfiles);
  form->DefaultButton()->click();
  EXPECT_EQ(form->AntMgr().Count(), 1);
  form->VisualValues().clear();
  form->SetPage(spSigApp);
  form->DefaultButton()->click();
  EXPECT_EQ(form->VisualValues().size(), CopyDefaultVisualValues().size());
  // The live managers were only read.
  EXPECT_EQ(live.RegionCount(), 1);  // the live objects were only read
}

TEST_F(SettingsForm, Snapshots) {
  // Nine pages are captured for the default record and for the varied record.
  const std::array<std::pair<int, const char*>, 9> pages{{{spGeneral, "general"},
                                                          {spCommonVisuals, "common_visuals"},
                                                          {spUnitsModes, "units_modes"},
                                                          {spBandScan, "bandscan"},
                                                          {spTuner, "tuner"},
                                                          {spOutput, "output"},
                                                          {spLogs, "logs"},
                                                          {spDateTime, "date_time"},
                                                          {spScheduler, "scheduler"}}};
  TConfigData def = kDefaultConfigData;
  TConfigData varied = VariedRecord();
  for (auto [record, suffix] : {std::pair{&def, "default"}, std::pair{&varied, "varied"}}) {
    form->PopulateSettings(*record);
    for (auto [page, name] : pages) {
      form->SetPage(page);
      // Each snapshot must come back with a non-empty file name.
      const auto file = zk::test::saveSnapshot(*form, "settings", std::string(name) + "_" + suffix);
      EXPECT_FALSE(file.empty()) << name;
    }
  }
}

}  // namespace
}  // namespace zk::app
