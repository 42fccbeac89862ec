/*
 * Turns a text log of RDS groups into readable output. ParseRDSGroupLine splits each line into
 * four 16-bit blocks and their error levels. RunRDSGroupLog feeds each parsed group to a single
 * TRDSDataCollector with a synthetic timestamp. Unless options turn it off, it prints every change
 * the collector raised through DescribeRDSChange, then clears the changes before the next group.
 * Once the input ends, RDSSummary reads the collector's accumulated state once. The
 * anonymous-namespace helpers only format values and keep no state.
 */
#include "data/rds/rds_group_log.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "core/endian.h"
#include "data/rds/rds_codes.h"

namespace zk::rds {

namespace {

// The value is masked to 16 bits, so the output is always exactly four uppercase digits: 0x12345
// prints as "2345". The 8-byte buffer holds the four digits and the terminator.
std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Only codes 1 and 2 have letters; 0 and every other code read "unknown".
const char* methodName(uint8_t m) {
  switch (m) {
    case 1: return "A";
    case 2: return "B";
    default: return "unknown";
  }
}

// Both words zero means no clock time was received, and that shows as "-". Offset counts half
// hours: Offset 3 prints "1:30" and Offset 4 prints "2:00". A nonzero Sign prints a minus.
std::string clockText(uint32_t mjd, uint32_t hms) {
  if (mjd == 0 && hms == 0) return "-";
  const TRDSDate d = TRDSDataCollector::RDSDate(mjd);
  const TRDSTime t = TRDSDataCollector::RDSTime(hms);
  char b[80];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d UTC, local offset %c%d:%02d", d.Year, d.Month, d.Day, t.Hour,
                t.Minute, t.Sign ? '-' : '+', t.Offset / 2, (t.Offset % 2) * 30);
  return b;
}

// A tag's own text: LM + 1 characters of the RadioText from SM.
std::string tagText(const TRTPContent& t) {
  std::u16string rt;
  // Collects RT up to its first zero or 64 characters, whichever comes first.
  for (size_t i = 0; i < 64 && t.RT[i] != 0; ++i) rt += t.RT[i];
  // A start marker at or past the end gives an empty tag, so substr is never called with a
  // position beyond the text. substr clamps the length, so a tag with SM 60 and LM 9 in a
  // 64-character text yields only the last 4 characters.
  if (t.SM >= rt.size()) return {};
  return Utf16ToUtf8(std::u16string_view(rt).substr(t.SM, static_cast<size_t>(t.LM) + 1));
}

std::string tagDescription(const TRTPContent& t) {
  std::ostringstream o;
  o << "type " << int(t.CT) << " " << quoted(tagText(t)) << (t.isNew ? " (new)" : "");
  return o.str();
}

// Shows up to four little-endian words from the first 8 bytes, separated by spaces. A trailing odd
// byte is ignored.
std::string blocksText(std::span<const uint8_t> p) {
  std::string s;
  for (size_t i = 0; i + 1 < p.size() && i < 8; i += 2) {
    if (i) s += ' ';
    s += hex4(readLE<uint16_t>(p.data() + i));
  }
  return s;
}

}  // namespace

RDSLogLine ParseRDSGroupLine(const std::string& raw, RDSGroupInput& g, std::string& error) {
  // Everything from the first '#' onward is dropped, so a line holding only a comment tokenizes to
  // nothing and reads as Empty.
  const std::string line = raw.substr(0, raw.find('#'));
  std::istringstream in(line);
  std::vector<std::string> tok;
  for (std::string t; in >> t;) tok.push_back(t);
  if (tok.empty()) return RDSLogLine::Empty;
  // Only 4 fields (blocks) or 8 fields (blocks and levels) are accepted; any other count is Bad.
  if (tok.size() != 4 && tok.size() != 8) {
    error = "expected four blocks, optionally with four error levels, found " + std::to_string(tok.size()) + " fields";
    return RDSLogLine::Bad;
  }
  // The group is built in a local record, so g is left untouched whenever the line turns out Bad.
  RDSGroupInput out;
  bool missing[4] = {false, false, false, false};
  for (size_t i = 0; i < 4; ++i) {
    if (tok[i] == "----") {
      // Logs of receivers write a block that did not arrive this way.
      missing[i] = true;
      out.Levels[i] = 3;
      continue;
    }
    std::string h = tok[i];
    // A "0x" or "0X" prefix is stripped only when digits follow it. "0x" alone keeps its 'x',
    // which then fails as a hex digit.
    if (h.size() > 2 && h[0] == '0' && (h[1] == 'x' || h[1] == 'X')) h = h.substr(2);
    unsigned v = 0;
    // At most four hex digits are allowed, so v always fits in 16 bits.
    bool ok = !h.empty() && h.size() <= 4;
    for (char ch : h) {
      const int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
      if (d < 0) ok = false;
      // A bad digit adds 0 but has already cleared ok, so the loop finishes and the error is
      // reported after it.
      v = v * 16 + static_cast<unsigned>(d < 0 ? 0 : d);
    }
    if (!ok) {
      error = "block " + std::string(1, static_cast<char>('A' + i)) + " is not a 16-bit hexadecimal value: " + tok[i];
      return RDSLogLine::Bad;
    }
    out.Blocks[i] = static_cast<uint16_t>(v);
  }
  for (size_t i = 0; i < 4 && tok.size() == 8; ++i) {
    const std::string& t = tok[4 + i];
    // Accepts only up to three plain decimal digits, so stoi cannot throw or overflow. Signs, as
    // in "-1", are rejected as non-digits.
    const bool digits = !t.empty() && t.size() <= 3 && t.find_first_not_of("0123456789") == std::string::npos;
    const int v = digits ? std::stoi(t) : -1;
    if (v == 255) {
      out.Levels[i] = 3;  // a missing block, as the software demodulator marks it
    } else if (v >= 0 && v <= 3) {
      // A block written as missing stays missing whatever level follows.
      if (!missing[i]) out.Levels[i] = static_cast<uint8_t>(v);
    } else {
      error = "error level of block " + std::string(1, static_cast<char>('A' + i)) + " must be 0-3 or 255: " + t;
      return RDSLogLine::Bad;
    }
  }
  // g is written only on success.
  g = out;
  return RDSLogLine::Group;
}

