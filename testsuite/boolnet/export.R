# BoolNet's side of the agreement tests, first half: writes every network
# that BoolNet ships in its package data, and a few seeded random networks,
# to SBML-qual (toSBML) and to its text format (saveNetwork), with
# BoolNet's own synchronous transition table and synchronous attractors
# and basins, for the C++ side (bnagree) to compare with ours. Also the
# states of the cell-cycle network's asynchronous complex attractor, and
# the networks we must refuse (probabilistic, temporal).
#
#   Rscript export.R OUTDIR
#
# Files, for a network NAME: NAME.sbml, NAME.txt, NAME.table (gene names,
# then "state next" rows of 0/1 in gene order, one per state of BoolNet's
# state space) and NAME.attr (gene names, then "basin state state ..."
# rows, the cycle in BoolNet's order). For the network with fixed genes
# also fixed10.fixed ("GENE VALUE" per fixed gene) and fixed10.every (its
# successor of all 1024 states, in import.R's form).
suppressPackageStartupMessages(library(BoolNet))
args <- commandArgs(trailingOnly = TRUE)
out <- args[1]

bitString <- function(row) paste(as.integer(row), collapse = "")
decode <- function(code, n) as.integer(intToBits(code))[1:n]

writeTable <- function(net, name) {
  n <- length(net$genes)
  a <- getAttractors(net, type = "synchronous", returnTable = TRUE)
  t <- getTransitionTable(a)
  from <- as.matrix(t[, 1:n])
  to <- as.matrix(t[, (n + 1):(2 * n)])
  rows <- paste(apply(from, 1, bitString), apply(to, 1, bitString))
  writeLines(c(paste(net$genes, collapse = " "), rows), file.path(out, paste0(name, ".table")))
  attr <- sapply(seq_along(a$attractors), function(i) {
    states <- apply(as.matrix(getAttractorSequence(a, i)), 1, bitString)
    paste(c(a$attractors[[i]]$basinSize, states), collapse = " ")
  })
  writeLines(c(paste(net$genes, collapse = " "), attr), file.path(out, paste0(name, ".attr")))
}

export <- function(net, name) {
  toSBML(net, file.path(out, paste0(name, ".sbml")))
  saveNetwork(net, file.path(out, paste0(name, ".txt")))
  writeTable(net, name)
}

# Every network among the package's data sets.
sets <- data(package = "BoolNet")$results[, "Item"]
for (set in sets) {
  e <- new.env()
  data(list = set, envir = e)
  net <- get(set, envir = e)
  if (inherits(net, "BooleanNetwork")) {
    export(net, set)
  } else if (inherits(net, "ProbabilisticBooleanNetwork") ||
             inherits(net, "SymbolicBooleanNetwork")) {
    # Outside our semantics: the readers must refuse them.
    saveNetwork(net, file.path(out, paste0("refuse-", set, ".txt")))
  }
}

# Seeded random networks: NK networks of 12 and 16 genes, and one with a
# knocked-out and an over-expressed gene (BoolNet fixes them).
set.seed(14)
export(generateRandomNKNetwork(12, 3, readableFunctions = TRUE), "random12")
export(generateRandomNKNetwork(16, 2, readableFunctions = TRUE), "random16")
fixed <- generateRandomNKNetwork(10, 3, readableFunctions = TRUE)
fixed <- fixGenes(fixed, c("Gene2", "Gene7"), c(0, 1))
export(fixed, "fixed10")
# Its fixed genes, and its successor of every state, the fixed genes'
# other values included (the table above lists only the states where they
# are at their value).
held <- fixed$fixed[fixed$fixed != -1]
writeLines(paste(names(held), held), file.path(out, "fixed10.fixed"))
n <- length(fixed$genes)
every <- sapply(0:(2^n - 1), function(code) {
  s <- as.integer(intToBits(code))[1:n]
  paste(bitString(s), bitString(stateTransition(fixed, s, type = "synchronous")))
})
writeLines(c(paste(fixed$genes, collapse = " "), every), file.path(out, "fixed10.every"))

# The cell cycle's asynchronous attractors (one gene updated per
# transition): the states of each complex one.
e <- new.env()
data(cellcycle, envir = e)
a <- getAttractors(e$cellcycle, type = "asynchronous")
n <- length(e$cellcycle$genes)
rows <- c()
for (att in a$attractors) {
  if (ncol(att$involvedStates) > 1) {
    states <- apply(att$involvedStates, 2, function(code) bitString(decode(code, n)))
    rows <- c(rows, paste(states, collapse = " "))
  }
}
writeLines(c(paste(e$cellcycle$genes, collapse = " "), rows), file.path(out, "cellcycle.async"))
