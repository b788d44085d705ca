/*
 * Turns each answer of the GlobalShortcuts portal into the next step of binding the quick-open
 * shortcut: open a session, list what is held, bind, then follow changes. Every failure becomes an
 * unavailable step whose reason, followed by unavailable_note's way around it, is what the
 * settings show. A held shortcut counts as bound only when the desktop put a key on it.
 * portal_app_id reads the systemd unit from /proc/self/cgroup text and derives the id the portal
 * would give, so that a bind that bound nothing can be explained.
 */
#include "shortcut/portal_answers.h"

#include <algorithm>
#include <cstdlib>
#include <regex>

namespace ondaro::shortcut {
namespace {

PortalStep unavailable(std::string reason) { return {PortalStep::Next::unavailable, {}, std::move(reason)}; }

// Nothing when the answer carried no shortcuts or none with the quick-open id.
const PortalShortcut* quick_open(const std::optional<std::vector<PortalShortcut>>& shortcuts) {
  if (!shortcuts) return nullptr;
  for (const auto& shortcut : *shortcuts)
    if (shortcut.id == kQuickOpenShortcutId) return &shortcut;
  return nullptr;
}

// A held shortcut with a key works; one without a key does nothing.
PortalStep held(const PortalShortcut& shortcut) {
  if (shortcut.trigger.empty())
    return unavailable("The desktop holds Ondaro's shortcut but has no key on it; give it one in the desktop's shortcut settings");
  return {PortalStep::Next::bound, shortcut.trigger, {}};
}

// Response 1 is a cancel by the user; 2 and any other value read as a failure.
std::string answer_text(unsigned response) {
  return response == 1 ? "cancelled" : "failed";
}

}  // namespace

std::string unavailable_note(std::string_view reason) {
  std::string note(reason);
  // The period is added only when missing, and the space only after a non-empty reason: "The
  // desktop bound nothing" becomes "The desktop bound nothing. Bind a key …", while an empty
  // reason leaves just the instruction.
  if (!note.empty() && note.back() != '.') note += '.';
  if (!note.empty()) note += ' ';
  return note + "Bind a key to \u201condaro --toggle\u201d in the desktop's keyboard settings.";
}

PortalStep after_session(const PortalAnswer& answer, bool has_session_handle,
                         const std::optional<std::string>& call_error) {
  // Checked in this order: a refused call, then a non-zero response, then a missing session
  // handle.
  if (call_error) return unavailable("The desktop's shortcuts service refused a session (" + *call_error + ")");
  if (answer.response != 0)
    return unavailable("The desktop's shortcuts service opened no session (" + answer_text(answer.response) + ")");
  if (!has_session_handle) return unavailable("The desktop's shortcuts service opened no session");
  return {PortalStep::Next::list, {}, {}};
}

PortalStep after_list(const PortalAnswer& answer) {
  if (answer.response == 0)
    if (const PortalShortcut* shortcut = quick_open(answer.shortcuts)) return held(*shortcut);
  // Not held yet, or the desktop would not say: ask for it.
  return {PortalStep::Next::bind, {}, {}};
}

PortalStep after_bind(const PortalAnswer& answer, std::string_view app_id,
                      const std::optional<std::string>& call_error) {
  if (call_error) return unavailable("The desktop refused to bind it (" + *call_error + ")");
  // Cancelled (1) and failed (2 or any other value) get different reasons; the shortcuts are
  // looked at only after response 0.
  if (answer.response == 1) return unavailable("Not bound: the request was cancelled in the desktop's dialog");
  if (answer.response != 0) return unavailable("The desktop could not bind it");
  if (const PortalShortcut* shortcut = quick_open(answer.shortcuts)) return held(*shortcut);
  // An empty id means portal_app_id found no launcher unit, which explains why the portal bound
  // nothing.
  if (app_id.empty())
    return unavailable(
        "The desktop bound nothing: it does not know this copy of Ondaro (started outside the desktop's app menu)");
  return unavailable("The desktop bound nothing");
}

PortalStep after_change(const std::vector<PortalShortcut>& shortcuts) {
  if (const PortalShortcut* shortcut = quick_open(shortcuts)) return held(*shortcut);
  return unavailable("The desktop no longer holds Ondaro's shortcut");
}

// A step still at list or bind is shown as waiting, the same as before the first answer.
HotkeyBinding portal_binding(const PortalStep& step, bool waiting) {
  if (waiting) return {"portal", "", "Waiting for the desktop to bind it"};
  if (step.next == PortalStep::Next::bound) return {"portal", step.trigger, ""};
  if (step.next == PortalStep::Next::unavailable) return {"none", "", unavailable_note(step.reason)};
  return {"portal", "", "Waiting for the desktop to bind it"};
}

namespace {

// systemd escapes unit-name characters as \xNN ("-" is \x2d).
std::string unescape_unit(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Example: "my\x2dapp" gives "my-app"; a backslash not followed by two hex digits is copied as
    // it is.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const std::string hex(name.substr(i + 2, 2));
      char* end = nullptr;
      const long value = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 2) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

// The portal's own two patterns, tried in this order.
std::string app_id_of_unit(const std::string& unit) {
  static const std::regex scope(R"(^app-(?:[[:alnum:]]+-)?(.+?)(?:-[[:alnum:]]*)(?:\.scope|\.slice)$)");
  static const std::regex service(R"(^app-(?:[[:alnum:]]+-)?(.+?)(?:@[[:alnum:]]*|-autostart)?\.service$)");
  std::smatch match;
  if (std::regex_match(unit, match, scope) || std::regex_match(unit, match, service)) return unescape_unit(match[1].str());
  return {};
}

}  // namespace

std::string portal_app_id(std::string_view cgroup_text) {
  // cgroup v2: one line "0::/user.slice/user-1000.slice/user@1000.service/app.slice/<unit>"; under
  // v1 the systemd hierarchy's line holds the same path. The unit is the
  // first part after the user's manager that is not a slice.
  size_t start = 0;
  while (start < cgroup_text.size()) {
    size_t end = cgroup_text.find('\n', start);
    if (end == std::string_view::npos) end = cgroup_text.size();
    const std::string_view line = cgroup_text.substr(start, end - start);
    start = end + 1;
    // Only the unified hierarchy's line or the v1 systemd line holds the unit path; other
    // controller lines are skipped.
    const bool unified = line.substr(0, 3) == "0::";
    const bool systemd_v1 = line.find(":name=systemd:") != std::string_view::npos;
    if (!unified && !systemd_v1) continue;
    const size_t manager = line.find("/user@");
    if (manager == std::string_view::npos) continue;
    std::string_view rest = line.substr(manager + 1);
    rest = rest.substr(std::min(rest.find('/'), rest.size()));
    while (!rest.empty()) {
      rest.remove_prefix(1);  // the '/'
      const std::string_view part = rest.substr(0, rest.find('/'));
      rest.remove_prefix(part.size());
      if (part.size() >= 6 && part.substr(part.size() - 6) == ".slice") continue;
      return app_id_of_unit(std::string(part));
    }
  }
  return {};
}

}  // namespace ondaro::shortcut
