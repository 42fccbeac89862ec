// Thread-sanitizer settings for the storage tests, which run the embedded
// Firebird engine inside the test process. The engine is not built with
// sanitizers, so what they see inside it is the library's business, not
// ours; reports from our own code still fail the run. (The leak checker's
// list for the engine is in the shared test main.)

// The engine's own locks and threads: its lock order and shared state are
// invisible to the thread sanitizer without instrumentation. (The engine
// plugin is unloaded at exit, which called_from_lib does not allow for.)
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libfbclient.so\n"
         "race:libEngine12.so\n"
         "race:libfbclient.so\n"
         "mutex:libEngine12.so\n"
         "mutex:libfbclient.so\n"
         "thread:libEngine12.so\n"
         "thread:libfbclient.so\n";
}

// Lock-order reports cannot be suppressed by module, and the engine takes
// its internal locks in orders the sanitizer reads as cycles. Lock-order
// checking is therefore off in this test binary; data races are still found.
extern "C" const char* __tsan_default_options() { return "detect_deadlocks=0"; }

// The engine's worker threads make the leak checker's thread tracer crash at
// exit whenever output goes to a pipe (as under CTest), failing tests that
// passed. Leak checking is therefore off in this binary; AddressSanitizer's
// memory errors still fail the run, and the fuzz targets of this folder's
// file readers keep leak checking on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
