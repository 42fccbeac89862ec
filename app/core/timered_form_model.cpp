/*
 * Holds the error window's state without widgets: DoShow and AddNotice both go through add, which
 * merges a line by its text id and rebuilds the label; BeginShow and BeginModal open the window,
 * TimerTick counts down once a second, and CloseWith records the result and empties the lines, so
 * the next add starts the caption and count-down afresh.
 */
#include "app/core/timered_form_model.h"

#include <algorithm>

#include "core/delphi_format.h"

namespace zk::app {

namespace {
std::string OkWith(int32_t seconds) { return DelphiFormat("OK [%d]", {int64_t{seconds}}); }
}  // namespace

void TTimeredFormModel::DoShow(const std::string& cap, int32_t secondsCountdown, int32_t textId,
                               const std::string& text) {
  add(cap, secondsCountdown, textId, text, true);
}

void TTimeredFormModel::AddNotice(const std::string& cap, int32_t secondsCountdown, int32_t textId,
                                  const std::string& text) {
  add(cap, secondsCountdown, textId, text, false);
}

bool TTimeredFormModel::OffersFirmwareUpdate() const {
  return std::any_of(messages_.begin(), messages_.end(), [](const TTmrMessage& m) { return m.Device; });
}

void TTimeredFormModel::add(const std::string& cap, int32_t secondsCountdown, int32_t textId,
                            const std::string& text, bool device) {
  // Only a hidden window takes the new caption and count-down; a shown one keeps its own.
  if (!visible_) {
    caption_ = cap;
    seconds_ = secondsCountdown;
    okCaption_ = OkWith(secondsCountdown);
    timer_ = true;
  }
  // A repeated id keeps its place in the list and only its text and kind change, so DoShow after
  // AddNotice with the same id turns that line into a device error.
  auto it =
      std::find_if(messages_.begin(), messages_.end(), [&](const TTmrMessage& m) { return m.ID == textId; });
  if (it == messages_.end()) it = messages_.insert(messages_.end(), TTmrMessage{{}, textId, device});
  it->Msg = text;
  it->Device = device;
  label_.clear();
  // The label is rebuilt from every line each time, e.g. lines "a" and "b" give "- a\r\n- b\r\n".
  for (const TTmrMessage& m : messages_) label_ += "- " + m.Msg + "\r\n";
}

bool TTimeredFormModel::BeginShow() {
  if (visible_) return false;
  visible_ = true;
  result_ = kModalNone;
  return true;
}

bool TTimeredFormModel::BeginModal() {
  if (modal_) return false;
  // Its result is ignored on purpose: a notice already shown stays shown and becomes the modal
  // wait.
  BeginShow();
  modal_ = true;
  return true;
}

void TTimeredFormModel::TimerTick() {
  if (!timer_) return;
  --seconds_;
  okCaption_ = OkWith(seconds_);
  // With 1 second left the tick shows "OK [0]" and closes with OK; a count-down started at 0 or
  // below closes on the first tick.
  if (seconds_ <= 0) CloseWith(kModalOK);
}

void TTimeredFormModel::Pause() {
  timer_ = false;
  okCaption_ = "OK";
}

void TTimeredFormModel::CloseWith(int32_t result) {
  result_ = result;
  visible_ = false;
  modal_ = false;
  Clear();
}

void TTimeredFormModel::Clear() {
  messages_.clear();
  label_.clear();
  timer_ = false;
  okCaption_ = "OK";
}

}  // namespace zk::app
