// The band compare tab: bands from files overlaid, replaced by name, moved in
// list and drawing order, fitted, and the selected band's balloons, band
// info list and description.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <span>

#include "core/colors.h"
#include "data/settings/config_data.h"
#include "support/balloon_bounds.h"
#include "support/band_chart_squeeze.h"
#include "support/clipped_texts.h"
#include "support/fake_main_form.h"
#include "support/low_controls.h"
#include "support/paint_marks.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/synthetic_scan.h"
#include "support/temp_dir.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/buttons.h"
#include "ui/controls/category_panels.h"
#include "ui/dialogs/chooser.h"
#include "ui/frames/form_life.h"
#include "ui/qcolor.h"
#include "views/tabs/band/band_info_form.h"
#include "views/tabs/band/band_names.h"
#include "views/tabs/band/tab_band_compare.h"

namespace zk::test {
namespace {

using files::TBandDataFile;
using files::TBandPoint;
using views::TtbBandCompare;

class BandFilesChooser : public ui::IChooser {
 public:
  QStringList open;
  std::optional<TColor> color;
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return color; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString& f) override {
    filter = f;
    return open;
  }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString&,
                                                     const QString&) override {
    return std::nullopt;
  }
  QString filter;
};

// Keeps a band file of the traces, scan peaks and band info rows.
std::string saveBand(const TempDir& dir, const std::string& name, const std::vector<TBandPoint>& raw,
                     const std::vector<TBandPoint>& smooth, std::span<const TPeak* const> peaks,
                     std::span<const TPeak* const> rows, double start, double stop, int step) {
  files::TScanInfo si;
  si.Start = static_cast<int32_t>(start);
  si.Stop = static_cast<int32_t>(stop);
  si.Step = step;
  si.Time = 46005.5;
  si.Lat = {0, 48, 7, 2, 2800, 'N', {0, 0}};
  si.Lon = {0, 11, 30, 15, 0, 'E', {0, 0}};
  TBandDataFile f;
  f.Fill(raw, smooth, peaks, rows, si);
  const std::string path = dir.str(name);
  f.SaveToFile(path);
  return path;
}

// A band of a triangle from start to stop (kHz) peaking at top, one station there.
std::string writeBand(const TempDir& dir, const std::string& name, double start, double stop, double top,
                      double level, const std::string& ps, int step = 100) {
  std::vector<TBandPoint> raw, smooth;
  for (double x = start; x <= stop; x += step) {
    const double y = level - std::abs(x - top) / 100.0;
    raw.push_back({x, y + (static_cast<int>(x / step) % 3) * 0.7});
    smooth.push_back({x, y});
  }
  TPeakInfo id;
  id.PI = 0xD000 + static_cast<int>(top / 1000);
  id.PS = ps;
  TPeak peak;
  peak.Value = {static_cast<float>(top), static_cast<float>(level)};
  peak.ValueUnAligned = peak.Value;
  peak.Info = &id;
  TPeakInfo rowId = id;
  TPeak row = peak;
  row.Value.X += 2000;
  row.ValueUnAligned = row.Value;
  row.Info = &rowId;
  const TPeak* peaks[] = {&peak};
  const TPeak* rows[] = {&row};
  return saveBand(dir, name, raw, smooth, peaks, rows, start, stop, step);
}

// A band of 87.5-108 MHz in 100 kHz steps with the stations (each a scan
// peak named by its PI and PS, and a band info row), level shifted by lift.
std::string writeStations(const TempDir& dir, const std::string& name,
                          std::span<const TSyntheticStation> stations, double lift,
                          double (*level)(std::span<const TSyntheticStation>, double) = StationsLevel) {
  std::vector<TBandPoint> trace;
  for (double x = 87500; x <= 108000; x += 100) trace.push_back({x, level(stations, x) + lift});
  std::vector<TPeakInfo> ids(stations.size());
  std::vector<TPeak> peaks(stations.size());
  std::vector<const TPeak*> listed;
  for (size_t i = 0; i < stations.size(); ++i) {
    ids[i].PI = 0xD300 + static_cast<int>(i);
    ids[i].PS = "ZK " + std::to_string(i + 1) + "    ";
    peaks[i].Value = {static_cast<float>(stations[i].khz), static_cast<float>(stations[i].level + lift)};
    peaks[i].ValueUnAligned = peaks[i].Value;
    peaks[i].Info = &ids[i];
    listed.push_back(&peaks[i]);
  }
  return saveBand(dir, name, trace, trace, listed, listed, 87500, 108000, 100);
}

