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
// defaults of one page into the controls. The record is the heir's; the base
// only remembers the pointers. The dialog applies nothing: after OK the caller
// collects.
#include <QDialog>
#include <QString>
#include <vector>

#include "ui/frames/base_form.h"

class QListWidget;
class QPushButton;
class QTabWidget;

namespace zk::ui {

class TCustomSettingsForm : public TBaseForm<QDialog> {
 public:
  explicit TCustomSettingsForm(QWidget* parent = nullptr);

  // Builds the frame around the heir's page control, then runs FormCreate.
  void Init() override;

  virtual void PopulateSettings(void* config) { FLastPopulated = config; }
  virtual void CollectSettings(void* config) { FLastCollected = config; }
  // The built-in defaults of the page with that index (-1: no page control).
  virtual void DefaultSettings(int pageIndex) = 0;
  // Makes the page active and selects its list entry.
  virtual void SetPage(int pageIndex);
  // Hides the page's tab and deletes its list entry, if it has one.
  virtual void HidePage(int pageIndex);

  // A button of the row, cap wide w and 25 px high; the first added stands
  // rightmost.
  QPushButton* AddButton(const QString& cap, int w);

  void* LastPopulated() const { return FLastPopulated; }
  void* LastCollected() const { return FLastCollected; }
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
  void* FLastPopulated = nullptr;
  void* FLastCollected = nullptr;
  QWidget* panel = nullptr;
  QWidget* panelBtn = nullptr;
  QPushButton *btnO = nullptr, *btnC = nullptr, *btnD = nullptr;
  std::vector<QPushButton*> FButtons;
};

}  // namespace zk::ui
