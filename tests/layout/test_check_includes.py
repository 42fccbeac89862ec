#!/usr/bin/env python3
"""The layer rules of check_includes.py, each on a tree of one source file."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")

# (file, the header it includes, whether the order accepts it)
CASES = [
    ("logview/log_pages.cpp", "logview/map/tile_map.h", True),
    ("logview/map/tile.cpp", "logview/log_filter.h", False),
    ("watermark/pool.cpp", "wmbridge/wmbridge.h", True),
    ("wmbridge/wmbridge.cpp", "watermark/pool.h", False),
    ("wmbridge/wmbridge.cpp", "platform/wmkit/acr_detection.h", True),
    ("campaigns/gui/campaign_tab.cpp", "ui/base_form.h", True),
    ("campaigns/campaign.cpp", "ui/base_form.h", False),
    ("app/core/sim_host/campaign_sim_host.h", "campaigns/campaign_host.h", True),
    ("campaigns/sim_host/campaign_sim_host.h", "app/core/host_chain.h", False),
    ("dsp/rds_demod.cpp", "platform/audio/audio_output.h", True),
    ("dsp/rds_demod.cpp", "sim/mpx_generator.h", False),
    ("link/receiver.cpp", "sim/mpx_generator.h", True),
]


def run_on_tree(files):
    """Runs the check on a temporary tree of {path: text}; (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout


class LayerRules(unittest.TestCase):
    def test_includes_between_folders(self):
        for user, used, accepted in CASES:
            with self.subTest(user=user, used=used):
                code, out = run_on_tree({user: f'#include "{used}"\n'})
                if accepted:
                    self.assertEqual(code, 0, out)
                    self.assertIn("1 includes between folders follow the layer order", out)
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn(f"{user}:1: ", out)


if __name__ == "__main__":
    unittest.main()
