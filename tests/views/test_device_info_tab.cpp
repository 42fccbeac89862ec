// The device information tab: the rows of the receiver's answers, the
// firmware upload's state machine, and the tab against the simulated
// receiver (device name stored, an image from an outside writer uploaded,
// refused and timed-out uploads).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <limits>

#include "core/crc16.h"
#include "core/endian.h"
#include "link/zk2_commands.h"
#include "sim/device_model.h"
#include "support/fake_main_form.h"
#include "support/firmware_writer.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "tab_host.h"
#include "ui/control_walk.h"
#include "ui/dialogs/chooser.h"
#include "views/tabs/info/tab_device_info.h"

namespace zk::test {
namespace {

using views::TFirmwareUploader;
using views::TtbDeviceInfo;
using views::TUploadEvent;
using views::TUploadState;

// Fills an answer record with the first field fixed at 1, the op and status as given and the
// length taken from the data, so each test picks only the op, the status and the payload.
TZK2Answer answer(uint32_t op, uint32_t status, const Bytes& data) {
  return {1, op, status, static_cast<uint32_t>(data.size()), data};
}

// Serializes a user-data record carrying name and the fixed day number 45800.5; version overrides
// what MakeUserData set, and goodCrc false XORs 0x0101 into the stored CRC so the check fails
// while the payload stays untouched.
Bytes userDataBytes(int32_t version, const std::u16string& name, bool goodCrc = true) {
  TDeviceUserData d = views::MakeUserData(name, 45800.5);
  d.Version = version;
  if (!goodCrc) d.CRC ^= 0x0101;
  return d.ToBytes();
}

// Linear search by key that returns null when the section lacks it, so a test can assert that a
// row is absent, as with the unknown mode below.
const views::TInfoRow* findRow(const views::TInfoSection& s, const std::string& key) {
  for (const auto& r : s.Rows)
    if (r.Key == key) return &r;
  return nullptr;
}

// The colour a rejected calibration row is expected to carry; accepted rows are expected in
// clBlack.
constexpr TColor kRed = 0x0000FF;

// --- rows --------------------------------------------------------------------------------------

TEST(DeviceInfoTabRows, DeviceInformationInBootLoaderMode) {
  // Value-initialized, so every field the test does not set is zero in the serialized bytes.
  TZK2_ANS_INFO info{};
  info.Mode = 'B';
  std::memcpy(info.Serial, "SN42", 4);
  info.UID_HI = 0xAB;
  info.UID_LO = 0x12345678;
  std::memcpy(info.APP_FW1, "1.2.3", 5);
  info.Read_CRC1 = 0xbeef;
  const Bytes raw = info.ToBytes();
  const TDeviceCalibration cal{};
  const auto plan = views::PlanInfoAnswer(answer(0, 0, raw), 0, cal);
  EXPECT_TRUE(plan.ClearTree);
  ASSERT_EQ(plan.Sections.size(), 3u);
  EXPECT_EQ(plan.Sections[0].Header, "General");
  EXPECT_EQ(findRow(plan.Sections[0], "Current Mode")->Value, "Bootloader");
  // UID_HI is padded to eight hex digits ahead of UID_LO's eight: 0xAB gives "000000AB", then
  // "12345678".
  EXPECT_EQ(findRow(plan.Sections[0], "CPU UID")->Value, "000000AB12345678");
  EXPECT_EQ(plan.Sections[1].Header, "Application 1");
  EXPECT_EQ(findRow(plan.Sections[1], "FW")->Value, "1.2.3");
  EXPECT_EQ(findRow(plan.Sections[1], "Read CRC")->Value, "BEEF");
  EXPECT_EQ(plan.Sections[2].Header, "Application 2");
  ASSERT_EQ(plan.Log.size(), 1u);
  // The log line dumps each answer byte as two hex digits and a space. The prefix shows Mode 'B'
  // (42) followed by the serial "SN42", and 148 bytes give 444 characters after "Device Info: ".
  EXPECT_EQ(plan.Log[0].rfind("Device Info: 42 53 4E 34 32 ", 0), 0u) << plan.Log[0];
  EXPECT_EQ(plan.Log[0].size(), std::string("Device Info: ").size() + 148 * 3);

  // A mode the tab does not know gives no mode line; a short answer nothing but a log line.
  info.Mode = 'X';
  EXPECT_EQ(findRow(views::DeviceInfoSections(info)[0], "Current Mode"), nullptr);
  // 147 bytes is one short of the 148 the full record needs.
  const auto shortPlan = views::PlanInfoAnswer(answer(0, 0, Bytes(raw.begin(), raw.begin() + 147)), 0, cal);
  EXPECT_FALSE(shortPlan.ClearTree);
  EXPECT_TRUE(shortPlan.Sections.empty());
  EXPECT_EQ(shortPlan.Log.size(), 1u);
}

TEST(DeviceInfoTabRows, CalibrationByTheMainWindowsVerdict) {
  TDeviceCalibration cal{};
  // With verdict 0 and version -1 the section shrinks to the single fallback row.
  cal.Version = -1;
  cal.CRC = 0x1A2B;
  auto rows = views::CalibrationSection(0, cal).Rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Key, "Fallback to");
  EXPECT_EQ(rows[0].Value, "DEFAULT");
  EXPECT_EQ(rows[0].ValueColor, kRed);
  // With verdict 0 and a real version there are three rows: version, date and CRC. The day
  // number's .5 is the time of day, shown as 12:00.
  cal.Version = 2;
  cal.Cal.LastChange = 46000.5;  // 2025-12-09 12:00
  rows = views::CalibrationSection(0, cal).Rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Value, "09-12-2025 12:00");
  EXPECT_EQ(rows[2].Value, "1A2B");
  EXPECT_EQ(rows[2].ValueColor, clBlack);
  // Each nonzero verdict replaces all rows with one red row. For verdict 1 it reports the version
  // and for verdict 2 the CRC, with the stored CRC in hex appended.
  const std::tuple<int, const char*, const char*> bad[] = {{1, "Version", "Wrong Version"},
                                                           {2, "CRC", "Wrong CRC - 1A2B"}};
  for (auto [valid, key, value] : bad) {
    rows = views::CalibrationSection(valid, cal).Rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Key, key);
    EXPECT_EQ(rows[0].Value, value);
    EXPECT_EQ(rows[0].ValueColor, kRed);
  }
}

