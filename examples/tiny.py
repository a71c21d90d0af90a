# A tiny model whose probabilities are known exactly, for checking the
# tool itself: A starts Random (1 or 0 with probability 1/2 each) and never
# changes; B copies A one step later; C switches on one step after B when A
# is still on.
#
#   tiny-half.bltl  F<=10 C               holds exactly when A starts 1: 1/2
#   tiny-one.bltl   G[1,10] (B == A)      holds on every run:            1
#   tiny-zero.bltl  F<=10 (C & !A)        holds on no run:               0
#
# Run: python tiny.py <trace> [seed]

import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                os.pardir, "sim"))
import boolsim

boolsim.main("""
A = Random
B = False
C = False

B* = A
C* = B and A
""", steps=10, scheme="sync")
