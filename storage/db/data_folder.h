#pragma once
// Where the program keeps its database (conf/) and backups (backup/).
#include <filesystem>

namespace zk::db {

// The folder of the running executable when the user may write there (a
// portable install), otherwise the per-user data folder
// ($XDG_DATA_HOME/zk, by default ~/.local/share/zk).
std::filesystem::path DefaultDataFolder();

// The same choice for a given program folder and whether it is writable.
std::filesystem::path DataFolderFor(const std::filesystem::path& exeDir, bool exeDirWritable);

}  // namespace zk::db