TEST(DeviceInfoTabRows, UserDataRecords) {
  const TDeviceCalibration cal{};
  const struct {
    const char* name;
    Bytes data;
    std::string key, value;
    bool setsName;
  } cases[] = {
      {"valid", userDataBytes(1, u"Bench 7"), "Version", "1", true},
      {"version 2", userDataBytes(2, u"Bench 7"), "Version", "Wrong Version", false},
      {"bad CRC", userDataBytes(1, u"Bench 7", false), "CRC", "Wrong CRC - ", false},
      {"271 bytes", Bytes(271, 0), "Not Available", "", false},
  };
  for (const auto& c : cases) {
    // Op 2 is the user-data answer. Each case gives one User Data section whose first row holds
    // the verdict, and only the valid record hands back a device name.
    const auto plan = views::PlanInfoAnswer(answer(2, 0, c.data), 0, cal);
    ASSERT_EQ(plan.Sections.size(), 1u) << c.name;
    EXPECT_EQ(plan.Sections[0].Header, "User Data");
    const auto& r = plan.Sections[0].Rows.front();
    EXPECT_EQ(r.Key, c.key) << c.name;
    // rfind with position 0 is a prefix test, so the bad-CRC case need not spell out the computed
    // CRC.
    EXPECT_EQ(r.Value.rfind(c.value, 0), 0u) << c.name << ": " << r.Value;
    EXPECT_EQ(r.ValueColor, clBlack) << c.name;
    EXPECT_EQ(plan.DeviceName.has_value(), c.setsName) << c.name;
    EXPECT_FALSE(plan.ClearTree);
  }
  EXPECT_EQ(*views::PlanInfoAnswer(answer(2, 0, userDataBytes(1, u"Bench 7")), 0, cal).DeviceName,
            u"Bench 7");
  // A date never set (0, the calendar's first day) or no number at all has no date to show.
  EXPECT_EQ(views::InfoDateText(0.0), "Not Set");
  // NaN is treated the same as 0.
  EXPECT_EQ(views::InfoDateText(std::numeric_limits<double>::quiet_NaN()), "Not Set");
  EXPECT_EQ(views::InfoDateText(46000.5), "09-12-2025 12:00");
}

