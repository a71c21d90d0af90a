# Checks boolsim's reader of BoolNet's text format against BoolNet itself
# (the R package, Debian r-cran-boolnet): BoolNet writes its own cell-cycle
# network and random networks with saveNetwork, boolsim loads the files,
# and from every state boolsim's synchronous step equals BoolNet's
# stateTransition; the genes and their fixed values agree too. Exits with
# status 77 (reported by CTest as skipped) where R or BoolNet is missing.
import os
import shutil
import subprocess
import sys
import unittest

import support
import boolsim

SKIP = 77
RSCRIPT = shutil.which("Rscript")

# Writes the networks, then for each one its genes, its fixed values and
# the successor of every state (state i: gene j is bit j of i).
R_PROGRAM = r"""
suppressMessages(library(BoolNet))
args <- commandArgs(trailingOnly = TRUE)
out <- args[1]
data(cellcycle)
set.seed(7)
nets <- list(cellcycle = cellcycle)
for (k in 1:4) {
  n <- generateRandomNKNetwork(n = 6 + k, k = 3, readableFunctions = TRUE)
  nets[[paste0("random", k)]] <- n
}
fx <- fixGenes(generateRandomNKNetwork(n = 5, k = 2, readableFunctions = TRUE),
               c(1, 4), c(1, 0))
nets[["fixed"]] <- fx
for (name in names(nets)) {
  path <- file.path(out, paste0(name, ".txt"))
  saveNetwork(nets[[name]], path)
  net <- loadNetwork(path)
  genes <- net$genes
  lines <- c(paste(genes, collapse = " "), paste(net$fixed, collapse = " "))
  for (i in 0:(2^length(genes) - 1)) {
    state <- as.integer(intToBits(i))[seq_along(genes)]
    nxt <- stateTransition(net, state, type = "synchronous")
    lines <- c(lines, paste(nxt, collapse = ""))
  }
  writeLines(lines, file.path(out, paste0(name, ".expected")))
}
"""


class AgainstBoolNet(unittest.TestCase):

    def test_sync_transitions_equal_boolnets(self):
        with support.Scratch() as d:
            p = subprocess.run([RSCRIPT, "--vanilla", "-e", R_PROGRAM, d],
                               stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT,
                               universal_newlines=True, timeout=300)
            self.assertEqual(p.returncode, 0, p.stdout)
            names = sorted(f[:-4] for f in os.listdir(d)
                           if f.endswith(".txt"))
            self.assertEqual(len(names), 6)
            for name in names:
                with self.subTest(network=name):
                    model, _, error = boolsim.load(os.path.join(
                        d, name + ".txt"))
                    self.assertIsNone(error)
                    with open(os.path.join(d, name + ".expected")) as f:
                        genes, fixed, *successors = f.read().split("\n")[:-1]
                    self.assertEqual(model.names, genes.split())
                    initial = ["1" if v else "0" if v is not None else "-1"
                               for v in model.initial]
                    self.assertEqual(initial, fixed.split())
                    step = model.sync_step()
                    n = len(model.names)
                    for i, expected in enumerate(successors):
                        state = tuple(bool(i >> j & 1) for j in range(n))
                        got = "".join("1" if v else "0" for v in step(state))
                        self.assertEqual(got, expected, (name, i))


def boolnet_present():
    if RSCRIPT is None:
        return False
    p = subprocess.run([RSCRIPT, "--vanilla", "-e",
                        "quit(status = !requireNamespace('BoolNet', "
                        "quietly = TRUE))"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120)
    return p.returncode == 0


if __name__ == "__main__":
    if not boolnet_present():
        print("SKIPPED: R's BoolNet is not installed")
        sys.exit(SKIP)
    unittest.main()
