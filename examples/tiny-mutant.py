# The mutant model of tiny-mutant.bn (tiny.bn with C starting Random) as a
# model script for smcrun and smcrun_par.
# Run: python tiny-mutant.py <trace> [seed]
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                os.pardir, "sim"))
import boolsim
boolsim.main(file="tiny-mutant.bn")
