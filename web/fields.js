// The reading and checking of a typed value by the kind of value it takes
// (the same domains as the command line's options; the words of a refusal
// are the catalogue's, what the field accepts), and the starting values of a
// test's fields, read from its example command lines in the catalogue.
"use strict";

// A starting value for a field of each kind that no example names.
const KINDS = {
  count: { start: "3" },
  positive_whole: { start: "1" },
  whole: { start: "0" },
  fraction: { start: "0.5" },
  from_zero: { start: "0" },
  positive: { start: "1" },
  nonzero: { start: "1" },
  correlation: { start: "0.3" },
  numbers: { start: "" },
  flag: { start: "" },
  choice: { start: "" },
  list: { start: "" },
  word: { start: "" },
};

// The option values of example command lines ("quorvan --test anova
// --groups 3 --delta 0.1 ..."), by field name ("levels_a"), the first line
// naming a field giving its value; flags take "yes". `first` holds the
// fields of the first line alone (its way of giving the effect).
function exampleValues(examples) {
  const values = {};
  const first = {};
  (examples || "").replace(/\\\n\s*/g, " ").split("\n").filter((line) => line.trim()).forEach((line, index) => {
    const words = line.trim().split(/\s+/);
    for (let i = 0; i < words.length; i++) {
      if (!words[i].startsWith("--")) continue;
      const name = words[i].slice(2).replace(/-/g, "_");
      const value = i + 1 < words.length && !words[i + 1].startsWith("--") ? words[++i] : "yes";
      if (values[name] === undefined) values[name] = value;
      if (index === 0) first[name] = value;
    }
  });
  return { values, first };
}

const LARGEST_SIZE = 2147483647;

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

// One of a choice's words, or {message} saying what it accepts.
function checkChoice(accepts, words, text) {
  return words.includes(text) ? { value: text } : { message: "expects " + accepts };
}

// The value of `text` in `kind`, or {message} saying what the field expects
// (`accepts`, in words).
function checkValue(kind, text, accepts) {
  const expects = { message: "expects " + accepts };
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
    case "word":
      value = text.trim() || null;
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

// A list of values separated by commas, each checked in `kind`: several
// values of one table each, or with `oneValue` the values of one list.
function checkList(kind, text, accepts, oneValue) {
  const values = [];
  for (const item of text.split(",")) {
    const checked = checkValue(kind, item.trim(), accepts);
    if (checked.message) {
      const several = oneValue ? "" : ", or several separated by commas";
      return { message: "'" + item.trim() + "': " + checked.message + several };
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
