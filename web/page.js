// The page: a form built from the engine's catalogue, its state kept in the
// address, and the answers of the computing service (worker.js) shown as
// they come. The service runs in a Web Worker started from a Blob of the
// embedded script (a page opened from the disk may load no worker file); where
// no worker starts, it runs on the page itself.
"use strict";

const page = {
  catalogue: null,
  test: null,           // the chosen test's entry in the catalogue
  texts: {},            // field name -> the text typed, the address's state
  service: null,        // {send(message), stop()}
  sent: 0,              // id of the answer wanted (bumped when the form is refused)
  requested: 0,         // id of the last request given to the service
  requestedPart: "",    // and its part: "tables" or "curves"
  busy: false,
  typedAt: 0,           // when the last change was made
  answer: null,         // the last answer shown
  busySince: 0,         // when the service was last given work while idle
  progressTimer: 0,     // the interval that keeps the progress line moving
  computingSince: 0,    // when the answer shown was last asked for
  progressWords: "",    // the service's last report on a long table
};

const $ = (id) => document.getElementById(id);

// ---------------------------------------------------------------- the service

function startService() {
  const receive = (message) => onServiceMessage(message);
  try {
    const url = URL.createObjectURL(new Blob([QUORVAN_WORKER_SOURCE], { type: "text/javascript" }));
    const worker = new Worker(url);
    worker.onmessage = (event) => receive(event.data);
    page.service = { send: (m) => worker.postMessage(m), stop: () => worker.terminate(), inPage: false };
    document.body.dataset.service = "worker";
  } catch (error) {
    page.service = pageService(receive);
    document.body.dataset.service = "page";
  }
}

// The service on the page: its script run once as an inline script.
function pageService(receive) {
  if (typeof quorvanService === "undefined") {
    const script = document.createElement("script");
    script.textContent = QUORVAN_WORKER_SOURCE;
    document.head.appendChild(script);
  }
  const handle = quorvanService((message) => setTimeout(() => receive(message), 0));
  return { send: (m) => handle(m), stop: () => {}, inPage: true };
}

function restartService() {
  page.service.stop();
  page.busy = false;
  if (!page.service.inPage) startService();
}

function onServiceMessage(message) {
  if (message.type === "ready") {
    if (!page.catalogue) start(message.catalogue);  // a restarted service answers what it was sent
  } else if (message.type === "progress" && message.id === page.sent && document.body.dataset.state === "computing") {
    page.progressWords = "at a sample size of " + message.size + " (" + message.rows + " rows so far)";
    showProgress();
  } else if (message.type === "answer") {
    if (message.id === page.requested && message.part === page.requestedPart) page.busy = false;  // nothing more to do
    if (message.id !== page.sent) return;
    if (message.part === "curves") {
      showCurves(message.answer);
      return;
    }
    stopProgress();
    show(message.answer, message.ms);
    if (page.answer === message.answer && message.answer.kind === "tables") drawCurves();
  }
}

// ------------------------------------------------------------------- the form

function start(catalogue) {
  page.catalogue = catalogue;
  const select = $("in-test");
  for (const test of catalogue.tests) {
    const family = test.method.split(" (")[0];
    let group = [...select.children].find((g) => g.label === capitalized(family));
    if (!group) {
      group = document.createElement("optgroup");
      group.label = capitalized(family);
      select.appendChild(group);
    }
    group.appendChild(new Option(capitalized(test.title), test.name));
  }
  readAddress();
  buildForm();
  window.addEventListener("hashchange", () => { readAddress(); buildForm(); changed(); });
  $("plan").addEventListener("input", (event) => fieldChanged(event.target));
  $("plan").addEventListener("change", (event) => fieldChanged(event.target));
  $("cancel").addEventListener("click", cancel);
  $("download-csv").addEventListener("click", () => download("csv"));
  $("download-svg").addEventListener("click", () => download("svg"));
  $("download-boundaries").addEventListener("click", () => download("boundaries"));
  changed();
}

