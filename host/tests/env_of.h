#pragma once
// An environment that holds the given variables and nothing else.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "data/data_store.h"

namespace ondaro::testing {

inline data::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace ondaro::testing
