/*
 * Shows drive-test measurement points on a tile map, with side panels that choose the colouring
 * signal, the event kinds, campaign filters, path refinement and map look, a range selector over
 * the visible points, a point details view and a list of marked points. The constructor builds the
 * map with its point layer (GMPL_PIFR) and balloon layer (GMBL), then the controls, and applies
 * the settings. Panel changes go through GPSButtonClick, which writes into the app config or its
 * misc visual value definitions and then calls ApplyGPSViewSettings. That pass reads everything
 * back into the controls, the gradient and the map, revalidates the points and ends in
 * ApplyVisibility, which filters and optionally fits; the applying_ flag keeps the two from
 * nesting. Mouse, wheel and button handlers move the map and set the marked and info points, and
 * turn auto fit off once the user moves the view.
 */
#include "logview/gui/gps_view_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "logview/drive/point_texts.h"
#include "logview/drive/populate_campaign.h"
#include "logview/gui/gps_point_details.h"
#include "logview/gui/gps_settings_form.h"
#include "logview/gui/kmz_export_command.h"
#include "logview/gui/kmz_pictures.h"
#include "logview/map/tile_cache.h"
#include "logview/map/tile_map.h"
#include "logview/map/tile_provider.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/control_helpers.h"
#include "ui/controls/gradient_paint.h"
#include "ui/controls/range_selector.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"
#include "ui/frames/main_form_intf.h"
#include "ui/qcolor.h"
#include "ui/qstring.h"

namespace zk::logview {

namespace {

using ui::Q;

// The page as the campaign file commands see it: records become points
// through the same routine as the database preview.
class TPageFileTarget final : public ICampaignFileTarget {
 public:
  // Holds the page by reference, so the page must outlive it; the page owns it through
  // fileTarget_.
  explicit TPageFileTarget(TGPSViewPage& page) : page_(page) {}
  void ClearGPS() override { page_.ClearGPS(); }
  // Each record's blob becomes points on the page's own layer, using the page's current context
  // and quality.
  void PopulateCampaign(const files::TCDFCampaignRecordData& rec, std::span<const uint8_t> blob) override {
    drive::PopulateCampaign(rec, blob, page_.Context(), page_.Layer(), page_.Quality());
  }
  void FillCampaignSelector() override { page_.FillCampaignSelector(); }

 private:
  TGPSViewPage& page_;
};

// Event definitions: colour button, check box and definition id.
constexpr int32_t kDefBandScan = 1000, kDefPeak = 1001, kDefAF = 1002, kDefPath = 1003, kDefGeneral = 1004;
// Pixels of margin kept on every side when ApplyVisibility fits the map to the visible points.
constexpr int kFitMargin = 20;
// Zoom level used when a marked point is double-clicked in the list.
constexpr int kDetailZoom = 14;
// Fallback colour wherever a misc definition is missing, and the starting colour of every colour
// button.
constexpr TColor kRed = 0x0000FF;

// Anything other than right or middle, the extra mouse buttons included, is passed to the map as
// the left button.
map::TMouseButton MapButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton:
      return map::TMouseButton::mbRight;
    case Qt::MiddleButton:
      return map::TMouseButton::mbMiddle;
    default:
      return map::TMouseButton::mbLeft;
  }
}

// Builds the map's shift set from the modifier keys and the held buttons; the press handler passes
// its single button here, the release handler passes none.
map::TShiftState MapShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  map::TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= map::ssShift;
  if (mods & Qt::AltModifier) s |= map::ssAlt;
  if (mods & Qt::ControlModifier) s |= map::ssCtrl;
  if (buttons & Qt::LeftButton) s |= map::ssLeft;
  if (buttons & Qt::RightButton) s |= map::ssRight;
  if (buttons & Qt::MiddleButton) s |= map::ssMiddle;
  return s;
}

// No current item (for example a box just cleared or still empty) means drive::kSelAll, so an
// empty selector filters nothing out; otherwise the item's stored data is the value.
int32_t SelectedValue(const QComboBox* box) {
  return box->currentIndex() < 0 ? drive::kSelAll : box->currentData().toInt();
}

// The colour scale beside the signal list: the map gradient over the whole
// box, drawn at the box's present size.
class TGradientBox final : public QWidget {
 public:
  // Keeps a reference, so it paints whatever the gradient holds at paint time;
  // ApplyGPSViewSettings calls update() on it after rebuilding the gradient.
  TGradientBox(const TGradient& g, QWidget* parent) : QWidget(parent), g_(g) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    ui::DrawGradientA(g_, p, rect());
  }

 private:
  const TGradient& g_;
};

// The panels' controls, each by its object name.
QCheckBox* CheckBox(QWidget* host, const char* name, const char* caption, bool on = false) {
  auto* c = new QCheckBox(caption, host);
  c->setObjectName(name);
  c->setChecked(on);
  return c;
}

QToolButton* ColourButton(QWidget* host, const char* name) {
  auto* b = new QToolButton(host);
  b->setObjectName(name);
  b->setIconSize(QSize(12, 12));
  // The swatch within the style's frame.
  b->setFixedSize(b->sizeHint());
  // Red until ApplyGPSViewSettings copies the colour of the matching definition.
  ui::SetButtonColor(b, kRed, {}, true);
  return b;
}

QComboBox* ComboBox(QWidget* host, const char* name, const QStringList& items = {}) {
  auto* c = new QComboBox(host);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}

QPushButton* PushButton(QWidget* host, const char* name, const char* text) {
  auto* b = new QPushButton(text, host);
  b->setObjectName(name);
  return b;
}

QDoubleSpinBox* NumberBox(QWidget* host, const char* name, double lo, double hi, const char* suffix) {
  auto* e = new QDoubleSpinBox(host);
  e->setObjectName(name);
  e->setRange(lo, hi);
  // One decimal and 0.1 steps; the range given by the caller clamps what is typed.
  e->setDecimals(1);
  e->setSingleStep(0.1);
  e->setSuffix(suffix);
  return e;
}

// A panel of the group with a grid for its controls.
std::pair<ui::TCategoryPanel*, QGridLayout*> AddPanel(ui::TCategoryPanelGroup& group, const char* name,
                                                      const char* caption) {
  ui::TCategoryPanel* p = group.AddPanel(name, caption);
  // The grid is installed on the panel's content widget, which owns it.
  auto* g = new QGridLayout(p->Content());
  g->setContentsMargins(4, 2, 4, 2);
  g->setVerticalSpacing(2);
  return std::pair{p, g};
}

}  // namespace

// ---- paint box ---------------------------------------------------------------

TGPSMapBox::TGPSMapBox(TGPSViewPage& page, QWidget* parent) : QWidget(parent), page_(page) {
  setObjectName("pbGPSMap");
  // Tracking sends moves without a pressed button too, so the map can update the cursor through
  // OnCursor while hovering.
  setMouseTracking(true);
  // Every pixel comes from the buffer, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(100, 100);
}

void TGPSMapBox::paintEvent(QPaintEvent*) {
  // The buffer is reallocated only when the size differs, e.g. a resize from 800x600 to 801x600;
  // if the map is gone the last buffer is still drawn.
  if (buffer_.size() != size()) buffer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  if (page_.GMap && width() > 0 && height() > 0) page_.GMap->DoPaint(buffer_, {0, 0, width(), height()});
  QPainter(this).drawImage(0, 0, buffer_);
}

void TGPSMapBox::resizeEvent(QResizeEvent*) {
  // The viewport follows the widget size; paintEvent draws with the same rectangle.
  if (page_.GMap) page_.GMap->SetViewPort({0, 0, width(), height()});
}

