/*
 * Turns RDS input into published field changes. AddBlock gathers block records into groups, and
 * AddData passes each group to AddGroup. AddGroup updates the reception statistics record and,
 * when the errors allow, hands the blocks to DecodeGroup. DecodeGroup sets PI, TP and PTY, then
 * picks a per-type decoder that writes text records, AF lists, EON, TMC and clock state. Setters
 * publish through AddChange only when a value differs, while raw block dumps are published for
 * every group. Two pieces of state are shared by all decoders: the code table FCCT, used by every
 * character write, and the RadioText A/B flag, which picks the record that receives characters.
 */
#include "data/rds/rds_collector.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

#include "core/endian.h"
#include "data/rds/rds_codes.h"

namespace zk::rds {

namespace {

// Split a 16-bit block into its two characters, high byte first; every text decoder uses this
// order.
constexpr uint8_t hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
constexpr uint8_t lo(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }

// Block D values that switch the character code table in segment 0.
int codeTableSwitch(uint16_t d) {
  // Only these exact block D values count as a switch; any other value is read as two PS
  // characters by decodeGroup0.
  switch (d) {
    case 0x0F0F: return 1;
    case 0x0E0E: return 2;
    case 0x1B6E: return 3;
    default: return 0;
  }
}

// Raw-block change ids by group kind (version * 16 + type); 0 = decoded otherwise.
constexpr int rawBlockID(int version, int type) {
  // Indexed by group type; version A and B have separate tables. A zero entry means the group is
  // not dumped as raw blocks. This lookup is reached only from DecodeGroup's default branch, so
  // types with their own decoder never arrive here. Example: a type 9, version B group yields
  // rcGroup9B.
  constexpr int a[16] = {0, 0, 0, 0, 0, rcGroup5A, rcGroup6A, rcGroup7A, 0, rcGroup9A, 0,
                         rcGroup11A, rcGroup12A, rcGroup13A, 0, 0};
  constexpr int b[16] = {0, 0, 0, rcGroup3B, rcGroup4B, rcGroup5B, rcGroup6B, rcGroup7B, rcGroup8B,
                         rcGroup9B, rcGroup10B, rcGroup11B, rcGroup12B, rcGroup13B, 0, 0};
  return version ? b[type] : a[type];
}

}  // namespace

// The class name qualifies the Clear call, so this class's Clear runs explicitly; a virtual call
// from a constructor would not reach a further derived class anyway.
TRDSDataCollector::TRDSDataCollector(Clock& clock, DateTimeSource now) : TCustomDataCollector(clock, std::move(now)) {
  // Usable at once; the owner's Clear before use then changes nothing.
  TRDSDataCollector::Clear();
}

void TRDSDataCollector::Clear() {
  TCustomDataCollector::Clear();
  RDSAD = TRDSAnalyzeData{};
  FCounts = TRDSDecodeCounts{};
  F3AS.Clear();
  RTP.Clear();
  // -1 is the not-received value that every getter reports and that SetRDSMode skips.
  FPI = FTP = FPTY = FTA = FMS = -1;
  FDI.fill(-1);
  FRTAB = FPIN = FRPC = FSLC = FPTYNAB = -1;
  FPI_EON = FPTY_EON = FTP_EON = FTA_EON = FPIN_EON = FLA_EON = -1;
  FTA_15 = FMS_15 = FPTY_15 = FTP_15 = FPI_15 = -1;
  FDI_15.fill(-1);
  // 255 means no code table has been set yet. The first decoded group replaces it with 0 and
  // publishes that, so views get a table before any text.
  FCCT = 255;
  // These plain records take two characters per write.
  for (TRDSString* r : {&FPTYN, &FPS_TMC, &FPS_EON, &FPS_15}) InitRDSString(*r, 8, 2);
  InitAssembly(FPS, 8, 2);
  // The RadioText records start at the version-A size. writeRadioText resets Size and InsertSize
  // on every group, to match its version.
  for (TRadioTextAssembly* r : {&FRTA, &FRTB, &FRTPlus}) {
    InitAssembly(*r, 64, 4);
    r->Doubtful = 0;
  }
  FHeldRT = THeldRadioText{};
  FTMCSM = TTMCShortMessage{};
  FMJD = FHMS = 0;
  AFC.Clear();
  AFC_TMC.Clear();
  AFC_EON.Clear();
  AFL.clear();
  AFL_TMC.clear();
  AFL_EON.clear();
  FMethod = FMethod_TMC = FMethod_EON = TAFMethod::afmUnknown;
  FAFS_TMC.clear();
  FAFS_EON.clear();
  // A placeholder no real list equals, so the first real list is published.
  FAFS = {TAFreq{224, TAFRegion::afrUnknown}};
}

// The base class sees every call, including null or unknown input; only the two kinds below are
// decoded here.
void TRDSDataCollector::AddData(const void* data, int dataSize, double dt, int dataType) {
  TCustomDataCollector::AddData(data, dataSize, dt, dataType);
  if (!data || dataSize <= 0) return;
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<size_t>(dataSize));
  if (dataType == kRDSInputGroup) {
    RDSGroupInput g;
    // Bytes that do not parse into a group are dropped without any change being published.
    if (RDSGroupInput::FromBytes(bytes, g)) AddGroup(g, dt);
  } else if (dataType == kRDSInputBlock) {
    AddBlock(data, dataSize, dt);
  }
}

