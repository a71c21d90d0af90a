# The cell-cycle network of cellcycle.bn (Faure et al. 2006) as a model
# script for smcrun and smcrun_par. Run: python cellcycle.py <trace> [seed]
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                os.pardir, "sim"))
import boolsim
boolsim.main(file="cellcycle.bn")
