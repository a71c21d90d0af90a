# Plots of the statistical validation, from the data files that
# `validate --out DIR` writes: operating characteristics (P(accept) against
# the true success probability p) and sample-number curves (mean samples
# against p) of the hypothesis tests, with Wald's approximations for SPRT;
# coverage and mean samples of the estimators; CS beside CHB and BEST;
# WALD's operating characteristics and error probabilities.
#
#   gnuplot -e "dir='docs/validation'" bench/validate/plot.gp
if (!exists("dir")) dir = "docs/validation"
set terminal pngcairo size 1200,520 font "DejaVu Sans,11" noenhanced
set datafile missing "nan"
set key top left box opaque
set grid
f(name) = dir."/".name.".dat"
w(name) = dir."/".name.".wald.dat"

# --- SPRT against Wald: operating characteristic and average sample number.
set output dir."/sprt.png"
set multiplot layout 1,2 title "SPRT: simulated, exact and Wald's approximation"
set xlabel "true success probability p"
set ylabel "P(accept null hypothesis p >= theta)"
set yrange [-0.02:1.02]
set title "SPRT 0.5 100 0.05 and SPRT 0.9 1000 0.02"
set key at first 0.87, first 0.7 right top
plot w("SPRT_0.5_100_0.05") u 1:2 w l lw 2 lc rgb "#1f77b4" t "Wald, theta 0.5", \
     f("SPRT_0.5_100_0.05") u 1:7 w l dt 2 lc rgb "black" t "exact", \
     f("SPRT_0.5_100_0.05") u 1:2 w p pt 7 ps 1.2 lc rgb "#1f77b4" t "simulated", \
     w("SPRT_0.9_1000_0.02") u 1:2 w l lw 2 lc rgb "#d62728" t "Wald, theta 0.9", \
     f("SPRT_0.9_1000_0.02") u 1:7 w l dt 2 lc rgb "black" notitle, \
     f("SPRT_0.9_1000_0.02") u 1:2 w p pt 5 ps 1.2 lc rgb "#d62728" t "simulated"
set ylabel "mean number of samples"
set yrange [0:*]
set key default
set key top left box opaque
set title "average sample number"
plot w("SPRT_0.5_100_0.05") u 1:3 w l lw 2 lc rgb "#1f77b4" t "Wald ASN, theta 0.5", \
     f("SPRT_0.5_100_0.05") u 1:9 w l dt 2 lc rgb "black" t "exact", \
     f("SPRT_0.5_100_0.05") u 1:5 w p pt 7 ps 1.2 lc rgb "#1f77b4" t "simulated", \
     w("SPRT_0.9_1000_0.02") u 1:3 w l lw 2 lc rgb "#d62728" t "Wald ASN, theta 0.9", \
     f("SPRT_0.9_1000_0.02") u 1:9 w l dt 2 lc rgb "black" notitle, \
     f("SPRT_0.9_1000_0.02") u 1:5 w p pt 5 ps 1.2 lc rgb "#d62728" t "simulated"
unset multiplot

# --- The four hypothesis tests side by side, one panel per theta.
do for [which in "0.5 0.9"] {
  if (which eq "0.5") {
    s = "SPRT_0.5_100_0.05"; b = "BFT_0.5_100_1_1"; bi = "BFTI_0.5_100_1_1_0.05"; l = "Lai_0.5_0.001"
  } else {
    s = "SPRT_0.9_1000_0.02"; b = "BFT_0.9_1000_1_1"; bi = "BFTI_0.9_1000_1_1_0.02"; l = "Lai_0.9_0.0001"
  }
  set output dir."/hypothesis-".which.".png"
  set multiplot layout 1,2 title "Hypothesis tests at theta = ".which.": points simulated, lines exact"
  set key top left
  set ylabel "P(accept null hypothesis p >= theta)"
  set yrange [-0.02:1.02]
  unset logscale y
  set title "operating characteristic"
  plot f(s) u 1:7 w l lw 2 lc rgb "#1f77b4" t s, f(s) u 1:2 w p pt 7 lc rgb "#1f77b4" notitle, \
       f(b) u 1:7 w l lw 2 lc rgb "#ff7f0e" t b, f(b) u 1:2 w p pt 5 lc rgb "#ff7f0e" notitle, \
       f(bi) u 1:7 w l lw 2 lc rgb "#2ca02c" t bi, f(bi) u 1:2 w p pt 9 lc rgb "#2ca02c" notitle, \
       f(l) u 1:7 w l lw 2 lc rgb "#9467bd" t l, f(l) u 1:2 w p pt 11 lc rgb "#9467bd" notitle
  set ylabel "mean number of samples (log scale; BFT capped)"
  set logscale y
  set yrange [*:*]
  set key top right
  set title "sample number"
  plot f(s) u 1:9 w l lw 2 lc rgb "#1f77b4" t s, f(s) u 1:5 w p pt 7 lc rgb "#1f77b4" notitle, \
       f(b) u 1:9 w l lw 2 lc rgb "#ff7f0e" t b, f(b) u 1:5 w p pt 5 lc rgb "#ff7f0e" notitle, \
       f(bi) u 1:9 w l lw 2 lc rgb "#2ca02c" t bi, f(bi) u 1:5 w p pt 9 lc rgb "#2ca02c" notitle, \
       f(l) u 1:9 w l lw 2 lc rgb "#9467bd" t l, f(l) u 1:5 w p pt 11 lc rgb "#9467bd" notitle
  unset multiplot
  unset logscale y
}