// Static: it works on the caller's record and never touches a collector, so statistics can be
// computed without publishing.
void TRDSDataCollector::AnalyzeData(TRDSAnalyzeData& r, const void* data, int dataSize, double dt) {
  RDSGroupInput g;
  if (!data || dataSize <= 0) return;
  if (!RDSGroupInput::FromBytes({static_cast<const uint8_t*>(data), static_cast<size_t>(dataSize)}, g)) return;
  AnalyzeGroup(r, g, dt);
}

void TRDSDataCollector::AddGroup(const RDSGroupInput& g, double dt) {
  // A false result from the analysis still publishes the record, under rcNoRDS, so views see that
  // reception stopped.
  if (!AnalyzeGroup(RDSAD, g, dt)) {
    const auto rec = RDSAD.Encode();
    AddChange(rcNoRDS, rec.data(), static_cast<int>(rec.size()));
    return;
  }
  const auto rec = RDSAD.Encode();
  AddChange(rcAnalyze, rec.data(), static_cast<int>(rec.size()));
  const TBlockData blocks{g.Blocks[0], g.Blocks[1], g.Blocks[2], g.Blocks[3], 0};
  // A group is decoded only when no block is uncorrectable. The single exception is the case
  // below, where the one lost block is A in a version-B group.
  if (RDSAD.curUnCorErrors == 0) {
    DecodeGroup(blocks, false);
  } else if (RDSAD.curUnCorErrors == 1 && RDSAD.BlockAE == 3 && RDSAD.curGroupVer == 1) {
    // Only block A is lost, and in version B block C' carries the same PI.
    DecodeGroup(blocks, true);
  }
}

void TRDSDataCollector::AddBlock(const void* data, int dataSize, double dt) {
  // Valid is true only during the call that completes four blocks; every other call clears it.
  FBS.Valid = false;
  if (!data || dataSize < 7) return;
  const auto* p = static_cast<const uint8_t*>(data);
  const uint16_t value = readLE<uint16_t>(p);
  const uint8_t index = p[2], error = p[3], prevIndex = p[6];
  // A block with a nonzero error byte sets the fields its own index carries right away, without
  // waiting for a full group: PI from index 0, TP and PTY from index 1.
  if (error != 0) {
    if (index == 0) {
      SetPI(value);
    } else if (index == 1) {
      SetTP((value >> 10) & 1);
      SetPTY((value >> 5) & 0x1F);
    }
  }
  // A sequence has to start with index 0. After that, each block's byte 6 has to name the stored
  // index of the block before it. On a mismatch the buffer is emptied and this block is dropped
  // too, so the next sequence must again begin at A.
  if (FBS.BlockBufCount == 0) {
    if (index != 0) return;
  } else if (prevIndex != FBS.BlockIDs[static_cast<size_t>(FBS.BlockBufCount - 1)]) {
    FBS.BlockBufCount = 0;
    return;
  }
  const auto n = static_cast<size_t>(FBS.BlockBufCount);
  FBS.Blocks[n] = value;
  FBS.BlockIDs[n] = index;
  FBS.BlockError[n] = error;
  if (++FBS.BlockBufCount < 4) return;
  FBS.BlockBufCount = 0;
  FBS.Valid = true;
  RDSGroupInput g;
  for (size_t i = 0; i < 4; ++i) {
    g.Blocks[i] = FBS.Blocks[i];
    // The error bytes become the group's levels, so the analysis in AddGroup judges the blocks by
    // them.
    g.Levels[i] = FBS.BlockError[i];
  }
  const auto bytes = g.Bytes();
  // The assembled group goes through AddData as kind 0, so it follows exactly the path of a group
  // delivered directly, including the base class call.
  AddData(bytes.data(), static_cast<int>(bytes.size()), dt, kRDSInputGroup);
}

// ---- publication helpers ----

void TRDSDataCollector::publishInt(int id, int v) {
  uint8_t b[4];
  writeLE<int32_t>(b, v);
  AddChange(id, b, 4);
}

