/*
 * Drives the GPS packet automaton with byte streams cut at every point, and with bad bytes in
 * front. Each test expects whole NMEA sentences and UBX frames to come out through the packet
 * callback. Nothing may stay in the delay line, and hunting must resume after rejected input.
 * Harness owns an automaton and appends the bytes of every packet the callback sees, in order.
 * That lets each test compare what came out with what was fed.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/gps/gps_automaton.h"
#include "gps_test_util.h"

using namespace zk;
using namespace zk::gpstest;

namespace {

// Collects the packets of every feed.
struct Harness {
  TpaGPS pa;
  std::vector<std::vector<uint8_t>> packets;
  Harness() {
    // After each feed, the callback gets the automaton and reads every packet it holds at that
    // moment.
    pa.SetOnPacket([this](TCustomAutomata& a) {
      for (size_t i = 0; i < a.PacketCount(); ++i) {
        auto b = a.GetPacket(i)->Bytes();
        packets.emplace_back(b.begin(), b.end());
      }
    });
  }
  void feed(const std::vector<uint8_t>& b) { pa.OnData(b.data(), b.size()); }
  void feed(const std::string& s) { pa.OnData(s.data(), s.size()); }
};

TEST(GpsAutomaton, NameAndVersionLayerOnTheBase) {
  TpaGPS pa;
  EXPECT_EQ(pa.Name(), "PA__GPS");
  EXPECT_EQ(pa.Ver(), 0x307u);
}

TEST(GpsAutomaton, PublishedSentenceIsOnePacketWhereverTheStreamIsCut) {
  // For every cut from 0 to the full length, no packet may appear before the tail arrives. The
  // exception is cut == size, where the first feed already held the whole sentence. A zero delay
  // line afterwards means no byte was held back.
  for (size_t cut = 0; cut <= kGGA.size(); ++cut) {
    Harness h;
    h.feed(kGGA.substr(0, cut));
    EXPECT_EQ(h.packets.size(), cut == kGGA.size() ? 1u : 0u) << cut;
    h.feed(kGGA.substr(cut));
    ASSERT_EQ(h.packets.size(), 1u) << cut;
    EXPECT_EQ(std::string(h.packets[0].begin(), h.packets[0].end()), kGGA);
    EXPECT_EQ(h.pa.DelayLineBytes(), 0u);
  }
}

TEST(GpsAutomaton, UbxFrameWhereverTheStreamIsCut) {
  // The same check for a UBX frame: any split of header, payload or checksum must still give the
  // whole frame once.
  const auto f = ubx(0x0A, 0x04, bytes("ROM CORE 1.00 (59842)"));
  for (size_t cut = 0; cut <= f.size(); ++cut) {
    Harness h;
    h.feed(std::vector<uint8_t>(f.begin(), f.begin() + cut));
    h.feed(std::vector<uint8_t>(f.begin() + cut, f.end()));
    ASSERT_EQ(h.packets.size(), 1u) << cut;
    EXPECT_EQ(h.packets[0], f);
  }
}

TEST(GpsAutomaton, BadInputIsDroppedAndHuntingResumes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> before;
    bool slip;
  };
  std::string wrongSum = kGGA;
  // Overwrites the second checksum digit, the one just before "\r\n".
  wrongSum[wrongSum.size() - 3] = '8';
  std::string lower = nmea("GPZDA,201530.00,04,07,2002,00,00");
  const Case cases[] = {
      {"wrong checksum", bytes(wrongSum), true},
      {"checksum not hex", bytes("$GPTXT,01*ZZ\r\n"), true},
      {"no line end", bytes("$GPTXT,01*4A--"), true},
      {"control character in body", bytes("$GPTXT,0\x01" "1*00\r\n"), true},
      {"B5 not followed by 62", {0xB5, 0x63, 0x01}, true},
      {"bad UBX checksum", [] { auto f = ubx(0x01, 0x07, {1, 2, 3}); f.back() ^= 1; return f; }(), true},
      {"interrupted by a new sentence", bytes("$GPGGA,1235"), false},
      {"sentence too long", bytes("$GP" + std::string(400, 'A')), true},
      {"garbage", bytes("noise \xff\xfe"), true},
  };
  // Each case sends bad bytes and then a valid sentence. Exactly that sentence must come out, so
  // the automaton has dropped the bad bytes. For the interrupted case, the partial $GPGGA is
  // abandoned when the next '$' arrives.
  for (const auto& c : cases) {
    Harness h;
    h.feed(c.before);
    h.feed(kGGA);
    ASSERT_EQ(h.packets.size(), 1u) << c.name;
    EXPECT_EQ(std::string(h.packets[0].begin(), h.packets[0].end()), kGGA) << c.name;
    EXPECT_EQ(h.pa.DelayLineBytes(), 0u) << c.name;
  }
}

TEST(GpsAutomaton, LowerCaseChecksumDigitsAreAccepted) {
  // Text is 7-bit, so only the second checksum digit can be a letter; find a
  // sentence where it is one and send it in lower case.
  std::string s;
  // Tries up to 100 texts until the checksum's second digit is a letter. Digits sort below 'A', so
  // >= 'A' picks the hex letters.
  for (int n = 0; s.empty() && n < 100; ++n) {
    std::string c = nmea("GPTXT,01,01,02,N" + std::to_string(n));
    if (c[c.size() - 3] >= 'A') s = c;
  }
  ASSERT_FALSE(s.empty());
  s[s.size() - 3] = static_cast<char>(std::tolower(s[s.size() - 3]));
  Harness h;
  h.feed(s);
  ASSERT_EQ(h.packets.size(), 1u);
  EXPECT_EQ(std::string(h.packets[0].begin(), h.packets[0].end()), s);
}

// A frame with a zero payload length still makes an 8-byte packet: the header plus two check
// bytes.
TEST(GpsAutomaton, ZeroLengthUbxFrameIsAnEightBytePacket) {
  Harness h;
  h.feed(std::vector<uint8_t>{0xB5, 0x62, 0x0A, 0x04, 0x00, 0x00, 0x0E, 0x34});  // MON-VER poll
  ASSERT_EQ(h.packets.size(), 1u);
  EXPECT_EQ(h.packets[0].size(), 8u);
}

// B5 followed by anything but 62 sets DataSlipDetected. The next complete frame clears the flag
// again.
TEST(GpsAutomaton, B5WithoutSyncSetsTheSkipFlagAndHuntsOn) {
  Harness h;
  h.feed(std::vector<uint8_t>{0xB5, 0x00});
  EXPECT_TRUE(h.pa.DataSlipDetected());
  h.feed(std::vector<uint8_t>{0xB5, 0x62, 0x0A, 0x04, 0x00, 0x00, 0x0E, 0x34});
  EXPECT_EQ(h.packets.size(), 1u);
  EXPECT_FALSE(h.pa.DataSlipDetected());
}

TEST(GpsAutomaton, RandomlySlicedMixedStreamLosesNothing) {
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> expected;
  std::mt19937 rng(7);
  // Every third packet is a UBX frame with random class, id and payload of 0 to 99 bytes. The
  // others are GSV sentences. The fixed seed keeps the stream repeatable.
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> p;
    if (i % 3 == 0) {
      std::vector<uint8_t> payload(rng() % 100);
      for (auto& b : payload) b = static_cast<uint8_t>(rng());
      p = ubx(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), payload);
    } else {
      p = bytes(nmea("GPGSV,3,1,11," + std::to_string(rng() % 100000)));
    }
    expected.push_back(p);
    stream.insert(stream.end(), p.begin(), p.end());
  }
  Harness h;
  for (size_t pos = 0; pos < stream.size();) {
    // Slices of 1 to 97 bytes, trimmed at the end. The packets must come out equal to the ones
    // sent and in the same order.
    const size_t n = std::min<size_t>(1 + rng() % 97, stream.size() - pos);
    h.feed(std::vector<uint8_t>(stream.begin() + pos, stream.begin() + pos + n));
    pos += n;
  }
  EXPECT_EQ(h.packets, expected);
}

TEST(GpsAutomaton, ResetDropsAPartialSentence) {
  Harness h;
  // Reset throws away the 20 bytes held so far. The tail that follows has no sentence start, so it
  // gives nothing until a full sentence is fed.
  h.feed(kGGA.substr(0, 20));
  h.pa.Reset();
  h.feed(kGGA.substr(20));
  EXPECT_TRUE(h.packets.empty());
  h.feed(kGGA);
  EXPECT_EQ(h.packets.size(), 1u);
}

TEST(GpsAutomaton, OutgoingBytesAreCopiedUnchanged) {
  TpaGPS pa;
  const auto f = ubx(0x06, 0x01, {0xF0, 0x01, 0x00});
  // FormatCommand returns the frame bytes as given.
  EXPECT_EQ(pa.FormatCommand(f), f);
}

}  // namespace
