// The main window's printing: one dialog for the whole run, reached by the
// views through the main-window interface, errors through the message form.
#include <gtest/gtest.h>

#include "app/core/shell_ports.h"
#include "app/print_service.h"
#include "data/settings/config_data.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "ui/frames/sub_form.h"
#include "ui/print/print_pages.h"

namespace zk {
namespace {

// Keeps each reported message as an id and text pair, in call order, so a test can check what the
// user would have been told and how often.
class Messages : public app::IMessageFormPresenter {
 public:
  void ShowMessage(const std::string& id, const std::string& text) override { shown.push_back({id, text}); }
  std::vector<std::pair<std::string, std::string>> shown;
};

// A fake main window that owns a real print service and sends GetPPF and Print to it. The preview
// dialog is counted instead of shown, and the printer list is the one given to the constructor.
class PrintingMainForm : public test::FakeMainForm {
 public:
  // printers_ is declared before service_, so it is initialised before the service is built. The
  // show callback only counts, so a test can assert how many runs reached the dialog.
  PrintingMainForm(app::IMessageFormPresenter* messages, QStringList printers)
      : printers_(std::move(printers)),
        service_(this, messages, hooks(), [this](TPrintPreviewForm1&) { ++shown; }) {
    // Starts from the default record, so PrintInfoFrom always has a complete configuration to
    // read.
    config = kDefaultConfigData;
  }
  TPrintPreviewForm1* GetPPF() override { return service_.GetPPF(); }
  TConfigData* GetAppConfig() override { return &config; }
  // The info comes from the config, the last frequency and a fixed date-time string, so the title
  // and the dates the views receive can be predicted. The view lookup maps only the MPX and graphs
  // slots to the two views and every other slot to null.
  void Print() override {
    service_.Print(PrintInfoFrom(config, GetLastFreq(), "14.12.2026 18:00"),
                   PrintViews([this](app::TViewSlot s) {
                     return s == app::TViewSlot::tbMPX      ? views.first
                            : s == app::TViewSlot::tbGraphs ? views.second
                                                            : nullptr;
                   }));
  }
  TConfigData config;
  std::pair<ui::TZK2SubFormBase*, ui::TZK2SubFormBase*> views{};  // MPX, graphs
  int shown = 0;

 private:
  // Only ListPrinters is set; the other hooks keep their defaults.
  TPrintFormHooks hooks() {
    TPrintFormHooks h;
    h.ListPrinters = [this] { return printers_; };
    return h;
  }
  QStringList printers_;
  TPrintService service_;
};

// A view that prints as the tabs do: through the main window's dialog.
class TitleView : public ui::TZK2SubForm {
 public:
  // Has no parent widget; DoPrint reaches the shared dialog through the main-window interface it
  // is given.
  TitleView(ui::ICustomZK2MainForm* mf, QString title)
      : ui::TZK2SubForm(nullptr, mf), title_(std::move(title)) {}
  // Adds one page with the title as component 0 and a copy of the info line as component 1, the
  // layout the test reads back, and records each date string it was given.
  void DoPrint(const QString& dt, TPPCTable* infoLine) override {
    TPreviewPage1* page = MainForm()->GetPPF()->AddPage();
    page->AddComp(std::make_unique<TPPCText>(title_));
    page->AddComp(std::make_unique<TPPCTable>())->Assign(*infoLine);
    dts.push_back(dt);
  }
  std::vector<QString> dts;

 private:
  QString title_;
};

TEST(PrintService, OneDialogForTheRunAndPagesInPrintOrder) {
  test::qtApp();
  Messages messages;
  // The only printer offered is the PDF printer, so the dialog finds a printer and this run
  // reports no message.
  PrintingMainForm mf(&messages, {QString::fromLatin1(kPdfPrinterName)});
  ui::ICustomZK2MainForm& intf = mf;
  TPrintPreviewForm1* ppf = intf.GetPPF();
  ASSERT_NE(ppf, nullptr);
  // Repeated calls return the same dialog, and that dialog is a child of the main window.
  EXPECT_EQ(intf.GetPPF(), ppf);
  EXPECT_EQ(ppf->parentWidget(), &mf);
  TitleView mpx(&mf, "MPX"), graphs(&mf, "Graphs");
  mf.views = {&mpx, &graphs};
  mf.lastFreq = 10170;
  mf.config.TUNER_IFBandwidth = ifbw100;
  intf.Print();
  EXPECT_EQ(mf.shown, 1);
  ASSERT_EQ(ppf->PageCount(), 2);
  // Graphs print before MPX.
  EXPECT_EQ(static_cast<TPPCText*>(ppf->GetPage(0)->GetComp(0))->Text, "Graphs");
  EXPECT_EQ(ppf->GetPage(1)->Notes().Text, "Page 2/2");
  EXPECT_EQ(ppf->PrintTitle(), "Zentrik 2 - 14.12.2026 18:00");
  EXPECT_EQ(mpx.dts, std::vector<QString>{"14.12.2026 18:00"});
  auto* table = static_cast<TPPCTable*>(ppf->GetPage(0)->GetComp(1));
  TppcTableRow* row = table->GetRow(0);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->Columns.size(), 10u);
  // A last frequency of 10170 prints as 101.70 MHz, and ifbw100 prints as 100 kHz.
  EXPECT_EQ(row->Columns[5].Text, "101.70 MHz");
  EXPECT_EQ(row->Columns[7].Text, "100 kHz");
  // In the info row, column 6 has a grey background and column 7 a white one.
  EXPECT_EQ(row->Columns[6].Background, 0xDDDDDDu);
  EXPECT_EQ(row->Columns[7].Background, 0xFFFFFFu);
  EXPECT_EQ(row->Columns[7].FontSize, 10);
  EXPECT_EQ(table->HCenter, ppchCenter);

  // The next run starts afresh in the same dialog.
  mf.config.TUNER_Source = TTunerSource::tsrcMPX;
  // Switching the source to MPX and leaving out the graphs view gives one page, and the info row
  // shrinks from 10 columns to 6.
  mf.views = {&mpx, nullptr};
  intf.Print();
  EXPECT_EQ(intf.GetPPF(), ppf);
  ASSERT_EQ(ppf->PageCount(), 1);
  EXPECT_EQ(ppf->GetPage(0)->Notes().Text, "Page 1/1");
  EXPECT_EQ(static_cast<TPPCTable*>(ppf->GetPage(0)->GetComp(1))->GetRow(0)->Columns.size(), 6u);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(PrintService, NoPrinterIsToldThroughTheMessageForm) {
  test::qtApp();
  Messages messages;
  // The printer list is empty here.
  PrintingMainForm mf(&messages, {});
  EXPECT_TRUE(messages.shown.empty());  // nothing until the dialog is first used
  // The first use of the dialog reports the missing printer once. After that the dialog has no
  // printer, and PrintPages fails and reports a second time.
  TPrintPreviewForm1* ppf = mf.GetPPF();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].first, "Print");
  EXPECT_EQ(messages.shown[0].second, "Install a Printer first!");
  EXPECT_EQ(ppf->Prn(), nullptr);
  EXPECT_FALSE(ppf->PrintPages());
  EXPECT_EQ(messages.shown.size(), 2u);
  // Both views are null, so Print adds no page and never calls the show callback.
  mf.Print();  // no views: no page, no dialog
  EXPECT_EQ(mf.shown, 0);
}

}  // namespace
}  // namespace zk
