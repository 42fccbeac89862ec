// The GPS View page of the log viewer over a fixture campaign loaded through
// "Preview": the filters and selectors, the range, the map interaction, the
// point list; the detail tabs; and the map settings dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "campaigns/campaign_log.h"
#include "core/datetime.h"
#include "data/meters/thresholds.h"
#include "data/settings/config_data.h"
#include "fake_kmz_opener.h"
#include "log_view_tab.h"
#include "logview/drive/gps_view_rules.h"
#include "logview/drive/point_texts.h"
#include "logview/gui/gps_point_details.h"
#include "logview/gui/gps_settings_form.h"
#include "logview/gui/gps_view_page.h"
#include "logview/gui/tab_log_view.h"
#include "logview/map/tile_map.h"
#include "storage/db/db_records.h"
#include "storage/db/dbm_fb.h"
#include "storage/files/custom_data_file.h"
#include "storage/test_db_util.h"
#include "support/clipped_texts.h"
#include "support/fake_main_form.h"
#include "support/file_faults.h"
#include "support/gps_coord.h"
#include "support/past_the_viewport.h"
#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/scoped_tz.h"
#include "support/shell_run.h"
#include "support/snapshot.h"
#include "support/squeezed_controls.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/balloon.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/range_selector.h"
#include "ui/dialogs/chooser.h"
#include "ui/frames/form_life.h"

namespace zk::logview {
namespace {

namespace fs = std::filesystem;
using namespace zk::drive;
using test::CoordOf;

// Colour and file dialogs that remember what they were asked and answer as told.
class ScriptedChooser : public ui::IChooser {
 public:
  std::optional<TColor> answer;
  std::vector<TColor> asked;
  std::optional<ui::TSaveChoice> save;
  std::optional<QString> open;
  QString saveFilter, saveProposed, openFilter;
  int saveAsked = 0;
  std::optional<TColor> ChooseColor(QWidget*, TColor initial) override {
    asked.push_back(initial);
    return answer;
  }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString& filter) override {
    openFilter = filter;
    return open;
  }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString& filter,
                                                     const QString& proposed) override {
    ++saveAsked;
    saveFilter = filter;
    saveProposed = proposed;
    return save;
  }
};

// The settings record with live meter definitions.
struct Settings {
  TVisualValueList visuals = CopyDefaultVisualValues();
  TVisualValueList misc = CopyDefaultMiscVisualValues();
  TConfigData cfg = kDefaultConfigData;
  Settings() {
    cfg.VisualValues = &visuals;
    cfg.MiscVisualValues = &misc;
    cfg.APP_RDSMode = TRDSMode::modeRDS;
    cfg.GPS_SpeedUnits = 1;
    cfg.GPS_REFINE = false;
    cfg.GPS_ZOOM_AUTO = true;
    cfg.GPS_ZOOM_AUTO_MODE = 1;
    // Every kind of event shown, the path drawn.
    for (int32_t id = 1000; id <= 1004; ++id) FindVisualValue(&misc, id)->SigVisible = 1;
  }
};

class GPSView : public ::testing::Test, public test::QtAppFirst, public test::TLogViewTab {
 protected:
  // A frequency campaign "ID1" at 98.5 MHz (PIs 5201 and 5202), one "ID2" at
  // 101.1 MHz, and events: information, an unexpected stop, a band scan and
  // a lost fix. Rows go north one step a minute.
  void SetUp() override {
    folder = db::testing::makeTempFolder("gpsview");
    db::TDBMFB::Options o;
    o.log = [](const std::string&) {};
    dbm = std::make_unique<db::TDBMFB>(folder, o);
    dbm->OpenDB();
    dbm->SetOnDateTimeFormat([](double dt, bool, bool, bool, std::string& s) { s = std::to_string(dt); });
    db::TDBList rows;
    int n = 0;
    auto row = [&](const char* ident, int32_t task, int32_t clid, int32_t pi) {
      campaigns::TSchedulerDataPool pool;
      pool.FP.PI = pi;
      pool.FP.vRF = 30.0 + n;
      const auto blob = writer.Snapshot(pool);
      auto r = std::make_shared<db::TCampaignLogRecord>();
      r->G_LAT = CoordOf(48.2 + n * 0.001, true);
      r->G_LON = CoordOf(16.4, false);
      r->CNAME = "Route";
      r->CIDENT = ident;
      r->CTYPE = files::TCampaignType::cmptFreq;
      r->TNAME = "Radio";
      r->TFREQ = task;
      r->CFG_LEVEL = 40.0;
      r->CLID = clid;
      // Events carry a snapshot too; the information row's blob is left
      // empty, so the preview counts it as unreadable.
      if (clid != campaigns::clInfo) r->CLDATA.assign(blob.begin(), blob.end());
      rows.push_back(r);
      ++n;
    };
    row("ID1", 0, campaigns::clInfo, -1);
    for (int i = 0; i < 4; ++i) row("ID1", 98500, campaigns::clTask, 0x5201);
    row("ID1", 98500, campaigns::clTask, 0x5202);
    row("ID1", 98500, campaigns::clGPSFixLost, -1);
    row("ID2", 101100, campaigns::clTask, 0x6000);
    row("ID2", 101100, campaigns::clTask, 0x6000);
    row("ID2", 0, campaigns::clUnexpectedStop, -1);
    dbm->WriteList(db::LIST_CAMPAIGNLOG, rows);
    // A minute apart in the order written, with a gap of ten minutes before "ID2".
    dbm->Connection().executeImmediate("UPDATE CAMPAIGNLOG SET DTM = " + std::to_string(db::DT2DB(46370.5)) +
                                       " + ID * 60000 + CASE WHEN CIDENT = 'ID2' THEN 600000 ELSE 0 END");

    main.appConfig = &s.cfg;
    makeView(dbm.get(), QSize(1280, 800));
    page = &view->GPSView();
    view->SetChooser(&chooser);
    page->SetChooser(&chooser);
    page->SetKmzOpener(&opener);
  }
  void TearDown() override {
    closeView();
    dbm.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // "Preview" on the campaign page, where the user presses it.
  void preview() {
    find<QTabWidget>("PageControl1")->setCurrentIndex(TtbLogView::pgCampaign);
    find<QPushButton>("btnPreview")->click();
    ASSERT_EQ(find<QTabWidget>("PageControl2")->currentIndex(), 1);
  }
  // The user's choice in a combo box: the index, then its handler.
  void choose(const char* box, const QString& text) {
    auto* c = find<QComboBox>(box);
    const int i = c->findText(text, Qt::MatchStartsWith);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  void click(const char* name) { find<QAbstractButton>(name)->click(); }
  // The kinds of the visible valid points, in valid order.
  std::vector<int32_t> visibleKinds() {
    std::vector<int32_t> kinds;
    for (int i = 0; i < page->Layer().VPointCount(); ++i)
      if (page->Layer().GetVPoint(i)->Visible) kinds.push_back(page->Layer().GetVPoint(i)->PointType);
    return kinds;
  }
  QStringList items(const char* box) {
    QStringList r;
    auto* c = find<QComboBox>(box);
    for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
    return r;
  }

  fs::path folder;
  std::unique_ptr<db::TDBMFB> dbm;
  campaigns::TCampaignBlobWriter writer;
  Settings s;
  TGPSViewPage* page = nullptr;
  ScriptedChooser chooser;
  test::FakeKmzOpener opener;
};

// Until a map definition gives the chosen signal's scale, the colour scale
// runs red at 0, green at 20 and blue at 90 (stored BGR colours).
TEST_F(GPSView, WithoutAMapDefinitionTheScaleIsTheInitialOne) {
  Settings bare;
  bare.misc.clear();
  test::FakeMainForm other;
  other.appConfig = &bare.cfg;
  auto* v = ui::makeForm<TtbLogView>(&other, &other);
  const TGradient& g = v->GPSView().Gradient();
  std::vector<std::pair<double, TColor>> points;
  for (int i = 0; i < g.Count(); ++i) points.emplace_back(g.GetValue(i)->Value, g.GetValue(i)->Color);
  EXPECT_EQ(points, (std::vector<std::pair<double, TColor>>{{0, 0x0000FF}, {20, 0x00FF00}, {90, 0xFF0000}}));
  ui::shutdown(v);
}

TEST_F(GPSView, PreviewFillsTheSelectorsAndShowsEveryPoint) {
  preview();
  ASSERT_EQ(errors.size(), 1) << errors.join("\n").toStdString();
  EXPECT_TRUE(errors[0].startsWith("1 campaign log entries")) << errors[0].toStdString();
  EXPECT_EQ(page->Layer().VPointCount(), 10);
  EXPECT_EQ(visibleKinds().size(), 10u);
  EXPECT_EQ(items("cbGPSIDs"), (QStringList{"None", "All", "ID1", "ID2"}));
  EXPECT_EQ(items("cbGPSFRs"), (QStringList{"None", "All", "98.50 MHz [Radio]", "101.10 MHz [Radio]"}));
  EXPECT_EQ(find<QComboBox>("cbGPSPIs")->currentText(), "All");
  EXPECT_EQ(items("cbGPSPIFR"), QStringList{"All"});
  EXPECT_TRUE(find<QCheckBox>("cbGPSViewAutoFit")->isChecked());
  EXPECT_FALSE(find<QLabel>("lbGPSRangeStart")->text().isEmpty());
  // The walk is over: the pages take input again and the progress is gone.
  EXPECT_TRUE(find<QTabWidget>("PageControl1")->isEnabled());
  EXPECT_TRUE(find<QProgressBar>("pb1")->isHidden());
  EXPECT_EQ(find<QProgressBar>("pb1")->value(), 100);
}

TEST_F(GPSView, APreviewWithoutPositionedRowsStaysOnTheList) {
  preview();
  dbm->Connection().executeImmediate("UPDATE CAMPAIGNLOG SET G_LAT = 0");
  view->RefreshView(view->DataSet(TtbLogView::pgCampaign));
  auto* pages = find<QTabWidget>("PageControl2");
  pages->setCurrentIndex(0);
  find<QPushButton>("btnPreview")->click();
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_EQ(page->Layer().PointCount(), 0);
  EXPECT_EQ(items("cbGPSIDs"), (QStringList{"None", "All"}));
  EXPECT_EQ(find<QListWidget>("lbGPSPoints")->count(), 0);
}

TEST_F(GPSView, ColourButtonsSetTheirEventColourOnlyWhenChosen) {
  preview();
  TVisualValueB& bs = *FindVisualValue(&s.misc, 1000);
  const TColor was = bs.Color;
  chooser.answer.reset();
  click("sbGPSEvBS");
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0], was);  // the glyph's colour
  EXPECT_EQ(bs.Color, was);
  chooser.answer = 0x00FF00;
  click("sbGPSEvBS");
  EXPECT_EQ(bs.Color, 0x00FF00u);
  click("sbGPSPath");
  EXPECT_EQ(FindVisualValue(&s.misc, 1003)->Color, 0x00FF00u);
  EXPECT_EQ(page->Layer().PathColor(), 0x00FF00u);
}