function capitalized(text) {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function testNamed(name) {
  return page.catalogue.tests.find((test) => test.name === name) || page.catalogue.tests[0];
}

function readAddress() {
  const texts = {};
  for (const [key, value] of new URLSearchParams(location.hash.slice(1))) texts[key] = value;
  page.texts = texts;
}

// The texts the state holds for the chosen test, with starting values where
// the address gives none: a fresh form (no field of the test given) is the
// test's first example, flags and choices included; a field an address
// leaves out takes its default, as an option left out does; one that
// follows the power target starts empty, following it.
function withStartingValues() {
  const test = (page.test = testNamed(page.texts.test));
  const t = page.texts;
  const fresh = Object.keys(t).every((name) => ["test", "level", "question", "power"].includes(name));
  t.test = test.name;
  const examples = exampleValues(test.examples);
  const starting = (name, kind, fallback) => {
    if (t[name] === undefined) t[name] = fallback !== undefined ? fallback : examples.values[name] || KINDS[kind].start;
  };
  starting("level", "fraction", String(page.catalogue.default_level));
  for (const p of test.parameters) {
    const example = fresh ? examples.first[p.name] : undefined;
    if (p.kind === "flag") {
      if (t[p.name] === undefined && example !== undefined) t[p.name] = "yes";
      continue;
    }
    const empty = p.optional || p.follows_power;
    const fallback = example !== undefined ? example : empty ? "" : p.default === null ? undefined : String(p.default);
    starting(p.name, p.kind, fallback);
    if (p.kind === "choice" && !p.choices.includes(t[p.name])) t[p.name] = p.optional ? "" : p.choices[0];
  }
  const questions = ["power", "sizes", "effect", ...(test.parameter_search ? ["parameter"] : [])];
  if (!questions.includes(t.question)) t.question = "power";
  if (!test.ways.some((way) => way.name === t.way)) {
    const given = (way) => t[way.name] !== undefined;
    const example = (way) => examples.first[way.name] !== undefined;
    t.way = (test.ways.find(given) || test.ways.find(example) || test.ways[0]).name;
  }
  starting("power", "fraction", "0.8");
  starting("sizes", "", Math.max(10, test.least_size) + ":50:10");
  starting("size", "", "20");
  const way = test.ways.find((w) => w.name === t.way);
  if (way.one_effect && t[way.name] === undefined) t[way.name] = startingNumbers(test, way);
  starting(way.name, way.kind);
  for (const companion of way.companions) starting(companion.name, companion.kind);
}

// Starting values of a list way: effects 1, -1, 0, ... one per level of
// the groups; of a matrix way, cell means 1, 0, 0, ... one per A·B cell (an
// interaction).
function startingNumbers(test, way) {
  const t = page.texts;
  const count = (flag) => {
    const p = test.parameters.find((q) => q[flag]);
    return p ? Number(t[p.name]) || 3 : 1;
  };
  const cells = way.matrix;
  const k = cells ? count("counts_groups") * count("counts_levels_b") : count("counts_groups");
  return Array.from({ length: Math.min(k, cells ? 2500 : 50) }, (_, i) =>
    String(i === 0 ? 1 : i === 1 && !cells ? -1 : 0)).join(",");
}

// What N counts, in the catalogue's words (of a test, or of an answer's own
// design where the design decides it).
function sizeUnit(counted) {
  return counted.size_counts === "first_group" ? "in group 1 (group 2: R·N rounded up)" : counted.size_words;
}

// The fields of the question, the same for every test.
const QUESTION_FIELDS = {
  power: { label: "Power", meaning: "the power to reach", accepts: "a number strictly between 0 and 1" },
  sizes: { label: "Sample sizes", meaning: "START:LARGEST[:INCREMENT]", accepts: "" },
  size: { label: "Sample size N", meaning: "", accepts: "a whole number from 1 to 2147483647" },
};

// A field of the chosen test as the catalogue gives it: its label, its
// meaning and what it accepts in words.
function fieldEntry(name) {
  const test = page.test;
  if (name === "level") return page.catalogue.level;
  const fields = [...test.parameters, ...test.ways, ...test.ways.flatMap((way) => way.companions)];
  return QUESTION_FIELDS[name] || fields.find((field) => field.name === name);
}

// The design parameters the form asks for: all of the test's, but the one
// the question "parameter" searches for.
function designParameters() {
  const searched = page.texts.question === "parameter" && page.test.parameter_search;
  return page.test.parameters.filter((p) => !searched || p.name !== searched.name);
}

function chosenWay() {
  return page.test.ways.find((way) => way.name === page.texts.way);
}

// One labelled field: its input (a check box for a flag, a select box for a
// choice among `choices`), its hint (unit and default) and its message.
function makeField(name, kind, hint, choices) {
  const entry = fieldEntry(name);
  const field = document.createElement("div");
  field.className = "field";
  field.id = "field-" + name;
  const label = document.createElement("label");
  label.htmlFor = "in-" + name;
  label.textContent = entry.label;
  const input = document.createElement("input");
  input.id = "in-" + name;
  input.name = name;
  input.dataset.kind = kind;
  input.autocomplete = "off";
  input.spellcheck = false;
  input.setAttribute("aria-describedby", "hint-" + name + " msg-" + name);
  const hintText = document.createElement("span");
  hintText.className = "hint";
  hintText.id = "hint-" + name;
  hintText.textContent = hint !== undefined ? hint : entry.meaning;
  const message = document.createElement("span");
  message.className = "message";
  message.id = "msg-" + name;
  if (kind === "flag") {
    input.type = "checkbox";
    input.checked = page.texts[name] === "yes";
    field.classList.add("flag");
    field.append(input, label, hintText, message);
  } else if (kind === "choice") {
    const select = document.createElement("select");
    for (const attribute of ["id", "name"]) select[attribute] = input[attribute];
    select.dataset.kind = kind;
    select.setAttribute("aria-describedby", input.getAttribute("aria-describedby"));
    if (entry.optional) select.appendChild(new Option("", ""));
    for (const word of choices) select.appendChild(new Option(word, word));
    select.value = page.texts[name];
    field.append(label, select, hintText, message);
  } else {
    input.type = "text";
    input.inputMode = kind === "count" || kind === "positive_whole" ? "numeric" : kind === "word" ? "text" : "decimal";
    input.value = page.texts[name] || "";
    field.append(label, input, hintText, message);
  }
  return field;
}

function withDefault(unit, value) {
  return (unit ? unit + "; " : "") + "default " + value;
}

function buildForm() {
  withStartingValues();
  const test = page.test;
  const t = page.texts;
  $("in-test").value = test.name;
  $("test-title").textContent = "method: " + test.method;

  const design = $("design");
  design.replaceChildren(design.querySelector("legend") || document.createElement("legend"));
  design.querySelector("legend").textContent = "Design";
  const level = page.catalogue.level;
  design.appendChild(makeField("level", "fraction", withDefault(level.meaning, page.catalogue.default_level)));
  for (const p of designParameters()) {
    const hint = p.kind === "flag" || p.optional ? p.meaning
      : p.follows_power ? p.meaning + "; left empty, the power target (" + p.default + " with sample sizes)"
      : p.default !== null ? withDefault(p.meaning, p.default) : p.meaning + "; " + p.accepts;
    const field = makeField(p.name, p.kind, hint, p.choices);
    if (p.follows_power) {
      field.querySelector("input").placeholder = t.question === "sizes" ? String(p.default) : "= power target";
    }
    design.appendChild(field);
  }

  for (const radio of document.querySelectorAll("input[name=question]")) radio.checked = radio.value === t.question;
  $("question-parameter").hidden = !test.parameter_search;
  if (test.parameter_search) {
    $("question-parameter-label").textContent = "Smallest " + test.parameter_search.label.toLowerCase() + " for a power";
  }
  const plan = $("plan-fields");
  plan.replaceChildren();
  if (t.question === "sizes") {
    plan.appendChild(makeField("sizes", "sizes", "START:LARGEST[:INCREMENT], " + sizeUnit(test) + "; from " + test.least_size));
  } else {
    plan.appendChild(makeField("power", "fraction", "the power to reach, " + QUESTION_FIELDS.power.accepts));
  }
  if (t.question === "effect" || t.question === "parameter") {
    plan.appendChild(makeField("size", "positive_whole", sizeUnit(test) + "; from " + test.least_size));
  }

  $("effect").hidden = t.question === "effect";
  const ways = $("ways");
  ways.replaceChildren();
  for (const way of test.ways) {
    const label = document.createElement("label");
    const radio = document.createElement("input");
    radio.type = "radio";
    radio.name = "way";
    radio.value = way.name;
    radio.checked = way.name === t.way;
    label.append(radio, " " + way.label);
    ways.appendChild(label);
  }
  const way = chosenWay();
  const effect = $("effect-fields");
  effect.replaceChildren();
  const list = way.one_effect ? way.accepts : way.accepts + "; several separated by commas give a table and a curve each";
  effect.appendChild(makeField(way.name, way.kind, way.meaning + "; " + list));
  for (const companion of way.companions) {
    effect.appendChild(makeField(companion.name, companion.kind, companion.meaning + "; " + companion.accepts));
  }
}

function fieldChanged(input) {
  const t = page.texts;
  if (input.name === "test") {
    page.texts = { test: input.value, level: t.level, question: t.question, power: t.power };
    buildForm();
  } else if (input.name === "question" || input.name === "way") {
    t[input.name] = input.value;
    buildForm();
  } else if (input.type === "checkbox") {
    t[input.name] = input.checked ? "yes" : "no";
  } else {
    t[input.name] = input.value;
  }
  changed();
}

// The names of the fields the plan uses, in the form's order.
function usedFields() {
  const test = page.test;
  const t = page.texts;
  const names = ["test", "level", ...designParameters().map((p) => p.name), "question"];
  names.push(...(t.question === "sizes" ? ["sizes"] : ["power"]));
  if (t.question === "effect") return [...names, "size"];
  if (t.question === "parameter") names.push("size");
  const way = chosenWay();
  return [...names, "way", way.name, ...way.companions.map((companion) => companion.name)];
}

function writeAddress() {
  const params = new URLSearchParams();
  for (const name of usedFields()) params.set(name, page.texts[name]);
  history.replaceState(null, "", "#" + params.toString());
}

// ------------------------------------------------------ checking and request

function setMessage(name, message) {
  const element = $("msg-" + name);
  if (!element) return;
  element.textContent = message || "";
  $("in-" + name).setAttribute("aria-invalid", message ? "true" : "false");
}

// The request of the form, or null after marking each field that is refused.
function readRequest() {
  const test = page.test;
  const t = page.texts;
  let refused = false;
  const check = (name, checked) => {
    setMessage(name, checked.message);
    if (checked.message) refused = true;
    return checked.value;
  };
  const request = { test: test.name, question: t.question, design: {}, plot: true, boundaries: test.boundaries };
  request.level = check("level", checkValue("fraction", t.level, page.catalogue.level.accepts));
  for (const p of designParameters()) {
    if (p.kind === "flag") request.design[p.name] = t[p.name] === "yes";
    else if ((p.optional || p.follows_power) && t[p.name] === "") setMessage(p.name, "");
    else if (p.kind === "choice") request.design[p.name] = check(p.name, checkChoice(p.accepts, p.choices, t[p.name]));
    else if (p.kind === "list") request.design[p.name] = check(p.name, checkList(p.item_kind, t[p.name], p.accepts, true));
    else request.design[p.name] = check(p.name, checkValue(p.kind, t[p.name], p.accepts));
  }
  if (t.question === "sizes") request.sizes = check("sizes", checkSizes(t.sizes));
  else request.power = check("power", checkValue("fraction", t.power, QUESTION_FIELDS.power.accepts));
  if (t.question === "effect" || t.question === "parameter") {
    request.size = check("size", checkValue("positive_whole", t.size, QUESTION_FIELDS.size.accepts));
  }
  if (t.question !== "effect") {
    const way = chosenWay();
    request.way = way.name;
    request.values = check(way.name, checkList(way.kind, t[way.name], way.accepts, way.one_effect));
    for (const companion of way.companions) {
      request[companion.name] = check(companion.name, checkValue(companion.kind, t[companion.name], companion.accepts));
    }
  }
  return refused ? null : request;
}

// The command line of the form, as its words: the program, then each
// option with its value.
function commandLine() {
  const test = page.test;
  const t = page.texts;
  const option = (name) => "--" + name.replace(/_/g, "-");
  const parts = ["quorvan", "--test " + test.name];
  if (t.level !== String(page.catalogue.default_level)) parts.push("--level " + t.level);
  for (const p of designParameters()) {
    if (p.kind === "flag") { if (t[p.name] === "yes") parts.push(option(p.name)); continue; }
    if ((p.optional || p.follows_power) && t[p.name] === "") continue;
    if (p.default !== null && t[p.name] === String(p.default) && !p.follows_power) continue;
    parts.push(option(p.name) + " " + t[p.name]);
  }
  if (t.question === "effect") return [...parts, "--solve effect", "--size " + t.size, "--power " + t.power];
  const way = chosenWay();
  for (const name of [way.name, ...way.companions.map((companion) => companion.name)]) {
    parts.push(option(name) + " " + t[name]);
  }
  if (t.question === "parameter") {
    return [...parts, "--solve " + test.parameter_search.word, "--size " + t.size, "--power " + t.power];
  }
  parts.push(t.question === "sizes" ? "--sizes " + t.sizes : "--power " + t.power);
  return parts;
}

// The command line, each option with its value kept on one line.
function showCommandLine() {
  const spans = commandLine().map((part) => {
    const span = document.createElement("span");
    span.textContent = part;
    return span;
  });
  $("command").replaceChildren(...spans.flatMap((span, i) => (i === 0 ? [span] : [" ", span])));
}

function changed() {
  page.typedAt = performance.now();
  writeAddress();
  showCommandLine();
  const request = readRequest();
  if (!request) {
    page.sent += 1;  // an answer still on its way is no longer the form's
    stopProgress();
    $("answer").textContent = "Correct the marked fields to see the answer.";
    setState("refused");
    return;
  }
  page.pending = request;
  compute();
}

function compute() {
  const request = page.pending;
  // Work in hand for a while is no longer wanted: the service starts afresh.
  // Quick work is left to finish, the answer to the newest request being the one shown.
  if (page.busy && performance.now() - page.busySince > 250) restartService();
  page.sent += 1;
  if (!page.busy) page.busySince = performance.now();
  page.busy = true;
  setState("computing");
  $("answer").textContent = "Computing…";
  startProgress();
  page.requested = page.sent;
  page.requestedPart = "tables";
  page.service.send({ type: "answer", id: page.sent, part: "tables", request: { ...request, plot: false } });
}

// The curves of the answer shown, asked for once its tables are in view:
// they take the power at every size up to the largest, which for a search
// far out can take many times the tables' time.
function drawCurves() {
  document.body.dataset.curves = "drawing";
  $("curves").hidden = true;
  page.busy = true;
  page.busySince = performance.now();
  page.requestedPart = "curves";
  const request = { ...page.pending, boundaries: false };  // drawn with the tables
  page.service.send({ type: "answer", id: page.sent, part: "curves", request });
}

function showCurves(answer) {
  document.body.dataset.curves = "drawn";
  if (!answer.svg || answer.errors || answer.failure) return;
  page.answer.svg = answer.svg;
  $("download-svg").disabled = false;
  $("curves").hidden = false;
  $("curves-picture").innerHTML = answer.svg;
}

// The progress line: the time spent, ticking while the service works, and
// its last report on a long table.
function startProgress() {
  clearInterval(page.progressTimer);
  page.computingSince = performance.now();
  page.progressWords = "";
  showProgress();
  page.progressTimer = setInterval(showProgress, 200);
}

function showProgress() {
  const seconds = (performance.now() - page.computingSince) / 1000;
  $("progress-text").textContent = "Computing" + (page.progressWords ? " the power " + page.progressWords : "") +
    "… " + seconds.toFixed(1) + " s";
  $("progress").hidden = seconds < 0.15;
}

function stopProgress() {
  clearInterval(page.progressTimer);
  $("progress").hidden = true;
}

// The page's state; while it is not "answered", the tables and curves shown
// are marked as those of the previous values.
function setState(state) {
  document.body.dataset.state = state;
  $("stale").hidden = state === "answered" || !page.answer;
}

function cancel() {
  restartService();
  page.sent += 1;
  stopProgress();
  $("answer").textContent = "Cancelled. Change a value to compute again.";
  setState("cancelled");
}

// ------------------------------------------------------------------ answers

function show(answer, ms) {
  for (const name of usedFields()) setMessage(name, "");
  if (answer.errors) {
    // A refusal of a field the form does not show is said in the answer box.
    const unmarked = Object.entries(answer.errors).filter(([name]) => !$("msg-" + name));
    for (const [name, message] of Object.entries(answer.errors)) setMessage(name, message);
    $("answer").textContent = unmarked.length === 0 ? "Correct the marked fields to see the answer."
      : "Not computed: " + unmarked.map(([, message]) => message).join("; ") + ".";
    setState("refused");
    return;
  }
  if (answer.failure) {
    $("answer").textContent = "Not computed: " + answer.failure + ".";
    setState("failed");
    return;
  }
  page.answer = answer;
  $("text-output").textContent = answer.text;
  $("download-csv").disabled = false;
  $("download-svg").disabled = true;
  $("curves").hidden = true;
  $("curves-picture").replaceChildren();
  showBoundaries(answer.boundaries_svg);
  if (answer.kind === "effect") showEffect(answer);
  else if (answer.kind === "parameter") showParameter(answer);
  else showTables(answer);
  setState("answered");
  document.body.dataset.computeMs = ms.toFixed(1);
  document.body.dataset.updateMs = (performance.now() - page.typedAt).toFixed(1);
}

// A table's effect as the form takes it: a list's values separated by
// commas (the csv separates them by semicolons).
function asTyped(value) {
  return value.replace(/;/g, ",");
}

// The power text of a row's printed line (its last field).
function powerText(row) {
  return row.text.trim().split(/\s+/).pop();
}

// A table with its caption and a heading row of column titles.
function tableHeaded(caption, titles) {
  const element = document.createElement("table");
  element.createCaption().textContent = caption;
  const head = element.createTHead().insertRow();
  for (const title of titles) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = title;
    head.appendChild(th);
  }
  return element;
}

