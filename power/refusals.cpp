// The refusals of a design and of its effect: one routine every host shows
// in its own way, so that the command line, the module and the page refuse
// the same things with the same words.
#include <algorithm>
#include <array>
#include <string>

#include "power/catalogue.h"
#include "power/catalogue_regressions.h"
#include "power/catalogue_repeated.h"
#include "power/catalogue_equivalence.h"
#include "power/f_test.h"
#include "power/searches.h"
#include "power/second_group.h"
#include "power/shortest_text.h"

namespace quorvan {
namespace {

// "two-sided, greater or less"
std::string choice_words(std::span<const ChoiceWord> choices) {
  // No separator comes before the first word, " or " comes before the last, and ", " comes before
  // the others: one word stands alone, two give "a or b", three "a, b or c", and none give the
  // empty string.
  std::string words;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    words += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::string(choices[i].word);
  }
  return words;
}

// Why `value` is not one `spec` takes, or empty.
std::string outside_domain(const ParameterSpec& spec, const ParameterValue& value) {
  // Every failing branch below returns this same text.
  std::string expects = "expects " + accepted_words(spec);
  switch (spec.kind) {
    case ParameterKind::whole:
    // whole and number are both checked as a double inside spec.domain; any other alternative held
    // is refused.
    case ParameterKind::number: {
      const auto* number = std::get_if<double>(&value);
      return number != nullptr && spec.domain.contains(*number) ? "" : expects;
    }
    case ParameterKind::choice: {
      const auto* word = std::get_if<std::string>(&value);
      if (word == nullptr) return expects;
      // With open_words any word passes; otherwise it must equal one of the listed choices
      // exactly.
      if (spec.open_words) return "";
      for (const ChoiceWord& choice : spec.choices) {
        if (choice.word == *word) return "";
      }
      return expects;
    }
    case ParameterKind::flag:
      // A flag needs only to hold a bool, whatever its value.
      return std::holds_alternative<bool>(value) ? "" : expects;
    case ParameterKind::list:
    case ParameterKind::matrix:
      break;
  }
  // list and matrix arrive here: every element must lie in the domain, so an empty list passes.
  const auto* list = std::get_if<std::vector<double>>(&value);
  if (list == nullptr) return expects;
  for (const double x : *list) {
    if (!spec.domain.contains(x)) return expects;
  }
  return "";
}

void refuse_field(const ParameterSpec& spec, const ParameterValues& values, const TestDescriptor& test,
                  std::vector<Refusal>& refusals) {
  const ParameterValue* value = values.find(spec.name);
  // An absent field is refused only when it has neither a default nor the optional mark; otherwise
  // it is passed over silently.
  if (value == nullptr) {
    if (!spec.default_value && !spec.optional) {
      refusals.push_back({std::string(spec.name), "missing; the test " + std::string(test.name) + " needs it (" +
                                                      accepted_words(spec) + ")"});
    }
    return;
  }
  const std::string why = outside_domain(spec, *value);
  // The refusal is marked field_and_value so the host can show what was given; a missing field has
  // no value to show.
  if (!why.empty()) refusals.push_back({std::string(spec.name), why, RefusalShows::field_and_value});
}

// The named-field form of a way or companion.
std::string field_of(EffectWay way) {
  // A way name with hyphens becomes the same name with underscores, the form in which fields are
  // named.
  std::string name = effect_way(way).name;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
}

void effects_refusals(Test test, const ParameterValues& values, const Effect& e, std::vector<Refusal>& refusals) {
  // The three checks exclude one another: too many levels, then a wrong count, then all-equal
  // effects, and only the first that applies is reported.
  const std::int32_t count = tested_levels(test, values);
  if (count > MAX_EFFECTS) {
    refusals.push_back({"effects", "at most " + std::to_string(MAX_EFFECTS) + " effects; with " +
                                       std::to_string(count) + " give {range}, {delta} or {f}"});
  } else if (e.effects.size() != static_cast<std::size_t>(count)) {
    refusals.push_back({"effects", "expects " + std::to_string(count) +
                                       " numbers separated by commas, one per level of the factor tested",
                        RefusalShows::field_and_value});
  } else if (effects_sum_of_squares(e.effects) <= 0) {
    refusals.push_back({"effects", "the effects are all equal"});
  }
}

void cell_means_refusals(Test test, const ParameterValues& values, const Effect& e, std::vector<Refusal>& refusals) {
  // Widening before the multiplication keeps the product of the two level counts in 64 bits.
  const std::int64_t cells = static_cast<std::int64_t>(values.whole("levels_a")) * values.whole("levels_b");
  if (static_cast<std::int64_t>(e.effects.size()) != cells) {
    refusals.push_back({"cell_means", "expects " + std::to_string(cells) +
                                          " numbers separated by commas ({levels_a} times {levels_b}), row by row",
                        RefusalShows::field_and_value});
  } else if (!(effect_parameter(test, values, e) > 0)) {
    refusals.push_back({"cell_means", "the means have no interaction (each row is another shifted by a constant)"});
  }
}

// r2 is the R² of all the predictors: no tested; r2_full needs tested, and
// its reduced model's R² below it.
void reduced_model_refusals(const ParameterValues& values, const Effect& e, std::vector<Refusal>& refusals) {
  if (e.way == EffectWay::r2 && values.has("tested")) {
    refusals.push_back(
        {"r2", "not with {tested}; the R2 of Q predictors added is {f2}, or {r2_full} with {r2_reduced}"});
  }
  if (e.way != EffectWay::r2_full) return;
  // Without tested the reduced R² is not examined at all.
  if (!values.has("tested")) {
    refusals.push_back({"tested", "missing; {r2_full} needs it (" + POSITIVE_WHOLE.words() + ")"});
    return;
  }
  if (!r2_reduced_spec().domain.contains(e.reduced)) {
    refusals.push_back({"r2_reduced", "expects " + accepted_words(r2_reduced_spec()), RefusalShows::field_and_value});
  } else if (e.reduced >= e.value) {
    refusals.push_back({"r2_reduced", "expects less than {r2_full} " + shortest(e.value),
                        RefusalShows::field_and_value});
  }
}

// The tests whose second group follows the first by a ratio (N2 = R*N1 rounded up).
bool has_second_group(const TestDescriptor& d) { return d.size_counts == SizeCounts::first_group; }

}  // namespace

