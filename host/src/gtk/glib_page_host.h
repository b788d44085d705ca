#pragma once
// The page, the window and the alarms that PageRelease works with, on the
// GLib main loop: alarms are main-loop timeouts, the page is the web view's,
// and tray texts go the way the page's own do.
#include <glib.h>

#include <array>
#include <functional>

#include "app/page_release.h"
#include "bridge/command_bridge.h"
#include "gtk/app_web_view.h"
#include "gtk/stopped_view.h"
#include "platform/window_control.h"

namespace ondaro::gtk {

class GlibPageHost : public PageHost {
 public:
  // `window` is the window itself (hidden or not), not a wrapper that holds shows back.
  explicit GlibPageHost(WindowControl& window) : window_(window) {}
  ~GlibPageHost() override;
  GlibPageHost(const GlibPageHost&) = delete;
  GlibPageHost& operator=(const GlibPageHost&) = delete;

  // Where the alarms go; set once, before any is armed.
  void connect(PageRelease& release) { release_ = &release; }
  // The page, the bridge and the window's content, once they exist (they
  // need the window first).
  void attach(AppWebView& view, bridge::CommandBridge& bridge, StoppedView& content) {
    view_ = &view;
    bridge_ = &bridge;
    content_ = &content;
  }

  void ask_to_let_go(std::function<void(std::optional<bridge::PageTimetable>)> decided) override;
  void end_page() override {
    if (view_) view_->end_web_process();
  }
  void load_page() override;
  bool window_hidden() override { return !window_.is_visible(); }
  void show_tray_texts(const std::string& tooltip, const std::string& status_label) override;
  void deliver_action(const std::string& action_id) override {
    if (view_) view_->notification_action(action_id);
  }
  void run_due() override {
    if (view_) view_->run_due();
  }
  std::int64_t now_ms() override { return g_get_real_time() / 1000; }
  void arm(PageAlarm alarm, std::int64_t delay_ms) override;
  void disarm(PageAlarm alarm) override;
  void show_stopped(bool stopped) override {
    if (content_) content_->show_stopped(stopped);
  }

 private:
  struct Alarm {
    GlibPageHost* host;
    PageAlarm which;
    guint source = 0;
  };
  static gboolean ring(gpointer data);

  WindowControl& window_;
  AppWebView* view_ = nullptr;
  bridge::CommandBridge* bridge_ = nullptr;
  StoppedView* content_ = nullptr;
  PageRelease* release_ = nullptr;
  std::array<Alarm, 5> alarms_{{{this, PageAlarm::release},
                                {this, PageAlarm::wake},
                                {this, PageAlarm::tray},
                                {this, PageAlarm::show_bound},
                                {this, PageAlarm::moment}}};
};

}  // namespace ondaro::gtk
