#pragma once
// The program's level meter: a bar of equal LED cells lit from the minimum
// end up to the cell of the current value, with value-dependent colours,
// minimum and maximum peak marks, an optional self-timed peak hold, gutters
// between the cells and a value scale beside (vertical) or below the bar.
// Paints into its own QImage back buffer.
#include <QImage>
#include <QLine>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/colors.h"

namespace zk::ui {

struct TValueColor {
  TColor Color = 0;
  double Value = 0;  // where the range begins
};

class TLedMatrix32 : public QWidget {
  Q_OBJECT

 public:
  explicit TLedMatrix32(QWidget* parent = nullptr);
  ~TLedMatrix32() override;

  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TColor GridColor() const { return gridColor_; }
  void SetGridColor(TColor c);
  int Gutter() const { return gutter_; }
  void SetGutter(int g);
  int NumCells() const { return numCells_; }
  // Values below 1 are ignored. The step's marks follow the new number of
  // cells, as they follow Min and Max.
  void SetNumCells(int n);
  double Min() const { return min_; }
  void SetMin(double v);
  double Max() const { return max_; }
  void SetMax(double v);
  // NaN while the meter shows no reading (SetNoValue).
  double Value() const { return value_; }
  // NaN is ignored; others are clamped to Min..Max.
  void SetValue(double v);
  // A reading that is not there: no cell lit and no peak mark, rather than
  // the bottom cell, which reads as a value at the minimum. The next
  // SetValue lights the meter again.
  void SetNoValue();
  bool HasValue() const { return position_ >= 0; }
  // -1 while the meter shows no reading.
  int Position() const { return position_; }
  void SetPosition(int p);
  QString Units() const { return units_; }
  void SetUnits(const QString& u);
  QString ValueFormat() const { return valueFormat_; }
  void SetValueFormat(const QString& f);
  bool ShowScale() const { return showScale_; }
  void SetShowScale(bool on);
  bool ShowMiddle() const { return showMiddle_; }
  void SetShowMiddle(bool on);
  bool ShowMiddleUnits() const { return showMiddleUnits_; }
  void SetShowMiddleUnits(bool on);
  bool ExactSize() const { return exactSize_; }
  void SetExactSize(bool on);
  int CellWidth() const { return cellWidth_; }
  void SetCellWidth(int w);
  int CellHeight() const { return cellHeight_; }
  void SetCellHeight(int h);
  bool Vertical() const { return vertical_; }
  void SetVertical(bool on);
  bool ColorFader() const { return colorFader_; }
  void SetColorFader(bool on);
  int PeakHoldTime() const { return peakHoldTime_; }
  void SetPeakHoldTime(int ms);
  bool PeakHoldCalc() const { return peakHoldCalc_; }
  void SetPeakHoldCalc(bool on);
  double ScaleStep() const { return scaleStep_; }
  // A step below 0 counts as 0 (no intermediate marks).
  void SetScaleStep(double s);
  double PeakMin() const { return peakMin_; }
  void SetPeakMin(double v);
  double PeakMax() const { return peakMax_; }
  void SetPeakMax(double v);
  int ScaleLineSize() const { return scaleLineSize_; }
  void SetScaleLineSize(int n);
  bool LightOnlyValue() const { return lightOnlyValue_; }
  void SetLightOnlyValue(bool on);
  bool IndividualPeakMinColor() const { return indPeakMin_; }
  void SetIndividualPeakMinColor(bool on);
  bool IndividualPeakMaxColor() const { return indPeakMax_; }
  void SetIndividualPeakMaxColor(bool on);
  // Read as $AAAAAA while the control is disabled.
  TColor PeakMinColor() const;
  void SetPeakMinColor(TColor c);
  TColor PeakMaxColor() const;
  void SetPeakMaxColor(TColor c);
  // Cells per value unit.
  double VPP() const;

