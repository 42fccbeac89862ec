#pragma once
// The auto-closing error window without its widgets: messages keyed by a text
// id (a repeated error replaces its own line), the count-down that closes the
// window, and the modal results the caller reads. The widget shows what this
// model says; tests drive it directly. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace zk::app {

// Modal results as the caller reads them.
inline constexpr int32_t kModalNone = 0;
inline constexpr int32_t kModalOK = 1;
inline constexpr int32_t kModalYes = 6;  // "Firmware Update"

class TTimeredFormModel {
 public:
  struct TTmrMessage {
    std::string Msg;
    int32_t ID = 0;
    // A device error, for which a firmware update may be the way out; the
    // shell's own notices (a file that could not be written) are not.
    bool Device = true;
  };

  // Adds or replaces the device error of TextID. A window that is already
  // shown keeps its caption and count-down.
  void DoShow(const std::string& cap, int32_t secondsCountdown, int32_t textId, const std::string& text);
  // The same for a notice of the shell's own, which offers no firmware update.
  void AddNotice(const std::string& cap, int32_t secondsCountdown, int32_t textId, const std::string& text);
  // Marks the window shown without anyone waiting for it (a notice); false
  // when it already was.
  bool BeginShow();
  // Starts the one modal wait: shows a hidden window, or makes a notice that
  // is already shown the wait, so its closing answers the caller; false when
  // a modal wait already runs (no second modal loop).
  bool BeginModal();
  // One second of the count-down; at 0 the window closes with OK.
  void TimerTick();
  void Pause();
  void PressOK() { CloseWith(kModalOK); }
  void PressFirmwareUpdate() { CloseWith(kModalYes); }
  // Closing clears the messages, so the next DoShow starts a fresh window.
  void CloseWith(int32_t result);

  bool Visible() const { return visible_; }
  bool Modal() const { return modal_; }
  bool TimerEnabled() const { return timer_; }
  int32_t SecondsCountdown() const { return seconds_; }
  int32_t ModalResult() const { return result_; }
  const std::string& Caption() const { return caption_; }
  const std::string& Label() const { return label_; }
  const std::string& OkCaption() const { return okCaption_; }
  const std::vector<TTmrMessage>& Messages() const { return messages_; }
  // "Firmware Update" is offered only while a device error is among the lines.
  bool OffersFirmwareUpdate() const;

 private:
  void add(const std::string& cap, int32_t secondsCountdown, int32_t textId, const std::string& text,
           bool device);
  void Clear();

  std::vector<TTmrMessage> messages_;
  std::string caption_ = "Error";
  std::string label_;
  std::string okCaption_ = "OK";
  int32_t seconds_ = 0;
  int32_t result_ = kModalNone;
  bool visible_ = false;
  bool modal_ = false;
  bool timer_ = false;
};

}  // namespace zk::app