void TRDSDataCollector::setInt(int& field, int v, int id) {
  // Equal values publish nothing. The first real value always differs from -1, so it is always
  // published.
  if (field == v) return;
  field = v;
  publishInt(id, v);
}

void TRDSDataCollector::setDI(std::array<int, 4>& di, int bit, int v, int id) {
  // A bit outside 0-3 is ignored. The payload always holds all four bits as little-endian 32-bit
  // integers, in index order, which is the layout diFromPayload reads.
  if (bit < 0 || bit > 3 || di[static_cast<size_t>(bit)] == v) return;
  di[static_cast<size_t>(bit)] = v;
  uint8_t b[16];
  for (size_t i = 0; i < 4; ++i) writeLE<int32_t>(b + 4 * i, di[i]);
  AddChange(id, b, 16);
}

void TRDSDataCollector::publishBlocks(int id, const TBlockData& blk) {
  uint8_t b[8];
  for (size_t i = 0; i < 4; ++i) writeLE<uint16_t>(b + 2 * i, blk[i]);
  AddChange(id, b, 8);
}

// The payload is the record's own bytes as laid out in memory, so any reader has to use the same
// TRDSString type.
void TRDSDataCollector::publishText(int id, const TRDSString& r) { AddChange(id, &r, sizeof r); }

void TRDSDataCollector::publishAFList(int id, const TAFList& l) {
  const std::vector<uint8_t> b = AFListToPayload(l);
  AddChange(id, b.data(), static_cast<int>(b.size()));
}

void TRDSDataCollector::publishRTPlusTags(int id1, int id2) {
  // Each tag is published only when the RT+ state has one, so a change for tag 2 can arrive
  // without one for tag 1.
  if (const TRTPContent* t = RTP.TAG1()) {
    const auto b = t->Encode();
    AddChange(id1, b.data(), static_cast<int>(b.size()));
  }
  if (const TRTPContent* t = RTP.TAG2()) {
    const auto b = t->Encode();
    AddChange(id2, b.data(), static_cast<int>(b.size()));
  }
}

void TRDSDataCollector::AddChar(TRDSString& r, uint8_t c, uint8_t p, int completionID) {
  rds::AddChar(r, c, p, FCCT, completionID, *this);
}

// ---- setters with side effects ----

void TRDSDataCollector::SetSLC(int v) {
  if (FSLC == v) return;
  FSLC = v;
  uint8_t b[8];
  // The payload pairs the SLC with the PI known at this moment, which is the layout of
  // SLCCountry's payload overload. A later PI change does not republish it.
  writeLE<int32_t>(b, FSLC);
  writeLE<int32_t>(b + 4, FPI);
  AddChange(rcSLC, b, 8);
}

void TRDSDataCollector::SetRTAB(int v) {
  if (FRTAB == v) return;
  FRTAB = v;
  publishInt(rcRTAB, v);
  // The RadioText Plus buffer follows whichever text is on air now.
  InitAssembly(FRTPlus, 64, 4);
  FRTPlus.Doubtful = 0;
  // A switch of the flag announces a new text, which starts empty: what the
  // record of this flag holds is an earlier text, and its tail must not show
  // behind the new one.
  ClearAssembly(v == 0 ? FRTA : FRTB);
}

void TRDSDataCollector::SetMJD(uint32_t v) {
  if (FMJD == v) return;
  FMJD = v;
  // The cast cannot overflow: decodeGroup4A builds the MJD from 17 bits and the time from 17 bits.
  publishInt(rcMJD, static_cast<int>(v));
}

void TRDSDataCollector::SetHMS(uint32_t v) {
  if (FHMS == v) return;
  FHMS = v;
  publishInt(rcHMS, static_cast<int>(v));
}

void TRDSDataCollector::resetEON() {
  AFC_EON.Clear();
  AFL_EON.clear();
  FAFS_EON.clear();
  FMethod_EON = TAFMethod::afmUnknown;
  InitRDSString(FPS_EON, 8, 2);
}

void TRDSDataCollector::SetPI_EON(int v) {
  if (FPI_EON == v) return;
  // What was gathered for the previous other network does not apply any more.
  resetEON();
  FPI_EON = v;
  publishInt(rcPI_EON, v);
}

void TRDSDataCollector::SetRDSMode(TRDSMode m) {
  if (FRDSMode == m) return;
  FRDSMode = m;
  // Only fields already received are republished; a -1 would show as not received in either
  // notation.
  const std::pair<int, int> fields[] = {{rcPI, FPI},         {rcPTY, FPTY},       {rcPI_EON, FPI_EON},
                                        {rcPTY_EON, FPTY_EON}, {rcPI_15, FPI_15}, {rcPTY_15, FPTY_15}};
  for (const auto& [id, v] : fields)
    if (v != -1) publishInt(id, v);
}

// ---- decoding ----

