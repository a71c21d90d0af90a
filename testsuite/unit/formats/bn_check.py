# Reads the .bn files that RoundTripTest wrote with the bundled simulator's
# own rule parser and checks its synchronous successor of every state
# against the table the C++ side computed: the .bn writer must write what
# the rule language means.
#
#   python3 bn_check.py SIM_DIR DIR COUNT    (DIR holds m0.bn, m0.table, ...)
import sys

sys.path.insert(0, sys.argv[1])
from boolsim import rules  # noqa: E402

folder, count = sys.argv[2], int(sys.argv[3])
bad = 0
for k in range(count):
    base = "%s/m%d" % (folder, k)
    with open(base + ".bn") as f:
        model, error = rules.parse(f.read())
    if error is not None:
        print("%s.bn:%d: %s" % (base, error[0], error[1]))
        bad += 1
        continue
    step = model.sync_step()
    n = len(model.names)
    with open(base + ".table") as f:
        expected = f.read().split()
    for code in range(2 ** n):
        state = tuple(bool((code >> i) & 1) for i in range(n))
        got = "".join("1" if v else "0" for v in step(state))
        if got != expected[code]:
            print("%s.bn: from state %d the rules give %s, C++ %s"
                  % (base, code, got, expected[code]))
            bad += 1
            break
sys.exit(1 if bad else 0)