void TGPSMapBox::mousePressEvent(QMouseEvent* e) {
  // Qt gives a fractional position; it is rounded to whole pixels for the map.
  page_.pbGPSMapMouseDown(e->button(), e->modifiers(), e->position().toPoint());
}
void TGPSMapBox::mouseMoveEvent(QMouseEvent* e) {
  page_.pbGPSMapMouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
}
void TGPSMapBox::mouseReleaseEvent(QMouseEvent* e) {
  page_.pbGPSMapMouseUp(e->button(), e->modifiers(), e->position().toPoint());
}
void TGPSMapBox::mouseDoubleClickEvent(QMouseEvent* e) { page_.pbGPSMapDblClick(e->position().toPoint()); }

void TGPSMapBox::wheelEvent(QWheelEvent* e) {
  // Taken here, so the main window's forwarding does not zoom a second time.
  page_.MainWheel(e->angleDelta().y(), e->globalPosition().toPoint());
  // Accepting stops the event from going on to the parent widgets.
  e->accept();
}

// ---- page ------------------------------------------------------------------

TGPSViewPage::TGPSViewPage(ui::ICustomZK2MainForm* mainForm, QWidget* parent)
    : QWidget(parent),
      mainForm_(mainForm),
      fallbackFolder_(QCoreApplication::applicationDirPath().toStdString()) {
  setObjectName("GPSViewPage");
  // The map is built with invoker_ a few lines below, so this hook must be set first; it queues
  // runPending on this object so pending map work runs later from the event loop rather than
  // inside the caller.
  invoker_.onPending = [this] {
    QMetaObject::invokeMethod(
        this, [this] { invoker_.runPending(); }, Qt::QueuedConnection);
  };
  // Cache and provider exist before the map is told about them, and the map keeps their raw
  // pointers, which is why FormDestroy drops the map before them.
  cache_ = std::make_unique<map::TMemoryTileCache>();
  provider_ = std::make_unique<map::TDummyTileProvider>();
  GMap = std::make_unique<map::TCustomTileMap>(1, invoker_);
  GMap->SetTileCache(cache_.get());
  GMap->RegisterTileProvider(provider_.get());
  GMap->ActiveProvider(provider_.get());
  // Starting view until the points are fitted.
  GMap->SetSubType(map::TMapSubType::subtRoadMap);
  GMap->SetZoom(20);
  GMap->Center(51.476877, -0.00033);

  GMPL_PIFR = new drive::TGPSPointLayer(GMap.get());
  // Draw order of the point kinds: each kind from gpkFreq through gpkRFLow, then the listed
  // further kinds, in this order.
  for (int32_t k = drive::gpkFreq; k <= drive::gpkRFLow; ++k) GMPL_PIFR->AddDrawOrder(k);
  for (int32_t k : {100, 101, 102, 103, 12}) GMPL_PIFR->AddDrawOrder(k);
  // Point symbols are bound to the page's drive context and its polygon point cache.
  drive::BindPointSymbols(*GMPL_PIFR, ctx_, FPolyPointsCache);
  GMBL = new drive::TGPSBalloonLayer(GMap.get());
  GMBL->OnPointInfo = [this](map::TCustomMapLayer* sender, drive::PGPSPoint PT, int, drive::TPoint, QImage&) {
    // Only this page's balloon layer and a real point get lines; the text comes from the current
    // context, so it follows signal and mode changes.
    if (sender != GMBL || !PT) return;
    GMBL->SL() = drive::BalloonLines(ctx_, *PT);
  };

  // Until the settings give the selected signal's scale: red at 0, green
  // from 20, blue at 90 (colours in their stored BGR form).
  GPSGrad.SetSteps(64);
  GPSGrad.AddPoint(0, 0x0000FF);
  GPSGrad.AddPoint(20, 0x00FF00);
  GPSGrad.AddPoint(90, 0xFF0000);

  // Default error report; owners may replace ShowError, and the KMZ export reports through it.
  ShowError = [this](const QString& text) {
    QMessageBox::critical(this, window()->windowTitle(), text, QMessageBox::Ok);
  };
  fileTarget_ = std::make_unique<TPageFileTarget>(*this);
  // Controls must exist before the cursor hook (it uses pbGPSMap) and before ApplyGPSViewSettings,
  // which reads and writes nearly all of them.
  buildControls();
  // A finished tile only schedules a paint; the map itself is not invalidated.
  GMap->SetOnTileReady([this] { OnMapTileReady(); });
  GMap->OnCursor = [this](map::TMapCursor c) {
    pbGPSMap->setCursor(c == map::TMapCursor::crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
  };
  // Loads the controls from the config; ConfigChanged then sets the mode labels and balloon
  // colours, clears the selection and applies once more.
  ApplyGPSViewSettings(this);
  ConfigChanged();
}

// FormDestroy is safe to call twice: the second call finds no map and returns.
TGPSViewPage::~TGPSViewPage() { FormDestroy(); }

void TGPSViewPage::FormDestroy() {
  if (!GMap) return;
  // The map is terminated before it is destroyed, and destroyed before the provider and cache it
  // points to.
  GMap->Terminate();
  GMap.reset();
  provider_.reset();
  cache_.reset();
}

// Null when there is no main form; every caller checks before use.
TConfigData* TGPSViewPage::cfg() const { return mainForm_ ? mainForm_->GetAppConfig() : nullptr; }

// Finds a definition by id in the config's misc list; null when there is no config or no such id,
// and callers then fall back to red or unchecked.
TVisualValueB* TGPSViewPage::misc(int32_t id) const {
  TConfigData* c = cfg();
  return c ? FindVisualValue(static_cast<TVisualValueList*>(c->MiscVisualValues), id) : nullptr;
}

QWidget* TGPSViewPage::MapBox() const { return pbGPSMap; }

// Uses the injected chooser when set, otherwise the default one.
ui::IChooser& TGPSViewPage::chooser() const { return chooser_ ? *chooser_ : ui::DefaultChooser(); }

// The page as the user sees it: the map, beside it the panels that choose
// what it shows (and the page's file buttons below them), below both the
// visible range with the details of a point, and the marked points.
void TGPSViewPage::buildControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->setSpacing(2);
  root->addLayout(top, 1);
  pbGPSMap = new TGPSMapBox(*this, this);
  top->addWidget(pbGPSMap, 1);
  // The side column creates cpgGPS, so it must come before the panel builders that add to it.
  buildSideColumn(*top);
  buildMapAppearance();
  buildRefine();
  buildZoomControl();
  buildSignals();
  buildEvents();
  buildCampaignSelector();

  // Bottom: range, marked points, details.
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  root->addLayout(bottom);
  // All controls are built before either wiring step, since both connect to widgets from every
  // part.
  buildRangeAndDetails(*bottom);
  buildMarkedPoints(*bottom);
  wirePanels();
  wireFilesAndPoints();
}

// The group of collapsible panels, and below it the view's files: the drive
// test out as a KMZ archive, campaign data files in (or converted).
void TGPSViewPage::buildSideColumn(QHBoxLayout& top) {
  cpgGPS = new ui::TCategoryPanelGroup(this);
  cpgGPS->setObjectName("cpgGPS");
  cpgGPS->setFrameShape(QFrame::StyledPanel);
  // Fixed panel width in pixels for every panel of the group.
  cpgGPS->SetPanelWidth(224);
  auto* side = new QVBoxLayout;
  side->setSpacing(2);
  top.addLayout(side);
  side->addWidget(cpgGPS, 1);
  auto* files = new QGridLayout;
  files->setSpacing(2);
  side->addLayout(files);
  // Places each file button in a two-by-two grid under the panels.
  auto fileButton = [this, files](const char* name, const char* caption, int row, int col) {
    QPushButton* b = PushButton(this, name, caption);
    files->addWidget(b, row, col);
    return b;
  };
  btnGPSSaveAs = fileButton("btnGPSSaveAs", "Save As", 0, 0);
  btnGPSGoogle = fileButton("btnGPSGoogle", "Google Earth", 0, 1);
  btnLoadFile = fileButton("btnLoadFile", "Import File", 1, 0);
  btnConvFile = fileButton("btnConvFile", "Convert File", 1, 1);
}

