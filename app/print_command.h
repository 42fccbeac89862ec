#pragma once
// The main window's Print command: collects the pages of the views that
// print, in the fixed print order, with the information table of the
// current tuning on each, numbers the pages and shows the preview dialog.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/core/view_slots.h"
#include "core/enums.h"
#include "dsp/dsp_types.h"

namespace zk {

class TPrintPreviewForm1;
class TPPCTable;

namespace ui {
class TZK2SubFormBase;
}

struct TPrintInfo {
  QString DateTime;  // in the program's date-time format
  TTunerSource Source = TTunerSource::tsrcAntenna;
  int32_t LastFreq = 0;  // 10 kHz units
  TIFBandwidth IFBandwidth = ifbwWide;
  TDeemphasis Deemphasis = dmphFlat;
};

// The information table: one centred row, font size 10, grey labels.
void BuildPrintInfoTable(TPPCTable& table, const TPrintInfo& info);

// The views that print, in print order (missing views left out).
std::vector<ui::TZK2SubFormBase*> PrintViews(const std::function<ui::TZK2SubFormBase*(app::TViewSlot)>& find);

// Clears the dialog's pages, sets landscape, lets each view add its pages,
// writes "Page i/n" centred into every page's notes and, when there is a
// page, lays its charts out for the page's room and shows the first page
// through showModal (default: the dialog's exec). Returns whether the
// dialog was shown.
bool RunPrintCommand(TPrintPreviewForm1& ppf, const TPrintInfo& info,
                     const std::vector<ui::TZK2SubFormBase*>& views,
                     const std::function<void(TPrintPreviewForm1&)>& showModal = {});

}  // namespace zk
