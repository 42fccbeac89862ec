// Returns the constant 2, which is distinct from the GUI probe's result.
extern "C" int zk_probe_gui_case() { return 2; }
