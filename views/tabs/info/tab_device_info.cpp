/*
 * The device information tab widget. It builds the tree, the name edit, the mode buttons and the
 * firmware group, and it takes the connection's events itself through event(). Answer packets 129,
 * 131 and the upload end go to the uploader; every other answer goes through PlanInfoAnswer and
 * applyPlan into the tree. A disconnect state ends the upload, and command time-outs go to the
 * uploader. As the uploader's sink, the tab queues commands on the connection with an answer
 * expected, and writes texts to the main form's change log or to qDebug. The mode broadcasts in
 * AlertForm switch the firmware group and the application headers.
 */
#include "views/tabs/info/tab_device_info.h"

#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/datetime.h"
#include "link/conn_event_poster.h"
#include "link/consecutive_queue.h"
#include "link/receiver_connection.h"
#include "ui/dialogs/chooser.h"
#include "ui/qcolor.h"
#include "storage/db/db_records.h"

namespace zk::views {

namespace {

constexpr int kTextMax = static_cast<int>(kInfoTextMax);
const QColor kMenuColor(0xF0, 0xF0, 0xF0);

// QString::left counts UTF-16 units, so the cut is 128 units rather than 128 visible characters.
QString cut(const QString& s) { return s.left(kTextMax); }

}  // namespace

TtbDeviceInfo::TtbDeviceInfo(QWidget* parent, ui::ICustomZK2MainForm* mainForm)
    : TZK2SubForm(parent, mainForm), chooser_(&ui::DefaultChooser()) {
  setObjectName("tbDeviceInfo");
  setWindowTitle("Info");
  // UploadBin goes on only on Yes, so No and Cancel both abort the upload.
  OnAsk = [this](const QString& q) {
    return QMessageBox::question(this, windowTitle(), q,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  };
  OnInform = [this](const QString& t) { QMessageBox::information(this, windowTitle(), t); };

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  vtrInfo_ = new QTreeWidget(this);
  vtrInfo_->setObjectName("vtrInfo");
  vtrInfo_->setColumnCount(2);
  vtrInfo_->setHeaderLabels({"Property", "Value"});
  vtrInfo_->setRootIsDecorated(true);
  vtrInfo_->setUniformRowHeights(true);
  vtrInfo_->setWordWrap(false);
  vtrInfo_->setSelectionMode(QAbstractItemView::SingleSelection);
  vtrInfo_->header()->setStretchLastSection(true);
  vtrInfo_->setColumnWidth(0, 200);
  root->addWidget(vtrInfo_, 1);

  auto* side = new QVBoxLayout;
  root->addLayout(side);
  auto* name = new QLabel("Device Name", this);
  side->addWidget(name);
  edDeviceName_ = new QLineEdit(this);
  edDeviceName_->setObjectName("edDeviceName");
  edDeviceName_->setMaxLength(static_cast<int>(kDeviceNameMax));  // UTF-16 units, as the record holds
  edDeviceName_->setMinimumWidth(240);
  side->addWidget(edDeviceName_);
  btnSaveUserData_ = new QPushButton("Save", this);
  btnSaveUserData_->setObjectName("btnSaveUserData");
  connect(btnSaveUserData_, &QPushButton::clicked, this, [this] { SaveUserData(); });
  side->addWidget(btnSaveUserData_);
  side->addSpacing(12);
  btnReset_ = new QPushButton("Reboot Device", this);
  btnReset_->setObjectName("btnReset");
  connect(btnReset_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->ResetDevice();
  });
  side->addWidget(btnReset_);
  btnFWUpdate_ = new QPushButton("Firware Update", this);
  btnFWUpdate_->setObjectName("btnFWUpdate");
  connect(btnFWUpdate_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->SetStayInMode(1);
  });
  side->addWidget(btnFWUpdate_);