std::string accepted_words(const ParameterSpec& spec) {
  // Hand-written domain_words override everything; only without them do choices list their words,
  // flags say "no value" and the rest describe their domain.
  if (!spec.domain_words.empty()) return std::string(spec.domain_words);
  switch (spec.kind) {
    case ParameterKind::choice:
      return choice_words(spec.choices);
    case ParameterKind::flag:
      return "no value";
    case ParameterKind::whole:
    case ParameterKind::number:
    case ParameterKind::list:
    case ParameterKind::matrix:
      break;
  }
  return spec.domain.words();
}

ParameterSpec way_spec(const TestDescriptor& test, EffectWay way) {
  // The way's catalogue entry becomes an ordinary spec, so its value is checked and described like
  // any parameter; only the meaning is adapted to the test.
  const EffectWayInfo& info = effect_way(way);
  return {.name = info.name, .kind = info.kind, .domain = info.domain, .symbol = info.symbol, .label = info.label,
          .meaning = meaning_in(test, info.name, info.meaning), .domain_words = info.domain_words};
}

std::vector<Refusal> follow_power_target(Test test, ParameterValues& values,
                                         const std::function<bool(std::string_view name)>& given, double power) {
  std::vector<Refusal> refusals;
  // A zero, negative or NaN power means no target: nothing is filled in or refused.
  if (!(power > 0)) return refusals;
  std::vector<std::string_view> followed;
  for (const ParameterSpec& spec : descriptor(test).parameters) {
    if (!spec.follows_power) continue;
    // A follower that is left out takes the power; one that is given must equal it exactly, or it
    // is refused and left unchanged.
    if (!given(spec.name)) {
      values.set(spec.name, power);
      followed.push_back(spec.name);
    } else if (values.number(spec.name) != power) {
      refusals.push_back({std::string(spec.name),
                          "differs from {power} " + shortest(power) + ", the design's power target: leave it out",
                          RefusalShows::field_and_value});
    }
  }
  // The design checks run again only when something was filled in and nothing was refused, since
  // the filled-in values may now fail them.
  if (!refusals.empty() || followed.empty()) return refusals;
  for (Refusal refusal : design_refusals(test, values)) {
    // A refusal of a filled-in field is filed under power, the field actually given; refusal is a
    // copy, so only the returned list changes.
    if (std::find(followed.begin(), followed.end(), refusal.field) != followed.end()) refusal.field = "power";
    refusals.push_back(refusal);
  }
  return refusals;
}