std::string DescribeRDSChange(const IDataChange& c, TRDSMode mode, const NumberLocale& locale) {
  const int id = c.GetID();
  const std::span<const uint8_t> p = c.Bytes();
  std::ostringstream o;
  // Every description starts with the numeric id and its name, even when the payload decodes to
  // nothing.
  o << id << " " << RDSChangeName(id) << ": ";
  // The payload is read as an integer once, for the cases that format v.
  const int32_t v = c.AsInteger();
  switch (id) {
    case rcAnalyze:
    case rcNoRDS: {
      TRDSAnalyzeData a;
      // When the payload does not decode, nothing follows the colon.
      if (TRDSAnalyzeData::Decode(p, a))
        o << "groups " << a.GroupCount << ", blocks " << a.BlockCount << ", BER "
          << formatFixed(a.Ber, 4, locale);
      break;
    }
    case rcPI:
    case rcPI_EON:
    case rcPI_15: o << TRDSDataCollector::PI2Str(mode, v); break;
    case rcDI:
    case rcDI_15: o << TRDSDataCollector::DI2Num(p); break;
    // An empty payload shows as table -1.
    case rcCodeTable: o << "table " << (p.empty() ? -1 : int(p[0])); break;
    case rcPS: case rcRTA: case rcRTB: case rcPTYN: case rcPSComplete: case rcRTAComplete: case rcRTBComplete:
    case rcRTPlusTextComplete: case rcTMCProvider: case rcTMCProviderComplete: case rcPTYNComplete:
    case rcPS_EON: case rcPS_EONComplete:
      o << quoted(Text2Str(p));
      break;
    // Only the first little-endian word is shown, in hex; a payload shorter than 2 bytes shows
    // nothing.
    case rcAFPair: o << (p.size() >= 2 ? hex4(readLE<uint16_t>(p.data())) : std::string()); break;
    case rcAFMethod:
    case rcTMCAFMethod:
    case rcAFMethod_EON: o << (p.empty() ? "?" : methodName(p[0])); break;
    case rcAFList:
    case rcTMCAFList:
    case rcAFList_EON: o << AF2Str(p, locale); break;
    case rcSLC:
      o << hex4(static_cast<unsigned>(v)) << " variant " << TRDSDataCollector::SLCVariant(v) << ", country "
        << SLCCountry(p) << ", language " << SLCLanguage(p);
      break;
    case rcPIN: {
      int d, h, m;
      TRDSDataCollector::PIN2DHM(v, d, h, m);
      o << "day " << d << " " << h << ":" << (m < 10 ? "0" : "") << m;
      break;
    }
    case rcTMCSystemInfo:
      // The payload is copied into the packed 13-byte struct only when it is at least that long;
      // otherwise nothing is shown.
      if (p.size() >= sizeof(TTMCShortMessage)) {
        TTMCShortMessage m;
        std::memcpy(&m, p.data(), sizeof m);
        o << "variant " << int(m.VC) << ", LTN " << int(m.LTN) << ", SID " << int(m.SID) << ", mode " << int(m.M);
      }
      break;
    case rcClockTime:
      // The payload holds two little-endian 32-bit words, passed to clockText as its mjd and hms
      // arguments in that order.
      if (p.size() >= 8)
        o << clockText(static_cast<uint32_t>(readLE<int32_t>(p.data())), static_cast<uint32_t>(readLE<int32_t>(p.data() + 4)));
      break;
    case rcRTPlusTag1:
    case rcRTPlusTag2:
    case rcRTPlusTag1Update:
    case rcRTPlusTag2Update: {
      TRTPContent t;
      if (TRTPContent::Decode(p, t)) o << tagDescription(t);
      break;
    }
    // Unlisted ids are guessed from their payload size: 4 bytes show the integer, 8 bytes show
    // four hex blocks, and any other size shows only its byte count.
    default:
      if (p.size() == 4)
        o << v;
      else if (p.size() == 8)
        o << blocksText(p);
      else
        o << p.size() << " bytes";
      break;
  }
  return o.str();
}

