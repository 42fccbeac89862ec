// Returns the constant 1, the same value as the headless probe.
extern "C" int zk_probe_headless_case() { return 1; }
