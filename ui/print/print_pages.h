#pragma once
// The page model of printouts. A page is a header picture, a footer picture,
// a line of notes and a column of elements (titles, tables, chart snapshots)
// drawn from top to bottom. One drawing routine paints a page into the
// preview box (scaled down, as paper with a shadow and the margins) and onto
// the printer, so the preview shows what comes out.
//
// Element sizes and font sizes are screen pixels; Draw scales them by the
// factors it is given, so a page looks alike at any printer resolution.
#include <QImage>
#include <QPicture>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/colors.h"
#include "ui/print/print_geometry.h"

class QPainter;
class QPrinter;

namespace zk {

namespace ui {
class ChartWidget;
}

// The printer's page in its own pixels; all zero for no printer.
TPrinterParams GetPrinterParams(const QPrinter* printer);

QRect ToQRect(const TPrintRect& r);
TPrintRect FromQRect(const QRect& r);

// The pixels per inch that element sizes are given in (the screen's).
double ScreenDpi();

class TPreviewPageComponent {
 public:
  TPreviewPageComponent() = default;
  virtual ~TPreviewPageComponent() = default;
  TPreviewPageComponent(const TPreviewPageComponent&) = delete;
  TPreviewPageComponent& operator=(const TPreviewPageComponent&) = delete;

  TppcHAlign HCenter = ppchLeft;
  TppcVAlign VCenter = ppchTop;
  bool Fit = false;

  // Places the element in avail and, with draw set, paints it. sx, sy scale
  // the element's screen-pixel sizes to the canvas. Returns the rectangle it
  // occupies, empty when it occupies nothing. canvas may be null for
  // pictures and snapshots (measuring only).
  virtual TPrintRect Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) = 0;
  // Copies the placement settings.
  virtual void Assign(const TPreviewPageComponent& src);
};

// A picture stretched into its place (header, footer, logos).
class TPPCPicture : public TPreviewPageComponent {
 public:
  QImage Picture;

  bool HasGraphic() const { return !Picture.isNull(); }
  // Loads through Qt's image readers; a missing or unreadable file leaves
  // the picture empty and returns false.
  bool LoadFromFile(const QString& file);
  TPrintRect Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) override;
};

// Draws a chart (or anything) into a painter in the given rectangle.
using TRenderFunc = std::function<void(QPainter&, const QRect&)>;

// A vector snapshot of a chart, played scaled into its place, so lines and
// text stay sharp on paper. The chart is the one of the moment the element
// is made: the element keeps a frozen copy of it (series, axes, tools, look
// and what its hooks drew then), so a page laid out again for other paper
// shows the same data, time axes, markers and readings, however the view
// has gone on since.
class TPPCChart : public TPreviewPageComponent {
 public:
  // size: the chart's size in screen pixels; render draws it into (0, 0, size).
  TPPCChart(const TRenderFunc& render, QSize size);
  // A chart of the chart layer at its current size: its copy carries the
  // tag vectoredId, so that its logo is the vector one; a null chart gives
  // an empty element.
  TPPCChart(ui::ChartWidget* chart, int32_t vectoredId);
  ~TPPCChart() override;

  // Takes the snapshot of the frozen chart again, laid out for size (screen
  // pixels) instead of the widget's size; false (the snapshot kept) for an
  // element without a chart or an empty size.
  bool TakeAt(QSize size);

  bool HasSnapshot() const { return size_.width() > 0 && size_.height() > 0; }
  const QPicture& Snapshot() const { return snapshot_; }
  QSize SnapshotSize() const { return size_; }
  TPrintRect Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) override;

 private:
  void take(const TRenderFunc& render, QSize size);
  void takeOf(ui::ChartWidget& chart, QSize size);
  QPicture snapshot_;
  QSize size_;
  std::unique_ptr<ui::ChartWidget> frozen_;
  int32_t FVectoredID = -1;
};