std::string RDSSummary(const TRDSDataCollector& c, const NumberLocale& locale) {
  std::ostringstream o;
  // An undefined mode falls back to RDS so PI values still format.
  const TRDSMode mode = c.RDSMode() == TRDSMode::modeUndefined ? TRDSMode::modeRDS : c.RDSMode();
  // A negative PI, PTY or EON PI means the value was never received.
  o << "PI: " << (c.PI() < 0 ? "-" : TRDSDataCollector::PI2Str(mode, c.PI())) << "\n";
  o << "PTY: " << (c.PTY() < 0 ? std::string("-") : std::to_string(c.PTY())) << "\n";
  o << "PS: " << quoted(c.PS()) << "\n";
  o << "RT A: " << quoted(c.RTA()) << "\n";
  o << "RT B: " << quoted(c.RTB()) << "\n";
  o << "AF: " << AF2Str(c.AF(), locale) << "\n";
  o << "CT: " << clockText(c.MJD(), c.HMS()) << "\n";
  o << "EON: ";
  if (c.PI_EON() < 0)
    o << "-";
  else
    o << "PI " << TRDSDataCollector::PI2Str(mode, c.PI_EON()) << ", PS " << quoted(c.PS_EON()) << ", AF "
      << AF2Str(c.AF_EON(), locale);
  o << "\n";
  o << "RT+: ";
  // RT+ is shown only when both tags exist; either one alone prints "-".
  if (c.RTPlus().TAG1() && c.RTPlus().TAG2())
    o << "tag 1 " << tagDescription(*c.RTPlus().TAG1()) << "; tag 2 " << tagDescription(*c.RTPlus().TAG2());
  else
    o << "-";
  o << "\n";
  const TRDSAnalyzeData& a = c.Analysis();
  o << "BER: " << formatFixed(a.Ber, 4, locale) << " (groups " << a.GroupCount << ", blocks " << a.BlockCount
    << ", levels " << a.errorLevels[0] << "/" << a.errorLevels[1] << "/" << a.errorLevels[2] << "/"
    << a.errorLevels[3] << ")\n";
  const TRDSDecodeCounts& n = c.DecodeCounts();
  o << "Checks: clock times rejected " << n.ClockTimesRejected << ", PI repeats ignored " << n.PIRepeatsIgnored
    << ", PI taken from repeat " << n.PIFromRepeat << "\n";
  return o.str();
}

RDSLogResult RunRDSGroupLog(std::istream& in, std::ostream& out, std::ostream& err, const RDSLogOptions& options) {
  RDSLogResult result;
  TRDSDataCollector c;
  c.SetRDSMode(options.mode);
  // Starting from an empty change list means the first group's output holds only that group's own
  // changes.
  c.ClearChanges();
  double t = 46000.0;  // the time base only spaces the groups 88 ms apart
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    RDSGroupInput g;
    std::string error;
    switch (ParseRDSGroupLine(line, g, error)) {
      case RDSLogLine::Empty: continue;
      case RDSLogLine::Bad:
        ++result.badLines;
        err << "line " << lineNo << ": " << error << "\n";
        continue;
      case RDSLogLine::Group: break;
    }
    ++result.groups;
    // t counts days, and 88 ms is 88 / 86,400,000 of a day, so every parsed group advances the
    // clock by exactly 88 ms. Bad and empty lines do not advance it.
    t += 88.0 / 86400000.0;
    const auto bytes = g.Bytes();
    c.AddData(bytes.data(), static_cast<int>(bytes.size()), t, kRDSInputGroup);
    if (options.printChanges)
      for (int i = 0; i < c.GetChangeCount(); ++i)
        out << DescribeRDSChange(*c.GetChange(i), options.mode, options.locale) << "\n";
    // Changes are cleared after each group whether or not they were printed, so each change is
    // described at most once.
    c.ClearChanges();
  }
  // The summary is written even when no group was parsed.
  out << RDSSummary(c, options.locale);
  return result;
}

}  // namespace zk::rds
