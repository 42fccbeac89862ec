#include "views/tabs/band/band_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/qcolor.h"

namespace zk::views {

QPushButton* MakeBandButton(QWidget* parent, const char* name, const QString& text, int tag) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (tag) ui::SetTag(b, tag);
  return b;
}

QCheckBox* MakeBandCheck(QWidget* parent, const char* name, const QString& text, bool checked) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

void PaintSwatch(QAbstractButton* button, TColor color) {
  QPixmap pm(26, 26);
  pm.fill(ui::ToQColor(color));
  QPainter p(&pm);
  p.setPen(Qt::gray);
  p.drawRect(0, 0, 25, 25);
  p.drawLine(13, 0, 13, 25);
  p.drawLine(0, 13, 25, 13);
  p.end();
  button->setIcon(QIcon(pm));
  button->setProperty("zkColor", static_cast<uint>(color));
}

TColor SwatchColor(const QAbstractButton* button) {
  return static_cast<TColor>(button->property("zkColor").toUInt());
}

TZoomPanel BuildBandZoomPanel(QWidget* z) {
  using ui::TCommInter;
  TZoomPanel panel;
  auto* g = new QGridLayout(z);
  g->setContentsMargins(2, 0, 2, 2);
  panel.autoFit = MakeBandCheck(z, "cbBSAutoFit", "Auto Fit", false);
  ui::SetTag(panel.autoFit, TCommInter::kAutoFit);
  panel.mode = new QComboBox(z);
  panel.mode->setObjectName("cbBSZoomMode");
  panel.mode->addItems({"Predefined", "Extremes"});
  ui::SetTag(panel.mode, TCommInter::kZoomMode);
  g->addWidget(panel.autoFit, 0, 0, 1, 2);
  g->addWidget(panel.mode, 1, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnZoomIn", "Zoom In", TCommInter::kZoomIn), 2, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnCenter", "Center", TCommInter::kCentre), 3, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnZoomOut", "Zoom Out", TCommInter::kZoomOut), 4, 0, 1, 2);
  g->addWidget(new QLabel("X Span", z), 5, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnSpanXM", "-", TCommInter::kSpanXMinus), 6, 0);
  g->addWidget(MakeBandButton(z, "btnSpanXP", "+", TCommInter::kSpanXPlus), 6, 1);
  g->addWidget(new QLabel("Y Span", z), 7, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnSpanYM", "-", TCommInter::kSpanYMinus), 8, 0);
  g->addWidget(MakeBandButton(z, "btnSpanYP", "+", TCommInter::kSpanYPlus), 8, 1);
  return panel;
}

TMarkersPanel BuildMarkersPanel(QWidget* m, const char* mkrName, const char* refName) {
  TMarkersPanel panel;
  auto* g = new QGridLayout(m);
  g->setContentsMargins(2, 0, 2, 2);
  panel.mkr = MakeBandCheck(m, mkrName, "MKR", true);
  panel.ref = MakeBandCheck(m, refName, "REF", true);
  panel.mkrColor = MakeBandButton(m, "sbMKR", "");
  panel.refColor = MakeBandButton(m, "sbREF", "");
  PaintSwatch(panel.mkrColor, 0x0000FF);
  PaintSwatch(panel.refColor, 0xFF0000);
  g->addWidget(panel.mkr, 0, 0);
  g->addWidget(panel.mkrColor, 0, 1);
  g->addWidget(panel.ref, 1, 0);
  g->addWidget(panel.refColor, 1, 1);
  return panel;
}

}  // namespace zk::views
