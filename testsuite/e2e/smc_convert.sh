#!/usr/bin/env bash
# smc convert: every pair of formats (.bn, .bnet, BoolNet text, SBML-qual)
# on the published examples keeps the synchronous transition function
# (bnagree successors: every state up to 16 nodes, 4096 fixed pseudo-random
# states of the 60-node T-LGL network), .bn keeps initial values and
# settings, and every bad input is one line naming the file and its line
# or element, status 1, with no output file written.
source "$(dirname "$0")/lib.sh"
: "${SMC:?SMC is not set}" "${BNAGREE:?BNAGREE is not set}" "${SMC_SOURCE_DIR:?}"
EXAMPLES=$SMC_SOURCE_DIR/examples

# The transition function of a model file, independent of its format.
successors() { "$BNAGREE" successors "$1" "$2" > "$3" 2>> err.txt; }

# suffix of each format's files: BoolNet's text has none of its own.
suffix() { case $1 in bn) echo bn ;; bnet) echo bnet ;; boolnet) echo txt ;; sbml) echo sbml ;; esac; }

FORMATS="bn bnet boolnet sbml"
SOURCES="cellcycle.bn:bn yeast.bnet:bnet tlgl.sbml:sbml"
# Under valgrind, where each start costs a second, one source through every
# pair is enough for the memory checks.
[ -z "${E2E_UNDER_VALGRIND:-}" ] || SOURCES="yeast.bnet:bnet"
for source in $SOURCES; do
  file=${source%%:*}
  from=${source##*:}
  begin "every pair of formats keeps the transitions of $file"
  cp "$EXAMPLES/$file" "orig.$(suffix "$from")"
  successors "orig.$(suffix "$from")" "$from" orig.table
  [ "$(wc -l < orig.table)" -gt 1000 ] || e2e_mismatch "no transition table of $file"
  for first in $FORMATS; do
    a=a-$first.$(suffix "$first")
    run "$SMC" convert "orig.$(suffix "$from")" "$a" --to "$first"
    expect_rc 0
    expect_err < /dev/null
    for second in $FORMATS; do
      b=b-$first-$second.$(suffix "$second")
      # BoolNet's text is named: its files have no suffix of their own.
      run "$SMC" convert "$a" "$b" --from "$first" --to "$second"
      expect_rc 0
      expect_err < /dev/null
      successors "$b" "$second" b.table
      cmp -s orig.table b.table || e2e_mismatch "$first -> $second changed the transitions of $file"
    done
  done
done

begin "the input's format is found by suffix or contents, the output's by suffix"
printf 'targets, factors\nA, !B\nB, A\n' > net.txt
run "$SMC" convert net.txt net.bnet
expect_rc 0
expect_err < /dev/null
expect_out < /dev/null
cat > expected <<'BNET'
targets, factors
A, !B
B, A
BNET
diff -u expected net.bnet || e2e_mismatch "net.bnet differs"
run "$SMC" convert net.bnet net.xml
expect_rc 0
expect_line '<qual:transition qual:id="tr_A">' net.xml
expect_line '<model id="net">' net.xml

begin "the input is read once: a model on a pipe converts, its format by its first line"
# The model arrives through a pipe: a second read would find it empty.
printf 'targets, factors\nA, !B\nB, A\n' > net.txt
run sh -c 'cat net.txt | "$1" convert /dev/stdin piped.bnet' sh "$SMC"
expect_rc 0
expect_err < /dev/null
diff -u net.txt piped.bnet || e2e_mismatch "piped.bnet differs"

begin ".bn to .bn keeps initial values and settings"
cat > m.bn <<'BN'
# a comment is not kept
@steps 40
@scheme async
@noise 0.01
@noise B 0.5
A = True
B = Random
A* = not B
B* = A or B
BN
run "$SMC" convert m.bn again.bn
expect_rc 0
cat > expected <<'BN'
@steps 40
@scheme async
@noise 0.01
@noise B 0.5
A = True
B = Random
A* = not B
B* = A or B
BN
diff -u expected again.bn || e2e_mismatch "again.bn differs"

begin "a .bn naming its model with @model converts that model under its settings"
mkdir nets
printf 'A, !B\nB, A\n' > nets/m.bnet
printf '@model nets/m.bnet\n@steps 7\n' > run.bn
run "$SMC" convert run.bn out.bn
expect_rc 0
cat > expected <<'BN'
@steps 7
A = Random
B = Random
A* = not B
B* = A
BN
diff -u expected out.bn || e2e_mismatch "out.bn differs"

# Each error: the files to write, the command's arguments, the one line.
begin "an SBML file that is not SBML"
printf 'targets, factors\nA, A\n' > m.sbml
run "$SMC" convert m.sbml out.bn
expect_rc 1
expect_out < /dev/null
expect_line '^smc: m\.sbml(:[0-9]+)?: not (a valid SBML document: .+|an SBML document)$' err.txt
[ "$(wc -l < err.txt)" = 1 ] || e2e_mismatch "more than one error line"
[ ! -e out.bn ] || e2e_mismatch "out.bn was written"

begin "an SBML file that is not SBML-qual"
cat > core.sbml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1">
  <model id="plain">
    <listOfCompartments><compartment id="c" constant="true"/></listOfCompartments>
  </model>
</sbml>
XML
echo keep > out.bn
run "$SMC" convert core.sbml out.bn
expect_rc 1
expect_err <<'ERR'
smc: core.sbml: not an SBML-qual model: the document does not use the qual package (SBML Level 3 qual version 1)
ERR
[ "$(cat out.bn)" = keep ] || e2e_mismatch "out.bn was overwritten"

begin "an SBML-qual file that is not Boolean names the species"
cat > multi.sbml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" xmlns:qual="http://www.sbml.org/sbml/level3/version1/qual/version1" level="3" version="1" qual:required="true">
  <model id="multi">
    <listOfCompartments><compartment id="c" constant="true"/></listOfCompartments>
    <qual:listOfQualitativeSpecies>
      <qual:qualitativeSpecies qual:id="A" qual:compartment="c" qual:constant="false" qual:maxLevel="1"/>
      <qual:qualitativeSpecies qual:id="CycB" qual:compartment="c" qual:constant="false" qual:maxLevel="2"/>
    </qual:listOfQualitativeSpecies>
  </model>
</sbml>
XML
run "$SMC" convert multi.sbml out.bnet
expect_rc 1
expect_err <<'ERR'
smc: multi.sbml: species 'CycB' has maxLevel 2: only Boolean models are supported (every species with maxLevel 1)
ERR
[ ! -e out.bnet ] || e2e_mismatch "out.bnet was written"

begin "text formats name the file and line"
printf 'A = True\nA* = A &\n' > bad.bn
printf 'targets, factors\nA, B &\n' > bad.bnet
printf '@model bad.bnet\n@steps 3\n' > wrap.bn
for args in "bad.bn out.sbml" "bad.bnet out.sbml" "wrap.bn out.sbml" "missing.bn out.bn"; do
  run "$SMC" convert $args
  expect_rc 1
  cat err.txt >> all.txt
done
cat all.txt > err.txt
expect_err <<'ERR'
smc: bad.bn:2: unexpected character '&' (write and, or, not)
smc: bad.bnet:2: in the rule for 'A': expected a gene name, 0, 1, '!' or '(' but found the end of the expression
smc: wrap.bn:1: bad.bnet:2: in the rule for 'A': expected a gene name, 0, 1, '!' or '(' but found the end of the expression
smc: missing.bn: cannot read the model: No such file or directory
ERR
[ ! -e out.sbml ] || e2e_mismatch "out.sbml was written"

begin "format names and suffixes"
printf 'A = True\n' > m.bn
for args in "m.bn out.csv" "m.bn out.bn --to xml" "m.bn out.bn --from text" "m out.bn"; do
  run "$SMC" convert $args
  expect_rc 1
  cat err.txt >> all.txt
done
cat all.txt > err.txt
expect_err <<'ERR'
smc: out.csv: cannot tell the format from the name: name it with bn, bnet, boolnet or sbml
smc: --to: xml not in {bn,bnet,boolnet,sbml}
smc: --from: text not in {bn,bnet,boolnet,sbml}
smc: m: cannot read the model: No such file or directory
ERR

begin "conditions go into the target: @fix and --fix as the constant, initial values refused where the format holds none"
printf 'targets, factors\nA, B\nB, A & !C\nC, C\n' > net.bnet
printf '@model net.bnet\n@fix C 0\n' > mutant.bn
run "$SMC" convert mutant.bn mutant.bnet --fix A=1
expect_rc 0
expect_err < /dev/null
expect_out < /dev/null
cp mutant.bnet out.txt
expect_out <<'OUT'
targets, factors
A, 1
B, A & !C
C, 0
OUT
run "$SMC" convert mutant.bn start.bnet --init B=1
expect_rc 1
expect_err <<'ERR'
smc: start.bnet: cannot write the initial values B=1: .bnet holds none (convert to .bn or SBML-qual, or run the model with --init)
ERR
[ ! -e start.bnet ] || e2e_mismatch "start.bnet was written"

begin "convert --help: the formats it reads and the names --from and --to take"
run "$SMC" convert --help
expect_rc 0
expect_err < /dev/null
expect_out <<'OUT'
Convert a model between .bn, .bnet, BoolNet text and SBML-qual
Usage: smc convert [OPTIONS] IN OUT

Positionals:
  IN FILE REQUIRED            the model file, by its suffix: .bn (rules and @steps/@scheme/@noise settings), .bnet, .sbml or .xml (SBML-qual); any other name by its first line: '<' begins SBML-qual, 'targets, factors' BoolNet text, anything else .bn
  OUT FILE REQUIRED           the file to write (only once IN has been read), in the format of its suffix: .bn, .bnet, .sbml or .xml (SBML-qual); BoolNet text needs --to boolnet

Options:
  -h,--help                   Print this help message and exit
  --from FORMAT:{bn,bnet,boolnet,sbml}
                              format of IN (default: by its suffix or first line, as above)
  --to FORMAT:{bn,bnet,boolnet,sbml}
                              format of OUT (default: by its suffix)
  --init NODE=VALUE,...       initial values over the model's own: NODE=VALUE[,NODE=VALUE...] with VALUE 0, 1 or random (also False, True, Random); '*=0', '*=1' or '*=random' for every node but the nodes named; repeatable
  --fix NODE=0|1,...          fix nodes: NODE=0 (a knock-out) or NODE=1 (an over-expression)[,...]: the node starts there, its rule is that constant and noise never flips it; wins over --init, --noise and the model's settings; repeatable
  --init-file FILE            start states from a CSV file: a header of node names (and optionally 'weight'), then one row of 0/1 a state: one row is the start, more rows a table each run draws from by weight; over '*', under the nodes --init names
  --version                   Display program version information and exit

OUT

begin "a hostile SBML-qual file is one line, for convert and simulate alike"
# MathML nested 7000 levels, notes nested 100000 levels (libSBML's parser
# overflowed its stack on both), and a 200-operand xor past the size bound.
sbml_with() {
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" xmlns:qual="http://www.sbml.org/sbml/level3/version1/qual/version1" level="3" version="1" qual:required="true">' \
    "<model id=\"m\">$1<listOfCompartments><compartment id=\"c\" constant=\"true\"/></listOfCompartments>" \
    '<qual:listOfQualitativeSpecies><qual:qualitativeSpecies qual:id="A" qual:compartment="c" qual:constant="false" qual:maxLevel="1"/><qual:qualitativeSpecies qual:id="T" qual:compartment="c" qual:constant="false" qual:maxLevel="1"/></qual:listOfQualitativeSpecies>' \
    '<qual:listOfTransitions><qual:transition qual:id="t1"><qual:listOfInputs><qual:input qual:qualitativeSpecies="A" qual:transitionEffect="none"/></qual:listOfInputs><qual:listOfOutputs><qual:output qual:qualitativeSpecies="T" qual:transitionEffect="assignmentLevel"/></qual:listOfOutputs><qual:listOfFunctionTerms><qual:functionTerm qual:resultLevel="1"><math xmlns="http://www.w3.org/1998/Math/MathML">' \
    "$2" \
    '</math></qual:functionTerm><qual:defaultTerm qual:resultLevel="0"/></qual:listOfFunctionTerms></qual:transition></qual:listOfTransitions></model></sbml>'
}
EQ='<apply><eq/><ci>A</ci><cn type="integer">1</cn></apply>'
repeat() { local out="" i; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }
sbml_with "" "$(repeat '<apply><not/>' 7000)$EQ$(repeat '</apply>' 7000)" > deep-math.sbml
sbml_with "<notes><body xmlns=\"http://www.w3.org/1999/xhtml\">$(repeat '<div>' 100000)$(repeat '</div>' 100000)</body></notes>" "$EQ" > deep-notes.sbml
sbml_with "" "<apply><xor/>$(repeat "$EQ" 200)</apply>" > wide-xor.sbml
: > all.txt
for file in deep-math deep-notes wide-xor; do
  for command in "convert $file.sbml out.bnet" "simulate $file.sbml --steps 1 --seed 1"; do
    run "$SMC" $command
    expect_rc 1
    cat err.txt >> all.txt
  done
done
[ ! -e out.bnet ] || e2e_mismatch "out.bnet was written"
cat all.txt > err.txt
expect_err <<'ERR'
smc: deep-math.sbml:6: elements nested deeper than 1100 levels
smc: deep-math.sbml:6: elements nested deeper than 1100 levels
smc: deep-notes.sbml:3: elements nested deeper than 1100 levels
smc: deep-notes.sbml:3: elements nested deeper than 1100 levels
smc: wide-xor.sbml: transition 't1': the rule for 'T' expands to more than 100000 operators and operands (xor is written out with and, or, not)
smc: wide-xor.sbml: transition 't1': the rule for 'T' expands to more than 100000 operators and operands (xor is written out with and, or, not)
ERR

begin "a network a format cannot hold is refused by the writer, naming the node"
printf 'targets, factors\nRandom, !Random\n' > t.bnet
run "$SMC" convert t.bnet t.bn
expect_rc 1
expect_err <<'ERR'
smc: t.bn: the node name 'Random' is a reserved word in .bn
ERR

begin "a node named time is refused by the reader, in every format: no trace with two time columns"
printf 'targets, factors\ntime, !time\n' > t.bnet
run "$SMC" simulate t.bnet --steps 1 --seed 1
expect_rc 1
expect_out < /dev/null
expect_err <<'ERR'
smc: t.bnet:2: 'time' cannot be a node name: the trace's first column is time
ERR

finish