TEST(DeviceInfoTabRows, StoredUserDataAndRefusals) {
  const TDeviceCalibration cal{};
  // Op 3 with status 0 acknowledges a store. The plan drops the shown user data and queues a fresh
  // read, which is what keeps a single User Data section in ShowsTheReceiverAndStoresItsName.
  const auto stored = views::PlanInfoAnswer(answer(3, 0, {}), 0, cal);
  EXPECT_TRUE(stored.DropUserData);
  EXPECT_TRUE(stored.QueueReadUserData);
  // A status other than 0 changes nothing; a refused store is logged once.
  for (uint32_t op : {0u, 1u, 2u, 3u}) {
    // Each op 0 to 3 is answered with status 2, and a valid record is attached so that only the
    // status can explain the empty plan.
    const auto p = views::PlanInfoAnswer(answer(op, 2, userDataBytes(1, u"x")), 0, cal);
    EXPECT_FALSE(p.ClearTree || p.DropUserData || p.QueueReadUserData || p.UserData || p.DeviceName) << op;
    EXPECT_TRUE(p.Sections.empty()) << op;
    EXPECT_EQ(p.Log.size(), op == 3 ? 1u : 0u) << op;
  }
  // An op the planner has no case for yields no sections.
  EXPECT_TRUE(views::PlanInfoAnswer(answer(0x11, 0, {}), 0, cal).Sections.empty());
}

TEST(DeviceInfoTabRows, StoredNameIsCutAndTerminated) {
  // 200 copies of a non-ASCII character, more than the 128-slot name field holds.
  const std::u16string longName(200, u'\u00e9');
  const TDeviceUserData d = views::MakeUserData(longName, 45000.25);
  EXPECT_EQ(d.Version, 1);
  EXPECT_TRUE(d.IsValid());
  // Slots 0 to 126 keep the characters and slot 127 always holds the terminator, so 127 characters
  // survive.
  EXPECT_EQ(d.UD.DeviceName[126], u'\u00e9');
  EXPECT_EQ(d.UD.DeviceName[127], u'\0');
  const Bytes wire = d.ToBytes();
  EXPECT_EQ(readLE<uint16_t>(wire.data() + 4), Crc16Ccitt(wire.data() + 8, 264));  // GENIBUS over UD
}

// --- the upload's state machine ------------------------------------------------------------------

struct RecordingSink : views::IFirmwareUploadSink {
  // Records every sink call in arrival order, so tests can check the last log line and count or
  // compare the queued commands.
  std::vector<Bytes> commands;
  std::vector<std::string> log, debug;
  void QueueCommand(const std::vector<uint8_t>& c) override { commands.push_back(c); }
  void Log(const std::string& t) override { log.push_back(t); }
  void Debug(const std::string& t) override { debug.push_back(t); }
};

// The body has three records, each 3 bytes of 0xEE followed by 2048, 2048 and 100 bytes filled
// with the record index. The 263-byte header has '1' at offset 0, the version at offset 5 and the
// body CRC little-endian at offset 261. The body follows the header.
TFirmwareImage threePartImage() {
  Bytes body;
  for (int r = 0; r < 3; ++r) {
    body.insert(body.end(), 3, 0xEE);
    body.insert(body.end(), r < 2 ? 2048 : 100, static_cast<uint8_t>(r));
  }
  Bytes b(263, 0);
  b[0] = '1';
  std::memcpy(b.data() + 5, "2.0.0", 5);
  writeLE<uint16_t>(b.data() + 261, FirmwareBodyCrc(body.data(), body.size()));
  b.insert(b.end(), body.begin(), body.end());
  TFirmwareImage img;
  img.Assign(b);
  return img;
}