TEST_F(GPSView, SelectorListsOpenAsWideAsTheirWidestItem) {
  preview();
  auto* box = find<QComboBox>("cbGPSFRs");
  box->setFixedWidth(60);
  QTest::mousePress(box, Qt::LeftButton);
  box->hidePopup();
  EXPECT_GE(box->view()->minimumWidth(), box->fontMetrics().horizontalAdvance("101.10 MHz [Radio]"));
}

TEST_F(GPSView, ASettingsChangeRetitlesClearsTheSelectionAndRecoloursTheBalloons) {
  preview();
  page->BalloonLayer().SetInfoPoint(page->Layer().GetVPoint(2));
  click("btnNextPoint");
  ASSERT_EQ(find<QListWidget>("lbGPSPoints")->count(), 1);
  s.cfg.APP_RDSMode = TRDSMode::modeRBDS;
  s.cfg.BLN_ActiveBGColor = 0x010203;
  s.cfg.BLN_InactiveTextColor = 0x040506;
  view->AlertForm(TAlertFlagSet{afgConfChange});
  EXPECT_EQ(find<QLabel>("Label36")->text(), "CALL");
  EXPECT_EQ(find<QLabel>("Label25")->text(), "CALL");
  EXPECT_EQ(find<QListWidget>("lbGPSPoints")->count(), 0);
  EXPECT_TRUE(page->Layer().MarkedPoints().empty());
  EXPECT_EQ(page->BalloonLayer().InfoPoint(), nullptr);
  EXPECT_EQ(find<QLabel>("lbGPSDT")->text(), "");
  EXPECT_EQ(page->PeakFinder().GetColor(0), 0x010203u);
  EXPECT_EQ(page->PeakFinder().GetColor(5), 0x040506u);
}

TEST_F(GPSView, IdentifierNoneLeavesOnlyInformationAndUnexpectedStops) {
  preview();
  choose("cbGPSIDs", "None");
  EXPECT_EQ(visibleKinds(), (std::vector<int32_t>{gpkCampaignInfo, gpkUnexpectedStop}));
  choose("cbGPSIDs", "ID2");
  EXPECT_EQ(visibleKinds(), (std::vector<int32_t>{gpkCampaignInfo, gpkFreq, gpkFreq, gpkUnexpectedStop}));
}

TEST_F(GPSView, HideLeavesEventsOnly) {
  preview();
  click("cbHideSignals");
  EXPECT_EQ(visibleKinds(), (std::vector<int32_t>{gpkCampaignInfo, gpkFixLost, gpkUnexpectedStop}));
  click("cbHideSignals");
  EXPECT_EQ(visibleKinds().size(), 10u);
  // The event boxes write their definition's visibility.
  click("cbGPSEvGeneral");
  EXPECT_EQ(FindVisualValue(&s.misc, 1004)->SigVisible, 0);
  EXPECT_EQ(visibleKinds().size(), 9u);
}

TEST_F(GPSView, AFrequencyListsItsPIsAndAllOrNoneLeavesOnlyAll) {
  preview();
  choose("cbGPSFRs", "98.50");
  EXPECT_EQ(items("cbGPSFRPI"), (QStringList{"All", "5201", "5202"}));
  choose("cbGPSFRPI", "5202");
  EXPECT_EQ(visibleKinds(), (std::vector<int32_t>{gpkCampaignInfo, gpkFreq, gpkFixLost, gpkUnexpectedStop}));
  for (const char* all : {"All", "None"}) {
    choose("cbGPSFRs", all);
    EXPECT_EQ(items("cbGPSFRPI"), QStringList{"All"}) << all;
  }
  // "None" hides every frequency point.
  EXPECT_EQ(visibleKinds(), (std::vector<int32_t>{gpkCampaignInfo, gpkFixLost, gpkUnexpectedStop}));
}

