# BoolNet's side of the agreement tests, second half: loads the models that
# we wrote (SBML-qual with loadSBML, BoolNet text with loadNetwork) and
# writes BoolNet's synchronous successor of states for bnagree to compare
# with the model we wrote them from: every state for up to 12 genes,
# otherwise 2000 seeded random states.
#
#   Rscript import.R FILE...      (FILE.table is written beside each FILE)
suppressPackageStartupMessages(library(BoolNet))
bitString <- function(row) paste(as.integer(row), collapse = "")
set.seed(14)
for (file in commandArgs(trailingOnly = TRUE)) {
  net <- if (grepl("\\.sbml$", file)) loadSBML(file) else loadNetwork(file)
  n <- length(net$genes)
  states <- if (n <= 12) {
    t(sapply(0:(2^n - 1), function(code) as.integer(intToBits(code))[1:n]))
  } else {
    matrix(sample(0:1, 2000 * n, replace = TRUE), ncol = n)
  }
  rows <- apply(states, 1, function(s) {
    paste(bitString(s), bitString(stateTransition(net, s, type = "synchronous")))
  })
  writeLines(c(paste(net$genes, collapse = " "), rows), paste0(file, ".table"))
}
