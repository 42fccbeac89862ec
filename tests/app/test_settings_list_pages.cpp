// The settings dialog's list pages through their controls: meter
// definitions and marks, preset regions and presets (with the XML exchange
// and the merge on OK), antenna profiles and the calibration choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>

#include "app/core/settings_lists.h"
#include "app/settings/settings_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/view_faults.h"
#include "support/temp_dir.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/led_matrix.h"
#include "ui/dialogs/chooser.h"

namespace zk::app {
namespace {

using ui::FormPtr;
using ui::makeFormPtr;

// File dialogs answered from a script; colours cancelled.
class ListPagesChooser : public ui::IChooser {
 public:
  // Queue of paths that the open and save dialogs hand out in order, one per call. When it runs
  // dry, every dialog answers as if cancelled.
  std::deque<QString> files;
  // Every name the save dialog is offered is kept here, even when the save is then cancelled, so a
  // test can check the proposed name.
  std::vector<QString> proposed;
  // Colour picking always cancels, so no test changes a colour through a dialog.
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return std::nullopt; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override { return next(); }
  // The multi-file dialog takes one entry from the queue and returns it alone, or an empty list
  // when none is left.
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override {
    const auto f = next();
    return f ? QStringList{*f} : QStringList{};
  }
  // Records the proposed name before taking a path, so the name is kept even on a cancel. A chosen
  // path comes back with filter index 0.
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString&,
                                                     const QString& name) override {
    proposed.push_back(name);
    const auto f = next();
    if (!f) return std::nullopt;
    return ui::TSaveChoice{*f, 0};
  }

 private:
  // Pops the front path. An empty queue gives nullopt, which the callers above turn into a
  // cancelled dialog.
  std::optional<QString> next() {
    if (files.empty()) return std::nullopt;
    QString f = files.front();
    files.pop_front();
    return f;
  }
};

// A definition with the given id and DBID, three marks.
TVisualValueB ListPagesMeter(int32_t id, int32_t dbid, int32_t pos, const char16_t* name) {
  // Marks at 0, 40 and 80 on a 0..100 range with step 10. The tests count on these three marks and
  // on the 40 entry being shown as "40.0 dBuV".
  TVisualValueB v;
  v.ID = id;
  v.DBID = dbid;
  v.SubPos = pos;
  // Visible and LedVisible both at 1 make each meter start enabled; the fixture turns the second
  // one off.
  v.Visible = v.LedVisible = 1;
  v.Name = VisualText(name);
  v.Units = VisualText(u"dBuV");
  v.MinValue = 0;
  v.MaxValue = 100;
  v.ScaleStep = 10;
  v.MarkCount = 3;
  v.ValMark[0] = 0;
  v.ValMark[1] = 40;
  v.ValMark[2] = 80;
  v.ColMark[0] = 0x00FF00;
  v.ColMark[1] = 0x00FFFF;
  v.ColMark[2] = 0x0000FF;
  v.LineWidth = 2;
  v.Color = 0x0000FF;
  return v;
}

// Each test gets a freshly populated dialog built from three meters, two preset regions (seven
// presets in Home, one in Trip) and two antenna profiles. The record objects stay in the fixture,
// so tests can check that Cancel leaves them alone and that OK merges into them.
class ListPagesForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application must exist before any widget is made.
    zk::test::qtApp();
    form = makeFormPtr<TSettingsForm>(nullptr, &chooser);
    // Messages, errors and yes/no questions go into vectors instead of modal boxes. AskYesNo
    // records its question and answers with answerYes, so a test can refuse and then accept.
    form->ShowMessage = [this](const std::string& m) { messages.push_back(m); };
    form->ShowError = [this](const std::string& m) { errors.push_back(m); };
    form->AskYesNo = [this](const std::string& m) {
      messages.push_back(m);
      return answerYes;
    };
    // A fixed random source of 0.5 makes the sample meter's animation repeatable;
    // SampleMeterAnimation expects 50, midway on 0..100.
    form->SetRandomSource([] { return 0.5; });
    meters = {ListPagesMeter(100, 7, 0, u"RF Level"), ListPagesMeter(101, 8, 1, u"Multipath"),
              ListPagesMeter(102, 9, 2, u"SNR")};
    // The second meter is the disabled signal that EnabledUpDownAndTypedValues selects; its
    // SigVisible stays 1.
    meters[1].Visible = 0;
    meters[1].SigVisible = 1;
    TPresetRegion* home = presets.AddRegion(1, 0, "Home");
    // Presets 10..16 at 87500 + 1000*i, i.e. 87.5 to 93.5 MHz, so preset 16 sits at 93500, which
    // the import test reads back as P6.
    for (int i = 0; i < 7; ++i)
      presets.AddPreset(10 + i, i, "P" + std::to_string(i), 87500 + 1000 * i, home);
    TPresetRegion* trip = presets.AddRegion(2, 1, "Trip");
    presets.AddPreset(30, 0, "T", 99000, trip);
    // Home is selected, so the preset grid opens with its seven rows.
    presets.SetSelectedRegion(home);
    TAntenna* a = antennas.AddAntenna();
    a->Name = "Dipole";
    a->FlatFactor = 4.5;
    TAntenna* b = antennas.AddAntenna();
    b->Name = "Yagi";
    // Yagi is switched off flat and gets three frequency points. Dipole only has its flat factor
    // set.
    b->isFlat = false;
    b->AddPoint(88000, 12000);
    b->AddPoint(98000, 9500);
    b->AddPoint(106000, 14000);
    cfg = kDefaultConfigData;
    cfg.VisualValues = &meters;
    cfg.PresetManager = &presets;
    cfg.AntennaManager = &antennas;
    // Yagi is the record's calibration profile, which ProfileImportAndCalibration expects as the
    // combo's first text.
    cfg.CurrentAntennaProfileID = b->ID();
    cfg.ExternalAttenuator = 6;
    cfg.CableLoss = 1.5;
    // The dialog also gets the record's managers; the tests check that edits reach them only
    // through CollectSettings.
    form->CurrentPresetManager = &presets;
    form->CurrentAntennaManager = &antennas;
    // Fills every page from cfg. Tests that change cfg afterwards call it again.
    form->PopulateSettings(cfg);
  }
  template <typename T>
  T* w(const char* name) {
    // A missing name fails the test, and the message carries that name.
    T* found = form->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Goes through QAbstractButton so push buttons and tool buttons are clicked alike.
  void click(const char* name) { w<QAbstractButton>(name)->click(); }
  // A click on a grid cell as the view reports it.
  void cellClick(QTableWidget* g, int row, int col) { emit g->cellClicked(row, col); }
  // A region's preset IDs in their order, for comparing reorders.
  std::vector<int32_t> presetIDs(const TPresetRegion* r) {
    std::vector<int32_t> ids;
    for (int i = 0; i < r->PresetCount(); ++i) ids.push_back(r->GetPreset(i)->ID);
    return ids;
  }

  // Declared before form, so the chooser the form points to is destroyed after it.
  ListPagesChooser chooser;
  FormPtr<TSettingsForm> form;
  TVisualValueList meters;
  TPresetManager presets;
  TAntennaManager antennas;
  TConfigData cfg;
  std::vector<std::string> messages, errors;
  // What AskYesNo answers; tests set it to false to refuse a prompt.
  bool answerYes = true;
};