// The path's colour and the map's layers; the map type stays hidden.
void TGPSViewPage::buildMapAppearance() {
  auto [p, g] = AddPanel(*cpgGPS, "cpMapAppearance", "Map Appearance");
  QWidget* h = p->Content();
  sbGPSPath = ColourButton(h, "sbGPSPath");
  g->addWidget(sbGPSPath, 0, 0);
  g->addWidget(new QLabel("Path Color", h), 0, 1);
  cbMapLayerGray = CheckBox(h, "cbMapLayerGray", "Map Layer Grayscale", true);
  cbMapLayer = CheckBox(h, "cbMapLayer", "Map Layer Visible");
  cbPathLayer = CheckBox(h, "cbPathLayer", "Path Layer Visible");
  cbMapCenter = CheckBox(h, "cbMapCenter", "Show Map Center", true);
  g->addWidget(cbMapLayerGray, 1, 0, 1, 2);
  g->addWidget(cbMapLayer, 2, 0, 1, 2);
  g->addWidget(cbPathLayer, 3, 0, 1, 2);
  g->addWidget(cbMapCenter, 4, 0, 1, 2);
  auto* typeLabel = new QLabel("Map Type:", h);
  cbMapType = ComboBox(h, "cbMapType", {"Street", "Terrain", "Satellite"});
  g->addWidget(typeLabel, 5, 0, 1, 2);
  g->addWidget(cbMapType, 6, 0, 1, 2);
  // Both stay hidden, but the combo is still read and written by ApplyGPSViewSettings and
  // GPSButtonClick.
  typeLabel->hide();
  cbMapType->hide();
  g->setColumnStretch(1, 1);
  p->SetCollapsed(true);
}

// The refinement of the paths: on or off, the distance that stacks points
// and the time gap that splits a path.
void TGPSViewPage::buildRefine() {
  auto [p, g] = AddPanel(*cpgGPS, "cpRefine", "Refine");
  QWidget* h = p->Content();
  cbEnableRefine = CheckBox(h, "cbEnableRefine", "Enable Refine");
  g->addWidget(cbEnableRefine, 0, 0, 1, 2);
  g->addWidget(new QLabel("Maximum Stack Distance", h), 1, 0, 1, 2);
  // Stack distance in metres, passed to ValidatePoints as it is.
  edDistance = NumberBox(h, "edDistance", 0.0, 200.0, " m");
  g->addWidget(edDistance, 2, 0, 1, 2);
  g->addWidget(new QLabel("Minimum Split Distance", h), 3, 0, 1, 2);
  // Split gap in minutes; validate turns it into milliseconds.
  edTime = NumberBox(h, "edTime", 2.0, 20.0, " min");
  g->addWidget(edTime, 4, 0, 1, 2);
  p->SetCollapsed(true);
}

// The fit of the map to the points after each filter pass, and the zoom
// buttons.
void TGPSViewPage::buildZoomControl() {
  auto [p, g] = AddPanel(*cpgGPS, "cpZoomControl", "Zoom Control");
  QWidget* h = p->Content();
  cbGPSViewAutoFit = CheckBox(h, "cbGPSViewAutoFit", "Auto Fit", true);
  g->addWidget(cbGPSViewAutoFit, 0, 0, 1, 3);
  cbGPSViewZoomMode = ComboBox(h, "cbGPSViewZoomMode", {"Fit All", "Fit Only Visibles"});
  // Index 1 is the mode CurrentFilter reads as FitVisibleOnly; ApplyGPSViewSettings overrides it
  // from the config.
  cbGPSViewZoomMode->setCurrentIndex(1);
  g->addWidget(cbGPSViewZoomMode, 1, 0, 1, 3);
  btnGPSViewZoomIn = PushButton(h, "btnGPSViewZoomIn", "+");
  btnGPSViewCenter = PushButton(h, "btnGPSViewCenter", "\u25CE");
  btnGPSViewZoomOut = PushButton(h, "btnGPSViewZoomOut", "\u2212");
  // Three to a row, each as narrow as its sign allows.
  for (QPushButton* b : {btnGPSViewZoomIn, btnGPSViewCenter, btnGPSViewZoomOut})
    b->setMinimumWidth(ui::ButtonCaptionWidth(*b));
  g->addWidget(btnGPSViewZoomIn, 2, 0);
  g->addWidget(btnGPSViewCenter, 2, 1);
  g->addWidget(btnGPSViewZoomOut, 2, 2);
  p->SetCollapsed(true);
}

// The signal that colours the measurement points, its colour scale and how
// the scale is drawn.
void TGPSViewPage::buildSignals() {
  auto [p, g] = AddPanel(*cpgGPS, "cpSignals", "Signals");
  QWidget* h = p->Content();
  cbGPSSignal = ComboBox(h, "cbGPSSignal");
  g->addWidget(cbGPSSignal, 0, 0, 1, 2);
  // Draws GPSGrad by reference, so it shows whatever gradient the selected signal last produced.
  Image1 = new TGradientBox(GPSGrad, h);
  Image1->setObjectName("Image1");
  Image1->setFixedHeight(40);
  Image1->setMinimumWidth(1);
  g->addWidget(Image1, 1, 0, 1, 2);
  cbGradStriped = CheckBox(h, "cbGradStriped", "Striped");
  g->addWidget(cbGradStriped, 2, 0);
  btnGradAdjust = new QPushButton("Adjust", h);
  btnGradAdjust->setObjectName("btnGradAdjust");
  g->addWidget(btnGradAdjust, 2, 1);
  cbHideSignals = CheckBox(h, "cbHideSignals", "Hide");
  g->addWidget(cbHideSignals, 3, 0, 1, 2);
}

// The kinds of events shown, each with the colour of its marks.
void TGPSViewPage::buildEvents() {
  auto [p, g] = AddPanel(*cpgGPS, "cpEvents", "Events");
  QWidget* h = p->Content();
  int row = 0;
  // One row per event kind: the tuple gives the two member pointers to fill, their object names
  // and the caption, and the list order gives the rows.
  for (auto [btn, box, bname, cname, caption] :
       {std::tuple{&sbGPSEvGeneral, &cbGPSEvGeneral, "sbGPSEvGeneral", "cbGPSEvGeneral", "General"},
        std::tuple{&sbGPSEvBS, &cbGPSEvBS, "sbGPSEvBS", "cbGPSEvBS", "Band Scan"},
        std::tuple{&sbGPSEvPI, &cbGPSEvPI, "sbGPSEvPI", "cbGPSEvPI", "PI Analyze"},
        std::tuple{&sbGPSEvAF, &cbGPSEvAF, "sbGPSEvAF", "cbGPSEvAF", "AF Analyze"}}) {
    *btn = ColourButton(h, bname);
    *box = CheckBox(h, cname, caption);
    g->addWidget(*btn, row, 0);
    g->addWidget(*box, row, 1);
    ++row;
  }
  g->setColumnStretch(1, 1);
  p->SetCollapsed(true);
}

