// Group-sequential designs of a table, computed in process: for each design
// of the file given (bench/sequential_designs.txt: looks, family, parameter,
// sides, level, power per line), the efficacy bounds, the inflation factor,
// the expected sizes under the alternative and the null relative to the
// fixed design, and the processor time per design (the best mean over five
// rounds of repeats lasting at least 0.05 s each). One line per design:
//   looks family parameter sides level power | c_1 … c_K | IF ASN1 ASN0 | seconds
// Run: build/bench/bench/sequential_designs bench/sequential_designs.txt
// (bench/sequential_vs_rpact.sh compares it with the reference package).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "power/group_sequential.h"

namespace {

using namespace quorvan;

SequentialDesign design_of(int looks, const std::string& family, double parameter, int sides, double level,
                           double power) {
  SequentialDesign design;
  design.timing = equal_timing(looks);
  design.two_sided = sides == 2;
  design.level = level;
  design.power = power;
  if (family == "OF") design.boundary = BoundaryFamily::obrien_fleming;
  if (family == "P") design.boundary = BoundaryFamily::pocock;
  if (family == "WT") design.boundary = BoundaryFamily::wang_tsiatis, design.delta = parameter;
  if (family.starts_with("as")) design.boundary = BoundaryFamily::spending;
  if (family == "asOF") design.alpha_spending = {SpendingFamily::lan_demets_obrien_fleming, 0};
  if (family == "asP") design.alpha_spending = {SpendingFamily::lan_demets_pocock, 0};
  if (family == "asHSD") design.alpha_spending = {SpendingFamily::hwang_shih_decani, parameter};
  return design;
}

double seconds_per_design(const SequentialDesign& design) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const std::clock_t start = std::clock();
    int repeats = 0;
    do {
      sequential_design(design);
      ++repeats;
    } while (std::clock() - start < CLOCKS_PER_SEC / 20);
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / repeats);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sequential_designs DESIGNS-FILE\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int looks = 0, sides = 0;
    std::string family;
    double parameter = 0, level = 0, power = 0;
    fields >> looks >> family >> parameter >> sides >> level >> power;
    const SequentialDesign design = design_of(looks, family, parameter, sides, level, power);
    const SequentialResult result = sequential_design(design);
    std::printf("%d %s %g %d %g %g |", looks, family.c_str(), parameter, sides, level, power);
    for (const SequentialLook& look : result.looks) std::printf(" %.12f", look.efficacy);
    std::printf(" | %.12f %.12f %.12f | %.6g\n", result.inflation, result.expected_alternative * result.inflation,
                result.expected_null * result.inflation, seconds_per_design(design));
  }
  return 0;
}