TEST(FirmwareUploadMachine, WholeRunOnePartInFlight) {
  RecordingSink s;
  TFirmwareUploader u(s);
  u.Start(threePartImage());
  EXPECT_EQ(u.State(), TUploadState::Starting);
  // Start queues only the single-byte start command and logs the image's version.
  ASSERT_EQ(s.commands.size(), 1u);
  EXPECT_EQ(s.commands[0], Bytes{0x81});
  EXPECT_EQ(s.log.back(), "Start Upload Firmware :2.0.0");
  EXPECT_EQ(u.OnAnswer(131, 0), TUploadEvent::None);  // not before the start is acknowledged
  // An out-of-turn answer goes to the debug channel, not to the log.
  EXPECT_EQ(s.debug.size(), 1u);
  EXPECT_EQ(u.OnAnswer(129, 0), TUploadEvent::Started);
  EXPECT_EQ(u.PartsTotal(), 3);
  ASSERT_EQ(s.commands.size(), 2u);
  // The first part is queued only once the start is answered. 2049 is one byte more than the
  // record's 2048 data bytes.
  EXPECT_EQ(s.commands[1].size(), 2049u);
  EXPECT_EQ(u.OnAnswer(129, 0), TUploadEvent::None);  // a second start answer is out of turn
  // Each accepted part answer queues the next part. After two answers four commands exist, and the
  // last is 101 bytes, one more than the final record's 100.
  EXPECT_EQ(u.OnAnswer(131, 0), TUploadEvent::Progress);
  EXPECT_EQ(u.OnAnswer(131, 0), TUploadEvent::Progress);
  ASSERT_EQ(s.commands.size(), 4u);
  EXPECT_EQ(s.commands[3].size(), 101u);
  // The third answer finds no parts left, so the upload finishes without queuing anything, and the
  // count stays at 4.
  EXPECT_EQ(u.OnAnswer(131, 0), TUploadEvent::Finished);
  EXPECT_EQ(u.State(), TUploadState::Finished);
  EXPECT_EQ(u.PartsDone(), 3);
  EXPECT_EQ(s.log.back(), "FW Upload Finished");
  EXPECT_EQ(s.commands.size(), 4u);
}

TEST(FirmwareUploadMachine, RefusalsTimeOutsAndEnds) {
  struct Case {
    const char* name;
    std::function<TUploadEvent(TFirmwareUploader&)> run;
    TUploadEvent last;
    const char* failText;
    const char* logLine;
  };
  // Each case runs on a fresh uploader. A failure must set the fail text and the log line, leave
  // PartsLeft at 0, and make a late part answer queue nothing.
  const Case cases[] = {
      {"start refused", [](TFirmwareUploader& u) { return u.OnAnswer(129, 1); }, TUploadEvent::Failed,
       "Fail Upload Start", "Fail on FW Upload Start"},
      {"part refused",
       [](TFirmwareUploader& u) {
         u.OnAnswer(129, 0);
         return u.OnAnswer(131, 2);
       },
       TUploadEvent::Failed, "Fail Program", "Fail on FW Program"},
      {"start timed out", [](TFirmwareUploader& u) { return u.OnCommandTimeout(0x81); }, TUploadEvent::Failed,
       "Fail Upload Start", "Fail on FW Upload Start"},
      {"part timed out",
       [](TFirmwareUploader& u) {
         u.OnAnswer(129, 0);
         return u.OnCommandTimeout(0x83);
       },
       TUploadEvent::Failed, "Fail Program", "Fail on FW Program"},
      {"someone else's time-out",
       [](TFirmwareUploader& u) {
         // A timeout for a command the uploader never sent is ignored: no event, no fail text, and
         // the last log line is still the start line.
         u.OnAnswer(129, 0);
         return u.OnCommandTimeout(0x11);
       },
       TUploadEvent::None, "", "Start Upload Firmware :2.0.0"},
  };
  for (const Case& c : cases) {
    RecordingSink s;
    TFirmwareUploader u(s);
    u.Start(threePartImage());
    EXPECT_EQ(c.run(u), c.last) << c.name;
    EXPECT_EQ(u.FailText(), c.failText) << c.name;
    EXPECT_EQ(s.log.back(), c.logLine) << c.name;
    if (c.last == TUploadEvent::Failed) {
      const size_t sent = s.commands.size();
      EXPECT_EQ(u.PartsLeft(), 0) << c.name;
      EXPECT_EQ(u.OnAnswer(131, 0), TUploadEvent::None) << c.name;  // a late answer resumes nothing
      EXPECT_EQ(s.commands.size(), sent) << c.name;
    }
  }
}

