// The program driver's user steps on the tabs: the campaign tab, the band
// scan saved and compared, the peaks analysed, the FFT's markers, the MPX
// power fitted, a retune.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTreeView>
#include <cmath>
#include <sstream>

#include "campaigns/gui/edit_task_form.h"
#include "campaigns/gui/tab_scheduler.h"
#include "data/signal/signal.h"
#include "program_driver.h"
#include "ui/chart/band_chart.h"
#include "views/tabs/fft/tab_fft.h"

namespace zk::test::program_driver {

void TDriver::Scheduler(const std::string& arg) {
  auto* tab = Find<zk::campaigns::TtbScheduler>();
  if (!tab) return Say("found no campaign tab");
  if (arg.rfind("define ", 0) == 0) {
    ShowTabOf(tab);
    std::istringstream in(arg.substr(7));
    std::string kind, value;
    in >> kind >> value;
    const bool pi = kind == "pi";
    tab->pcCampaigns->setCurrentIndex(pi ? 1 : 0);
    const QString name = pi ? QStringLiteral("PI drive") : QStringLiteral("Freq drive");
    // The task editor filled as a user fills it, and closed with OK.
    auto shown = tab->ShowEditor;
    tab->ShowEditor = [&](zk::campaigns::TEditTaskForm& e) {
      e.cbCampaigns->setEditText(name);
      e.edName->setText(QString::fromStdString(kind + " " + value));
      if (pi)
        e.edPI->setText(QString::fromStdString(value));
      else
        e.edFreq->setValue(QString::fromStdString(value).toDouble());
      e.edObserve->setValue(2);
      return true;
    };
    Click(Button(tab, pi ? "btnNewPI" : "btnNewFR"));
    tab->ShowEditor = shown;
    const int item = tab->cbCampaign->findText(QStringLiteral("[%1] %2").arg(pi ? "PI" : "FR", name));
    if (item < 0) return Say("found the campaign was not defined");
    tab->cbCampaign->setCurrentIndex(item);
    QCoreApplication::processEvents();
    return Say("at " + ScreenCentre(tab->btnStart, tab->btnStart->rect()));
  }
  if (arg == "axes") {
    for (const std::string& f :
         zk::test::TouchingAxisLabels(*tab->chBand, zk::test::ChartMarks(*tab->chBand)))
      Say("touching " + f);
    return;
  }
  if (arg != "state") return;
  for (int r = 0; r < tab->lbActions->count(); ++r)
    Say("row " + std::to_string(r) + " " + Text(tab->lbActions->item(r)->text()));
  using L = zk::campaigns::TCampaignLabel;
  for (const auto& [label, name] : {std::pair{L::lbFreq, "lbFreq"}, std::pair{L::lbLevel, "lbLevel"},
                                    std::pair{L::lbMPX, "lbMPX"}, std::pair{L::lbPI, "lbPI"}})
    Say(std::string("label ") + name + " " + Text(tab->Label(label)->text()));
  Say("tuned " + std::to_string(form_.GetLastFreq() * 10));
  const zk::TCustomPeakFinder& pf = tab->Controller().PeakFinder();
  Say("green " + std::to_string(pf.CurrXRef()));
  if (const std::optional<zk::chart::Rect> box = tab->TunedLabelBox())
    for (const zk::ui::DrawnLabel& d : tab->chBand->drawnLabels())
      if (d.box.left() == box->left && d.box.top() == box->top) Say("line " + Text(d.text));
  if (pf.BalloonChart() == static_cast<const zk::chart::IChart*>(tab->chBand))
    for (const auto& b : pf.DrawnBalloons()) {
      QStringList lines = QString::fromStdString(b.text).split('\n').mid(0, b.fit.lines);
      // A compact first line: the frequency without its unit and the sign.
      if (b.fit.compact && !lines.isEmpty())
        lines[0] = lines[0].section(' ', 0, 0) + QString::fromUtf8(zk::chart::kShortenedSign);
      Say("balloon " + Text(lines.join('|')));
    }
}

// Shows the main tab that holds w.
void TDriver::ShowTabOf(QWidget* w) {
  QTabWidget* pages = form_.Pages();
  for (int i = 0; i < pages->count(); ++i)
    if (pages->widget(i)->isAncestorOf(w)) pages->setCurrentIndex(i);
}

// A campaign of two tasks at the station, started, and stopped once both
// were measured; "" once the scheduler is idle again, or what failed.
std::string TDriver::RunCampaign() {
  using namespace zk::campaigns;
  auto* tab = Find<TtbScheduler>();
  if (!tab) return "no Scheduler tab";
  ShowTabOf(tab);
  TCampaign* campaign = tab->Manager().AddCampaign(-1, 0, "Frequencies", TCampaignType::cmptFreq);
  if (!campaign) return "the campaign could not be added";
  const int32_t khz[] = {int32_t(kStation) * 10, 103200};
  for (int i = 0; i < 2; ++i)
    campaign->AddTask(-1, i, "Task " + std::to_string(i + 1), khz[i], 1, TTaskSwitchMode::tsmNone);
  TCampaignController& ctl = tab->Controller();
  ctl.SetSelectedCampaign(campaign);
  int tasks = 0;
  bool stopped = false;
  const auto logged = ctl.OnLogged;
  ctl.OnLogged = [&](int32_t code, bool stored) {
    if (logged) logged(code, stored);
    tasks += code == clTask;
    stopped = stopped || code == clManualStop;
  };
  std::string why = ctl.StartClick();
  if (why.empty() && !WaitFor([&] { return tasks >= 2; }, 180000)) why = "its tasks were not measured";
  if (ctl.Running()) ctl.StartClick();
  if (!WaitFor([&] { return stopped && tab->Scheduler().State() == TSchedulerState::ssIdle; }, 60000) &&
      why.empty())
    why = "it did not stop";
  ctl.OnLogged = logged;
  return why;
}

// The button of that name the user sees under root (a hidden one may
// share its name).
QPushButton* TDriver::Button(QWidget* root, const char* name) {
  for (QPushButton* b : root->findChildren<QPushButton*>(QString::fromLatin1(name)))
    if (b->isVisible()) return b;
  return nullptr;
}

// The button clicked as the user clicks it, once it can be.
bool TDriver::Click(QAbstractButton* b) {
  if (!b || !WaitFor([b] { return b->isVisible() && b->isEnabled(); }, 10000)) return false;
  b->click();
  return true;
}

// The band scan tab's "Start Scan" button: it says "Stop Scan" while the
// receiver scans.
QPushButton* TDriver::ScanButton(zk::views::TtbBandScan* tab) const {
  return tab->findChild<QPushButton*>("btnScanStart");
}

// The REF line ticked on, a scan of the whole band to its end, the scan
// saved as band data and added to the band comparison. What did not
// happen, "" when all did.
std::string TDriver::Prepare() {
  auto* scan = Find<zk::views::TtbBandScan>();
  auto* compare = Find<zk::views::TtbBandCompare>();
  if (!scan || !compare) return "no band scan or band comparison tab";
  ShowTabOf(scan);
  QPushButton* start = ScanButton(scan);
  // A scan the program began at its start ends first.
  if (!start || !WaitFor([start] { return start->text() == "Start Scan"; }, 60000))
    return "the band scan's Start Scan button did not come back";
  auto* ref = scan->findChild<QCheckBox*>("cbBSRef");
  if (ref && !ref->isChecked()) Click(ref);
  if (!ref || !ref->isChecked()) return "REF could not be ticked on the BandScan tab";
  if (!Click(start) || start->text() != "Stop Scan") return "Start Scan started no scan";
  zk::TsigBandScan* sig = form_.GetSigBandScan();
  if (!WaitFor([&] { return start->text() == "Start Scan"; }, 120000))
    return "the scan of the band did not end";
  if (!sig || sig->PeakFinder().PeakCount() == 0) return "the scan of the band found no station";
  return SaveAndCompare(scan, compare);
}

// "Save As" of the band scan as band data under the name the program
// proposes, then "Add" of the file on the band comparison: the new band
// shows selected.
std::string TDriver::SaveAndCompare(zk::views::TtbBandScan* scan, zk::views::TtbBandCompare* compare) {
  chooser_.folder = files_;
  chooser_.suffix = "bnd";
  chooser_.saved.clear();
  scan->SetChooser(&chooser_);
  compare->SetChooser(&chooser_);
  ShowTabOf(scan);
  Settle();
  // The tab's balloons as the band is saved.
  const std::vector<zk::test::TStationBalloon> drawn = DrawnAtPlotSize(
      *scan->Chart(), form_.GetSigBandScan()->PeakFinder(), scan->Chart()->plotQRect().size());
  if (!Click(Button(scan, "btnSave")) || chooser_.saved.isEmpty() || !QFileInfo::exists(chooser_.saved))
    return "Save As wrote no band data file " + Text(chooser_.saved);
  // What the band info list held when it was saved.
  const std::vector<std::string> saved = ListRows(*scan->BIF());
  chooser_.open = QStringList{chooser_.saved};
  const int bands = compare->BandCount();
  ShowTabOf(compare);
  if (!Click(Button(compare, "btnAdd")) || compare->BandCount() != bands + 1)
    return "Add did not load " + Text(chooser_.saved) + " into the band comparison";
  // The band file keeps every field of every row: the comparison lists
  // what the tab listed when it saved the file.
  const std::vector<std::string> loaded = ListRows(*compare->BIF());
  for (const std::string& row : saved)
    if (std::find(loaded.begin(), loaded.end(), row) == loaded.end())
      Say("found the band file " + Text(QFileInfo(chooser_.saved).fileName()) + " lost the row \"" + row +
          "\" of the band info list");
  // The band's balloons read alike on both charts.
  const std::string apart = ChartsApart(drawn, scan->Chart()->plotQRect().size(), compare);
  std::string::size_type from = 0;
  for (auto nl = apart.find('\n'); nl != std::string::npos; from = nl + 1, nl = apart.find('\n', from))
    Say("found the band file " + Text(QFileInfo(chooser_.saved).fileName()) +
        " reads apart on the BandScan tab (here) and in Band Comparison (there): " +
        apart.substr(from, nl - from));
  return {};
}

// The balloons of the finder as the chart draws them with a plot of that
// size: the chart keeps its margins (axes, legend) at any size.
std::vector<zk::test::TStationBalloon> TDriver::DrawnAtPlotSize(zk::ui::ChartWidget& chart,
                                                                const zk::TCustomPeakFinder& pf,
                                                                const QSize& plot) {
  const QSize size = chart.plotWidget()->size() + (plot - chart.plotQRect().size());
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_RGB32);
  {
    QPainter p(&image);
    chart.renderTo(p, QRect(QPoint(0, 0), size));
  }
  return zk::test::StationBalloons(pf);
}

