#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

// Firebird's client and the ICU library under it, and fontconfig under Qt's
// text drawing, keep allocations for the life of the process; the leak
// checker is told so instead of failing on them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\nleak:libEngine12.so\nleak:libicuuc.so\nleak:libicui18n.so\n"
         "leak:libfontconfig.so\n";
}

// Starts the process again with the ICU look-up shortcut preloaded (see
// tests/support/preload/icu_lookup.c), so the test and every tool or program
// it starts open their databases without the engine's slow library search.
// ZK_TEST_NO_PRELOAD=1 turns it off.
static void PreloadIcuLookup(char** argv) {
  const char* off = std::getenv("ZK_TEST_NO_PRELOAD");
  if (off && *off && std::string(off) != "0") return;
  const std::string lib = ZK_TEST_PRELOAD;
  std::error_code ec;
  if (!std::filesystem::exists(lib, ec)) return;
  const char* current = std::getenv("LD_PRELOAD");
  const std::string preload = current ? current : "";
  if (preload.find(lib) != std::string::npos) return;
  setenv("LD_PRELOAD", (preload.empty() ? lib : lib + ":" + preload).c_str(), 1);
  ::execv("/proc/self/exe", argv);
  // Without the shortcut the tests still run, only slower.
}

int main(int argc, char** argv) {
  PreloadIcuLookup(argv);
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
