// validate: statistical validation of the tests. It feeds each test
// Bernoulli outcomes from seeded generators, in-process, many runs per true
// success probability, and compares what the tests do with theory: Wald's
// approximations for SPRT, Wald's error bounds for WALD, the
// Chernoff-Hoeffding guarantee for CHB, the Bayesian guarantees of BFT, BFTI
// and BEST, the anytime coverage of CS, and an exact computation of every
// quantity by propagating the success-count distribution (for CS, bounds
// from the rule on C_n alone, see Sequential.h).
//
//   validate [--out DIR] [--runs R] [--threads K] [--seed S]
//       the full study: writes DIR/tables.md and one data file per test line
//       (DIR/<line>.dat; DIR/<line>.wald.dat for SPRT), for bench/validate/plot.gp
//   validate --check [--threads K]
//       the reduced study for the test suite: asserts the guarantees, with
//       margins from Chernoff's bound that a correct test exceeds by chance
//       with probability below 1e-9 per assertion; exit status 1 on a failure
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>

#include "BFT.h"
#include "BFTI.h"
#include "BayesEstim.h"
#include "CHB.h"
#include "ConfidenceSequence.h"
#include "Cpus.h"
#include "ErrorRateSprt.h"
#include "Experiment.h"
#include "SPRT.h"
#include "Theory.h"

using namespace smc;

