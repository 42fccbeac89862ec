#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

// Firebird's client and the ICU library under it, and fontconfig under Qt's
// text drawing, keep allocations for the life of the process; the leak
// checker is told so instead of failing on them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\nleak:libEngine12.so\nleak:libicuuc.so\nleak:libicui18n.so\n"
         "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  // Stable, display-free defaults; a developer may still override them.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LC_ALL", "C", 1);
  std::setlocale(LC_ALL, "C");
  setenv("ZK_AUDIO_BACKEND", "null", 0);

  const std::filesystem::path bin(ZK_BINARY_DIR);
  const auto lock = bin / "fb_lock";
  const auto runtime = bin / "xdg_runtime";
  std::error_code ec;
  std::filesystem::create_directories(lock, ec);
  std::filesystem::create_directories(runtime, ec);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  setenv("FIREBIRD_LOCK", lock.c_str(), 0);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);

  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
