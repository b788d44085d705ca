#pragma once
// What every command-bridge test needs beside the bridge: a data store in a
// fresh folder, the app state and the platform fakes. Test fixtures derive
// from it, so these exist before the fixture's own members.
#include "shared/app_state.h"
#include "data/data_store.h"
#include "env_of.h"
#include "fakes.h"
#include "temp_folder.h"

namespace ondaro::testing {

struct BridgeParts {
  TempFolder folder;
  data::DataStore store{env_of({{"APPDATA", folder.path().string()}})};
  AppState state;
  FakeWindow window;
  FakeTray tray;
  FakeNotifier notifier;
};

}  // namespace ondaro::testing