// ---- Signal Appearance -----------------------------------------------------

TEST_F(ListPagesForm, MarksAddDeleteAndTheLimit) {
  // The mark list shows the first meter's marks with one decimal and its units.
  auto* list = w<QListWidget>("lbSigThr");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(1)->text(), "40.0 dBuV");
  list->setCurrentRow(1);
  // Deleting the middle mark (40) closes the gap: 0 and 80 move to slots 0 and 1.
  click("btnSigDelThr");
  // A reference into the dialog's working copy, so it follows every later edit without another
  // lookup.
  const TVisualValueB& v = form->VisualValues()[0];
  ASSERT_EQ(v.MarkCount, 2);
  EXPECT_EQ(v.ValMark[0], 0);
  EXPECT_EQ(v.ValMark[1], 80);
  EXPECT_EQ(list->count(), 2);
  // Thirty adds take the count from 2 to the limit of 32 without any message.
  for (int i = 2; i < 32; ++i) click("btnSigAddThr");
  EXPECT_EQ(v.MarkCount, 32);
  EXPECT_TRUE(messages.empty());
  // The 33rd add is refused with one message. Count, list length and the selection on the last
  // mark (index 31) stay as they were.
  click("btnSigAddThr");
  EXPECT_EQ(v.MarkCount, 32);
  EXPECT_EQ(messages, std::vector<std::string>{"Maximum Allowed Thresholds is 32"});
  EXPECT_EQ(list->count(), 32);
  EXPECT_EQ(list->currentRow(), 31);
  // The sample meter carries one colour per mark.
  EXPECT_EQ(form->SampleMeter().Colors().size(), 32u);
  // A typed value goes to the selected mark.
  w<QDoubleSpinBox>("edSigThrVal")->setValue(55.5);
  EXPECT_EQ(v.ValMark[31], 55.5);
  EXPECT_EQ(list->item(31)->text(), "55.5 dBuV");
}