TEST(FirmwareUploadMachine, DisconnectMidwayDropsTheRestAndAnEmptyBodyOpensAndCloses) {
  RecordingSink s;
  TFirmwareUploader u(s);
  u.Start(threePartImage());
  u.OnAnswer(129, 0);
  u.OnAnswer(131, 0);
  // End returns the machine to Idle, so the answer that follows neither advances it nor queues a
  // part.
  u.End();  // the connection dropped
  EXPECT_EQ(u.State(), TUploadState::Idle);
  const size_t sent = s.commands.size();
  EXPECT_EQ(u.OnAnswer(131, 0), TUploadEvent::None);
  EXPECT_EQ(s.commands.size(), sent);

  // A body that holds no record: [0x81], then [0x84] at once.
  RecordingSink e;
  TFirmwareUploader empty(e);
  TFirmwareImage img;
  // 263 header bytes plus a single zero body byte, too short to hold a record. The CRC covers that
  // one byte so the image is accepted.
  Bytes b(264, 0);
  b[0] = '1';
  writeLE<uint16_t>(b.data() + 261, FirmwareBodyCrc(b.data() + 263, 1));
  img.Assign(b);
  empty.Start(img);
  // The start answer yields Started, and 0x84 is queued at once with nothing in between, which
  // leaves the machine inactive.
  EXPECT_EQ(empty.OnAnswer(129, 0), TUploadEvent::Started);
  EXPECT_FALSE(empty.Active());
  ASSERT_EQ(e.commands.size(), 2u);
  EXPECT_EQ(e.commands[1], Bytes{0x84});
  // Verdict 1 asks about a downgrade and 0 about the same version. Any other value, such as 2,
  // gives no question, matching the newer image that is uploaded unasked in the device test.
  EXPECT_EQ(views::UploadQuestion(1), "Downgrade the Firmware?");
  EXPECT_EQ(views::UploadQuestion(0), "Upload same Firmware?");
  EXPECT_EQ(views::UploadQuestion(2), "");
}

// --- the tab's tree and its state broadcasts ---------------------------------------------------------

TEST(DeviceInfoTabFrame, NodesAndModeBroadcasts) {
  // The application object is created before any widget.
  QtAppFirst qt;
  FakeMainForm main;
  auto tab = ui::makeFormPtr<TtbDeviceInfo>(&main, &main);
  QTreeWidgetItem* general = tab->AddNode("General", "", true, nullptr);
  const QString longText(200, 'k');
  // With a null parent and the header flag off, the node goes under the most recently added
  // header.
  QTreeWidgetItem* line = tab->AddNode(longText, longText, false, nullptr);  // under the last header
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->parent(), general);
  // Both columns are cut from 200 to 128 characters.
  EXPECT_EQ(line->text(0).size(), 128);
  EXPECT_EQ(line->text(1).size(), 128);
  EXPECT_EQ(tab->AddNode("Serial", "", false, general)->text(1), " ");  // an empty value is one blank
  tab->AddNode("User Data", "", true, nullptr);
  EXPECT_EQ(tab->FindHeader("General"), general);
  EXPECT_EQ(tab->FindHeader("Calibration"), nullptr);

  // Reads each widget's own enabled flag through ui::OwnEnabled, looking the widget up by object
  // name.
  auto own = [&](const char* name) { return ui::OwnEnabled(tab->findChild<QWidget*>(name)); };
  // Boot-loader mode shows the firmware group and hides the update button. File select and save
  // stay on; reset and upload stay off.
  tab->AlertForm(TAlertFlagSet{afgGlobalDisable, afgModeB});
  EXPECT_FALSE(tab->findChild<QGroupBox*>("gbFW")->isHidden());
  EXPECT_TRUE(tab->findChild<QPushButton*>("btnFWUpdate")->isHidden());
  EXPECT_TRUE(own("btnFileSelect"));
  EXPECT_TRUE(own("btnSaveUserData"));
  EXPECT_FALSE(own("btnReset"));
  EXPECT_FALSE(own("btnUploadBin"));
  // While a campaign or a replay runs nothing is to be pressed.
  main.heldFlags = TAlertFlagSet{afgReplay};
  tab->AlertForm(TAlertFlagSet{afgModeB, afgReplay});
  EXPECT_FALSE(own("btnFileSelect"));
  EXPECT_FALSE(own("btnSaveUserData"));
  main.heldFlags = {};
  // Application mode hides the firmware group again, shows the update button and enables reset.
  tab->AlertForm(TAlertFlagSet{afgModeA});
  EXPECT_TRUE(tab->findChild<QGroupBox*>("gbFW")->isHidden());
  EXPECT_FALSE(tab->findChild<QPushButton*>("btnFWUpdate")->isHidden());
  EXPECT_TRUE(own("btnReset"));
}