std::vector<Refusal> design_refusals(Test test, const ParameterValues& values) {
  const TestDescriptor& d = descriptor(test);
  std::vector<Refusal> refusals;
  // level comes first, then each parameter in catalogue order, and every field refusal is
  // collected, not just the first.
  refuse_field(level_spec(), values, d, refusals);
  for (const ParameterSpec& spec : d.parameters) refuse_field(spec, values, d, refusals);
  // The test's own check and the ratio check need well-formed fields, so each runs only while
  // nothing has been refused.
  if (refusals.empty() && d.check != nullptr) d.check(values, refusals);
  // A ratio that leaves even the smallest first group without a second one.
  if (refusals.empty() && has_second_group(d)) {
    // The ratio is tried at the test's smallest first group; if even that leaves no second group,
    // no size can.
    if (const std::optional<std::string> why = second_group_refusal(values.number("ratio"), d.least_size)) {
      refusals.push_back({"ratio", *why, RefusalShows::field_and_value});
    }
  }
  return refusals;
}

std::vector<Refusal> question_refusals(Test test, const ParameterValues& values, const Question& question) {
  const TestDescriptor& d = descriptor(test);
  std::vector<Refusal> refusals;
  // A largest size of 0 skips this check; the refusal is filed under sizes when a range of sizes
  // is asked for, and under size otherwise.
  if (has_second_group(d) && question.largest_size > 0) {
    if (const std::optional<std::string> why = second_group_refusal(values.number("ratio"), question.largest_size)) {
      refusals.push_back({question.asks == Asks::sizes ? "sizes" : "size", *why});
    }
  }
  // For effect and size questions the power target is compared with the level before any search.
  if (question.asks == Asks::effect || question.asks == Asks::size) {
    if (const std::optional<std::string> why = power_at_most_level_refusal(values.number("level"), question.power)) {
      refusals.push_back({"power", *why});
    }
  }
  if (question.asks == Asks::effect && d.effect_question_check != nullptr) d.effect_question_check(values, refusals);
  return refusals;
}

std::vector<Refusal> effect_range_refusals(EffectWay way, double low, double high) {
  const EffectWayInfo& info = effect_way(way);
  // Both ends must lie in the way's domain and be strictly ordered, so 0.5:0.5 is refused.
  if (info.domain.contains(low) && info.domain.contains(high) && low < high) return {};
  return {{"effect_range",
           "expects LO:HI with LO below HI, each a value of {" + field_of(way) + "}: " + info.domain.words(),
           RefusalShows::field_and_value}};
}

