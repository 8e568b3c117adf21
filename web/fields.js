// The words of the page's fields: labels, hints and starting values by the
// names the catalogue gives, and the reading and checking of a typed value by
// the kind of value it takes (the same domains and words as the command
// line's options). A parameter or way the tables below do not name still
// gets a field: its name as label and a starting value of its kind.
"use strict";

const FIELD_WORDS = {
  level: { label: "Level of the test (α)", unit: "probability of a false rejection" },
  power: { label: "Power", unit: "probability, 0 < P < 1" },
  sizes: { label: "Sample sizes", unit: "START:LARGEST[:INCREMENT]" },
  size: { label: "Sample size N", unit: "" },
  groups: { label: "Number of groups (K)", unit: "groups", start: "3" },
  levels_a: { label: "Levels of factor A", unit: "levels, whose main effect is tested", start: "3" },
  levels_b: { label: "Levels of factor B", unit: "levels", start: "2" },
  interactions: { label: "Interactions in the model", unit: "main effects only when unchecked" },
  effect: { label: "Effect tested", unit: "a or b: a factor's main effect; interaction: A × B (with interactions)" },
  treatments: { label: "Number of treatments (K)", unit: "treatments, each block holding all K", start: "4" },
  df1: { label: "Numerator degrees of freedom", unit: "df1", start: "2" },
  c1: { label: "C1 of df2 = C1·N − C0", unit: "whole number", start: "3" },
  c0: { label: "C0 of df2 = C1·N − C0", unit: "whole number", start: "2" },
  p1: { label: "Proportion in group 1 (P1)", unit: "proportion", start: "0.5" },
  ratio: { label: "Ratio of group sizes (R)", unit: "group 2 to group 1" },
  alternative: { label: "Alternative hypothesis", unit: "the effect differs from 0, is above it, or is below it" },
  no_correction: { label: "Without the continuity correction", unit: "the plain normal approximation; corrected when unchecked" },
  predictors: { label: "Predictors in the full model (P)", unit: "predictors", start: "5" },
  tested: { label: "Predictors tested (Q)", unit: "those the full model adds to the other P − Q; at most P, all P when left empty" },
  df: { label: "Degrees of freedom", unit: "cells − 1 for a test of fit, (rows − 1)·(columns − 1) for a table", start: "2" },
  sd: { label: "Standard deviation (S)", unit: "same unit as the effects", start: "2" },
  effects: { label: "Effects, one per level", unit: "E1,...,EK in the data's unit, one per level of the factor tested" },
  cell_means: { label: "Cell means", unit: "the A·B means row by row (A's level 1 at B's levels 1 to B, then level 2, ...)" },
  range: { label: "Range of the group means", unit: "spread evenly, in the data's unit", start: "1" },
  delta: { label: "Delta (D)", unit: "average squared effect / error variance", start: "0.1" },
  f: { label: "Cohen's f", unit: "√D", start: "0.25" },
  difference: { label: "Mean of the differences", unit: "in the data's unit", start: "1" },
  d: { label: "Cohen's d", unit: "mean difference / its standard deviation", start: "0.5" },
  c: { label: "C", unit: "noncentrality per unit sample size: C·N", start: "0.3" },
  rho: { label: "Correlation ρ", unit: "at the alternative", start: "0.3" },
  p2: { label: "Proportion in group 2 (P2)", unit: "proportion, other than P1", start: "0.7" },
  f2: { label: "Cohen's f²", unit: "of the predictors tested: R²/(1 − R²) when all are", start: "0.15" },
  r2: { label: "R²", unit: "of the P predictors, the test of R² = 0", start: "0.13" },
  r2_full: { label: "R² of the full model", unit: "with the R² of the reduced model", start: "0.3" },
  r2_reduced: { label: "R² of the reduced model", unit: "without the Q predictors tested; below the full model's", start: "0.2" },
  w: { label: "Cohen's w", unit: "√ Σ (P1 − P0)²/P0 over the cells", start: "0.3" },
};

