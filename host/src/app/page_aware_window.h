#pragma once
// The window as the rest of the program sees it once the page may be let go
// while hidden: showing it loads the page again first, and the window comes
// up once the page has drawn, so it never shows an empty or stale screen;
// hiding it starts the wait before the page is let go.
#include "app/forwarding_window.h"
#include "app/page_release.h"

namespace ondaro {

class PageAwareWindow : public ForwardingWindow {
 public:
  PageAwareWindow(WindowControl& window, PageRelease& release) : ForwardingWindow(window), release_(release) {}

  // A show held back for the page counts as shown: a second toggle hides.
  bool is_visible() override { return window_.is_visible() || release_.holds_operations(); }
  void unminimize() override {
    release_.when_page_shows([this] { window_.unminimize(); });
  }
  void show() override {
    release_.when_page_shows([this] {
      window_.show();
      shown();
    });
  }
  void focus() override {
    release_.when_page_shows([this] {
      window_.focus();
      shown();
    });
  }
  void hide() override {
    release_.drop_held_operations();
    window_.hide();
    if (!window_.is_visible()) release_.window_hidden();
  }

 private:
  void shown() {
    if (window_.is_visible()) release_.window_shown();
  }

  PageRelease& release_;
};

}  // namespace ondaro
