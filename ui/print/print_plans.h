#pragma once
// What the print preview dialog and the Print command decide without a
// widget: the enable plan and range of the page controls, the limits of the
// margin edits, and the cells of the information table on every printout.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/print/print_geometry.h"
#include "core/enums.h"
#include "dsp/dsp_types.h"

namespace zk {

enum class TPrintRange : uint8_t { prAll, prCurrent, prPages };

struct TPagesInfoIn {
  int32_t PageCount = 0;
  int32_t ActivePage = -1;  // index
  TPrintRange Range = TPrintRange::prAll;
  int32_t From = 1;  // numbers counted from 1
  int32_t To = 1;
};

struct TPagesInfoPlan {
  bool AllEnabled = false;
  bool CurrentEnabled = false;
  bool PagesEnabled = false;
  bool FromToLabelsEnabled = false;
  bool FromToEditsEnabled = false;
  bool PageEditEnabled = false;
  bool FirstPrevEnabled = false;
  bool NextLastEnabled = false;
  int32_t EditMin = 1;  // edFrom, edTo and edPage
  int32_t EditMax = 1;
  int32_t From = 1;
  int32_t To = 1;
  int32_t PageNumber = 1;  // edPage
  std::string PagesText;   // "/%d"
};

TPagesInfoPlan PlanPagesInfo(const TPagesInfoIn& in);

// Limits of one margin edit in millimetres.
struct TMarginLimit {
  double Min = 0;
  double Max = 0;
};
struct TMarginLimits {
  TMarginLimit Left, Top, Right, Bottom;
};
// The printer's unprintable border as the minimum, a third of the sheet's
// width or height as the maximum.
TMarginLimits PlanMarginLimits(const TPrinterParams& pp);

// The cells of the information table: label, value.
std::vector<std::pair<std::string, std::string>> PrintInfoCells(const std::string& dateTime,
                                                                TTunerSource source, int32_t lastFreq10kHz,
                                                                TIFBandwidth ifBandwidth,
                                                                TDeemphasis deemphasis);

// "Zentrik 2 - " and the date-time text.
std::string PrintTitleFor(const std::string& dateTime);
// "Page %d/%d".
std::string PageNoteText(int32_t index, int32_t count);

}  // namespace zk