namespace {

const double chanceFailure = 1e-9;

// One representative test line and the grid it is run on. Hypothesis tests
// run at theta + k * width for the offsets k below; width is the line's
// delta, or a comparable step for the tests that have none.
struct Line {
  const char *text;
  bool hypothesis;
  double theta, width;
  unsigned long runs, cap; // runs per point and the sample cap of one run
};

const double offsets[] = {-4, -3, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 3, 4};
const double estimatorGrid[] = {0.01, 0.02, 0.05, 0.1, 0.2,  0.3,  0.4, 0.5,
                                0.6,  0.7,  0.8,  0.9, 0.95, 0.98, 0.99};

std::vector<Line> fullLines(unsigned long runs) {
  return {
      {"SPRT 0.5 100 0.05", true, 0.5, 0.05, runs, 1000000},
      {"SPRT 0.9 1000 0.02", true, 0.9, 0.02, runs, 1000000},
      {"BFT 0.5 100 1 1", true, 0.5, 0.05, runs / 5, 20000},
      {"BFT 0.9 1000 1 1", true, 0.9, 0.02, runs / 5, 20000},
      {"BFTI 0.5 100 1 1 0.05", true, 0.5, 0.05, runs, 1000000},
      {"BFTI 0.9 1000 1 1 0.02", true, 0.9, 0.02, runs, 1000000},
      {"Lai 0.5 0.001", true, 0.5, 0.05, runs, 1000000},
      {"Lai 0.9 0.0001", true, 0.9, 0.02, runs, 1000000},
      {"CHB 0.05 0.95", false, 0, 0, runs, 1000000},
      {"CHB 0.01 0.99", false, 0, 0, runs, 1000000},
      {"BEST 0.05 0.95 1 1", false, 0, 0, runs, 1000000},
      {"BEST 0.02 0.99 1 1", false, 0, 0, runs / 5, 1000000},
      {"BEST 0.05 0.95 20 80", false, 0, 0, runs, 1000000},
      {"CS 0.05 0.95", false, 0, 0, runs, 1000000},
      {"CS 0.02 0.99", false, 0, 0, runs / 5, 1000000},
      {"CS 0.01 0.99", false, 0, 0, runs / 20, 1000000},
      {"WALD 0.5 0.05 0.01 0.01", true, 0.5, 0.05, runs, 1000000},
      {"WALD 0.5 0.05 0.05 0.1", true, 0.5, 0.05, runs, 1000000},
      {"WALD 0.9 0.02 0.001 0.01", true, 0.9, 0.02, runs, 1000000},
      {"WALD 0.1 0.05 0.01 0.05", true, 0.1, 0.05, runs, 1000000},
  };
}

std::string keywordOf(const std::string &line) { return line.substr(0, line.find(' ')); }

std::string slug(const std::string &line) {
  std::string s = line;
  for (char &ch : s)
    if (ch == ' ')
      ch = '_';
  return s;
}

std::vector<double> gridOf(const Line &line) {
  std::vector<double> grid;
  if (!line.hypothesis)
    return std::vector<double>(std::begin(estimatorGrid), std::end(estimatorGrid));
  for (double k : offsets) {
    const double p = std::round((line.theta + k * line.width) * 1e9) / 1e9;
    if (p > 0 && p < 1)
      grid.push_back(p);
  }
  return grid;
}

// Where p lies for a hypothesis test with indifference half-width delta (0
// for the tests without one).
std::string regionOf(double p, double theta, double delta) {
  const double eps = 1e-9;
  if (std::fabs(p - theta) < eps)
    return "theta";
  if (delta > 0 && std::fabs(p - (theta - delta)) < eps)
    return "lower border";
  if (delta > 0 && std::fabs(p - (theta + delta)) < eps)
    return "upper border";
  if (p < theta - delta)
    return "H1";
  if (p > theta + delta)
    return "H0";
  return "indifference";
}

std::string num(double v, int digits = 4) {
  if (std::isnan(v))
    return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

std::uint64_t seedOf(std::uint64_t base, std::size_t line, std::size_t point) {
  return base * 1000003ULL + line * 1009ULL + point;
}

struct Options {
  bool check = false;
  std::string out = ".";
  unsigned long runs = 10000;
  unsigned threads = 0;
  std::uint64_t seed = 20240607;
  std::string only; // run only the lines that begin with this text
};

[[noreturn]] void usage() {
  std::cout << "Usage: validate [--out DIR] [--runs R] [--threads K] [--seed S]\n"
               "       validate --check [--threads K]"
            << std::endl;
  std::exit(1);
}

Options parse(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--check")
      o.check = true;
    else if (a == "--out" && hasValue)
      o.out = argv[++i];
    else if (a == "--runs" && hasValue)
      o.runs = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--threads" && hasValue)
      o.threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--only" && hasValue)
      o.only = argv[++i];
    else if (a == "--seed" && hasValue)
      o.seed = std::strtoull(argv[++i], nullptr, 10);
    else
      usage();
  }
  if (o.runs == 0)
    usage();
  if (o.threads == 0)
    o.threads = smc::usableCpus();
  return o;
}

std::ofstream openOut(const std::string &path) {
  std::ofstream file(path);
  if (!file) {
    std::cerr << "validate: cannot write " << path << std::endl;
    std::exit(1);
  }
  return file;
}

// The borders and the Bayes-factor bounds of a hypothesis line.
struct Bounds {
  double delta = 0;     // indifference half-width (0 if none)
  double rejectUnderH0; // bound on P(reject) with p drawn from the prior on H0
  double acceptUnderH1; // bound on P(accept) with p drawn from the prior on H1
  double alpha = 1, beta = 1;
  bool bayes = false;
};

// For the Bayes factor tests the factor B is, up to the constant kappa, the
// ratio m0/m1 of the marginal likelihoods under the prior restricted to each
// hypothesis: B = kappa m0/m1 with kappa = P0 / (1 - P1), P0 and P1 the prior
// masses of the two hypotheses (kappa = 1 for BFT, where P0 = 1 - P1; below 1
// for BFTI, whose prior odds count the indifference region on the null side).
// With p drawn from the prior on H1, m0/m1 is a non-negative martingale of
// mean 1, so by Ville's inequality P(B ever > T) <= kappa / T; with p drawn
// from the prior on H0, m1/m0 is one, so P(B ever < 1/T) <= 1 / (kappa T).
// For SPRT the same argument at the borders (the likelihood ratio of p1
// against p0 under p0, and its inverse under p1) gives Wald's 1/T.
Bounds boundsOf(const std::string &line) {
  Test *test = makeTest(line);
  Bounds b{};
  if (auto *sprt = dynamic_cast<SPRT *>(test)) {
    b.delta = sprt->delta;
    b.rejectUnderH0 = b.acceptUnderH1 = 1 / sprt->T;
  } else if (auto *wald = dynamic_cast<ErrorRateSprt *>(test)) {
    // Wald's bounds at the borders: alpha/(1 - beta) and beta/(1 - alpha).
    const ErrorRateSprt::Parameters &q = wald->given;
    b.delta = q.delta;
    b.rejectUnderH0 = q.alpha / (1 - q.beta);
    b.acceptUnderH1 = q.beta / (1 - q.alpha);
  } else if (auto *bfti = dynamic_cast<BFTI *>(test)) {
    b.delta = bfti->delta;
    b.bayes = true;
    b.alpha = bfti->alpha;
    b.beta = bfti->beta;
    const double p1 = gsl_cdf_beta_P(bfti->lowerBorder, bfti->alpha, bfti->beta);
    const double p0 = gsl_cdf_beta_Q(bfti->upperBorder, bfti->alpha, bfti->beta);
    const double kappa = p0 / (1 - p1);
    b.rejectUnderH0 = 1 / (kappa * bfti->T);
    b.acceptUnderH1 = kappa / bfti->T;
  } else if (auto *bft = dynamic_cast<BFT *>(test)) {
    b.bayes = true;
    b.alpha = bft->alpha;
    b.beta = bft->beta;
    b.rejectUnderH0 = b.acceptUnderH1 = 1 / bft->T;
  } else {
    b.rejectUnderH0 = b.acceptUnderH1 = std::nan("");
  }
  return b;
}

// ---------------------------------------------------------------- full study

int fullStudy(const Options &o) {
  std::vector<Line> lines;
  for (const Line &line : fullLines(o.runs))
    if (std::string(line.text).compare(0, o.only.size(), o.only) == 0)
      lines.push_back(line);
  std::vector<Job> jobs;
  std::vector<ExactJob> exactJobs, sequenceJobs;
  struct Point {
    std::size_t line;
    double p;
  };
  std::vector<Point> points;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::vector<double> grid = gridOf(lines[l]);
    for (std::size_t i = 0; i < grid.size(); ++i) {
      jobs.push_back(
          {lines[l].text, fixedAt(grid[i]), lines[l].runs, lines[l].cap, seedOf(o.seed, l, i)});
      const bool cs = keywordOf(lines[l].text) == "CS";
      // CS's exact figures come from computeSequenceExact; its rule on
      // C_n alone at the study's floor of 1e-250 would take hours.
      exactJobs.push_back({lines[l].text, grid[i], cs ? 0 : lines[l].cap});
      sequenceJobs.push_back({lines[l].text, grid[i], cs ? lines[l].cap : 0});
      points.push_back({l, grid[i]});
    }
  }
  // Prior-averaged runs: p drawn from the prior restricted to each hypothesis
  // for the Bayes factor tests, and from the whole prior for BEST.
  struct Averaged {
    std::string line, region;
    double bound;
    bool rejection; // the bound is on rejections (else on acceptances or coverage)
  };
  std::vector<Averaged> averaged;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line &line = lines[l];
    const std::string key = keywordOf(line.text);
    if (key == "BFT" || key == "BFTI") {
      const Bounds b = boundsOf(line.text);
      jobs.push_back({line.text, drawnFrom(b.alpha, b.beta, line.theta + b.delta, 1), line.runs,
                      line.cap, seedOf(o.seed, l, 100)});
      averaged.push_back(
          {line.text, "H0: p >= " + num(line.theta + b.delta), b.rejectUnderH0, true});
      jobs.push_back({line.text, drawnFrom(b.alpha, b.beta, 0, line.theta - b.delta), line.runs,
                      line.cap, seedOf(o.seed, l, 101)});
      averaged.push_back(
          {line.text, "H1: p <= " + num(line.theta - b.delta), b.acceptUnderH1, false});
    } else if (key == "BEST") {
      Test *t = makeTest(line.text);
      auto *best = dynamic_cast<BayesEstim *>(t);
      jobs.push_back({line.text, drawnFrom(best->alpha, best->beta, 0, 1), line.runs, line.cap,
                      seedOf(o.seed, l, 100)});
      averaged.push_back({line.text, "prior", best->c, false});
    }
  }
  std::cerr << "validate: " << jobs.size() << " simulation jobs, " << exactJobs.size()
            << " exact computations, " << o.threads << " threads" << std::endl;
  const std::vector<Tally> tallies = simulate(jobs, o.threads);
  const std::vector<Exact> exacts = computeExact(exactJobs, o.threads);
  // A floor of 1e-18 keeps x within about 9 standard deviations of its mean
  // and finishes CS 0.01 0.99 in minutes; the dropped mass is reported.
  const std::vector<Outcome> sequenceExacts = computeSequenceExact(sequenceJobs, o.threads, 1e-18);
  struct BorderRow {
    std::string line;
    double alpha, beta, exactAlpha, exactBeta, simAlpha, simBeta, meanLow, meanHigh;
    unsigned long runs;
  };
  std::vector<BorderRow> borders;

  std::ofstream md = openOut(o.out + "/tables.md");
  md << "<!-- Written by bench/validate (validate --runs " << o.runs << " --seed " << o.seed
     << "). -->\n";
  std::size_t at = 0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line &line = lines[l];
    std::ofstream dat = openOut(o.out + "/" + slug(line.text) + ".dat");
    md << "\n### " << line.text << "\n\n"
       << line.runs << " runs per point, cap " << line.cap << " samples per run.\n\n";
    if (line.hypothesis) {
      const Bounds b = boundsOf(line.text);
      Test *test = makeTest(line.text);
      auto *sprt = dynamic_cast<SPRT *>(test);
      md << "| p | region | accept | reject | undecided | mean n | sd n | max n | exact accept | "
            "exact mean n";
      if (sprt != nullptr)
        md << " | Wald accept | Wald ASN";
      md << " |\n|---|---|---|---|---|---|---|---|---|---";
      if (sprt != nullptr)
        md << "|---|---";
      md << "|\n";
      dat << "# " << line.text
          << ": p accept reject undecided meanN sdN exactAccept exactReject exactMeanN "
             "waldAccept waldAsn offset\n";
      auto *wald = dynamic_cast<ErrorRateSprt *>(test);
      if (wald != nullptr)
        borders.push_back({line.text, wald->given.alpha, wald->given.beta, 0, 0, 0, 0,
                           0, 0, line.runs});
      for (; at < points.size() && points[at].line == l; ++at) {
        const Tally &t = tallies[at];
        const Exact &e = exacts[at];
        const double p = points[at].p;
        Wald w{std::nan(""), std::nan(""), 0};
        if (sprt != nullptr)
          w = waldSprt(p, sprt->lowerBorder, sprt->upperBorder, sprt->T);
        md << "| " << num(p) << " | " << regionOf(p, line.theta, b.delta) << " | "
           << num(t.fraction(t.accepted)) << " | " << num(t.fraction(t.rejected)) << " | "
           << num(t.fraction(t.undecided)) << " | " << num(t.meanN()) << " | " << num(t.sdN())
           << " | " << t.maxN << " | " << num(e.accepted) << " | " << num(e.meanN);
        if (sprt != nullptr)
          md << " | " << num(w.accept) << " | " << num(w.asn);
        md << " |\n";
        dat << p << ' ' << t.fraction(t.accepted) << ' ' << t.fraction(t.rejected) << ' '
            << t.fraction(t.undecided) << ' ' << t.meanN() << ' ' << t.sdN() << ' ' << e.accepted
            << ' ' << e.rejected << ' ' << e.meanN << ' ' << w.accept << ' ' << w.asn << ' '
            << (line.width > 0 ? (p - line.theta) / line.width : 0) << '\n';
        if (wald != nullptr && regionOf(p, line.theta, b.delta) == "upper border") {
          borders.back().exactAlpha = e.rejected;
          borders.back().simAlpha = t.fraction(t.rejected);
          borders.back().meanHigh = e.meanN;
        }
        if (wald != nullptr && regionOf(p, line.theta, b.delta) == "lower border") {
          borders.back().exactBeta = e.accepted;
          borders.back().simBeta = t.fraction(t.accepted);
          borders.back().meanLow = e.meanN;
        }
        if (t.ties != 0)
          md << "\n(" << t.ties << " decisions at x/n = theta at p = " << num(p) << ")\n";
      }
      if (sprt != nullptr) {
        std::ofstream wald = openOut(o.out + "/" + slug(line.text) + ".wald.dat");
        wald << "# " << line.text << ": p waldAccept waldAsn\n";
        const double lo = line.theta - 4.5 * line.width, hi = line.theta + 4.5 * line.width;
        for (int i = 0; i <= 400; ++i) {
          const double p = lo + (hi - lo) * i / 400;
          const Wald w = waldSprt(p, sprt->lowerBorder, sprt->upperBorder, sprt->T);
          wald << p << ' ' << w.accept << ' ' << w.asn << '\n';
        }
      }
    } else {
      Test *test = makeTest(line.text);
      auto *chb = dynamic_cast<CHB *>(test);
      const auto *sequence = dynamic_cast<ConfidenceSequence *>(test);
      const bool cs = sequence != nullptr;
      if (cs) {
        const double delta = sequence->given.delta, c = sequence->given.c;
        const unsigned long N =
            static_cast<unsigned long>(std::ceil(std::log(1 / (1 - c)) / (2 * delta * delta)));
        md << "Simulated: the rule itself (running intersection). Exact: the rule on C_n alone, "
              "whose P(stayed) (p in every C_k up to its stop) bounds the rule's coverage from "
              "below and whose mean n bounds the rule's from above; mass below 1e-18 dropped "
              "(counted as undecided). CHB's N for the same (delta, c) is "
           << N << ", with the exact binomial coverage beside.\n\n"
           << "| p | coverage | p in interval | exact P(stayed), bound | mean n | sd n | min n | "
              "max n | exact mean n on C_n alone, bound | mean n / CHB N | CHB exact coverage "
              "|\n|---|---|---|---|---|---|---|---|---|---|---|\n";
        dat << "# " << line.text
            << ": p coverage inInterval meanN sdN exactStayed exactMeanN nominal chbN "
               "chbCoverage exactAloneCoverage\n";
        for (; at < points.size() && points[at].line == l; ++at) {
          const Tally &t = tallies[at];
          const Outcome &e = sequenceExacts[at];
          const double p = points[at].p, chbCover = binomialCoverage(N, p, delta);
          md << "| " << num(p) << " | " << num(t.fraction(t.covered)) << " | "
             << num(t.fraction(t.inInterval)) << " | " << num(e.stayed) << " | " << num(t.meanN())
             << " | " << num(t.sdN()) << " | " << t.minN << " | " << t.maxN << " | " << num(e.meanN)
             << " | " << num(t.meanN() / static_cast<double>(N), 3) << " | " << num(chbCover)
             << " |\n";
          if (e.undecided > 1e-12 || t.undecided != 0)
            md << "\n(undecided at p = " << num(p) << ": exact mass " << num(e.undecided, 3) << ", "
               << t.undecided << " simulated runs)\n\n";
          dat << p << ' ' << t.fraction(t.covered) << ' ' << t.fraction(t.inInterval) << ' '
              << t.meanN() << ' ' << t.sdN() << ' ' << e.stayed << ' ' << e.meanN << ' ' << c << ' '
              << N << ' ' << chbCover << ' ' << e.covered << '\n';
        }
        continue;
      }
      md << "| p | coverage | exact coverage | p in interval | mean n | sd n | min n | max n | "
            "exact mean n |\n|---|---|---|---|---|---|---|---|---|\n";
      dat << "# " << line.text
          << ": p coverage inInterval meanN sdN exactCoverage exactMeanN nominal\n";
      for (; at < points.size() && points[at].line == l; ++at) {
        const Tally &t = tallies[at];
        const Exact &e = exacts[at];
        const double p = points[at].p;
        const double exactCover =
            chb != nullptr ? binomialCoverage(chb->N, p, chb->delta) : e.covered;
        md << "| " << num(p) << " | " << num(t.fraction(t.covered)) << " | " << num(exactCover)
           << " | " << num(t.fraction(t.inInterval)) << " | " << num(t.meanN()) << " | "
           << num(t.sdN()) << " | " << t.minN << " | " << t.maxN << " | " << num(e.meanN) << " |\n";
        dat << p << ' ' << t.fraction(t.covered) << ' ' << t.fraction(t.inInterval) << ' '
            << t.meanN() << ' ' << t.sdN() << ' ' << exactCover << ' ' << e.meanN << ' '
            << *test->params().find("c") << '\n';
      }
      if (chb != nullptr)
        md << "\nN = " << chb->N << "; nominal c = " << num(chb->c)
           << ", two-sided Hoeffding guarantee 2c - 1 = " << num(2 * chb->c - 1) << ".\n";
    }
  }
  md << "\n### Averaged over the prior\n\n"
        "| test | p drawn from the prior on | runs | reject | accept | undecided | p in "
        "interval | bound |\n|---|---|---|---|---|---|---|---|\n";
  for (std::size_t i = 0; i < averaged.size(); ++i, ++at) {
    const Tally &t = tallies[at];
    const Averaged &a = averaged[i];
    const bool best = keywordOf(a.line) == "BEST";
    md << "| " << a.line << " | " << a.region << " | " << t.runs << " | "
       << (best ? "-" : num(t.fraction(t.rejected))) << " | "
       << (best ? "-" : num(t.fraction(t.accepted))) << " | " << num(t.fraction(t.undecided))
       << " | " << (best ? num(t.fraction(t.inInterval)) : "-") << " | "
       << (best ? ">= " : (a.rejection ? "reject <= " : "accept <= ")) << num(a.bound) << " |\n";
  }
  if (!borders.empty()) {
    md << "\n### WALD: error rates at the borders\n\n"
          "alpha' = P(reject) at theta + delta, beta' = P(accept) at theta - delta; Wald's "
          "bounds alpha/(1 - beta) and beta/(1 - alpha).\n\n"
          "| line | runs | alpha' exact | alpha' simulated | alpha | bound | beta' exact | beta' "
          "simulated | beta | bound | exact mean n at theta -+ delta |\n"
          "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const BorderRow &r : borders)
      md << "| `" << r.line << "` | " << r.runs << " | " << num(r.exactAlpha) << " | "
         << num(r.simAlpha) << " | " << num(r.alpha) << " | " << num(r.alpha / (1 - r.beta))
         << " | " << num(r.exactBeta) << " | " << num(r.simBeta) << " | " << num(r.beta) << " | "
         << num(r.beta / (1 - r.alpha)) << " | " << num(r.meanLow) << " / " << num(r.meanHigh)
         << " |\n";
  }
  std::cerr << "validate: wrote " << o.out << "/tables.md" << std::endl;
  return 0;
}