void TRDSDataCollector::DecodeGroup(const TBlockData& blocks, bool blockAMissing) {
  const uint16_t B = blocks[1];
  // Bit 11 of B is the version, bits 12-15 the type, and bits 11-15 together the group code that
  // ODA registrations use. Example: B = 0x5800 gives type 11, version A, group code 22.
  const bool versionB = (B >> 11) & 1;
  const int type = B >> 12;
  const uint16_t groupCode = B >> 11;

  // The PI comes from block A. Version B repeats it in C', which stands in
  // only for a lost block A: a C' that disagrees with a good A is a wrong
  // block, and taking it would flip the station's PI group by group.
  TBlockData b = blocks;
  if (blockAMissing) {
    b[0] = b[2];
    ++FCounts.PIFromRepeat;
  } else if (versionB && b[2] != b[0]) {
    ++FCounts.PIRepeatsIgnored;
  }
  SetPI(b[0]);
  SetTP((B >> 10) & 1);
  SetPTY((B >> 5) & 0x1F);
  // This runs on the first decoded group after Clear, so the code table is published once, before
  // any character is added.
  if (FCCT == 255) {
    FCCT = 0;
    const uint8_t payload[8] = {FCCT, 0, 0, 0, 0, 0, 0, 0};
    AddChange(rcCodeTable, payload, 8);
  }
  // RT+ content is added before the type switch, so it reads the RT+ text as written by earlier
  // groups, not by this one.
  if (const T3AAID* oda = F3AS.FindGroupByAID(groupCode); oda && oda->AID == kAidRTPlus) {
    RTP.AddContent(static_cast<uint16_t>(FRTAB), Text2Str(FRTPlus.Text), b);
    publishRTPlusTags(rcRTPlusTag1, rcRTPlusTag2);
  }

  switch (type) {
    case 0: decodeGroup0(b, versionB); return;
    case 1: decodeGroup1(b, versionB); return;
    case 2: decodeGroup2(b); return;
    case 3:
      if (!versionB) decodeGroup3A(b);
      else publishBlocks(rcGroup3B, b);
      return;
    case 4:
      if (!versionB) decodeGroup4A(b);
      else publishBlocks(rcGroup4B, b);
      return;
    case 8:
      if (!versionB) decodeGroup8A(b);
      else publishBlocks(rcGroup8B, b);
      return;
    case 10:
      if (!versionB) decodeGroup10A(b);
      else publishBlocks(rcGroup10B, b);
      return;
    case 14:
      if (!versionB) decodeGroup14A(b);
      else decodeGroup14B(b);
      return;
    case 15: decodeGroup15(b, versionB); return;
    default:
      // Types without a decoder of their own are dumped as raw blocks only when their table entry
      // is nonzero.
      if (const int id = rawBlockID(versionB, type)) publishBlocks(id, b);
      return;
  }
}

void TRDSDataCollector::takeFlagsFromB(uint16_t B) {
  SetTA((B >> 4) & 1);
  SetMS((B >> 3) & 1);
  // Example: B ending in binary 101 is segment 1 with DI value 1, so it sets DI bit 2.
  SetDI(3 - (B & 3), (B >> 2) & 1);  // segment 0 carries d3, segment 3 d0
}

void TRDSDataCollector::decodeGroup0(const TBlockData& b, bool versionB) {
  const uint16_t B = b[1], C = b[2], D = b[3];
  const int s = B & 3;
  takeFlagsFromB(B);
  if (const int table = codeTableSwitch(D)) {
    // A switch counts only in segment 0 and only when it names a new table. All four texts then
    // take the new table and are republished, so views redraw characters already received.
    if (s == 0 && table != FCCT) {
      FCCT = static_cast<uint8_t>(table);
      const uint8_t payload[8] = {FCCT, 0, 0, 0, 0, 0, 0, 0};
      AddChange(rcCodeTable, payload, 8);
      for (TRDSString* r : {&FPS.Text, &FRTA.Text, &FRTB.Text, &FPTYN}) r->CCT = FCCT;
      publishText(rcPS, FPS.Text);
      publishText(rcRTA, FRTA.Text);
      publishText(rcRTB, FRTB.Text);
      publishText(rcPTYN, FPTYN);
    }
    // In another segment such a block is neither a switch nor characters.
  } else {
    // Segment s fills PS positions 2s and 2s+1; segment 3, for example, writes positions 6 and 7.
    AddTextChar(FPS, hi(D), static_cast<uint8_t>(2 * s), FCCT, rcPSComplete, *this);
    AddTextChar(FPS, lo(D), static_cast<uint8_t>(2 * s + 1), FCCT, rcPSComplete, *this);
    publishText(rcPS, FPS.Text);
  }
  // Only version A carries an AF pair in block C; in version B that block repeats the PI.
  if (!versionB) {
    uint8_t pair[2];
    writeLE<uint16_t>(pair, C);
    AddChange(rcAFPair, pair, 2);
    decodeAF(AFC, AFL, FMethod, FAFS, C, rcAFMethod, rcAFList, true);
  }
}

