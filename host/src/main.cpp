// Ondaro's native host: see gtk/app_runner.cpp for the start-up.
#include <string_view>
#include <vector>

#include "app/start_options.h"
#include "gtk/app_runner.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return ondaro::gtk::run_app(ondaro::scan_start_args(args), argv[0]);
}
