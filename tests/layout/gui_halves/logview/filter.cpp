// Returns the constant 3, which is distinct from the other probes' results.
extern "C" int zk_probe_logview() { return 3; }
