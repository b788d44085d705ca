#pragma once
#include "app/start_options.h"

namespace ondaro::gtk {

// Starts the program, runs its event loop and returns the exit status.
int run_app(const StartOptions& options, char* program_name);

}  // namespace ondaro::gtk
