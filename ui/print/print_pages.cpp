/*
 * Implements the page model that both the preview box and the printer draw with. Each element kind
 * sizes itself from screen pixels times the scale it is given, places itself with PlaceElement,
 * and paints through a QPainter, or only measures when draw is off. TPreviewPage1::Draw computes
 * the page frame, lays out header, footer and notes with layOutFrame, and then stacks the elements
 * below one another, recording where each landed in placed_. FitChartsToPage runs the same layout
 * in printer pixels with drawing off, and takes each chart snapshot again at the room it gets.
 * Table drawing writes its measured sizes back into the cells and rows.
 */
#include "ui/print/print_pages.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "ui/chart/chart_widget.h"
#include "ui/qcolor.h"

namespace zk {

QRect ToQRect(const TPrintRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
// Right and bottom are exclusive: QRect(0, 0, 10, 5) gives {0, 0, 10, 5}.
TPrintRect FromQRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

double ScreenDpi() {
  // Without a GUI application or primary screen, as in tests without a display, 96 dpi is assumed.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) return s->logicalDotsPerInchX();
  return 96.0;
}

TPrinterParams GetPrinterParams(const QPrinter* printer) {
  TPrinterParams pp;
  if (!printer) return pp;
  // A single resolution serves both axes.
  const int res = printer->resolution();
  const QPageLayout layout = printer->pageLayout();
  const QRect full = layout.fullRectPixels(res);
  const QRect paint = layout.paintRectPixels(res);
  pp.X_resolution = pp.Y_resolution = res;
  pp.PrintOriginX = paint.left();
  pp.PrintOriginY = paint.top();
  pp.PageRect = {0, 0, full.width(), full.height()};
  pp.VisibleRect = {0, 0, paint.width(), paint.height()};
  // The unprintable border on each side: a sheet 4960 wide with a paint rect at left 100 and 4760
  // wide leaves 100 on the right.
  pp.Margins = {paint.left(), paint.top(), full.width() - paint.width() - paint.left(),
                full.height() - paint.height() - paint.top()};
  return pp;
}

namespace {

// The natural rectangle of w × h screen pixels at the scale factors.
TPrintRect placeScaled(const TPreviewPageComponent& c, double w, double h, const TPrintRect& avail, double sx,
                       double sy) {
  // Screen-pixel sizes become canvas pixels before placing: 400 × 0.625 gives 250.
  return PlaceElement(PrintRound(w * sx), PrintRound(h * sy), avail, c.Fit, c.HCenter, c.VCenter);
}

// Plays a picture recorded at size into target, scaled to fill it.
void playInto(QPainter& p, const QPicture& picture, QSize size, const TPrintRect& target) {
  // An empty size would divide by zero in the scale below.
  if (size.isEmpty() || target.IsEmpty()) return;
  p.save();
  p.translate(target.Left, target.Top);
  // Maps the picture's 0..size coordinates onto the target rectangle.
  p.scale(double(target.Width()) / size.width(), double(target.Height()) / size.height());
  // Playing a picture scales it by the target's resolution over the
  // picture's own; the picture is in our pixels already, so undo that.
  if (QPaintDevice* dev = p.device()) {
    const double dx = dev->logicalDpiX(), dy = dev->logicalDpiY();
    if (dx > 0 && dy > 0) p.scale(picture.logicalDpiX() / dx, picture.logicalDpiY() / dy);
  }
  p.drawPicture(0, 0, picture);
  p.restore();
}

int textFlags(TppcHAlign a) {
  const int h = a == ppchCenter ? Qt::AlignHCenter : a == ppchRight ? Qt::AlignRight : Qt::AlignLeft;
  // Only the horizontal alignment goes to the text flags; PlaceElement has already done the
  // vertical placement.
  return h | Qt::AlignTop | Qt::TextWordWrap;
}

}  // namespace

// Only placement is copied here; TPPCText and TPPCTable copy their own content on top.
void TPreviewPageComponent::Assign(const TPreviewPageComponent& src) {
  HCenter = src.HCenter;
  VCenter = src.VCenter;
  Fit = src.Fit;
}

// Picture

bool TPPCPicture::LoadFromFile(const QString& file) {
  // Cleared first so that a failed load leaves no earlier image behind.
  Picture = QImage();
  if (file.isEmpty() || !QFileInfo(file).isFile()) return false;
  QImageReader reader(file);
  // Applies the image's stored orientation, so rotated photos print upright.
  reader.setAutoTransform(true);
  QImage img = reader.read();
  if (img.isNull()) return false;
  Picture = std::move(img);
  return true;
}

// Without a graphic the picture occupies nothing; a null canvas or draw off only measures.
TPrintRect TPPCPicture::Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) {
  if (!HasGraphic()) return {};
  const TPrintRect r = placeScaled(*this, Picture.width(), Picture.height(), avail, sx, sy);
  if (draw && canvas && !r.IsEmpty()) {
    canvas->save();
    canvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas->drawImage(ToQRect(r), Picture);
    canvas->restore();
  }
  return r;
}

// Chart snapshot

TPPCChart::TPPCChart(const TRenderFunc& render, QSize size) { take(render, size); }

TPPCChart::TPPCChart(ui::ChartWidget* chart, int32_t vectoredId) : FVectoredID(vectoredId) {
  if (!chart) return;
  // The copy, not the live widget, is what later re-takes render, so the snapshot keeps the data
  // of this moment.
  frozen_ = chart->frozenCopy();
  frozen_->setChartTag(FVectoredID);
  takeOf(*frozen_, chart->size());
}

TPPCChart::~TPPCChart() = default;

bool TPPCChart::TakeAt(QSize size) {
  // The old snapshot stays when there is nothing to render or no size.
  if (!frozen_ || size.isEmpty()) return false;
  takeOf(*frozen_, size);
  return true;
}

void TPPCChart::takeOf(ui::ChartWidget& chart, QSize size) {
  // The lambda holds the chart by reference and is used only within this call.
  const TRenderFunc render = [&chart](QPainter& p, const QRect& r) { chart.renderTo(p, r); };
  take(render, size);
  // What the chart's hooks measure while it draws (the room for their text
  // above the plot) reaches its layout after the drawing: once it has, the
  // picture is taken again.
  if (chart.settleLayout()) take(render, size);
}

void TPPCChart::take(const TRenderFunc& render, QSize size) {
  // Reset first, so a missing render or an empty size leaves HasSnapshot false.
  snapshot_ = QPicture();
  size_ = QSize();
  if (!render || size.isEmpty()) return;
  {
    // The painter ends at the closing brace, which finishes the recording before the bounding rect
    // is set.
    QPainter p(&snapshot_);
    render(p, QRect(QPoint(0, 0), size));
  }
  // The extent is the whole chart area, not just the part that was painted, so playInto scales by
  // the intended size.
  snapshot_.setBoundingRect(QRect(QPoint(0, 0), size));
  size_ = size;
}

TPrintRect TPPCChart::Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) {
  if (!HasSnapshot()) return {};
  const TPrintRect r = placeScaled(*this, size_.width(), size_.height(), avail, sx, sy);
  if (draw && canvas) playInto(*canvas, snapshot_, size_, r);
  return r;
}

