// Returns 1, the value that the GUI probe passes on to main.
extern "C" int zk_probe_headless() { return 1; }