// The campaign identifier, and the PI or frequency of the campaign with
// what was seen with it.
void TGPSViewPage::buildCampaignSelector() {
  auto [p, g] = AddPanel(*cpgGPS, "cpCampaignSelector", "Campaign Selector");
  QWidget* h = p->Content();
  auto row = [&](int r, QLabel* label, QComboBox* box) {
    g->addWidget(label, r, 0);
    g->addWidget(box, r, 1);
  };
  cbGPSIDs = ComboBox(h, "cbGPSIDs");
  cbGPSPIs = ComboBox(h, "cbGPSPIs");
  cbGPSPIFR = ComboBox(h, "cbGPSPIFR");
  cbGPSFRs = ComboBox(h, "cbGPSFRs");
  cbGPSFRPI = ComboBox(h, "cbGPSFRPI");
  // Both labels start as "PI"; ConfigChanged switches them to "CALL" in RBDS mode.
  Label36 = new QLabel("PI", h);
  Label36->setObjectName("Label36");
  Label25 = new QLabel("PI", h);
  Label25->setObjectName("Label25");
  row(0, new QLabel("ID", h), cbGPSIDs);
  row(1, Label36, cbGPSPIs);
  row(2, new QLabel("Freq", h), cbGPSPIFR);
  row(3, new QLabel("Freq", h), cbGPSFRs);
  row(4, Label25, cbGPSFRPI);
  g->setColumnStretch(1, 1);
}

// The part of the drive shown (its first and last point's times, the whole
// range at a click) over the details of one point.
void TGPSViewPage::buildRangeAndDetails(QHBoxLayout& bottom) {
  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  bottom.addLayout(left, 1);
  auto* rangeRow = new QHBoxLayout;
  rangeRow->addWidget(new QLabel("Visible Range", this));
  lbRangeStart = new QLabel(this);
  lbRangeStart->setObjectName("lbGPSRangeStart");
  lbRangeEnd = new QLabel(this);
  lbRangeEnd->setObjectName("lbGPSRangeEnd");
  lbRangeEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rangeRow->addWidget(lbRangeStart, 1);
  rangeRow->addWidget(lbRangeEnd, 1);
  btnGPSMax = new QPushButton("Max Range", this);
  btnGPSMax->setObjectName("btnGPSMax");
  rangeRow->addWidget(btnGPSMax);
  left->addLayout(rangeRow);
  rsGPS = new ui::TRangeSelector(this);
  rsGPS->setObjectName("rsGPS");
  rsGPS->SetShowLabels(false);
  // An empty range until FillCampaignSelector sets it to the visible points, 0 to last.
  rsGPS->SetMin(0);
  rsGPS->SetMax(0);
  rsGPS->SetSelStart(0);
  rsGPS->SetSelEnd(0);
  rsGPS->SetStartOn(true);
  rsGPS->SetEndOn(true);
  left->addWidget(rsGPS);
  details_ = new TGPSPointDetails(this);
  details_->setFixedHeight(150);
  left->addWidget(details_);
}

// The marked points, stepped through with Prev and Next.
void TGPSViewPage::buildMarkedPoints(QHBoxLayout& bottom) {
  auto* listCol = new QVBoxLayout;
  listCol->setSpacing(2);
  bottom.addLayout(listCol);
  listCol->addWidget(new QLabel("Marked Points", this));
  lbGPSPoints = new QListWidget(this);
  lbGPSPoints->setObjectName("lbGPSPoints");
  lbGPSPoints->setFixedWidth(180);
  listCol->addWidget(lbGPSPoints, 1);
  auto* stepRow = new QHBoxLayout;
  btnPrevPoint = new QPushButton("Prev", this);
  btnPrevPoint->setObjectName("btnPrevPoint");
  btnNextPoint = new QPushButton("Next", this);
  btnNextPoint->setObjectName("btnNextPoint");
  stepRow->addWidget(btnPrevPoint);
  stepRow->addWidget(btnNextPoint);
  listCol->addLayout(stepRow);
}

// Every panel control shares one handler; the selectors widen their lists
// as they open; the zoom buttons and Adjust.
void TGPSViewPage::wirePanels() {
  // Each colour button opens the colour chooser through GPSButtonClick.
  for (QToolButton* b : {sbGPSPath, sbGPSEvGeneral, sbGPSEvBS, sbGPSEvPI, sbGPSEvAF})
    connect(b, &QToolButton::clicked, this, [this, b] { GPSButtonClick(b); });
  // clicked fires only on a user click, not on setChecked, so ApplyGPSViewSettings can set these
  // boxes without re-entering GPSButtonClick.
  for (QCheckBox* c : {cbMapLayerGray, cbMapLayer, cbPathLayer, cbMapCenter, cbEnableRefine, cbGPSViewAutoFit,
                       cbGradStriped, cbHideSignals, cbGPSEvGeneral, cbGPSEvBS, cbGPSEvPI, cbGPSEvAF})
    connect(c, &QCheckBox::clicked, this, [this, c] { GPSButtonClick(c); });
  // activated fires on a user choice, not on setCurrentIndex, so refilling and restoring indexes
  // does not call back.
  for (QComboBox* c :
       {cbMapType, cbGPSViewZoomMode, cbGPSSignal, cbGPSIDs, cbGPSPIs, cbGPSPIFR, cbGPSFRs, cbGPSFRPI})
    connect(c, &QComboBox::activated, this, [this, c] { GPSButtonClick(c); });
  // These selectors get their drop-down widened in eventFilter before they open.
  for (QComboBox* c : {cbGPSSignal, cbGPSIDs, cbGPSPIs, cbGPSPIFR, cbGPSFRs, cbGPSFRPI}) {
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->installEventFilter(this);  // cbDropDown
  }
  // textChanged fires on every keystroke and on setValue too, which is why ApplyGPSViewSettings
  // blocks these edits while loading them.
  for (QDoubleSpinBox* e : {edDistance, edTime})
    connect(e, &QDoubleSpinBox::textChanged, this, [this, e] { GPSButtonClick(e); });
  connect(btnGPSViewZoomIn, &QPushButton::clicked, this, [this] { ZoomBy(1); });
  connect(btnGPSViewZoomOut, &QPushButton::clicked, this, [this] { ZoomBy(-1); });
  connect(btnGPSViewCenter, &QPushButton::clicked, this, [this] { btnGPSViewCenterClick(); });
  connect(btnGradAdjust, &QPushButton::clicked, this, [this] { btnGradAdjustClick(btnGradAdjust); });
}

// The range, the file buttons and the marked points.
void TGPSViewPage::wireFilesAndPoints() {
  connect(btnGPSMax, &QPushButton::clicked, this, [this] {
    // Selects the whole range, first to last visible point.
    rsGPS->SetSelStart(rsGPS->Min());
    rsGPS->SetSelEnd(rsGPS->Max());
  });
  // Any change of the range relabels it and refilters.
  rsGPS->OnChange = [this](ui::TRangeSelector*) { rangeChanged(); };
  connect(btnGPSSaveAs, &QPushButton::clicked, this, [this] { btnGPSSaveAsClick(); });
  connect(btnGPSGoogle, &QPushButton::clicked, this, [this] { btnGPSGoogleClick(); });
  connect(btnLoadFile, &QPushButton::clicked, this, [this] {
    // Import and convert are left to the owner; nothing happens while no handler is set.
    if (ImportFile) ImportFile();
  });
  connect(btnConvFile, &QPushButton::clicked, this, [this] {
    if (ConvertFile) ConvertFile();
  });
  connect(btnPrevPoint, &QPushButton::clicked, this, [this] { btnPrevNextClick(false); });
  connect(btnNextPoint, &QPushButton::clicked, this, [this] { btnPrevNextClick(true); });
  connect(lbGPSPoints, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* it) { lbGPSPointsClick(it, false); });
  connect(lbGPSPoints, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* it) { lbGPSPointsClick(it, true); });
}