TEST_F(ListPagesForm, EnabledUpDownAndTypedValues) {
  auto* sigList = w<QListWidget>("lbSignals");
  sigList->setCurrentRow(1);  // the disabled signal
  // With the signal disabled, its display controls are greyed, while the list, mark and ordering
  // controls stay usable.
  for (const char* off : {"cbSigLedVis", "cbLedTheme", "edSigLedScale", "cbSigGraphVis", "sbSigColor",
                          "edSigLineWidth", "cbSigAverage"})
    EXPECT_FALSE(w<QWidget>(off)->isEnabled()) << off;
  for (const char* on : {"lbSignals", "lbSigThr", "cbSigEnabled", "btnSigUp", "btnSigDown", "btnSigAddThr",
                         "btnSigDelThr"})
    EXPECT_TRUE(w<QWidget>(on)->isEnabled()) << on;
  // Checking the box sets Visible on the working copy and re-enables the display fields at once.
  w<QCheckBox>("cbSigEnabled")->setChecked(true);
  EXPECT_EQ(form->VisualValues()[1].Visible, 1);
  EXPECT_TRUE(w<QWidget>("edSigLedScale")->isEnabled());

  // An emptied scale step keeps the field; a typed one is stored.
  auto* scale = w<QDoubleSpinBox>("edSigLedScale");
  // An emptied spin box is not taken as 0: the stored step stays 10.
  scale->clear();
  EXPECT_EQ(form->VisualValues()[1].ScaleStep, 10);
  scale->setValue(2.5);
  EXPECT_EQ(form->VisualValues()[1].ScaleStep, 2.5);

  // Up on the first row and Down on the last are no-ops. The selection stays put and ID 100 stays
  // first.
  sigList->setCurrentRow(0);
  click("btnSigUp");
  EXPECT_EQ(sigList->currentRow(), 0);
  sigList->setCurrentRow(2);
  click("btnSigDown");
  EXPECT_EQ(sigList->currentRow(), 2);
  EXPECT_EQ(form->VisualValues()[0].ID, 100);
  click("btnSigUp");  // SNR above Multipath
  EXPECT_EQ(sigList->currentRow(), 1);
  EXPECT_EQ(sigList->item(1)->text(), "SNR");
  sigList->setCurrentRow(0);
  click("btnSigDown");  // SNR, RF Level, Multipath

  // OK: the record keeps its DBIDs in the new order; a definition the dialog
  // had no copy of stays.
  TVisualValueB extra = ListPagesMeter(200, 77, 5, u"Extra");
  // Appended after PopulateSettings, so the dialog never copied it; CollectSettings must leave it
  // untouched at the end.
  meters.push_back(extra);
  // Writes the order SNR, RF Level, Multipath back as 102/9, 100/7, 101/8. Each ID keeps its own
  // DBID, and Multipath's typed step of 2.5 travels with it.
  form->CollectSettings(cfg);
  ASSERT_EQ(meters.size(), 4u);
  EXPECT_EQ(meters[0].ID, 102);
  EXPECT_EQ(meters[0].DBID, 9);
  EXPECT_EQ(meters[1].ID, 100);
  EXPECT_EQ(meters[1].DBID, 7);
  EXPECT_EQ(meters[2].ID, 101);
  EXPECT_EQ(meters[2].DBID, 8);
  EXPECT_EQ(meters[2].ScaleStep, 2.5);
  EXPECT_EQ(meters[3], extra);
}

// A meter whose range lies below 0 (a loudness, -70..0 LKFS) shows its
// scale step and takes a typed one: the step is bounded by the range's
// span, not by its top (which left the field at 0.0 beside a meter drawn
// at steps of 5).
TEST_F(ListPagesForm, AScaleStepOfARangeBelowZeroIsShownAndTaken) {
  // SNR becomes a -70..0 meter with step 5. A bound taken from the top, 0, would not allow 5 or
  // 20.
  meters[2].MinValue = -70;
  meters[2].MaxValue = 0;
  meters[2].ScaleStep = 5;
  // Repopulate so the dialog copies the changed definition.
  form->PopulateSettings(cfg);
  form->SetPage(spSigApp);
  auto* sigList = w<QListWidget>("lbSignals");
  // Row 0 and then row 2 make sure the selection really changes, so the fields are refilled for
  // SNR.
  sigList->setCurrentRow(0);
  sigList->setCurrentRow(2);
  ASSERT_EQ(sigList->item(2)->text(), "SNR");
  auto* scale = w<QDoubleSpinBox>("edSigLedScale");
  EXPECT_EQ(scale->value(), 5);
  // 20 fits within the span of 70 although it is above the top of 0.
  scale->setValue(20);
  EXPECT_EQ(form->VisualValues()[2].ScaleStep, 20);
}