// The logo as a box of its size in the plot's top-right corner, so that
// pictures show the curves under it.
class LogoMainForm : public FakeMainForm {
 public:
  void DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t a, int32_t s,
                const QRect& padding, const QRect& stretch) override {
    const QRect box(target.right() - stretch.width() - padding.right(), target.top() + padding.top(),
                    stretch.width(), stretch.height());
    FakeMainForm::DrawLogo(painter, box, logoType, a, s, padding, stretch);
  }
};

class BandCompareTabTest : public ::testing::Test {
 protected:
  BandCompareTabTest() {
    host.appConfig = &cfg;
    host.appVisConfig = &vis;
    host.resize(1200, 700);
    tab = ui::makeFormPtr<TtbBandCompare>(&host, &host);
    tab->setGeometry(0, 0, 1200, 700);
    tab->SetChooser(&chooser);
    tab->SetColorSource([this] { return colors.at(nextColor++ % colors.size()); });
    tab->OnLoadError = [this](const QString& e) { errors << e; };
    int resE = 0;
    tab->AlertForm(TAlertFlagSet{afgConfChange}, resE, false);
  }
  void add(const QStringList& files) {
    chooser.open = files;
    button("btnAdd")->click();
  }
  // The band list's buttons (the band info list has buttons of the same names).
  QPushButton* button(const char* name) const {
    return tab->findChild<QGroupBox*>("gbBands")->findChild<QPushButton*>(name);
  }
  QStringList names() const {
    QStringList n;
    for (int i = 0; i < tab->BandCount(); ++i) n << tab->BandAt(i)->name;
    return n;
  }

  QtAppFirst app_;
  TempDir dir;
  TConfigData cfg = kDefaultConfigData;
  TVisualConfigData vis = kDefaultVisualConfigData;
  LogoMainForm host;
  BandFilesChooser chooser;
  std::vector<TColor> colors{0x2020E0, 0x20A020, 0xE02020};
  size_t nextColor = 0;
  QStringList errors;
  ui::FormPtr<TtbBandCompare> tab;
};

TEST_F(BandCompareTabTest, TwoFilesOverlayAndTheSameNameReplacesInPlace) {
  const std::string a = writeBand(dir, "a.bnd", 87500, 108000, 98100, 60, "FIRST");
  const std::string b = writeBand(dir, "b.bnd", 88000, 100000, 95000, 50, "SECOND", 50);
  add({QString::fromStdString(a), QString::fromStdString(b)});
  EXPECT_EQ(chooser.filter, "Band Data (*.bnd)|*.bnd");
  ASSERT_EQ(names(), (QStringList{"a.bnd", "b.bnd"}));
  TtbBandCompare::Band* first = tab->BandAt(0);
  EXPECT_EQ(first->raw->count(), 206u);
  EXPECT_DOUBLE_EQ(first->raw->xValue(0), 87.5);
  EXPECT_EQ(tab->BandAt(1)->smooth->count(), 241u);  // its own step, no resampling
  EXPECT_EQ(first->color, 0x2020E0u);
  EXPECT_EQ(tab->SelectedBand(), tab->BandAt(1));  // the last file's band
  // Smooth is the default kind: only the smooth curves are drawn.
  EXPECT_TRUE(first->smooth->active());
  EXPECT_FALSE(first->raw->active());

  // a.bnd again, now with another scan: same row, same colour, same series.
  const std::string a2 = writeBand(dir, "a.bnd", 90000, 92000, 91000, 40, "AGAIN");
  ui::ChartSeries* raw = first->raw;
  add({QString::fromStdString(a2)});
  ASSERT_EQ(names(), (QStringList{"a.bnd", "b.bnd"}));
  EXPECT_EQ(tab->BandAt(0), first);
  EXPECT_EQ(first->raw, raw);
  EXPECT_EQ(first->color, 0x2020E0u);
  EXPECT_EQ(first->raw->count(), 21u);
  EXPECT_EQ(tab->SelectedBand(), first);
  EXPECT_EQ(tab->BIF()->RowInfo(0)->PS, "AGAIN");
  EXPECT_EQ(nextColor, 2u);
}

