# BoolNet's side of the attractor agreement test: writes its cell-cycle
# network and seeded random NK networks in its text format (saveNetwork),
# with BoolNet's own attractors of each, for run_attractors.sh to compare
# with smc attractors:
#   NAME.txt     the network
#   NAME.sync    getAttractors(type = "synchronous"), exhaustive: one line
#                per attractor, "basin state state ..." in cycle order
#   NAME.all     getAttractors(type = "asynchronous", method = "chosen")
#                from every state (networks of at most 10 genes): one line
#                per attractor, its states in any order
#   NAME.random  the same from BoolNet's default random start states
#                (networks of at most 10 genes)
# States are 0/1 strings in gene order. Networks with fixed genes are
# left out: BoolNet leaves them out of its state space, which smc counts
# whole.
#
#   Rscript attractors.R OUTDIR
suppressPackageStartupMessages(library(BoolNet))
args <- commandArgs(trailingOnly = TRUE)
out <- args[1]

bitString <- function(row) paste(as.integer(row), collapse = "")
decode <- function(code, n) as.integer(intToBits(code))[1:n]
path <- function(name, ext) file.path(out, paste0(name, ".", ext))

writeAsync <- function(a, n, file) {
  rows <- sapply(a$attractors, function(att) {
    paste(apply(att$involvedStates, 2, function(code) bitString(decode(code, n))), collapse = " ")
  })
  writeLines(rows, file)
}

export <- function(net, name) {
  n <- length(net$genes)
  saveNetwork(net, path(name, "txt"))
  a <- getAttractors(net, type = "synchronous")
  rows <- sapply(seq_along(a$attractors), function(i) {
    states <- apply(as.matrix(getAttractorSequence(a, i)), 1, bitString)
    paste(c(a$attractors[[i]]$basinSize, states), collapse = " ")
  })
  writeLines(rows, path(name, "sync"))
  if (n <= 10) {
    every <- lapply(0:(2^n - 1), function(code) decode(code, n))
    writeAsync(getAttractors(net, type = "asynchronous", method = "chosen", startStates = every),
               n, path(name, "all"))
  }
  # BoolNet's random-start search slows down sharply with the genes
  # (8 s for 12 here).
  if (n <= 10)
    writeAsync(getAttractors(net, type = "asynchronous"), n, path(name, "random"))
}

e <- new.env()
data(cellcycle, envir = e)
export(e$cellcycle, "cellcycle")
set.seed(25)
for (shape in list(c(8, 2), c(9, 3), c(10, 2), c(10, 1), c(12, 3), c(16, 2), c(18, 2))) {
  net <- generateRandomNKNetwork(shape[1], shape[2], readableFunctions = TRUE)
  if (all(net$fixed == -1))
    export(net, sprintf("nk%d-%d", shape[1], shape[2]))
}