TEST_F(ListPagesForm, DefaultMetersTakeTheRecordsDBIDsOnOk) {
  TVisualValueList record = CopyDefaultVisualValues();
  // DBIDs 500, 501, ... mark the record's entries apart from the defaults' own.
  for (size_t i = 0; i < record.size(); ++i) record[i].DBID = int32_t(500 + i);
  cfg.VisualValues = &record;
  form->PopulateSettings(cfg);
  form->SetPage(spSigApp);
  // Default puts the built-in definitions, with their own DBIDs, into the working copy.
  form->DefaultButton()->click();
  EXPECT_EQ(form->VisualValues().front().DBID, CopyDefaultVisualValues().front().DBID);
  // On OK every record entry still has a DBID of at least 500, so the record's DBIDs win over the
  // defaults'.
  form->CollectSettings(cfg);
  for (size_t i = 0; i < record.size(); ++i) EXPECT_GE(record[i].DBID, 500) << i;
}

TEST_F(ListPagesForm, SampleMeterAnimation) {
  // One tick with the random source at 0.5 puts the value at 50 and the peaks three cells on
  // either side, a cell being 1/VPP value units.
  form->LedTimerTimer();
  const ui::TLedMatrix32& m = form->SampleMeter();
  EXPECT_DOUBLE_EQ(m.Value(), 50);
  const double cell = 1.0 / m.VPP();
  EXPECT_NEAR(m.PeakMin(), 50 - 3 * cell, 1e-9);
  EXPECT_NEAR(m.PeakMax(), 50 + 3 * cell, 1e-9);
}