  gbFW_ = new QGroupBox("Firmware Update", this);
  gbFW_->setObjectName("gbFW");
  auto* g = new QGridLayout(gbFW_);
  btnFileSelect_ = new QPushButton("Choose File", gbFW_);
  btnFileSelect_->setObjectName("btnFileSelect");
  connect(btnFileSelect_, &QPushButton::clicked, this, [this] { chooseFile(); });
  g->addWidget(btnFileSelect_, 0, 0);
  lbFWFile_ = new QLabel(gbFW_);
  lbFWFile_->setObjectName("lbFWFile");
  g->addWidget(lbFWFile_, 0, 1);
  btnUploadBin_ = new QPushButton("Upload", gbFW_);
  btnUploadBin_->setObjectName("btnUploadBin");
  // Off until CheckBin accepts an image.
  btnUploadBin_->setEnabled(false);
  connect(btnUploadBin_, &QPushButton::clicked, this, [this] { UploadBin(true); });
  g->addWidget(btnUploadBin_, 1, 0);
  pgsUpload_ = new QProgressBar(gbFW_);
  pgsUpload_->setObjectName("pgsUpload");
  pgsUpload_->setTextVisible(false);
  // Shown only when the device opens the upload.
  pgsUpload_->hide();
  g->addWidget(pgsUpload_, 1, 1);
  lbPgs_ = new QLabel(gbFW_);
  lbPgs_->setObjectName("lbPgs");
  g->addWidget(lbPgs_, 2, 1);
  btnDoneFW_ = new QPushButton("Close", gbFW_);
  btnDoneFW_->setObjectName("btnDoneFW");
  connect(btnDoneFW_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->SetStayInMode(0);
  });
  g->addWidget(btnDoneFW_, 2, 0);
  g->setColumnStretch(1, 1);
  // Visible only in the boot-loader view.
  gbFW_->hide();
  side->addWidget(gbFW_);
  side->addStretch(1);
}

// Drops the unsent parts, so nothing is queued for a tab that is gone.
TtbDeviceInfo::~TtbDeviceInfo() { uploader_.End(); }

// --- tree --------------------------------------------------------------------------------------------

QTreeWidgetItem* TtbDeviceInfo::AddNode(const QString& key, const QString& value, bool header,
                                        QTreeWidgetItem* parent) {
  // A header ignores parent: it is always appended at top level, bold, with a grey background in
  // both columns.
  if (header) {
    auto* item = new QTreeWidgetItem(vtrInfo_, {cut(key), QString()});
    QFont f = vtrInfo_->font();
    f.setBold(true);
    for (int c = 0; c < 2; ++c) {
      item->setFont(c, f);
      item->setBackground(c, kMenuColor);
    }
    return item;
  }
  // With no parent, the line goes under the last header. In an empty tree there is no header, so
  // nothing is added and null comes back.
  if (!parent)
    parent =
        vtrInfo_->topLevelItemCount() ? vtrInfo_->topLevelItem(vtrInfo_->topLevelItemCount() - 1) : nullptr;
  if (!parent) return nullptr;
  // An empty value is kept as one blank, so the line keeps its height.
  auto* item = new QTreeWidgetItem(parent, {cut(key), value.isEmpty() ? QString(" ") : cut(value)});
  item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
  item->setTextAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
  parent->setExpanded(true);
  return item;
}

// Compares the shown text of column 0, so the first application header is not found under
// kInfoApp1Header while setBootLoaderView shows it as "Application".
QTreeWidgetItem* TtbDeviceInfo::FindHeader(const QString& key) const {
  for (int i = 0; i < vtrInfo_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = vtrInfo_->topLevelItem(i);
    if (it->text(0) == key) return it;
  }
  return nullptr;
}

void TtbDeviceInfo::applyPlan(const TInfoAnswerPlan& plan) {
  for (const std::string& line : plan.Log) Log(line);
  if (plan.ClearTree) {
    // clear() deletes the items, so the saved header pointers are reset; otherwise
    // setBootLoaderView would touch freed items.
    vtrInfo_->clear();
    app1Node_ = app2Node_ = nullptr;
  }
  // Deleting the item removes it from the tree; with no such header this deletes null and does
  // nothing.
  if (plan.DropUserData) delete FindHeader(kInfoUserDataHeader);
  // The read-back is queued after the old section is gone, so its answer adds the fresh section at
  // the end.
  if (plan.QueueReadUserData) QueueCommand({zk2op::ReadUserData});
  if (plan.UserData) devUserData_ = *plan.UserData;
  for (const TInfoSection& s : plan.Sections) {
    QTreeWidgetItem* h = AddNode(QString::fromStdString(s.Header), {}, true, nullptr);
    // The headers are remembered for setBootLoaderView, which renames the first one and hides the
    // second.
    if (s.Header == kInfoApp1Header) app1Node_ = h;
    if (s.Header == kInfoApp2Header) app2Node_ = h;
    for (const TInfoRow& r : s.Rows) {
      QTreeWidgetItem* it = AddNode(QString::fromStdString(r.Key), QString::fromStdString(r.Value), false, h);
      it->setForeground(0, ui::ToQColor(r.KeyColor));
      it->setForeground(1, ui::ToQColor(r.ValueColor));
    }
  }
  if (plan.DeviceName) edDeviceName_->setText(QString::fromStdU16String(*plan.DeviceName));
  // New application headers take the names of the mode last broadcast.
  if (plan.ClearTree) setBootLoaderView(bootLoaderShown_);
}

// --- messages ---------------------------------------------------------------------------------------