TEST_F(GPSView, AnEmptyNumberEditChangesNothing) {
  preview();
  auto* ed = find<QDoubleSpinBox>("edDistance");
  const double before = s.cfg.GPS_REFINE_DIST;
  ed->findChild<QLineEdit*>()->clear();
  EXPECT_EQ(s.cfg.GPS_REFINE_DIST, before);
  EXPECT_EQ(visibleKinds().size(), 10u);
  ed->setValue(12.5);
  EXPECT_DOUBLE_EQ(s.cfg.GPS_REFINE_DIST, 12.5);
  // Minutes are stored whole, and the edit shows what was stored.
  auto* time = find<QDoubleSpinBox>("edTime");
  time->setValue(2.6);
  EXPECT_EQ(s.cfg.GPS_REFINE_TIME, 3);
  EXPECT_EQ(time->value(), 3.0);
}

TEST_F(GPSView, RangeStartHidesEarlierPointsUntilSwitchedOff) {
  preview();
  auto* rs = find<ui::TRangeSelector>("rsGPS");
  rs->SetStartOn(true);
  rs->SetSelStart(4);
  // Information (index 0) stays; indexes 1 to 3 go.
  EXPECT_EQ(visibleKinds().size(), 7u);
  EXPECT_FALSE(page->Layer().GetVPoint(3)->Visible);
  EXPECT_TRUE(page->Layer().GetVPoint(4)->Visible);
  EXPECT_FALSE(find<QLabel>("lbGPSRangeStart")->text().endsWith(" [OFF]"));
  rs->SetStartOn(false);
  EXPECT_EQ(visibleKinds().size(), 10u);
  EXPECT_TRUE(find<QLabel>("lbGPSRangeStart")->text().endsWith(" [OFF]"));
  click("btnGPSMax");
  EXPECT_EQ(rs->SelStart(), 0);
  EXPECT_EQ(rs->SelEnd(), 9);
}

TEST_F(GPSView, CentreDoesNothingWithoutValidPoints) {
  const auto before = page->Map().ViewPortLLCenter();
  click("btnGPSViewCenter");
  EXPECT_EQ(page->Map().ViewPortLLCenter().X, before.X);
  EXPECT_EQ(page->Map().ViewPortLLCenter().Y, before.Y);
  preview();
  click("btnGPSViewCenter");
  EXPECT_NEAR(page->Map().ViewPortLLCenter().Y, 48.2045, 1e-3);
  EXPECT_FALSE(find<QCheckBox>("cbGPSViewAutoFit")->isChecked());
}

TEST_F(GPSView, AfterADragAutoFitIsOffAndFiltersLeaveTheMap) {
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  preview();
  QWidget* box = page->MapBox();
  const QPoint c = box->rect().center();
  QTest::mousePress(box, Qt::LeftButton, {}, c);
  QTest::mouseMove(box, c + QPoint(40, 30));
  QTest::mouseRelease(box, Qt::LeftButton, {}, c + QPoint(40, 30));
  EXPECT_FALSE(find<QCheckBox>("cbGPSViewAutoFit")->isChecked());
  EXPECT_FALSE(s.cfg.GPS_ZOOM_AUTO);
  const auto centre = page->Map().ViewPortLLCenter();
  const int zoom = page->Map().Zoom();
  choose("cbGPSIDs", "ID2");
  EXPECT_EQ(page->Map().ViewPortLLCenter().X, centre.X);
  EXPECT_EQ(page->Map().ViewPortLLCenter().Y, centre.Y);
  EXPECT_EQ(page->Map().Zoom(), zoom);
}

TEST_F(GPSView, PressingOnAPointListsAndShowsItAndADoubleClickZoomsThere) {
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  preview();
  QWidget* box = page->MapBox();
  PGPSPoint P = page->Layer().GetVPoint(3);
  auto screenOf = [&](PGPSPoint p) {
    const auto w = page->Layer().WorldPixel(*p, page->Map().Zoom());
    return QPoint(int(w.X - page->Map().VPOffset().X), int(w.Y - page->Map().VPOffset().Y));
  };
  QTest::mouseClick(box, Qt::LeftButton, {}, screenOf(P));
  auto* list = find<QListWidget>("lbGPSPoints");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(page->BalloonLayer().InfoPoint(), P);
  EXPECT_EQ(find<QLabel>("lbGPSDT")->text().toStdString(), PointDateTimeText(page->Context(), *P, true));

  const int zoom = page->Map().Zoom();
  QTest::mouseDClick(box, Qt::LeftButton, {}, screenOf(P));
  EXPECT_EQ(page->Map().Zoom(), zoom + 1);
  EXPECT_FALSE(find<QCheckBox>("cbGPSViewAutoFit")->isChecked());
  EXPECT_EQ(page->BalloonLayer().InfoPoint(), P);
  EXPECT_EQ(list->item(list->count() - 1)->data(Qt::UserRole).value<void*>(), static_cast<void*>(P));
}

TEST_F(GPSView, MapSubTypeBeyondTheListIsTheRoadMap) {
  for (auto [setting, type] : {std::pair{0, map::TMapSubType::subtRoadMap},
                               {1, map::TMapSubType::subtTerrain},
                               {2, map::TMapSubType::subtSatellite},
                               {3, map::TMapSubType::subtRoadMap},
                               {-1, map::TMapSubType::subtRoadMap}}) {
    s.cfg.GPS_MAP_SUBTYPE = setting;
    page->ApplyGPSViewSettings();
    EXPECT_EQ(page->Map().SubType(), type) << setting;
  }
}

TEST_F(GPSView, PrevNextStayAtTheEndsAndListDoubleClickCentres) {
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  preview();
  auto* list = find<QListWidget>("lbGPSPoints");
  // Nothing happens without a balloon point.
  click("btnNextPoint");
  EXPECT_EQ(list->count(), 0);
  PGPSPoint first = page->Layer().GetVPoint(0);
  page->BalloonLayer().SetInfoPoint(first);
  click("btnPrevPoint");
  EXPECT_EQ(page->BalloonLayer().InfoPoint(), first);
  ASSERT_EQ(list->count(), 1);
  EXPECT_TRUE(list->item(0)->text().endsWith(" [INF]"));
  for (int i = 0; i < 12; ++i) click("btnNextPoint");
  PGPSPoint last = page->Layer().GetVPoint(9);
  EXPECT_EQ(page->BalloonLayer().InfoPoint(), last);
  EXPECT_EQ(page->Layer().MarkedPoints(), TPointList{last});
  EXPECT_EQ(find<QLabel>("lbGPSDT")->text().toStdString(), PointDateTimeText(page->Context(), *last, true));

  page->BalloonLayer().SetInfoPoint(nullptr);
  find<QCheckBox>("cbGPSViewAutoFit")->setChecked(true);
  ASSERT_EQ(list->count(), 1);
  const QRect r = list->visualItemRect(list->item(0));
  // The view takes a double click only after the press that started it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(page->BalloonLayer().InfoPoint(), last);
  EXPECT_EQ(page->Map().Zoom(), 14);
  EXPECT_NEAR(page->Map().ViewPortLLCenter().Y, last->LatD, 1e-4);
  EXPECT_FALSE(find<QCheckBox>("cbGPSViewAutoFit")->isChecked());
}