// The sample meter reads at the step its dialog shows, where the labels of
// that step stand apart: every number between its ends one step on from the
// last, a label beside an end left out alone; a coarser step (a whole
// number of steps) only where they would touch, which the scale check names
// otherwise (the built-in loudness, channel and RF meters, in a dialog as a
// small and a large screen show it: on the large one every step stands).
TEST_F(ListPagesForm, TheSampleMeterReadsAtTheStepItsDialogShows) {
  // The built-in definitions, which include the four meters named below.
  TVisualValueList defaults = CopyDefaultVisualValues();
  cfg.VisualValues = &defaults;
  form->PopulateSettings(cfg);
  form->SetPage(spSigApp);
  // The offscreen platform cannot pass a shown window's least size on.
  if (form->layout()) form->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  form->show();
  // Sizes and labels settle only once the window is exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto* sigList = w<QListWidget>("lbSignals");
  auto* scale = w<QDoubleSpinBox>("edSigLedScale");
  ui::TLedMatrix32& m = form->SampleMeter();
  // Each of the four meters is checked at both dialog sizes.
  for (QSize size : {QSize(1000, 640), QSize(1500, 900)})
    for (const char* name : {"Loudness Long", "Left", "RF Strength", "RF"}) {
      SCOPED_TRACE(std::to_string(size.width()) + " " + name);
      form->resize(size);
      const auto found = sigList->findItems(name, Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      sigList->setCurrentItem(found.front());
      // Lets the layout and the refill for the new selection run before anything is read.
      QApplication::processEvents();
      const double step = scale->value();
      ASSERT_GT(step, 0);
      // The meter draws at exactly the step the spin box shows.
      EXPECT_EQ(m.ScaleStep(), step);
      std::vector<double> shown;
      for (const auto& [r, text] : m.ScaleTexts())
        shown.push_back(text.section(' ', 0, 0, QString::SectionSkipEmpty).toDouble());
      std::sort(shown.begin(), shown.end());
      // The ends and at least three numbers between them, evenly.
      ASSERT_GE(shown.size(), 5u) << m.width() << " px";
      // The spacing is taken from the second gap, because the first one, beside an end, may be
      // shorter. Every later inner gap must match it; the gaps to the two ends are not compared.
      const double by = shown[2] - shown[1];
      for (size_t k = 2; k + 1 < shown.size(); ++k) EXPECT_NEAR(shown[k] - shown[k - 1], by, 1e-9) << shown[k];
      // At 1500 wide every step gets a label. At 1000 a coarser spacing may be used but must be a
      // whole multiple: with step 5, labels every 10 pass and every 7.5 fail.
      if (size.width() >= 1500)
        EXPECT_EQ(by, step) << m.width() << " px";
      else
        EXPECT_EQ(std::fmod(by, step), 0) << by;
      // LedScaleGaps collects scale problems; an empty collection prints as "{}".
      EXPECT_EQ(::testing::PrintToString(zk::test::LedScaleGaps(*form)), "{}");
      // The picture is named from meter and width with spaces turned to underscores, e.g.
      // sample_meter_RF_Strength_1000.
      std::string file = std::string("sample_meter_") + name + "_" + std::to_string(size.width());
      std::replace(file.begin(), file.end(), ' ', '_');
      zk::test::saveSnapshot(*form, "settings", file);
    }
}

// ---- Presets ---------------------------------------------------------------

TEST_F(ListPagesForm, PresetRowsThroughTheGrids) {
  auto* regions = w<QTableWidget>("ngRegions");
  auto* grid = w<QTableWidget>("ngPresets");
  ASSERT_EQ(regions->rowCount(), 2);
  ASSERT_EQ(grid->rowCount(), 7);
  // Column 1 shows the stored kHz value in MHz: 87500 is shown as 87.5.
  EXPECT_EQ(grid->item(0, 1)->data(Qt::EditRole).toDouble(), 87.5);

  cellClick(regions, 0, 4);  // 1002 on region 1
  // The click in column 4 of the first region leaves both regions in place.
  EXPECT_EQ(form->PMGR().RegionCount(), 2);
  cellClick(regions, 1, 1);  // select "Trip"
  EXPECT_EQ(grid->rowCount(), 1);
  // Column 4 on Trip removes it. The selection falls back to Home (ID 1) and the grid refills with
  // its seven rows.
  cellClick(regions, 1, 4);
  EXPECT_EQ(form->PMGR().RegionCount(), 1);
  EXPECT_EQ(form->PMGR().SelectedRegion()->ID, 1);
  EXPECT_EQ(grid->rowCount(), 7);

  // Icon moves; past the ends nothing.
  cellClick(grid, 0, 3);
  // Column 3 moves a preset up and column 4 moves it down, so neither does anything on the first
  // or the last row.
  cellClick(grid, 6, 4);
  EXPECT_EQ(presetIDs(form->PMGR().SelectedRegion()), (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16}));
  // Column 4 on row 0 puts preset 10 below 11, and the selection follows it to row 1.
  cellClick(grid, 0, 4);
  EXPECT_EQ(presetIDs(form->PMGR().SelectedRegion()), (std::vector<int32_t>{11, 10, 12, 13, 14, 15, 16}));
  EXPECT_EQ(grid->currentRow(), 1);

  // A frequency another preset holds is refused and undone.
  grid->item(0, 1)->setData(Qt::EditRole, 87.5);
  // Row 0 now holds preset 11 at 88.5. Setting it to 87.5 clashes with preset 10 in the same
  // region, and the message shows two decimals.
  EXPECT_EQ(messages, std::vector<std::string>{"Frequency 87.50 MHz already exists"});
  // The undo takes effect only once pending events are processed, so they are run before the cell
  // is read back.
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->item(0, 1)->data(Qt::EditRole).toDouble(), 88.5);  // row 0 is preset 11 at 88.5
  grid->item(1, 1)->setData(Qt::EditRole, 99.0);                      // held only in another region
  QCoreApplication::processEvents();
  // 99.0 MHz belongs to T in Trip. Since the clash check covers only the selected region, preset
  // 10 takes 99000.
  EXPECT_EQ(form->PMGR().FindPresetByID(10)->Freq, 99000);
  grid->item(1, 2)->setText("");  // an empty alias is dropped
  QCoreApplication::processEvents();
  // The emptied alias cell leaves the name P0.
  EXPECT_EQ(form->PMGR().FindPresetByID(10)->Name, "P0");

  // Clear empties the selected region's grid.
  click("btnClearPreset");
  EXPECT_EQ(grid->rowCount(), 0);
  click("btnAddPreset");
  click("btnAddPreset");
  click("btnAddPreset");
  ASSERT_EQ(grid->rowCount(), 3);
  // After three adds, the third new preset sits at 87.2 as "Preset 3" and is selected.
  EXPECT_EQ(grid->item(2, 1)->data(Qt::EditRole).toDouble(), 87.2);
  EXPECT_EQ(grid->item(2, 2)->text(), "Preset 3");
  EXPECT_EQ(grid->currentRow(), 2);

  // Cancel: the record's manager is as it was.
  EXPECT_EQ(presets.RegionCount(), 2);
  EXPECT_EQ(presets.FindRegionByID(1)->PresetCount(), 7);
  EXPECT_EQ(presets.FindPresetByID(10)->Freq, 87500);
}