// The band just saved and loaded, laid out on the comparison's chart
// with a plot of the size the band scan tab's had when it drew the
// stations' balloons there (the comparison's other bands hidden
// meanwhile): where a station shows other lines or stands elsewhere than
// on the tab, one line each.
std::string TDriver::ChartsApart(const std::vector<zk::test::TStationBalloon>& onTab, const QSize& plot,
                                 zk::views::TtbBandCompare* compare) {
  zk::views::TtbBandCompare::Band* band = compare->SelectedBand();
  if (!band) return "no band selected\n";
  ShowTabOf(compare);
  Settle();
  std::vector<std::pair<zk::ui::ChartSeries*, bool>> hidden;
  for (int i = 0; i < compare->BandCount(); ++i)
    if (zk::views::TtbBandCompare::Band* other = compare->BandAt(i); other != band)
      for (zk::ui::ChartSeries* s : {other->raw, other->smooth}) {
        hidden.emplace_back(s, s->active());
        s->setActive(false);
      }
  const std::vector<zk::test::TStationBalloon> there =
      DrawnAtPlotSize(*compare->Chart(), compare->PeakFinder(), plot);
  for (const auto& [s, active] : hidden) s->setActive(active);
  return zk::test::BalloonsLaidOutApart(onTab, there);
}