// Text

TPrintRect TPPCText::Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) {
  // Blank text occupies nothing; a canvas is required to measure it.
  if (Text.trimmed().isEmpty() || !canvas || avail.Width() <= 0) return {};
  canvas->save();
  QFont f = canvas->font();
  if (!FontName.isEmpty()) f.setFamily(FontName);
  // 12 px × 0.625 = 7.5, which rounds to 8; never below 1 pixel.
  f.setPixelSize(std::max(1, PrintRound(FontSize * sy)));
  canvas->setFont(f);
  const int flags = textFlags(HCenter);
  // Avail's width with an effectively unlimited height, so word wrap decides how tall the text is.
  const QRect need = canvas->boundingRect(QRect(avail.Left, avail.Top, avail.Width(), 1 << 20), flags, Text);
  const TPrintRect r = PlaceElement(need.width(), need.height(), avail, Fit, HCenter, VCenter);
  if (draw && !r.IsEmpty()) {
    canvas->setPen(Qt::black);
    canvas->drawText(ToQRect(r), flags | Qt::TextDontClip, Text);
  }
  canvas->restore();
  return r;
}

void TPPCText::Assign(const TPreviewPageComponent& src) {
  TPreviewPageComponent::Assign(src);
  // Text, size and font are copied only from another TPPCText.
  if (auto* t = dynamic_cast<const TPPCText*>(&src)) {
    Text = t->Text;
    FontSize = t->FontSize;
    FontName = t->FontName;
  }
}