TEST_F(ListPagesForm, SwappedFrequenciesKeepTheirIDsAfterOk) {
  std::vector<std::string> events;
  // The record's manager reports updates (=), adds (+) and deletes (-) during the merge.
  presets.OnPresetUpdate = [&](TPreset& p) { events.push_back("=" + p.Name); };
  presets.OnPresetAdd = [&](TPreset& p) { events.push_back("+" + p.Name); };
  presets.OnPresetDel = [&](TPreset& p) { events.push_back("-" + p.Name); };
  auto* grid = w<QTableWidget>("ngPresets");
  // 87.5 -> 87.6 (free), 88.5 -> 87.5, 87.6 -> 88.5: a swap in three edits.
  grid->item(0, 1)->setData(Qt::EditRole, 87.6);
  grid->item(1, 1)->setData(Qt::EditRole, 87.5);
  grid->item(0, 1)->setData(Qt::EditRole, 88.5);
  QCoreApplication::processEvents();
  // Each intermediate frequency is free when it is typed, so no clash message appears.
  EXPECT_TRUE(messages.empty());
  // The merge matches presets by ID. Presets 10 and 11 keep their IDs and names with swapped
  // frequencies, and the merge reports only updates, never a delete and an add.
  form->CollectSettings(cfg);
  EXPECT_EQ(presets.FindPresetByID(10)->Freq, 88500);
  EXPECT_EQ(presets.FindPresetByID(10)->Name, "P0");
  EXPECT_EQ(presets.FindPresetByID(11)->Freq, 87500);
  EXPECT_EQ(presets.FindPresetByID(11)->Name, "P1");
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e[0] != '='; }), 0);
  // The selected region, Home (ID 1), becomes the active one in the config.
  EXPECT_EQ(cfg.ActivePresetRegionID, 1);
}

TEST_F(ListPagesForm, ClearRegionsThenOk) {
  std::vector<std::string> deleted;
  presets.OnPresetDel = [&](TPreset& p) { deleted.push_back(p.Name); };
  presets.OnRegionDel = [&](TPresetRegion& r) { deleted.push_back(r.Name); };
  // Clear keeps only the selected region, Home.
  click("btnClearRegion");
  EXPECT_EQ(w<QTableWidget>("ngRegions")->rowCount(), 1);
  EXPECT_EQ(w<QTableWidget>("ngRegions")->item(0, 1)->text(), "Home");
  // A new region gets the default name "Region 2" in row 1, and editing column 1 renames it.
  click("btnAddRegion");
  EXPECT_EQ(w<QTableWidget>("ngRegions")->item(1, 1)->text(), "Region 2");
  w<QTableWidget>("ngRegions")->item(1, 1)->setText("Road");
  // The merge deletes Home's seven presets, T and Trip (nine callbacks) and keeps Home empty,
  // followed by Road.
  form->CollectSettings(cfg);
  EXPECT_EQ(deleted.size(), 9u);  // 8 presets and a region
  ASSERT_EQ(presets.RegionCount(), 2);
  EXPECT_EQ(presets.GetRegion(0)->Name, "Home");
  EXPECT_EQ(presets.GetRegion(0)->PresetCount(), 0);
  EXPECT_EQ(presets.GetRegion(1)->Name, "Road");
}

TEST_F(ListPagesForm, PresetsExportAndImport) {
  zk::test::TempDir dir;
  const QString file = QString::fromStdString(dir.str("presets.xml"));
  // The save dialog takes this path; the proposed name is checked only by its prefix and
  // extension.
  chooser.files.push_back(file);
  click("btnExportPresets");
  ASSERT_EQ(chooser.proposed.size(), 1u);
  EXPECT_TRUE(chooser.proposed[0].startsWith("Zentrik_Presets_")) << chooser.proposed[0].toStdString();
  EXPECT_TRUE(chooser.proposed[0].endsWith(".xml"));
  ASSERT_TRUE(QFile::exists(file));

  // When xmllint is on PATH, the file must parse as well-formed XML. Without xmllint the test is
  // still run to its end and only then marked skipped.
  const QString xmllint = QStandardPaths::findExecutable("xmllint");
  if (!xmllint.isEmpty()) {
    QProcess p;
    p.start(xmllint, {"--noout", file});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  }

  // After clearing, the import brings back both regions with their presets: P6 at 93500 in Home,
  // and T at 99000 in Trip.
  click("btnClearRegion");
  chooser.files.push_back(file);
  click("btnImportPresets");
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(form->PMGR().RegionCount(), 2);
  const TPresetRegion* home = form->PMGR().FindRegionByName("Home");
  ASSERT_NE(home, nullptr);
  ASSERT_EQ(home->PresetCount(), 7);
  EXPECT_EQ(home->GetPreset(6)->Freq, 93500);
  EXPECT_EQ(home->GetPreset(6)->Name, "P6");
  EXPECT_EQ(form->PMGR().FindRegionByName("Trip")->GetPreset(0)->Freq, 99000);

  // A damaged file: the reader's message, nothing changed.
  const QString bad = QString::fromStdString(dir.str("bad.xml"));
  // A truncated document. Import must report exactly one non-empty error and keep the two regions.
  std::ofstream(bad.toStdString()) << "<ZENTRIK2_Presets><Region";
  chooser.files.push_back(bad);
  click("btnImportPresets");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].empty());
  EXPECT_EQ(form->PMGR().RegionCount(), 2);
  if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed";
}

// ---- Antenna profiles ------------------------------------------------------

