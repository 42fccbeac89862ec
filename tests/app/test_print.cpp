// Printing: the page model drawn with a real painter, the preview dialog's
// page controls, margins and pictures, and the Print command writing a PDF
// that poppler's tools read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "support/shell_run.h"
#include "app/print_command.h"
#include "support/printed_pages.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/chart/chart_widget.h"
#include "ui/frames/sub_form.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"

namespace zk {
namespace {

using test::haveTool;
using test::run;

bool on(const QWidget* w) { return !w->testAttribute(Qt::WA_Disabled); }

template <typename T>
T* find(QWidget& form, const char* name) {
  T* w = form.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// A dialog with the PDF printer only, writing to file, with errors recorded.
struct Dialog {
  QStringList printers{QString::fromLatin1(kPdfPrinterName)};
  QStringList errors;
  QString pdfFile;
  // The printer's set-up dialog: true when confirmed (none: cancelled).
  std::function<bool(QPrinter&)> setup;
  ui::FormPtr<TPrintPreviewForm1> form;

  explicit Dialog(bool noPrinter = false) {
    test::qtApp();
    if (noPrinter) printers.clear();
    TPrintFormHooks hooks;
    hooks.ListPrinters = [this] { return printers; };
    hooks.ShowError = [this](const QString& e) { errors << e; };
    hooks.AskPdfFile = [this] { return pdfFile; };
    hooks.AskPictureFile = [] { return QString(); };
    hooks.SetupPrinter = [this](QPrinter& p) { return setup ? setup(p) : false; };
    form = ui::makeFormPtr<TPrintPreviewForm1>(nullptr, hooks);
  }
  TPrintPreviewForm1& operator*() { return *form; }
  TPrintPreviewForm1* operator->() { return form.get(); }
};

// A chart like the views print: a curve and titled axes.
std::unique_ptr<ui::ChartWidget> makeChart(const QString& bottomTitle) {
  auto chart = std::make_unique<ui::ChartWidget>();
  chart->resize(600, 300);
  chart->bottomAxis().setTitle(bottomTitle);
  chart->leftAxis().setTitle("Level [dBuV]");
  chart->bottomAxis().setMinMax(0, 100);
  chart->leftAxis().setMinMax(-10, 90);
  ui::ChartSeries& s = chart->addSeries(ui::SeriesKind::FastLine);
  for (int i = 0; i <= 200; ++i) s.addXY(i / 2.0, 40 + 30 * std::sin(i / 15.0));
  return chart;
}

// A view that prints one page the way the views do: a centred title, its
// own copy of the information table and a chart snapshot (or more).
class FakeView : public ui::TZK2SubForm {
 public:
  FakeView(TPrintPreviewForm1* ppf, QString title, QString axis, int charts = 1)
      : ppf_(ppf), title_(std::move(title)), charts_(charts) {
    chart_ = makeChart(axis);
  }
  void DoPrint(const QString& dt, TPPCTable* infoLine) override {
    TPreviewPage1* page = ppf_->AddPage();
    auto* t = page->AddComp(std::make_unique<TPPCText>(title_));
    t->HCenter = ppchCenter;
    t->FontSize = 16;
    page->AddComp(std::make_unique<TPPCTable>())->Assign(*infoLine);
    for (int i = 0; i < charts_; ++i) {
      auto* c = page->AddComp(std::make_unique<TPPCChart>(chart_.get(), 7));
      c->Fit = true;
      c->HCenter = ppchCenter;
    }
    tagDuringSnapshot = chart_->chartTag();
  }
  int tagDuringSnapshot = -1;
  std::unique_ptr<ui::ChartWidget> chart_;

 private:
  TPrintPreviewForm1* ppf_;
  QString title_;
  int charts_;
};

// Records the room each element is given.
class Probe : public TPreviewPageComponent {
 public:
  Probe(int w, int h) : w_(w), h_(h) {}
  TPrintRect Draw(const TPrintRect& avail, QPainter*, double sx, double sy, bool draw) override {
    if (draw) given = avail;
    return PlaceElement(PrintRound(w_ * sx), PrintRound(h_ * sy), avail, Fit, HCenter, VCenter);
  }
  TPrintRect given;

 private:
  int w_, h_;
};

TPrinterParams params300() {
  TPrinterParams pp;
  pp.X_resolution = pp.Y_resolution = 300;
  pp.PageRect = pp.VisibleRect = {0, 0, 2480, 3508};
  return pp;
}

TEST(PrintPage, EmptyElementsTakeNoRoomAndNoGap) {
  test::qtApp();
  QImage img(2480, 3508, QImage::Format_RGB32);
  QPainter p(&img);
  TPreviewPage1 page;
  page.AddComp(std::make_unique<TPPCPicture>());
  page.AddComp(std::make_unique<TPPCText>("  \t "));
  auto* a = page.AddComp(std::make_unique<Probe>(100, 50));
  auto* b = page.AddComp(std::make_unique<Probe>(100, 50));
  const TPrinterParams pp = params300();
  const TPageFrame f = page.Draw(pp.VisibleRect, pp.VisibleRect, p, PrintMargins(0, 0, 0, 0), pp, 0, 100);
  ASSERT_DOUBLE_EQ(f.ElementScale, 3.0);
  EXPECT_EQ(a->given.Top, f.Content.Top);
  EXPECT_EQ(b->given.Top, f.Content.Top + 150 + f.Gap);
  EXPECT_EQ(f.Gap, 35);  // 3 mm at 300 dpi
}

TEST(PrintPage, NotesAboveTheFooterAndAMiddleElement) {
  test::qtApp();
  QImage img(2480, 3508, QImage::Format_RGB32);
  QPainter p(&img);
  TPreviewPage1 page;
  page.Notes().Text = "Page 1/1";
  page.Footer().Picture = QImage(200, 20, QImage::Format_RGB32);
  page.Footer().Picture.fill(Qt::blue);
  auto* top = page.AddComp(std::make_unique<Probe>(100, 100));
  auto* mid = page.AddComp(std::make_unique<Probe>(100, 100));
  mid->VCenter = ppchMiddle;
  const TPrinterParams pp = params300();
  const TPageFrame f = page.Draw(pp.VisibleRect, pp.VisibleRect, p, PrintMargins(10, 10, 10, 10), pp, 0, 100);
  // The space left for the elements ends above footer (60 px) and notes.
  const int footer = 60;
  EXPECT_EQ(top->given.Top, f.Content.Top);
  EXPECT_LT(mid->given.Bottom, f.Content.Bottom - footer - f.Gap);
  EXPECT_EQ(mid->given.Top, f.Content.Top + 300 + f.Gap);
}

TEST(PrintPage, SnapshotAndTableOnARealCanvas) {
  test::qtApp();
  auto chart = makeChart("Frequency [MHz]");
  chart->setChartTag(3);
  TPPCChart snap(chart.get(), 11);
  EXPECT_EQ(chart->chartTag(), 3);  // restored after the snapshot
  ASSERT_TRUE(snap.HasSnapshot());
  EXPECT_EQ(snap.SnapshotSize(), QSize(600, 300));
  TPPCChart none(static_cast<ui::ChartWidget*>(nullptr), 11);
  EXPECT_TRUE(none.Draw({0, 0, 1000, 1000}, nullptr, 1, 1, false).IsEmpty());

  QImage img(1000, 1000, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  // Too large: shrinks to the width, keeping 2:1.
  EXPECT_EQ(snap.Draw({0, 0, 1000, 1000}, &p, 2, 2, true), (TPrintRect{0, 0, 1000, 500}));
  // Small with Fit: grows to the width.
  snap.Fit = true;
  EXPECT_EQ(snap.Draw({0, 0, 1000, 1000}, &p, 0.5, 0.5, true), (TPrintRect{0, 0, 1000, 500}));

  TPPCTable table;
  TppcTableRow* r1 = table.AddRow();
  for (const char* s : {"A", "Wide cell text", "C"}) table.AddColumn(r1, s, 10);
  TppcTableRow* r2 = table.AddRow();
  table.AddColumn(r2, "Long label text", 10, fsBold);
  EXPECT_EQ(table.AddColumn(nullptr, "x", 10), nullptr);
  const TPrintRect whole = table.Draw({0, 0, 1000, 1000}, &p, 1, 1, false);
  // As wide as the last row's one column, which is the widest first cell.
  EXPECT_EQ(whole.Width(), r2->Columns[0].Width);
  EXPECT_GT(r1->Columns[1].Width, 0);
  EXPECT_EQ(whole.Height(), r1->Height + r2->Height);
  TPPCTable copy;
  copy.Assign(table);
  EXPECT_EQ(copy.RowCount(), 2);
  EXPECT_EQ(copy.GetRow(1)->Columns[0].FontStyles, fsBold);
  EXPECT_EQ(copy.Draw({0, 0, 1000, 1000}, &p, 1, 1, false), whole);
}

TEST(PrintPreview, PagesInfo) {
  Dialog d;
  TPrintPreviewForm1& f = *d;
  auto* rbPages = find<QRadioButton>(f, "rbPages");
  auto* edPage = find<QSpinBox>(f, "edPage");
  auto* edFrom = find<QSpinBox>(f, "edFrom");
  auto* edTo = find<QSpinBox>(f, "edTo");
  auto* lbPages = find<QLabel>(f, "lbPages");
  EXPECT_FALSE(on(find<QRadioButton>(f, "rbAll")));
  EXPECT_EQ(edPage->value(), 1);
  f.AddPage();
  EXPECT_EQ(f.ActivePage(), 0);
  EXPECT_FALSE(on(rbPages));
  EXPECT_FALSE(on(edPage));
  EXPECT_EQ(lbPages->text(), "/1");
  for (int i = 0; i < 4; ++i) f.AddPage();
  EXPECT_TRUE(on(rbPages));
  EXPECT_TRUE(on(edPage));
  EXPECT_FALSE(on(find<QPushButton>(f, "btnPrev")));
  EXPECT_TRUE(on(find<QPushButton>(f, "btnLast")));
  EXPECT_EQ(lbPages->text(), "/5");
  find<QPushButton>(f, "btnLast")->click();
  EXPECT_EQ(f.ActivePage(), 4);
  EXPECT_EQ(edPage->value(), 5);
  EXPECT_FALSE(on(find<QPushButton>(f, "btnNext")));
  edPage->setValue(2);
  EXPECT_EQ(f.ActivePage(), 1);
  f.SetActivePage(9);  // ignored
  EXPECT_EQ(f.ActivePage(), 1);

  rbPages->click();
  EXPECT_TRUE(on(edFrom));
  edFrom->setValue(5);
  edTo->setValue(3);
  find<QRadioButton>(f, "rbCurrent")->click();
  EXPECT_EQ(edFrom->value(), 2);
  EXPECT_EQ(edTo->value(), 2);
  EXPECT_FALSE(on(edFrom));
  rbPages->click();
  edFrom->setValue(5);
  edTo->setValue(3);

  // Printing normalises the range: pages 3 to 5.
  if (!haveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  test::TempDir dir;
  d.pdfFile = QString::fromStdString(dir.str("range.pdf"));
  ASSERT_TRUE(f.PrintPages());
  EXPECT_EQ(edFrom->value(), 3);
  EXPECT_EQ(edTo->value(), 5);
  EXPECT_NE(run("pdfinfo '" + d.pdfFile.toStdString() + "'").find("Pages:           3"), std::string::npos);
  EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('\n').toStdString();

  f.ClearPages();
  EXPECT_EQ(f.ActivePage(), -1);
  EXPECT_EQ(lbPages->text(), "/0");
  EXPECT_FALSE(on(rbPages));
  EXPECT_FALSE(f.PrintPages());  // no page, nothing printed
}

TEST(PrintPreview, MarginsFollowThePrinter) {
  Dialog d;
  TPrintPreviewForm1& f = *d;
  ASSERT_NE(f.Prn(), nullptr);
  EXPECT_EQ(f.PrinterName(), kPdfPrinterName);
  EXPECT_EQ(find<QComboBox>(f, "cbPrinters")->currentText(), kPdfPrinterName);
  EXPECT_TRUE(find<QRadioButton>(f, "rbLandscape")->isChecked());
  const TPrinterParams pp = f.PP();
  EXPECT_EQ(pp.X_resolution, 600);
  EXPECT_GT(pp.PageRect.Width(), pp.PageRect.Height());
  EXPECT_NEAR(pp.PageRect.Width(), 297 / 25.4 * 600, 2);  // A4 is 842 pt wide
  // The sheet is the printable area plus the unprintable borders.
  EXPECT_EQ(pp.Margins.Left + pp.VisibleRect.Width() + pp.Margins.Right, pp.PageRect.Width());
  EXPECT_EQ(pp.Margins.Top + pp.VisibleRect.Height() + pp.Margins.Bottom, pp.PageRect.Height());
  EXPECT_EQ(pp.Margins.Left, pp.PrintOriginX);
  EXPECT_EQ(GetPrinterParams(nullptr).X_resolution, 0);
  auto* edLeft = find<QDoubleSpinBox>(f, "edLeft");
  auto* edTop = find<QDoubleSpinBox>(f, "edTop");
  const TMarginLimits l = PlanMarginLimits(pp);
  EXPECT_DOUBLE_EQ(edLeft->minimum(), std::round(l.Left.Min * 100) / 100);
  EXPECT_NEAR(edLeft->maximum(), 297.0 / 3, 0.1);
  EXPECT_NEAR(edTop->maximum(), 210.0 / 3, 0.1);
  edLeft->setValue(30);
  edTop->setValue(25);
  find<QRadioButton>(f, "rbPortrait")->click();
  EXPECT_EQ(f.Prn()->pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_DOUBLE_EQ(edLeft->value(), edLeft->minimum());
  EXPECT_DOUBLE_EQ(edTop->value(), edTop->minimum());
  EXPECT_NEAR(edLeft->maximum(), 210.0 / 3, 0.1);
  edLeft->setValue(30);
  find<QPushButton>(f, "btnMinimalMargins")->click();
  EXPECT_DOUBLE_EQ(edLeft->value(), edLeft->minimum());
}

TEST(PrintPreview, NotesStayWithTheirPage) {
  Dialog d;
  TPrintPreviewForm1& f = *d;
  f.AddPage();
  f.AddPage();
  auto* notes = find<QPlainTextEdit>(f, "memNotes");
  notes->setPlainText("first page");
  find<QToolButton>(f, "btnNR")->click();
  find<QPushButton>(f, "btnNext")->click();
  EXPECT_EQ(notes->toPlainText(), "");
  notes->setPlainText("second page");
  find<QPushButton>(f, "btnFirst")->click();
  EXPECT_EQ(notes->toPlainText(), "first page");
  EXPECT_TRUE(find<QToolButton>(f, "btnNR")->isChecked());
  EXPECT_EQ(f.GetPage(0)->Notes().HCenter, ppchRight);
  EXPECT_EQ(f.GetPage(1)->Notes().Text, "second page");
  EXPECT_EQ(f.GetPage(1)->Notes().HCenter, ppchLeft);

  // The Print command numbers the pages anew.
  FakeView v1(&f, "One", "Frequency [MHz]");
  FakeView v2(&f, "Two", "Time [s]");
  bool shown = false;
  EXPECT_TRUE(RunPrintCommand(f, {"d"}, {&v1, &v2}, [&](TPrintPreviewForm1&) { shown = true; }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(f.GetPage(0)->Notes().Text, "Page 1/2");
  EXPECT_EQ(f.GetPage(1)->Notes().HCenter, ppchCenter);
  EXPECT_EQ(notes->toPlainText(), "Page 1/2");
  EXPECT_TRUE(find<QToolButton>(f, "btnNC")->isChecked());
  EXPECT_EQ(v1.tagDuringSnapshot, 0);  // the chart's own tag is back
}

TEST(PrintPreview, HeaderPictureAndMissingFile) {
  Dialog d;
  TPrintPreviewForm1& f = *d;
  test::TempDir dir;
  const QString png = QString::fromStdString(dir.str("logo.png"));
  QImage logo(240, 60, QImage::Format_RGB32);
  logo.fill(QColor(30, 90, 200));
  {
    QPainter p(&logo);
    p.setPen(Qt::white);
    p.drawText(logo.rect(), Qt::AlignCenter, "HEADER");
  }
  ASSERT_TRUE(logo.save(png));
  FakeView v1(&f, "Signal Graphs", "Frequency [MHz]");
  RunPrintCommand(f, {"14.12.2026 17:00", TTunerSource::tsrcAntenna, 9850, ifbw100, dmph50}, {&v1},
                  [](TPrintPreviewForm1&) {});
  test::saveSnapshot(f, "print", "preview_minimum_size");
  f.resize(900, 640);
  test::saveSnapshot(f, "print", "preview_page1_margins");

  auto* edHeader = find<QLineEdit>(f, "edHeaderFile");
  find<QToolButton>(f, "cpHeaderCaption")->click();
  edHeader->setText(png);
  find<QToolButton>(f, "btnHC")->click();
  test::saveSnapshot(f, "print", "preview_header_picture");
  EXPECT_TRUE(f.GetPage(0)->Header().HasGraphic());
  EXPECT_EQ(f.GetPage(0)->Header().HCenter, ppchCenter);
  EXPECT_NE(edHeader->palette().color(QPalette::Text), QColor(Qt::red));

  // The header comes out on paper as a picture; a missing file prints none.
  const bool images = haveTool("pdfimages");
  auto imagesPrinted = [&](const char* name) {
    d.pdfFile = QString::fromStdString(dir.str(name));
    EXPECT_TRUE(f.PrintPages());
    const std::string list = run("pdfimages -list '" + d.pdfFile.toStdString() + "' 2>&1");
    return std::count(list.begin(), list.end(), '\n') - 2;  // less the two heading lines
  };
  if (images) {
    EXPECT_EQ(imagesPrinted("with_header.pdf"), 1);
  }

  edHeader->setText(png + ".missing");
  f.grab();
  EXPECT_FALSE(f.GetPage(0)->Header().HasGraphic());
  EXPECT_EQ(edHeader->palette().color(QPalette::Text), QColor(Qt::red));
  if (images) {
    EXPECT_EQ(imagesPrinted("without_header.pdf"), 0);
  }
  const QString notPicture = QString::fromStdString(dir.str("notes.png"));
  FILE* fp = std::fopen(notPicture.toUtf8().constData(), "w");
  std::fputs("not a picture", fp);
  std::fclose(fp);
  edHeader->setText(notPicture);
  f.grab();
  EXPECT_FALSE(f.GetPage(0)->Header().HasGraphic());
  EXPECT_EQ(edHeader->palette().color(QPalette::Text), QColor(Qt::red));

  edHeader->setText(png);
  find<QToolButton>(f, "cpPrintRangeCaption")->click();
  find<QToolButton>(f, "cpHeaderCaption")->click();
  test::saveSnapshot(f, "print", "preview_print_range_panel");
}

TEST(PrintPreview, NoPrinterInstalled) {
  Dialog d(true);
  TPrintPreviewForm1& f = *d;
  EXPECT_EQ(f.Prn(), nullptr);
  ASSERT_EQ(d.errors, QStringList{"Install a Printer first!"});
  // Pages are still collected; printing says it again and prints nothing.
  FakeView v(&f, "One", "Frequency [MHz]");
  EXPECT_TRUE(RunPrintCommand(f, {"d"}, {&v}, [](TPrintPreviewForm1&) {}));
  EXPECT_EQ(f.PageCount(), 1);
  test::TempDir dir;
  d.pdfFile = QString::fromStdString(dir.str("none.pdf"));
  EXPECT_FALSE(f.PrintPages());
  EXPECT_EQ(d.errors.size(), 2);
  EXPECT_EQ(d.errors.last(), "Install a Printer first!");
  EXPECT_FALSE(QFile::exists(d.pdfFile));
}

TEST(PrintCommand, NoPageShowsNoDialog) {
  Dialog d;
  ui::TZK2SubForm silent;  // a view that prints nothing
  bool shown = false;
  EXPECT_FALSE(RunPrintCommand(*d, {"d"}, {&silent}, [&](TPrintPreviewForm1&) { shown = true; }));
  EXPECT_FALSE(shown);
  EXPECT_EQ(d->PageCount(), 0);
  EXPECT_EQ(d->PrintTitle(), "Zentrik 2 - d");
}

TEST(PrintCommand, PrintOrderSkipsMissingViews) {
  test::qtApp();
  ui::TZK2SubForm graphs, fft;
  const auto views = PrintViews([&](app::TViewSlot s) -> ui::TZK2SubFormBase* {
    return s == app::TViewSlot::tbFFT ? &fft : s == app::TViewSlot::tbGraphs ? &graphs : nullptr;
  });
  EXPECT_EQ(views, (std::vector<ui::TZK2SubFormBase*>{&graphs, &fft}));
}

// A chart prints as it shows on a screen as large as its room on the page:
// its picture is taken at the size the page gives it, so paper plays it at
// the scale of the page's texts, filling the room between the information
// table and the notes (not the widget's 600 x 300 blown up to the page's
// width and left in the middle of the room). The room is the page's as the
// dialog has it when the command runs, with its header picture too; two
// charts of one page share it evenly.
TEST(PrintCommand, ChartsAreLaidOutForTheRoomOfTheirPage) {
  test::TempDir dir;
  const QString header = QString::fromStdString(dir.str("header.png"));
  QImage logo(400, 80, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  ASSERT_TRUE(logo.save(header));
  struct Case {
    const char* name;
    bool header;
    int charts;
  };
  for (const Case c :
       {Case{"one chart", false, 1}, Case{"below a header picture", true, 1}, Case{"two charts", false, 2}}) {
    SCOPED_TRACE(c.name);
    Dialog d;
    TPrintPreviewForm1& f = *d;
    if (c.header) f.findChild<QLineEdit*>("edHeaderFile")->setText(header);
    FakeView v(&f, "Signal Graphs", "Frequency [MHz]", c.charts);
    ASSERT_TRUE(RunPrintCommand(f, {"14.12.2026 17:05:00"}, {&v}, [](TPrintPreviewForm1&) {}));
    QImage sheet;
    const TPageFrame frame = test::DrawPrintedPage(f, 0, &sheet);
    const double es = frame.ElementScale;
    const std::vector<TPrintRect>& placed = f.GetPage(0)->Placed();
    ASSERT_EQ(placed.size(), size_t(2 + c.charts));
    for (int k = 0; k < c.charts; ++k) {
      const auto* chart = dynamic_cast<const TPPCChart*>(f.GetPage(0)->GetComp(2 + k));
      ASSERT_NE(chart, nullptr);
      const TPrintRect& at = placed[size_t(2 + k)];
      const QSize size = chart->SnapshotSize();
      EXPECT_NEAR(size.width() * es, at.Width(), 2.0) << k << ": " << size.width() << " x " << size.height();
      EXPECT_NEAR(size.height() * es, at.Height(), 2.0)
          << k << ": " << size.width() << " x " << size.height();
      // Right below what stands above it, across the content.
      EXPECT_EQ(at.Top, placed[size_t(1 + k)].Bottom + frame.Gap) << k;
      EXPECT_NEAR(at.Width(), frame.Content.Width(), 2.0) << k;
    }
    // The last one down to the notes.
    QPainter p(&sheet);
    const int notes = f.GetPage(0)->Notes().Draw(frame.Content, &p, es, es, false).Height();
    ASSERT_GT(notes, 0);
    EXPECT_NEAR(placed.back().Bottom, frame.Content.Bottom - notes - frame.Gap, 2.0 * c.charts);
    EXPECT_EQ(test::ElementsBelowTheirPlace(*f.GetPage(0), frame, "page 1"), "");
  }
}

// How the charts of page index stand on the paper the dialog has chosen
// now: each at the page's scale (its snapshot taken for the room it gets),
// right below what stands above it, across the content, the last one down
// to the notes. One line per fault; "" when they fill their room.
std::string ChartsOffTheirRoom(TPrintPreviewForm1& f, int index) {
  QImage sheet;
  const TPageFrame frame = test::DrawPrintedPage(f, index, &sheet);
  const double es = frame.ElementScale;
  TPreviewPage1* page = f.GetPage(index);
  if (!page || es <= 0) return "no page " + std::to_string(index);
  const std::vector<TPrintRect>& placed = page->Placed();
  std::string out;
  const auto off = [&](const std::string& what, double is, double wanted, double slack) {
    if (std::abs(is - wanted) > slack)
      out += "page " + std::to_string(index + 1) + ": " + what + " " + std::to_string(is) + " where " +
             std::to_string(wanted) + "\n";
  };
  for (int k = 0; k < page->Count(); ++k) {
    const auto* chart = dynamic_cast<const TPPCChart*>(page->GetComp(k));
    if (!chart) continue;
    const TPrintRect& at = placed[size_t(k)];
    const QSize size = chart->SnapshotSize();
    const std::string name = "chart " + std::to_string(k) + " (" + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()) + ")";
    off(name + " scaled width", size.width() * es, at.Width(), 2.0);
    off(name + " scaled height", size.height() * es, at.Height(), 2.0);
    off(name + " width", at.Width(), frame.Content.Width(), 2.0);
    if (k > 0) off(name + " top", at.Top, placed[size_t(k - 1)].Bottom + frame.Gap, 0);
  }
  QPainter p(&sheet);
  const int notes = page->Notes().Draw(frame.Content, &p, es, es, false).Height();
  off("the last element's bottom", placed.back().Bottom, frame.Content.Bottom - notes - frame.Gap,
      2.0 * page->Count());
  return out;
}

// The paper changed in the preview (another orientation, other margins, a
// printer's own page set-up with another sheet, a header picture): the
// charts of the page shown are laid out again for the room that paper
// gives them, and so is every other page when it is shown or printed.
TEST(PrintPreview, ChartsAreLaidOutAgainForEveryPaperChosen) {
  test::TempDir dir;
  const QString header = QString::fromStdString(dir.str("header.png"));
  QImage logo(400, 80, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  ASSERT_TRUE(logo.save(header));
  Dialog d;
  TPrintPreviewForm1& f = *d;
  FakeView one(&f, "Signal Graphs", "Frequency [MHz]", 2), two(&f, "FFT Spectrum", "Baseband [kHz]");
  ASSERT_TRUE(RunPrintCommand(f, {"14.12.2026 17:05:00"}, {&one, &two}, [](TPrintPreviewForm1&) {}));
  ASSERT_EQ(f.PageCount(), 2);
  ASSERT_EQ(ChartsOffTheirRoom(f, 0), "");
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* picture;
  };
  const Case cases[] = {
      {"portrait", [&] { find<QRadioButton>(f, "rbPortrait")->click(); }, "preview_relaid_portrait"},
      {"wider margins",
       [&] {
         find<QDoubleSpinBox>(f, "edLeft")->setValue(40);
         find<QDoubleSpinBox>(f, "edTop")->setValue(35);
         find<QDoubleSpinBox>(f, "edBottom")->setValue(30);
       },
       nullptr},
      {"a header picture", [&] { find<QLineEdit>(f, "edHeaderFile")->setText(header); }, nullptr},
      {"landscape again", [&] { find<QRadioButton>(f, "rbLandscape")->click(); }, "preview_relaid_landscape"},
      {"an A5 sheet in portrait from the printer's set-up",
       [&] {
         d.setup = [](QPrinter& p) {
           p.setPageSize(QPageSize(QPageSize::A5));
           p.setPageOrientation(QPageLayout::Portrait);
           return true;
         };
         find<QPushButton>(f, "btnSetup")->click();
       },
       "preview_relaid_a5"},
      {"minimal margins", [&] { find<QPushButton>(f, "btnMinimalMargins")->click(); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    find<QPushButton>(f, "btnFirst")->click();
    c.change();
    EXPECT_EQ(ChartsOffTheirRoom(f, 0), "");
    if (c.picture) test::saveSnapshot(f, "print", c.picture);
    find<QPushButton>(f, "btnNext")->click();
    EXPECT_EQ(ChartsOffTheirRoom(f, 1), "");
  }
  EXPECT_NEAR(f.PP().PageRect.Width(), 420.0 / 72 * 600, 2);  // A5 portrait (420 pt) at 600 dpi
  // Printed from the first page after a change made on it: the second page
  // prints laid out for that paper too.
  find<QPushButton>(f, "btnFirst")->click();
  find<QRadioButton>(f, "rbLandscape")->click();
  d.pdfFile = QString::fromStdString(dir.str("relaid.pdf"));
  ASSERT_TRUE(f.PrintPages());
  EXPECT_EQ(ChartsOffTheirRoom(f, 1), "");
  EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('\n').toStdString();
}

struct PdfText {
  std::string info, text;
};

PdfText printToPdf(TTunerSource source, const std::string& name, bool pictures) {
  Dialog d;
  TPrintPreviewForm1& f = *d;
  FakeView v1(&f, "Signal Graphs", "Frequency [MHz]");
  FakeView v2(&f, "FFT Spectrum", "Baseband [kHz]");
  test::TempDir dir;
  d.pdfFile = QString::fromStdString(dir.str(name + ".pdf"));
  f.findChild<QRadioButton*>("rbPortrait")->click();  // the command goes back to landscape
  const TPrintInfo info{"14.12.2026 17:05:00", source, 9850, ifbw200, dmph75};
  bool printed = false;
  RunPrintCommand(f, info, {&v1, &v2}, [&](TPrintPreviewForm1& dlg) { printed = dlg.PrintPages(); });
  EXPECT_TRUE(printed);
  EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('\n').toStdString();
  const std::string file = d.pdfFile.toStdString();
  PdfText out{run("pdfinfo '" + file + "' 2>&1"), run("pdftotext -layout '" + file + "' - 2>&1")};
  if (pictures && haveTool("pdftoppm")) {
    const std::string prefix = (test::snapshotDir("print") / name).string();
    run("pdftoppm -r 60 -png '" + file + "' '" + prefix + "'");
  }
  return out;
}

TEST(PrintCommand, TwoViewsIntoAPdfFile) {
  if (!haveTool("pdfinfo") || !haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  const PdfText pdf = printToPdf(TTunerSource::tsrcAntenna, "pdf_antenna", true);
  EXPECT_NE(pdf.info.find("Pages:           2"), std::string::npos) << pdf.info;
  EXPECT_NE(pdf.info.find("842 x 595 pts (A4)"), std::string::npos) << pdf.info;
  EXPECT_NE(pdf.info.find("Zentrik 2 - 14.12.2026 17:05:00\n"), std::string::npos) << pdf.info;
  EXPECT_LT(pdf.info.find("Title:"), pdf.info.find("Zentrik 2 - "));
  for (const char* s : {"Page 1/2", "Page 2/2", "Date:", "14.12.2026 17:05:00", "Input:", "Antenna",
                        "Freq:", "98.50 MHz", "IF Bandwidth:", "200 kHz", "Deemphasis:", "75 \xC2\xB5s",
                        "Signal Graphs", "FFT Spectrum", "Frequency [MHz]", "Baseband [kHz]", "Level [dBuV]"})
    EXPECT_NE(pdf.text.find(s), std::string::npos) << s << "\n" << pdf.text;
  // Each view's page holds its own title and chart.
  EXPECT_LT(pdf.text.find("Frequency [MHz]"), pdf.text.find("FFT Spectrum"));
}

TEST(PrintCommand, MpxInputHasNoTuning) {
  if (!haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  const PdfText pdf = printToPdf(TTunerSource::tsrcMPX, "pdf_mpx", false);
  EXPECT_NE(pdf.text.find("MPX"), std::string::npos) << pdf.text;
  EXPECT_NE(pdf.text.find("Deemphasis:"), std::string::npos) << pdf.text;
  EXPECT_EQ(pdf.text.find("Freq:"), std::string::npos) << pdf.text;
  EXPECT_EQ(pdf.text.find("IF Bandwidth:"), std::string::npos) << pdf.text;
}

}  // namespace
}  // namespace zk