drive::TGPSSignalType TGPSViewPage::SelectedSignal() const {
  // A missing box counts as index 0, and the index is clamped to a valid signal, so -1 after a
  // clear gives the first signal.
  const int i = cbGPSSignal ? cbGPSSignal->currentIndex() : 0;
  return drive::TGPSSignalType(std::clamp(i, 0, drive::kGPSSignalCount - 1));
}

void TGPSViewPage::refreshContext() {
  // The context is rebuilt from the config only when there is one; the signal and gradient are
  // refreshed either way.
  if (const TConfigData* c = cfg()) ctx_ = drive::MakeDriveContext(*c);
  ctx_.SelectedSignal = SelectedSignal();
  ctx_.Gradient = &GPSGrad;
}

void TGPSViewPage::ApplyGPSViewSettings(QObject*) {
  // Re-entry guard: while set, ApplyVisibility also returns at once, so the filter runs once,
  // after the flag is cleared below.
  if (applying_) return;
  applying_ = true;
  TConfigData* c = cfg();
  // 1. Event definitions.
  const std::tuple<int32_t, QToolButton*, QCheckBox*> events[] = {
      {kDefBandScan, sbGPSEvBS, cbGPSEvBS},
      {kDefPeak, sbGPSEvPI, cbGPSEvPI},
      {kDefAF, sbGPSEvAF, cbGPSEvAF},
      {kDefGeneral, sbGPSEvGeneral, cbGPSEvGeneral},
      {kDefPath, sbGPSPath, cbPathLayer}};
  // A missing definition shows red and unchecked.
  for (auto [id, button, box] : events) {
    const TVisualValueB* v = misc(id);
    ui::SetButtonColor(button, v ? v->Color : kRed, {}, true);
    box->setChecked(v && v->SigVisible);
  }
  // 2. The page's own settings.
  if (c) {
    // Without the blockers, setValue would run GPSButtonClick, which writes the value back and
    // clears the marked points.
    const QSignalBlocker b1(edDistance), b2(edTime);
    cbGPSViewAutoFit->setChecked(c->GPS_ZOOM_AUTO);
    // Only the two zoom modes exist, so any stored value is clamped to 0 or 1.
    cbGPSViewZoomMode->setCurrentIndex(std::clamp(c->GPS_ZOOM_AUTO_MODE, 0, 1));
    cbEnableRefine->setChecked(c->GPS_REFINE);
    edDistance->setValue(c->GPS_REFINE_DIST);
    edTime->setValue(c->GPS_REFINE_TIME);
    cbMapLayer->setChecked(c->GPS_MAP_LAYER);
    cbMapLayerGray->setChecked(c->GPS_MAP_LAYER_GRAY);
    cbMapCenter->setChecked(c->GPS_MAP_CENTER);
    // A stored subtype outside the list selects no item (-1).
    cbMapType->setCurrentIndex(
        c->GPS_MAP_SUBTYPE >= 0 && c->GPS_MAP_SUBTYPE < cbMapType->count() ? c->GPS_MAP_SUBTYPE : -1);
  }
  // 3. The signal list, keeping the chosen one.
  refreshContext();
  {
    const QSignalBlocker block(cbGPSSignal);
    // The chosen signal survives the refill; -1 counts as 0 and the index is capped afterwards,
    // e.g. 5 with three items becomes 2.
    const int keep = std::max(cbGPSSignal->currentIndex(), 0);
    cbGPSSignal->clear();
    for (int s = 0; s < drive::kGPSSignalCount; ++s) {
      double value = 0, modifier = 1;
      std::string name, units, fmt;
      // Name and units of each signal come from the modifiers for that signal under the current
      // context.
      drive::GetSignalModifiers(ctx_, s, value, modifier, name, units, fmt);
      cbGPSSignal->addItem(Q(drive::SignalItemText(name, units)));
    }
    cbGPSSignal->setCurrentIndex(std::min(keep, cbGPSSignal->count() - 1));
  }
  // 4. The gradient of the chosen signal.
  const drive::TGPSSignalType s = SelectedSignal();
  gradTag_ = int(s);
  ctx_.SelectedSignal = s;
  // The gradient is rebuilt from the definition's marks only if the definition exists; otherwise
  // the previous gradient, first the constructor's default, stays.
  if (const TVisualValueB* v = misc(drive::MapSignalID(s))) {
    GPSGrad.Clear();
    for (size_t i = 0; i < v->Marks(); ++i) GPSGrad.AddPoint(v->ValMark[i], v->ColMark[i]);
    GPSGrad.SetStriped(v->HasFlags(vvfStriped));
    cbGradStriped->setChecked(v->HasFlags(vvfStriped));
  }
  Image1->update();
  // 5.-7. Validate, range, filter.
  validate();
  // Index of the last visible point, 0 when there are none (120 points give 119); the selection
  // end is pulled in if it lies beyond it.
  const int last = std::max(GMPL_PIFR->VPointCount() - 1, 0);
  rsGPS->SetMax(last);
  if (rsGPS->SelEnd() > last) rsGPS->SetSelEnd(last);
  // Cleared before ApplyVisibility, which would otherwise return without filtering.
  applying_ = false;
  ApplyVisibility(this);
  // 8.-10. Map options.
  GMap->SetMapActive(cbMapLayer->isChecked());
  GMap->SetGrayScale(cbMapLayerGray->isChecked());
  GMap->SetShowCenter(cbMapCenter->isChecked());
  GMap->SetSubType(drive::MapSubTypeOf(c ? c->GPS_MAP_SUBTYPE : 0));
  // The path uses the path definition's colour, red when it is missing.
  const TVisualValueB* path = misc(kDefPath);
  GMPL_PIFR->SetPathColor(path ? path->Color : kRed);
  GMPL_PIFR->SetDrawPaths(cbPathLayer->isChecked());
  repaintMap();
}

void TGPSViewPage::validate() {
  // Minutes become milliseconds: 2.5 min gives 150000. The distance goes in metres and refinement
  // only when enabled.
  GMPL_PIFR->ValidatePoints(int32_t(std::llround(edTime->value() * 60000.0)), edDistance->value(), 0,
                            cbEnableRefine->isChecked());
}

void TGPSViewPage::fillSelector(QComboBox* box, const std::vector<drive::TSelectorItem>& items) {
  // Blocked so clearing and refilling emits no index changes.
  const QSignalBlocker block(box);
  box->clear();
  for (const auto& it : items) box->addItem(Q(it.Text), it.Value);
}

void TGPSViewPage::FillCampaignSelector(QObject* sender) {
  // Context first, since the PI items depend on the RDS mode.
  refreshContext();
  fillSelector(cbGPSPIs, drive::PISelectorItems(*GMPL_PIFR, ctx_.RDSMode));
  // Each main selector starts on its second item and the cross selectors on their first.
  cbGPSPIs->setCurrentIndex(1);
  fillSelector(cbGPSFRs, drive::FreqSelectorItems(*GMPL_PIFR));
  cbGPSFRs->setCurrentIndex(1);
  fillSelector(cbGPSIDs, drive::IDSelectorItems(*GMPL_PIFR));
  cbGPSIDs->setCurrentIndex(1);
  // The cross selectors depend on the current PI and frequency choices, so they are filled after
  // those.
  FillCrossSelectors();
  cbGPSPIFR->setCurrentIndex(0);
  cbGPSFRPI->setCurrentIndex(0);
  // Points are revalidated before their count sets the range.
  validate();
  const int last = std::max(GMPL_PIFR->VPointCount() - 1, 0);
  // The range handler is detached while the four values are set, so it does not run on partial
  // states; it is reattached and called once at the end.
  rsGPS->OnChange = nullptr;
  rsGPS->SetMin(0);
  rsGPS->SetMax(last);
  rsGPS->SetSelStart(0);
  rsGPS->SetSelEnd(last);
  rsGPS->OnChange = [this](ui::TRangeSelector*) { rangeChanged(); };
  // New data is always fitted: auto fit is turned on in the config, and the pass below copies it
  // into the check box.
  if (TConfigData* c = cfg()) c->GPS_ZOOM_AUTO = true;
  ApplyGPSViewSettings(sender);
  rangeChanged();
}