TEST_F(BandCompareTabTest, AnIncompatibleFileStopsLoadingAndKeepsEarlierBands) {
  const std::string a = writeBand(dir, "a.bnd", 87500, 90000, 88000, 60, "FIRST");
  files::TCustomDataFile other("ZKGROUP3", "grp");
  other.AddRecord(1, std::vector<uint8_t>{1});
  other.SaveToFile(dir.str("other.bnd"));
  std::ofstream(dir.str("broken.bnd"), std::ios::binary) << "BANDANALYZE4garbage";
  const std::string c = writeBand(dir, "c.bnd", 87500, 90000, 89000, 60, "THIRD");
  add({QString::fromStdString(a), QString::fromStdString(dir.str("other.bnd")), QString::fromStdString(c)});
  EXPECT_EQ(names(), (QStringList{"a.bnd"}));
  EXPECT_EQ(errors, (QStringList{"Incompatible File!"}));
  // A damaged file is told through the main window, as every failed file.
  add({QString::fromStdString(dir.str("broken.bnd")), QString::fromStdString(c)});
  EXPECT_EQ(names(), (QStringList{"a.bnd"}));
  EXPECT_EQ(errors.size(), 1);
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_NE(host.failures[0].find(dir.str("broken.bnd")), std::string::npos) << host.failures[0];
}

TEST_F(BandCompareTabTest, UpAndDownChangeListAndDrawingOrder) {
  for (const char* n : {"a.bnd", "b.bnd", "c.bnd"})
    add({QString::fromStdString(writeBand(dir, n, 87500, 90000, 88000, 60, n))});
  TtbBandCompare::Band *a = tab->BandAt(0), *c = tab->BandAt(2);
  EXPECT_LT(a->smooth->z(), c->smooth->z());
  EXPECT_LT(a->raw->z(), c->raw->z());
  tab->SelectBand(c);
  button("btnUp")->click();
  EXPECT_EQ(names(), (QStringList{"a.bnd", "c.bnd", "b.bnd"}));
  button("btnUp")->click();
  button("btnUp")->click();  // at the top: nothing
  EXPECT_EQ(names(), (QStringList{"c.bnd", "a.bnd", "b.bnd"}));
  // Drawing order follows the list: each band draws below the ones after it.
  for (int i = 0; i + 1 < tab->BandCount(); ++i) {
    EXPECT_LT(tab->BandAt(i)->smooth->z(), tab->BandAt(i + 1)->smooth->z()) << i;
    EXPECT_LT(tab->BandAt(i)->raw->z(), tab->BandAt(i + 1)->raw->z()) << i;
  }
  button("btnDown")->click();
  EXPECT_EQ(names(), (QStringList{"a.bnd", "c.bnd", "b.bnd"}));
  EXPECT_EQ(tab->SelectedBand(), c);

  // Sorting by name, then by colour, keeps the selection.
  tab->SortBands(0);
  EXPECT_EQ(names(), (QStringList{"a.bnd", "b.bnd", "c.bnd"}));
  tab->SortBands(0);
  EXPECT_EQ(names(), (QStringList{"c.bnd", "b.bnd", "a.bnd"}));
  tab->SelectBand(a);
  chooser.color = 0xFFFFFF;
  button("btnColor")->click();
  tab->SelectBand(c);
  tab->SortBands(1);  // 0x20A020 (b), 0xE02020 (c), 0xFFFFFF (a)
  EXPECT_EQ(names(), (QStringList{"b.bnd", "c.bnd", "a.bnd"}));
  EXPECT_EQ(tab->SelectedBand(), c);

  // The Delete key on the list removes the selected band with its curves.
  const size_t series = tab->Chart()->seriesCount();
  QTest::keyRelease(tab->BandList(), Qt::Key_Delete);
  EXPECT_EQ(names(), (QStringList{"b.bnd", "a.bnd"}));
  EXPECT_EQ(tab->Chart()->seriesCount(), series - 2);
}