void TRDSDataCollector::decodeAF(TAFCollector& afc, TAFList& afl, TAFMethod& method, TAFList& published,
                                 uint16_t pair, int methodID, int listID, bool emptyOnce) {
  afc.AddPair(pair);
  afl = afc.GetAFS();
  // A method change is published as a single byte, before the list it applies to.
  if (afc.Method() != method) {
    method = afc.Method();
    const auto m = static_cast<uint8_t>(method);
    AddChange(methodID, &m, 1);
  }
  // A non-empty list is published only when it differs from the last published one, so repeated
  // pairs cause no traffic.
  if (!afl.empty()) {
    if (afl != published) {
      published = afl;
      publishAFList(listID, published);
    }
  } else if (method != TAFMethod::afmUnknown) {
    if (!emptyOnce) {
      AddChange(listID, nullptr, 0);
    } else if (!published.empty()) {
      AddChange(listID, nullptr, 0);
      published.clear();
    }
  }
}

void TRDSDataCollector::decodeGroup1(const TBlockData& b, bool versionB) {
  // Block D carries the PIN in both versions. RPC and SLC come only from version A, since version
  // B's block C is the PI repeat.
  SetPIN(b[3]);
  if (!versionB) {
    SetRPC(b[1] & 0x1F);
    SetSLC(b[2]);
  }
}

void TRDSDataCollector::decodeGroup2(const TBlockData& b) {
  // Whether C and D were corrected travels with each character, so the text records can weigh
  // corrected characters.
  const int flag = (b[1] >> 4) & 1;
  const bool cCorrected = RDSAD.BlockCE != 0, dCorrected = RDSAD.BlockDE != 0;
  if (FRTAB == -1 || flag == FRTAB) {
    // The flag stands: a switch read from a corrected block B before was
    // that block's error, and the group it came in is dropped, as no one
    // can tell which text its characters belong to.
    FHeldRT.Held = false;
    SetRTAB(flag);  // the first flag after Clear
    writeRadioText(b, cCorrected, dCorrected);
    return;
  }
  // A switch of the flag empties the new text. Read from a corrected block
  // B it may be a miscorrection, which would throw away a text on air, and
  // the next group would switch back and throw away the other: it is held
  // until the next RadioText group shows the same flag, which a clean block
  // B (or a second corrected one) confirms. Its characters then go first,
  // so the new text loses nothing.
  if (RDSAD.BlockBE != 0 && !FHeldRT.Held) {
    // Only one group is held. A second corrected group that shows the switched flag finds Held set
    // and confirms the switch. Example: with the flag at 0, a corrected B shows 1 and the group is
    // held. If the next RadioText group shows 1, the flag switches and the held group is written
    // first. If it shows 0, the held group is dropped.
    FHeldRT = {true, b, cCorrected, dCorrected};
    return;
  }
  SetRTAB(flag);
  if (FHeldRT.Held) {
    FHeldRT.Held = false;
    writeRadioText(FHeldRT.Blocks, FHeldRT.CCorrected, FHeldRT.DCorrected);
  }
  writeRadioText(b, cCorrected, dCorrected);
}

// The characters of one RadioText group under the flag in force.
void TRDSDataCollector::writeRadioText(const TBlockData& b, bool cCorrected, bool dCorrected) {
  const uint16_t B = b[1], C = b[2], D = b[3];
  const bool versionB = (B >> 11) & 1;
  FRTPlus.Text.CCT = FCCT;
  // Example: version A, segment 5 writes positions 20-23 of a 64-character text. Version B,
  // segment 5 writes positions 10-11 of a 32-character text.
  const int s = B & 0xF;
  TRadioTextAssembly& rt = FRTAB == 0 ? FRTA : FRTB;
  const int completion = FRTAB == 0 ? rcRTAComplete : rcRTBComplete;
  // The characters with whether their block was corrected, in order.
  struct Char {
    uint8_t code;
    bool corrected;
  };
  const Char versionAChars[4] = {
      {hi(C), cCorrected}, {lo(C), cCorrected}, {hi(D), dCorrected}, {lo(D), dCorrected}};
  const Char versionBChars[2] = {{hi(D), dCorrected}, {lo(D), dCorrected}};
  const std::span<const Char> chars =
      versionB ? std::span<const Char>(versionBChars) : std::span<const Char>(versionAChars);
  const auto perSegment = static_cast<uint8_t>(chars.size());
  // The RT+ buffer gets the same characters as the flag's record, so RT+ tags index the text now
  // on air.
  for (TRadioTextAssembly* r : {&FRTPlus, &rt}) {
    r->Text.Size = versionB ? 32 : 64;
    r->Text.InsertSize = perSegment;
  }
  const std::pair<TRadioTextAssembly*, int> targets[] = {{&FRTPlus, rcRTPlusTextComplete}, {&rt, completion}};
  for (const auto& [r, id] : targets)
    for (uint8_t i = 0; i < perSegment; ++i)
      AddRadioTextChar(*r, chars[i].code, static_cast<uint8_t>(perSegment * s + i), chars[i].corrected, FCCT,
                       id, *this);
  publishText(FRTAB == 0 ? rcRTA : rcRTB, rt.Text);
  // When RT+ cannot update its content against the current text, the flag is published under
  // rcRTPlusDropped instead of the tags.
  if (RTP.UpdateContent(static_cast<uint16_t>(FRTAB), Text2Str(FRTPlus.Text)))
    publishRTPlusTags(rcRTPlusTag1Update, rcRTPlusTag2Update);
  else
    publishInt(rcRTPlusDropped, FRTAB);
}