TEST_F(GPSView, WheelOverTheMapZoomsOneLevel) {
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  preview();
  QWidget* box = page->MapBox();
  const int zoom = page->Map().Zoom();
  EXPECT_TRUE(view->MainWheel(-120, {}, box->mapToGlobal(box->rect().center())));
  EXPECT_EQ(page->Map().Zoom(), zoom - 1);
  // Elsewhere in the tab the grids keep the wheel.
  QWidget* list = find<QListWidget>("lbGPSPoints");
  EXPECT_FALSE(view->MainWheel(-120, {}, list->mapToGlobal(list->rect().center())));
  EXPECT_EQ(page->Map().Zoom(), zoom - 1);
}

// With every panel open the side column is taller than the page at the
// small and the large screen and scrolls: its controls keep their widths
// and stay clear of the scroll bar (the zoom buttons, the number boxes,
// the zoom mode and the colour scale whole, beside the bar, not under it).
TEST_F(GPSView, AScrollingSideColumnKeepsItsControlsBesideTheBar) {
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  find<QTabWidget>("PageControl1")->setCurrentIndex(TtbLogView::pgCampaign);
  find<QTabWidget>("PageControl2")->setCurrentIndex(1);
  auto* group = find<ui::TCategoryPanelGroup>("cpgGPS");
  ASSERT_NE(group, nullptr);
  group->ApplySections(~0u);
  // The log viewer's room in the main window at 1024 x 700 and 1600 x 1000.
  for (const QSize size : {QSize(1016, 470), QSize(1592, 770)}) {
    SCOPED_TRACE(size.width());
    main.resize(size);
    view->resize(size);
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
    ASSERT_TRUE(group->verticalScrollBar()->isVisible());
    EXPECT_EQ(test::ControlsPastTheViewport(*group), std::vector<std::string>{});
    EXPECT_EQ(test::SqueezedControls(*group), std::vector<std::string>{});
    EXPECT_EQ(test::CutControlTexts(*group), std::vector<std::string>{});
    // The map keeps the rest of the page.
    EXPECT_EQ(group->mapTo(view, QPoint(0, 0)).x(),
              find<QWidget>("pbGPSMap")->mapTo(view, QPoint(0, 0)).x() + find<QWidget>("pbGPSMap")->width() + 2);
  }
}

TEST_F(GPSView, Snapshots) {
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  find<QTabWidget>("PageControl1")->setCurrentIndex(TtbLogView::pgCampaign);
  find<QTabWidget>("PageControl2")->setCurrentIndex(1);
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveSnapshot(*view, "logview", "gps_view_no_points").empty());
  preview();
  page->BalloonLayer().SetInfoPoint(page->Layer().GetVPoint(1));
  click("btnNextPoint");
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveSnapshot(*view, "logview", "gps_view_fixture").empty());
}

// ---- the view as a KMZ archive ---------------------------------------------

// Reads an archive's document from outside: every folder as "path
// visibility placemarks" (the dated folder as "*"), and the line strings of
// the path placemarks as "path/name lines".
constexpr const char* kKmzOutline = R"(
import sys, zipfile, xml.etree.ElementTree as ET
k = '{http://www.opengis.net/kml/2.2}'
z = zipfile.ZipFile(sys.argv[1])
if z.testzip() is not None: sys.exit(3)
def walk(node, path):
  for f in node.findall(k + 'Folder'):
    p = path + '/' + f.findtext(k + 'name') if path else '*'
    print(p, f.findtext(k + 'visibility'), len(f.findall(k + 'Placemark')))
    walk(f, p)
  for m in node.findall(k + 'Placemark'):
    if m.findtext(k + 'name') in ('Normal', 'Gaps'):
      print(path + '/' + m.findtext(k + 'name'), 'lines', len(m.findall('.//' + k + 'LineString')))
walk(ET.fromstring(z.read('doc.kml')).find(k + 'Document'), '')
)";

class GPSViewKmz : public GPSView {
 protected:
  // Saves the view through "Save As" and returns the archive's outline.
  QStringList saveAndOutline() {
    const fs::path kmz = folder / "drive.kmz";
    fs::remove(kmz);
    chooser.save = ui::TSaveChoice{QString::fromStdString(kmz.string()), 0};
    click("btnGPSSaveAs");
    EXPECT_TRUE(fs::exists(kmz)) << errors.join("\n").toStdString();
    int rc = 0;
    const std::string out = test::RunPython(folder, kKmzOutline, {kmz.string()}, rc);
    EXPECT_EQ(rc, 0) << out;
    return QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
  }
  // Chooses a signal; its folders are named after its meter definition.
  QString chooseSignal(int index, int32_t meter) {
    auto* box = find<QComboBox>("cbGPSSignal");
    box->setCurrentIndex(index);
    emit box->activated(index);
    return QString::fromStdString(FindVisualValue(&s.visuals, meter)->NameText());
  }
};

// Each control of the view reaches the archive: the signal names the
// campaign's sub-folder, the frequency filter keeps one campaign, the event
// and path boxes and the range thin what is written.
TEST_F(GPSViewKmz, TheArchiveHoldsWhatTheViewShows) {
  preview();
  ASSERT_TRUE(test::haveTool("python3"));
  // Everything: both frequency campaigns (five and two measurements), the
  // first one opened; the information row, the lost fix and the unexpected
  // stop under "General"; two paths (ten minutes apart), one gap between.
  const QString rf = chooseSignal(0, 100);
  click("cbEnableRefine");  // paths split at gaps of five minutes
  find<QDoubleSpinBox>("edTime")->setValue(5.0);
  const QStringList all = saveAndOutline();
  EXPECT_TRUE(all.contains("*/Freq Campaigns 1 0")) << all.join("\n").toStdString();
  EXPECT_TRUE(all.contains("*/Freq Campaigns/98.50 MHz 1 0"));
  EXPECT_TRUE(all.contains("*/Freq Campaigns/98.50 MHz/" + rf + " 1 5"));
  EXPECT_TRUE(all.contains("*/Freq Campaigns/101.10 MHz/" + rf + " 0 2"));
  EXPECT_TRUE(all.contains("*/Events/General 1 3")) << all.join("\n").toStdString();
  EXPECT_TRUE(all.contains("*/Path/Normal lines 2")) << all.join("\n").toStdString();
  EXPECT_TRUE(all.contains("*/Path/Gaps lines 1"));
  EXPECT_TRUE(all.filter("PI Campaigns/").isEmpty());  // no PI campaign

  // Another signal, one frequency, general events off, no path, and the
  // range ending before the last measurement.
  const QString mpx = chooseSignal(3, 104);
  ASSERT_NE(mpx, rf);
  choose("cbGPSFRs", "101.10");
  find<QCheckBox>("cbGPSEvGeneral")->setChecked(false);
  find<QCheckBox>("cbPathLayer")->setChecked(false);
  auto* range = find<ui::TRangeSelector>("rsGPS");
  range->SetEndOn(true);
  range->SetSelEnd(7);
  const QStringList some = saveAndOutline();
  EXPECT_EQ(some.filter("*/Freq Campaigns/").size(), 2) << some.join("\n").toStdString();
  EXPECT_TRUE(some.contains("*/Freq Campaigns/101.10 MHz/" + mpx + " 1 1"));
  // The information row (kind 12) goes to "General" whatever its box says;
  // the unexpected stop, which would too, lies past the range.
  EXPECT_TRUE(some.contains("*/Events/General 1 1"));
  EXPECT_TRUE(some.contains("*/Path/Normal lines 0"));
}

