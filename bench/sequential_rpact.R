# The designs of bench/sequential_designs.txt computed by the reference
# package r-cran-rpact, in the same line format as sequential_designs.cpp:
#   looks family parameter sides level power | c_1 ... c_K | IF ASN1 ASN0 | seconds
# the seconds being processor time per design inside this R process (the
# best mean over five rounds of repeats lasting at least 0.05 s each).
# Run: Rscript bench/sequential_rpact.R bench/sequential_designs.txt
suppressMessages(library(rpact))
args <- commandArgs(trailingOnly = TRUE)
lines <- readLines(args[1])
lines <- lines[!grepl("^#", lines) & nchar(lines) > 0]

compute <- function(looks, family, parameter, sides, level, power) {
  arguments <- list(kMax = looks, alpha = level, beta = 1 - power, sided = sides, typeOfDesign = family)
  if (family == "WT") arguments$deltaWT <- parameter
  if (family == "asHSD") arguments$gammaA <- parameter
  design <- do.call(getDesignGroupSequential, arguments)
  list(design = design, characteristics = getDesignCharacteristics(design))
}

cpu <- function() { t <- proc.time(); t[["user.self"]] + t[["sys.self"]] }

for (line in lines) {
  f <- strsplit(trimws(line), "[[:space:]]+")[[1]]
  looks <- as.integer(f[1]); family <- f[2]; parameter <- as.numeric(f[3])
  sides <- as.integer(f[4]); level <- as.numeric(f[5]); power <- as.numeric(f[6])
  result <- compute(looks, family, parameter, sides, level, power)
  best <- Inf
  for (round in 1:5) {
    start <- cpu(); repeats <- 0
    repeat {
      compute(looks, family, parameter, sides, level, power)
      repeats <- repeats + 1
      if (cpu() - start >= 0.05) break
    }
    best <- min(best, (cpu() - start) / repeats)
  }
  ch <- result$characteristics
  cat(sprintf("%d %s %g %d %g %g |", looks, family, parameter, sides, level, power),
      sprintf(" %.12f", result$design$criticalValues), " |",
      sprintf(" %.12f", c(ch$inflationFactor, ch$averageSampleNumber1, ch$averageSampleNumber0)),
      sprintf(" | %.6g\n", best), sep = "")
}