TEST_F(BandCompareTabTest, ExtremesFitTheVisibleCurvesAndNothingWhenNoneIsChecked) {
  add({QString::fromStdString(writeBand(dir, "a.bnd", 90000, 92000, 91000, 40, "A"))});
  // Predefined: the live band-scan model's bounds.
  EXPECT_DOUBLE_EQ(tab->Chart()->bottomAxis().minimum(), 87.0);
  EXPECT_DOUBLE_EQ(tab->Chart()->bottomAxis().maximum(), 108.0);
  tab->findChild<QComboBox*>("cbBSZoomMode")->setCurrentIndex(1);
  EXPECT_DOUBLE_EQ(tab->Chart()->bottomAxis().minimum(), 90.0);
  EXPECT_DOUBLE_EQ(tab->Chart()->bottomAxis().maximum(), 92.0);
  EXPECT_DOUBLE_EQ(tab->Chart()->leftAxis().minimum(), 30.0 - 0.5);
  EXPECT_DOUBLE_EQ(tab->Chart()->leftAxis().maximum(), 40.0 + 0.5);
  // The MKR and REF lines are kept inside the axes.
  EXPECT_GE(tab->Mkr().xValue(), 90.0);
  EXPECT_LE(tab->Mkr().xValue(), 92.0);

  tab->Chart()->bottomAxis().setMinMax(80, 85);
  tab->Chart()->leftAxis().setMinMax(1, 2);
  tab->BandAt(0)->item->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(tab->BandAt(0)->smooth->active());
  EXPECT_DOUBLE_EQ(tab->Chart()->bottomAxis().minimum(), 80.0);
  EXPECT_DOUBLE_EQ(tab->Chart()->leftAxis().maximum(), 2.0);
}

TEST_F(BandCompareTabTest, OnlyTheSelectedBandHasBalloonsAndFillsTheList) {
  add({QString::fromStdString(writeBand(dir, "a.bnd", 87500, 108000, 98100, 60, "FIRST")),
       QString::fromStdString(writeBand(dir, "b.bnd", 87500, 108000, 95000, 50, "SECOND"))});
  // b is selected: its scan peak and its band info row.
  ASSERT_EQ(tab->BIF()->RowCount(), 2);
  EXPECT_EQ(tab->BIF()->RowInfo(0)->PS, "SECOND");
  EXPECT_EQ(tab->PeakFinder().PeakCount(), 2);
  EXPECT_EQ(tab->BIF()->HighlightedRow(), -1);
  EXPECT_EQ(tab->InfoGrid()->rowCount(), 7);
  EXPECT_EQ(tab->InfoGrid()->item(2, 1)->text(), "87.5 MHz");
  EXPECT_EQ(tab->InfoGrid()->item(3, 1)->text(), "108 MHz");
  EXPECT_EQ(tab->InfoGrid()->item(4, 1)->text(), "100 kHz");
  EXPECT_EQ(tab->InfoGrid()->item(0, 1)->text(), "14.12.2026");

  // A row of the list moves the active balloon there.
  tab->BIF()->SelectRow(1);
  EXPECT_EQ(tab->PeakFinder().CurrXRef(), 97000);
  // The other band, even unchecked, once selected.
  tab->BandAt(0)->item->setCheckState(0, Qt::Unchecked);
  tab->SelectBand(tab->BandAt(0));
  EXPECT_EQ(tab->BIF()->RowInfo(0)->PS, "FIRST");
  EXPECT_EQ(tab->PeakFinder().GetPeak(0)->Value.X, 98100.f);
  EXPECT_EQ(tab->PeakFinder().CurrXRef(), -1);

  // Balloons go on the band's drawn curve: checked again, it has them.
  tab->BandAt(0)->item->setCheckState(0, Qt::Checked);
  host.show();
  tab->Chart()->replotNow();
  EXPECT_EQ(tab->PeakFinder().BalloonBoxes().size(), 2u);
  ASSERT_GE(tab->LegendTexts().size(), 1);
  EXPECT_TRUE(tab->LegendTexts()[0].contains("Y=")) << tab->LegendTexts()[0].toStdString();
  // Without a selection the MKR legend shows the frequency only.
  tab->SelectBand(nullptr);
  tab->Chart()->replotNow();
  ASSERT_GE(tab->LegendTexts().size(), 1);
  EXPECT_EQ(tab->LegendTexts()[0], QString::asprintf("MKR: %.2f MHz", tab->Mkr().xValue()));
}