// Every placemark's <when>, one a line, in document order.
constexpr const char* kKmzWhens = R"(
import sys, zipfile, xml.etree.ElementTree as ET
k = '{http://www.opengis.net/kml/2.2}'
for w in ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('doc.kml')).iter(k + 'when'): print(w.text)
)";

// A globe viewer reads <when> as UTC. The rows hold local times (here in
// Berlin: in winter, in summer, on both sides of each change of the clocks,
// and one whose UTC day is the day before): each arrives less its offset.
TEST_F(GPSViewKmz, TimesAreUtcWhateverTheZoneTheRowsWereLoggedIn) {
  ASSERT_TRUE(test::haveTool("python3"));
  zk::test::ScopedTz berlin("Europe/Berlin");
  const struct {
    int year, month, day, hour, minute, second;
    const char* utc;
  } rows[] = {
      {2026, 1, 15, 12, 0, 0, "2026-01-15T11:00:00Z"},  {2026, 3, 29, 1, 59, 0, "2026-03-29T00:59:00Z"},
      {2026, 3, 29, 3, 1, 0, "2026-03-29T01:01:00Z"},   {2026, 7, 15, 12, 0, 0, "2026-07-15T10:00:00Z"},
      {2026, 10, 25, 1, 30, 0, "2026-10-24T23:30:00Z"}, {2026, 10, 25, 3, 30, 0, "2026-10-25T02:30:00Z"},
      {2026, 12, 1, 0, 30, 0, "2026-11-30T23:30:00Z"},  {2026, 12, 14, 12, 0, 0, "2026-12-14T11:00:00Z"},
      {2026, 12, 14, 12, 10, 30, "2026-12-14T11:10:30Z"}, {2026, 12, 14, 12, 20, 0, "2026-12-14T11:20:00Z"},
  };
  // The rows in the order they were logged, each at its local time.
  std::string cases;
  std::vector<std::string> want;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    const DateTime local = EncodeDateTime(r.year, r.month, r.day, r.hour, r.minute, r.second, 0);
    cases += " WHEN " + std::to_string(i) + " THEN " + std::to_string(db::DT2DB(local));
    want.push_back(r.utc);
  }
  dbm->Connection().executeImmediate("UPDATE CAMPAIGNLOG SET DTM = CASE ID - (SELECT MIN(ID) FROM CAMPAIGNLOG)" +
                                     cases + " END");
  preview();
  const fs::path kmz = folder / "berlin.kmz";
  chooser.save = ui::TSaveChoice{QString::fromStdString(kmz.string()), 0};
  click("btnGPSSaveAs");
  ASSERT_TRUE(fs::exists(kmz)) << ::testing::PrintToString(main.failures);
  int rc = 0;
  const std::string out = test::RunPython(folder, kKmzWhens, {kmz.string()}, rc);
  ASSERT_EQ(rc, 0) << out;
  std::vector<std::string> got;
  for (const QString& l : QString::fromStdString(out).split('\n', Qt::SkipEmptyParts)) got.push_back(l.toStdString());
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

// The tab locks its pages and shows the bar while the archive is written,
// and gives every control back its own state afterwards, also after a
// failure, whose reason reaches the tab's message.
TEST_F(GPSViewKmz, WritingLocksThePagesAndRestoresThem) {
  main.show();  // the bar shows only in a shown window
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  preview();
  auto* bar = find<QProgressBar>("pb1");
  auto* preview = find<QPushButton>("btnPreview");
  auto* max = find<QPushButton>("btnGPSMax");
  max->setEnabled(false);  // disabled before: stays so
  struct Seen {
    bool shown = false, lockedWhenShown = false;
  } seen;
  struct Watch : QObject {
    Seen& seen;
    QWidget* control;
    Watch(Seen& s, QWidget* c) : seen(s), control(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) {
        seen.shown = true;
        seen.lockedWhenShown = !control->isEnabled();
      }
      return false;
    }
  } watch(seen, find<QPushButton>("btnGPSSaveAs"));
  bar->installEventFilter(&watch);

  const struct {
    const char* name;
    fs::path target;
    bool written;
  } cases[] = {
      {"written", folder / "ok.kmz", true},
      {"folder missing", folder / "missing" / "no.kmz", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen = {};
    errors.clear();
    main.failures.clear();
    chooser.save = ui::TSaveChoice{QString::fromStdString(c.target.string()), 0};
    click("btnGPSSaveAs");
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.lockedWhenShown);
    EXPECT_EQ(fs::exists(c.target), c.written);
    // A file not written is told through the main window, as every failed file.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(main.failures.empty(), c.written) << ::testing::PrintToString(main.failures);
    if (!c.written && !main.failures.empty()) {
      EXPECT_NE(main.failures[0].find(c.target.string()), std::string::npos) << main.failures[0];
    }
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_TRUE(find<QPushButton>("btnGPSSaveAs")->isEnabled());
    EXPECT_FALSE(max->isEnabled());
  }
  bar->removeEventFilter(&watch);
}

// Each stage of the writing counts from 0 to the whole of it.
TEST_F(GPSViewKmz, ProgressRunsEachStageToItsEnd) {
  preview();
  std::vector<std::string> calls;
  page->Progress = [&](TCampaignFileProgress step, int percent) {
    calls.push_back(step == TCampaignFileProgress::Start ? "start"
                    : step == TCampaignFileProgress::End ? "end"
                                                         : std::to_string(percent));
  };
  chooser.save = ui::TSaveChoice{QString::fromStdString((folder / "p.kmz").string()), 0};
  click("btnGPSSaveAs");
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls.front(), "start");
  EXPECT_EQ(calls.back(), "end");
  // Two stages: the document, then the archive; each from 0 up to 100.
  std::vector<std::vector<int>> stages;
  for (size_t i = 1; i + 1 < calls.size(); ++i) {
    const int v = std::stoi(calls[i]);
    if (v == 0 && (stages.empty() || stages.back().back() != 0)) stages.emplace_back();
    stages.back().push_back(v);
  }
  ASSERT_EQ(stages.size(), 2u);
  for (const auto& st : stages) {
    EXPECT_TRUE(std::is_sorted(st.begin(), st.end()));
    EXPECT_EQ(st.back(), 100);
  }
}

