// Exits with 0 only when the GUI probe returns 1, otherwise with 1.
extern "C" int zk_probe_gui();

int main() { return zk_probe_gui() == 1 ? 0 : 1; }
