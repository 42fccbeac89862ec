#pragma once
// The two views of the watermark detections: the tab and its mini window.
// Both list one row per detection log record and keep one page of rows.
#include "ui/frames/mini_window.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "watermark/gui/acrd_grid.h"

namespace zk::watermark {

class TtbWatermark : public ui::TZK2SubForm, public ui::IWatermarkSink {
  Q_OBJECT
 public:
  explicit TtbWatermark(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  void Init() override;

  void OnACRD(const db::TACRDLOGRecord& row) override;
  using TZK2SubFormBase::AlertForm;
  // The base behaviour only files the controls: the grid keeps its state.
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  TACRDGrid* Grid() const { return ngACRD_; }

 private:
  TACRDGrid* ngACRD_;
};

class TsmdimWatermark : public ui::TMiniWindow, public ui::IWatermarkSink {
  Q_OBJECT
 public:
  explicit TsmdimWatermark(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                           Clock& clock = systemClock());
  void Init() override;

  void OnACRD(const db::TACRDLOGRecord& row) override;

  TACRDGrid* Grid() const { return ngACRD_; }

 private:
  TACRDGrid* ngACRD_;
};

}  // namespace zk::watermark
