# The mammalian cell-cycle network of
#   A. Faure, A. Naldi, C. Chaouiya, D. Thieffry: Dynamical analysis of a
#   generic Boolean model for the control of the mammalian cell cycle.
#   Bioinformatics 22(14):e124-e131, 2006. doi:10.1093/bioinformatics/btl210
# with the logical rules of the paper's Table 1, written with and, or, not.
#
# CycD stands for the growth signal and is an input: it has no rule and
# keeps its value. Without it the network has a single stable state, the
# quiescent cell (Rb, p27 and Cdh1 active, every cyclin off); with it the
# cyclins rise and fall in turn. Every run starts in that quiescent state,
# with the growth signal present or absent with probability 1/2 each, and
# the nodes are updated asynchronously in a random order at every step, a
# simple stand-in for the unknown relative speeds of the reactions.
#
# Run: python cellcycle.py <trace> [seed]

import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                os.pardir, "sim"))
import boolsim

boolsim.main("""
# Initial state: quiescence, growth signal drawn at random.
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

# Table 1 of Faure et al. (2006).
Rb* = (not CycD and not CycE and not CycA and not CycB) or (p27 and not CycD and not CycB)
E2F* = (not Rb and not CycA and not CycB) or (p27 and not Rb and not CycB)
CycE* = E2F and not Rb
CycA* = (E2F and not Rb and not Cdc20 and not (Cdh1 and UbcH10)) or (CycA and not Rb and not Cdc20 and not (Cdh1 and UbcH10))
p27* = (not CycD and not CycE and not CycA and not CycB) or (p27 and not (CycE and CycA) and not CycB and not CycD)
Cdc20* = CycB
Cdh1* = (not CycA and not CycB) or Cdc20 or (p27 and not CycB)
UbcH10* = not Cdh1 or (Cdh1 and UbcH10 and (Cdc20 or CycA or CycB))
CycB* = not Cdc20 and not Cdh1
""", steps=40, scheme="async")
