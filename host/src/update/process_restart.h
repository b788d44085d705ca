#pragma once
// Starting the program again in place of this process.
#include <filesystem>
#include <string>
#include <vector>

namespace ondaro::update {

// The arguments this process was started with, the program name first.
std::vector<std::string> own_arguments();

// Replaces this process with `executable` run with `arguments`. Returns only
// when that fails, with the system's error text.
std::string start_in_place(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

}  // namespace ondaro::update