// A band file whose PS holds station characters above 0x7F, as the format
// stores them (one byte each): read back byte for byte, and shown through
// the code table in the list and the balloon.
TEST_F(BandCompareTabTest, StationCharactersAboveAsciiReadBackAndShowRight) {
  const std::string ps = "M\xD9NSTER ";  // "MÜNSTER " in the default code table
  add({QString::fromStdString(writeBand(dir, "ms.bnd", 87500, 108000, 98100, 60, ps))});
  ASSERT_EQ(tab->BIF()->RowCount(), 2);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(tab->BIF()->RowInfo(r)->PS, ps);
    EXPECT_EQ(tab->BIF()->Tree()->model()->index(r, 5).data().toString(), QString::fromUtf8("MÜNSTER "));
  }
  ASSERT_GE(tab->PeakFinder().PeakCount(), 1);
  EXPECT_NE(tab->GetPeakBalloonText(*tab->PeakFinder().GetPeak(0)).find("\r\nMÜNSTER "), std::string::npos);
  host.show();
  tab->Chart()->replotNow();
  EXPECT_FALSE(saveSnapshot(*tab, "views", "bandcompare_station_characters").empty());
}

TEST_F(BandCompareTabTest, ColoursSettingsAndNeverDisabled) {
  add({QString::fromStdString(writeBand(dir, "a.bnd", 87500, 90000, 88000, 60, "A"))});
  chooser.color = 0x00FFFF;
  button("btnColor")->click();
  EXPECT_EQ(tab->BandAt(0)->color, 0x00FFFFu);
  EXPECT_EQ(tab->BandAt(0)->smooth->color(), ui::ToQColor(0x00FFFF));
  EXPECT_EQ(tab->ButtonColor(), 0x00FFFFu);
  chooser.color = 0x123456;
  tab->ColorizeMkrButton(tab->findChild<QPushButton*>("sbMKR"));
  EXPECT_EQ(tab->Mkr().pen().color(), ui::ToQColor(0x123456));

  tab->findChild<QRadioButton*>("rbRaw")->setChecked(true);
  tab->findChild<QCheckBox*>("cbBlnLevel")->setChecked(true);
  int resE = 0;
  tab->AlertForm(TAlertFlagSet{afgCollectVisuals}, resE, false);
  EXPECT_EQ(vis.BSCM_BAND_KIND, 0);
  EXPECT_TRUE(vis.BSCM_BLN_LEVEL);
  EXPECT_EQ(vis.BSCM_MKR_Color, 0x123456u);
  EXPECT_EQ(vis.BSCM_Sections & 1u, 1u);
  vis.BSCM_BAND_KIND = 1;
  vis.BSCM_BAND_FILL = 30;
  vis.BSCM_BAND_ISFILL = true;
  tab->AlertForm(TAlertFlagSet{afgPopulateVisuals}, resE, false);
  EXPECT_TRUE(tab->findChild<QRadioButton*>("rbSmooth")->isChecked());
  EXPECT_EQ(tab->BandAt(0)->smooth->transparency(), 70);
  EXPECT_TRUE(tab->BandAt(0)->smooth->active());

  tab->AlertForm(TAlertFlagSet{afgScheduler, afgReplay, afgBandScan}, resE, false);
  EXPECT_TRUE(button("btnAdd")->isEnabled());
  EXPECT_TRUE(tab->Chart()->isEnabled());
}

