#pragma once
// What the pages of a printout show on paper: a page of the print preview
// dialog drawn as it prints (the sheet at the screen's resolution, so that
// element sizes read in screen pixels), where its elements landed, and the
// marks of a chart element's picture as it is played on paper. Paper cannot
// hover: what a chart shows only as a hint is lost there.
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <cmath>
#include <string>
#include <vector>

#include "support/paint_marks.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"

namespace zk::test {

// The sheet of the dialog's printer in screen pixels.
inline QSize SheetInScreenPixels(const TPrinterParams& pp, double screenDpi = ScreenDpi()) {
  if (pp.X_resolution <= 0 || pp.Y_resolution <= 0) return {};
  return QSize(int(std::lround(pp.PageRect.Width() * screenDpi / pp.X_resolution)),
               int(std::lround(pp.PageRect.Height() * screenDpi / pp.Y_resolution)));
}

// Draws page index of the dialog as it prints (the whole sheet, the margins
// of the dialog, no paper look) into a picture of the sheet at the screen's
// resolution; afterwards the page's Placed() says where its elements landed.
inline TPageFrame DrawPrintedPage(TPrintPreviewForm1& ppf, int index, QImage* picture = nullptr) {
  TPreviewPage1* page = ppf.GetPage(index);
  const TPrinterParams pp = ppf.PP();
  const QSize sheet = SheetInScreenPixels(pp);
  if (!page || sheet.isEmpty()) return {};
  QImage image(sheet, QImage::Format_RGB32);
  image.fill(Qt::white);
  TPageFrame f;
  {
    QPainter p(&image);
    f = page->Draw(pp.PageRect, {0, 0, sheet.width(), sheet.height()}, p, ppf.Margins(), pp, 0);
  }
  if (picture) *picture = std::move(image);
  return f;
}

// What an element of a page is, as a reader of the page names it.
inline std::string ElementName(const TPreviewPageComponent* e) {
  if (auto* t = dynamic_cast<const TPPCText*>(e)) return "the text \"" + t->Text.toStdString() + "\"";
  if (dynamic_cast<const TPPCTable*>(e)) return "a table";
  if (dynamic_cast<const TPPCChart*>(e)) return "the chart";
  return "a picture";
}

// The elements of a drawn page that stand lower than right below the one
// before them (more than the page's gap and a pixel between them): an
// element left in the middle of its room with white paper above it. One
// line each, with the page's name; "" when every element follows the one
// before it.
inline std::string ElementsBelowTheirPlace(const TPreviewPage1& page, const TPageFrame& f,
                                           const std::string& name) {
  std::string out;
  const TPrintRect* before = nullptr;
  const std::vector<TPrintRect>& placed = page.Placed();
  for (size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].IsEmpty()) continue;
    if (before && placed[i].Top - before->Bottom > f.Gap + 1)
      out += name + ": " + ElementName(page.GetComp(int(i))) + " starts " +
             std::to_string(placed[i].Top - before->Bottom) + " px below what stands above it (the gap is " +
             std::to_string(f.Gap) + " px)\n";
    before = &placed[i];
  }
  return out;
}

// The marks of a chart element's picture played at its own size, as paper
// shows it (in the picture's pixels).
inline std::vector<TPaintMark> SnapshotMarks(const TPPCChart& chart) {
  const QSize size = chart.SnapshotSize();
  TPaintRecorder rec(size, chart.Snapshot().logicalDpiX(), chart.Snapshot().logicalDpiY());
  {
    QPainter p(&rec);
    p.drawPicture(0, 0, chart.Snapshot());
  }
  return rec.marks();
}

}  // namespace zk::test
