#pragma once
// The services manager of the embedded engine, for backup and restore.
// Each call runs the service to its end; every line the service prints is
// handed to progress. Errors surface as FbError.
#include <filesystem>
#include <functional>
#include <string>

namespace zk::db::fb {

using ServiceProgress = std::function<void(const std::string&)>;

// Physical (page-level) full backup of a database file into one backup file.
void nbackup(const std::filesystem::path& database, const std::filesystem::path& backupFile,
             const ServiceProgress& progress);
// Builds database (which must not exist) from a physical backup file.
void nrestore(const std::filesystem::path& database, const std::filesystem::path& backupFile,
              const ServiceProgress& progress);

}  // namespace zk::db::fb