function showTables(answer) {
  const unit = sizeUnit(answer).split(" (")[0];
  const sentences = answer.tables.map((table) => {
    const oneEffect = page.test.ways.find((w) => w.name === page.texts.way).one_effect;
    const which = answer.tables.length > 1 || oneEffect ? " (" + page.texts.way + " " + asTyped(table.value) + ")" : "";
    const last = table.rows[table.rows.length - 1];
    if (table.ending === "reached") {
      const reached = table.rows.find((row) => row.n === table.reached_size) || last;
      const sawtooth = table.sawtooth ? " " + table.sawtooth : "";
      return "N = " + table.reached_size + " " + unit + " reaches power " + page.texts.power + ": power " + powerText(reached) + which + "." + sawtooth;
    }
    if (table.ending === "out_of_reach") return "No sample size up to " + (table.checked_size || 2147483647) + " reaches the power" + which + ".";
    if (table.ending === "noncentrality_unusable") return "The noncentrality cannot be computed from these values" + which + ".";
    if (!last) return "No size in the range" + which + ".";
    const first = table.rows[0];
    return "Power " + powerText(first) + " at N = " + first.n + " to " + powerText(last) + " at N = " + last.n + " " + unit + which + ".";
  });
  $("answer").textContent = sentences.join(" ");

  const container = $("tables");
  container.replaceChildren();
  const two = answer.size_counts === "first_group";
  for (const table of answer.tables) {
    const element = tableHeaded((table.ending === "reached" ? "Search for power " + page.texts.power : "Power") +
      ", " + page.texts.way + " = " + asTyped(table.value), two ? ["N1", "N2", "Power"] : ["N " + unit, "Power"]);
    const body = element.createTBody();
    for (const row of table.rows) {
      const tr = body.insertRow();
      if (row.n === table.reached_size && table.ending === "reached") tr.className = "reached";
      const cells = two ? [row.n, row.n2 === null ? "*".repeat(11) : row.n2] : [row.n];
      for (const cell of cells) tr.insertCell().textContent = cell;
      if (row.short_again) tr.className = "short-again";
      const power = tr.insertCell();
      power.textContent = powerText(row) + (row.short_again ? " (short again)" : "");
      power.dataset.full = row.power === null ? "" : row.power;
    }
    container.appendChild(element);
  }
}