# --- Estimators: coverage and sample number.
set output dir."/estimators.png"
set multiplot layout 1,2 title "Estimators: points simulated, lines exact"
set key bottom center
set xlabel "true success probability p"
set ylabel "coverage P(|estimate - p| <= delta)"
set yrange [0.7:1.005]
set title "coverage (BEST 0.05 0.95 20 80 falls off the scale, see the table)"
plot 0.95 w l dt 3 lw 2 lc rgb "gray40" t "c = 0.95", 0.9 w l dt 4 lw 2 lc rgb "gray60" t "2c - 1 = 0.9 (CHB 0.05 0.95 guarantee)", \
     f("CHB_0.05_0.95") u 1:6 w l lw 2 lc rgb "#1f77b4" t "CHB 0.05 0.95", \
     f("CHB_0.05_0.95") u 1:2 w p pt 7 lc rgb "#1f77b4" notitle, \
     f("CHB_0.01_0.99") u 1:6 w l lw 2 lc rgb "#17becf" t "CHB 0.01 0.99", \
     f("CHB_0.01_0.99") u 1:2 w p pt 7 lc rgb "#17becf" notitle, \
     f("BEST_0.05_0.95_1_1") u 1:6 w l lw 2 lc rgb "#d62728" t "BEST 0.05 0.95 1 1", \
     f("BEST_0.05_0.95_1_1") u 1:2 w p pt 5 lc rgb "#d62728" notitle, \
     f("BEST_0.02_0.99_1_1") u 1:6 w l lw 2 lc rgb "#ff7f0e" t "BEST 0.02 0.99 1 1", \
     f("BEST_0.02_0.99_1_1") u 1:2 w p pt 5 lc rgb "#ff7f0e" notitle
set ylabel "mean number of samples (log scale)"
set logscale y
set yrange [*:*]
set key bottom center
set title "sample number"
plot f("CHB_0.05_0.95") u 1:7 w l lw 2 lc rgb "#1f77b4" t "CHB 0.05 0.95", \
     f("CHB_0.01_0.99") u 1:7 w l lw 2 lc rgb "#17becf" t "CHB 0.01 0.99", \
     f("BEST_0.05_0.95_1_1") u 1:7 w l lw 2 lc rgb "#d62728" t "BEST 0.05 0.95 1 1", \
     f("BEST_0.05_0.95_1_1") u 1:4 w p pt 5 lc rgb "#d62728" notitle, \
     f("BEST_0.02_0.99_1_1") u 1:7 w l lw 2 lc rgb "#ff7f0e" t "BEST 0.02 0.99 1 1", \
     f("BEST_0.02_0.99_1_1") u 1:4 w p pt 5 lc rgb "#ff7f0e" notitle, \
     f("BEST_0.05_0.95_20_80") u 1:7 w l lw 2 lc rgb "#2ca02c" t "BEST 0.05 0.95 20 80", \
     f("BEST_0.05_0.95_20_80") u 1:4 w p pt 5 lc rgb "#2ca02c" notitle
unset multiplot

