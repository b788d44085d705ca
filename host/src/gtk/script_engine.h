#pragma once

namespace ondaro::gtk {

// Call before WebKit starts. The page is a small app that runs no long hot
// loops: the script engine's optimising compilers (DFG, FTL) cost the web
// process about 5 MiB and buy it nothing; its first compiler stays. A value
// the user set for either is kept.
void keep_script_engine_lean();

}  // namespace ondaro::gtk