// ---------------------------------------------------------------- the check

// One assertion per call; each prints one line and counts its failure.
struct Checker {
  int total = 0, failed = 0;

  void report(bool ok, const std::string &text) {
    ++total;
    failed += ok ? 0 : 1;
    std::cout << (ok ? "ok   " : "FAIL ") << text << std::endl;
  }
  // The true probability is at most `bound`: the fraction may exceed it only
  // by Chernoff's margin.
  void atMost(const std::string &what, const Tally &t, unsigned long count, double bound) {
    const double f = t.fraction(count), m = marginAbove(bound, t.runs, chanceFailure);
    report(f <= bound + m, what + ": " + num(f) + " <= " + num(bound) + " + " + num(m, 3) + " (" +
                               std::to_string(t.runs) + " runs)");
  }
  void atLeast(const std::string &what, const Tally &t, unsigned long count, double bound) {
    const double f = t.fraction(count), m = marginBelow(bound, t.runs, chanceFailure);
    report(f >= bound - m, what + ": " + num(f) + " >= " + num(bound) + " - " + num(m, 3) + " (" +
                               std::to_string(t.runs) + " runs)");
  }
  // The true probability is exactly q: both tails get half the failure budget.
  void near(const std::string &what, const Tally &t, unsigned long count, double q) {
    const double f = t.fraction(count);
    const double up = marginAbove(q, t.runs, chanceFailure / 2);
    const double down = marginBelow(q, t.runs, chanceFailure / 2);
    report(f <= q + up && f >= q - down, what + ": " + num(f) + " in " + num(q) + " -" +
                                             num(down, 3) + " +" + num(up, 3) + " (" +
                                             std::to_string(t.runs) + " runs)");
  }
  void holds(bool ok, const std::string &what) { report(ok, what); }
};

