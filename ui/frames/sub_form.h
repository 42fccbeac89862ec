#pragma once
// View frames: the base of every tab view (TZK2SubForm) and, through
// TZK2SubSMDIForm, of every mini window. The main window drives all views
// through these hooks without knowing their types: it hands them the
// main-window interface, broadcasts state changes as alert flags, forwards
// band-scan and FFT command progress and asks them to print. The frames
// unpack the DSP buffers the connection posts and pass each requested buffer
// to the view, and switch all of the view's controls as one group.
//
// Views override the three-argument AlertForm; a view that also calls the
// one-argument form brings it in with `using TZK2SubFormBase::AlertForm;`.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/alert_flags.h"
#include "dsp/data_buffer.h"
#include "ui/frames/control_aggregator.h"
#include "ui/frames/form_life.h"
#include "ui/frames/main_form_intf.h"

namespace zk {

class TConnAMessage;
class TPPCTable;

namespace ui {

enum TDataOption : uint8_t { sfoIgnoreData, sfoDoNotVisualize, sfoLimitedVisualize };

struct TZK2SubFormOption {
  int32_t Target = 0;  // what the option applies to
  TDataOption Option = sfoIgnoreData;
  int32_t Value = 0;
};
using PZK2SubFormOption = TZK2SubFormOption*;

// The redraw budget of a view: a shown view redraws at most this often, a
// hidden one hardly at all.
inline constexpr int32_t kVisibleMinVisualTimeMs = 100;
inline constexpr int32_t kHiddenMinVisualTimeMs = 5000;

// What the two frame classes share; not a QObject, so that the mini window
// frame can add it to its own widget base.
class TZK2SubFormBase : public TFormLife {
 public:
  // self: the frame's widget. A frame given no main window takes the first
  // ancestor of self that implements the interface, if any.
  TZK2SubFormBase(QWidget* self, ICustomZK2MainForm* mainForm);
  ~TZK2SubFormBase() override;

  ICustomZK2MainForm* MainForm() const { return mainForm_; }
  virtual void SetMainForm(ICustomZK2MainForm* value) { mainForm_ = value; }
  bool MayUpdateVisuals() { return GetMayUpdateVisuals(); }
  int32_t MinVisualTime() { return GetMinVisualTime(); }

  virtual bool GetMayUpdateVisuals() { return true; }
  // 100 ms while the frame is shown on screen (it and all its ancestors), else 5000.
  virtual int32_t GetMinVisualTime();
  // One requested sample buffer; its Data points at samples inside the
  // posted message, valid only during the call.
  virtual void AddDSPData(const TDataBuffer& adb) {}
  // One requested statistics header; Data is null.
  virtual void AddDSPStatData(const TDataBuffer& adb) {}
  virtual void CheckFFTCommand(const TFFTInnerCommand& cmd) {}
  virtual void CheckBSCommand(const TBandScanInnerCommand& cmd) {}
  virtual void DoPrint(const QString& dt, TPPCTable* infoLine) {}
  // Base alert handling: refiles every control by its own state, enables or
  // disables them all as the flags ask (resE), and applies that unless
  // passive. A view that exempts controls calls it passive, adjusts CAG()
  // and then calls CAG().UpdateControls() itself.
  virtual void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive);
  void AlertForm(TAlertFlagSet flags) {
    int32_t scratch = 0;
    AlertForm(flags, scratch, false);
  }
  // The aggregator's report for entries that are not plain controls.
  virtual void OnUnknownObject(QObject* sender, bool enabled) {}

  TControlAggregator& CAG() { return cag_; }

  // Finds the option of this target and kind, or appends one; sets its value.
  TZK2SubFormOption* AddOption(int32_t target, TDataOption opt, int32_t value);
  TZK2SubFormOption* GetOption(int32_t target, TDataOption opt) const;
  size_t OptionCount() const { return options_.size(); }

  // Unpack a posted DSP message (custom sub-id 1: headers with samples; 2:
  // headers only) and hand each buffer of the requested set to AddDSPData or
  // AddDSPStatData, in stream order. Nothing is copied, kept or released: the
  // caller releases the record after the call. A malformed stream delivers
  // nothing and is reported once per view.
  void DispatchDSPData(const TConnAMessage* msg, const TDestBufferSet& requested);
  void DispatchDSPStatData(const TConnAMessage* msg, const TDestBufferSet& requested);
  // Malformed streams seen so far.
  int BadStreams() const { return badStreams_; }

  QWidget* frameWidget() const { return self_; }

 private:
  void dispatch(const TConnAMessage* msg, const TDestBufferSet& requested, int32_t subId);

  QWidget* self_;
  ICustomZK2MainForm* mainForm_;
  std::vector<std::unique_ptr<TZK2SubFormOption>> options_;
  TControlAggregator cag_;
  int badStreams_ = 0;
};

// A tab view.
class TZK2SubForm : public QWidget, public TZK2SubFormBase {
  Q_OBJECT
 public:
  explicit TZK2SubForm(QWidget* parent = nullptr, ICustomZK2MainForm* mainForm = nullptr);
};

}  // namespace ui
}  // namespace zk