function showEffect(answer) {
  const found = answer.measures.filter((m) => m.value !== null);
  $("answer").textContent = found.length === 0
    ? "No effect reaches power " + page.texts.power + " at N = " + page.texts.size + "."
    : "Smallest detectable effect at N = " + page.texts.size + ", power " + page.texts.power + ": " +
      found.map((m) => m.name + " = " + m.text).join(", ") + ".";
  const element = tableHeaded("Smallest detectable effect", ["Measure", "Value", "Meaning"]);
  const body = element.createTBody();
  for (const m of answer.measures) {
    const tr = body.insertRow();
    tr.insertCell().textContent = m.name;
    const value = tr.insertCell();
    value.textContent = m.text;
    value.dataset.full = m.value === null ? "" : m.value;
    const meaning = tr.insertCell();
    meaning.textContent = m.meaning;
    meaning.className = "meaning";
  }
  $("tables").replaceChildren(element);
}

// The design's boundaries against the information fraction, for a test
// that has them (the command line's --plot-against information).
function showBoundaries(svg) {
  $("boundaries").hidden = !svg;
  $("download-boundaries").hidden = !svg;
  $("download-boundaries").disabled = !svg;
  if (svg) $("boundaries-picture").innerHTML = svg;
  else $("boundaries-picture").replaceChildren();
}

