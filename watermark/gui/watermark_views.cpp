/*
 * Builds the watermark tab and the mini window, each filled edge to edge by one detection grid.
 * Each log record given to OnACRD becomes one grid row through ACRDRowTexts. Only the tab's rows
 * show the reception date. The main window formats the times.
 */
#include "watermark/gui/watermark_views.h"

#include <QVBoxLayout>

namespace zk::watermark {

namespace {

// The main window's date and time text.
TACRDDateTimeText DateTimeOf(ui::ICustomZK2MainForm* mf) {
  // The lambda keeps only the pointer and is used only during a single ACRDRowTexts call.
  if (!mf) return {};
  return [mf](DateTime dt, bool wantDate, bool wantTime) {
    QString s;
    mf->OnDateTimeFormat(dt, wantDate, wantTime, false, s);
    return s.toStdString();
  };
}

TACRDGrid* FillWith(QWidget* view, bool mini) {
  auto* grid = new TACRDGrid(view, mini);
  auto* l = new QVBoxLayout(view);
  // Zero margins make the grid's viewport, whose width fitColumns shares out, span the view's
  // whole width.
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(grid);
  return grid;
}

}  // namespace

TtbWatermark::TtbWatermark(QWidget* parent, ui::ICustomZK2MainForm* mainForm)
    : TZK2SubForm(parent, mainForm), ngACRD_(FillWith(this, false)) {
  setObjectName("tbWatermark");
}

void TtbWatermark::Init() { ngACRD_->setRowCount(0); }

void TtbWatermark::OnACRD(const db::TACRDLOGRecord& row) {
  ngACRD_->AddRow(ACRDRowTexts(row, true, DateTimeOf(MainForm())));
}

// Whatever passive says, the base always runs with true.
void TtbWatermark::AlertForm(TAlertFlagSet flags, int32_t& resE, bool) {
  TZK2SubForm::AlertForm(flags, resE, true);
}

TsmdimWatermark::TsmdimWatermark(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniWindow(surface, mainForm, {ui::kMiniClientWidth, ui::TMiniClearRule::None, false, std::nullopt},
                  clock),
      ngACRD_(FillWith(this, true)) {
  setObjectName("smdimWatermark");
  setWindowTitle("Watermark");
}

void TsmdimWatermark::Init() {
  TMiniWindow::Init();
  ngACRD_->setRowCount(0);
}

void TsmdimWatermark::OnACRD(const db::TACRDLOGRecord& row) {
  ngACRD_->AddRow(ACRDRowTexts(row, false, DateTimeOf(MainForm())));
}

}  // namespace zk::watermark
