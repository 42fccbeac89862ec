#pragma once
// RDS texts as received: the fixed 133-byte record every text change carries,
// the character-by-character assembly with its completion rule, and the
// conversion of the RDS character codes to Unicode.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/utf16.h"

namespace zk {
class TCustomDataCollector;
}

namespace zk::rds {

#pragma pack(push, 1)
struct TRDSString {
  uint8_t Size;               // text length: 8, 32 or 64
  uint8_t Str[64];            // characters as received; 255 = not yet received
  uint8_t StrCopy[64];        // text at the last publication under the completion id
  uint8_t InsertPosition;     // position written last
  uint8_t InsertSize;         // characters per segment: 2 or 4
  uint8_t ContinuityCounter;  // run of positions 0, 1, 2, ... received in order
  uint8_t CCT;                // code table in force when the last character came
};
#pragma pack(pop)
static_assert(sizeof(TRDSString) == 133);
static_assert(offsetof(TRDSString, Size) == 0);
static_assert(offsetof(TRDSString, Str) == 1);
static_assert(offsetof(TRDSString, StrCopy) == 65);
static_assert(offsetof(TRDSString, InsertPosition) == 129);
static_assert(offsetof(TRDSString, InsertSize) == 130);
static_assert(offsetof(TRDSString, ContinuityCounter) == 131);
static_assert(offsetof(TRDSString, CCT) == 132);

// The not-received state: every byte 255, then the kind's length and
// characters per segment.
void InitRDSString(TRDSString& r, uint8_t size, uint8_t insertSize);

// Writes character c at position p (0-63) of r under code table cct, and
// publishes r under completionID through publisher when the text is whole
// (PassCompleted) and differs from the last complete copy, which it then
// becomes. Returns true when it published. Positions above 63 are ignored.
bool AddChar(TRDSString& r, uint8_t c, uint8_t p, uint8_t cct, int completionID,
             TCustomDataCollector& publisher);
// The completion rule: the character written last ended a pass from
// position 0 received in order, up to the record's length or up to the
// end-of-text mark.
bool PassCompleted(const TRDSString& r);

// A text under assembly, with whether the text now on air has been
// received whole since its record was last emptied. Once it has, the last
// complete copy (StrCopy) is that text: what was published under the
// completion id, and what a log takes as the station's text.
struct TTextAssembly {
  TRDSString Text;
  bool Whole = false;
};
// InitRDSString of the record, and nothing received whole.
void InitAssembly(TTextAssembly& a, uint8_t size, uint8_t insertSize);
// AddChar on the record, noting when the text has been received whole.
bool AddTextChar(TTextAssembly& a, uint8_t c, uint8_t p, uint8_t cct, int completionID,
                 TCustomDataCollector& publisher);
// The text once received whole (its last complete copy, by Text2Str), empty
// before: never a part of a text.
std::string WholeText(const TTextAssembly& a);

// A RadioText under assembly keeps, beside its record, which positions hold
// a character of a corrected block (one that may have been corrected wrongly).
struct TRadioTextAssembly : TTextAssembly {
  uint64_t Doubtful = 0;  // bit p: position p came in a corrected block
};

// Writes one RadioText character through AddChar. A clean character (from a
// block that needed no correction) that differs from a clean one held at its
// position before its end mark shows that the station changed its text
// without switching its A/B flag: what the record holds outside the segment
// of p is another text's and returns to not received, and a run that began
// before this segment is broken, so that the new text completes only on a
// pass of its own. A corrected character never throws anything away.
bool AddRadioTextChar(TRadioTextAssembly& a, uint8_t c, uint8_t p, bool corrected, uint8_t cct,
                      int completionID, TCustomDataCollector& publisher);
// Forgets the text being assembled (every position not received, no run,
// nothing whole), keeping the kind, the code table and the last complete
// copy: a new text on the other A/B flag starts empty.
void ClearAssembly(TRadioTextAssembly& a);

// The record's text as UTF-8: 255 and 0x0B give a blank, 0x1F "-", 0x0D ends
// the text, 0x80-0xFE go through the record's code table, everything else
// below 0x80 is taken as it is.
std::string Text2Str(const TRDSString& r);
std::string Text2Str(const TRDSString* r);
// The same from a change payload; empty unless it holds a whole record.
std::string Text2Str(std::span<const uint8_t> payload);
// Whether any position of the text has been received since the record was
// set to its not-received state.
bool AnyReceived(const TRDSString& r);
// Text2Str of a text that has been received, empty for one never received
// (which Text2Str shows as Size blanks).
std::string ReceivedText(const TRDSString& r);

// The record's characters as the station sent them, one byte each, up to
// the end-of-text mark; a position not yet received stands as a blank. The
// single-byte texts of band files hold these.
std::string RDSCodes(const TRDSString& r);
// Such characters as UTF-8 text under code table `table`, by the rules of
// Text2Str.
std::string RDSCodesToStr(std::string_view codes, int table);

// The UTF-16 character of an RDS code: table 2 and 3 select the second and
// third table, any other number the first; codes below 0x20 and 0xFF give a blank.
char16_t RDSCharToUnicode(uint8_t code, int table);

}  // namespace zk::rds
