// The change log (list 6) through the one reused row, and the watermark log
// (list 12) from the pool's slots.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "app/core/rds_change_log.h"
#include "core/endian.h"
#include "data/rds/rds_text.h"
#include "shell_fakes.h"

namespace zk::app {
namespace {

using testing::ShellRig;

// Builds the bytes a text event is expected to be stored as: each UTF-16 code unit as two bytes,
// low byte first, so "Hi" gives 'H', 0, 'i', 0. No terminator is added, and an empty view gives an
// empty vector.
std::vector<uint8_t> Utf16Le(std::u16string_view s) {
  std::vector<uint8_t> b;
  for (char16_t c : s) {
    b.push_back(uint8_t(c & 0xFF));
    b.push_back(uint8_t(c >> 8));
  }
  return b;
}

// The three texts are a plain ASCII event, an empty one, and one whose two-byte UTF-8 sequence
// must be stored as the single UTF-16 unit U+00B5.
TEST(ChangeLog, TextEventsAreStoredAsUtf16) {
  ShellRig rig;
  rig.core->RegisterChange(kChangeText, "Program Started");
  rig.core->RegisterChange(kChangeText, "");
  rig.core->RegisterChange(kChangeText, "RSSI=20 dB\xC2\xB5V");
  ASSERT_EQ(rig.db.changes.size(), 3u);
  const auto& first = rig.db.changes[0];
  EXPECT_EQ(first.ID, 0);  // a new row
  // Text events are filed under change id 256 and stamped with the rig's wall clock.
  EXPECT_EQ(first.DCID, 256);
  EXPECT_EQ(first.DTC, rig.wallNow);
  EXPECT_EQ(first.Data, Utf16Le(u"Program Started"));
  // An empty text is stored as no bytes at all, not as a lone terminator.
  EXPECT_TRUE(rig.db.changes[1].Data.empty());
  EXPECT_EQ(rig.db.changes[2].Data, Utf16Le(u"RSSI=20 dB\u00B5V"));
  // changeTexts reads the stored rows back as UTF-8, so the round trip must return the three
  // strings exactly as they were passed in.
  EXPECT_EQ(rig.changeTexts(), (std::vector<std::string>{"Program Started", "", "RSSI=20 dB\xC2\xB5V"}));
}

// Five events go through the one reusable row, with sizes 4, 100, 2, a null pointer with size 4,
// and a negative size. The row object and its data buffer must stay put once the 100-byte event
// has grown the buffer.
TEST(ChangeLog, OneRowAndABufferThatOnlyGrows) {
  ShellRig rig;
  const db::TChangeRecord* row = &rig.core->ChangeRow();
  const uint8_t four[4] = {1, 2, 3, 4};
  std::vector<uint8_t> big(100, 0xAB);
  rig.core->RegisterChange(4098, four, 4);
  rig.core->RegisterChange(4099, big.data(), 100);
  // A size smaller than the buffer takes only that many bytes: the row holds {1, 2}.
  rig.core->RegisterChange(kChangeFrequency, four, 2);
  // No data but a size: that many zero bytes, never the previous event's bytes.
  rig.core->RegisterChange(kChangeFrequency, nullptr, 4);
  // A negative size is taken as no data: the fifth row's Data is checked empty below.
  rig.core->RegisterChange(kChangeFrequency, four, -5);

  // Every event refills the same row object rather than replacing it, so a reference taken before
  // the writes still points at it.
  EXPECT_EQ(&rig.core->ChangeRow(), row);
  ASSERT_EQ(rig.db.changes.size(), 5u);
  EXPECT_EQ(rig.db.changes[0].Data, std::vector<uint8_t>(four, four + 4));
  EXPECT_EQ(rig.db.changes[1].Data, big);
  EXPECT_EQ(rig.db.changes[2].Data, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(rig.db.changes[3].Data, std::vector<uint8_t>(4, 0));
  EXPECT_TRUE(rig.db.changes[4].Data.empty());
  // Once grown to 100 bytes, the buffer stays where it is.
  EXPECT_EQ(rig.db.changeBuffers[2], rig.db.changeBuffers[1]);
  EXPECT_EQ(rig.db.changeBuffers[3], rig.db.changeBuffers[1]);
  // The capacity stays at 100 or more after the smaller events, so later events reuse the buffer
  // without reallocating.
  EXPECT_GE(rig.core->ChangeRow().Data.capacity(), 100u);
}

// In replay mode RegisterChange writes nothing, for text and binary events alike, and the
// database's write entry is never called.
TEST(ChangeLog, NothingIsWrittenDuringAReplay) {
  ShellRig rig;
  rig.core->SetReplayMode(true);
  rig.core->RegisterChange(kChangeText, "Program Closed");
  rig.core->RegisterChange(4098, "x", 1);
  EXPECT_TRUE(rig.db.changes.empty());
  EXPECT_EQ(rig.db.writeCalls, 0);
}

// Three failed writes in a row show only one message, keyed DBWRITE_CHANGES and carrying the
// database's error text. One successful write ends that run, so the next failure shows a second
// message.
TEST(ChangeLog, AFailedWriteIsReportedOncePerRunOfFailures) {
  ShellRig rig;
  rig.db.failWrites = true;
  for (int i = 0; i < 3; ++i) rig.core->RegisterChange(kChangeText, "Device Connected");
  ASSERT_EQ(rig.messages.shown.size(), 1u);
  EXPECT_EQ(rig.messages.shown[0].first, "DBWRITE_CHANGES");
  EXPECT_NE(rig.messages.shown[0].second.find("disk full"), std::string::npos);
  // Failed writes leave no rows behind in the fake database.
  EXPECT_TRUE(rig.db.changes.empty());
  rig.db.failWrites = false;
  rig.core->RegisterChange(kChangeText, "ok");
  rig.db.failWrites = true;
  rig.core->RegisterChange(kChangeText, "again");
  EXPECT_EQ(rig.messages.shown.size(), 2u);
}

// --- watermark detections ---------------------------------------------------------------

std::vector<uint8_t> Result(int32_t type) {
  // Builds a full-size watermark result, all fields little-endian. The result type sits at 0, the
  // content id at 4, an 8-bit technology text at 264, a double time stamp at 520, a 64-bit
  // reference time at 528 and a 32-bit offset at 536. Every other byte stays zero.
  std::vector<uint8_t> r(kACRDResultSize, 0);
  writeLE<int32_t>(r.data(), type);
  std::memcpy(r.data() + 4, "ID-4711", 7);
  std::memcpy(r.data() + 264, "Tech \xE9", 6);  // 8-bit text
  writeLE<double>(r.data() + 520, 1234.5);
  writeLE<uint64_t>(r.data() + 528, 0x8000000000000123ull);
  writeLE<int32_t>(r.data() + 536, -17);
  return r;
}

// One row of the watermark table: the slot's kind and data and whether the pool still names the
// listener, then whether a row is expected and the fields it must hold.
struct AcrdCase {
  const char* name;
  bool listenerValid;
  int32_t kind;
  std::vector<uint8_t> data;
  bool row;
  int32_t messageId;
  const char* status;
  std::string cid;
  const char* tech;
  double ts;
};

// The RDS field rows of one station: a field is written when it first
// comes and when its value changes, not when the collector reports the same
// value again; a new station starts over.
TEST(RdsChangeLog, AFieldIsWrittenWhenItsValueChanges) {
  // Encodes a 32-bit value as four little-endian bytes, the payload form of the numeric fields.
  auto i32 = [](int32_t v) {
    std::vector<uint8_t> b(4);
    writeLE<int32_t>(b.data(), v);
    return b;
  };
  // The same text, as the record stands at two completions: its assembly
  // state (the last position, the run) differs, its characters do not.
  auto text = [](const char* t, uint8_t lastPosition) {
    rds::TRDSString r;
    rds::InitRDSString(r, 8, 2);
    std::memcpy(r.Str, t, 8);
    // Only the assembly fields differ between two calls with the same characters. "ZK MARK " at
    // positions 7 and 3 must therefore count as one value, since the log compares the characters.
    r.InsertPosition = lastPosition;
    r.ContinuityCounter = uint8_t(lastPosition + 1);
    r.CCT = 0;
    // The payload is the record's raw bytes, assembly state included.
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
  };
  struct Step {
    int32_t id;
    std::vector<uint8_t> payload;
    bool written;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // The default mask lets every field these cases use through. The "boxes not ticked" case uses
    // 0x2, which stops 4098 but still writes 4099.
    uint32_t masks = 0x7FF;
  };
  // Four little-endian 32-bit values in order. In the cases a step is written when a -1 becomes 0
  // or 1, or when a settled value changes. After a clear, a step back to -1 is not written, and
  // the log keeps its last settled bits, so the same bits settling again are not news either.
  auto di = [](std::array<int32_t, 4> bits) {
    std::vector<uint8_t> b(16);
    for (size_t i = 0; i < 4; ++i) writeLE<int32_t>(b.data() + 4 * i, bits[i]);
    return b;
  };
  // An empty payload is still news the first time, a repeat of it is not, and a list with content
  // ({20, 0}) is written again.
  const std::vector<uint8_t> noAFs;
  const Case cases[] = {
      {"reported again", {{4098, i32(0xD321), true}, {4098, i32(0xD321), false}, {4099, i32(1), true}}},
      {"back and forth", {{4101, i32(0), true}, {4101, i32(1), true}, {4101, i32(0), true}, {4101, i32(0), false}}},
      {"an empty list once", {{4112, noAFs, true}, {4112, noAFs, false}, {4112, {20, 0}, true}}},
      {"a text by its characters", {{4109, text("ZK MARK ", 7), true}, {4109, text("ZK MARK ", 3), false},
                                    {4109, text("ZK TEST ", 7), true}}},
      {"decoder information as its bits arrive",
       {{4103, di({-1, -1, -1, 1}), true}, {4103, di({-1, -1, 0, 1}), true}, {4103, di({0, 0, 0, 1}), true}}},
      {"decoder information again after a clear",
       {{4103, di({0, 0, 0, 1}), true}, {4103, di({-1, -1, -1, 1}), false}, {4103, di({0, 0, 0, 1}), false},
        {4103, di({-1, -1, -1, 0}), true}}},
      {"boxes not ticked", {{4098, i32(0xD321), false}, {4099, i32(1), true}}, 0x2},
      {"ids the log does not take", {{4097, i32(1), false}, {4105, text("ZK MARK ", 7), false}, {257, i32(1), false}}},
  };
  // Each case gets a fresh log, so no earlier case's values can make a later first step look like
  // a repeat.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRdsChangeLog log;
    for (const Step& s : c.steps) EXPECT_EQ(log.Take(s.id, s.payload, c.masks), s.written) << s.id;
  }

  // A new station: the same values are news again.
  TRdsChangeLog log;
  EXPECT_TRUE(log.Take(4098, i32(0xD321), 0x7FF));
  EXPECT_FALSE(log.Take(4098, i32(0xD321), 0x7FF));
  // NewStation forgets every remembered value, so the value just seen counts as news again.
  log.NewStation();
  EXPECT_TRUE(log.Take(4098, i32(0xD321), 0x7FF));
  // MaskOf gives each field id its mask bit. 4105 has none, which matches the case where it is
  // never written whatever the mask.
  EXPECT_EQ(TRdsChangeLog::MaskOf(4117), 256u);
  EXPECT_EQ(TRdsChangeLog::MaskOf(4105), 0u);
}

// Each case runs on its own rig with list-12 logging on (LOG_RDSRAW 2) and the tuner already moved
// to another frequency. A row's FREQ must therefore come from the slot (101500), not from the
// tuner.
TEST(WatermarkLog, RowsBySlotTable) {
  // The copy below overwrites bytes 4 through 263, up to where the technology text starts. The
  // content id then holds no zero in its field and must be cut at the field's end, 260 characters.
  std::vector<uint8_t> unterminated = Result(1);
  std::memset(unterminated.data() + 4, 'X', 260);  // the content id fills its field
  const std::string text = "decoder says hi";
  const std::vector<uint8_t> full = Result(1);
  // The first 543 bytes of a full result. The case expects a row with message id 0 and none of the
  // fields parsed.
  const std::vector<uint8_t> shortResult(full.begin(), full.begin() + 543);
  // From a named listener, a debug text makes no row, and any other kind still gives a row with
  // message 0. From an unnamed listener, texts become rows with MessageID -1 and their 8-bit bytes
  // converted to UTF-8, while other kinds give no row.
  const AcrdCase cases[] = {
      {"static id", true, 1, Result(1), true, 1, "StaticID Detected", "ID-4711", "Tech \xC3\xA9", 0},
      {"time stamp", true, 1, Result(2), true, 2, "TimeStamp Detected", "", "", 1234.5},
      {"not marked", true, 1, Result(3), true, 3, "Content not Marked", "", "Tech \xC3\xA9", 0},
      {"not identified", true, 1, Result(4), true, 4, "Content Marked but not Identified", "",
       "Tech \xC3\xA9", 0},
      {"unknown payload", true, 1, Result(5), true, 5, "Unknown Payload Type", "", "", 0},
      {"other result type", true, 1, Result(9), true, 9, "", "", "", 0},
      {"debug text", true, 4, {'a', 'b'}, false, 0, "", "", "", 0},
      {"other kind", true, 7, {1, 2, 3}, true, 0, "", "", "", 0},
      {"short result", true, 1, shortResult, true, 0, "", "", "", 0},
      // A listener the pool no longer names: its detections stay detections,
      // its texts become text rows, nothing else is logged.
      {"unknown listener, text", false, 4, std::vector<uint8_t>(text.begin(), text.end()), true, -1,
       "decoder says hi", "", "", 0},
      {"unknown listener, 8-bit text", false, 4, {'o', 'k', 0xE9}, true, -1, "ok\xC3\xA9", "", "", 0},
      {"unknown listener, detection", false, 1, Result(1), true, 1, "StaticID Detected", "ID-4711",
       "Tech \xC3\xA9", 0},
      {"unknown listener, time stamp", false, 1, Result(2), true, 2, "TimeStamp Detected", "", "", 1234.5},
      {"unknown listener, short result", false, 1, std::vector<uint8_t>(text.begin(), text.end()), false, 0, "",
       "", "", 0},
      {"unknown listener, other kind", false, 7, {1, 2, 3}, false, 0, "", "", "", 0},
      {"slot without data", true, 1, {}, false, 0, "", "", "", 0},
      {"slot with zero bytes", true, 1, {0}, true, 0, "", "", "", 0},
      {"unknown listener, zero bytes", false, 1, {0}, false, 0, "", "", "", 0},
      {"unknown listener, empty text", false, 4, {0}, true, -1, "", "", "", 0},
      {"field without terminator", true, 1, unterminated, true, 1, "StaticID Detected", std::string(260, 'X'),
       "Tech \xC3\xA9", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRig rig;
    rig.core->_AppConfig.LOG_RDSRAW = 2;
    // The tuner has moved on since the audio of the detection was received.
    rig.core->_AppConfig.TUNER_LastFreq = 9850;
    std::atomic<int32_t> busy{1};
    // A case's data of one zero byte stands for a slot with a buffer but a size of 0.
    const bool zeroBytes = c.data == std::vector<uint8_t>{0};
    // A slot without data gets an empty span. The one-zero-byte cases get a zero-length span over
    // a real buffer, and all other cases get the whole vector. With a named listener the first
    // gives no row but the second does.
    const std::span<const uint8_t> data = c.data.empty() ? std::span<const uint8_t>()
                                          : zeroBytes    ? std::span<const uint8_t>(c.data.data(), 0)
                                                         : std::span<const uint8_t>(c.data);
    // busy starts at 1, and OnACRD must set it to 0 on every path, whether or not a row is made.
    TACRDSlotRef slot{c.kind, data, &busy, 101500};
    rig.core->OnACRD(c.listenerValid, &slot);
    EXPECT_EQ(busy.load(), 0);
    if (!c.row) {
      EXPECT_TRUE(rig.views.acrd.empty());
      EXPECT_TRUE(rig.db.watermarks.empty());
      continue;
    }
    // A row reaches the views as two calls, tbWatermark first and smWatermark second, and reaches
    // the database as one record.
    ASSERT_EQ(rig.views.acrd.size(), 2u);
    EXPECT_EQ(rig.views.acrd[0].first, tbWatermark);
    EXPECT_EQ(rig.views.acrd[1].first, smWatermark);
    ASSERT_EQ(rig.db.watermarks.size(), 1u);
    const auto& r = rig.db.watermarks[0];
    // Each row is new (ID -1), with both its creation and modification stamps taken from the wall
    // clock.
    EXPECT_EQ(r.ID, -1);
    EXPECT_EQ(r.DTC, rig.wallNow);
    EXPECT_EQ(r.DTM, rig.wallNow);
    EXPECT_EQ(r.VID, 1);
    EXPECT_EQ(r.FREQ, 101500);
    EXPECT_EQ(r.MessageID, c.messageId);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.CID, c.cid);
    EXPECT_EQ(r.Tech, c.tech);
    EXPECT_EQ(r.TimeStamp, c.ts);
    // Only the time-stamp result (message 2) carries the reference time and offset read from bytes
    // 528 and 536. Every other row leaves both zero.
    if (c.messageId == 2) {
      EXPECT_EQ(r.RefTime, 0x8000000000000123ull);
      EXPECT_EQ(r.Offset, -17);
    } else {
      EXPECT_EQ(r.RefTime, 0u);
      EXPECT_EQ(r.Offset, 0);
    }
  }
}

// LOG_RDSRAW values 0 and 1 write no row, while 2 and 3 do, so the write needs the bit of value 2.
// Replay stops the write but not the two view calls.
TEST(WatermarkLog, ListTwelveOnlyWithItsLogBitAndNeverInReplay) {
  const struct {
    uint32_t logBits;
    bool replay;
    bool written;
  } cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {3, false, true}, {2, true, false}};
  for (const auto& c : cases) {
    ShellRig rig;
    rig.core->_AppConfig.LOG_RDSRAW = c.logBits;
    rig.core->_AppConfig.TUNER_Source = TTunerSource::tsrcMPX;
    rig.core->SetReplayMode(c.replay);
    const auto data = Result(1);
    std::atomic<int32_t> busy{1};
    TACRDSlotRef slot{kACRDEventResult, data, &busy, 1};
    rig.core->OnACRD(true, &slot);
    EXPECT_EQ(busy.load(), 0);
    EXPECT_EQ(rig.views.acrd.size(), 2u) << c.logBits;  // the views always see it
    EXPECT_EQ(rig.db.watermarks.size(), c.written ? 1u : 0u) << c.logBits << c.replay;
    if (c.written) {
      // With the slot frequency at 1 on the MPX input, the row's FREQ is that 1.
      EXPECT_EQ(rig.db.watermarks[0].FREQ, 1);  // the MPX input
    }
  }
}

// A slot frequency of 0 from an unnamed listener reaches neither the views nor the database, for a
// result and a debug text alike, yet the slot is still released.
TEST(WatermarkLog, AudioOfNoKnownFrequencyMakesNoRow) {
  // Received between a tune and its confirmation: it may be either station's.
  ShellRig rig;
  rig.core->_AppConfig.LOG_RDSRAW = 2;
  rig.core->_AppConfig.TUNER_LastFreq = 9850;
  for (const int32_t kind : {kACRDEventResult, kACRDEventDebugText}) {
    const auto data = Result(1);
    std::atomic<int32_t> busy{1};
    TACRDSlotRef slot{kind, data, &busy, 0};
    rig.core->OnACRD(false, &slot);
    EXPECT_EQ(busy.load(), 0);
  }
  EXPECT_TRUE(rig.views.acrd.empty());
  EXPECT_EQ(rig.db.writeCalls, 0);
}

// The rig's clock is made to throw while the row is built. The exception leaves OnACRD, yet busy
// is back at 0 and no view was called.
TEST(WatermarkLog, TheSlotIsReleasedOnceWhenBuildingTheRowFails) {
  ShellRig rig;
  rig.nowThrows = true;
  const auto data = Result(1);
  std::atomic<int32_t> busy{1};
  TACRDSlotRef slot{kACRDEventResult, data, &busy, 98500};
  EXPECT_THROW(rig.core->OnACRD(true, &slot), std::runtime_error);
  EXPECT_EQ(busy.load(), 0);
  EXPECT_TRUE(rig.views.acrd.empty());

  // No slot: nothing at all.
  rig.nowThrows = false;
  // A null slot is accepted and ignored.
  rig.core->OnACRD(true, nullptr);
  EXPECT_TRUE(rig.views.acrd.empty());
  EXPECT_EQ(rig.db.writeCalls, 0);
}

}  // namespace
}  // namespace zk::app
