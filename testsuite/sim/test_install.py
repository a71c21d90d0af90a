# Tests of the installed simulator and examples: installs the two
# components into a scratch prefix and runs an installed model script from
# an unrelated folder, as a user does after `cmake --install`. The build
# folder and cmake come from the environment (SMC_BUILD_DIR, CMAKE).
import glob
import os
import subprocess
import sys
import unittest

import support

BUILD = os.environ.get("SMC_BUILD_DIR")
CMAKE = os.environ.get("CMAKE", "cmake")


class Installed(unittest.TestCase):

    def test_installed_model_runs_elsewhere(self):
        with support.Scratch() as prefix, support.Scratch() as work:
            for component in ("smc_sim", "smc_examples"):
                p = subprocess.run([CMAKE, "--install", BUILD, "--prefix",
                                    prefix, "--component", component],
                                   stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=120)
                self.assertEqual(p.returncode, 0, p.stdout)
            share = glob.glob(os.path.join(prefix, "*", "smc"))
            self.assertEqual(len(share), 1, share)
            package = os.path.join(share[0], "sim", "boolsim")
            self.assertTrue(glob.glob(os.path.join(package, "__pycache__",
                                                   "rules.*.pyc")),
                            "no bytecode installed")
            script = os.path.join(share[0], "examples", "tiny.py")
            rc, out, err = support.run_script(script, "t.csv", "3", cwd=work)
            self.assertEqual((rc, out, err), (0, "", ""))
            header, rows = support.read_trace(os.path.join(work, "t.csv"))
            self.assertEqual(header, ["time", "A", "B", "C"])
            self.assertEqual(len(rows), 11)
            # The installed package also runs the installed model file.
            env = dict(os.environ, PYTHONPATH=os.path.join(share[0], "sim"))
            p = subprocess.run([sys.executable, "-m", "boolsim",
                                os.path.join(share[0], "examples",
                                             "cellcycle.bn"), "c.csv", "3"],
                               cwd=work, env=env, stderr=subprocess.PIPE,
                               universal_newlines=True, timeout=60)
            self.assertEqual((p.returncode, p.stderr), (0, ""))
            header, rows = support.read_trace(os.path.join(work, "c.csv"))
            self.assertEqual(len(header), 11)
            self.assertEqual(len(rows), 41)


if __name__ == "__main__":
    if not BUILD:
        raise SystemExit("set SMC_BUILD_DIR to the build folder")
    unittest.main()
