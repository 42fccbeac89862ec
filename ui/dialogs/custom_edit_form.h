#pragma once
// Base of the small modal dialogs that create, change or remove one item:
// an edit mode, a context handed in by the caller, an OK/Cancel strip along
// the bottom, and an error balloon that points at the control whose input
// was refused. An heir places its controls at fixed positions, sets the
// client size they need, and only then turns the OK/Cancel strip on, which
// adds the strip below them. OK closes the dialog only when CanCloseOK
// agrees.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace zk::ui {

class TBalloon;

enum class TFormEditMode : uint8_t { demNew = 0, demEdit = 1, demRemove = 2 };

class TCustomEditForm : public QDialog {
  Q_OBJECT
 public:
  // withButtons false leaves the OK/Cancel strip to the heir's constructor,
  // after its controls and client size are set.
  explicit TCustomEditForm(QWidget* owner = nullptr, bool withButtons = true);
  ~TCustomEditForm() override;

  TFormEditMode EditMode() const { return FEditMode; }
  virtual void SetEditMode(TFormEditMode mode);
  virtual void SetEditContext(int kind, void* value);
  virtual void* GetEditContext(int kind) const;

  // True adds the buttons in a strip below the client area (replacing any
  // there); false removes them and the strip.
  void SetOKCancel(bool on);

  void ShowBalloon(const QString& caption, const QString& message, QWidget* control);

  QPushButton* OkButton() const { return btnOk; }
  QPushButton* CancelButton() const { return btnCancel; }
  TBalloon* Balloon() const { return FBalloon; }
  QLabel* InfoLabel() const { return FInfoLabel; }

  // The client size; the dialog keeps it fixed.
  void SetClientSize(int w, int h);

  void done(int r) override;

 protected:
  // Asked when the dialog closes with OK; false keeps it open.
  virtual bool CanCloseOK() { return true; }
  // The balloon is a window of its own, which Qt leaves on the screen when
  // its dialog goes: it goes with the dialog.
  void hideEvent(QHideEvent* e) override;

 private:
  TBalloon* FBalloon = nullptr;
  QLabel* FInfoLabel = nullptr;
  TFormEditMode FEditMode = TFormEditMode::demNew;
  void* FEditContext = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace zk::ui
