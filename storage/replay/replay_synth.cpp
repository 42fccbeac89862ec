/*
 * Builds a synthetic recording through the replay writer and prints any recording in readable
 * form. writeSyntheticRecording gives the writer a fixed device-info and calibration pair for each
 * new part. It then writes 10 ms packets of I/Q, MPX and band-scan data, stamped from a fixed
 * start time that moves on one packet step at a time, so the output is the same on every run.
 * dumpRecording validates the named file, lists each part's main header and chunks, then hands the
 * parts to a reader to show the device name, the global index range and the events.
 */
#include "storage/replay/replay_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>

#include "core/cp1252.h"
#include "core/crc16.h"
#include "core/endian.h"
#include "storage/replay/replay_reader.h"
#include "storage/replay/replay_writer.h"

namespace zk::replay {

namespace {

// One 10 ms packet step as a fraction of a day, the unit of the date-time values; the writer gets
// ts*86400 as the seconds value.
constexpr double kPacketDays = 0.010 / 86400.0;

// Splits signed decimal degrees into a direction letter, whole degrees, minutes, seconds and
// ten-thousandths of a second by truncating each remainder; 11.5 east gives E, 11, 30, 0, 0.
TGPSCoord coord(double deg, bool lat) {
  TGPSCoord c;
  c.dir = lat ? (deg < 0 ? 'S' : 'N') : (deg < 0 ? 'W' : 'E');
  deg = std::fabs(deg);
  c.dd = static_cast<uint8_t>(deg);
  const double min = (deg - c.dd) * 60;
  c.mm = static_cast<uint8_t>(min);
  const double sec = (min - c.mm) * 60;
  c.ss = static_cast<uint8_t>(sec);
  c.ms = static_cast<uint16_t>((sec - c.ss) * 10000);
  return c;
}

// Two lowercase hex digits per byte; b holds the two digits plus the terminator snprintf writes.
std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof(b), "%02x", p[i]);
    s += b;
  }
  return s;
}

}  // namespace