// Word-wrapped text; FontSize in screen pixels, scaled to the canvas.
class TPPCText : public TPreviewPageComponent {
 public:
  explicit TPPCText(const QString& text = {}) : Text(text) {}
  QString Text;
  int32_t FontSize = 12;
  QString FontName;  // empty: the canvas's font
  TPrintRect Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) override;
  void Assign(const TPreviewPageComponent& src) override;
};

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TppcTableColumn {
  QString Text;
  int32_t Width = 0;  // measured
  int32_t Height = 0;
  int32_t FontSize = 0;
  QString FontName;        // empty: the canvas's font
  uint8_t FontStyles = 0;  // TFontStyle bits
  TColor Background = 0xFFFFFF;
};

struct TppcTableRow {
  std::deque<TppcTableColumn> Columns;  // a deque keeps handed-out cells in place
  int32_t Height = 0;
};

// A table of text cells, each with its own font and background, drawn with
// black borders.
class TPPCTable : public TPreviewPageComponent {
 public:
  int32_t Padding = 3;
  int32_t Border = 1;

  TppcTableRow* AddRow();
  // Null for a null row. The cell's Background may be changed by the caller.
  TppcTableColumn* AddColumn(TppcTableRow* row, const QString& text, int32_t fontSize, uint8_t fontStyles = 0,
                             const QString& fontName = {});
  TppcTableRow* GetRow(int32_t index);
  int32_t RowCount() const { return int32_t(rows_.size()); }
  void Clear() { rows_.clear(); }

  TPrintRect Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) override;
  // Also rebuilds every row and cell and copies Padding and Border.
  void Assign(const TPreviewPageComponent& src) override;

 private:
  std::deque<TppcTableRow> rows_;
};

// One page of a printout.
class TPreviewPage1 {
 public:
  TPreviewPage1();
  TPreviewPage1(const TPreviewPage1&) = delete;
  TPreviewPage1& operator=(const TPreviewPage1&) = delete;

  TPPCPicture& Header() { return *header_; }
  TPPCPicture& Footer() { return *footer_; }
  TPPCText& Notes() { return *notes_; }

  // Takes the element; returns it.
  template <typename T>
  T* AddComp(std::unique_ptr<T> comp) {
    T* raw = comp.get();
    comps_.push_back(std::move(comp));
    return raw;
  }
  TPreviewPageComponent* GetComp(int32_t index) const;
  int32_t Count() const { return int32_t(comps_.size()); }

  // Draws the page of printer source rectangle source into dest on the
  // canvas. flags: kPageFlagPaper, kPageFlagMargins. Returns the frame used.
  TPageFrame Draw(const TPrintRect& source, const TPrintRect& dest, QPainter& canvas,
                  const TPrintMargins& marginsMm, const TPrinterParams& pp, uint32_t flags,
                  double screenDpi = ScreenDpi());
  // Where each element landed at the last drawing, in list order (empty
  // for one that occupied nothing).
  const std::vector<TPrintRect>& Placed() const { return placed_; }
  // Takes the snapshot of each chart element again at the size the page
  // gives it when drawn from source with these margins, so that the chart
  // prints at the scale of the page's texts and fills its room: paper shows
  // the chart as a screen of the page's size does, its balloons with the
  // room they have there (a chart taken at the size of a small window and
  // blown up to the page keeps that window's crowding, and paper shows no
  // hint of what a crowded balloon leaves out). Charts on one page share the
  // room left below the elements above them evenly. A chart whose
  // snapshot was taken for its room already is not taken again.
  void FitChartsToPage(const TPrintRect& source, const TPrintMargins& marginsMm, const TPrinterParams& pp,
                       double screenDpi = ScreenDpi());

 private:
  // Header at the top, footer and notes above the bottom of the frame's
  // content, drawn when draw is set; returns the room left for the elements.
  TPrintRect layOutFrame(const TPageFrame& f, QPainter& canvas, bool draw);

  std::unique_ptr<TPPCPicture> header_, footer_;
  std::unique_ptr<TPPCText> notes_;
  std::vector<std::unique_ptr<TPreviewPageComponent>> comps_;
  std::vector<TPrintRect> placed_;
};

}  // namespace zk
