#pragma once
// Base of the settings dialogs. An heir builds its pages on one page control
// (a QTabWidget, the first one among the dialog's direct children) in its
// constructor and sets the dialog's size to the pages' designed size; Init
// then puts a list of the page captions at the left and a row of buttons
// ("OK", "Default", "Cancel") at the bottom, keeps list and page control in
// step, and runs the heir's FormCreate.
//
// The protocol: PopulateSettings copies a settings record into the controls,
// CollectSettings copies the controls back, DefaultSettings puts the built-in
// defaults of one page into the controls. The record's type is the heir's
// (the template argument); the base only remembers which record it was
// handed. The dialog applies nothing: after OK the caller collects.
#include <QDialog>
#include <QString>
#include <vector>

#include "ui/frames/base_form.h"

class QListWidget;
class QPushButton;
class QTabWidget;

namespace zk::ui {

// The frame of every settings dialog, whatever its record.
class TSettingsDialogFrame : public TBaseForm<QDialog> {
 public:
  explicit TSettingsDialogFrame(QWidget* parent = nullptr);

  // Builds the frame around the heir's page control, then runs FormCreate.
  void Init() override;

  // The built-in defaults of the page with that index (-1: no page control).
  virtual void DefaultSettings(int pageIndex) = 0;
  // Makes the page active and selects its list entry.
  virtual void SetPage(int pageIndex);
  // Hides the page's tab and deletes its list entry, if it has one.
  virtual void HidePage(int pageIndex);

  // A button of the row, cap wide w and 25 px high; the first added stands
  // rightmost.
  QPushButton* AddButton(const QString& cap, int w);

  QTabWidget* PageControl() const { return Fpc; }
  QListWidget* PageList() const { return Flb; }
  QPushButton* OkButton() const { return btnO; }
  QPushButton* CancelButton() const { return btnC; }
  QPushButton* DefaultButton() const { return btnD; }

 protected:
  // The heir's own start, after the frame exists and the page list is filled.
  virtual void FormCreate() {}
  // Lays the button row out at the right edge.
  virtual void ArrangeButtons();
  // One entry per page whose tab is visible, in page order. An heir that
  // keeps a page out hides it before calling this.
  virtual void FillPageList();

 private:
  void PageListClick();
  void PageControlChange();
  void DefaultButtonClick();
  int EntryOf(const QWidget* page) const;

  QTabWidget* Fpc = nullptr;
  QListWidget* Flb = nullptr;
  QWidget* panel = nullptr;
  QWidget* panelBtn = nullptr;
  QPushButton *btnO = nullptr, *btnC = nullptr, *btnD = nullptr;
  std::vector<QPushButton*> FButtons;
};

// A settings dialog over one record type.
template <class TRecord>
class TCustomSettingsForm : public TSettingsDialogFrame {
 public:
  using TSettingsDialogFrame::TSettingsDialogFrame;

  // Heirs fill their controls from the record (and write them back) after
  // calling these.
  virtual void PopulateSettings(TRecord& config) { FLastPopulated = &config; }
  virtual void CollectSettings(TRecord& config) { FLastCollected = &config; }

  TRecord* LastPopulated() const { return FLastPopulated; }
  TRecord* LastCollected() const { return FLastCollected; }

 private:
  TRecord* FLastPopulated = nullptr;
  TRecord* FLastCollected = nullptr;
};

}  // namespace zk::ui
