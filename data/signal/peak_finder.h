#pragma once
// Finds the stations in a band-scan sweep: smooths it with a short flat-top
// and a long Bartlett moving average, locates the humps of the short one,
// measures them against their valleys, keeps those that stand out, aligns
// them to the tuner grid and draws them as labelled balloons. Peak records
// are pooled and keep their identity (TPeakInfo) across recomputations as
// long as their aligned frequency stays the same.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/chart/balloon_place.h"
#include "data/chart/chart.h"
#include "data/fft/windows.h"
#include "data/signal/history.h"
#include "data/signal/peak.h"

namespace zk {

enum class TPeakFindMode { pfmAutoRef, pfmCustomRef };
enum class TPeakFindMethod { pfHighest, pfAll, pfEvery100 };

// Supplies a balloon's text (lines separated by CR LF).
using TOnPeakInfo = std::function<void(const TPeak& peak, std::string& resStr)>;
// Given what a layout of balloons leaves taken (the places kept clear,
// which stay, and the balloons' boxes with their borders), the places to
// keep clear as well for labels the chart adds after them that find no
// room there; empty: the layout stands.
using TBalloonReserve = std::function<std::vector<chart::Rect>(const std::vector<chart::Rect>& kept,
                                                               const std::vector<chart::Rect>& balloons)>;

// Frequency X aligned to the tuner grid of step S (kHz); a negative step is
// a grid offset by half a step. Remainders of exactly half a step go down.
double AlignToGrid(double X, double S);

class TCustomPeakFinder {
 public:
  static constexpr int kBalloonGap = chart::kBalloonGap;

  TCustomPeakFinder();
  ~TCustomPeakFinder();
  TCustomPeakFinder(const TCustomPeakFinder&) = delete;
  TCustomPeakFinder& operator=(const TCustomPeakFinder&) = delete;

  void Clear();
  void CalcPeaksA(const TCustomSignalHistory& H, TSignalType ST, double TunerStep, double MinPeakHeight,
                  TPeakFindMode PFMode, double REF);
  void CalcPeaks(const TCustomSignalHistory& H, TSignalType ST, double TunerStep, double YValue,
                 TPeakFindMethod FindMethod);
  // Clears H and adds the smoothed curve to it.
  void FillSmooth(TCustomSignalHistory& H) const;

  PPeak GetPeak(int index) const;
  int PeakCount() const { return static_cast<int>(peaks_.size()); }
  // A record to reuse: the pooled one at exactly PrefferedX (with its
  // identity), else a pooled one without identity, else a new one. The
  // caller adds it to the list with AddPeak.
  PPeak GetFreePeak(double PrefferedX);
  void AddPeak(PPeak APeak);
  PPeak FindX(double ValueX) const;
  PPeak FindNearestX(double ValueX) const;
  PPeak FindNearestX(double ValueX, double Tolerance) const;
  // The identity of a peak, created on first use.
  TPeakInfo& EnsureInfo(TPeak& peak);

  void SetColor(int index, chart::Color value);
  chart::Color GetColor(int index) const;
  // The balloons of the peaks on the series of that tag, each above its
  // station and above every trace the chart shows, clear of the boxes in
  // keepClear (texts the chart draws there), of the other stations' marks
  // and of the balloons placed before it.
  // Where the plot cannot hold all of them whole above their stations,
  // balloons stand beside their stations or show fewer lines, as
  // chart::LayOutBalloons says (every station its first line where one
  // finds room anywhere on the plot, then more lines by rank: the strongest
  // stations' first, whichever is tuned, so that the layout is the same for
  // the same peaks on any chart of that plot size). A balloon shortened to
  // one line shows its first line compact: up to its first space (the
  // frequency without its unit), as does a balloon of one line whose line
  // finds no place. A shortened balloon carries chart::kShortenedSign right
  // after its last line, and its whole text is the hint of its box, as it
  // is of the mark of a station left without a balloon. Stems and marks
  // are drawn first, the boxes and their texts over them.
  void DrawBalloons(chart::IChart& AChart, int SerieTag, const TOnPeakInfo& OnPeakInfo, TPointF ValueModifier,
                    int Padding, std::span<const chart::Rect> keepClear = {}, const TBalloonReserve& reserve = {});

  int CurrXRef() const { return currXRef_; }
  void SetCurrXRef(int kHz) { currXRef_ = kHz; }
  double MALRef() const { return malRef_; }
  double BalloonTop() const { return balloonTop_; }
  double BalloonLeft() const { return balloonLeft_; }
  double BalloonRight() const { return balloonRight_; }
  size_t UnusedPeaksCount() const { return pool_.size(); }

  // Work arrays of the last CalcPeaksA.
  const std::vector<TPointF>& MovAvgShort() const { return movAvgShort_; }
  const std::vector<TPointF>& MovAvgLong() const { return movAvgLong_; }
  const std::vector<TPointF>& RMin() const { return rMin_; }
  const std::vector<TPointF>& RMax() const { return rMax_; }
  const std::vector<TPointF>& Smooth() const { return smooth_; }
  struct Extremum {
    int index;
    int kind;  // 0 valley, 1 hump
    bool operator==(const Extremum&) const = default;
  };
  const std::vector<Extremum>& Extrema() const { return extrema_; }
  // The extremum list of the short average.
  void CalcMinimaMaxima();
  const TCustomWindowing& ShortWindow() const { return masWin_; }
  const TCustomWindowing& LongWindow() const { return malWin_; }
  // Balloon boxes of the last DrawBalloons, in pixels, in peak order; a
  // station whose balloon found no room in the plot has none.
  const std::vector<chart::Rect>& BalloonBoxes() const { return boxes_; }
  // The mark of the station each of those boxes belongs to.
  const std::vector<chart::Rect>& BalloonMarks() const { return boxMarks_; }
  // Every station of the last DrawBalloons in peak order, with or without a
  // balloon: where it stands and what its lines measure, where its balloon
  // went and how many lines it shows (none: left out), and its whole text
  // (lines joined by LF).
  struct TDrawnBalloon {
    chart::BalloonWish wish;
    chart::BalloonFit fit;
    std::string text;
  };
  const std::vector<TDrawnBalloon>& DrawnBalloons() const { return drawn_; }
  // The chart of the last DrawBalloons (one finder may serve several);
  // none before the first.
  const chart::IChart* BalloonChart() const { return drawnOn_; }

 private:
  class TBalloonDrawing;
  void toPool();
  void sortPeaks();
  void average(const std::vector<float>& y, TCustomWindowing& win, int half, std::vector<TPointF>& out) const;

  std::vector<TPeak*> pool_;
  std::vector<TPeak*> peaks_;
  double balloonTop_, balloonLeft_, balloonRight_;
  chart::Color colors_[6] = {};  // set by the owner through SetColor
  int currXRef_ = -1;
  std::vector<TPointF> movAvgLong_, movAvgShort_, rMin_, rMax_, smooth_;
  TBartlettWin malWin_;
  TFlatTopWin masWin_;
  double malRef_;
  std::vector<Extremum> extrema_;
  std::vector<chart::Rect> boxes_;
  std::vector<chart::Rect> boxMarks_;
  std::vector<TDrawnBalloon> drawn_;
  const chart::IChart* drawnOn_ = nullptr;
};

}  // namespace zk