bool TtbDeviceInfo::event(QEvent* e) {
  // Every connection event is consumed here, even one without a record; other events go to the
  // base form.
  if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
    // The event releases its record whatever happens here.
    if (const TConnAMessage* m = ce->Record()) {
      switch (m->MsgType) {
        case TMessageType::mtPacket:
          OnFTDIPacket(*m);
          break;
        case TMessageType::mtStatus:
          OnFTDIStat(*m);
          break;
        case TMessageType::mtSystem:
          OnFTDISystem(*m);
          break;
        default:
          break;
      }
    }
    return true;
  }
  return TZK2SubForm::event(e);
}

void TtbDeviceInfo::OnFTDIPacket(const TConnAMessage& m) {
  // Only answer packets count, and only while the main form has a connection.
  if (!MainForm() || !MainForm()->GetFTDI() || m.SubID != zk2pt::Answer) return;
  const std::span<const uint8_t> payload = PacketPayload(m.Bytes());
  if (payload.empty()) return;
  std::string why;
  const auto a = DecodeAnswer(payload, &why);
  if (!a) {
    Debug("Device info tab: " + why);
    return;
  }
  // Upload answers never reach PlanInfoAnswer. Those with other opcodes change nothing there,
  // since it keeps only 0 to 3.
  if (a->Opcode == 129 || a->Opcode == 131 || a->Opcode == zk2op::UploadEnd) {
    showUploadEvent(uploader_.OnAnswer(a->Opcode, a->Status));
    return;
  }
  // Without a calibration record, a default-constructed one stands in; CalibrationSection reads it
  // only when calValid is 0.
  const TDeviceCalibration* cal = MainForm()->GetDevCalibration();
  applyPlan(PlanInfoAnswer(*a, MainForm()->GetCalibrationValid(), cal ? *cal : TDeviceCalibration{}));
}

void TtbDeviceInfo::OnFTDIStat(const TConnAMessage& m) {
  // The first data byte is the connection state; only a disconnect matters, and it ends any
  // upload.
  if (m.DataSize() == 0) return;
  if (static_cast<TConnAStatus>(m.Data()[0]) == TConnAStatus::stDisconnected) EndUpload();
}

void TtbDeviceInfo::OnFTDISystem(const TConnAMessage& m) {
  if (m.SubID != kSysCommandTimeout) return;
  // A frame whose opcode cannot be read is ignored.
  if (const auto op = CommandFrameOpcode(m.Bytes())) showUploadEvent(uploader_.OnCommandTimeout(*op));
}

// --- firmware upload ---------------------------------------------------------------------------------

void TtbDeviceInfo::showUploadEvent(TUploadEvent ev) {
  switch (ev) {
    case TUploadEvent::None:
      return;
    case TUploadEvent::Started:
      CAG().ProcessControl(this, false, false);
      CAG().Enable(pgsUpload_);
      CAG().UpdateControls();
      // At least 1, because with minimum and maximum both 0 a QProgressBar shows a busy indicator;
      // an image with no parts gives 0 of 1.
      pgsUpload_->setMaximum(std::max(uploader_.PartsTotal(), 1));
      pgsUpload_->setValue(0);
      pgsUpload_->show();
      // With no parts, the uploader is already inactive after Started, so the display ends at
      // once.
      if (!uploader_.Active()) EndUpload();
      return;
    case TUploadEvent::Progress:
      pgsUpload_->setValue(uploader_.PartsDone());
      return;
    case TUploadEvent::Finished:
      pgsUpload_->setValue(uploader_.PartsDone());
      EndUpload();
      // UploadBin(false) sets the flag, so an upload started without confirmation ends without the
      // note.
      if (!suppressAnnounceUpload_ && OnInform) OnInform("Done");
      if (MainForm()) MainForm()->SetStayInMode(0);
      return;
    case TUploadEvent::Failed:
      // EndUpload leaves lbPgs_ alone, so the failed step stays readable until the next upload
      // clears it.
      lbPgs_->setText(QString::fromStdString(uploader_.FailText()));
      EndUpload();
      return;
  }
}

void TtbDeviceInfo::EndUpload() {
  uploader_.End();
  pgsUpload_->hide();
  // Every child is disabled, including Choose File and Close, not only the upload controls.
  for (QWidget* w : gbFW_->findChildren<QWidget*>()) w->setEnabled(false);
}

void TtbDeviceInfo::LoadBin(const QString& fileName) {
  std::string why;
  // Only the file name is logged, not the whole path.
  const QString shown = QFileInfo(fileName).fileName();
  // A file that cannot be read only logs why; the earlier image's label and button state are left
  // as they were.
  if (!image_.Load(fileName.toStdString(), why)) {
    Log("Open File \"" + shown.toStdString() + "\" :" + why);
    return;
  }
  std::string msg;
  CheckBin(msg);
  Log("Open File \"" + shown.toStdString() + "\" :" + msg);
}