// The rows of a band info list as it shows them, its cells joined.
std::vector<std::string> TDriver::ListRows(zk::views::TBandInfoForm& list) {
  std::vector<std::string> rows;
  const QAbstractItemModel* m = list.Tree()->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
    rows.push_back(Text(cells.join(" | ")));
  }
  return rows;
}

// "Start Analyze" on the band scan tab: the receiver tunes to each peak
// in turn and back to the station. Done once the button says so again,
// the station is back with its RDS, and the band info list shows its
// RadioText; then the analysed scan is saved and added to the comparison.
std::string TDriver::Analyze() {
  auto* scan = Find<zk::views::TtbBandScan>();
  auto* compare = Find<zk::views::TtbBandCompare>();
  if (!scan || !compare) return "no band scan or band comparison tab";
  ShowTabOf(scan);
  auto* analyze = scan->findChild<QPushButton*>("btnBSAnalyze");
  if (!Click(analyze) || analyze->text() != "Stop Analyze") return "Start Analyze started no analysis";
  const int peaks = form_.GetSigBandScan()->PeakFinder().PeakCount();
  if (!WaitFor([&] { return analyze->text() == "Start Analyze"; }, 60000 + peaks * 20000))
    return "the analysis of the peaks did not end";
  zk::views::TBandInfoForm* info = scan->BIF();
  const auto stationRow = [&]() -> const zk::TPeakInfo* {
    const int row = info->FindRow(static_cast<float>(kStation * 10));
    return row >= 0 ? info->RowInfo(row) : nullptr;
  };
  if (!WaitFor(
          [&] {
            const zk::TPeakInfo* i = stationRow();
            return form_.GetLastFreq() == kStation && form_.GetDataSettled() && i && i->PI > 0 &&
                   QString::fromStdString(i->RTA).trimmed().size() > 10;
          },
          60000))
    return "after the analysis the station's row shows no RadioText";
  return SaveAndCompare(scan, compare);
}

