/*
 * Turns the print preview's page count, active page and chosen range into a plan of which page
 * controls are enabled and what numbers they show. It also builds the margin limits, the
 * information-table cells, the title and the page note for a printout. Each function only reads
 * its arguments and returns a value, with no shared state, so they can be called in any order.
 */
#include "ui/print/print_plans.h"

#include <algorithm>

#include "core/delphi_format.h"

namespace zk {

TPagesInfoPlan PlanPagesInfo(const TPagesInfoIn& in) {
  TPagesInfoPlan p;
  // A negative page count is treated as zero pages.
  const int32_t n = std::max(in.PageCount, 0);
  const bool any = n > 0;
  p.PagesText = DelphiFormat("/%d", {int64_t(n)});
  p.AllEnabled = any;
  p.CurrentEnabled = any;
  p.FromToLabelsEnabled = any;
  p.PageEditEnabled = n >= 2;
  if (!any) {
    // Nothing to choose from: the page edit shows 1 and every page control
    // stays off until pages arrive.
    p.PageNumber = 1;
    return p;
  }
  // An out-of-range active index is pulled into 0..n-1; for example, ActivePage -1 with 5 pages
  // becomes 0 and the edit shows 1.
  const int32_t active = std::clamp(in.ActivePage, 0, n - 1);
  p.PagesEnabled = n >= 2;
  p.EditMin = 1;
  p.EditMax = n;
  p.PageNumber = active + 1;
  p.FirstPrevEnabled = active > 0;
  p.NextLastEnabled = active < n - 1;
  // From and To are first clamped to 1..n, so From 0 and To 9 with 5 pages give 1..5; prAll and
  // prCurrent then overwrite them.
  int32_t from = std::clamp(in.From, 1, n);
  int32_t to = std::clamp(in.To, 1, n);
  switch (in.Range) {
    case TPrintRange::prAll:
      from = 1;
      to = n;
      break;
    case TPrintRange::prCurrent:
      // The active index is zero-based, so active page 2 prints page 3 only.
      from = to = active + 1;
      break;
    case TPrintRange::prPages:
      break;
  }
  // This keeps From no greater than To; for example, a pages range entered as 4 to 2 becomes 2 to
  // 4.
  if (from > to) std::swap(from, to);
  p.From = from;
  p.To = to;
  p.FromToEditsEnabled = in.Range == TPrintRange::prPages;
  return p;
}

TMarginLimits PlanMarginLimits(const TPrinterParams& pp) {
  TMarginLimits l;
  // The sheet size in millimetres comes from the page rectangle in pixels and the resolution of
  // the matching axis; each margin's maximum is a third of that size.
  const double sheetW = PixelsToMm(pp.PageRect.Width(), pp.X_resolution);
  const double sheetH = PixelsToMm(pp.PageRect.Height(), pp.Y_resolution);
  l.Left = {PixelsToMm(pp.Margins.Left, pp.X_resolution), sheetW / 3};
  l.Right = {PixelsToMm(pp.Margins.Right, pp.X_resolution), sheetW / 3};
  l.Top = {PixelsToMm(pp.Margins.Top, pp.Y_resolution), sheetH / 3};
  l.Bottom = {PixelsToMm(pp.Margins.Bottom, pp.Y_resolution), sheetH / 3};
  return l;
}

std::vector<std::pair<std::string, std::string>> PrintInfoCells(const std::string& dateTime,
                                                                TTunerSource source, int32_t lastFreq10kHz,
                                                                TIFBandwidth ifBandwidth,
                                                                TDeemphasis deemphasis) {
  std::vector<std::pair<std::string, std::string>> cells;
  cells.emplace_back("Date:", dateTime);
  const bool antenna = source == TTunerSource::tsrcAntenna;
  cells.emplace_back("Input:", antenna ? "Antenna" : "MPX");
  if (antenna) {
    // The frequency is stored in units of 10 kHz, so dividing by 100 gives MHz; 10270 becomes
    // 102.70 MHz.
    cells.emplace_back("Freq:", DelphiFormat("%.2f MHz", {double(lastFreq10kHz) / 100.0}));
    // Any bandwidth other than ifbw100 or ifbw200 reads "Wide".
    const char* bw = ifBandwidth == ifbw100 ? "100 kHz" : ifBandwidth == ifbw200 ? "200 kHz" : "Wide";
    cells.emplace_back("IF Bandwidth:", bw);
  }
  // Any deemphasis other than dmph50 or dmph75 reads "Flat".
  const char* de = deemphasis == dmph50 ? "50 \xC2\xB5s" : deemphasis == dmph75 ? "75 \xC2\xB5s" : "Flat";
  cells.emplace_back("Deemphasis:", de);
  return cells;
}

std::string PrintTitleFor(const std::string& dateTime) { return "Zentrik 2 - " + dateTime; }

std::string PageNoteText(int32_t index, int32_t count) {
  // The index is zero-based and shown from 1, so index 0 of 3 reads "Page 1/3".
  return DelphiFormat("Page %d/%d", {int64_t(index + 1), int64_t(count)});
}

}  // namespace zk
