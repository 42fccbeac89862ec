/*
 * Builds the print information from the settings and the last tuning. It keeps one print preview
 * dialog, created on first use, and runs the Print command on it.
 */
#include "app/print_service.h"

#include "data/settings/config_data.h"

namespace zk {

TPrintInfo PrintInfoFrom(const TConfigData& config, int32_t lastFreq10kHz, const QString& dateTime) {
  TPrintInfo info;
  info.DateTime = dateTime;
  info.Source = config.TUNER_Source;
  info.LastFreq = lastFreq10kHz;
  info.IFBandwidth = config.TUNER_IFBandwidth;
  info.Deemphasis = config.TUNER_Deemphasis;
  return info;
}

TPrintService::TPrintService(QWidget* owner, app::IMessageFormPresenter* messages, TPrintFormHooks hooks,
                             std::function<void(TPrintPreviewForm1&)> showModal)
    : owner_(owner), messages_(messages), hooks_(std::move(hooks)), showModal_(std::move(showModal)) {
  // Only an empty error hook is filled. The lambda reaches messages_ through this, so it relies on
  // the service being alive when the dialog reports an error.
  if (!hooks_.ShowError && messages_)
    hooks_.ShowError = [this](const QString& text) { messages_->ShowMessage("Print", text.toStdString()); };
}

TPrintService::~TPrintService() = default;

TPrintPreviewForm1* TPrintService::GetPPF() {
  // The dialog is created once, with the owner and hooks as they are at that moment. Later calls
  // return the same dialog.
  if (!ppf_) ppf_ = ui::makeFormPtr<TPrintPreviewForm1>(owner_, hooks_);
  return ppf_.get();
}

bool TPrintService::Print(const TPrintInfo& info, const std::vector<ui::TZK2SubFormBase*>& views) {
  return RunPrintCommand(*GetPPF(), info, views, showModal_);
}

}  // namespace zk
