// How the portal's answers become what the settings say about the shortcut.
#include "shortcut/portal_answers.h"

#include <gtest/gtest.h>

namespace ondaro::shortcut {
namespace {

using Next = PortalStep::Next;
using Shortcuts = std::vector<PortalShortcut>;

// Builds an answer from a response code and an optional shortcut list; leaving the list out models
// an answer with no shortcuts member. In these cases 0 is success, 1 a cancel and 2 a failure.
PortalAnswer answered(unsigned response, std::optional<Shortcuts> shortcuts = std::nullopt) {
  return {response, std::move(shortcuts)};
}

// after_session takes the answer, whether a session handle came back, and optionally the error of
// the call itself. Only response 0 with a handle goes on to listing; a call error is named in the
// reason, as in "refused a session (No such interface)".
TEST(PortalSession, AnOpenSessionAsksWhatIsHeldAndAnyFailureIsUnavailableWithTheWayAround) {
  EXPECT_EQ(after_session(answered(0), true).next, Next::list);
  struct Case {
    const char* what;
    PortalStep step;
    const char* reason;
  };
  const Case cases[] = {
      {"refused by the user", after_session(answered(1), false), "opened no session (cancelled)"},
      {"failed", after_session(answered(2), false), "opened no session (failed)"},
      {"no handle", after_session(answered(0), false), "opened no session"},
      {"the call refused", after_session(answered(2), false, std::string("No such interface")),
       "refused a session (No such interface)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.step.next, Next::unavailable);
    EXPECT_NE(c.step.reason.find(c.reason), std::string::npos) << c.step.reason;
    // The second argument is false here because the step is final, not awaiting an answer.
    const HotkeyBinding binding = portal_binding(c.step, false);
    EXPECT_EQ(binding.mechanism, "none");
    // Every failure note ends with the command the user can bind by hand.
    EXPECT_NE(binding.note.find("\u201condaro --toggle\u201d"), std::string::npos) << binding.note;
    // Never the old claim that the desktop refuses shortcuts altogether.
    EXPECT_EQ(binding.note.find("refused system-wide shortcuts"), std::string::npos);
  }
}

// Only the shortcut with id "quick-open" counts. If it is held with a key it is taken as bound
// with no new bind; if held with an empty key it is unavailable rather than bound again; anything
// else leads to a bind.
TEST(PortalList, AShortcutHeldFromAnEarlierStartIsTakenWithoutBindingAgain) {
  struct Case {
    const char* what;
    PortalAnswer answer;
    Next next;
    const char* trigger;
  };
  const Case cases[] = {
      {"held with a key", answered(0, Shortcuts{{"other", "Ctrl+Q"}, {"quick-open", "Alt+Shift+R"}}), Next::bound,
       "Alt+Shift+R"},
      {"held without a key", answered(0, Shortcuts{{"quick-open", ""}}), Next::unavailable, ""},
      {"nothing held", answered(0, Shortcuts{}), Next::bind, ""},
      {"only another id held", answered(0, Shortcuts{{"other", "Ctrl+Q"}}), Next::bind, ""},
      {"no list in the answer", answered(0), Next::bind, ""},
      {"the list failed", answered(2, Shortcuts{{"quick-open", "Alt+Shift+R"}}), Next::bind, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PortalStep step = after_list(c.answer);
    EXPECT_EQ(step.next, c.next);
    EXPECT_EQ(step.trigger, c.trigger);
  }
}

// after_bind takes the answer, the app id, and optionally the call's own error. An empty result is
// explained by the app id: with an empty id the desktop does not know this copy, with a known id
// it bound nothing. A missing shortcuts member reads like an empty list.
TEST(PortalBind, OnlyAKeyOnTheQuickOpenShortcutCountsAsBound) {
  struct Case {
    const char* what;
    PortalStep step;
    Next next;
    const char* text;  // the trigger when bound, else a piece of the reason
  };
  const Case cases[] = {
      {"bound", after_bind(answered(0, Shortcuts{{"quick-open", "Alt+Shift+R"}}), "io.ondaro.Ondaro"), Next::bound,
       "Alt+Shift+R"},
      {"an empty answer from an unknown app", after_bind(answered(0, Shortcuts{}), ""), Next::unavailable,
       "does not know this copy of Ondaro"},
      {"no shortcuts member, unknown app", after_bind(answered(0), ""), Next::unavailable,
       "does not know this copy of Ondaro"},
      {"an empty answer for a known app", after_bind(answered(0, Shortcuts{}), "io.ondaro.Ondaro"),
       Next::unavailable, "The desktop bound nothing"},
      {"bound without a key", after_bind(answered(0, Shortcuts{{"quick-open", ""}}), "io.ondaro.Ondaro"),
       Next::unavailable, "has no key on it"},
      {"cancelled in the dialog", after_bind(answered(1), "io.ondaro.Ondaro"), Next::unavailable, "cancelled"},
      {"failed", after_bind(answered(2), "io.ondaro.Ondaro"), Next::unavailable, "could not bind it"},
      {"the call refused", after_bind(answered(2), "io.ondaro.Ondaro", std::string("Access denied")),
       Next::unavailable, "refused to bind it (Access denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.step.next, c.next);
    // Only a bound step turns into a "portal" binding carrying the trigger; every other step gives
    // "none" with no key.
    if (c.next == Next::bound) {
      EXPECT_EQ(c.step.trigger, c.text);
      EXPECT_EQ(portal_binding(c.step, false).mechanism, "portal");
      EXPECT_EQ(portal_binding(c.step, false).bound_as, c.text);
    } else {
      EXPECT_NE(c.step.reason.find(c.text), std::string::npos) << c.step.reason;
      EXPECT_EQ(portal_binding(c.step, false).mechanism, "none");
      EXPECT_EQ(portal_binding(c.step, false).bound_as, "");
    }
  }
}

// after_change reads the shortcut list the desktop reports after a change: a new key on
// "quick-open" follows, while an empty key or the shortcut's absence makes it unavailable.
TEST(PortalChange, KeysChangedInTheDesktopFollowAndARemovedShortcutIsUnavailable) {
  EXPECT_EQ(after_change({{"quick-open", "Ctrl+Alt+O"}}).trigger, "Ctrl+Alt+O");
  EXPECT_EQ(after_change({{"quick-open", ""}}).next, Next::unavailable);
  EXPECT_EQ(after_change({}).next, Next::unavailable);
}

TEST(PortalBinding, WhileWaitingTheMechanismIsThePortalWithNoKeyClaimed) {
  // A default step with the waiting flag set, as while the desktop's answer is pending.
  const HotkeyBinding binding = portal_binding({}, true);
  EXPECT_EQ(binding.mechanism, "portal");
  EXPECT_EQ(binding.bound_as, "");
  EXPECT_FALSE(binding.note.empty());
}

TEST(UnavailableNote, EndsTheReasonAndAddsTheWayAround) {
  EXPECT_EQ(unavailable_note("The desktop bound nothing"),
            "The desktop bound nothing. Bind a key to \u201condaro --toggle\u201d in the desktop's keyboard settings.");
  // A period is added only when the reason lacks one, so "Done." is not doubled.
  EXPECT_EQ(unavailable_note("Done."), "Done. Bind a key to \u201condaro --toggle\u201d in the desktop's keyboard settings.");
}

// portal_app_id reads the text of a process's cgroup file. As the cases show, it takes the unit
// under app.slice that starts with "app-", drops a launcher name before the id, a trailing
// "-<number>.scope" or "@autostart.service", and undoes the \x2d escape to a dash. With cgroup v1
// the name=systemd line is used even though a "0::/" line is present. Session scopes, other units,
// the root and empty text all give "".
TEST(PortalAppId, ReadFromTheUnitADesktopLauncherStartedTheProgramIn) {
  struct Case {
    const char* cgroup;
    const char* app_id;
  };
  const Case cases[] = {
      // Plasma's launcher
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-io.ondaro.Ondaro-4a1b2c.scope\n",
       "io.ondaro.Ondaro"},
      // GNOME Shell's, with the launcher's name
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-io.ondaro.Ondaro-5120.scope\n",
       "io.ondaro.Ondaro"},
      // an autostart entry run as a service
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-io.ondaro.Ondaro@autostart.service\n",
       "io.ondaro.Ondaro"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-ondaro@autostart.service\n", "ondaro"},
      // systemd's escaping of a dash
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.my\\x2dapp-77.scope\n", "org.my-app"},
      // cgroup v1: the systemd hierarchy's line
      {"12:cpu:/\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
       "app-io.ondaro.Ondaro-9.scope\n0::/\n",
       "io.ondaro.Ondaro"},
      // started from a terminal: the terminal's own scope or the session
      {"0::/user.slice/user-1000.slice/session-2.scope\n", ""},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1234.scope\n", ""},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/dbus.service\n", ""},
      // a container, or nothing readable
      {"0::/\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cgroup);
    EXPECT_EQ(portal_app_id(c.cgroup), c.app_id);
  }
}

}  // namespace
}  // namespace ondaro::shortcut