// Table

TppcTableRow* TPPCTable::AddRow() {
  TppcTableRow& row = rows_.emplace_back();
  // The empty row's height is padding and border on both sides: 2 × (3 + 1) = 8 with the defaults.
  row.Height = 2 * (Padding + Border);
  return &row;
}

TppcTableColumn* TPPCTable::AddColumn(TppcTableRow* row, const QString& text, int32_t fontSize,
                                      uint8_t fontStyles, const QString& fontName) {
  if (!row) return nullptr;
  TppcTableColumn& c = row->Columns.emplace_back();
  c.Text = text;
  c.FontSize = fontSize;
  c.FontStyles = fontStyles;
  c.FontName = fontName;
  c.Width = c.Height = 2 * (Padding + Border);
  return &c;
}

TppcTableRow* TPPCTable::GetRow(int32_t index) {
  if (index < 0 || index >= RowCount()) return nullptr;
  return &rows_[size_t(index)];
}

void TPPCTable::Assign(const TPreviewPageComponent& src) {
  TPreviewPageComponent::Assign(src);
  auto* t = dynamic_cast<const TPPCTable*>(&src);
  // Without the self check, clearing rows_ would wipe the rows about to be copied.
  if (!t || t == this) return;
  Padding = t->Padding;
  Border = t->Border;
  rows_.clear();
  for (const TppcTableRow& r : t->rows_) {
    TppcTableRow* row = AddRow();
    for (const TppcTableColumn& c : r.Columns)
      AddColumn(row, c.Text, c.FontSize, c.FontStyles, c.FontName)->Background = c.Background;
  }
}

namespace {

QFont cellFont(const QFont& base, const TppcTableColumn& c, double sy) {
  QFont f = base;
  if (!c.FontName.isEmpty()) f.setFamily(c.FontName);
  f.setPixelSize(std::max(1, PrintRound(c.FontSize * sy)));
  f.setBold(c.FontStyles & fsBold);
  f.setItalic(c.FontStyles & fsItalic);
  f.setUnderline(c.FontStyles & fsUnderline);
  f.setStrikeOut(c.FontStyles & fsStrikeOut);
  return f;
}

}  // namespace