// The smallest value of the searched parameter for each effect value, or why
// none reaches the power.
function showParameter(answer) {
  const search = page.test.parameter_search;
  const word = search.label.toLowerCase();
  const way = page.texts.way;
  $("answer").textContent = answer.solutions.map((s) => (s.found === null
    ? capitalized(s.why) : "Smallest " + word + " " + s.found + ", power " + s.power_text) +
    " (" + way + " " + asTyped(s.value) + ", N = " + page.texts.size + ")").join(". ") + ".";
  const element = tableHeaded("Smallest " + word + " for power " + page.texts.power + " at N = " + page.texts.size,
    [way, search.label, "Power"]);
  const body = element.createTBody();
  for (const s of answer.solutions) {
    const tr = body.insertRow();
    tr.insertCell().textContent = asTyped(s.value);
    const found = tr.insertCell();
    found.textContent = s.found === null ? "none" : s.found;
    found.dataset.full = s.found === null ? "" : s.found;
    const power = tr.insertCell();
    power.textContent = s.found === null ? s.why : s.power_text;
    power.dataset.full = s.power === null ? "" : s.power;
  }
  $("tables").replaceChildren(element);
}

function download(kind) {
  const answer = page.answer;
  const text = { csv: answer.csv, svg: answer.svg, boundaries: answer.boundaries_svg }[kind];
  const type = kind === "csv" ? "text/csv" : "image/svg+xml";
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = "quorvan-" + page.test.name + (kind === "boundaries" ? "-boundaries.svg" : "." + kind);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

startService();