// Bands coloured by chance: a colour the chart's background would swallow
// (a pale pink on white, a dark blue on black) is taken darker or lighter
// until it reads there; its curves and its swatch show the colour kept.
TEST_F(BandCompareTabTest, EveryBandReadsOnTheChartsBackground) {
  colors = {0xDCC8FF, 0x0000C0, 0x400000};
  cfg.GRAPH_Background = clWhite;
  add({QString::fromStdString(writeBand(dir, "a.bnd", 87500, 90000, 88000, 60, "A")),
       QString::fromStdString(writeBand(dir, "b.bnd", 87500, 90000, 88500, 50, "B"))});
  ASSERT_EQ(tab->BandCount(), 2);
  EXPECT_GE(ContrastRatio(tab->BandAt(0)->color, clWhite), 3.0) << std::hex << tab->BandAt(0)->color;
  EXPECT_EQ(tab->BandAt(1)->color, 0x0000C0u) << "a red that reads keeps its colour";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(tab->BandAt(i)->smooth->color(), ui::ToQColor(tab->BandAt(i)->color));
    EXPECT_EQ(tab->BandAt(i)->raw->color(), ui::ToQColor(tab->BandAt(i)->color));
  }
  cfg.GRAPH_Background = clBlack;
  add({QString::fromStdString(writeBand(dir, "c.bnd", 87500, 90000, 89000, 40, "C"))});
  EXPECT_GE(ContrastRatio(tab->BandAt(2)->color, clBlack), 3.0) << std::hex << tab->BandAt(2)->color;
  // The default background is the system's button face: a near-white
  // colour of chance is measured against the face the chart paints, not
  // against the colour reference's number.
  colors = {0xECE8E7};
  cfg.GRAPH_Background = ui::clBtnFace;
  add({QString::fromStdString(writeBand(dir, "d.bnd", 87500, 90000, 89500, 40, "D"))});
  const TColor face = ui::FromQColor(ui::ToQColor(ui::clBtnFace));
  EXPECT_GE(ContrastRatio(tab->BandAt(3)->color, face), 3.0) << std::hex << tab->BandAt(3)->color;
}

// Two scans of stations that reach the top of the chart, sit on the ends of
// the band and crowd together, each balloon with its frequency, PI, PS and
// level: whichever scan is selected and with its raw or smooth trace, every
// balloon lies inside the plot and stands above its own station, at the
// tab's usual size and smaller ones. Where the room above a station is too
// low its balloon shows fewer lines or none; at the usual size most show.
// No balloon lies over either scan's trace (a neighbour's peak, its
// flanks), and none shows fewer lines than its room holds.
TEST_F(BandCompareTabTest, BalloonsStayInsideThePlot) {
  add({QString::fromStdString(writeStations(dir, "morning.bnd", kBalloonStations, 0)),
       QString::fromStdString(writeStations(dir, "evening.bnd", kBalloonStations, -6))});
  ASSERT_EQ(tab->BandCount(), 2);
  for (const char* box : {"cbBlnPI", "cbBlnPS", "cbBlnLevel"}) tab->findChild<QCheckBox*>(box)->setChecked(true);
  host.show();
  const TCustomPeakFinder& pf = tab->PeakFinder();
  ASSERT_GE(pf.PeakCount(), static_cast<int>(std::size(kBalloonStations)));
  for (const QSize size : {QSize(1200, 700), QSize(1024, 700), QSize(760, 520)})
    for (int band = 0; band < 2; ++band)
      for (const char* trace : {"rbSmooth", "rbRaw"}) {
        SCOPED_TRACE(testing::Message() << size.width() << " band " << band << " " << trace);
        host.resize(size);
        tab->setGeometry(QRect(QPoint(0, 0), size));
        tab->SelectBand(tab->BandAt(band));
        tab->findChild<QRadioButton*>(trace)->setChecked(true);
        SettleChart(*tab->Chart());
        if (size.width() > 1000) {
          EXPECT_GE(pf.BalloonBoxes().size() * 3, static_cast<size_t>(pf.PeakCount()) * 2);
        }
        EXPECT_FALSE(pf.BalloonBoxes().empty());
        EXPECT_EQ(BalloonsOutsidePlot(pf, *tab->Chart()), "");
        EXPECT_EQ(BalloonsOverStations(pf), "");
        EXPECT_EQ(BalloonsOverTraces(pf, *tab->Chart()), "");
        EXPECT_EQ(BalloonsShortOfTheirRoom(pf, *tab->Chart()), "");
    EXPECT_EQ(StationsWithoutBalloon(pf, *tab->Chart()), "");
    EXPECT_EQ(BalloonsAcrossStems(pf), "");
    EXPECT_EQ(BalloonsShortenedWithoutSign(pf, *tab->Chart()), "");
      }
  EXPECT_FALSE(saveSnapshot(*tab, "balloons", "band_compare_view").empty());
  host.hide();
}