std::vector<Refusal> effect_refusals(Test test, const ParameterValues& values, const Effect& effect) {
  std::vector<Refusal> refusals;
  const EffectWayInfo& info = effect_way(effect.way);
  // A way the test refuses outright ends the checks at once, with that single refusal.
  if (const char* refused = effect_way_refused(test, values, effect.way)) {
    refusals.push_back({field_of(effect.way), refused});
    return refusals;
  }
  const bool one_value = info.kind == ParameterKind::number;
  // Only single-number ways are range-checked here; effects and cell_means get their count checks
  // further down.
  if (one_value ? !info.domain.contains(effect.value) : false) {
    refusals.push_back({field_of(effect.way), "expects " + info.domain.words(), RefusalShows::field_and_value});
  }
  if (info.takes_sd && !sd_spec().domain.contains(effect.sd)) {
    refusals.push_back({"sd", "expects " + accepted_words(sd_spec()), RefusalShows::field_and_value});
  }
  // The cross-field checks below assume a valid value and sd, so any refusal so far ends the
  // checks here.
  if (!refusals.empty()) return refusals;
  reduced_model_refusals(values, effect, refusals);
  if (effect.way == EffectWay::effects) effects_refusals(test, values, effect, refusals);
  if (effect.way == EffectWay::cell_means) cell_means_refusals(test, values, effect, refusals);
  equivalence_family_effect_refusals(test, values, effect, refusals);
  // Each no-effect check below compares exactly: only a value equal to the null is refused.
  if (effect.way == EffectWay::hazard_ratio && effect.value == 1) {
    refusals.push_back({"hazard_ratio", "expects a hazard ratio other than 1 (no effect)", RefusalShows::field_and_value});
  }
  if (effect.way == EffectWay::measure_means) measure_means_refusals(values, effect, refusals);
  if (effect.way == EffectWay::p2 && effect.value == values.number("p1")) {
    refusals.push_back({"p2", "expects a proportion other than {p1}", RefusalShows::field_and_value,
                        shortest(effect.value)});
  }
  if (effect.way == EffectWay::rmsea1 && effect.value == values.number("rmsea0")) {
    refusals.push_back({"rmsea1", "expects an RMSEA other than {rmsea0}", RefusalShows::field_and_value,
                        shortest(effect.value)});
  }
  if ((effect.way == EffectWay::odds_ratio || effect.way == EffectWay::rate_ratio) && effect.value == 1) {
    refusals.push_back({field_of(effect.way), "expects a ratio other than 1 (1 is no effect)",
                        RefusalShows::field_and_value, shortest(effect.value)});
  }
  // The event rate is refused under the field name p1.
  if (effect.way == EffectWay::event_rate && effect.value == values.number("p0")) {
    refusals.push_back({"p1", "expects an event rate other than {p0} (no effect)", RefusalShows::field_and_value,
                        shortest(effect.value)});
  }
  if (effect.way == EffectWay::p_greater && effect.value == 0.5) {
    refusals.push_back({field_of(effect.way), "expects a probability other than 1/2 (1/2 is no effect)",
                        RefusalShows::field_and_value, shortest(effect.value)});
  }
  if (effect.way == EffectWay::rho2) second_correlation_refusals(test, values, effect, refusals);
  return refusals;
}

std::vector<Refusal> size_search_refusals(Test test, const ParameterValues& values, const Effect& effect) {
  const TestDescriptor& d = descriptor(test);
  std::vector<Refusal> refusals;
  equivalence_family_search_refusals(test, values, effect, refusals);
  if (!refusals.empty()) return refusals;
  // A test without an alternative parameter has no one-sided search to refuse.
  if (parameter_named(d, "alternative") == nullptr) return {};
  const Alternative alternative = alternative_of(values);
  // Only one-sided alternatives with a known null are checked: a named null_effect value, or 0
  // when null_at_zero is set.
  if (alternative == Alternative::two_sided || (d.null_effect == nullptr && !d.null_at_zero)) return {};
  const double null = d.null_effect == nullptr ? 0 : values.number(d.null_effect);
  const double parameter = effect_parameter(test, values, effect);
  // e.g. greater with a parameter of 0.2 against a null of 0.2 is refused, as is less with a
  // parameter at or above the null.
  const bool excluded = alternative == Alternative::greater ? parameter <= null : parameter >= null;
  if (!excluded) return {};
  const EffectWayInfo& way = effect_way(effect.way);
  return {{field_of(effect.way),
           std::string(way.name) + " = " + shortest(effect.value) + " with {alternative} " +
               std::string(word_of(ALTERNATIVE_WORDS, alternative)) + ": the power never exceeds the level",
           RefusalShows::message}};
}

std::string spelt_message(const std::string& message, const std::function<std::string(std::string_view)>& spell) {
  std::string spelt;
  // at marks the first character not yet copied.
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = message.find('{', at);
    const std::size_t close = open == std::string::npos ? open : message.find('}', open);
    // With no further '{', or a '{' that has no closing '}', the rest is copied unchanged.
    if (close == std::string::npos) return spelt + message.substr(at);
    // The text between the braces goes to spell, and its result replaces the whole {name}; e.g.
    // "expects {p1}" becomes "expects " followed by spell("p1").
    spelt += message.substr(at, open - at) + spell(std::string_view(message).substr(open + 1, close - open - 1));
    at = close + 1;
  }
}

}  // namespace quorvan
