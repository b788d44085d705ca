#include "gtk/script_engine.h"

#include <cstdlib>

namespace ondaro::gtk {

void keep_script_engine_lean() {
  // The web process inherits these; the engine reads them when it starts.
  setenv("JSC_useDFGJIT", "0", /*overwrite=*/0);
  setenv("JSC_useFTLJIT", "0", /*overwrite=*/0);
}

}  // namespace ondaro::gtk