void TGPSViewPage::FillCrossSelectors() {
  auto refill = [this](QComboBox* box, const std::vector<drive::TSelectorItem>& items) {
    // The old index is kept when still valid, otherwise the first item is chosen.
    const int keep = box->currentIndex();
    fillSelector(box, items);
    const QSignalBlocker block(box);
    box->setCurrentIndex(keep >= 0 && keep < box->count() ? keep : 0);
  };
  refill(cbGPSPIFR, drive::PIFreqItems(*GMPL_PIFR, SelectedValue(cbGPSPIs)));
  refill(cbGPSFRPI, drive::FreqPIItems(*GMPL_PIFR, SelectedValue(cbGPSFRs), ctx_.RDSMode));
}

drive::TGPSViewFilter TGPSViewPage::CurrentFilter() const {
  // A snapshot of every filter control; the selection ends are rounded to whole point indexes.
  drive::TGPSViewFilter f;
  f.ID = SelectedValue(cbGPSIDs);
  f.IDText = cbGPSIDs->currentText().toStdString();
  f.PI = SelectedValue(cbGPSPIs);
  f.PIFreq = SelectedValue(cbGPSPIFR);
  f.Freq = SelectedValue(cbGPSFRs);
  f.FreqPI = SelectedValue(cbGPSFRPI);
  f.HideSignals = cbHideSignals->isChecked();
  f.EvBS = cbGPSEvBS->isChecked();
  f.EvPI = cbGPSEvPI->isChecked();
  f.EvAF = cbGPSEvAF->isChecked();
  f.EvGeneral = cbGPSEvGeneral->isChecked();
  f.StartOn = rsGPS->StartOn();
  f.EndOn = rsGPS->EndOn();
  f.SelStart = int(std::llround(rsGPS->SelStart()));
  f.SelEnd = int(std::llround(rsGPS->SelEnd()));
  f.FitVisibleOnly = cbGPSViewZoomMode->currentIndex() == 1;
  return f;
}

kmz::TKmzInput TGPSViewPage::KmzInput() const {
  // Starts from the layer's own data, then adds the page's range, signal, filters and event
  // choices.
  kmz::TKmzInput in = kmz::KmzInputOf(*GMPL_PIFR);
  in.StartOn = rsGPS->StartOn();
  in.EndOn = rsGPS->EndOn();
  in.SelStart = rsGPS->SelStart();
  in.SelEnd = rsGPS->SelEnd();
  in.Signal = SelectedSignal();
  in.PIFilter = SelectedValue(cbGPSPIs);
  in.FreqFilter = SelectedValue(cbGPSFRs);
  in.EvGeneral = cbGPSEvGeneral->isChecked();
  in.EvBandScan = cbGPSEvBS->isChecked();
  in.EvPI = cbGPSEvPI->isChecked();
  in.EvAF = cbGPSEvAF->isChecked();
  in.PathLayer = cbPathLayer->isChecked();
  // Points at the page's context, so the input must not outlive the page.
  in.Context = &ctx_;
  return in;
}

void TGPSViewPage::btnGPSSaveAsClick() { runKmzExport(false); }

void TGPSViewPage::btnGPSGoogleClick() { runKmzExport(true); }

void TGPSViewPage::runKmzExport(bool openInGlobe) {
  // The desktop opener and the pictures live only for this export; an injected opener_ replaces
  // the desktop one.
  TDesktopKmzOpener desktop;
  TKmzPictures pictures;
  KmzExportCommand cmd(chooser(), opener_ ? *opener_ : desktop, pictures, backupFolder_, FallbackFolder());
  cmd.ShowError = [this](const QString& text) {
    // Errors reach ShowError only while one is set.
    if (ShowError) ShowError(text);
  };
  cmd.FileFailure = [this](const QString& text) { ui::ReportFileFailure(mainForm_, this, text); };
  auto progress = [this](TCampaignFileProgress step, int percent) {
    if (Progress) Progress(step, percent);
  };
  // Busy on reports Start at 0 percent, busy off reports End at 100.
  cmd.Busy = [progress](bool busy) {
    progress(busy ? TCampaignFileProgress::Start : TCampaignFileProgress::End, busy ? 0 : 100);
  };
  // Each stage counts its objects from 0; the bar shows the share done.
  int total = 0, done = 0;
  // The counters are locals captured by reference; this works because cmd and its callbacks end
  // with this function.
  cmd.Progress.Begin = [&](int n) {
    total = n;
    done = 0;
    progress(TCampaignFileProgress::Step, 0);
  };
  cmd.Progress.Step = [&] {
    ++done;
    // Percent of the stage done: 3 of 8 objects gives 37; the 64-bit product avoids overflow and
    // an empty stage reports nothing.
    if (total > 0) progress(TCampaignFileProgress::Step, int(int64_t(done) * 100 / total));
  };
  const kmz::TKmzInput in = KmzInput();
  // Both paths build the same archive input; only the final action differs.
  if (openInGlobe)
    cmd.OpenInGlobe(in);
  else
    cmd.SaveAs(in);
}

void TGPSViewPage::ApplyVisibility(QObject*) {
  // Skipped while ApplyGPSViewSettings runs; that pass calls here itself once it is done.
  if (applying_) return;
  // Applies the filter to the points' visibility and returns the extent used for fitting.
  const map::TRectF extent = drive::ApplyGPSFilter(*GMPL_PIFR, CurrentFilter());
  // A point is gone when null, no longer held by the layer, or hidden by the filter.
  auto gone = [this](drive::PGPSPoint P) { return !P || !GMPL_PIFR->isValid(P) || !P->Visible; };
  if (gone(GMBL->InfoPoint())) GMBL->SetInfoPoint(nullptr);
  auto prune = [&](const drive::TPointList& list) {
    drive::TPointList kept;
    for (drive::PGPSPoint P : list)
      if (!gone(P)) kept.push_back(P);
    return kept;
  };
  // Active and marked points keep only those still shown.
  GMPL_PIFR->SetActivePoints(prune(GMPL_PIFR->ActivePoints()));
  GMPL_PIFR->SetMarkedPoints(prune(GMPL_PIFR->MarkedPoints()));
  // Walks backwards so removing an item leaves the lower indexes unchanged; takeItem gives the
  // item back, so it is deleted here.
  for (int i = lbGPSPoints->count() - 1; i >= 0; --i)
    if (gone(static_cast<drive::PGPSPoint>(lbGPSPoints->item(i)->data(Qt::UserRole).value<void*>())))
      delete lbGPSPoints->takeItem(i);
  // Shows the info point, or empty details when it was dropped above.
  ShowPointDetails(GMBL->InfoPoint());
  if (cbGPSViewAutoFit->isChecked()) GMap->Fit(extent, {kFitMargin, kFitMargin, kFitMargin, kFitMargin});
  repaintMap();
}