// The band info list dragged up as far as it goes in the tab of a window
// of 1024 x 700 and of 1600 x 1000, a band of named stations selected,
// MKR and REF shown: the splitter stops where the chart keeps its axes,
// its titles and a balloon line above the peaks, where every station shows
// at least its frequency (under the logo one may find no room). Nothing
// lies over the axes' titles and numbers there nor further down, and no
// station is left out beside room for it.
TEST_F(BandCompareTabTest, TheBandInfoListDraggedUpStopsWhereTheChartKeepsItsRoom) {
  add({QString::fromStdString(writeStations(dir, "morning.bnd", kBalloonStations, 0))});
  ASSERT_EQ(tab->BandCount(), 1);
  for (const char* box : {"cbMKR", "cbREF"}) tab->findChild<QCheckBox*>(box)->setChecked(true);
  host.show();
  auto* splitter = tab->findChild<QSplitter*>("Splitter1");
  ASSERT_NE(splitter, nullptr);
  ui::ChartWidget& chart = *tab->Chart();
  const TCustomPeakFinder& pf = tab->PeakFinder();
  AtEachBandTabSize(host, *tab, [&](const QSize& size) {
    LookAtTheChartDraggedUp(*splitter, chart, pf, true);
    EXPECT_FALSE(
        saveSnapshot(*tab, "balloons", "band_compare_dragged_up_" + std::to_string(size.width())).empty());
  });
  host.hide();
}

// The MKR reading on a band of the simulated receiver's stations at 1024 x
// 700 and 1600 x 1000, with the MKR line on the floor between two stations
// (97.50 MHz, between 98.50 and 100.60, between 100.60 and 101.30) or on a
// peak: its box stands clear of the peaks and of the balloons.
TEST_F(BandCompareTabTest, TheMkrReadingStandsClearOfPeaksAndBalloons) {
  add({QString::fromStdString(
      writeStations(dir, "simulated.bnd", kSimulatedStations, 0, NarrowStationsLevel))});
  ASSERT_EQ(tab->BandCount(), 1);
  tab->findChild<QCheckBox*>("cbMKR")->setChecked(true);
  host.show();
  AtEachBandTabSize(host, *tab, [&](const QSize& size) {
    LookAtTheMkrReading(tab->Mkr(), *tab->Chart());
    EXPECT_FALSE(
        saveSnapshot(*tab, "balloons", "band_compare_reading_" + std::to_string(size.width())).empty());
  });
  host.hide();
}

// The tab in a window of 700 pixels (some 530 high), every category of the
// side panel open: the panel scrolls, and each of its controls keeps the
// height it asks for.
TEST_F(BandCompareTabTest, SidePanelScrollsInALowWindowAndKeepsItsControlsHeights) {
  auto* cpg1 = tab->findChild<ui::TCategoryPanelGroup*>("cpg1");
  ASSERT_NE(cpg1, nullptr);
  for (ui::TCategoryPanel* p : cpg1->Panels()) p->SetCollapsed(false);
  host.show();
  host.resize(1018, 530);
  tab->setGeometry(0, 0, 1018, 530);
  QCoreApplication::processEvents();
  EXPECT_EQ(LowControls(*cpg1), std::vector<std::string>{});
  EXPECT_EQ(CutControlTexts(*cpg1), std::vector<std::string>{});
  host.hide();
}