TEST_F(ListPagesForm, ProfilesEditing) {
  auto* list = w<QListWidget>("lbProfiles");
  auto* type = w<QComboBox>("cbProfileType");
  auto* grid = w<QTableWidget>("ngFactor");
  ASSERT_EQ(list->count(), 2);
  list->setCurrentRow(1);
  // Yagi shows type index 1 with three point rows. Index 0 hides the points and disables export,
  // and switching back shows the same three rows again.
  EXPECT_EQ(type->currentIndex(), 1);
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_TRUE(w<QWidget>("btnExportFactor")->isEnabled());
  type->setCurrentIndex(0);  // flat and back keeps the points
  EXPECT_EQ(grid->rowCount(), 0);
  EXPECT_FALSE(w<QWidget>("btnExportFactor")->isEnabled());
  type->setCurrentIndex(1);
  EXPECT_EQ(grid->rowCount(), 3);

  // Up moves Yagi to the top, where a second Up does nothing.
  click("btnUpProfile");
  EXPECT_EQ(list->item(0)->text(), "Yagi");
  click("btnUpProfile");  // the first does not move up
  EXPECT_EQ(list->currentRow(), 0);
  // Down on the last row does nothing, and Dipole stays at index 1 of the working manager.
  list->setCurrentRow(1);
  click("btnDownProfile");
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(form->AntMgr().GetAntenna(1)->Name, "Dipole");

  list->setCurrentRow(0);
  // Yagi, now row 0, is cleared and gets two new points; the second one sits at 87000.
  click("btnClearFactor");
  click("btnAddFactor");
  click("btnAddFactor");
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(form->AntMgr().GetAntenna(0)->GetFactorPoint(1)->Freq, 87000);
  // After both cells of row 1 are emptied, point 1 still has frequency 87000 and factor 0.
  grid->item(1, 1)->setText("");
  QCoreApplication::processEvents();
  grid->item(1, 2)->setText("");
  QCoreApplication::processEvents();
  const TFactorPoint* p = form->AntMgr().GetAntenna(0)->GetFactorPoint(1);
  EXPECT_EQ(p->Freq, 87000);
  EXPECT_EQ(p->Factor, 0);
  // The frequency is parsed with the user's decimal separator, so 101 plus separator plus 255 MHz
  // gives 101255; point index 1 then holds that value.
  grid->item(0, 1)->setText(QString("101") + QChar(UserFormatSettings().decimalSeparator) + "255");
  QCoreApplication::processEvents();
  EXPECT_EQ(form->AntMgr().GetAntenna(0)->GetFactorPoint(1)->Freq, 101255);
  emit grid->cellClicked(0, 3);  // delete icon
  EXPECT_EQ(form->AntMgr().GetAntenna(0)->PointCount(), 1);

  // Renaming shows at once in the list, in the calibration list after a refill.
  auto* cal = w<QComboBox>("cbProfile");
  w<QLineEdit>("edProfileName")->setText("Log-periodic");
  EXPECT_EQ(list->item(0)->text(), "Log-periodic");
  // Index 0 of the calibration combo is "None", and the old name stays there until a refill.
  // Adding a profile refills it and selects the new row 2.
  EXPECT_EQ(cal->itemText(1), "Yagi");
  click("btnAddProfile");
  EXPECT_EQ(cal->itemText(1), "Log-periodic");
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentRow(), 2);

  // Cancel: the record's profiles are as they were.
  EXPECT_EQ(antennas.Count(), 2);
  EXPECT_EQ(antennas.GetAntenna(1)->PointCount(), 3);
}