std::string formatDateTime(double dt) {
  // Out-of-range values print as "(invalid)" and are not decoded.
  if (!dateTimeInRange(dt)) return "(invalid)";
  const DateTimeParts t = DecodeDateTime(dt);
  char b[40];
  std::snprintf(b, sizeof(b), "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return b;
}

std::vector<uint8_t> syntheticDeviceInfo() {
  std::vector<uint8_t> info(kDeviceInfoSize, 0);
  info[0] = 'A';
  // dumpRecording prints up to 15 bytes from offset 1 as the device name, so this text is what it
  // shows.
  std::memcpy(info.data() + 1, "SIM00001", 8);
  std::memcpy(info.data() + 24, "1.0.3", 5);
  std::memcpy(info.data() + 56, "1.2.7", 5);
  return info;
}

std::vector<uint8_t> syntheticCalibration() {
  std::vector<uint8_t> cal(kDeviceCalibrationSize, 0);
  writeLE<int32_t>(cal.data(), 2);
  uint8_t* c = cal.data() + 8;
  writeLE<double>(c, EncodeDateTime(2026, 1, 15, 9, 0, 0));
  writeLE<float>(c + 8, 1.0f);   // ANT_Gain
  writeLE<float>(c + 12, 1.0f);  // MPX_Gain
  // The checksum is computed last, over every byte from offset 8 to the end, and stored at offset
  // 4; a field written after it would leave it stale.
  writeLE<uint16_t>(cal.data() + 4, Crc16Ccitt(c, kDeviceCalibrationSize - 8, 0xFFFF, true));
  return cal;
}

std::vector<uint8_t> syntheticRsq(uint16_t freq10kHz) {
  std::vector<uint8_t> r(40, 0);
  r[2] = 0x10;  // RESP2 bit 4: valid record
  // Big-endian, unlike the little-endian fields of the other records; 9850 stands for 98.5 MHz.
  writeBE<uint16_t>(r.data() + 3, freq10kHz);
  r[6] = 45;  // RSSI
  r[7] = 30;  // SNR
  return r;
}

std::vector<uint8_t> syntheticScanBlock(uint16_t start10kHz, uint8_t step, uint8_t count, bool lastBlock) {
  const uint8_t m = 3;
  // Eight header bytes, then two bytes per value for count times m values; 20 values give 8 +
  // 20*3*2 = 128 bytes.
  std::vector<uint8_t> b(8 + static_cast<size_t>(count) * m * 2, 0);
  writeLE<uint16_t>(b.data(), start10kHz);
  b[2] = step;
  b[3] = count;
  b[4] = m;
  b[5] = lastBlock ? 1 : 0;
  for (size_t i = 0; i < static_cast<size_t>(count) * m; ++i) {
    b[8 + 2 * i] = 10;                                         // AGC index
    // Levels cycle through 20..59 as i*7 runs mod 40.
    b[9 + 2 * i] = static_cast<uint8_t>(20 + (i * 7) % 40);    // level
  }
  return b;
}

std::vector<uint8_t> syntheticIQ(uint32_t packetNo) {
  constexpr int kN = 6500;
  std::vector<uint8_t> b(kN * 4);
  // Each packet seeds its own xorshift noise from packetNo, so a packet's bytes depend only on its
  // number.
  uint32_t noise = 2463534242u ^ packetNo;
  for (int i = 0; i < kN; ++i) {
    // The phase counts samples across all packets, so the tone runs on without a jump from one
    // packet to the next.
    const double ph = 2 * M_PI * 0.0123 * (static_cast<double>(packetNo) * kN + i);
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    const int n = static_cast<int>(noise % 64) - 32;
    writeLE<int16_t>(b.data() + 2 * i, static_cast<int16_t>(8000 * std::cos(ph) + n));
    writeLE<int16_t>(b.data() + 2 * (kN + i), static_cast<int16_t>(8000 * std::sin(ph) - n));
  }
  return b;
}

SynthResult writeSyntheticRecording(const std::string& fileName, const SynthOptions& options) {
  // A startTS of 0 means the fixed default date; wo.now also returns start, so the mandatory
  // chunks, which are stored with a TS of 0, get this time.
  const double start = options.startTS != 0 ? options.startTS : EncodeDateTime(2026, 3, 1, 12, 0, 0);
  ReplayWriterOptions wo;
  wo.partSize = options.partSize;
  wo.now = [start] { return start; };
  TReplayStreamWriter w(fileName, wo);
  const std::vector<uint8_t> info = syntheticDeviceInfo();
  const std::vector<uint8_t> cal = syntheticCalibration();
  // Each new part starts with these two records; they are passed by pointer, so info and cal must
  // stay alive while chunks are written.
  w.OnNewPart = [&](TReplayStreamWriter&, TRSChunkSourceArray& chunks) {
    chunks.push_back({0, kChunkDeviceInfo, static_cast<uint32_t>(info.size()), info.data()});
    chunks.push_back({1, kChunkDeviceCalibration, static_cast<uint32_t>(cal.size()), cal.data()});
  };

  // At least one packet; 3 seconds give 300 packets, with MPX from packet 120 and the sweep at
  // packet 180.
  const uint32_t packets = static_cast<uint32_t>(std::max(1.0, options.seconds * 100));
  const uint32_t mpxFrom = packets * 2 / 5, scanFrom = packets * 3 / 5;
  uint32_t chunks = 0;
  double ts = start;
  auto put = [&](int32_t type, const std::vector<uint8_t>& d, bool compressed) {
    // Counts only the chunks the writer accepted; a dropped chunk returns false.
    if (w.WriteChunk(type, d.data(), static_cast<uint32_t>(d.size()), compressed, ts, ts * 86400.0)) ++chunks;
  };
  bool scanned = false;
  for (uint32_t p = 0; p < packets; ++p, ts += kPacketDays) {
    if (p % 100 == 0) {  // a new fix every second, moving north-east
      // The writer copies RSCH.GPS into every chunk it stores, so this fix holds until the next
      // whole second.
      TRSGPS& g = w.RSCH.GPS;
      g.UTCDateTime.dd = 1;
      g.UTCDateTime.mon = 3;
      g.UTCDateTime.yy = 2026;
      g.UTCDateTime.hh = 11;
      // Minutes and seconds come from the packet number: packet 6100 gives 11:01:01.
      g.UTCDateTime.min = static_cast<uint8_t>(p / 6000);
      g.UTCDateTime.ss = static_cast<uint8_t>(p / 100 % 60);
      g.Lat = coord(48.1 + p * 1e-6, true);
      g.Lon = coord(11.5 + p * 1e-6, false);
      g.Altitude = 520;
      g.Fix = 3;
      g.Speed = 12.5;
      g.HAccuracy = 2.5;
    }
    // The sweep runs once, at the first packet from scanFrom on: blocks start at 8750, 8950 and so
    // on up to 10750, eleven in all, and only the last has f + 200 past 10800, so only it is
    // flagged last.
    if (p >= scanFrom && !scanned) {
      // One sweep from 87.5 to 108 MHz in 100 kHz steps, 20 frequencies a block.
      for (uint16_t f = 8750; f <= 10800; f = static_cast<uint16_t>(f + 200), ts += 10 * kPacketDays)
        put(kChunkBandScan, syntheticScanBlock(f, 10, 20, f + 200 > 10800), true);
      scanned = true;
    }
    // Packets from mpxFrom up to scanFrom carry a 19 kHz sine sampled at 192 kHz; the sample count
    // runs on across packets, so the phase is continuous.
    if (p >= mpxFrom && p < scanFrom) {
      std::vector<uint8_t> mpx(1920 * 4);
      for (int i = 0; i < 1920; ++i)
        writeLE<int32_t>(mpx.data() + 4 * i, static_cast<int32_t>(1e8 * std::sin(2 * M_PI * 19000.0 * (p * 1920 + i) / 192000.0)));
      put(kChunkMPX, mpx, true);
    } else {
      put(kChunkIQ, syntheticIQ(p), true);
      // Every tenth antenna packet adds an uncompressed signal-quality record: 9850 below
      // mpxFrom/2 and from scanFrom on, 10270 in between, which is where the recorded frequency
      // changes.
      if (p % 10 == 0) put(kChunkRSQ, syntheticRsq(p < mpxFrom / 2 || p >= scanFrom ? 9850 : 10270), false);
    }
  }
  w.Close();
  // Each part carries two mandatory chunks that put never counted, so two are added for each part
  // file.
  return {w.PartFiles(), chunks + 2 * static_cast<uint32_t>(w.PartFiles().size())};
}

int32_t dumpRecording(const std::string& fileName, std::ostream& out, bool listChunks) {
  // Only the named file is validated here; when it is not valid, its code is returned and nothing
  // more is printed.
  TReplayStreamFile chosen(fileName);
  out << "File: " << fileName << "\nValid: " << chosen.Valid() << "\n";
  if (chosen.Valid() != kRSValid) return chosen.Valid();

  DirectInvoker invoker;
  TReplayStreamReader reader(invoker);
  std::vector<std::string> reports;
  // Damage that the reader skips is collected and printed after the events.
  reader.SetOnReport([&](const std::string& r) { reports.push_back(r); });
  TReplayStreamFileList files = reader.CheckFiles(fileName);
  out << "Parts: " << files.size() << "\n";
  // CheckFiles puts fileName first; sorting by part number gives the recording order.
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a->Part() < b->Part(); });
  for (auto& f : files) {
    const TRSMainHeader& h = f->MainHeader();
    out << "\nPart file: " << f->FileName() << "\n"
        << "  Version: " << h.Version << "\n"
        << "  FileName: " << Windows1252ToUtf8(h.fileNameBytes()) << "\n"
        << "  TS: " << formatDateTime(h.TS) << "\n"
        << "  UID: " << hex(h.UID, sizeof(h.UID)) << "\n"
        << "  Part: " << h.Part << "\n"
        << "  MandatoryChunks: " << h.MandatoryChunks << "\n";
    // Scans the part; the chunk range below is read only after this.
    f->Process();
    out << "  Chunks: " << f->FirstChunkIdx() << " to " << f->LastChunkIdx() << "\n";
    if (listChunks) {
      TRSChunkHeader ch;
      const uint8_t* data = nullptr;
      uint32_t size = 0;
      // The c test ends the loop at once when FirstChunkIdx is 0; a damaged chunk still prints its
      // header, with the part's last error in place of a size.
      for (uint32_t c = f->FirstChunkIdx(); c && c <= f->LastChunkIdx(); ++c) {
        const ChunkRead r = f->GetChunk(c, ch, data, size);
        out << "  chunk " << ch.Index << " type " << ch.DataType << " (" << chunkTypeName(ch.DataType) << ") TS "
            << formatDateTime(ch.TS) << " flags " << ch.Flags << " stored " << ch.DataLen;
        if (r == ChunkRead::Ok)
          out << " data " << size;
        else
          out << " DAMAGED: " << f->LastError();
        out << " GPS " << int(ch.GPS.Lat.dd) << "." << int(ch.GPS.Lat.mm) << "'" << int(ch.GPS.Lat.ss)
            << (ch.GPS.Lat.dir ? ch.GPS.Lat.dir : '-') << " " << int(ch.GPS.Lon.dd) << "." << int(ch.GPS.Lon.mm) << "'"
            << int(ch.GPS.Lon.ss) << (ch.GPS.Lon.dir ? ch.GPS.Lon.dir : '-') << " fix " << ch.GPS.Fix << "\n";
      }
    }
  }
  // AddFile takes each part over and empties its pointer, so this must come after the per-part
  // printing.
  for (auto& f : files) reader.AddFile(f);
  bool found = false;
  const auto info = reader.GetDeviceInfo(&found);
  // Up to 15 bytes from offset 1, cut at the first zero byte.
  out << "\nDevice: " << (found ? std::string(reinterpret_cast<const char*>(info.data() + 1), strnlen(reinterpret_cast<const char*>(info.data() + 1), 15)) : std::string("(not recorded)")) << "\n";
  out << "Global index: " << reader.FirstIdx() << " to " << reader.LastIdx() << "\n";
  out << "Events:\n";
  // The events point into the part files the reader now owns, so the reader must outlive this
  // loop, which it does.
  for (const TRSEvent* e : reader.GetEvents()) {
    out << "  " << std::setw(6) << e->Index << " chunk " << e->ChunkIdx << " " << formatDateTime(e->TS) << " "
        << eventTypeName(e->EventType);
    if (e->EventType == TRSEventType::FreqChange || e->EventType == TRSEventType::EndOfPart)
      out << " " << e->Value;
    if (e->EventType == TRSEventType::BandScanStart || e->EventType == TRSEventType::BandScanEnd)
      out << " start " << e->Value << " step " << e->Step;
    if (e->EventType == TRSEventType::SourceChange) out << (e->Source ? " MPX" : " antenna");
    out << "\n";
  }
  for (const auto& r : reports) out << "Problem: " << r << "\n";
  return kRSValid;
}

}  // namespace zk::replay
