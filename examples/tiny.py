# The tiny model of tiny.bn as a model script for smcrun and smcrun_par.
# Run: python tiny.py <trace> [seed]
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                os.pardir, "sim"))
import boolsim
boolsim.main(file="tiny.bn")