// Every section compares the sender with its own controls, so a sender outside a section passes it
// untouched; all paths but the empty number edit end in ApplyGPSViewSettings.
void TGPSViewPage::GPSButtonClick(QObject* sender) {
  TConfigData* c = cfg();
  // 1. Colour buttons.
  const std::pair<QObject*, int32_t> colours[] = {{sbGPSPath, kDefPath},
                                                  {sbGPSEvGeneral, kDefGeneral},
                                                  {sbGPSEvAF, kDefAF},
                                                  {sbGPSEvPI, kDefPeak},
                                                  {sbGPSEvBS, kDefBandScan}};
  for (auto [button, id] : colours) {
    if (sender != button) continue;
    auto* b = static_cast<QToolButton*>(button);
    // Cancelling the chooser changes neither the button nor the definition.
    if (auto chosen = chooser().ChooseColor(this, ui::FromQColor(ui::ButtonColor(b)))) {
      ui::SetButtonColor(b, *chosen, {}, true);
      if (TVisualValueB* v = misc(id)) v->Color = *chosen;
    }
  }
  // 2. Striped.
  if (sender == cbGradStriped)
    if (TVisualValueB* v = misc(drive::MapSignalID(SelectedSignal())))
      v->Flags = cbGradStriped->isChecked() ? (v->Flags | vvfStriped) : (v->Flags & ~vvfStriped);
  // 3. Check boxes.
  const std::pair<QObject*, int32_t> boxes[] = {{cbPathLayer, kDefPath},
                                                {cbGPSEvGeneral, kDefGeneral},
                                                {cbGPSEvAF, kDefAF},
                                                {cbGPSEvPI, kDefPeak},
                                                {cbGPSEvBS, kDefBandScan}};
  for (auto [box, id] : boxes)
    if (sender == box)
      if (TVisualValueB* v = misc(id)) v->SigVisible = static_cast<QCheckBox*>(box)->isChecked() ? 1 : 0;
  if (c) {
    if (sender == cbGPSViewAutoFit) c->GPS_ZOOM_AUTO = cbGPSViewAutoFit->isChecked();
    if (sender == cbEnableRefine) c->GPS_REFINE = cbEnableRefine->isChecked();
    if (sender == cbMapLayer) c->GPS_MAP_LAYER = cbMapLayer->isChecked();
    if (sender == cbMapLayerGray) c->GPS_MAP_LAYER_GRAY = cbMapLayerGray->isChecked();
    if (sender == cbMapCenter) c->GPS_MAP_CENTER = cbMapCenter->isChecked();
    // 4. Item indexes.
    if (sender == cbGPSViewZoomMode) c->GPS_ZOOM_AUTO_MODE = cbGPSViewZoomMode->currentIndex();
    if (sender == cbMapType) c->GPS_MAP_SUBTYPE = cbMapType->currentIndex();
  }
  // 5. Number edits: an empty one applies nothing.
  if (sender == edDistance || sender == edTime) {
    auto* e = static_cast<QDoubleSpinBox*>(sender);
    // An emptied edit (all digits deleted) returns before anything is stored, the selection is
    // cleared or the view reapplied.
    if (e->cleanText().trimmed().isEmpty()) return;
    if (c) {
      if (sender == edDistance)
        c->GPS_REFINE_DIST = edDistance->value();
      else
        c->GPS_REFINE_TIME = int32_t(std::llround(edTime->value()));
    }
  }
  // 6. Filters that change what may be marked.
  for (QObject* s : std::initializer_list<QObject*>{cbGPSPIs, cbGPSPIFR, cbGPSFRs, cbGPSFRPI, cbGPSIDs,
                                                    cbGPSEvBS, cbGPSEvPI, cbGPSEvAF, cbGPSEvGeneral,
                                                    cbEnableRefine, edDistance, edTime})
    if (sender == s) {
      // Filters that change which points are shown drop the active and marked points and the list.
      clearSelection();
      break;
    }
  // 7. Dependent boxes.
  if (sender == cbGPSPIs || sender == cbGPSFRs) FillCrossSelectors();
  ApplyGPSViewSettings(sender);
}

void TGPSViewPage::clearSelection() {
  // Empties active points, marked points and the list; the info point is left to the callers.
  GMPL_PIFR->SetActivePoints({});
  GMPL_PIFR->SetMarkedPoints({});
  lbGPSPoints->clear();
}

void TGPSViewPage::ClearGPS() {
  // Empties map, points and balloons, then reapplies so the range and filters match the empty
  // layer.
  GMap->ClearMap();
  GMPL_PIFR->Clear();
  GMBL->Clear();
  lbGPSPoints->clear();
  ShowPointDetails(nullptr);
  ApplyGPSViewSettings(this);
}

void TGPSViewPage::ShowPointDetails(drive::PGPSPoint P) { details_->ShowPointDetails(P, ctx_, cfg()); }

void TGPSViewPage::ConfigChanged() {
  if (const TConfigData* c = cfg()) {
    details_->ApplyChartLook(*c);
    // RBDS mode labels the PI rows "CALL", any other mode "PI".
    const QString word = c->APP_RDSMode == TRDSMode::modeRBDS ? "CALL" : "PI";
    Label36->setText(word);
    Label25->setText(word);
    const TColor balloons[6] = {c->BLN_ActiveBGColor,       c->BLN_InactiveBGColor, c->BLN_ActiveBorderColor,
                                c->BLN_InactiveBorderColor, c->BLN_ActiveTextColor, c->BLN_InactiveTextColor};
    // The six balloon colours go into FPF in this order: backgrounds, borders, texts, each active
    // before inactive.
    for (int i = 0; i < 6; ++i) FPF.SetColor(i, balloons[i]);
  }
  refreshContext();
  // A config change drops marks and the info point, since their texts and colours depend on it.
  clearSelection();
  GMBL->SetInfoPoint(nullptr);
  ShowPointDetails(nullptr);
  ApplyGPSViewSettings(this);
  repaintMap();
}

void TGPSViewPage::rangeChanged() {
  const int n = GMPL_PIFR->VPointCount();
  const int a = int(std::llround(rsGPS->SelStart())), b = int(std::llround(rsGPS->SelEnd()));
  // Any index outside the visible points, or no points at all, clears both labels and skips the
  // filter pass.
  if (n == 0 || a < 0 || b < 0 || a >= n || b >= n) {
    lbRangeStart->clear();
    lbRangeEnd->clear();
    return;
  }
  // Labels carry the time of the first and last selected point, marked by whether each end is on.
  lbRangeStart->setText(
      Q(drive::RangeLabel(drive::PointDateTimeText(ctx_, *GMPL_PIFR->GetVPoint(a), true), rsGPS->StartOn())));
  lbRangeEnd->setText(
      Q(drive::RangeLabel(drive::PointDateTimeText(ctx_, *GMPL_PIFR->GetVPoint(b), true), rsGPS->EndOn())));
  ApplyVisibility(rsGPS);
}

// The item keeps the point's raw pointer; ApplyVisibility removes items whose point is gone.
void TGPSViewPage::AddPointListItem(drive::PGPSPoint P) {
  auto* it = new QListWidgetItem(Q(drive::PointListEntry(ctx_, *P)), lbGPSPoints);
  it->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(P)));
}

void TGPSViewPage::setAutoFit(bool on) {
  // Does nothing when the state already matches; setChecked does not emit clicked, so no config
  // pass follows.
  if (cbGPSViewAutoFit->isChecked() == on) return;
  cbGPSViewAutoFit->setChecked(on);
  if (TConfigData* c = cfg()) c->GPS_ZOOM_AUTO = on;
}

void TGPSViewPage::repaintMap() {
  // The map redraws its content, then the widget schedules a paint of the buffer.
  GMap->Invalidate();
  pbGPSMap->update();
}

void TGPSViewPage::OnMapTileReady() { pbGPSMap->update(); }