void TRDSDataCollector::decodeGroup3A(const TBlockData& b) {
  // Every 3A registration is stored first: block B names the group that carries the application, C
  // its message and D its AID. Group 8A and the RT+ lookup in DecodeGroup depend on this
  // registration.
  F3AS.Add3A(b[1], b[2], b[3]);
  if (b[3] == kAidRTPlus) publishBlocks(rcRTPlusODA, b);
  if (b[3] == kAidTMC) {
    DecodeTMCSystemInfo(FTMCSM, b[2]);
    AddChange(rcTMCSystemInfo, &FTMCSM, sizeof FTMCSM);
  }
  publishBlocks(rcGroup3A, b);
}

void TRDSDataCollector::decodeGroup4A(const TBlockData& b) {
  // The MJD is 17 bits: two from B and fifteen from C. The time is 17 bits: the last bit of C
  // above all of D. In the time, bits 12-16 hold the hour, 6-11 the minute, bit 5 the offset sign
  // and bits 0-4 the offset in half hours.
  const uint32_t mjd = (static_cast<uint32_t>(b[1] & 3) << 15) | (b[2] >> 1);
  const uint32_t hms = b[3] | (static_cast<uint32_t>(b[2] & 1) << 16);
  // A group can pass its checkwords and still carry an impossible moment;
  // it must not replace the last good clock time.
  if (!ValidClockTime(mjd, hms)) {
    ++FCounts.ClockTimesRejected;
    return;
  }
  // The combined clock change is published only when one of the two parts changed. The separate
  // MJD and HMS changes follow it.
  if (mjd != FMJD || hms != FHMS) {
    uint8_t p[8];
    writeLE<int32_t>(p, static_cast<int32_t>(mjd));
    writeLE<int32_t>(p + 4, static_cast<int32_t>(hms));
    AddChange(rcClockTime, p, 8);
  }
  SetMJD(mjd);
  SetHMS(hms);
}

void TRDSDataCollector::decodeGroup8A(const TBlockData& b) {
  const uint16_t B = b[1], C = b[2], D = b[3];
  const T3AAID* oda = F3AS.FindGroupByAID(B >> 11);
  // The group is treated as TMC only when a 3A registration assigned this group code to the TMC
  // AID; otherwise it is dumped as rcGroup8A alone.
  if (oda && oda->AID == kAidTMC) {
    if (((B >> 4) & 1) == 0) {
      publishBlocks(rcTMCUserMessage, b);
    } else {
      publishBlocks(rcTMCTuningInfo, b);
      switch (B & 0xF) {
        case 4:
        case 5: {
          FPS_TMC.CCT = FCCT;
          // Variant 4 fills provider name positions 0-3 and variant 5 positions 4-7, four
          // characters each.
          const int base = (B & 0xF) == 4 ? 0 : 4;
          const uint8_t chars[4] = {hi(C), lo(C), hi(D), lo(D)};
          for (int i = 0; i < 4; ++i) AddChar(FPS_TMC, chars[i], static_cast<uint8_t>(base + i), rcTMCProviderComplete);
          publishText(rcTMCProvider, FPS_TMC);
          break;
        }
        case 6:
          publishBlocks(rcTMCTuningAF, b);
          // Unlike the main AF list, TMC and EON publish an empty list on every pair while the
          // method is known.
          decodeAF(AFC_TMC, AFL_TMC, FMethod_TMC, FAFS_TMC, C, rcTMCAFMethod, rcTMCAFList, false);
          break;
        case 7: publishBlocks(rcTMCTuning7, b); break;
        case 8: publishBlocks(rcTMCTuning8, b); break;
        case 9: publishBlocks(rcTMCTuning9, b); break;
        default: break;
      }
    }
  }
  publishBlocks(rcGroup8A, b);
}