// "Save As" and "Google Earth" refuse with their messages; a good start hands
// the globe viewer a hidden archive in the database's backup folder, which
// goes with the log viewer.
TEST_F(GPSViewKmz, ButtonsRefuseWithTheirMessagesAndTheOpenedArchiveGoesWithTheTab) {
  const struct {
    const char* name;
    bool loaded;
    const char* button;
    std::string executable;
    int error;
    QString message;
  } cases[] = {
      {"no data, save", false, "btnGPSSaveAs", "/usr/bin/globe", 0, "There is no valid data to export!"},
      {"no data, globe", false, "btnGPSGoogle", "/usr/bin/globe", 0, "There is no valid data to export!"},
      {"no association", true, "btnGPSGoogle", "", 0, "Please install Google Earth!"},
      {"start fails", true, "btnGPSGoogle", "/usr/bin/globe", 2, "ASSOC ERROR = 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.loaded && page->Layer().VPointCount() == 0) preview();
    errors.clear();
    chooser.saveAsked = 0;
    opener.executable = c.executable;
    opener.error = c.error;
    click(c.button);
    EXPECT_EQ(errors, QStringList{c.message});
    EXPECT_EQ(chooser.saveAsked, 0);
  }
  errors.clear();
  opener = test::FakeKmzOpener{};
  click("btnGPSGoogle");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  ASSERT_EQ(opener.opened.size(), 1u);
  const fs::path opened = opener.opened[0];
  EXPECT_EQ(opened.parent_path(), dbm->BackupFolder());
  EXPECT_TRUE(opened.filename().string().starts_with(".~ZK2GPSTMP_")) << opened;
  EXPECT_EQ(opened.extension(), ".kmz");
  EXPECT_TRUE(fs::exists(opened));
  closeView();
  EXPECT_FALSE(fs::exists(opened));
}

// When the backup folder cannot be made, the globe viewer's archive and the
// document go to the fallback folder; they go with the log viewer too, and
// nothing else there is touched.
TEST_F(GPSViewKmz, TemporaryFilesInTheFallbackFolderGoWithTheTab) {
  preview();
  const fs::path fallback = folder / "program";
  fs::create_directories(fallback);
  std::ofstream(fallback / "keep.kmz") << "the user's";
  page->SetFallbackFolder(fallback);
  std::error_code ec;
  fs::remove_all(dbm->BackupFolder(), ec);
  std::ofstream(dbm->BackupFolder()) << "a file where the folder should be";
  errors.clear();
  opener = test::FakeKmzOpener{};
  click("btnGPSGoogle");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(fs::path(opener.opened[0]).parent_path(), fallback);
  auto names = [&] {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(fallback)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  ASSERT_EQ(names().size(), 3u);  // the archive, the document and the user's file
  closeView();
  EXPECT_EQ(names(), std::vector<std::string>{"keep.kmz"});
}

TEST_F(GPSViewKmz, SaveAsProposesAStampedNameAndACancelWritesNothing) {
  preview();
  errors.clear();
  chooser.save.reset();
  click("btnGPSSaveAs");
  EXPECT_EQ(chooser.saveAsked, 1);
  EXPECT_EQ(chooser.saveFilter, "Google Earth (*.kmz)|*.kmz");
  EXPECT_TRUE(chooser.saveProposed.startsWith("ZK2GPS_")) << chooser.saveProposed.toStdString();
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(find<QProgressBar>("pb1")->isHidden());
  std::error_code ec;
  EXPECT_FALSE(fs::exists(dbm->BackupFolder(), ec) &&
               std::any_of(fs::directory_iterator(dbm->BackupFolder()), fs::directory_iterator(),
                           [](const fs::directory_entry& e) { return e.path().extension() == ".kmz"; }));
}

// ---- campaign data files ----------------------------------------------------

class GPSViewFiles : public GPSView {
 protected:
  // The previewed campaign log written by the list's Export as a campaign
  // data file.
  fs::path exportCampaignFile() {
    const fs::path cgn = folder / "tour.cgn";
    chooser.save = ui::TSaveChoice{QString::fromStdString(cgn.string()), 1};
    click("btnExportCamp");
    EXPECT_TRUE(fs::exists(cgn)) << errors.join("\n").toStdString();
    return cgn;
  }
  // A record container of another kind.
  fs::path foreignFile() {
    const fs::path p = folder / "foreign.cgn";
    files::TCustomDataFile f("GROUPDATA0010.0", "grp");
    f.AddRecord(2, std::vector<uint8_t>(1600, 0));
    f.SaveToFile(p.string());
    return p;
  }
  // What the view shows: the points' kinds and the campaign selectors.
  QStringList shown() {
    QStringList r;
    for (int32_t k : visibleKinds()) r << QString::number(k);
    return QStringList{r.join(' '), items("cbGPSIDs").join('|'), items("cbGPSFRs").join('|'),
                       items("cbGPSPIs").join('|')};
  }
  void expectUnlocked() {
    EXPECT_TRUE(find<QProgressBar>("pb1")->isHidden());
    EXPECT_TRUE(find<QPushButton>("btnLoadFile")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("btnPreview")->isEnabled());
  }
};

// An imported export shows the same drive test as the preview of its rows.
TEST_F(GPSViewFiles, ImportFileShowsTheFilesPoints) {
  preview();
  const QStringList previewed = shown();
  ASSERT_FALSE(previewed[0].isEmpty());
  chooser.open = QString::fromStdString(exportCampaignFile().string());
  // Another view in between: the import replaces it.
  choose("cbGPSIDs", "ID2");
  ASSERT_NE(shown(), previewed);
  errors.clear();
  click("btnLoadFile");
  EXPECT_EQ(chooser.openFilter, "Campaign Data (*.cgn)|*.cgn");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(shown(), previewed);
  EXPECT_EQ(page->Layer().VPointCount(), 10);
  EXPECT_EQ(find<QTabWidget>("PageControl2")->currentIndex(), 1);  // no switch of pages
  expectUnlocked();
}

// A foreign file is refused by both buttons and the view stays as it was; a
// cancelled dialog changes nothing either.
TEST_F(GPSViewFiles, AForeignFileOrACancelLeavesTheView) {
  preview();
  const QStringList before = shown();
  const struct {
    const char* name;
    std::optional<QString> file;
    const char* button;
    QStringList messages;
  } cases[] = {
      {"import foreign",
       QString::fromStdString(foreignFile().string()),
       "btnLoadFile",
       {"Incompatible File!"}},
      {"convert foreign",
       QString::fromStdString(foreignFile().string()),
       "btnConvFile",
       {"Incompatible File!"}},
      {"import cancelled", std::nullopt, "btnLoadFile", {}},
      {"convert cancelled", std::nullopt, "btnConvFile", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    chooser.open = c.file;
    chooser.saveAsked = 0;
    click(c.button);
    EXPECT_EQ(errors, c.messages);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(chooser.saveAsked, 0);
    expectUnlocked();
  }
}

// A campaign file cut short is no foreign file: both buttons tell the main
// window which file and what is wrong with it, as for every failed file, and
// the view stays as it was.
TEST_F(GPSViewFiles, ACutFileIsToldThroughTheMainWindow) {
  preview();
  const fs::path cgn = exportCampaignFile();
  const fs::path cut = folder / "cut.cgn";
  {
    const std::string bytes = test::FileBytes(cgn.string());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  const QStringList before = shown();
  for (const char* button : {"btnLoadFile", "btnConvFile"}) {
    SCOPED_TRACE(button);
    errors.clear();
    main.failures.clear();
    chooser.open = QString::fromStdString(cut.string());
    chooser.saveAsked = 0;
    click(button);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(main.failures.size(), 1u);
    EXPECT_EQ(main.failures[0].rfind("Cannot read '" + cut.string() + "': ", 0), 0u) << main.failures[0];
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(chooser.saveAsked, 0);
    expectUnlocked();
  }
}

// "Convert File" writes the file's records as a campaign CSV under the name
// it proposes, and clears the view without putting anything on it.
TEST_F(GPSViewFiles, ConvertFileWritesTheCsvAndClearsTheView) {
  preview();
  const fs::path cgn = exportCampaignFile();
  chooser.open = QString::fromStdString(cgn.string());
  const fs::path csv = folder / "out.csv";
  chooser.save = ui::TSaveChoice{QString::fromStdString(csv.string()), 0};
  errors.clear();
  click("btnConvFile");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(chooser.saveFilter, "CSV-Comma Delimited|*.csv");
  EXPECT_EQ(chooser.saveProposed, "tour.cgn.csv");
  ASSERT_TRUE(fs::exists(csv));
  std::ifstream in(csv);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 11u);  // the header and the ten rows
  EXPECT_TRUE(lines[0].starts_with("\"Campaign Name\",")) << lines[0];
  EXPECT_EQ(page->Layer().PointCount(), 0);
  expectUnlocked();
}

// ---- details ---------------------------------------------------------------

class GPSDetails : public ::testing::Test, public test::QtAppFirst {
 protected:
  GPSDetails() {
    ctx = MakeDriveContext(s.cfg);
    details.resize(520, 160);
  }
  TGPSPoint Point(int32_t kind) {
    TGPSPoint p;
    p.DT = 46370.5;
    p.Lat = CoordOf(48.2, true);
    p.Lon = CoordOf(16.4, false);
    p.PointType = kind;
    p.CfgReflevel = 40;
    return p;
  }
  std::unique_ptr<TGPSDataObject> Data(PGPSPoint owner, double ber) {
    auto d = std::make_unique<TGPSDataObject>(SignalModifiers(ctx), owner);
    d->SetSignal(TGPSSignalType::gstRF, 45.0);
    d->SetSignal(TGPSSignalType::gstBER, ber);
    d->PTY = 10;
    d->RDSPI = 0x5201;
    d->TA = 1;
    d->MS = 0;
    d->RTF = 1;
    d->RTB = "Hello";
    return d;
  }
  QString text(const char* name) { return details.findChild<QLabel*>(name)->text(); }
  QString tab(const char* page) {
    return details.tabText(details.indexOf(details.findChild<QWidget*>(page)));
  }

  Settings s;
  TDriveContext ctx;
  TGPSPointDetails details;
};

TEST_F(GPSDetails, MainTabTexts) {
  TGPSPoint p = Point(gpkFreq);
  p.PI = -1;
  p.Freq = -1;
  p.Speed = 10;
  ctx.SpeedUnits = 1;
  details.ShowPointDetails(&p, ctx, &s.cfg);
  EXPECT_EQ(text("lbGPSPI"), "----");
  EXPECT_EQ(text("lbGPSFreq"), "??");
  EXPECT_EQ(text("lbGPSSpeed"), "18.52 km/h");
  EXPECT_EQ(text("lbGPSAlt"), "");  // NaN
  // The balloon's PI line for the same point.
  const auto lines = BalloonLines(ctx, p);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PI: ----"), lines.end());
  details.ShowPointDetails(nullptr, ctx, &s.cfg);
  EXPECT_EQ(text("lbGPSSpeed"), "");
  EXPECT_EQ(details.LastPopulatedPoint(), nullptr);
}

TEST_F(GPSDetails, RDSTabByModeAndWithoutRDS) {
  TGPSPoint p = Point(gpkFreq);
  p.Data = Data(&p, 0.01);
  struct Case {
    TRDSMode mode;
    const char* pty;
    const char* pi;
    const char* piCaption;
  };
  for (const Case& c : {Case{TRDSMode::modeRDS, "Pop Music", "5201", "PI:"},
                        Case{TRDSMode::modeRBDS, "Country", "KYZX", "CALL:"}}) {
    ctx.RDSMode = c.mode;
    details.ShowPointDetails(&p, ctx, &s.cfg);
    EXPECT_EQ(tab("tsGPSRDS"), "RDS");
    EXPECT_EQ(text("lbGPSPTY"), c.pty);
    EXPECT_EQ(text("lbGPSRDSPI"), c.pi);
    EXPECT_EQ(text("lbGPSPITitle"), c.piCaption);
    EXPECT_EQ(text("lbGPSRDSPITitle"), c.piCaption);
    EXPECT_EQ(text("lbGPSTA"), "ON");
    EXPECT_EQ(text("lbGPSMS"), "Speech");
    EXPECT_EQ(text("lbGPSRT"), "[B] Hello");
    EXPECT_EQ(text("lbGPSDI"), "??");  // bits unknown
  }
  TGPSPoint quiet = Point(gpkFreq);
  quiet.Data = Data(&quiet, std::nan(""));
  details.ShowPointDetails(&quiet, ctx, &s.cfg);
  EXPECT_EQ(tab("tsGPSRDS"), "NO RDS");
  EXPECT_EQ(text("lbGPSPTY"), "");
  EXPECT_EQ(text("lbGPSRF"),
            QString::fromStdString(
                static_cast<TGPSDataObject&>(*quiet.Data).GetValueFmt(TGPSSignalType::gstRF, false)));
  EXPECT_FALSE(text("lbGPSRF").isEmpty());
}

TEST_F(GPSDetails, InfoBalloonsToggleAndHideWhenTheTabsResize) {
  TGPSPoint p = Point(gpkFreq);
  p.Data = Data(&p, 0.01);
  details.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
  details.ShowPointDetails(&p, ctx, &s.cfg);
  details.setCurrentWidget(details.findChild<QWidget*>("tsGPSRDS"));
  auto* more = details.findChild<QPushButton*>("btnGPSDIMore");
  more->click();
  ASSERT_TRUE(details.DIBalloon()->isVisible());
  EXPECT_EQ(details.DIBalloon()->Caption(), "DI");
  EXPECT_EQ(details.findChild<QLabel*>("lbGPSDIInfo")->text(),
            "(??"
            ") ??, ??, ??, ??");
  more->click();
  EXPECT_FALSE(details.DIBalloon()->isVisible());
  details.findChild<QPushButton*>("btnGPSAFMore")->click();
  ASSERT_TRUE(details.AFBalloon()->isVisible());
  details.resize(details.width() + 40, details.height());
  QCoreApplication::processEvents();
  EXPECT_FALSE(details.AFBalloon()->isVisible());
}

TEST_F(GPSDetails, AnalyzeGridAndBandScanAxes) {
  TGPSPoint pk = Point(gpkAnalyzePI);
  auto peaks = std::make_unique<TGPSPeakObject>(&pk);
  peaks->AddPoint({98500, 0x5201, 44.26});
  peaks->AddPoint({99100, -1, std::nan("")});
  pk.Data = std::move(peaks);
  details.ShowPointDetails(&pk, ctx, &s.cfg);
  auto* grid = details.findChild<QTableWidget*>("sgAnalyze");
  EXPECT_EQ(tab("tsGPSAnalyze"), "Analyze PI");
  EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Freq [MHz]");
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 1)->text(), "44.3");
  EXPECT_EQ(grid->item(1, 0)->text(), "----");
  EXPECT_EQ(grid->item(1, 1)->text(), "??");
  EXPECT_EQ(grid->item(1, 2)->text(), "99.10");

  ui::ChartWidget* chart = details.Chart();
  EXPECT_EQ(chart->bottomAxis().minimum(), 87);
  EXPECT_EQ(chart->bottomAxis().maximum(), 108);
  TGPSPoint empty = Point(gpkBandScan);
  empty.Data = std::make_unique<TGPSBandScanObject>(&empty);
  details.ShowPointDetails(&empty, ctx, &s.cfg);
  EXPECT_EQ(chart->bottomAxis().minimum(), 87);
  EXPECT_EQ(chart->leftAxis().maximum(), 100);
  EXPECT_EQ(tab("tsGPSAnalyze"), "Analyze");

  TGPSPoint scan = Point(gpkBandScan);
  auto bs = std::make_unique<TGPSBandScanObject>(&scan);
  bs->AddPoint({88.0f, 20.0f});
  bs->AddPoint({107.5f, 120.0f});
  scan.Data = std::move(bs);
  details.ShowPointDetails(&scan, ctx, &s.cfg);
  EXPECT_EQ(chart->bottomAxis().minimum(), 88.0);
  EXPECT_EQ(chart->bottomAxis().maximum(), 107.5);
  EXPECT_EQ(chart->leftAxis().maximum(), 120.0);
  details.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
  TGPSPoint m = Point(gpkFreq);
  m.PI = 0x5201;
  m.Freq = 98500;
  m.Chan = "Radio";
  m.Speed = 10;
  m.Data = Data(&m, 0.01);
  const std::pair<const char*, TGPSPoint*> pages[] = {
      {"tsGPSMain", &m}, {"tsGPSSignals", &m}, {"tsGPSRDS", &m}, {"tsGPSAnalyze", &pk}, {"tsGPSBand", &scan}};
  for (auto [name, point] : pages) {
    details.ShowPointDetails(point, ctx, &s.cfg);
    details.setCurrentWidget(details.findChild<QWidget*>(name));
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::saveSnapshot(details, "logview", std::string("gps_details_") + name).empty());
  }
}

