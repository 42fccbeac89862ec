/*
 * Builds the debug panel's label and value rows from one connection info message and a snapshot of
 * the link statistics, and merges such rows into a table by key. A null link gives an empty row
 * set. Merging replaces values in place and appends unseen keys, so the table keeps the order in
 * which keys first appeared.
 */
#include "app/debug_rows.h"

#include <cmath>
#include <cstdio>

#include "core/text_format.h"

namespace zk::app {

namespace {

template <typename... A>
std::string Fmt(const char* f, A... a) {
  char buf[256];
  // Output longer than 255 characters is cut off, because snprintf always stops at the buffer size
  // and always ends the text with a terminator.
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

std::string Seconds(uint32_t bytes, uint32_t outSR) {
  // A zero rate shows 0.00 sec instead of dividing by zero; for example, bytes=176400 and
  // outSR=44100 give 176400/44100/4 = 1.00 sec.
  const double sec = outSR ? double(bytes) / outSR / 4 : 0.0;
  return Fmt("%u (%.2f sec)", bytes, sec);
}

}  // namespace

TDebugRows ConnectionDebugRows(const TCCAInfo& info, const TFTDIInfo* link) {
  TDebugRows r;
  if (!link) return r;
  // A negative pool size is clamped to 0 for FormatSize, which takes an unsigned value; the raw
  // signed value is still printed as Mem=%d.
  const uint32_t mem = static_cast<uint32_t>(info.msgmem < 0 ? 0 : info.msgmem);
  r.emplace_back("CONN.BUFF", Fmt("Used=%.3d, Mem=%d[%s], Free=%.3d, Discarded=%.3d", info.msgcnt,
                                  info.msgmem, FormatSize(mem).c_str(), info.mfree, info.mdiscarded));
  r.emplace_back("DEV.COUNTER", Fmt("%u", link->Counter));
  r.emplace_back("PACKETS", Fmt("%d", info.NumPackets));
  r.emplace_back("DSRA.BUFF", Fmt("Count=%.3u", link->BufferCount));
  r.emplace_back("DSRA.PLAY", Seconds(link->BufferSent, link->OutSR));
  r.emplace_back("DSRA.WAIT", Seconds(link->BufferUnsent, link->OutSR));
  r.emplace_back("DSRA.FREE", Seconds(link->BufferFree, link->OutSR));
  r.emplace_back("DSRA.FILL", Fmt("Rate=%.3f (%.3f kHz)", link->WriteRate, link->WriteRate / 4));
  r.emplace_back("DSRA.DRAIN", Fmt("Rate=%.3f (%.3f kHz)", link->ReadRate, link->ReadRate / 4));
  r.emplace_back("DSRA.STRETCH", Fmt("%.3f", double(link->Stretch)));
  r.emplace_back("DSRA.LATENCY", Fmt("Sleep=%d", link->SleepLatency));
  const double outSamples = std::trunc(link->InSamples * link->StretchFactor);
  // The mask clears bit 0 and every bit from 24 up; for example, 1001.7 truncates to 1001 and then
  // becomes 1000.
  const int64_t out = static_cast<int64_t>(outSamples) & 0xFFFFFE;
  r.emplace_back("DSRA.OUTSR", Fmt("Stretch Factor=%.5f, InSamples=%d, OutSamples=%lld", link->StretchFactor,
                                   link->InSamples, static_cast<long long>(out)));
  return r;
}

void MergeDebugRows(TDebugRows& table, const TDebugRows& rows) {
  for (const auto& [k, v] : rows) {
    bool found = false;
    // A linear scan that updates only the first row with the same key.
    for (auto& row : table)
      if (row.first == k) {
        row.second = v;
        found = true;
        break;
      }
    if (!found) table.emplace_back(k, v);
  }
}

}  // namespace zk::app
