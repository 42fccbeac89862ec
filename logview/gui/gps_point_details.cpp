/*
 * Builds a five-page tab widget that shows one GPS point, filled from the texts
 * drive::PointDetails derives for that point. The constructor lays out caption/value label pairs
 * through value(), adds two "..." buttons with their balloons, the analyze table and the band-scan
 * chart, and ends with clear(). ShowPointDetails stores the point and its reference level, clears
 * every page, then fills the labels, the table and the smoothed series. The chart's
 * beforeDrawSeries hook reads that stored state to draw a dashed line at the reference level. The
 * balloons are toggled by the buttons and hidden whenever the widget hides or is resized.
 */
#include "logview/gui/gps_point_details.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "logview/drive/gps_view_rules.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/balloon.h"
#include "ui/qcolor.h"
#include "ui/qstring.h"

namespace zk::logview {

namespace {

using ui::Q;

// Caption and object name for each signal label. Index i here is also the index into lbSignals and
// into the Signals texts of the point details.
constexpr const char* kSignalLabels[9][2] = {
    {"RF:", "lbGPSRF"},     {"RF Str:", "lbGPSRFStr"}, {"Multipath:", "lbGPSMultipath"},
    {"MPX:", "lbGPSMPX"},   {"Pilot:", "lbGPSPilot"},  {"RDS:", "lbGPSRDS"},
    {"Left:", "lbGPSLeft"}, {"Right:", "lbGPSRight"},  {"BER:", "lbGPSBER"}};

// Adds a tab with the caption and, when grid is given, gives the page a tight grid layout. Passing
// a null grid leaves the layout to the caller, as the Analyze and Band Scan pages do.
QWidget* page(QTabWidget* tabs, const char* name, const char* caption, QGridLayout** grid) {
  auto* w = new QWidget;
  w->setObjectName(name);
  tabs->addTab(w, caption);
  if (grid) {
    *grid = new QGridLayout(w);
    (*grid)->setContentsMargins(4, 4, 4, 4);
    (*grid)->setHorizontalSpacing(6);
    (*grid)->setVerticalSpacing(1);
  }
  return w;
}

}  // namespace

// Logical column col uses grid columns col*2 for the caption and col*2+1 for the value. Col 0
// therefore uses grid columns 0–1 and col 1 uses 2–3, and only the value columns stretch. Value
// labels can be selected with the mouse. captionOut hands back the caption label so its text can
// be changed later.
QLabel* TGPSPointDetails::value(QWidget* host, QGridLayout* grid, int row, int col, const char* caption,
                                const char* name, QLabel** captionOut) {
  auto* c = new QLabel(caption, host);
  grid->addWidget(c, row, col * 2);
  if (captionOut) *captionOut = c;
  auto* v = new QLabel(host);
  v->setObjectName(name);
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(v, row, col * 2 + 1);
  grid->setColumnStretch(col * 2 + 1, 1);
  return v;
}

TGPSPointDetails::TGPSPointDetails(QWidget* parent) : QTabWidget(parent) {
  setObjectName("pcGPSDetails");
  QGridLayout* g = nullptr;

  tsMain = page(this, "tsGPSMain", "Main", &g);
  lbGPSDT = value(tsMain, g, 0, 0, "Date:", "lbGPSDT");
  lbGPSLat = value(tsMain, g, 1, 0, "Lat:", "lbGPSLat");
  lbGPSLon = value(tsMain, g, 2, 0, "Lon:", "lbGPSLon");
  lbGPSSpeed = value(tsMain, g, 3, 0, "Speed:", "lbGPSSpeed");
  lbGPSAlt = value(tsMain, g, 4, 0, "Altitude:", "lbGPSAlt");
  lbGPSAcc = value(tsMain, g, 0, 1, "Accuracy:", "lbGPSAcc");
  lbGPSPI = value(tsMain, g, 1, 1, "PI:", "lbGPSPI", &lbPICaption);
  lbGPSFreq = value(tsMain, g, 2, 1, "Freq:", "lbGPSFreq");
  lbGPSChan = value(tsMain, g, 3, 1, "Channel:", "lbGPSChan");
  // The caption gets a name of its own, separate from the value label lbGPSPI.
  lbPICaption->setObjectName("lbGPSPITitle");
  g->setRowStretch(5, 1);

  tsSignals = page(this, "tsGPSSignals", "Signals", &g);
  // Signals 0–4 fill rows 0–4 of logical column 0, and signals 5–8 fill rows 0–3 of column 1. The
  // stretch on row 5 keeps the rows packed at the top.
  for (int i = 0; i < 9; ++i)
    lbSignals[i] = value(tsSignals, g, i % 5, i / 5, kSignalLabels[i][0], kSignalLabels[i][1]);
  g->setRowStretch(5, 1);

  tsRDS = page(this, "tsGPSRDS", "RDS", &g);
  lbGPSRDSPI = value(tsRDS, g, 0, 0, "PI:", "lbGPSRDSPI", &lbRDSPICaption);
  lbRDSPICaption->setObjectName("lbGPSRDSPITitle");
  lbGPSPTY = value(tsRDS, g, 1, 0, "PTY:", "lbGPSPTY");
  lbGPSTA = value(tsRDS, g, 2, 0, "TA:", "lbGPSTA");
  lbGPSTP = value(tsRDS, g, 3, 0, "TP:", "lbGPSTP");
  lbGPSMS = value(tsRDS, g, 4, 0, "MS:", "lbGPSMS");
  lbGPSPS = value(tsRDS, g, 0, 1, "PS:", "lbGPSPS");
  lbGPSRT = value(tsRDS, g, 1, 1, "RT:", "lbGPSRT");
  lbGPSDI = value(tsRDS, g, 2, 1, "DI:", "lbGPSDI");
  lbGPSAFC = value(tsRDS, g, 3, 1, "AF Count:", "lbGPSAFC");
  lbGPSAF = value(tsRDS, g, 4, 1, "AF:", "lbGPSAF");
  // A minimum width of 1 overrides the text-based minimum, so long RT and AF texts can be cut
  // instead of widening the page.
  lbGPSRT->setMinimumWidth(1);
  lbGPSAF->setMinimumWidth(1);
  // Both buttons sit in grid column 4, beside the DI value (row 2) and the AF value (row 4). Each
  // calls btnGPSDIMoreClick with itself as the sender.
  auto more = [this, g](const char* name, int row) {
    auto* b = new QPushButton("...", tsRDS);
    b->setObjectName(name);
    b->setFixedSize(22, 18);
    g->addWidget(b, row, 4);
    connect(b, &QPushButton::clicked, this, [this, b] { btnGPSDIMoreClick(b); });
    return b;
  };
  btnGPSDIMore = more("btnGPSDIMore", 2);
  btnGPSAFMore = more("btnGPSAFMore", 4);
  g->setRowStretch(5, 1);

  tsAnalyze = page(this, "tsGPSAnalyze", "Analyze", nullptr);
  auto* al = new QVBoxLayout(tsAnalyze);
  al->setContentsMargins(2, 2, 2, 2);
  // One row and three columns, read-only, with row height taken from the font. ShowPointDetails
  // replaces the headers and rows when a point has analyze data.
  sgAnalyze = new QTableWidget(1, 3, tsAnalyze);
  sgAnalyze->setObjectName("sgAnalyze");
  sgAnalyze->setHorizontalHeaderLabels({"AF [MHz]", "Level [dB\u00B5V]", "PI / CALL"});
  sgAnalyze->verticalHeader()->hide();
  sgAnalyze->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgAnalyze->verticalHeader()->setDefaultSectionSize(sgAnalyze->fontMetrics().height() + 4);
  sgAnalyze->horizontalHeader()->setStretchLastSection(true);
  al->addWidget(sgAnalyze);

  tsBand = page(this, "tsGPSBand", "Band Scan", nullptr);
  auto* bl = new QVBoxLayout(tsBand);
  bl->setContentsMargins(0, 0, 0, 0);
  chBand = new ui::ChartWidget(tsBand);
  chBand->setObjectName("chBand");
  // These axis ranges are only the starting view; a band scan with points resets both axes. srRaw
  // starts inactive, and only srSmooth receives points in ShowPointDetails.
  chBand->bottomAxis().setMinMax(87, 108);
  chBand->leftAxis().setMinMax(0, 100);
  srRaw = &chBand->addSeries(ui::SeriesKind::Area, 1);
  srRaw->setColor(Qt::blue);
  srRaw->setFillColor(Qt::blue);
  srRaw->setActive(false);
  srSmooth = &chBand->addSeries(ui::SeriesKind::Area, 2);
  srSmooth->setColor(Qt::red);
  srSmooth->setFillColor(Qt::red);
  bl->addWidget(chBand);
  // The chart's hook passes its painter to chBandBeforeDrawSeries, which draws the reference-level
  // line.
  connect(chBand, &ui::ChartWidget::beforeDrawSeries, this,
          [this](QPainter& p, chart::ICanvas&) { chBandBeforeDrawSeries(p); });

  // Each balloon is owned by this widget, hides when focus is lost and adopts its content widget.
  // Its caption and alignment control are set only when a button toggles it.
  auto balloon = [this](const char* name, QWidget* content) {
    auto* b = new ui::TBalloon(this);
    b->setObjectName(name);
    b->LoadIcon("INFO");
    b->SetAlignH(ui::blnCenter);
    b->SetAlignV(ui::blnTop);
    b->SetHideNoFocus(true);
    b->Adopt(content);
    return b;
  };
  lbDIInfo = new QLabel;
  lbDIInfo->setObjectName("lbGPSDIInfo");
  FblnGPSDI = balloon("FblnGPSDI", lbDIInfo);
  mmAF = new QPlainTextEdit;
  mmAF->setObjectName("mmGPSAF");
  mmAF->setReadOnly(true);
  mmAF->setFixedWidth(80);
  mmAF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FblnGPSAF = balloon("FblnGPSAF", mmAF);
  // clear() touches every label, balloon, series and table created above, so it must stay last.
  clear();
}

// Resets the texts, the AF list, the smoothed series, both tab captions and the table (back to one
// empty row). The axis ranges, reflevel_ and LastPopulatedPoint_ are not reset.
void TGPSPointDetails::clear() {
  for (QLabel* l : {lbGPSDT,   lbGPSLat,  lbGPSLon,   lbGPSSpeed, lbGPSAlt, lbGPSAcc, lbGPSPI,
                    lbGPSFreq, lbGPSChan, lbGPSRDSPI, lbGPSPTY,   lbGPSTA,  lbGPSTP,  lbGPSMS,
                    lbGPSPS,   lbGPSRT,   lbGPSDI,    lbGPSAFC,   lbGPSAF,  lbDIInfo})
    l->clear();
  for (QLabel* l : lbSignals) l->clear();
  mmAF->clear();
  FblnGPSDI->update();
  FblnGPSAF->update();
  srSmooth->clear();
  setTabText(indexOf(tsAnalyze), "Analyze");
  setTabText(indexOf(tsRDS), "RDS");
  sgAnalyze->clearContents();
  sgAnalyze->setRowCount(1);
}

void TGPSPointDetails::ShowPointDetails(drive::PGPSPoint P, const drive::TDriveContext& ctx,
                                        const TConfigData* cfg) {
  // The point is stored first so the draw hook and LastPopulatedPoint see it. A null P is stored
  // too, which stops the dashed line from being drawn.
  LastPopulatedPoint_ = P;
  clear();
  const QString piCaption = ctx.RDSMode == TRDSMode::modeRBDS ? "CALL:" : "PI:";
  lbPICaption->setText(piCaption);
  lbRDSPICaption->setText(piCaption);
  if (cfg) toolsColor_ = cfg->GRAPH_ToolsColor;
  // With no point, the pages stay cleared, and only the PI/CALL captions and, when cfg is given,
  // the line colour change. A null cfg keeps the previous colour.
  if (!P) {
    chBand->invalidate();
    return;
  }
  reflevel_ = P->CfgReflevel;
  const drive::TPointDetailTexts t = drive::PointDetails(ctx, *P);
  lbGPSDT->setText(Q(t.DT));
  lbGPSLat->setText(Q(t.Lat));
  lbGPSLon->setText(Q(t.Lon));
  lbGPSSpeed->setText(Q(t.Speed));
  lbGPSAlt->setText(Q(t.Alt));
  lbGPSAcc->setText(Q(t.Acc));
  lbGPSPI->setText(Q(t.PI));
  lbGPSFreq->setText(Q(t.Freq));
  lbGPSChan->setText(Q(t.Chan));
  for (size_t i = 0; i < t.Signals.size(); ++i) lbSignals[i]->setText(Q(t.Signals[i]));
  setTabText(indexOf(tsRDS), Q(t.RDSCaption));
  lbGPSRDSPI->setText(Q(t.RDSPI));
  lbGPSPTY->setText(Q(t.PTY));
  lbGPSTA->setText(Q(t.TA));
  lbGPSTP->setText(Q(t.TP));
  lbGPSMS->setText(Q(t.MS));
  lbGPSPS->setText(Q(t.PS));
  lbGPSRT->setText(Q(t.RT));
  lbGPSDI->setText(Q(t.DI));
  lbDIInfo->setText(Q(t.DIInfo));
  lbGPSAFC->setText(Q(t.AFC));
  lbGPSAF->setText(Q(t.AF));
  for (const std::string& line : t.AFLines) mmAF->appendPlainText(Q(line));
  FblnGPSDI->update();
  FblnGPSAF->update();

  // Without analyze data, the tab keeps the default caption and the single empty row that clear()
  // left.
  if (t.Analyze) {
    setTabText(indexOf(tsAnalyze), Q(t.AnalyzeCaption));
    sgAnalyze->setHorizontalHeaderLabels(
        {Q(t.AnalyzeHeader[0]), Q(t.AnalyzeHeader[1]), Q(t.AnalyzeHeader[2])});
    // At least one row is kept, so zero result rows still show one empty row.
    sgAnalyze->setRowCount(std::max<int>(1, int(t.AnalyzeRows.size())));
    for (size_t r = 0; r < t.AnalyzeRows.size(); ++r)
      for (int c = 0; c < 3; ++c)
        sgAnalyze->setItem(int(r), c, new QTableWidgetItem(Q(t.AnalyzeRows[r][size_t(c)])));
  }

  // Only band-scan data reaches the chart, and the Kind check is what makes the static_cast valid.
  if (P->Data && P->Data->Kind() == drive::TGPSDataKind::BandScan) {
    const auto* bs = static_cast<const drive::TGPSBandScanObject*>(P->Data.get());
    srSmooth->beginUpdate();
    for (int i = 0; i < bs->Count(); ++i) srSmooth->addXY(bs->GetPoint(i)->X, bs->GetPoint(i)->Y);
    srSmooth->endUpdate();
    if (bs->Count() > 0) {
      // The top of the left axis is never below 100: MinY 20 with MaxY 80 gives 20..100, while
      // MaxY 120 gives 20..120. An empty scan keeps the previous ranges.
      chBand->leftAxis().setMinMax(bs->MinY(), std::max(bs->MaxY(), 100.0));
      chBand->bottomAxis().setMinMax(bs->MinX(), bs->MaxX());
    }
  }
  chBand->invalidate();
}

// Draws nothing until a point is shown. The line spans the plot rectangle at the pixel row the
// left axis gives for reflevel_. save/restore keeps the dash-dot pen from leaking into the series
// painting.
void TGPSPointDetails::chBandBeforeDrawSeries(QPainter& painter) {
  if (!LastPopulatedPoint_) return;
  const chart::Rect r = chBand->plotRect();
  const int y = chBand->leftAxis().calcPosValue(reflevel_);
  painter.save();
  painter.setPen(QPen(ui::ToQColor(toolsColor_), 1, Qt::DashDotLine));
  painter.drawLine(r.left, y, r.right, y);
  painter.restore();
}

// The shared chart style is applied first and the series colours are set after it. toolsColor_ is
// updated too, so the next repaint uses the new line colour.
void TGPSPointDetails::ApplyChartLook(const TConfigData& cfg) {
  ui::StyleChart(*chBand, cfg);
  srRaw->setColor(ui::ToQColor(cfg.GRAPH_SeriesColorA));
  srRaw->setFillColor(ui::ToQColor(cfg.GRAPH_SeriesColorA));
  srSmooth->setColor(ui::ToQColor(cfg.GRAPH_SeriesColorB));
  srSmooth->setFillColor(ui::ToQColor(cfg.GRAPH_SeriesColorB));
  toolsColor_ = cfg.GRAPH_ToolsColor;
  chBand->invalidate();
}

// Any sender other than btnGPSDIMore is treated as the AF button. The caption and alignment
// control are set again on each click, then visibility flips.
void TGPSPointDetails::btnGPSDIMoreClick(QObject* sender) {
  const bool di = sender == btnGPSDIMore;
  ui::TBalloon* b = di ? FblnGPSDI : FblnGPSAF;
  b->SetCaption(di ? "DI" : "AF");
  b->SetAlignControl(di ? lbGPSDI : lbGPSAF);
  b->setVisible(!b->isVisible());
}

void TGPSPointDetails::HideBalloons() {
  FblnGPSDI->hide();
  FblnGPSAF->hide();
}

// Hiding the tabs also hides both balloons, so neither stays open without them.
void TGPSPointDetails::hideEvent(QHideEvent* e) {
  HideBalloons();
  QTabWidget::hideEvent(e);
}

// A resize moves the labels the balloons are aligned to, so open balloons are hidden rather than
// left at their old place.
void TGPSPointDetails::resizeEvent(QResizeEvent* e) {
  HideBalloons();
  QTabWidget::resizeEvent(e);
}

}  // namespace zk::logview
