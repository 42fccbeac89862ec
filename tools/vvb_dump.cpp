// Prints a built-in meter definition table: the loaded definitions as CSV
// (default), or the table's raw container bytes (--raw) for outside readers.
//   vvb_dump [--misc] [--raw]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "core/delphi_format.h"
#include "data/meters/visual_value.h"

namespace {

// Pads the number with zeros to at least six hex digits, so a colour of 0xFF prints with four
// leading zeros.
std::string Hex(uint32_t c) { return zk::DelphiFormat("%.6x", {static_cast<int64_t>(c)}); }
std::string Num(double v) { return zk::DelphiFormat("%g", {v}); }

// Quotes one CSV cell and doubles every embedded quote, so a"b becomes "a""b", which keeps commas
// and quotes in names from splitting the row.
std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void PrintCsv(const zk::TVisualValueList& list) {
  std::cout << "DBID,SubPos,Version,ID,Color,Visible,LedVisible,SigVisible,Name,Units,MinValue,MaxValue,"
               "ScaleStep,MarkCount,Marks,LedTheme,LedGutColor,LineWidth,LineStyle,Flags,PeakHoldTime,"
               "LedAverage,SigAverage,PeakMinColor,PeakMaxColor\n";
  for (const auto& v : list) {
    std::string marks;
    // All marks go into one quoted cell as value:colour pairs joined by ';', with no separator
    // before the first pair.
    for (size_t i = 0; i < v.Marks(); ++i)
      marks += (i ? ";" : "") + Num(v.ValMark[i]) + ":" + Hex(v.ColMark[i]);
    std::cout << v.DBID << ',' << v.SubPos << ',' << v.Version << ',' << v.ID << ',' << Hex(v.Color) << ','
              << int(v.Visible) << ',' << int(v.LedVisible) << ',' << int(v.SigVisible) << ','
              << Quoted(v.NameText()) << ',' << Quoted(v.UnitsText()) << ',' << Num(v.MinValue) << ','
              << Num(v.MaxValue) << ',' << Num(v.ScaleStep) << ',' << int(v.MarkCount) << ',' << Quoted(marks)
              << ',' << int(v.LedTheme) << ',' << Hex(v.LedGutColor) << ',' << v.LineWidth << ',' << v.LineStyle
              << ',' << v.Flags << ',' << v.PeakHoldTime << ',' << v.LedAverage << ',' << v.SigAverage << ','
              << Hex(v.PeakMinColor) << ',' << Hex(v.PeakMaxColor) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool misc = false, raw = false;
  for (int a = 1; a < argc; ++a) {
    if (!std::strcmp(argv[a], "--misc")) {
      misc = true;
    } else if (!std::strcmp(argv[a], "--raw")) {
      raw = true;
    } else {
      // Any other argument stops the run with exit code 2, kept apart from exit code 1, which
      // means the output or the table failed.
      std::cerr << "usage: vvb_dump [--misc] [--raw]\n";
      return 2;
    }
  }
  // Both flags combine: --misc picks which built-in table to use, and --raw decides whether it is
  // parsed.
  const auto table = misc ? zk::DefaultMiscVisualValuesTable() : zk::DefaultVisualValuesTable();
  if (raw) {
    // A short write fails with 1; the flush is checked too, because a buffered write error may
    // only show up there.
    if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size()) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Loading parses the table and may throw on bad contents; the --raw path above never parses it.
  try {
    PrintCsv(zk::LoadVisualValueTable(table));
  } catch (const std::exception& e) {
    std::cerr << "vvb_dump: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
