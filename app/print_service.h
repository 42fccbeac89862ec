#pragma once
// What the main window keeps for printing: the one print preview dialog,
// made on first use and kept for the rest of the run, and its Print command.
// The main window answers GetPPF and Print through this:
//
//   TPrintPreviewForm1* GetPPF() override { return print_.GetPPF(); }
//   void Print() override {
//     print_.Print(PrintInfoFrom(*GetAppConfig(), GetLastFreq(), dateTimeText),
//                  PrintViews([this](TViewSlot s) { return frame(s); }));
//   }
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "app/core/shell_ports.h"
#include "app/print_command.h"
#include "ui/frames/form_life.h"
#include "ui/print/print_form.h"

class QWidget;

namespace zk {

struct TConfigData;

// The information table's values from the settings and the last tuning.
TPrintInfo PrintInfoFrom(const TConfigData& config, int32_t lastFreq10kHz, const QString& dateTime);

class TPrintService {
 public:
  // owner: the dialog's parent window. Errors of the dialog go to the
  // auto-closing message form (text id "Print"). hooks: tests replace the
  // printer list, the file questions and how the dialog is shown.
  TPrintService(QWidget* owner, app::IMessageFormPresenter* messages, TPrintFormHooks hooks = {},
                std::function<void(TPrintPreviewForm1&)> showModal = {});
  ~TPrintService();
  TPrintService(const TPrintService&) = delete;
  TPrintService& operator=(const TPrintService&) = delete;

  TPrintPreviewForm1* GetPPF();
  // Whether the dialog was shown (false: no view printed a page).
  bool Print(const TPrintInfo& info, const std::vector<ui::TZK2SubFormBase*>& views);

 private:
  QWidget* owner_;
  app::IMessageFormPresenter* messages_;
  TPrintFormHooks hooks_;
  std::function<void(TPrintPreviewForm1&)> showModal_;
  ui::FormPtr<TPrintPreviewForm1> ppf_;
};

}  // namespace zk
