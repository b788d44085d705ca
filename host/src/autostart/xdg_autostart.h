#pragma once
// Launch at login through an XDG autostart desktop entry "ondaro.desktop" in
// the user's autostart folder. A system entry of the same name (from a
// package) counts too; a user-scope file of that name stands in for it, and
// Hidden=true or X-GNOME-Autostart-enabled=false in it switches it off.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "data/data_store.h"
#include "platform/autostart.h"

namespace ondaro::autostart {

inline constexpr std::string_view kEntryFileName = "ondaro.desktop";

struct AutostartFolders {
  // <first of XDG_CONFIG_DIRS, default /etc/xdg>/autostart
  std::filesystem::path system;
  // ${XDG_CONFIG_HOME:-$HOME/.config}/autostart; none without a home folder
  std::optional<std::filesystem::path> user;
};

AutostartFolders resolve_autostart_folders(const data::EnvLookup& env);

// One argument of an Exec line: quoted, with the characters the desktop
// entry format reserves escaped, "%" doubled, then escaped as a string value.
std::string exec_argument(std::string_view argument);

// The whole entry that starts `executable` with "--hidden". Nothing when the
// path cannot be written in a desktop entry (not UTF-8).
std::optional<std::string> autostart_entry(const std::filesystem::path& executable);

// Whether a desktop entry's text says it must not start: Hidden=true or
// X-GNOME-Autostart-enabled=false in its [Desktop Entry] group.
bool switched_off(std::string_view entry_text);

class XdgAutostart : public Autostart {
 public:
  XdgAutostart(data::EnvLookup env, std::filesystem::path executable)
      : env_(std::move(env)), executable_(std::move(executable)) {}

  bool is_enabled() override;
  void set_enabled(bool enabled) override;

 private:
  data::EnvLookup env_;
  std::filesystem::path executable_;
};

// The running program's own executable.
std::filesystem::path running_executable(const char* argv0);

}  // namespace ondaro::autostart