// On the FFT tab: "Auto Fit" off, the spectrum's highest point moved
// (the axes panned and zoomed as a user drags them) to the middle of the
// logo, Marker 1 set on it (its value typed, then "Set") and Marker 2 a
// little left of it: Marker 1's balloon would go where the logo is.
std::string TDriver::MarkerAtLogo() {
  auto* fft = Find<zk::views::TtbFFT>();
  if (!fft) return "no FFT tab";
  ShowTabOf(fft);
  Settle();
  zk::ui::ChartWidget* chart = fft->Chart();
  QRectF logo;
  for (const zk::test::TPaintMark& m : zk::test::ChartMarks(*chart))
    if (m.kind == zk::test::TPaintMark::Picture) logo |= m.rect;
  if (logo.isEmpty()) return "the FFT's chart shows no logo";
  zk::ui::ChartSeries* trace = nullptr;
  for (size_t i = 0; i < chart->seriesCount() && !trace; ++i)
    if (chart->series(i).active() && chart->series(i).count() > 0) trace = &chart->series(i);
  if (!trace) return "the FFT shows no spectrum";
  auto* autoFit = fft->findChild<QCheckBox*>("cbFFTAutoFit");
  if (autoFit && autoFit->isChecked()) Click(autoFit);
  if (!autoFit || autoFit->isChecked()) return "Auto Fit could not be ticked off";
  std::optional<std::pair<double, double>> peak;
  for (size_t i = 0; i < trace->count(); ++i)
    if (const double y = trace->yValue(i); std::isfinite(y) && (!peak || y > peak->second))
      peak = {trace->xValue(i), y};
  zk::ui::ChartAxis &bottom = chart->bottomAxis(), &left = chart->leftAxis();
  if (!peak || peak->second <= left.minimum()) return "the spectrum has no peak in view";
  // The plot in the chart's pixels; the peak to the logo's middle, the
  // spans of the axes kept (the level axis's bottom too).
  const QRectF plot = QRectF(chart->plotQRect().translated(chart->plotWidget()->pos()));
  const double span = bottom.maximum() - bottom.minimum();
  const double x0 = peak->first - span * (logo.center().x() - plot.left()) / plot.width();
  bottom.setMinMax(x0, x0 + span);
  const double lo = left.minimum();
  left.setMinMax(lo, lo + (peak->second - lo) * plot.height() / (plot.bottom() - logo.center().y()));
  for (const auto& [name, x] : {std::pair{"1", peak->first}, std::pair{"2", peak->first - span * 0.25}}) {
    auto* box = fft->findChild<QCheckBox*>(QStringLiteral("cbFFTMkr") + name);
    if (box && !box->isChecked()) Click(box);
    auto* value = fft->findChild<QDoubleSpinBox*>(QStringLiteral("edMkr%1Val").arg(name));
    if (!box || !box->isChecked() || !value)
      return std::string("Marker ") + name + " could not be switched on";
    value->setValue(x);
    if (!Click(Button(fft, (std::string("btnMkr") + name + "Set").c_str())))
      return std::string("Marker ") + name + "'s Set button could not be clicked";
  }
  return {};
}