void TRDSDataCollector::decodeGroup10A(const TBlockData& b) {
  const uint16_t B = b[1], C = b[2], D = b[3];
  SetPTYNAB((B >> 4) & 1);
  // Only bit 0 of B selects the segment, so two segments of four characters fill the
  // eight-character PTYN.
  const int s = B & 1;
  const uint8_t chars[4] = {hi(C), lo(C), hi(D), lo(D)};
  for (int i = 0; i < 4; ++i) AddChar(FPTYN, chars[i], static_cast<uint8_t>(4 * s + i), rcPTYNComplete);
  publishText(rcPTYN, FPTYN);
}

void TRDSDataCollector::decodeGroup14A(const TBlockData& b) {
  const uint16_t B = b[1], C = b[2], D = b[3];
  SetTP_EON((B >> 4) & 1);
  // The PI is set before any PS character is written, so that a new network's PS starts from an
  // empty record.
  SetPI_EON(D);
  publishBlocks(rcGroup14A, b);
  FPS_EON.CCT = FCCT;
  FPS_EON.InsertSize = 2;
  // Variants 0-3 each carry two PS characters, at positions 2v and 2v+1; variant 13 holds the PTY
  // in the top five bits of C and the TA in bit 0.
  const int v = B & 0xF;
  switch (v) {
    case 0:
    case 1:
    case 2:
    case 3:
      AddChar(FPS_EON, hi(C), static_cast<uint8_t>(2 * v), rcPS_EONComplete);
      AddChar(FPS_EON, lo(C), static_cast<uint8_t>(2 * v + 1), rcPS_EONComplete);
      publishText(rcPS_EON, FPS_EON);
      break;
    case 4: decodeAF(AFC_EON, AFL_EON, FMethod_EON, FAFS_EON, C, rcAFMethod_EON, rcAFList_EON, false); break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: publishBlocks(rcEONVariant5to9, b); break;
    case 12: SetLA_EON(C); break;
    case 13:
      SetPTY_EON(C >> 11);
      SetTA_EON(C & 1);
      break;
    case 14: SetPIN_EON(C); break;
    default: break;
  }
}

void TRDSDataCollector::decodeGroup14B(const TBlockData& b) {
  const uint16_t B = b[1];
  SetPI_EON(b[3]);
  SetTP_EON((B >> 4) & 1);
  SetTA_EON((B >> 3) & 1);
}

void TRDSDataCollector::decodeGroup15(const TBlockData& b, bool versionB) {
  // The flags in B are taken in both versions. In 15B, block C holds the PI and block D repeats
  // the layout of B, filling the separate _15 fields.
  takeFlagsFromB(b[1]);
  if (!versionB) {
    publishBlocks(rcGroup15A, b);
    return;
  }
  const uint16_t D = b[3];
  SetPI_15(b[2]);
  SetTP_15((D >> 10) & 1);
  SetPTY_15((D >> 5) & 0x1F);
  SetTA_15((D >> 4) & 1);
  SetMS_15((D >> 3) & 1);
  SetDI_15(3 - (D & 3), (D >> 2) & 1);
}

// ---- conversions for the views ----

std::string TRDSDataCollector::PI2Str(TRDSMode mode, int64_t pi) {
  // Both -1 and values outside 16 bits show as "----"; an undefined mode gives an empty text.
  if (pi < 0 || pi > 0xFFFF) return "----";
  switch (mode) {
    case TRDSMode::modeRDS: {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(pi));
      return buf;
    }
    case TRDSMode::modeRBDS: return PIToCallLetters(static_cast<uint16_t>(pi));
    default: return {};
  }
}

int TRDSDataCollector::PIN2DHM(int pin, int& day, int& hour, int& minute) {
  // Example: PIN 32030 is day 15, hour 20, minute 30 (15 << 11 + 20 << 6 + 30).
  day = (pin >> 11) & 0x1F;
  hour = (pin >> 6) & 0x1F;
  minute = pin & 0x3F;
  return pin;
}

namespace {
std::array<int, 4> diFromPayload(std::span<const uint8_t> p) {
  std::array<int, 4> di{-1, -1, -1, -1};
  // A payload too short for a bit leaves it at -1, as if it were not received.
  for (size_t i = 0; i < 4 && p.size() >= 4 * (i + 1); ++i) di[i] = readLE<int32_t>(p.data() + 4 * i);
  return di;
}
}  // namespace

int TRDSDataCollector::DI2Bit(std::span<const uint8_t> payload, int bit) {
  if (bit < 0 || bit > 3) return -1;
  const int v = diFromPayload(payload)[static_cast<size_t>(bit)];
  return v == 0 || v == 1 ? v : -1;
}