// ---- settings dialog ---------------------------------------------------------

class GPSSettings : public ::testing::Test, public test::QtAppFirst {
 protected:
  void SetUp() override {
    ctx = MakeDriveContext(s.cfg);
    dlg = std::make_unique<TGPSSettingsForm>();
    dlg->SetGetModifiersEvent(SignalModifiers(ctx));
    dlg->ShowMessage = [this](const std::string& m) { messages.push_back(m); };
    dlg->Init();
    // The signals as the page lists them.
    for (int i = 0; i < kGPSSignalCount; ++i) {
      double value = 0, modifier = 1;
      std::string name, units, fmt;
      GetSignalModifiers(ctx, i, value, modifier, name, units, fmt);
      dlg->AddSignal(QString::fromStdString(SignalItemText(name, units)), kGPSMapSignalIDs[size_t(i)]);
    }
    // The RF definition without thresholds.
    def()->MarkCount = 0;
    def()->MinValue = -5;
    dlg->SelectSignal(0);
    dlg->PopulateSettings(s.cfg);
    before = s.misc;
  }
  TVisualValueB* def() { return FindVisualValue(&s.misc, 1100); }
  const TVisualValueB& edited() { return *FindVisualValue(&dlg->Definitions(), 1100); }
  template <typename T>
  T* find(const char* name) {
    T* w = dlg->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void add() { find<QPushButton>("btnSigAddThr")->click(); }
  void edit(double v) { find<QDoubleSpinBox>("edSigThrVal")->setValue(v); }
  int row() { return find<QListWidget>("lbSigThr")->currentRow(); }

  Settings s;
  TDriveContext ctx;
  std::unique_ptr<TGPSSettingsForm> dlg;
  TVisualValueList before;
  std::vector<std::string> messages;
};

TEST_F(GPSSettings, AddSortsIntoPlaceAndKeepsTheSelection) {
  auto* list = find<QListWidget>("lbSigThr");
  EXPECT_EQ(list->count(), 0);
  add();
  ASSERT_EQ(edited().Marks(), 1u);
  EXPECT_EQ(edited().ValMark[0], -5);
  EXPECT_EQ(edited().ColMark[0], 0x0000FFu);
  EXPECT_EQ(row(), 0);
  edit(50);
  add();  // at -5, below 50: moves to the top
  EXPECT_EQ(row(), 0);
  EXPECT_EQ(edited().ValMark[1], 50);
  edit(60);  // past its neighbour
  EXPECT_EQ(row(), 1);
  EXPECT_EQ(edited().ValMark[0], 50);
  EXPECT_EQ(list->item(1)->text().left(5), "60.00");
  add();
  edit(50);  // equal values: the later one is selected
  EXPECT_EQ(row(), 1);
  EXPECT_EQ(edited().ValMark[1], 50);
  EXPECT_EQ(edited().ValMark[2], 60);
}

TEST_F(GPSSettings, ColourButtonStartsAtTheThresholdColourAndCancelKeepsIt) {
  ScriptedChooser chooser;
  dlg->SetChooser(&chooser);
  add();
  find<QToolButton>("sbSigThrColor")->click();
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0], 0x0000FFu);
  EXPECT_EQ(edited().ColMark[0], 0x0000FFu);
  chooser.answer = 0x123456;
  find<QToolButton>("sbSigThrColor")->click();
  EXPECT_EQ(edited().ColMark[0], 0x123456u);
}

