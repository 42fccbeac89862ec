#pragma once
// Display choices stored as one byte each inside the settings records.
#include <cstdint>

namespace zk {

// Whether stations are identified by PI code (RDS) or by call letters (RBDS).
enum class TRDSMode : uint8_t { modeUndefined, modeRDS, modeRBDS };

// Unit of MPX, pilot and RDS deviation readings: kHz, or percent of 75 kHz.
enum class TMPXUnit : uint8_t { mpxuUndefined, mpxuKHZ, mpxuPERC };

// Notation of GPS coordinates.
enum class TGeoCoordNotation : uint8_t { gcnUndefined, gcnDegMinSec, gcnDecDeg };

// The receiver input: the antenna, or the MPX input of the software receiver.
enum class TTunerSource : uint8_t { tsrcAntenna, tsrcMPX };

// Unit of loudness readings.
enum class TLoudnessUnits : uint8_t { louduUndefined, louduLKFS, louduLUFS };

// Look of an LED bar meter.
enum class TLedTheme : uint8_t { ltSharp, ltSemiSharp, ltSemiClear, ltClear };

}  // namespace zk