std::string TRDSDataCollector::DI2Num(const std::array<int, 4>& di) {
  int n = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (di[i] != 0 && di[i] != 1) return "??";
    n += di[i] << i;
  }
  return std::to_string(n);
}

std::string TRDSDataCollector::DI2Num(std::span<const uint8_t> payload) { return DI2Num(diFromPayload(payload)); }

std::string TRDSDataCollector::DI2Str(const std::array<int, 4>& di, int bit, const std::string& unset) {
  static const char* const kTexts[4][2] = {
      {"Mono", "Stereo"}, {"No AH", "AH"}, {"Not Compr.", "Compressed"}, {"Static", "Dynamic"}};
  if (bit < 0 || bit > 3) return unset;
  const int v = di[static_cast<size_t>(bit)];
  if (v != 0 && v != 1) return unset;
  return kTexts[bit][v];
}

std::string TRDSDataCollector::DI2Str(std::span<const uint8_t> payload, int bit, const std::string& unset) {
  return DI2Str(diFromPayload(payload), bit, unset);
}

TRDSDate TRDSDataCollector::RDSDate(uint32_t mjd) {
  TRDSDate d;
  d.MJD = mjd;
  // MJD 0 is the not-received value and leaves every date field 0.
  if (mjd == 0) return d;
  const double m = mjd;
  const int y1 = static_cast<int>(std::trunc((m - 15078.2) / 365.25));
  const int yDays = static_cast<int>(std::trunc(y1 * 365.25));
  // January and February come out as months 14 and 15 of the year before; k moves them into the
  // next year. Example: MJD 15079 gives y1 0 and m1 4, so day 1, month 3, year 1900, week day 4.
  const int m1 = static_cast<int>(std::trunc((m - 14956.1 - yDays) / 30.6001));
  d.Day = static_cast<int>(mjd) - 14956 - yDays - static_cast<int>(std::trunc(m1 * 30.6001));
  const int k = (m1 == 14 || m1 == 15) ? 1 : 0;
  d.Year = y1 + k + 1900;
  d.Month = m1 - 1 - 12 * k;
  // Week days run from 1 to 7, and MJD 15079 gives 4.
  d.WeekDay = static_cast<int>((mjd + 2) % 7) + 1;
  const int w1 = static_cast<int>(std::trunc(m / 7.0 - 2144.64));
  d.WeekNumberYear = static_cast<int>(std::trunc(w1 * 28.0 / 1461.0 - 0.0079));
  d.WeekNumber = w1 - static_cast<int>(std::trunc(d.WeekNumberYear * 1461.0 / 28.0 + 0.41));
  return d;
}

bool TRDSDataCollector::ValidClockTime(uint32_t mjd, uint32_t hms) {
  // The conversion's own range; outside it the formulas give wrong or
  // impossible dates (MJD 15000 comes out in month 0 of 1900).
  constexpr uint32_t kFirstMJD = 15079;  // 1900-03-01
  constexpr uint32_t kLastMJD = 88127;   // 2100-02-28
  if (mjd < kFirstMJD || mjd > kLastMJD) return false;
  const TRDSDate d = RDSDate(mjd);
  if (d.Month < 1 || d.Month > 12 || d.Day < 1) return false;
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (d.Year % 4 == 0 && d.Year % 100 != 0) || d.Year % 400 == 0;
  // The month length is checked again from the converted year, leap years included, so a day past
  // the end of its month is rejected.
  if (d.Day > kDays[d.Month - 1] + (d.Month == 2 && leap ? 1 : 0)) return false;
  const TRDSTime t = RDSTime(hms);
  return t.Hour <= 23 && t.Minute <= 59 && t.Offset <= 31;  // 31 half hours = 15.5 h
}

TRDSTime TRDSDataCollector::RDSTime(uint32_t hms) {
  TRDSTime t;
  t.HMS = hms;
  // Zero leaves every field at 0, the same result decoding would give for 00:00 with no offset.
  if (hms == 0) return t;
  // Example: hms 51074 decodes to hour 12, minute 30, sign 0 and offset 2, which is one hour.
  t.Hour = static_cast<int>(hms >> 12);
  t.Minute = static_cast<int>((hms >> 6) & 0x3F);
  t.Sign = static_cast<int>((hms >> 5) & 1);
  t.Offset = static_cast<int>(hms & 0x1F);
  return t;
}

std::string TRDSDataCollector::Idx2Str(const std::vector<std::string>& items, int index) {
  // An index outside the list, negative included, gives an empty text instead of failing.
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return {};
  return items[static_cast<size_t>(index)];
}

}  // namespace zk::rds
