// The main readings tab: the meter row from the definitions, what each meter
// shows of its averager, greying, the MPX input, reordering and themes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cmath>
#include <functional>

#include "data/changes/data_collector.h"
#include "data/rds/rds_analyze.h"
#include "store_main_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/artwork/image_lists.h"
#include "views/tabs/main/tab_main.h"

namespace zk::test {
namespace {

using views::TLedSignalForm;
using views::TtbMain;

TEST(MainTabPitch, CellsForHeight) {
  struct Case {
    int h, cells;
  } cases[] = {
      {511, 127},  // pitch 3 leaves nothing besides the frame, pitch 4 leaves 2
      {14, 4},     // pitch 3 leaves 1
      {15, 3},     // pitch 3 leaves none (-1), pitch 4 leaves 2
      {13, 2},     // 3 and 4 leave nothing, 5 leaves 2
      {100, 20},   // nothing fits: pitch 5
      {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(views::LedCellsForHeight(c.h), c.cells) << c.h;
}

class MainTabTest : public ::testing::Test {
 protected:
  MainTabTest() {
    lists.Fill();
    host.resize(1000, 660);
    tab = ui::makeFormPtr<TtbMain>(&host, nullptr, clock);
    tab->SetButtonStates(&lists.ilPanelButtons);
    tab->setGeometry(0, 0, 1000, 660);
    host.store.AddPushTarget(tab.get());
  }
  ~MainTabTest() override { host.store.RemovePushTarget(tab.get()); }
  void conf() { tab->AlertForm(TAlertFlagSet{afgConfChange}); }
  TLedSignalForm* form(int id) { return tab->FindLedForm(id); }
  QString text(int id, const char* label) { return form(id)->findChild<QLabel*>(label)->text(); }
  void put(int id, double v) { host.store.FindAP(id)->PutValue(v); }
  std::vector<int> shownOrder() {
    std::vector<int> ids;
    std::vector<std::pair<int, int>> xs;
    for (TLedSignalForm* f : tab->LedForms())
      if (!f->isHidden() && f->VVB()) xs.push_back({f->x(), f->VVB()->ID});
    std::sort(xs.begin(), xs.end());
    for (auto& p : xs) ids.push_back(p.second);
    return ids;
  }
  // The whole row: every meter of the default definitions side by side.
  void snap(const char* name) {
    host.resize(1960, 660);
    tab->setGeometry(0, 0, 1960, 660);
    saveSnapshot(*tab, "views", name);
  }
  void layout() {
    host.show();
    QCoreApplication::processEvents();
  }

  bool app_ = (qtApp(), true);  // before any widget member
  ManualClock clock{1000};
  StoreMainForm host{clock};
  ui::TImageLists lists;
  ui::FormPtr<TtbMain> tab;
};

TEST_F(MainTabTest, TheRowFollowsTheDefinitionsAndEveryMeterStartsGrey) {
  conf();
  ASSERT_EQ(tab->LedForms().size(), host.defs.size());
  for (const TVisualValueB& d : host.defs) {
    TLedSignalForm* f = form(d.ID);
    ASSERT_NE(f, nullptr) << d.ID;
    EXPECT_EQ(f->VVB(), &d);
    EXPECT_EQ(f->isHidden(), !(d.Visible && d.LedVisible)) << d.ID;
    EXPECT_FALSE(f->IndicatorsEnabled()) << d.ID;  // every averager is empty
    // A loudness meter names its three loudnesses from the start, each
    // reading none yet.
    const bool loudness = d.ID >= 122 && d.ID <= 124;
    EXPECT_EQ(text(d.ID, "Label1"), loudness ? "Moment:" : "Max:") << d.ID;
    if (loudness) {
      EXPECT_EQ(text(d.ID, "lbMax"), "-") << d.ID;
    }
  }
  EXPECT_TRUE(form(116)->Bar()->LightOnlyValue());
  EXPECT_FALSE(form(100)->Bar()->LightOnlyValue());
  EXPECT_EQ(text(100, "lbSignalUnits"), QString::fromUtf8("[dBµV]"));
  layout();
  std::vector<int> listOrder;
  for (const auto& d : host.defs)
    if (d.Visible && d.LedVisible) listOrder.push_back(d.ID);
  EXPECT_EQ(shownOrder(), listOrder);
  // A second broadcast makes no second set of forms.
  conf();
  EXPECT_EQ(tab->LedForms().size(), host.defs.size());
}

TEST_F(MainTabTest, AReplacedDefinitionListRebindsEveryMeter) {
  conf();
  // The settings dialog hands back a new list: the old records are gone.
  TVisualValueList fresh = CopyDefaultVisualValues();
  fresh.pop_back();  // one definition fewer
  const int dropped = host.defs.back().ID;
  host.defs = std::move(fresh);
  host.defs.shrink_to_fit();
  conf();
  for (TLedSignalForm* f : tab->LedForms()) {
    if (!f->VVB()) {
      EXPECT_TRUE(f->isHidden());
      continue;
    }
    EXPECT_GE(f->VVB(), host.defs.data());
    EXPECT_LT(f->VVB(), host.defs.data() + host.defs.size());
  }
  EXPECT_EQ(tab->FindLedForm(dropped), nullptr);
  EXPECT_EQ(tab->LedForms().size(), host.defs.size() + 1);  // forms live as long as the tab
}

TEST_F(MainTabTest, ABarOf511PixelsHas127Cells) {
  ui::FormPtr<TLedSignalForm> f = ui::makeFormPtr<TLedSignalForm>(nullptr);
  f->SetVVB(FindVisualValue(&host.defs, 100));
  f->resize(TLedSignalForm::kWidth, TLedSignalForm::kHeight);
  f->show();
  EXPECT_EQ(f->Bar()->height(), 511);
  EXPECT_EQ(f->Bar()->NumCells(), 127);
  f->resize(TLedSignalForm::kWidth, 98 + 14);
  EXPECT_EQ(f->Bar()->NumCells(), 4);
}

// Each meter's buttons show the pictures named for what they do.
TEST_F(MainTabTest, MeterButtonsShowTheirPictures) {
  conf();
  host.resize(1960, 660);
  tab->setGeometry(0, 0, 1960, 660);
  layout();
  const struct {
    const char* button;
    const char* picture;
  } cases[] = {{"btnLeft", "move left"}, {"btnClose", "close"}, {"btnRight", "move right"}};
  for (TLedSignalForm* f : tab->LedForms())
    for (const auto& c : cases) {
      auto* b = f->findChild<ui::TColorButton*>(c.button);
      ASSERT_NE(b, nullptr) << c.button;
      EXPECT_EQ(b->States(), &lists.ilPanelButtons);
      const auto drawn = artwork::DrawingAt(artwork::ListId::PanelButtons, b->CurrentImageIndex());
      ASSERT_NE(drawn.cell, nullptr) << c.button;
      EXPECT_STREQ(drawn.cell->name, c.picture);
    }
  // The top of the row, where the buttons are, as the tab draws it.
  EXPECT_FALSE(saveSnapshot(tab->grab(QRect(0, 0, tab->width(), 40)).toImage(), "views", "main_meter_buttons")
                   .empty());
}

TEST_F(MainTabTest, ValuesUnitsAndFormats) {
  host.cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  host.cfg.APP_PILOTUnits = TMPXUnit::mpxuKHZ;
  host.cfg.APP_LOUDNESS_UNITS = TLoudnessUnits::louduLUFS;
  conf();
  put(104, 60.0);
  put(106, 6.75);
  put(108, 0.0123456);
  put(100, 54.26);
  TAvgPeak* l = host.store.FindAP(122);
  l->PutValueA(-23.0);
  l->SetPeakMin(-20.5);
  l->SetPeakMax(-18.26);
  tab->UpdateSignals(true);

  EXPECT_EQ(text(104, "lbNow"), "80.0");  // 60 kHz is 80 % of 75 kHz
  EXPECT_EQ(text(104, "lbSignalUnits"), "[%]");
  EXPECT_DOUBLE_EQ(form(104)->Bar()->Max(), FindVisualValue(&host.defs, 104)->MaxValue * 4 / 3);
  EXPECT_EQ(text(106, "lbNow"), "6.8");
  EXPECT_EQ(text(106, "lbSignalUnits"), "[kHz]");
  EXPECT_EQ(text(108, "lbNow"), "0.01235");
  EXPECT_EQ(text(100, "lbNow"), "54.3");
  EXPECT_EQ(text(100, "lbMax"), "54.3");
  EXPECT_TRUE(form(100)->IndicatorsEnabled());
  EXPECT_TRUE(form(108)->IndicatorsEnabled());

  EXPECT_EQ(text(122, "lbSignalUnits"), "[LUFS]");
  // A caption the number leaves too little room for is shortened, whole as its hint.
  auto caption = [&](int id, const char* label) {
    const QLabel* l = form(id)->findChild<QLabel*>(label);
    return l->toolTip().isEmpty() ? l->text() : l->toolTip();
  };
  EXPECT_EQ(caption(122, "Label1"), "Moment:");
  EXPECT_EQ(caption(122, "Label3"), "Short:");
  EXPECT_EQ(caption(122, "Label2"), "Long:");
  EXPECT_EQ(text(122, "lbMax"), "-18.3");
  EXPECT_EQ(text(122, "lbNow"), "-20.5");
  EXPECT_EQ(text(122, "lbMin"), "-23.0");
  EXPECT_EQ(form(122)->Bar()->Value(), -23.0);
  EXPECT_EQ(form(122)->Bar()->PeakMax(), -18.26);
  EXPECT_FALSE(form(123)->IndicatorsEnabled());  // its averager has no value
  snap("main_percent_lufs");

  // A cleared averager greys its meter again.
  host.store.FindAP(104)->Clear();
  tab->UpdateSignals(true);
  EXPECT_FALSE(form(104)->IndicatorsEnabled());
}

// Each statistics row shows its caption and its number whole and apart, and
// a number keeps clear of the next meter's caption: "66.0 Max:" must not
// read as one run of text. Geometry of the texts, at wide values.
TEST_F(MainTabTest, StatisticsNeverRunIntoEachOther) {
  conf();
  for (int id : {100, 101, 102, 103, 104, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 121})
    if (TAvgPeak* ap = host.store.FindAP(id)) {
      ap->PutValue(id == 108 ? 0.12345 : -128.8);
      ap->PutValue(id == 108 ? 0.00001 : 130.5);
    }
  for (int id : {122, 123, 124}) {
    TAvgPeak* l = host.store.FindAP(id);
    l->PutValueA(-170.0);
    l->SetPeakMin(-245.0);
    l->SetPeakMax(-118.3);
  }
  tab->UpdateSignals(true);
  layout();
  struct Span {
    int left, right;
  };
  std::vector<std::pair<int, std::vector<Span>>> rows;  // per form: x, then caption and value spans
  for (TLedSignalForm* f : tab->LedForms()) {
    if (f->isHidden()) continue;
    std::vector<Span> spans;
    for (auto [capName, valName] : {std::pair{"Label1", "lbMax"}, std::pair{"Label3", "lbNow"},
                                    std::pair{"Label2", "lbMin"}}) {
      const QLabel* cap = f->findChild<QLabel*>(capName);
      const QLabel* val = f->findChild<QLabel*>(valName);
      const int capW = cap->fontMetrics().horizontalAdvance(cap->text());
      const int valW = val->fontMetrics().horizontalAdvance(val->text());
      const Span c{f->x() + cap->x(), f->x() + cap->x() + capW};
      const Span v{f->x() + val->geometry().right() + 1 - valW, f->x() + val->geometry().right() + 1};
      const std::string what = val->text().toStdString() + " / " + cap->text().toStdString();
      // Whole: "Max:" and "Now:" beside the bit error rate's five decimals,
      // "Moment:" beside a loudness; the form widens where a row needs it.
      EXPECT_EQ(cap->text(), cap->property("caption").toString()) << what;
      EXPECT_GE(c.left, f->x()) << what;
      EXPECT_LE(v.right, f->x() + f->width()) << what;
      EXPECT_LE(c.right + 3, v.left) << what;
      spans.push_back(c);
      spans.push_back(v);
    }
    rows.push_back({f->x(), spans});
  }
  ASSERT_GT(rows.size(), 3u);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 1; i < rows.size(); ++i)
    for (size_t r = 0; r < 3; ++r)
      EXPECT_GE(rows[i].second[2 * r].left - rows[i - 1].second[2 * r + 1].right, 6)
          << "meter at " << rows[i].first << " row " << r;
}

TEST_F(MainTabTest, TheMpxInputZeroesAndGreysTheTunerMeters) {
  conf();
  for (int id : {100, 113, 121, 104}) put(id, 5.0);
  host.cfg.TUNER_Source = TTunerSource::tsrcMPX;
  tab->UpdateSignals(true);
  for (int id : {113, 100, 101, 108, 114, 115, 116}) {
    EXPECT_FALSE(form(id)->IndicatorsEnabled()) << id;
    EXPECT_EQ(text(id, "lbNow"), "0.0") << id;
  }
  // The quality meter shows its zeros too, and the deviations go on.
  EXPECT_EQ(text(121, "lbNow"), "0.0");
  EXPECT_TRUE(form(104)->IndicatorsEnabled());
  EXPECT_EQ(text(104, "lbNow"), "5.0");
  snap("main_mpx_input");
}

TEST_F(MainTabTest, RefreshesAreThrottledOnTheClockUnlessInstant) {
  conf();
  put(100, 50.0);
  tab->UpdateSignals(false);  // the broadcast refreshed just now: no value then
  EXPECT_EQ(text(100, "lbNow"), "-");
  clock.advanceMs(tab->MinVisualTime() + 1);
  tab->UpdateSignals(false);
  EXPECT_EQ(text(100, "lbNow"), "50.0");
}

TEST_F(MainTabTest, ShiftingSwapsWithTheNearestShownNeighbourAndNothingAtTheEnds) {
  conf();
  std::vector<int> ids;
  for (const auto& d : host.defs) ids.push_back(d.ID);
  auto firstShown = [&] {
    for (auto& d : host.defs)
      if (d.Visible && d.LedVisible) return &d;
    return static_cast<TVisualValueB*>(nullptr);
  };
  auto lastShown = [&] {
    for (auto it = host.defs.rbegin(); it != host.defs.rend(); ++it)
      if (it->Visible && it->LedVisible) return &*it;
    return static_cast<TVisualValueB*>(nullptr);
  };
  const TVisualValueList before = host.defs;
  host.calls.clear();
  QTest::mouseClick(form(firstShown()->ID)->findChild<QWidget*>("btnLeft"), Qt::LeftButton);
  QTest::mouseClick(form(lastShown()->ID)->findChild<QWidget*>("btnRight"), Qt::LeftButton);
  EXPECT_EQ(host.defs, before);
  EXPECT_TRUE(host.calls.empty());

  // Hide the second shown meter: the first one's right neighbour is the third.
  std::vector<TVisualValueB*> shown;
  for (auto& d : host.defs)
    if (d.Visible && d.LedVisible) shown.push_back(&d);
  ASSERT_GE(shown.size(), 3u);
  const int a = shown[0]->ID, b = shown[2]->ID;
  const int subA = shown[0]->SubPos, subB = shown[2]->SubPos;
  QTest::mouseClick(form(shown[1]->ID)->findChild<QWidget*>("btnClose"), Qt::LeftButton);
  EXPECT_EQ(shown[1]->LedVisible, 0);
  QTest::mouseClick(form(a)->findChild<QWidget*>("btnRight"), Qt::LeftButton);
  EXPECT_EQ(shown[0]->ID, b);
  EXPECT_EQ(shown[2]->ID, a);
  EXPECT_EQ(shown[0]->SubPos, subA);
  EXPECT_EQ(shown[2]->SubPos, subB);
  EXPECT_EQ(host.calls, (std::vector<std::string>{
                            "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgConfChange}.bits()) + ")"}));
  conf();
  layout();
  EXPECT_EQ(shownOrder().front(), b);
}

TEST_F(MainTabTest, FourClicksOnABarRestoreItsTheme) {
  conf();
  TVisualValueB* d = FindVisualValue(&host.defs, 104);
  const TLedTheme start = d->LedTheme;
  const int gutter = form(104)->Bar()->Gutter();
  std::vector<TLedTheme> seen;
  host.calls.clear();
  for (int i = 0; i < 4; ++i) {
    emit form(104)->Bar()->clicked();
    seen.push_back(d->LedTheme);
  }
  EXPECT_EQ(d->LedTheme, start);
  EXPECT_EQ(form(104)->Bar()->Gutter(), gutter);
  EXPECT_EQ(std::set<TLedTheme>(seen.begin(), seen.end()).size(), 4u);
  EXPECT_EQ(host.calls.size(), 4u);  // each click asks for a configuration broadcast
}

// The loudness meters follow the loudness's going as well as its coming:
// once the engine has none (digital silence: below the gate) or the store
// holds none (cleared for a replay that has not played yet), every label
// reads "-" and the bar is empty, never the last value greyed.
TEST_F(MainTabTest, LoudnessLabelsAndBarsFollowAValueThatHasGone) {
  conf();
  layout();
  auto block = [&](double integrated, double shortTerm, double moment) {
    TDataBuffer loud{};
    initDataBuffer(loud, dbLoudness);
    loud.TimeStamp = 46000.5;
    loud.FAvgValue = integrated;
    loud.FPeakMin = shortTerm;
    loud.FPeakMax = moment;
    host.store.AddDSPStatData(loud);
    tab->UpdateSignals(true);
  };
  const char* labels[] = {"lbMax", "lbNow", "lbMin"};  // "Moment:", "Short:", "Long:"
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::function<void()> gone;
  } cases[] = {
      {"below the gate", [&] { block(nan, nan, nan); }},
      {"a store cleared before a replay plays",
       [&] {
         host.store.ClearSignals();
         tab->UpdateSignals(true);
       }},
  };
  for (const Case& c : cases) {
    block(-20.4, -19.0, -16.5);
    ASSERT_EQ(text(122, "lbMin"), "-20.4") << c.what;
    ASSERT_EQ(text(124, "lbMax"), "-16.5") << c.what;
    c.gone();
    for (int id : {122, 123, 124}) {
      for (const char* l : labels) EXPECT_EQ(text(id, l), "-") << c.what << " " << id << " " << l;
      EXPECT_FALSE(form(id)->IndicatorsEnabled()) << c.what << " " << id;
      EXPECT_FALSE(form(id)->Bar()->HasValue()) << c.what << " " << id;
    }
  }
  // And back: the next measurement lights them again.
  block(-20.4, -19.0, -16.5);
  EXPECT_EQ(text(122, "lbMin"), "-20.4");
  EXPECT_TRUE(form(122)->Bar()->HasValue());
  EXPECT_TRUE(form(122)->IndicatorsEnabled());
}

// The store empties every averager when the measurement starts anew: a
// retune, a new input, a scan or its analysis, a recording opened. The
// broadcast that says so shows none on every meter at once ("-", an empty
// bar), never the last station's figures, greyed or not, until this
// station's own first value.
TEST_F(MainTabTest, EveryMeterReadsNoneOnceTheMeasurementStartsAnew) {
  conf();
  layout();
  const TAlertFlag starts[] = {afgFreqChange, afgInputChange, afgBandScan, afgBandAnalyze, afgReplayStart};
  for (TAlertFlag flag : starts) {
    for (const TVisualValueB& d : host.defs)
      if (d.ID < 122) put(d.ID, 5.0);
    tab->UpdateSignals(true);
    ASSERT_EQ(text(105, "lbNow"), "5.0") << int(flag);
    ASSERT_TRUE(form(105)->Bar()->HasValue()) << int(flag);
    host.store.ClearSignals();
    tab->AlertForm(TAlertFlagSet{flag});
    for (const TVisualValueB& d : host.defs) {
      if (d.ID >= 122) continue;  // the loudness meters have their own test
      for (const char* l : {"lbMax", "lbNow", "lbMin"})
        EXPECT_EQ(text(d.ID, l), "-") << "flag " << int(flag) << ", meter " << d.ID << " " << l;
      EXPECT_FALSE(form(d.ID)->Bar()->HasValue()) << "flag " << int(flag) << ", meter " << d.ID;
      EXPECT_FALSE(form(d.ID)->IndicatorsEnabled()) << "flag " << int(flag) << ", meter " << d.ID;
    }
    // A broadcast that starts nothing anew leaves what is shown.
    put(100, 7.0);
    tab->UpdateSignals(true);
    tab->AlertForm(TAlertFlagSet{afgRecordStart});
    EXPECT_EQ(text(100, "lbNow"), "7.0") << int(flag);
  }
  snap("main_measurement_started_anew");
}

TEST_F(MainTabTest, LiveFromStatisticsAndRsq) {
  conf();
  TDataBuffer b{};
  initDataBuffer(b, dbStereoDecoderIN);
  b.TimeStamp = 46000.5;
  b.VMax = 0.9f;
  b.VMin = -0.7f;
  b.MPXPowerReady = 1;
  b.MPXPowerSum = kMPXPowerRef * 1.2;
  for (auto [dest, v] : {std::pair{dbFIR19, 0.09f}, std::pair{dbFIR57, 0.05f}, std::pair{dbDmphL, 0.3f},
                         std::pair{dbDmphR, 0.28f}, std::pair{dbFIR15, 0.25f}, std::pair{dbGain, 0.03f}}) {
    TDataBuffer s{};
    initDataBuffer(s, dest);
    s.VMaxAbs = v;
    host.store.AddDSPStatData(s);
  }
  TDataBuffer loud{};
  initDataBuffer(loud, dbLoudness);
  loud.FAvgValue = -21.0;
  loud.FPeakMin = -19.0;
  loud.FPeakMax = -16.5;
  host.store.AddDSPStatData(loud);
  host.store.AddDSPStatData(b);
  TZK2_RSQ r{};
  r.RSQ.RSSI = 48;
  r.RSQ.SNR = 35;
  r.RSQ.RESP2 = 0x30;
  r.RSQ.MULT = 8;
  r.RSQ.USN = 80;
  r.RSQ.FREQOFF = 3;
  r.ACF.CHANBW = 120;
  host.store.Do_RSQ(&r, 46000.5);
  TCustomDataCollector rdsc;
  rds::TRDSAnalyzeData an;
  an.Ber = 0.00042;
  const auto bytes = an.Encode();
  rdsc.AddChange(kRdsAnalyzeChange, bytes.data(), int(bytes.size()));
  host.store.AddRDSData(rdsc);
  tab->UpdateSignals(true);
  EXPECT_EQ(text(108, "lbNow"), "0.00042");
  EXPECT_TRUE(form(121)->IndicatorsEnabled());
  EXPECT_EQ(text(104, "lbNow"), "60.0");
  snap("main_live");
}

}  // namespace
}  // namespace zk::test