TEST_F(ListPagesForm, ProfileImportAndCalibration) {
  zk::test::TempDir dir;
  const std::string bad = dir.str("bad.csv");
  // A header that does not match and a semicolon row. The import is rejected with one error and
  // adds nothing.
  std::ofstream(bad) << "a,b\r\n88;1\r\n";
  chooser.files.push_back(QString::fromStdString(bad));
  click("btnImportFactor");
  EXPECT_EQ(errors, std::vector<std::string>{"Incompatible file format!"});
  EXPECT_EQ(form->AntMgr().Count(), 2);

  const std::string good = dir.str("good.csv");
  {
    std::ofstream out(good, std::ios::binary);
    // A file written by the exporter from the record's Yagi. Binary mode writes the text byte for
    // byte.
    out << ExportAntennaCSV(*antennas.GetAntenna(1), UserFormatSettings().decimalSeparator);
  }
  chooser.files.push_back(QString::fromStdString(good));
  // The import adds a third profile, selects it and shows its three points.
  click("btnImportFactor");
  ASSERT_EQ(form->AntMgr().Count(), 3);
  EXPECT_EQ(w<QListWidget>("lbProfiles")->currentRow(), 2);
  EXPECT_EQ(w<QTableWidget>("ngFactor")->rowCount(), 3);

  // The calibration choice: Yagi shown with its curve.
  auto* cal = w<QComboBox>("cbProfile");
  // Yagi is chosen from the config's profile ID, so its chart is shown; the attenuator field shows
  // the record's 6.
  EXPECT_EQ(cal->currentText(), "Yagi");
  EXPECT_FALSE(w<ui::ChartWidget>("chFactor1")->isHidden());
  EXPECT_EQ(w<QDoubleSpinBox>("edExtAtt")->value(), 6);
  // "None" hides the chart.
  cal->setCurrentIndex(0);
  EXPECT_TRUE(w<ui::ChartWidget>("chFactor1")->isHidden());
  // Index 2 is Yagi, after "None" and Dipole.
  cal->setCurrentIndex(2);
  // Deleting the chosen profile leaves "None" and 0 goes to the record.
  w<QListWidget>("lbProfiles")->setCurrentRow(1);
  // The first answer refuses: the question is recorded and nothing is deleted.
  answerYes = false;
  click("btnDelProfile");
  EXPECT_EQ(form->AntMgr().Count(), 3);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            "Are You Sure?\nFunctions linked to non-existent Antenna Profile will be suppressed without notice!");
  answerYes = true;
  // Accepting deletes Yagi, the chosen profile, and the combo falls back to "None".
  click("btnDelProfile");
  EXPECT_EQ(form->AntMgr().Count(), 2);
  EXPECT_EQ(cal->currentIndex(), 0);
  w<QDoubleSpinBox>("edCableLoss")->setValue(2.25);
  // OK stores profile 0 and the new cable loss, and leaves Dipole and the imported profile, whose
  // name starts with "good" like its file's.
  form->CollectSettings(cfg);
  EXPECT_EQ(cfg.CurrentAntennaProfileID, 0);
  EXPECT_EQ(cfg.CableLoss, 2.25);
  EXPECT_EQ(antennas.Count(), 2);
  EXPECT_EQ(antennas.GetAntenna(1)->Name.rfind("good", 0), 0u) << antennas.GetAntenna(1)->Name;
}

TEST_F(ListPagesForm, NoProfiles) {
  // With an empty manager, the name field and export are disabled, import stays usable, the combo
  // holds only "None", and OK stores 0.
  TAntennaManager none;
  cfg.AntennaManager = &none;
  form->PopulateSettings(cfg);
  EXPECT_FALSE(w<QLineEdit>("edProfileName")->isEnabled());
  EXPECT_FALSE(w<QWidget>("btnExportFactor")->isEnabled());
  EXPECT_TRUE(w<QWidget>("btnImportFactor")->isEnabled());
  EXPECT_EQ(w<QComboBox>("cbProfile")->count(), 1);
  EXPECT_EQ(w<QComboBox>("cbProfile")->itemText(0), "None");
  form->CollectSettings(cfg);
  EXPECT_EQ(cfg.CurrentAntennaProfileID, 0);
}

// ---- Pictures --------------------------------------------------------------

TEST_F(ListPagesForm, ListPageSnapshots) {
  form->resize(1000, 560);
  form->SetPage(spSigApp);
  w<QListWidget>("lbSignals")->setCurrentRow(0);
  w<QListWidget>("lbSigThr")->setCurrentRow(1);
  // One tick gives the sample meter a reading for the picture.
  form->LedTimerTimer();
  EXPECT_FALSE(zk::test::saveSnapshot(*form, "settings", "sig_app_enabled_marks").empty());
  w<QListWidget>("lbSignals")->setCurrentRow(1);
  EXPECT_FALSE(zk::test::saveSnapshot(*form, "settings", "sig_app_disabled").empty());
  // The icon columns with the program's edit-button pictures.
  ui::TImageLists lists;
  lists.Fill();
  form->SetEditButtonImages(lists.ilEditButtons);
  // Once the images are set, column 5 of the preset grid carries an icon.
  EXPECT_FALSE(w<QTableWidget>("ngPresets")->item(0, 5)->icon().isNull());
  form->SetPage(spPresets);
  EXPECT_FALSE(zk::test::saveSnapshot(*form, "settings", "presets_lime_rows").empty());
  form->SetPage(spAntProfiles);
  // Row 0 is Dipole and row 1 is Yagi, giving the flat and by-frequency views.
  w<QListWidget>("lbProfiles")->setCurrentRow(0);
  EXPECT_FALSE(zk::test::saveSnapshot(*form, "settings", "antenna_flat").empty());
  w<QListWidget>("lbProfiles")->setCurrentRow(1);
  EXPECT_FALSE(zk::test::saveSnapshot(*form, "settings", "antenna_by_frequency").empty());
  form->SetPage(spUnitsModes);
  EXPECT_FALSE(zk::test::saveSnapshot(*form, "settings", "units_modes_calibration").empty());
}

}  // namespace
}  // namespace zk::app