// What the list shows of names wider than their room (a letter a pixel):
// the part that tells a name from the others, after its start where room
// is left; names that share no start elide in the middle.
TEST(BandNames, TheListShowsWhatTellsTheNamesApart) {
  const auto chars = [](const QString& t) { return static_cast<int>(t.size()); };
  const struct {
    const char* what;
    QStringList names;
    int room;
    QStringList shown;
  } cases[] = {
      {"names that fit", {"a.bnd", "b.bnd"}, 10, {"a.bnd", "b.bnd"}},
      {"one day's scans",
       {"BandScan_16122025_093012_481.bnd", "BandScan_16122025_093512_130.bnd"},
       20,
       {"BandS\u2026093012_481.bnd", "BandS\u2026093512_130.bnd"}},
      {"less room than the telling part", {"BandScan_16122025_093012_481.bnd", "BandScan_16122025_141502_007.bnd"},
       8, {"\u2026093012\u2026", "\u2026141502\u2026"}},
      {"no shared start", {"Berlin north.bnd", "Munich.bnd"}, 10, {"Berli\u2026.bnd", "Munich.bnd"}},
      {"a band alone", {"BandScan_16122025_093012_481.bnd"}, 11, {"BandS\u20261.bnd"}},
  };
  for (const auto& c : cases) EXPECT_EQ(views::BandNamesShown(c.names, c.room, chars), c.shown) << c.what;
}

// Two scans saved on one day under the names the band scan proposes: the
// list tells them apart (their times show), and each shows its whole file
// name with its folder as its hint.
TEST_F(BandCompareTabTest, BandsOfOneDayReadApartInTheList) {
  const QStringList files = {
      QString::fromStdString(writeBand(dir, "BandScan_16122025_093012_481.bnd", 87500, 108000, 98100, 62, "ONE")),
      QString::fromStdString(writeBand(dir, "BandScan_16122025_141502_007.bnd", 87500, 108000, 94300, 55, "TWO"))};
  add(files);
  ASSERT_EQ(tab->BandCount(), 2);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
  auto* list = tab->findChild<QTreeWidget*>("vtrBand");
  TPaintRecorder rec(list->viewport()->size(), list->logicalDpiX(), list->logicalDpiY());
  list->viewport()->render(&rec, QPoint(), QRegion(), QWidget::RenderFlags());
  QStringList shown;
  for (const TPaintMark& m : rec.marks())
    if (m.kind == TPaintMark::Text && !m.text.trimmed().isEmpty()) shown << m.text;
  ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
  EXPECT_NE(shown[0], shown[1]) << shown.join(" | ").toStdString();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(shown[i].endsWith(i == 0 ? "093012_481.bnd" : "141502_007.bnd")) << shown[i].toStdString();
    EXPECT_EQ(QFileInfo(tab->BandAt(i)->item->toolTip(0)).absoluteFilePath(), QFileInfo(files[i]).absoluteFilePath());
  }
  saveSnapshot(*tab, "views", "bandcompare_one_day");
}

TEST_F(BandCompareTabTest, SnapshotOfThreeBands) {
  add({QString::fromStdString(writeBand(dir, "morning.bnd", 87500, 108000, 98100, 62, "ANTENNE")),
       QString::fromStdString(writeBand(dir, "noon.bnd", 87500, 108000, 94300, 55, "BAYERN3", 50)),
       QString::fromStdString(writeBand(dir, "evening.bnd", 88000, 104000, 101300, 48, "NEWS", 200))});
  tab->findChild<QCheckBox*>("cbBandFill")->setChecked(true);
  tab->SelectBand(tab->BandAt(0));
  ui::TImageLists lists;
  tab->SetImageLists(&lists);
  EXPECT_NE(tab->findChild<ui::TColorButton*>("btnHideOpts")->States(), nullptr);
  host.show();
  EXPECT_FALSE(saveSnapshot(*tab, "views", "bandcompare_three").empty());
}

}  // namespace
}  // namespace zk::test
