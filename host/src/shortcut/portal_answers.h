#pragma once
// What the desktop's GlobalShortcuts portal answered, read as what the user
// gets: the shortcut is bound to a key, or it is not available here and the
// settings say why and what to do instead. Nothing here talks to D-Bus.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hotkeys.h"

namespace ondaro::shortcut {

inline constexpr const char* kQuickOpenShortcutId = "quick-open";

// One shortcut of an answer: its id and the desktop's description of the
// keys it put on it (empty when it put none).
struct PortalShortcut {
  std::string id;
  std::string trigger;
};

// A portal request's Response: 0 done, 1 cancelled by the user, 2 failed.
struct PortalAnswer {
  unsigned response = 2;
  // The answer's "shortcuts" member; nothing when it had none.
  std::optional<std::vector<PortalShortcut>> shortcuts;
};

// Where binding the quick-open shortcut stands after an answer.
struct PortalStep {
  enum class Next {
    list,         // the session is open: ask what the desktop already holds for us
    bind,         // nothing held yet: ask the desktop to bind it (it may ask the user, once)
    bound,        // the desktop holds it on `trigger`
    unavailable,  // nothing bound; `reason` says why
  };
  Next next = Next::unavailable;
  std::string trigger;
  std::string reason;
};

// CreateSession's answer: `session_handle` is the session it gave, if any.
// `call_error` is set when the portal refused the call itself.
PortalStep after_session(const PortalAnswer& answer, bool has_session_handle,
                         const std::optional<std::string>& call_error = std::nullopt);

// ListShortcuts' answer: a shortcut held from an earlier start is taken as
// it is (no second binding, no second question to the user).
PortalStep after_list(const PortalAnswer& answer);

// BindShortcuts' answer. `app_id` is the id the portal knows this program
// by (see portal_app_id), used to tell why nothing was bound.
PortalStep after_bind(const PortalAnswer& answer, std::string_view app_id,
                      const std::optional<std::string>& call_error = std::nullopt);

// ShortcutsChanged: the user changed the keys in the desktop's settings.
PortalStep after_change(const std::vector<PortalShortcut>& shortcuts);

// What the settings are told while the step stands; `waiting` before the
// session and the first answer are in.
HotkeyBinding portal_binding(const PortalStep& step, bool waiting);

// The way around any unavailable shortcut, after its reason.
std::string unavailable_note(std::string_view reason);

// The application id the portal gives a program that is not sandboxed: the
// one in the name of the systemd unit it was started in, as desktop
// launchers name them ("app-[<launcher>-]<id>-<random>.scope",
// "app-[<launcher>-]<id>[@<random>].service"), read from the text of
// /proc/self/cgroup. Empty when it was started some other way (by hand, from
// a terminal), which the portal treats as an unknown app.
std::string portal_app_id(std::string_view cgroup_text);

}  // namespace ondaro::shortcut