  // Replaces every colour range (ca[i] begins the range of clr[i]); arrays
  // of different lengths use their common length.
  void SetColorsAt(const std::vector<double>& ca, const std::vector<TColor>& clr);
  void SetColorAt(double value, TColor c);
  // Appends one intermediate scale mark (lost whenever ScaleStep, Min or Max is set).
  void SetScalesAt(double value);
  // Drops every colour range and intermediate mark.
  void Clear();

  const std::vector<TValueColor>& Colors() const { return colors_; }
  const std::vector<double>& ScalesAt() const { return scalesAt_; }
  bool CellLit(int i) const;
  // The colour cell i is drawn in now.
  TColor CellColor(int i);
  // The cell of a value (not clamped; -1 for NaN).
  int CellOf(double v) const;
  // The back buffer, repainted first when something changed.
  const QImage& Buffer();
  // How many intermediate marks the scale leaves without a label: on a
  // scale with a step, none where the step is labelled as it stands (a mark
  // beside an end label goes by rule), else those a coarser step or the
  // room left out; on one without, those whose labels would run into the
  // end labels or into each other.
  int UnlabelledMarks();
  // Where the scale's texts stand (after laying the scale out), with their
  // texts: for checks that every label lies whole on the control.
  std::vector<std::pair<QRect, QString>> ScaleTexts();
  // The width a vertical meter needs to show its scale whole beside its
  // cells, ticks and all, for the wider of its end labels (those between
  // are numbers alone).
  int ScaleWidth() const;
  // The text the scale shows at a mark of v (with the units where
  // ShowMiddleUnits).
  QString MarkText(double v) const { return Label(v, showMiddleUnits_); }

 public slots:
  // The end of a held peak: drops it unless the value is still at or above it.
  void PeakHoldExpired();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // A peak mark moves only when its cell changes.
  void setPeakMark(double& field, double v);
  void Invalidate();
  void InvalidateColors();
  void InvalidateScale();
  void RebuildColors();
  void ApplyScaleStep();
  void PaintBuffer();
  // The cell pitch along the bar of the current size, and the scale's ticks
  // and texts laid out for it when something changed.
  double CellPitch() const;
  void LayoutScale();
  bool Enabled() const;
  QString Label(double v, bool withUnits) const;

  TColor color_;
  TColor gridColor_ = 0;
  int gutter_ = 1;
  int numCells_ = 10;
  double min_ = 0, max_ = 9, value_ = 0;
  int position_ = 0;
  QString units_;
  QString valueFormat_ = QStringLiteral("%3.1f");
  bool showScale_ = true, showMiddle_ = true, showMiddleUnits_ = false, exactSize_ = false;
  int cellWidth_ = 10, cellHeight_ = 10;
  bool vertical_ = true, colorFader_ = true;
  int peakHoldTime_ = 2000;
  bool peakHoldCalc_ = false;
  double scaleStep_ = 0, peakMin_ = 0, peakMax_ = 0;
  double labelledStep_ = 0;  // the step the laid-out scale labels (0: none)
  int scaleLineSize_ = 6;
  bool lightOnlyValue_ = false, indPeakMin_ = false, indPeakMax_ = false;
  TColor peakMinColor_ = 0, peakMaxColor_ = 0;

  std::vector<uint8_t> cells_;  // lit flags; grows in steps of 64, never shrinks
  std::vector<TValueColor> colors_;
  std::vector<double> scalesAt_;
  // How many marks at the front of scalesAt_ the step made (those after
  // them were added one by one).
  size_t stepMarks_ = 0;
  int peak_ = 0;
  QTimer* peakTimer_ = nullptr;

  // Per cell: base colour, unlit shade, dimmed minimum-peak shade.
  struct CellShades {
    TColor base, unlit, dim;
  };
  std::vector<CellShades> shades_;
  bool shadesDirty_ = true;
  struct ScaleItem {
    bool tick;
    QLine line;
    QPoint at;  // text baseline start
    QString text;
  };
  std::vector<ScaleItem> scaleItems_;
  bool scaleDirty_ = true;
  QImage buffer_;
  bool bufferDirty_ = true;
};

}  // namespace zk::ui
