#include "autostart/xdg_autostart.h"

#include <unistd.h>

#include "data/document_text.h"
#include "data/file_io.h"

namespace ondaro::autostart {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absolute_from(const data::EnvLookup& env, const char* name) {
  auto value = env(name);
  // The base directory rules: empty or relative values are ignored.
  if (!value || value->empty() || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Only a regular file is read: a directory, a FIFO or a device in the entry's
// place reads as no usable entry, without waiting on it.
std::optional<std::string> read_text(const fs::path& path) { return data::read_file(path); }

// Writes through a temporary file renamed into place, so a reader never sees
// half an entry. The temporary file is made afresh and the rename replaces
// whatever link was at either name, so no write lands outside the folder.
// False when any step fails.
bool write_entry(const fs::path& folder, const std::string& text) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return false;
  const fs::path target = folder / kEntryFileName;
  const fs::path temp = folder / (std::string(kEntryFileName) + ".tmp");
  if (data::write_file_durably(temp, text, 0644) || data::replace_file(temp, target)) {
    (void)::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool entry_exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// True when no file is left at `path`, also when there never was one. A
// link is removed, not what it points to; a folder of that name is left.
bool remove_file(const fs::path& path) {
  (void)::unlink(path.c_str());
  return !entry_exists(path);
}

}  // namespace

AutostartFolders resolve_autostart_folders(const data::EnvLookup& env) {
  AutostartFolders folders{fs::path("/etc/xdg") / "autostart", std::nullopt};
  if (auto dirs = env("XDG_CONFIG_DIRS")) {
    // The first absolute entry of the colon-separated list.
    std::string_view list = *dirs;
    while (!list.empty()) {
      const auto colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      if (!entry.empty() && fs::path(entry).is_absolute()) {
        folders.system = fs::path(entry) / "autostart";
        break;
      }
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  if (auto home = absolute_from(env, "XDG_CONFIG_HOME")) {
    folders.user = *home / "autostart";
  } else if (auto home_folder = absolute_from(env, "HOME")) {
    folders.user = *home_folder / ".config" / "autostart";
  }
  return folders;
}

std::string exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';  // a literal % is written %% (field codes)
  }
  quoted += '"';
  // The value is a string first: its own escapes apply before the quoting.
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c; break;
    }
  }
  return value;
}

std::optional<std::string> autostart_entry(const fs::path& executable) {
  const std::string path = executable.string();
  if (!data::is_valid_utf8(path)) return std::nullopt;
  for (char c : path) {
    // Other control characters have no escape in a desktop entry.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') return std::nullopt;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Ondaro\n"
         "Comment=Start quietly in the system tray\n"
         "Exec=" + exec_argument(path) + " --hidden\n"
         "Icon=io.ondaro.Ondaro\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool switched_off(std::string_view text) {
  bool in_entry_group = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_entry_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry_group) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    if (key == "Hidden" && value == "true") return true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
  }
  return false;
}

bool XdgAutostart::is_enabled() {
  const AutostartFolders folders = resolve_autostart_folders(env_);
  const bool system_entry = entry_exists(folders.system / kEntryFileName);
  if (!folders.user) return system_entry;
  const fs::path user_file = *folders.user / kEntryFileName;
  if (!entry_exists(user_file)) return system_entry;
  // The user's file of the same name stands in for the system one.
  auto text = read_text(user_file);
  if (!text) return false;
  return !switched_off(*text);
}

void XdgAutostart::set_enabled(bool enabled) {
  // The entry is always the user's: a system-wide one would outlive the
  // program's removal and start it for every user. A system entry (from a
  // package) is never edited, only switched off or on for this user.
  const AutostartFolders folders = resolve_autostart_folders(env_);
  if (!folders.user) return;
  const fs::path user_file = *folders.user / kEntryFileName;
  if (enabled) {
    if (auto entry = autostart_entry(executable_)) (void)write_entry(*folders.user, *entry);
    return;
  }
  if (entry_exists(folders.system / kEntryFileName)) {
    // Switched off the way the desktop does it; removing the user's file
    // would switch the system one on.
    (void)write_entry(*folders.user, "[Desktop Entry]\nType=Application\nName=Ondaro\nHidden=true\n");
  } else {
    (void)remove_file(user_file);
  }
}

fs::path running_executable(const char* argv0) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) return self;
  fs::path fallback = fs::absolute(argv0 ? argv0 : "ondaro", error);
  return error ? fs::path(argv0 ? argv0 : "ondaro") : fallback;
}

}  // namespace ondaro::autostart