TEST_F(GPSSettings, WithoutASignalAddAndDelAreDisabled) {
  dlg->SelectSignal(-1);
  dlg->PopulateSettings(s.cfg);
  EXPECT_FALSE(find<QPushButton>("btnSigAddThr")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("btnSigDelThr")->isEnabled());
  dlg->btnSigAddThrClick(find<QPushButton>("btnSigAddThr"));
  EXPECT_EQ(dlg->Definitions(), before);
}

TEST_F(GPSSettings, DeletingTheOnlyThresholdDisablesItsEditors) {
  add();
  find<QPushButton>("btnSigDelThr")->click();
  EXPECT_EQ(edited().Marks(), 0u);
  EXPECT_EQ(find<QListWidget>("lbSigThr")->count(), 0);
  EXPECT_FALSE(find<QDoubleSpinBox>("edSigThrVal")->isEnabled());
  EXPECT_FALSE(find<QWidget>("sbSigThrColor")->isEnabled());
}

TEST_F(GPSSettings, TheThirtyThirdIsRefusedWithTheMessage) {
  for (int i = 0; i < kMaxThresholds; ++i) add();
  EXPECT_TRUE(messages.empty());
  add();
  EXPECT_EQ(edited().Marks(), size_t(kMaxThresholds));
  EXPECT_EQ(messages, std::vector<std::string>{"Maximum Allowed Thresholds is 32"});
}

TEST_F(GPSSettings, StripedSetsBitOneAndDrawsBands) {
  dlg->SelectSignal(1);
  dlg->PopulateSettings(s.cfg);
  ASSERT_GE(FindVisualValue(&dlg->Definitions(), 1101)->Marks(), 2u);
  auto* striped = find<QCheckBox>("cbGradStriped");
  striped->setChecked(false);
  striped->click();
  EXPECT_TRUE(FindVisualValue(&dlg->Definitions(), 1101)->HasFlags(vvfStriped));
  EXPECT_TRUE(dlg->Grad().Striped());
  dlg->resize(600, 320);
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  EXPECT_FALSE(test::saveSnapshot(*dlg, "logview", "gps_settings_striped").empty());
  striped->click();
  EXPECT_FALSE(FindVisualValue(&dlg->Definitions(), 1101)->HasFlags(vvfStriped));
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveSnapshot(*dlg, "logview", "gps_settings_plain").empty());
}

TEST_F(GPSSettings, DefaultRestoresAndCancelLeavesTheRecord) {
  add();
  edit(12);
  dlg->DefaultSettings(0);
  const TVisualValueList builtIn = CopyDefaultMiscVisualValues();
  EXPECT_EQ(edited(), *FindVisualValue(&builtIn, 1100));
  // Cancel: nothing was collected.
  EXPECT_EQ(s.misc, before);
  // OK writes the edits.
  add();
  dlg->CollectSettings(s.cfg);
  EXPECT_EQ(*def(), edited());
}

}  // namespace
}  // namespace zk::logview
