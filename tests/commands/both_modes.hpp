#pragma once
// Group cases in both output modes: a case as written for a person, and the same command
// with --json, where standard error stays empty (failures in both modes: check_failures).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/in_process.hpp"

namespace vaxtel::test {

// `json_text` as --json prints it: pretty, members sorted, a line feed.
inline std::string pretty(const std::string& json_text) { return nlohmann::json::parse(json_text).dump(2) + "\n"; }

// Adds `human` and, named "... --json", the same case with "--json" after its arguments,
// standard output `json_out` and nothing on standard error.
inline void add_both_modes(std::vector<GroupCase>& cases, const GroupCase& human, std::string json_out) {
  GroupCase json = human;
  json.name += " --json";
  json.args.push_back("--json");
  json.want_out = std::move(json_out);
  json.want_err = "";
  cases.push_back(human);
  cases.push_back(std::move(json));
}

}  // namespace vaxtel::test