// --- the tab against the simulated receiver -----------------------------------------------------------

class FirmwareFileChooser : public ui::IChooser {
 public:
  // An empty file acts like a cancelled dialog. Every filter passed is kept for the test to check.
  QString file;
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return std::nullopt; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString& filter) override {
    filters << filter;
    if (file.isEmpty()) return std::nullopt;
    return file;
  }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString&,
                                                     const QString&) override {
    return std::nullopt;
  }
  QStringList filters;
};

// The host with the system log the tab writes.
class InfoHost : public TabHost {
 public:
  std::vector<std::string> log;
  // Entries with id 256 are kept as log text and then forwarded, so the base host still handles
  // every change.
  void RegisterChange(int32_t id, const QString& data) override {
    if (id == 256) log.push_back(data.toStdString());
    TabHost::RegisterChange(id, data);
  }
  // Prefix match, so a test need not know the rest of a log line.
  bool Logged(const std::string& prefix) const {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

// Members are destroyed in reverse order, so tab goes before the host h and the chooser it points
// to. TearDown stops the host before either.
class DeviceInfoTabTest : public ::testing::Test, public QtAppFirst {
 protected:
  // The tab is hosted and shown before Start, so it is in place for the receiver's first answers.
  void SetUp() override {
    tab = ui::makeFormPtr<TtbDeviceInfo>(h.get(), h.get());
    tab->SetChooser(&chooser);
    // Each question is recorded and answered with answerAsk, which defaults to Yes.
    tab->OnAsk = [this](const QString& q) {
      journal.push_back("ask " + q.toStdString());
      return answerAsk;
    };
    tab->OnInform = [this](const QString& t) {
      // Records the host's stay-in-mode value at the moment of the message. The upload test uses
      // it to show that Done is reported while the receiver is still held in the boot loader.
      journal.push_back("inform " + t.toStdString() + " stay " + std::to_string(h->GetStayInMode()));
    };
    h->Host(app::tbDeviceInfo, tab.get());
    tab->resize(900, 560);
    tab->show();
    h->Start();
  }
  void TearDown() override { h->Stop(); }

  template <typename Pred>
  bool runUntil(Pred done, int64_t limitMs = 20000) {
    for (int64_t t = 0; t < limitMs && !done(); t += 50) h->RunFor(50);
    return done();
  }
  QTreeWidget* tree() { return tab->findChild<QTreeWidget*>("vtrInfo"); }
  QString value(const QString& header, const QString& key) {
    QTreeWidgetItem* hd = tab->FindHeader(header);
    for (int i = 0; hd && i < hd->childCount(); ++i)
      if (hd->child(i)->text(0) == key) return hd->child(i)->text(1);
    return {};
  }
  // Returns an empty string when the tree has no top-level item.
  QString lastHeader() {
    QTreeWidget* t = tree();
    return t->topLevelItemCount() ? t->topLevelItem(t->topLevelItemCount() - 1)->text(0).trimmed()
                                  : QString();
  }
  template <typename T>
  T* child(const char* name) {
    return tab->findChild<T*>(name);
  }
  void click(const char* name) { child<QPushButton>(name)->click(); }
  sim::DeviceModel& device() { return h->Chain().Device(); }
  // Resizes, shows and processes pending events so layout has settled before the snapshot is
  // taken.
  void snap(const char* name) {
    tab->resize(900, 560);
    tab->show();
    QCoreApplication::processEvents();
    saveSnapshot(*tab, "views", name);
  }
  // Into the boot loader by the tab's own button.
  void enterBootLoader() {
    ASSERT_TRUE(runUntil([&] { return h->GetAppReady(); }));
    ASSERT_FALSE(child<QPushButton>("btnFWUpdate")->isHidden());
    click("btnFWUpdate");
    ASSERT_TRUE(runUntil([&] { return device().Mode() == 'B' && !child<QGroupBox>("gbFW")->isHidden(); }));
    ASSERT_TRUE(runUntil([&] { return value("General", "Current Mode") == "Bootloader"; }));
  }
  void chooseImage(const std::string& version, size_t dataLen) {
    // The writer also leaves fw.bin.data beside the image, which the upload test later compares
    // with what the device received.
    ASSERT_TRUE(WriteFirmwareImage(dir.path(), "fw.bin", version, dataLen));
    chooser.file = QString::fromStdString(dir.str("fw.bin"));
    click("btnFileSelect");
  }

  TempDir dir;
  FirmwareFileChooser chooser;
  std::unique_ptr<InfoHost> h = std::make_unique<InfoHost>();
  ui::FormPtr<TtbDeviceInfo> tab;
  std::vector<std::string> journal;
  QMessageBox::StandardButton answerAsk = QMessageBox::Yes;
};

TEST_F(DeviceInfoTabTest, ShowsTheReceiverAndStoresItsName) {
  // Waits for both the ready flag and the User Data header, so the rows checked below have
  // arrived.
  ASSERT_TRUE(runUntil([&] { return h->GetAppReady() && tab->FindHeader("User Data"); }));
  EXPECT_EQ(value("General", "Current Mode"), "Application");
  EXPECT_EQ(value("General", "Serial"), "ZK2SIM01");
  EXPECT_EQ(value("General", "CPU UID"), "005700331A2B3C4D");
  EXPECT_EQ(value("Application", "FW"), "1.2.0");  // in application mode the first slot is "Application"
  EXPECT_TRUE(tab->FindHeader("Application 2")->isHidden());
  EXPECT_EQ(value("Calibration", "Version"), "2");
  EXPECT_EQ(child<QLineEdit>("edDeviceName")->text(), "Simulated receiver");
  // The receiver's record was never stored: it has no date.
  EXPECT_EQ(value("User Data", "Last Modified").toStdString(), "Not Set");
  EXPECT_TRUE(child<QGroupBox>("gbFW")->isHidden());
  snap("info_application");

  // A UTF-8 é checks that a non-ASCII name reaches the device's UTF-16 record intact.
  child<QLineEdit>("edDeviceName")->setText(QString::fromUtf8("Bench 7 \xc3\xa9"));
  const QString before = value("User Data", "Last Modified");
  click("btnSaveUserData");
  // Waits for a value that is both changed and non-empty, because between the drop and the re-read
  // the row may be missing and value returns empty.
  ASSERT_TRUE(runUntil([&] {
    return value("User Data", "Last Modified") != before && !value("User Data", "Last Modified").isEmpty();
  }));
  EXPECT_EQ(lastHeader(), "User Data");
  // Counts the top-level User Data headers, which must be exactly one after the store and re-read.
  int userSections = 0;
  for (int i = 0; i < tree()->topLevelItemCount(); ++i)
    userSections += tree()->topLevelItem(i)->text(0).trimmed() == "User Data";
  EXPECT_EQ(userSections, 1);
  // Parses the record the simulated device now holds; a failed parse stops the test before any
  // field is read.
  const auto ud = TDeviceUserData::FromBytes(device().UserDataRecord());
  ASSERT_TRUE(ud);
  EXPECT_TRUE(ud->IsValid());
  EXPECT_EQ(std::u16string(ud->UD.DeviceName), u"Bench 7 \u00e9");
}

TEST_F(DeviceInfoTabTest, UploadsAnOutsideImageAndTheDeviceComesBackWithIt) {
  enterBootLoader();
  EXPECT_TRUE(child<QPushButton>("btnFWUpdate")->isHidden());
  EXPECT_FALSE(tab->FindHeader("Application 2")->isHidden());
  EXPECT_FALSE(ui::OwnEnabled(child<QPushButton>("btnReset")));
  EXPECT_FALSE(ui::OwnEnabled(child<QPushButton>("btnUploadBin")));

  // An older image first: No and Cancel send nothing.
  chooseImage("1.1.0", 5000);
  EXPECT_EQ(chooser.filters, QStringList{"BIN|*.bin"});
  EXPECT_EQ(child<QLabel>("lbFWFile")->text(), "File: 1.1.0");
  EXPECT_TRUE(h->Logged("Open File \"fw.bin\" :1.1.0"));
  // Both a No and a Cancel answer must leave the uploader Idle and the device without an upload.
  for (auto a : {QMessageBox::No, QMessageBox::Cancel}) {
    answerAsk = a;
    click("btnUploadBin");
    h->RunFor(500);
    EXPECT_EQ(journal.back(), "ask Downgrade the Firmware?");
    EXPECT_EQ(tab->Uploader().State(), TUploadState::Idle);
    EXPECT_FALSE(device().UploadActive());
  }

  chooseImage("2.1.0 test", 100000);
  snap("info_bootloader_file");
  journal.clear();
  click("btnUploadBin");
  EXPECT_TRUE(journal.empty());  // a newer version is not asked about
  // Waits for 20 parts so the progress bar is captured mid-upload.
  ASSERT_TRUE(runUntil([&] { return tab->Uploader().PartsDone() >= 20; }));
  EXPECT_FALSE(child<QProgressBar>("pgsUpload")->isHidden());
  EXPECT_FALSE(ui::OwnEnabled(child<QPushButton>("btnDoneFW")));
  snap("info_uploading");
  ASSERT_TRUE(runUntil([&] { return tab->Uploader().State() == TUploadState::Finished; }));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "inform Done stay 1");  // before the receiver is told to leave the boot loader
  // The data the writer put in fw.bin.data must match byte for byte what the device stored.
  std::ifstream in(dir.str("fw.bin.data"), std::ios::binary);
  const Bytes data((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(device().UploadedImage(), data);
  EXPECT_TRUE(h->Logged("FW Upload Finished"));
  // The device comes back in application mode and reports the version from the uploaded image.
  ASSERT_TRUE(runUntil([&] { return h->GetAppReady() && value("Application", "FW") == "2.1.0 test"; }));
  EXPECT_EQ(device().Mode(), 'A');
  EXPECT_TRUE(child<QGroupBox>("gbFW")->isHidden());
}

TEST_F(DeviceInfoTabTest, RefusedPartEndsTheUpload) {
  enterBootLoader();
  chooseImage("2.0.0", 30000);
  click("btnUploadBin");
  // The device refuses the next part only after at least three parts have gone through.
  ASSERT_TRUE(runUntil([&] { return tab->Uploader().PartsDone() >= 3; }));
  device().FailNextAnswer(zk2op::UploadPart, sim::kStatusBadParameter);
  ASSERT_TRUE(runUntil([&] { return tab->Uploader().State() == TUploadState::Failed; }));
  EXPECT_EQ(child<QLabel>("lbPgs")->text(), "Fail Program");
  EXPECT_TRUE(h->Logged("Fail on FW Program"));
  EXPECT_TRUE(child<QProgressBar>("pgsUpload")->isHidden());
  // Size of the image programmed before the refusal, compared after another second of virtual
  // time.
  const size_t programmed = device().UploadedImage().size();
  h->RunFor(1000);
  EXPECT_EQ(device().UploadedImage().size(), programmed);  // nothing more was sent
  snap("info_fail_program");
}

TEST_F(DeviceInfoTabTest, TimedOutPartEndsTheUpload) {
  enterBootLoader();
  chooseImage("2.0.0", 30000);
  click("btnUploadBin");
  ASSERT_TRUE(runUntil([&] { return tab->Uploader().PartsDone() >= 2; }));
  // The device stays silent for 8 s so the outstanding part times out; the wait limit is raised to
  // 30 s to leave room for that.
  device().StallFor(8000);
  ASSERT_TRUE(runUntil([&] { return tab->Uploader().State() == TUploadState::Failed; }, 30000));
  EXPECT_EQ(tab->Uploader().FailText(), "Fail Program");
  EXPECT_TRUE(h->Logged("Fail on FW Program"));
  EXPECT_EQ(tab->Uploader().PartsLeft(), 0);
}

TEST_F(DeviceInfoTabTest, DisconnectMidwayEndsTheUploadForGood) {
  enterBootLoader();
  chooseImage("2.0.0", 30000);
  click("btnUploadBin");
  ASSERT_TRUE(runUntil([&] { return tab->Uploader().PartsDone() >= 2; }));
  // Drops the connection with an error status while parts are still outstanding.
  h->Chain().Conn().Disconnect(TConnAStatus::stError);
  ASSERT_TRUE(runUntil([&] { return !tab->Uploader().Active(); }));
  EXPECT_EQ(tab->Uploader().PartsLeft(), 0);
  EXPECT_TRUE(child<QProgressBar>("pgsUpload")->isHidden());
  // Once the device answers again nothing resumes sending.
  ASSERT_TRUE(runUntil([&] { return h->Chain().Shell().Mode() != 0; }));
  const size_t programmed = device().UploadedImage().size();
  h->RunFor(1000);
  EXPECT_EQ(device().UploadedImage().size(), programmed);
}

}  // namespace
}  // namespace zk::test
