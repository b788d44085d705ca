/*
 * Fakes of the window, tray icon and notifier interfaces that record what is asked of them instead
 * of acting. FakeWindow logs each action by name in calls and updates its visible and minimized
 * flags, so tests can check both the resulting state and the order of calls. FakeTray answers from
 * two flags and keeps every tooltip and menu label it is given. FakeNotifier keeps each
 * notification it is asked to show.
 */
#pragma once
// Recording stand-ins for the window, the tray icon and the notifier.
#include <string>
#include <utility>
#include <vector>

#include "platform/notifier.h"
#include "platform/tray_icon.h"
#include "platform/window_control.h"

namespace ondaro::testing {

class FakeWindow : public WindowControl {
 public:
  // Tests set these flags directly to stage a state; show, hide, minimize and unminimize also
  // change them.
  bool visible = true;
  bool minimized = false;
  std::vector<std::string> calls;

  bool is_visible() override { return visible; }
  bool is_minimized() override { return minimized; }
  void unminimize() override { calls.push_back("unminimize"); minimized = false; }
  void show() override { calls.push_back("show"); visible = true; }
  void focus() override { calls.push_back("focus"); }
  void hide() override { calls.push_back("hide"); visible = false; }
  void minimize() override { calls.push_back("minimize"); minimized = true; }
  void set_always_on_top(bool on) override { calls.push_back(on ? "on_top" : "not_on_top"); }
  void request_attention() override { calls.push_back("attention"); }
};

class FakeTray : public TrayIcon {
 public:
  bool present = true;
  bool on_a_tray = true;
  std::vector<std::string> tooltips;
  std::vector<std::string> menus;  // the status label of every rebuilt menu

  bool exists() override { return present; }
  // Counts as shown only when the icon exists and sits on a tray; exists() ignores on_a_tray.
  bool shown() override { return present && on_a_tray; }
  void set_tooltip(const std::string& tooltip) override { tooltips.push_back(tooltip); }
  void rebuild_menu(const std::string& label) override { menus.push_back(label); }
};

class FakeNotifier : public Notifier {
 public:
  std::vector<std::pair<std::string, std::string>> shown;  // title and body of each
  // Keeps the whole notification, so tests can check fields beyond the title and body.
  std::vector<Notification> notifications;                // each as given, its answers included
  void show(const Notification& notification) override {
    shown.emplace_back(notification.title, notification.body);
    notifications.push_back(notification);
  }
};

}  // namespace ondaro::testing
