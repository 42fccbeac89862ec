#include "app/print_command.h"

#include "ui/print/print_plans.h"
#include "ui/frames/sub_form.h"
#include "ui/print/lay_out_unshown.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"

namespace zk {

void BuildPrintInfoTable(TPPCTable& table, const TPrintInfo& info) {
  table.Clear();
  table.HCenter = ppchCenter;
  TppcTableRow* row = table.AddRow();
  for (const auto& [label, value] : PrintInfoCells(info.DateTime.toStdString(), info.Source, info.LastFreq,
                                                   info.IFBandwidth, info.Deemphasis)) {
    table.AddColumn(row, QString::fromStdString(label), 10)->Background = 0xDDDDDD;
    table.AddColumn(row, QString::fromStdString(value), 10);
  }
}

std::vector<ui::TZK2SubFormBase*> PrintViews(
    const std::function<ui::TZK2SubFormBase*(app::TViewSlot)>& find) {
  std::vector<ui::TZK2SubFormBase*> views;
  for (app::TViewSlot slot : app::kPrintOrder)
    if (ui::TZK2SubFormBase* v = find ? find(slot) : nullptr) views.push_back(v);
  return views;
}

bool RunPrintCommand(TPrintPreviewForm1& ppf, const TPrintInfo& info,
                     const std::vector<ui::TZK2SubFormBase*>& views,
                     const std::function<void(TPrintPreviewForm1&)>& showModal) {
  ppf.ClearPages();
  ppf.CheckLandscape();
  ppf.SetPrintTitle(QString::fromStdString(PrintTitleFor(info.DateTime.toStdString())));
  TPPCTable table;
  BuildPrintInfoTable(table, info);
  for (ui::TZK2SubFormBase* v : views) {
    // A tab never opened has not been laid out: its charts would print at
    // the size they were made with.
    ui::LayOutUnshown(v->frameWidget());
    v->DoPrint(info.DateTime, &table);
  }
  const int32_t n = ppf.PageCount();
  for (int32_t i = 0; i < n; ++i) {
    TPPCText& notes = ppf.GetPage(i)->Notes();
    notes.Text = QString::fromStdString(PageNoteText(i, n));
    notes.HCenter = ppchCenter;
  }
  if (n == 0) return false;
  // The views took their charts at the sizes their widgets have: paper gets
  // them laid out for its own room, with the notes in place.
  ppf.FitChartsToPages();
  ppf.SetActivePage(0);
  if (showModal)
    showModal(ppf);
  else
    ppf.exec();
  return true;
}

}  // namespace zk