// The MPX power page once its chart shows two seconds of a trace (the
// measurement's first minute is over); then "Auto Fit" ticked off and on
// again, as a user makes the chart fit what it measured (by the zoom mode
// shown, "Extremes").
std::string TDriver::PowerFitted() {
  auto* power = form_.findChild<QWidget*>("tabPower");
  auto* chart = power ? power->findChild<zk::ui::ChartWidget*>("chMPXPower") : nullptr;
  auto* autoFit = power ? power->findChild<QCheckBox*>("cbMPXPwrAutoFit") : nullptr;
  if (!chart || !autoFit) return "no MPX power chart with Auto Fit";
  // The seconds the trace holds, -1 without one.
  const auto traced = [chart] {
    double seconds = -1;
    for (size_t i = 0; i < chart->seriesCount(); ++i)
      if (const zk::ui::ChartSeries& s = chart->series(i); s.active() && s.count() > 1)
        seconds = std::max(seconds, (s.xValue(s.count() - 1) - s.xValue(0)) * 86400);
    return seconds;
  };
  ShowTabOf(power);
  if (auto* t = qobject_cast<QTabWidget*>(power->parentWidget()->parentWidget())) t->setCurrentWidget(power);
  if (!WaitFor([&] { return traced() >= 2; }, 120000))
    return "the MPX power chart showed no trace within two minutes";
  if (!autoFit->isChecked() || !Click(autoFit) || !Click(autoFit) || !autoFit->isChecked())
    return "Auto Fit of the MPX power could not be ticked off and on";
  return {};
}

// Tuned to another station of the band and back, as a user retunes.
std::string TDriver::Retune() {
  for (const uint16_t f : {kOtherStation, kStation}) {
    form_.SetFreq(f);
    if (!WaitFor([&] { return form_.GetLastFreq() == f && form_.GetDataSettled(); }, 30000))
      return "the receiver did not settle on " + std::to_string(f / 100.0) + " MHz";
  }
  return {};
}

}  // namespace zk::test::program_driver