int check(const Options &o) {
  const std::uint64_t seed = 7;
  const char *sprt = "SPRT 0.5 100 0.05", *sprt9 = "SPRT 0.9 1000 0.02";
  const char *bft = "BFT 0.5 100 1 1", *bfti = "BFTI 0.5 100 1 1 0.05";
  const char *lai = "Lai 0.5 0.001", *chb = "CHB 0.05 0.95", *best = "BEST 0.05 0.95 1 1";
  const char *cs = "CS 0.05 0.95", *wald = "WALD 0.5 0.05 0.05 0.1";
  const Bounds bftBounds = boundsOf(bft), bftiBounds = boundsOf(bfti);
  const std::vector<Job> jobs = {
      {sprt, fixedAt(0.55), 50000, 1000000, seed + 1},
      {sprt, fixedAt(0.45), 50000, 1000000, seed + 2},
      {sprt, fixedAt(0.5), 20000, 1000000, seed + 3},
      {sprt9, fixedAt(0.92), 20000, 1000000, seed + 4},
      {sprt9, fixedAt(0.88), 20000, 1000000, seed + 5},
      {bft, drawnFrom(1, 1, 0.5, 1), 20000, 10000, seed + 6},
      {bft, drawnFrom(1, 1, 0, 0.5), 20000, 10000, seed + 7},
      {bfti, drawnFrom(1, 1, 0.55, 1), 20000, 1000000, seed + 8},
      {bfti, drawnFrom(1, 1, 0, 0.45), 20000, 1000000, seed + 9},
      {lai, fixedAt(0.5), 20000, 1000000, seed + 10},
      {chb, fixedAt(0.5), 20000, 1000000, seed + 11},
      {chb, fixedAt(0.3), 20000, 1000000, seed + 12},
      {best, drawnFrom(1, 1, 0, 1), 10000, 1000000, seed + 13},
      {best, fixedAt(0.3), 10000, 1000000, seed + 14},
      {cs, fixedAt(0.5), 5000, 1000000, seed + 15},
      {cs, fixedAt(0.1), 10000, 1000000, seed + 16},
      {cs, fixedAt(0.02), 10000, 1000000, seed + 17},
      {wald, fixedAt(0.55), 20000, 1000000, seed + 18},
      {wald, fixedAt(0.45), 20000, 1000000, seed + 19},
  };
  const std::vector<Tally> t = simulate(jobs, o.threads);
  const std::vector<Exact> exact =
      computeExact({{sprt, 0.5, 1000000}, {best, 0.3, 1000000}, {best, 0.5, 1000000},
                    {wald, 0.55, 1000000}, {wald, 0.45, 1000000}},
                   o.threads);
  // CS on C_n alone: at p = 0.3 to its end (floor 1e-18), and at p = 0.02
  // up to CHB's N = 600, where the mass still undecided (with the dropped
  // mass, floor 1e-30) bounds P(n > 600) for the rule itself.
  const std::vector<Outcome> csExact =
      computeSequenceExact({{cs, 0.3, 1000000}}, o.threads, 1e-18);
  const std::vector<Outcome> csTail = computeSequenceExact({{cs, 0.02, 600}}, o.threads, 1e-30);
  Checker c;
  const std::string s = sprt, s9 = sprt9, b = bft, bi = bfti, h = chb, e = best;
  // Wald: at a border the error probability is at most 1/T (Ville's
  // inequality for the likelihood ratio), and less beyond it.
  c.atMost(s + ", p = 0.55 (upper border): P(reject)", t[0], t[0].rejected, 0.01);
  c.atMost(s + ", p = 0.45 (lower border): P(accept)", t[1], t[1].accepted, 0.01);
  // At theta = 0.5 the test is symmetric, so it accepts with probability 1/2.
  c.near(s + ", p = 0.5: P(accept)", t[2], t[2].accepted, 0.5);
  c.holds(std::fabs(exact[0].accepted - 0.5) < 1e-9 && exact[0].undecided < 1e-12,
          s + ", p = 0.5: exact P(accept) " + num(exact[0].accepted, 12) + " = 1/2");
  c.atMost(s9 + ", p = 0.92 (upper border): P(reject)", t[3], t[3].rejected, 0.001);
  c.atMost(s9 + ", p = 0.88 (lower border): P(accept)", t[4], t[4].accepted, 0.001);
  // Bayes factor tests: with p drawn from the prior on one hypothesis, the
  // probability of deciding for the other is bounded (see boundsOf).
  c.atMost(b + ", p ~ prior on H0: P(reject)", t[5], t[5].rejected, bftBounds.rejectUnderH0);
  c.atMost(b + ", p ~ prior on H1: P(accept)", t[6], t[6].accepted, bftBounds.acceptUnderH1);
  c.atMost(bi + ", p ~ prior on H0: P(reject)", t[7], t[7].rejected, bftiBounds.rejectUnderH0);
  c.atMost(bi + ", p ~ prior on H1: P(accept)", t[8], t[8].accepted, bftiBounds.acceptUnderH1);
  // Lai's boundary g(t) is positive, so a run at x/n = theta (divergence 0)
  // never stops there and the clock-seeded coin is never drawn.
  c.holds(t[9].ties == 0 && t[9].undecided == 0,
          std::string(lai) + ", p = 0.5: " + std::to_string(t[9].ties) + " decisions at a tie, " +
              std::to_string(t[9].undecided) + " undecided runs");
  // CHB: every run takes exactly N samples; Hoeffding's two-sided bound
  // guarantees coverage 2c - 1 for the N computed from ln(1/(1 - c)); the
  // coverage is the binomial sum.
  Test *chbTest = makeTest(chb);
  const unsigned long N = dynamic_cast<CHB *>(chbTest)->N;
  for (int i : {10, 11}) {
    const double p = jobs[static_cast<std::size_t>(i)].truth.p;
    const std::string at = h + ", p = " + num(p);
    c.holds(t[i].minN == N && t[i].maxN == N, at + ": samples " + std::to_string(t[i].minN) + ".." +
                                                  std::to_string(t[i].maxN) +
                                                  " = N = " + std::to_string(N));
    c.atLeast(at + ": coverage", t[i], t[i].covered, 0.9);
    c.near(at + ": coverage", t[i], t[i].covered, binomialCoverage(N, p, 0.05));
  }
  // BEST: averaged over the prior, the final interval holds p with
  // probability at least c (the posterior mass at the stop is at least c);
  // at a fixed p inside the unit interval the frequentist coverage of the
  // uniform prior is close to c.
  c.atLeast(e + ", p ~ prior: P(p in interval)", t[12], t[12].inInterval, 0.95);
  c.near(e + ", p = 0.3: coverage", t[13], t[13].covered, exact[1].covered);
  c.holds(std::fabs(exact[1].covered - 0.95) < 0.01 && std::fabs(exact[2].covered - 0.95) < 0.01,
          e + ": exact coverage " + num(exact[1].covered) + " at p = 0.3 and " +
              num(exact[2].covered) + " at p = 0.5, within 0.01 of c = 0.95");
  // CS: the coverage is at least c at every p (Ville's inequality for the
  // mixture martingale, ConfidenceSequence.h); the simulated runs use the
  // class itself, through the registry. The exact P(stayed) of the rule on
  // C_n alone is the probability of the event that the proof bounds; it is
  // at least c. At p = 0.02 the rule needs far fewer samples than CHB's
  // N = 600: its runs stop no later than those of the rule on C_n alone, so
  // P(a run exceeds 600) <= q, the exact undecided mass at 600 of that rule,
  // and P(some of R runs does) <= R q, which must itself be below 1e-9 for
  // the assertion on the largest n to fail by chance that rarely.
  const std::string v = cs;
  c.atLeast(v + ", p = 0.5: coverage", t[14], t[14].covered, 0.95);
  c.atLeast(v + ", p = 0.1: coverage", t[15], t[15].covered, 0.95);
  c.holds(csExact[0].stayed >= 0.95 && csExact[0].undecided < 1e-9,
          v + ", p = 0.3, on C_n alone: exact P(p in every C_k) " + num(csExact[0].stayed, 6) +
              " >= 0.95 (undecided mass " + num(csExact[0].undecided, 3) + ")");
  const double tail = csTail[0].undecided * static_cast<double>(t[16].runs);
  c.holds(tail < chanceFailure && t[16].maxN <= 600,
          v + ", p = 0.02: every run under CHB's N = 600 (largest " + std::to_string(t[16].maxN) +
              ", mean " + num(t[16].meanN()) + "; R P(n > 600) <= " + num(tail, 3) + ")");
  // WALD: at the borders alpha' <= alpha/(1 - beta) and beta' <= beta/(1 -
  // alpha) (ErrorRateSprt.h); the exact values obey them, and the simulated
  // rates equal the exact ones. alpha != beta, so swapping them fails.
  const std::string w = wald;
  const double alphaBound = 0.05 / 0.9, betaBound = 0.1 / 0.95;
  c.atMost(w + ", p = 0.55 (upper border): P(reject)", t[17], t[17].rejected, alphaBound);
  c.atMost(w + ", p = 0.45 (lower border): P(accept)", t[18], t[18].accepted, betaBound);
  c.holds(exact[3].rejected <= alphaBound && exact[4].accepted <= betaBound,
          w + ": exact alpha' " + num(exact[3].rejected) + " <= " + num(alphaBound) +
              ", exact beta' " + num(exact[4].accepted) + " <= " + num(betaBound));
  c.near(w + ", p = 0.55: P(reject)", t[17], t[17].rejected, exact[3].rejected);
  c.near(w + ", p = 0.45: P(accept)", t[18], t[18].accepted, exact[4].accepted);
  if (c.failed != 0) {
    std::cerr << "validate: " << c.failed << " of " << c.total << " assertions failed" << std::endl;
    return 1;
  }
  std::cout << "validate: all " << c.total << " assertions hold" << std::endl;
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  gsl_set_error_handler_off();
  const Options o = parse(argc, argv);
  if (o.check)
    return check(o);
  return fullStudy(o);
}
