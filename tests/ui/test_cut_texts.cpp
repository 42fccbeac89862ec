// The finders of cut texts that the program sweep under X uses besides
// ClippedTexts (support/clipped_texts.h, view_faults.h), on plain Qt
// controls and a LED meter: what fits is not named, what a user finds cut,
// covered or elided to nothing is.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <string>
#include <vector>

#include "support/clipped_texts.h"
#include "support/qt_app.h"
#include "support/view_faults.h"
#include "ui/controls/led_matrix.h"

namespace {

using namespace zk::test;

std::string All(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}

TEST(CutTexts, ButtonsCombosControlsOverEachOtherAndStubs) {
  qtApp();
  QWidget top;
  top.resize(600, 400);
  auto* fits = new QPushButton("Start Scan", &top);
  fits->setGeometry(0, 0, fits->sizeHint().width(), 24);
  auto* cut = new QPushButton("Start Analyze", &top);
  cut->setObjectName("btnCut");
  cut->setGeometry(0, 30, 50, 24);
  auto* step = new QComboBox(&top);
  step->setObjectName("cbStep");
  step->addItem("50 kHz");
  step->setGeometry(0, 60, 40, 24);
  auto* wide = new QComboBox(&top);
  wide->addItem("50 kHz");
  wide->setGeometry(0, 90, wide->sizeHint().width(), 24);
  // A label under an entry beside it; a caption and its value sharing a row
  // from both ends only look so.
  auto* end = new QLabel("End", &top);
  end->setGeometry(200, 0, 40, 20);
  auto* start = new QLineEdit("87.00", &top);
  start->setObjectName("edStart");
  start->setGeometry(215, 0, 80, 20);
  auto* caption = new QLabel("Max:", &top);
  caption->setGeometry(200, 40, 120, 14);
  auto* value = new QLabel("67.3", &top);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setGeometry(200, 40, 120, 14);
  // A caption elided to a stub, one elided but readable.
  auto* stub = new QLabel(QStringLiteral("M…"), &top);
  stub->setObjectName("lbStub");
  stub->setToolTip("Max:");
  stub->setGeometry(200, 80, 40, 14);
  auto* readable = new QLabel(QStringLiteral("Observation T…"), &top);
  readable->setToolTip("Observation Time");
  readable->setGeometry(200, 100, 140, 14);
  // A check box in a column given too little height.
  auto* squeezed = new QCheckBox("Auto Fit", &top);
  squeezed->setObjectName("cbSqueezed");
  squeezed->setGeometry(400, 0, 120, 3);
  top.show();

  const std::string cuts = All(CutControlTexts(top));
  EXPECT_NE(cuts.find("cbSqueezed squeezed to 3 pixels high"), std::string::npos) << cuts;
  EXPECT_NE(cuts.find("btnCut \"Start Analyze\""), std::string::npos) << cuts;
  EXPECT_NE(cuts.find("cbStep \"50 kHz\""), std::string::npos) << cuts;
  EXPECT_EQ(cuts.find("Start Scan"), std::string::npos) << cuts;
  EXPECT_EQ(std::count(cuts.begin(), cuts.end(), '\n'), 3) << cuts;

  const std::string over = All(OverlappingControls(top));
  EXPECT_EQ(over.rfind("edStart lies over QLabel \"End\" (", 0), 0u) << over;
  EXPECT_EQ(std::count(over.begin(), over.end(), '\n'), 1) << over;
  EXPECT_EQ(All(OverElidedTexts(top)), "lbStub \"M…\" elided from \"Max:\"\n");
}

TEST(CutTexts, ItemViewsElidedBesideFreeRoomAndLedScalesPastTheirEdge) {
  qtApp();
  QWidget top;
  top.resize(600, 300);
  QStandardItemModel model(1, 2);
  model.setItem(0, 0, new QStandardItem("161226_021500"));
  model.setItem(0, 1, new QStandardItem("Manual Stop"));
  auto* view = new QTableView(&top);
  view->setObjectName("grid");
  view->setModel(&model);
  view->setGeometry(0, 0, 500, 120);
  view->setColumnWidth(0, 50);
  view->setColumnWidth(1, 200);
  // A meter whose scale has no room for its widest label.
  auto* led = new zk::ui::TLedMatrix32(&top);
  led->setObjectName("lmCut");
  led->SetVertical(true);
  led->SetShowScale(true);
  led->SetCellWidth(18);
  led->setGeometry(520, 0, 30, 200);
  top.show();

  const std::string elided = All(OverElidedTexts(top));
  EXPECT_NE(elided.find("grid \"161226_021500\""), std::string::npos) << elided;
  EXPECT_NE(elided.find("elided beside"), std::string::npos) << elided;
  EXPECT_EQ(elided.find("Manual Stop"), std::string::npos) << elided;
  const std::string painted = All(PaintedTextFaults(top));
  EXPECT_NE(painted.find("lmCut paints"), std::string::npos) << painted;
  // Given room, the scale is whole.
  led->setGeometry(520, 0, 80, 200);
  EXPECT_EQ(All(PaintedTextFaults(top)), "");
}

}  // namespace
