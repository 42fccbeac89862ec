/*
 * Feeds NMEA sentences and UBX frames into the GPS data collector and checks its parsed state and
 * the change records it publishes. Changes are read in publish order with ids(), which drains the
 * list, or with last(), which leaves it in place. The fixture builds the collector on a manual
 * clock and a fixed time source, and clears it before each test. Further tests cover the free
 * parsing and formatting functions and TGPSMessage field access. A final test decodes a sliced
 * receiver log down to its last fix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/endian.h"
#include "data/gps/gps_collector.h"
#include "gps_test_util.h"

using namespace zk;
using namespace zk::gpstest;

namespace {

class GpsCollector : public ::testing::Test {
 protected:
  ManualClock clock;
  TGPSDataCollector c{clock, [] { return 45000.5; }};
  void SetUp() override { c.Clear(); }

  void feed(const std::string& s) { c.AddData(s.data(), static_cast<int>(s.size()), 0, 0); }
  void feed(const std::vector<uint8_t>& b) { c.AddData(b.data(), static_cast<int>(b.size()), 0, 0); }
  // Ids published since the last call, in order.
  std::vector<int> ids() {
    std::vector<int> out;
    for (int i = 0; i < c.GetChangeCount(); ++i) out.push_back(c.GetChange(i)->GetID());
    c.ClearChanges();
    return out;
  }
  // Returns the last change with that id without clearing the list. The pointer refers to an entry
  // in the collector's list, so it is only used before ClearChanges runs.
  const IDataChange* last(int id) {
    const IDataChange* found = nullptr;
    for (int i = 0; i < c.GetChangeCount(); ++i)
      if (c.GetChange(i)->GetID() == id) found = c.GetChange(i).get();
    return found;
  }
};

TEST_F(GpsCollector, ClearGivesUnknownValues) {
  // After Clear, unknown values read as NaN, fix −1, mode 'X', a zero coordinate and no
  // satellites.
  EXPECT_TRUE(std::isnan(c.Altitude()));
  EXPECT_TRUE(std::isnan(c.HAccuracy()));
  EXPECT_EQ(c.Fix(), -1);
  EXPECT_EQ(c.Mode(), 'X');
  EXPECT_EQ(c.Lat().Coord(), 0u);
  EXPECT_TRUE(c.GetSats(false).empty());
}

TEST_F(GpsCollector, FirstFixPublishesInOrderAndARepeatOnlyTheSentence) {
  feed(kGGA);
  ASSERT_EQ(c.GetChangeCount(), 6);
  // The sentence change carries the body without '$' or the checksum.
  const IDataChange* sentence = last(gpsSentence);
  ASSERT_NE(sentence, nullptr);
  EXPECT_EQ(std::string(sentence->GetData(), sentence->GetData() + sentence->GetDataSize()),
            "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const IDataChange* sum = last(gpsAltitudeGeoid);
  ASSERT_NE(sum, nullptr);
  // The altitude and geoid change holds their sum, 545.4 + 46.9, as a little-endian double.
  EXPECT_DOUBLE_EQ(readLE<double>(sum->GetData()), 545.4 + 46.9);
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8202, 8203, 8195, 8199, 8196}));
  EXPECT_EQ(int(c.Lat().dd), 48);
  EXPECT_EQ(int(c.Lat().mm), 7);
  // 4807.038 is 48° and 7.038 minutes. 0.038 minutes is 2.28 s, stored as ss 2 and ms 2800.
  EXPECT_EQ(int(c.Lat().ss), 2);
  EXPECT_EQ(int(c.Lat().ms), 2800);
  EXPECT_EQ(int(c.Lon().dd), 11);
  EXPECT_EQ(int(c.Lon().mm), 31);
  EXPECT_EQ(int(c.Lon().dir), 'E');
  feed(kGGA);
  // Repeating the same fix publishes only the sentence change, because none of the values changed.
  EXPECT_EQ(ids(), (std::vector<int>{8194}));
}

TEST_F(GpsCollector, InvalidFixesChangeNothing) {
  // An RMC and GLL with status V, and a GGA with quality 0, are not taken as fixes. Each publishes
  // only its sentence change.
  feed(nmea("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
  feed(nmea("GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,"));
  feed(nmea("GPGLL,4916.45,N,12311.12,W,225444.00,V"));
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8194, 8194}));
}

TEST_F(GpsCollector, RmcGivesTimeDatePositionSpeedAndCourse) {
  feed("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
  // A six-character time is not hhmmss.ss: the time stays zero and is not published.
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8207, 8202, 8203, 8206, 8197}));
  // A two-digit year gets 2000 added, so 94 reads as 2094.
  EXPECT_EQ(int(c.UTCDateTime().dd), 23);
  EXPECT_EQ(int(c.UTCDateTime().mon), 3);
  EXPECT_EQ(int(c.UTCDateTime().yy), 2094);
  EXPECT_DOUBLE_EQ(c.Speed(), 22.4);
  EXPECT_DOUBLE_EQ(c.Course(), 84.4);
  // A fractional time is accepted, and the empty date field resets the day to 0.
  feed(nmea("GPRMC,123519.50,A,4807.038,N,01131.000,E,022.4,084.4,,003.1,W"));
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8208, 8207}));
  EXPECT_EQ(int(c.UTCDateTime().hh), 12);
  EXPECT_EQ(int(c.UTCDateTime().sss), 50);
  EXPECT_EQ(int(c.UTCDateTime().dd), 0);
}

TEST_F(GpsCollector, ZdaAndAnOverlongTimeField) {
  feed("$GPZDA,201530.00,04,07,2002,00,00*60\r\n");
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8208, 8207}));
  EXPECT_EQ(int(c.UTCDateTime().hh), 20);
  EXPECT_EQ(int(c.UTCDateTime().yy), 2002);
  feed(nmea("GPZDA,201530.000,04,07,02,00,00"));  // ten characters: 00:00:00.00
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8208}));
  EXPECT_EQ(int(c.UTCDateTime().hh), 0);
  EXPECT_EQ(int(c.UTCDateTime().yy), 2002);  // two-digit year gets 2000 added
}

TEST_F(GpsCollector, GsaAndGsvRunsPublishThePreviousRunOnce) {
  feed("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n");
  // One GSA fills fix, mode, the used list and the DOP changes.
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8198, 8204, 8205, 8201, 8209, 8210}));
  EXPECT_EQ(c.Fix(), 3);
  EXPECT_EQ(c.Mode(), 'A');
  EXPECT_EQ(c.GetUsedSats(), (std::vector<uint8_t>{4, 5, 9, 12, 24}));
  // Within one run, GSA sentences add to the used list, kept ascending. 301 becomes 45, its low
  // byte.
  feed(nmea("GPGSA,A,3,301,05,,,,,,,,,,,2.5,1.3,2.1"));
  feed(nmea("GPGSA,A,3,07,,,,,,,,,,,,2.5,1.3,2.1"));
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8194}));  // same run: no 8210
  EXPECT_EQ(c.GetUsedSats(), (std::vector<uint8_t>{4, 5, 7, 9, 12, 24, 45}));  // 301 kept as its low byte

  feed("$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n");
  const IDataChange* run = last(gpsSatsInView);
  ASSERT_NE(run, nullptr);
  // This change carries the satellites known before this GSV run: 7 records of 9 bytes each.
  EXPECT_EQ(run->GetDataSize(), 7 * 9);  // the satellites known before this run
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8211}));
  // The second GSV of the same run publishes only its sentence. It adds satellite 301, kept whole,
  // whose empty SNR reads −1.
  feed(nmea("GPGSV,2,2,08,301,10,100,,"));
  EXPECT_EQ(ids(), (std::vector<int>{8194}));
  const auto inView = c.GetSats(true);
  ASSERT_EQ(inView.size(), 5u);
  EXPECT_EQ(int(inView[0].Num), 1);
  EXPECT_EQ(int(inView[0].Elevation), 40);
  EXPECT_EQ(int(inView[0].Azimuth), 83);
  EXPECT_EQ(int(inView[0].SNR), 46);
  EXPECT_EQ(int(inView.back().Num), 301);  // GSV keeps the whole number
  EXPECT_EQ(int(inView.back().SNR), -1);
  // The next GSA starts a new run and reports the used ones of the last run.
  feed(nmea("GPGSA,A,3,01,,,,,,,,,,,,2.5,1.3,2.1"));
  const IDataChange* used = last(gpsUsedSats);
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(used->GetData(), used->GetData() + used->GetDataSize()),
            (std::vector<uint8_t>{4, 5, 7, 9, 12, 24, 45}));
  EXPECT_EQ(c.GetUsedSats(), (std::vector<uint8_t>{1}));
}

TEST_F(GpsCollector, UbloxPositionAccuracyAndTexts) {
  // PUBX,00 with navigation status G3 publishes a horizontal accuracy. The same sentence with NF
  // changes nothing beyond the sentence itself.
  feed(nmea("PUBX,00,081350.00,4717.113210,N,00833.915187,E,546.589,G3,2.1,2.0,0.007,77.52,0.007,,0.92,1.19,0.77,9,0,0"));
  EXPECT_EQ(ids(), (std::vector<int>{8194, 8200}));
  EXPECT_DOUBLE_EQ(c.HAccuracy(), 2.1);
  feed(nmea("PUBX,00,081350.00,4717.113210,N,00833.915187,E,546.589,NF,5.0,2.0,0.007,77.52,0.007,,0.92,1.19,0.77,9,0,0"));
  EXPECT_EQ(ids(), (std::vector<int>{8194}));
  feed(nmea("GPTXT,01,01,02,u-blox ag - www.u-blox.com"));
  const IDataChange* t = last(gpsText);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->GetData(), t->GetData() + t->GetDataSize()), "GPTXT,01,01,02,u-blox ag - www.u-blox.com");
  ids();
  // An unrecognised address publishes one change under an id of its own, not the sentence id.
  feed(nmea("_DEBUG,hello"));
  EXPECT_EQ(ids(), (std::vector<int>{8193}));
}

TEST_F(GpsCollector, UbxFramesByClassAndId) {
  // Five frames of different class and id publish only three changes, one each.
  feed(ubx(0x0A, 0x04, bytes("ROM CORE 1.00 (59842)")));
  feed(ubx(0x0A, 0x09, std::vector<uint8_t>(60, 1)));
  feed(ubx(0x06, 0x06, std::vector<uint8_t>(52, 2)));
  feed(ubx(0x01, 0x07, std::vector<uint8_t>(92, 3)));
  feed(ubx(0x05, 0x01, {0x06, 0x00}));
  EXPECT_EQ(ids(), (std::vector<int>{8393, 8394, 8395}));
}

TEST(GpsFunctions, CoordinatesAndTimes) {
  TGPSCoord c = ParseNMEALat("4807.038", "N");
  // 48 + 7.038 / 60 = 48.1173. Setting the direction to S negates it.
  EXPECT_NEAR(GPSCoordToDeg(c), 48.1173, 1e-6);
  c.dir = 'S';
  EXPECT_NEAR(GPSCoordToDeg(c), -48.1173, 1e-6);
  // A field without the fractional minutes parses as a zero coordinate.
  EXPECT_EQ(ParseNMEALat("4807", "N").Coord(), 0u);
  EXPECT_EQ(ParseNMEALon("01131", "E").Coord(), 0u);
  EXPECT_EQ(FormatGPSCoord(ParseNMEALat("4807.038", "N"), GPSCoordFormat(TGeoCoordNotation::gcnDegMinSec)),
            "48\xC2\xB0" "7'2\" N");
  EXPECT_EQ(FormatGPSCoord(ParseNMEALon("01131.000", "W"), GPSCoordFormat(TGeoCoordNotation::gcnDecDeg)),
            "11.516667\xC2\xB0 W");

  TUTCDateTime t = ParseNMEATime("235930.25");
  // A time parsed alone has no date, so the date fields format as question marks.
  EXPECT_EQ(FormatUTCDateTime(t, "%0:d %3:s %2:d"), "?? ??? ????");
  t.dd = 31;
  t.mon = 12;
  t.yy = 2026;
  const char* fmt = "%0:.2d %3:s %2:d %4:.2d:%5:.2d:%6:.2d.%7:.3d";
  EXPECT_EQ(FormatUTCDateTime(t, fmt), "31 Dec 2026 23:59:30.250");
  // The third argument shifts the time in minutes. +60 rolls the clock past midnight into the next
  // year, and −330 moves it back 5 h 30.
  EXPECT_EQ(FormatUTCDateTime(t, fmt, 60), "01 Jan 2027 00:59:30.250");
  EXPECT_EQ(FormatUTCDateTime(t, fmt, -330), "31 Dec 2026 18:29:30.250");
}

TEST(GpsMessage, FieldsAndChecksum) {
  TGPSMessage m;
  m.Load(std::string_view("GPGSA,A,3,04,,x"));
  EXPECT_EQ(m.Address(), "GPGSA");
  EXPECT_EQ(m.Talker(), "GP");
  EXPECT_EQ(m.MsgID(), "GSA");
  EXPECT_EQ(m.ID(), TGPSMessageID::gmtGSA);
  // Count excludes the address: A, 3, 04, the empty field and x make 5. An index past the end
  // reads as an empty string.
  EXPECT_EQ(m.Count(), 5);
  EXPECT_EQ(m.GetIField(2), 4);
  EXPECT_EQ(m.GetIField(4), 0);  // not a number
  EXPECT_EQ(m.GetField(9), "");
  EXPECT_DOUBLE_EQ(m.GetFField(1), 3.0);
  m.Load(std::string_view("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  EXPECT_EQ(m.CheckSum(), "47");
  // Re-joined fields follow the delimited-text rule: quoted, quotes doubled.
  m.Load(std::string_view("GPTXT,01,01,02,say \"hi\""));
  EXPECT_EQ(m.Sentence(), "01,01,02,\"say \"\"hi\"\"\"");
}

// A log as a receiver sends it: published NMEA examples and u-blox frames,
// fed in uneven slices.
TEST_F(GpsCollector, ReceiverLogDecodesToTheFinalFix) {
  // The log is sliced 1 to 40 bytes at a time with a fixed seed.
  std::vector<uint8_t> log;
  auto add = [&](const std::vector<uint8_t>& b) { log.insert(log.end(), b.begin(), b.end()); };
  add(ubx(0x0A, 0x04, bytes("ROM CORE 1.00 (59842)\0\0\0\0\0\0\0\0\0\000000800000")));
  add(bytes("$GPTXT,01,01,02,u-blox ag - www.u-blox.com*50\r\n"));
  add(bytes("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"));
  add(bytes(kGGA));
  add(bytes("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n"));
  add(bytes("$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n"));
  add(bytes(nmea("GPGSV,2,2,08,04,30,100,42,05,61,050,44,09,05,200,,24,80,270,48")));
  add(bytes("$GPZDA,201530.00,04,07,2002,00,00*60\r\n"));
  add(bytes(nmea("GPGGA,201530.00,4807.500,N,01131.250,E,1,08,0.9,550.0,M,46.9,M,,")));
  std::mt19937 rng(3);
  for (size_t pos = 0; pos < log.size();) {
    const size_t n = std::min<size_t>(1 + rng() % 40, log.size() - pos);
    c.AddData(log.data() + pos, static_cast<int>(n), 0, 0);
    pos += n;
  }
  // Position and altitude come from the last GGA: 4807.500 gives 48 + 7.5 / 60.
  EXPECT_NEAR(GPSCoordToDeg(c.Lat()), 48 + 7.5 / 60, 1e-6);
  EXPECT_NEAR(GPSCoordToDeg(c.Lon()), 11 + 31.25 / 60, 1e-6);
  EXPECT_DOUBLE_EQ(c.Altitude(), 550.0);
  EXPECT_EQ(c.Fix(), 3);
  EXPECT_DOUBLE_EQ(c.HDOP(), 1.3);
  EXPECT_EQ(int(c.UTCDateTime().hh), 20);
  EXPECT_EQ(int(c.UTCDateTime().yy), 2002);
  const auto sats = c.GetSats(true);
  std::vector<int> nums;
  for (const auto& s : sats) nums.push_back(s.Num);
  // The satellites of both GSV sentences come out merged in ascending number.
  EXPECT_EQ(nums, (std::vector<int>{1, 2, 4, 5, 9, 12, 14, 24}));
  EXPECT_EQ(c.GetUsedSats(), (std::vector<uint8_t>{4, 5, 9, 12, 24}));
}

}  // namespace
