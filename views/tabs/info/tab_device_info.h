#pragma once
// The device information tab: what the receiver reports about itself (mode,
// serial, processor id, the firmware of its boot loader and application
// slots, the calibration and user data records), the device name to store
// back, the mode buttons, and the firmware update group that uploads a
// ".bin" image while the receiver runs its boot loader. It listens to the
// connection itself: answers (packet type 5), states and system messages.
#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

#include "link/firmware_image.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/info/firmware_upload.h"
#include "views/tabs/info/info_rows.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zk {
class TConnAMessage;
namespace ui {
class IChooser;
}
}  // namespace zk

namespace zk::views {

class TtbDeviceInfo : public ui::TZK2SubForm, public ui::IConnListener, private IFirmwareUploadSink {
  Q_OBJECT
 public:
  explicit TtbDeviceInfo(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  ~TtbDeviceInfo() override;

  void SetListenerHandle(ListenerHandle) override {}

  // The tree: a header (parent ignored) or a line under parent, or under the
  // last header when parent is null; texts cut to 128 characters.
  QTreeWidgetItem* AddNode(const QString& key, const QString& value, bool header, QTreeWidgetItem* parent);
  // The first header with this key, or null.
  QTreeWidgetItem* FindHeader(const QString& key) const;

  // The connection's messages, as the event handler gets them.
  void OnFTDIPacket(const TConnAMessage& m);
  void OnFTDIStat(const TConnAMessage& m);
  void OnFTDISystem(const TConnAMessage& m);

  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  // --- the firmware update ---
  // Reads the file whole, checks it and logs the outcome.
  void LoadBin(const QString& fileName);
  // Checks the loaded image against the receiver's firmware: -1 unusable,
  // 0 same, 1 older, 2 newer; refreshes the file label and the Upload button.
  int CheckBin(std::string& msg);
  // Starts an upload; with confirm the user is asked before an older or the
  // same version and told when it is done.
  void UploadBin(bool confirm);
  // Ends the upload display; the group's controls stay off until the next
  // boot-loader broadcast.
  void EndUpload();
  void SaveUserData();

  const TFirmwareUploader& Uploader() const { return uploader_; }
  const TDeviceUserData& DevUserData() const { return devUserData_; }

  // The question before an upload (Yes, No or Cancel), the note when done,
  // and the file chooser; tests replace them.
  std::function<QMessageBox::StandardButton(const QString&)> OnAsk;
  std::function<void(const QString&)> OnInform;
  void SetChooser(ui::IChooser* chooser) { chooser_ = chooser; }

 protected:
  bool event(QEvent* e) override;

 private:
  // IFirmwareUploadSink
  void QueueCommand(const std::vector<uint8_t>& command) override;
  void Log(const std::string& text) override;
  void Debug(const std::string& text) override;

  void applyPlan(const TInfoAnswerPlan& plan);
  void showUploadEvent(TUploadEvent ev);
  void chooseFile();
  void setBootLoaderView(bool bootLoader);

  QTreeWidget* vtrInfo_ = nullptr;
  QTreeWidgetItem* app1Node_ = nullptr;
  QTreeWidgetItem* app2Node_ = nullptr;
  QLineEdit* edDeviceName_ = nullptr;
  QPushButton* btnSaveUserData_ = nullptr;
  QPushButton* btnReset_ = nullptr;
  QPushButton* btnFWUpdate_ = nullptr;
  QGroupBox* gbFW_ = nullptr;
  QPushButton* btnFileSelect_ = nullptr;
  QLabel* lbFWFile_ = nullptr;
  QPushButton* btnUploadBin_ = nullptr;
  QProgressBar* pgsUpload_ = nullptr;
  QLabel* lbPgs_ = nullptr;
  QPushButton* btnDoneFW_ = nullptr;

  ui::IChooser* chooser_;
  TFirmwareImage image_;
  TFirmwareUploader uploader_{*this};
  TDeviceUserData devUserData_{};
  bool suppressAnnounceUpload_ = false;
  bool bootLoaderShown_ = false;
};

}  // namespace zk::views
