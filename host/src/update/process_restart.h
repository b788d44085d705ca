#pragma once
// Starting the program again in place of this process.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ondaro::update {

// The arguments this process was started with, the program name first.
std::vector<std::string> own_arguments();

// The processes this one started and has not collected yet, from every
// thread's list in /proc/self/task.
std::vector<pid_t> child_processes();

// Collects every process this one started, so that none is left behind as a
// zombie of the program that takes this process's place (which would never
// wait for them). Each has `grace` to end by itself, as the web view's
// helpers do once the web view is gone; what is left is asked to end
// (SIGTERM), and `grace` later made to (SIGKILL). Returns how many had to be
// asked or made to end.
int end_child_processes(std::chrono::milliseconds grace);

// Replaces this process with `executable` run with `arguments`. Returns only
// when that fails, with the system's error text.
std::string start_in_place(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

}  // namespace ondaro::update