# --- CS against CHB and BEST for the same (delta, c): coverage and samples.
# CS columns: 2 simulated coverage, 4 simulated mean n, 6 exact P(stayed) of
# the rule on C_n alone (a lower bound on the coverage), 7 its exact mean n
# (an upper bound), 9 CHB's N, 10 CHB's exact coverage.
set output dir."/cs.png"
set multiplot layout 1,2 title "CS: points simulated (the rule), lines exact bounds (the rule on C_n alone); CHB and BEST exact"
set key bottom center
set xlabel "true success probability p"
set ylabel "coverage P(|estimate - p| <= delta)"
unset logscale y
set yrange [0.85:1.005]
set title "coverage"
plot 0.95 w l dt 3 lw 2 lc rgb "gray40" t "c = 0.95", 0.99 w l dt 3 lw 2 lc rgb "gray70" t "c = 0.99", \
     f("CS_0.05_0.95") u 1:6 w l lw 2 lc rgb "#2ca02c" t "CS 0.05 0.95, lower bound", \
     f("CS_0.05_0.95") u 1:2 w p pt 7 lc rgb "#2ca02c" t "CS 0.05 0.95, simulated", \
     f("CS_0.02_0.99") u 1:6 w l lw 2 lc rgb "#9467bd" t "CS 0.02 0.99, lower bound", \
     f("CS_0.02_0.99") u 1:2 w p pt 9 lc rgb "#9467bd" t "CS 0.02 0.99, simulated", \
     f("CS_0.05_0.95") u 1:10 w l dt 2 lw 2 lc rgb "#1f77b4" t "CHB 0.05 0.95 (proved: 0.9)", \
     f("BEST_0.05_0.95_1_1") u 1:6 w l dt 2 lw 2 lc rgb "#d62728" t "BEST 0.05 0.95 1 1", \
     f("BEST_0.02_0.99_1_1") u 1:6 w l dt 2 lw 2 lc rgb "#ff7f0e" t "BEST 0.02 0.99 1 1"
set ylabel "mean number of samples (log scale)"
set logscale y
set yrange [10:3e6]
set key top center maxrows 4 font ",9" width -4 samplen 2
set title "sample number"
plot f("CS_0.05_0.95") u 1:9 w l lw 2 lc rgb "#1f77b4" t "CHB 0.05 0.95: N = 600", \
     f("CS_0.05_0.95") u 1:7 w l dt 2 lw 2 lc rgb "#2ca02c" t "CS 0.05 0.95, upper bound", \
     f("CS_0.05_0.95") u 1:4 w p pt 7 lc rgb "#2ca02c" t "CS 0.05 0.95, simulated", \
     f("BEST_0.05_0.95_1_1") u 1:7 w l dt 2 lw 2 lc rgb "#d62728" t "BEST 0.05 0.95 1 1", \
     f("CS_0.01_0.99") u 1:9 w l lw 2 lc rgb "#17becf" t "CHB 0.01 0.99: N = 23026", \
     f("CS_0.01_0.99") u 1:7 w l dt 2 lw 2 lc rgb "#8c564b" t "CS 0.01 0.99, upper bound", \
     f("CS_0.01_0.99") u 1:4 w p pt 5 lc rgb "#8c564b" t "CS 0.01 0.99, simulated"
unset multiplot
unset logscale y

# --- WALD: operating characteristics and error probabilities against the
# offset (p - theta)/delta, so that every line has its borders at -1 and +1.
set output dir."/wald.png"
W = "WALD_0.5_0.05_0.01_0.01 WALD_0.5_0.05_0.05_0.1 WALD_0.9_0.02_0.001_0.01 WALD_0.1_0.05_0.01_0.05"
set multiplot layout 1,2 title "WALD: points simulated, lines exact; borders at offset -1 and +1"
set xlabel "(p - theta) / delta"
set ylabel "P(accept null hypothesis p >= theta)"
set yrange [-0.02:1.02]
set key top left
set title "operating characteristic"
plot for [i=1:4] f(word(W, i)) u 12:7 w l lw 2 lt i t word(W, i), \
     for [i=1:4] f(word(W, i)) u 12:2 w p pt 7 lt i notitle
set ylabel "P(wrong decision): accept left of theta, reject right of it"
set logscale y
set format y "1e%L"
set yrange [1e-7:1]
set key bottom center
set title "error probabilities, exact (at -1: beta', at +1: alpha')"
plot for [i=1:4] f(word(W, i)) u 12:($12 < 0 ? $7 : ($12 > 0 ? $8 : 1/0)) w lp lw 2 pt 7 lt i t word(W, i)
unset multiplot
unset logscale y
set format y