TPrintRect TPPCTable::Draw(const TPrintRect& avail, QPainter* canvas, double sx, double sy, bool draw) {
  if (!canvas || rows_.empty()) return {};
  // Measuring: every cell's single-line text plus padding and border, in
  // the canvas's own font metrics so that the table fits on the device.
  const int32_t c = PrintRound(Padding * sx + Padding * sy + Border * sx + Border * sy);
  const QFont base = canvas->font();
  std::vector<std::vector<TCellSize>> sizes;
  for (TppcTableRow& row : rows_) {
    auto& rs = sizes.emplace_back();
    for (TppcTableColumn& cell : row.Columns) {
      // The metrics are those of the canvas's device, so sizes match the printer's resolution.
      const QFontMetrics fm(cellFont(base, cell, sy), canvas->device());
      const QRect br =
          fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, cell.Text);
      cell.Width = c + (cell.Text.isEmpty() ? 0 : br.width());
      cell.Height = (cell.Text.isEmpty() ? 0 : br.height()) + c;
      rs.push_back({cell.Width, cell.Height});
    }
  }
  const TTableLayout lay = LayoutTable(sizes, c);
  // Row heights are written back so that the drawing below uses the layout's heights.
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].Height = lay.RowHeights[i];
  const TPrintRect r = PlaceElement(lay.Width, lay.Height, avail, Fit, HCenter, VCenter);
  // Measuring only, or no room: the place is returned without drawing.
  if (!draw || r.IsEmpty()) return r;

  // Drawing into a picture of the measured size, played into the place.
  QPicture picture;
  {
    QPainter p(&picture);
    const int bx = PrintRound(Border * sx), by = PrintRound(Border * sy);
    const int px = PrintRound(Padding * sx), py = PrintRound(Padding * sy);
    int y = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
      int x = 0;
      const TppcTableRow& row = rows_[i];
      for (size_t k = 0; k < row.Columns.size(); ++k) {
        const TppcTableColumn& cell = row.Columns[k];
        // The cell is filled black, then its inside with the background, leaving a border bx by by
        // thick.
        const QRect cr(x, y, lay.ColumnWidths[k], row.Height);
        p.fillRect(cr, Qt::black);
        const QRect inner = cr.adjusted(bx, by, -bx, -by);
        p.fillRect(inner, ui::ToQColor(cell.Background));
        if (!cell.Text.isEmpty()) {
          p.setFont(cellFont(base, cell, sy));
          p.setPen(Qt::black);
          p.drawText(inner.adjusted(px, py, -px, -py), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     cell.Text);
        }
        // Column widths come from the layout, so cells line up across rows.
        x += lay.ColumnWidths[k];
      }
      y += row.Height;
    }
  }
  // The picture at the measured size is scaled into r, so a shrunk or fitted table keeps its
  // proportions.
  playInto(*canvas, picture, QSize(lay.Width, lay.Height), r);
  return r;
}

// Page

TPreviewPage1::TPreviewPage1()
    : header_(std::make_unique<TPPCPicture>()),
      footer_(std::make_unique<TPPCPicture>()),
      notes_(std::make_unique<TPPCText>()) {}

TPreviewPageComponent* TPreviewPage1::GetComp(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return comps_[size_t(index)].get();
}

TPageFrame TPreviewPage1::Draw(const TPrintRect& source, const TPrintRect& dest, QPainter& canvas,
                               const TPrintMargins& marginsMm, const TPrinterParams& pp, uint32_t flags,
                               double screenDpi) {
  // Paper, shadow and margin outline are drawn between save and restore so that their pen and
  // brush do not reach the elements.
  const TPageFrame f = ComputePageFrame(source, dest, marginsMm, pp, flags, screenDpi);
  canvas.save();
  if (f.Paper) {
    canvas.fillRect(ToQRect(f.Shadow), Qt::black);
    canvas.fillRect(ToQRect(f.PaperRect), Qt::black);
    canvas.fillRect(ToQRect(f.Sheet), Qt::white);
  }
  if (flags & kPageFlagMargins) {
    const TPrintRect& m = f.MarginRect;
    QPen pen(Qt::black);
    pen.setStyle(Qt::DashLine);
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    const QPoint pts[4] = {{m.Left, m.Top}, {m.Right, m.Top}, {m.Right, m.Bottom}, {m.Left, m.Bottom}};
    canvas.drawPolygon(pts, 4);
  }
  canvas.restore();

  // Header, footer and notes come first; c is the room left for the elements.
  TPrintRect c = layOutFrame(f, canvas, true);
  // Rebuilt on every drawing, with one entry per element, empty ones included.
  placed_.clear();
  for (auto& e : comps_) {
    canvas.save();
    const TPrintRect r = e->Draw(c, &canvas, f.ElementScale, f.ElementScale, true);
    canvas.restore();
    placed_.push_back(r);
    // Each element goes below the last one plus the gap; an empty one leaves the top unchanged.
    if (!r.IsEmpty()) c.Top = r.Bottom + f.Gap;
  }
  return f;
}