void TGPSViewPage::pbGPSMapMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos) {
  // The pressed button doubles as the held-button set.
  GMap->MouseDown(MapButton(button), MapShift(button, mods), pos.x(), pos.y());
  // The last position, keys and buttons let the move handler skip repeats.
  pbGPS_X = pos.x();
  pbGPS_Y = pos.y();
  pbGPS_S = mods;
  pbGPS_B = button;
  // Read after the map has handled the click; the list is rebuilt only when something is marked,
  // so a click on empty map keeps it.
  const drive::TPointList& marked = GMPL_PIFR->MarkedPoints();
  if (!marked.empty()) {
    lbGPSPoints->clear();
    for (drive::PGPSPoint P : marked) AddPointListItem(P);
    lbGPSPoints->setCurrentRow(0);
  }
  drive::PGPSPoint first = marked.empty() ? nullptr : marked.front();
  ShowPointDetails(first);
  // The info point becomes the first marked point, or none.
  GMBL->SetInfoPoint(first);
  repaintMap();
}

void TGPSViewPage::pbGPSMapMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos) {
  // Identical moves, with the same position, keys and buttons, are ignored.
  if (pos.x() == pbGPS_X && pos.y() == pbGPS_Y && mods == pbGPS_S && buttons == pbGPS_B) return;
  GMap->MouseMove(MapShift(buttons, mods), pos.x(), pos.y());
  // Dragging the map turns auto fit off, so the next filter pass does not undo the pan.
  if (GMap->MouseIsDrag()) setAutoFit(false);
  pbGPS_X = pos.x();
  pbGPS_Y = pos.y();
  pbGPS_S = mods;
  pbGPS_B = buttons;
  repaintMap();
}

void TGPSViewPage::pbGPSMapMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos) {
  // No buttons count as held on release.
  GMap->MouseUp(MapButton(button), MapShift({}, mods), pos.x(), pos.y());
  repaintMap();
}

void TGPSViewPage::pbGPSMapDblClick(QPoint pos) {
  GMap->MouseDblClick(pos.x(), pos.y());
  setAutoFit(false);
  const drive::TPointList& marked = GMPL_PIFR->MarkedPoints();
  if (!marked.empty()) {
    // Appended to the list, which is not cleared here.
    AddPointListItem(marked.front());
    GMBL->SetInfoPoint(marked.front());
    ShowPointDetails(marked.front());
  }
  repaintMap();
}

void TGPSViewPage::ZoomBy(int step) {
  const int z = GMap->Zoom();
  // At the zoom limit the button does nothing, auto fit included.
  if ((step > 0 && z >= GMap->MaxZoomLevel()) || (step < 0 && z <= GMap->MinZoomLevel())) return;
  setAutoFit(false);
  GMap->SetZoom(z + step);
  repaintMap();
}

bool TGPSViewPage::MainWheel(int angleDelta, QPoint globalPos) {
  // The wheel counts only if the widget under the cursor is the map or the point lies inside the
  // map's rectangle.
  if (QApplication::widgetAt(globalPos) != pbGPSMap &&
      !pbGPSMap->rect().contains(pbGPSMap->mapFromGlobal(globalPos)))
    return false;
  if (!pbGPSMap->isVisible() || angleDelta == 0) return false;
  const int z = GMap->Zoom();
  bool handled = false;
  // One zoom step per event whatever the delta size, e.g. 120 and 240 both zoom by one.
  if (angleDelta < 0 && z > GMap->MinZoomLevel()) {
    setAutoFit(false);
    GMap->SetZoom(z - 1);
    handled = true;
  } else if (angleDelta > 0 && z < GMap->MaxZoomLevel()) {
    setAutoFit(false);
    GMap->SetZoom(z + 1);
    handled = true;
  }
  // Repaints even when the zoom is already at its limit.
  repaintMap();
  // A focused control inside the page loses focus after the wheel.
  if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
  return handled;
}

void TGPSViewPage::btnGPSViewCenterClick() {
  setAutoFit(false);
  const map::TRectF r = GMPL_PIFR->GetPointMinMax(true);
  // Centres on the middle of the extent, e.g. latitudes 51.0 and 52.0 give 51.5; an extent with
  // NaN (no points) leaves the map where it is.
  if (!r.HasNaN()) GMap->Center(r.Top + (r.Bottom - r.Top) / 2, r.Left + (r.Right - r.Left) / 2);
  repaintMap();
}

void TGPSViewPage::btnPrevNextClick(bool next) {
  drive::PGPSPoint P = GMBL->InfoPoint();
  // Nothing happens without an info point; at either end the point stays where it is.
  if (!P) return;
  drive::PGPSPoint to = next ? GMPL_PIFR->NextVPoint(P) : GMPL_PIFR->PrevVPoint(P);
  if (!to) to = P;
  // The step makes the new point the only marked one and the only list entry.
  GMPL_PIFR->SetMarkedPoints({to});
  lbGPSPoints->clear();
  AddPointListItem(to);
  setAutoFit(false);
  GMBL->SetInfoPoint(to);
  GMap->Center(to->LatD, to->LonD);
  GMap->Invalidate();
  ShowPointDetails(to);
  repaintMap();
}

void TGPSViewPage::lbGPSPointsClick(QListWidgetItem* item, bool dbl) {
  if (!item) return;
  auto* P = static_cast<drive::PGPSPoint>(item->data(Qt::UserRole).value<void*>());
  // Items carry their point's pointer; an item without one is ignored.
  if (!P) return;
  GMBL->SetInfoPoint(P);
  ShowPointDetails(P);
  // A double click also centres and zooms in, which turns auto fit off.
  if (dbl) {
    GMap->Center(P->LatD, P->LonD);
    GMap->SetZoom(kDetailZoom);
    setAutoFit(false);
  }
  repaintMap();
}

void TGPSViewPage::btnGradAdjustClick(QObject* sender) {
  TConfigData* c = cfg();
  if (!c) return;
  TGPSSettingsForm dlg(this);
  // The dialog edits a copy; the config changes only through CollectSettings after OK.
  dlg.SetChooser(chooser_);
  dlg.SetGetModifiersEvent(drive::SignalModifiers(ctx_));
  dlg.Init();
  for (int s = 0; s < drive::kGPSSignalCount; ++s)
    dlg.AddSignal(cbGPSSignal->itemText(s), drive::MapSignalID(drive::TGPSSignalType(s)));
  // Opened from Adjust it starts on the current signal, otherwise on the first.
  dlg.SelectSignal(sender == btnGradAdjust ? int(SelectedSignal()) : 0);
  dlg.PopulateSettings(*c);
  dlg.SetPage(0);
  // RunDialog, when set, replaces the modal exec.
  const int result = RunDialog ? RunDialog(dlg) : dlg.exec();
  if (result == QDialog::Accepted) {
    dlg.CollectSettings(*c);
    // Reloads the gradient and controls from the changed definitions.
    ApplyGPSViewSettings(sender);
  }
}

void TGPSViewPage::cbDropDown(QComboBox* box) { ui::FitComboDropDownWidth(box); }

bool TGPSViewPage::eventFilter(QObject* watched, QEvent* e) {
  // The selectors open their list as wide as their widest item.
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress)
    for (QComboBox* c : {cbGPSSignal, cbGPSIDs, cbGPSPIs, cbGPSPIFR, cbGPSFRs, cbGPSFRPI})
      if (watched == c) cbDropDown(c);
  // Moving or resizing the page's window hides the detail balloons.
  if (watched == watchedWindow_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
    details_->HideBalloons();
  // Events are never consumed here.
  return QWidget::eventFilter(watched, e);
}

void TGPSViewPage::resizeEvent(QResizeEvent* e) {
  details_->HideBalloons();
  QWidget::resizeEvent(e);
}

void TGPSViewPage::showEvent(QShowEvent* e) {
  // The page may move to another top-level window; the filter moves with it so that window's moves
  // and resizes hide the balloons.
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
  QWidget::showEvent(e);
}

void TGPSViewPage::hideEvent(QHideEvent* e) {
  details_->HideBalloons();
  QWidget::hideEvent(e);
}

}  // namespace zk::logview
