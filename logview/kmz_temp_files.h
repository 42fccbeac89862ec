#pragma once
// The hidden temporary files of the KMZ export: the document of every
// export and the archive handed to the globe viewer. They live in the
// database's backup folder, or in the fallback folder when there is none,
// and go from both when the log viewer closes.
#include <filesystem>
#include <string>

#include "core/datetime.h"

namespace zk::kmz {

inline constexpr const char* kKmlTempMarker = "~ZK2KMLTMP_";
inline constexpr const char* kKmzTempMarker = "~ZK2GPSTMP_";

// "." + marker + the stamp of now + extension: hidden by its leading dot.
std::string TempFileName(const char* marker, DateTime now, const char* extension);

// The backup folder, created when missing; fallback when it cannot be.
std::filesystem::path TempFolder(const std::filesystem::path& backupFolder,
                                 const std::filesystem::path& fallback);

// Deletes every file in folder and below whose own name holds one of the
// markers; a folder whose name holds one is searched, not deleted. Returns
// how many went. Files that cannot be deleted are left.
int RemoveTempFiles(const std::filesystem::path& folder);
// The clean-up of both folders TempFolder chooses from. The exports write
// straight into the fallback folder (the program's own), so only its own
// files are looked at there, not the folders below it.
int RemoveTempFiles(const std::filesystem::path& backupFolder, const std::filesystem::path& fallback);

// The program's name and version, closing the document description.
std::string ProgramText();

}  // namespace zk::kmz