void TPreviewPage1::FitChartsToPage(const TPrintRect& source, const TPrintMargins& marginsMm,
                                    const TPrinterParams& pp, double screenDpi) {
  // The page in the printer's own pixels; texts are measured on a scratch
  // canvas (their fonts are sized in pixels, so any device measures them).
  const TPageFrame f = ComputePageFrame(source, source, marginsMm, pp, 0, screenDpi);
  // A zero screen dpi or printer resolution gives no scale to size charts by.
  if (f.ElementScale <= 0) return;
  // A 1×1 image is enough: texts need only a painter to measure on.
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter canvas(&scratch);
  TPrintRect c = layOutFrame(f, canvas, false);
  for (size_t i = 0; i < comps_.size(); ++i) {
    if (auto* chart = dynamic_cast<TPPCChart*>(comps_[i].get())) {
      int32_t charts = 0;
      for (size_t k = i; k < comps_.size(); ++k)
        charts += dynamic_cast<TPPCChart*>(comps_[k].get()) != nullptr;
      // This chart and every chart below it share the room evenly. A height of 5000 with two
      // charts and a gap of 71 gives (5000 − 71) / 2 = 2464 each.
      const int32_t h = (c.Height() - (charts - 1) * f.Gap) / charts;
      // Whole screen pixels that fit: the snapshot grows to its room, never
      // shrinks into it. A snapshot taken for this room already stays.
      const QSize room(int(std::floor(c.Width() / f.ElementScale)), int(std::floor(h / f.ElementScale)));
      if (room != chart->SnapshotSize()) chart->TakeAt(room);
    }
    canvas.save();
    // Each element is measured with drawing off, so the next one moves down exactly as it will in
    // Draw; a chart just taken again is measured at its new size.
    const TPrintRect r = comps_[i]->Draw(c, &canvas, f.ElementScale, f.ElementScale, false);
    canvas.restore();
    if (!r.IsEmpty()) c.Top = r.Bottom + f.Gap;
  }
}

TPrintRect TPreviewPage1::layOutFrame(const TPageFrame& f, QPainter& canvas, bool draw) {
  TPrintRect c = f.Content;
  const double es = f.ElementScale;
  const int32_t g = f.Gap;
  auto drawIn = [&](TPreviewPageComponent& e, const TPrintRect& avail, bool drawIt) {
    canvas.save();
    const TPrintRect r = e.Draw(avail, &canvas, es, es, drawIt);
    canvas.restore();
    return r;
  };
  TPrintRect r = drawIn(*header_, c, draw);
  // The header takes the top, and the room starts below it plus the gap.
  if (!r.IsEmpty()) c.Top = r.Bottom + g;
  // Footer, then notes above it: measured first, then drawn in a strip of
  // their height at the bottom of what is left.
  for (TPreviewPageComponent* e : {static_cast<TPreviewPageComponent*>(footer_.get()),
                                   static_cast<TPreviewPageComponent*>(notes_.get())}) {
    // Measured first in all the room left, only to learn its height. The footer comes first, so it
    // sits lowest and the notes sit above it.
    r = drawIn(*e, c, false);
    if (r.IsEmpty()) continue;
    if (draw) drawIn(*e, TPrintRect{c.Left, c.Bottom - r.Height(), c.Right, c.Bottom}, true);
    // The room shrinks even when nothing is drawn, so measuring and drawing lay out alike.
    c.Bottom -= r.Height() + g;
  }
  return c;
}

}  // namespace zk