int TtbDeviceInfo::CheckBin(std::string& msg) {
  // The button and label are reset first, so a rejected image always leaves Upload off. Without a
  // main form the check runs against firmware 0.
  btnUploadBin_->setEnabled(false);
  lbFWFile_->clear();
  const auto v = image_.Check(MainForm() ? MainForm()->GetFW() : 0);
  msg = v.Message;
  if (v.Result < 0) {
    // No message is shown when nothing is loaded.
    if (!image_.Bytes().empty()) lbFWFile_->setText(QString::fromStdString(v.Message));
    return -1;
  }
  lbFWFile_->setText("File: " + QString::fromStdString(v.Message));
  btnUploadBin_->setEnabled(true);
  return v.Result;
}

void TtbDeviceInfo::UploadBin(bool confirm) {
  std::string msg;
  const int r = CheckBin(msg);
  // The flag is set before the early return below, so it always matches the latest call.
  suppressAnnounceUpload_ = !confirm;
  if (r < 0) {
    Log("Upload Firmware :" + msg);
    return;
  }
  // An empty question means no asking. With confirm but no OnAsk, a question aborts the upload:
  // with r = 1 (older), a non-empty question and an answer of No, nothing is sent.
  const std::string question = UploadQuestion(r);
  if (confirm && !question.empty() && (!OnAsk || OnAsk(QString::fromStdString(question)) != QMessageBox::Yes))
    return;
  // The group stays off while the upload runs; the Started event brings back only the progress
  // bar.
  for (QWidget* w : gbFW_->findChildren<QWidget*>()) w->setEnabled(false);
  lbPgs_->clear();
  uploader_.Start(image_);
}

void TtbDeviceInfo::chooseFile() {
  if (!chooser_) return;
  // A cancelled dialog yields no file and changes nothing.
  const auto file = chooser_->ChooseOpenFile(this, "Open", "BIN|*.bin");
  if (file) LoadBin(*file);
}

// --- commands and texts --------------------------------------------------------------------------------

void TtbDeviceInfo::SaveUserData() {
  const std::u16string name = edDeviceName_->text().toStdU16String();
  // The new record replaces devUserData_ at once, before the device confirms the store;
  // MakeUserData cuts the name to 127 units.
  devUserData_ = MakeUserData(name, NowLocal());
  // The command is the opcode byte followed by the whole record.
  std::vector<uint8_t> cmd{zk2op::WriteUserData};
  const std::vector<uint8_t> rec = devUserData_.ToBytes();
  cmd.insert(cmd.end(), rec.begin(), rec.end());
  QueueCommand(cmd);
}

void TtbDeviceInfo::QueueCommand(const std::vector<uint8_t>& command) {
  // With no main form or no connection, the command is dropped without a word.
  if (TFTDIConnA* c = MainForm() ? MainForm()->GetFTDI() : nullptr) c->AddCQCommand(command, kCQExpectAnswer);
}

void TtbDeviceInfo::Log(const std::string& text) {
  // Log lines become text entries in the main form's change register; without a main form they are
  // lost.
  if (MainForm()) MainForm()->RegisterChange(db::kChangeText, QString::fromStdString(text));
}

void TtbDeviceInfo::Debug(const std::string& text) { qDebug().noquote() << QString::fromStdString(text); }

// --- state broadcast ------------------------------------------------------------------------------------

void TtbDeviceInfo::setBootLoaderView(bool bootLoader) {
  // The mode is kept so that applyPlan can apply it again to headers rebuilt after a tree clear.
  bootLoaderShown_ = bootLoader;
  if (app1Node_) {
    // The application view shows one slot under a plain "Application" header and hides the second
    // slot.
    app1Node_->setText(0, bootLoader ? kInfoApp1Header : "Application");
  }
  if (app2Node_) app2Node_->setHidden(!bootLoader);
  gbFW_->setVisible(bootLoader);
  btnFWUpdate_->setVisible(!bootLoader);
}

void TtbDeviceInfo::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  // The base handler always gets passive as true, whatever the caller passed.
  TZK2SubFormBase::AlertForm(flags, resE, true);
  if (flags.contains(afgModeA)) setBootLoaderView(false);
  if (flags.contains(afgModeB)) {
    setBootLoaderView(true);
    CAG().EnableAll();
    CAG().Disable(btnReset_);
    std::string msg;
    // The image is checked again against the firmware the receiver now reports.
    CheckBin(msg);
    // A file checked again still has to be chosen again before it is sent.
    CAG().Disable(btnUploadBin_);
  }
  if (MainForm() && MainForm()->GetSchedulerOrReplay()) CAG().DisableAll();
  CAG().UpdateControls();
}

}  // namespace zk::views
