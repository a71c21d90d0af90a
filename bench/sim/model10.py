# Benchmark model: the 10-node mammalian cell-cycle network of Faure et al.
# (Bioinformatics 22(14):e124-e131, 2006), the rules of
# examples/cellcycle.py, run for 100 asynchronous steps with noise on every
# node, so that every part of the simulator is exercised.
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                os.pardir, os.pardir, "sim"))
import boolsim

boolsim.main("""
CycD = Random
Rb = True
E2F = False
CycE = False
CycA = False
p27 = True
Cdc20 = False
Cdh1 = True
UbcH10 = False
CycB = False
Rb* = (not CycD and not CycE and not CycA and not CycB) or (p27 and not CycD and not CycB)
E2F* = (not Rb and not CycA and not CycB) or (p27 and not Rb and not CycB)
CycE* = E2F and not Rb
CycA* = (E2F and not Rb and not Cdc20 and not (Cdh1 and UbcH10)) or (CycA and not Rb and not Cdc20 and not (Cdh1 and UbcH10))
p27* = (not CycD and not CycE and not CycA and not CycB) or (p27 and not (CycE and CycA) and not CycB and not CycD)
Cdc20* = CycB
Cdh1* = (not CycA and not CycB) or Cdc20 or (p27 and not CycB)
UbcH10* = not Cdh1 or (Cdh1 and UbcH10 and (Cdc20 or CycA or CycB))
CycB* = not Cdc20 and not Cdh1
""", steps=100, scheme=os.environ.get("BOOLSIM_BENCH_SCHEME", "async"),
     noise=0.01)
