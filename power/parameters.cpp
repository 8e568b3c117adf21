/*
 * Checks numbers against parameter domains, puts those domains into words, and stores the values a
 * host read, by name. Domain::contains applies the bounds and the nonzero and whole flags.
 * Domain::words builds a phrase, leaving the bounds to bounded_words. ParameterValues keeps a map
 * by name; its typed readers go through at, which throws for a missing name, while flag treats
 * absence as false.
 */
#include "power/parameters.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include "power/shortest_text.h"

namespace quorvan {
namespace {

// The number part of a domain's words, bounds first, then the zero left out.
std::string bounded_words(const Domain& d) {
  // Infinite bounds are left out of the words; low 0 open with high infinite gives "a number above
  // 0".
  const bool low = std::isfinite(d.low);
  const bool high = std::isfinite(d.high);
  const std::string l = shortest(d.low);
  const std::string h = shortest(d.high);
  if (low && high) {
    if (d.low_open && d.high_open) return "a number strictly between " + l + " and " + h;
    if (!d.low_open && d.high_open) return "a number from " + l + " up to but not including " + h;
    if (d.low_open) return "a number above " + l + " and at most " + h;
    return "a number from " + l + " to " + h;
  }
  if (low) return (d.low_open ? "a number above " : "a number at least ") + l;
  if (high) return (d.high_open ? "a number below " : "a number at most ") + h;
  // With no finite bound, a nonzero domain returns "a number" so that words() can turn it into "a
  // number other than 0".
  return d.nonzero ? "a number" : "any number";
}

}  // namespace

const char* parameter_kind_name(ParameterKind kind) {
  switch (kind) {
    case ParameterKind::whole:
      return "whole";
    case ParameterKind::number:
      return "number";
    case ParameterKind::choice:
      return "choice";
    case ParameterKind::flag:
      return "flag";
    case ParameterKind::list:
      return "list";
    case ParameterKind::matrix:
      break;
  }
  // matrix leaves the switch, so every enumerator gets a name.
  return "matrix";
}

bool Domain::contains(double x) const {
  // NaN is refused before any comparison.
  if (std::isnan(x)) return false;
  if (nonzero && x == 0) return false;
  if (whole && std::trunc(x) != x) return false;
  // An open end needs a strict comparison: with FRACTION, 0 and 1 are refused and 0.5 is accepted.
  if (low_open ? !(x > low) : !(x >= low)) return false;
  return high_open ? x < high : x <= high;
}

std::string Domain::words() const {
  // Whole domains state both bounds as closed, and the nonzero flag is not worded.
  if (whole) return "a whole number from " + shortest(low) + " to " + shortest(high);
  std::string bounded = bounded_words(*this);
  if (!nonzero) return bounded;
  return bounded == "a number" ? "a number other than 0" : bounded + ", other than 0";
}

std::string option_name(std::string_view name) {
  std::string option = "--" + std::string(name);
  for (char& c : option) c = c == '_' ? '-' : c;
  return option;
}

void ParameterValues::set(std::string_view name, ParameterValue value) {
  // insert_or_assign replaces an earlier value under the same name.
  values_.insert_or_assign(std::string(name), std::move(value));
}

void ParameterValues::erase(std::string_view name) {
  // The std::less<> comparator lets find take a string_view without building a std::string.
  const auto found = values_.find(name);
  if (found != values_.end()) values_.erase(found);
}

bool ParameterValues::has(std::string_view name) const { return values_.find(name) != values_.end(); }

const ParameterValue* ParameterValues::find(std::string_view name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? nullptr : &found->second;
}

const ParameterValue& ParameterValues::at(std::string_view name) const {
  const ParameterValue* value = find(name);
  if (value == nullptr) throw std::logic_error("no parameter " + std::string(name));
  return *value;
}

// Each reader throws std::bad_variant_access (a logic_error's sibling) for a
// value of another kind: a factory reading a parameter it did not declare.
double ParameterValues::number(std::string_view name) const { return std::get<double>(at(name)); }

std::int32_t ParameterValues::whole(std::string_view name) const {
  // Whole numbers are stored as doubles; static_cast truncates toward zero.
  return static_cast<std::int32_t>(std::get<double>(at(name)));
}

const std::string& ParameterValues::choice(std::string_view name) const { return std::get<std::string>(at(name)); }

bool ParameterValues::flag(std::string_view name) const {
  const ParameterValue* value = find(name);
  // An absent name gives false, but a stored value of another kind still throws
  // std::bad_variant_access.
  return value != nullptr && std::get<bool>(*value);
}

std::span<const double> ParameterValues::list(std::string_view name) const {
  // The span views the stored vector; it is valid only while that entry is neither replaced nor
  // erased.
  return std::get<std::vector<double>>(at(name));
}

}  // namespace quorvan