// What each kind of value accepts, in the command line's words, and a
// starting value for a field of that kind that the table above does not name.
const KINDS = {
  count: { accepts: "a whole number from 2 to 2147483647", start: "3" },
  positive_whole: { accepts: "a whole number from 1 to 2147483647", start: "1" },
  whole: { accepts: "a whole number from -2147483648 to 2147483647", start: "0" },
  fraction: { accepts: "a number strictly between 0 and 1", start: "0.5" },
  from_zero: { accepts: "a number from 0 up to but not including 1", start: "0" },
  positive: { accepts: "a number above 0", start: "1" },
  nonzero: { accepts: "a number other than 0", start: "1" },
  correlation: { accepts: "a number strictly between -1 and 1, other than 0", start: "0.3" },
  numbers: { accepts: "K numbers separated by commas, not all equal", start: "" },
  flag: { accepts: "", start: "" },
  choice: { accepts: "", start: "" },
};

const LARGEST_SIZE = 2147483647;

function fieldWords(name) {
  return FIELD_WORDS[name] || { label: name.replace(/_/g, " "), unit: "" };
}

// A finite decimal number, the whole text (as the command line reads it:
// no blanks, no "inf", no hexadecimal); null for anything else.
function readReal(text) {
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(text)) return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return null;
  if (value === 0 && /[1-9]/.test(text.replace(/[eE].*$/, ""))) return null;  // underflow
  return value;
}

function readWhole(text, lowest, highest) {
  if (!/^[+-]?\d+$/.test(text)) return null;
  const value = Number(text);
  return value >= lowest && value <= highest ? value : null;
}

// One of a choice's words, or {message} listing them.
function checkChoice(words, text) {
  if (words.includes(text)) return { value: text };
  return { message: "expects " + words.slice(0, -1).join(", ") + " or " + words[words.length - 1] };
}

// The value of `text` in `kind`, or {message} saying what the field expects.
function checkValue(kind, text) {
  const expects = { message: "expects " + KINDS[kind].accepts };
  let value = null;
  switch (kind) {
    case "count":
      value = readWhole(text, 2, LARGEST_SIZE);
      break;
    case "positive_whole":
      value = readWhole(text, 1, LARGEST_SIZE);
      break;
    case "whole":
      value = readWhole(text, -2147483648, 2147483647);
      break;
    default: {
      const x = readReal(text);
      const within = {
        fraction: (v) => v > 0 && v < 1,
        from_zero: (v) => v >= 0 && v < 1,
        positive: (v) => v > 0,
        nonzero: (v) => v !== 0,
        correlation: (v) => v !== 0 && v > -1 && v < 1,
        numbers: () => true,
      }[kind];
      value = x !== null && within(x) ? x : null;
    }
  }
  return value === null ? expects : { value };
}

// A list of values separated by commas, each checked in `kind`.
function checkList(kind, text) {
  const values = [];
  for (const item of text.split(",")) {
    const checked = checkValue(kind, item.trim());
    if (checked.message) {
      return { message: "'" + item.trim() + "': " + checked.message + (kind === "numbers" ? "" : ", or several separated by commas") };
    }
    values.push(checked.value);
  }
  return { value: values };
}

// START:LARGEST[:INCREMENT] of whole numbers from 1, START not above LARGEST.
function checkSizes(text) {
  const parts = text.split(":");
  const numbers = parts.map((part) => readWhole(part, 1, LARGEST_SIZE));
  if (parts.length < 2 || parts.length > 3 || numbers.includes(null) || numbers[0] > numbers[1]) {
    return { message: "expects START:LARGEST[:INCREMENT], whole numbers from 1 to 2147483647, START not above LARGEST" };
  }
  return { value: [numbers[0], numbers[1], parts.length === 3 ? numbers[2] : 1] };
}
