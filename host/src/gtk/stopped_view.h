#pragma once
// The window's content: the web view, or in its place a plain message that
// the view stopped, drawn by the toolkit itself (no web process needed),
// with "Try again" and "Hide". The frameless window is dragged by the
// message's background, as by the page's own title bar.
#include <gtk/gtk.h>

#include <functional>

namespace ondaro::gtk {

class StoppedView {
 public:
  struct Actions {
    std::function<void()> try_again;
    std::function<void()> hide;
    std::function<void()> start_dragging;
  };

  // `page` is the web view; widget() holds it.
  StoppedView(GtkWidget* page, Actions actions);
  StoppedView(const StoppedView&) = delete;
  StoppedView& operator=(const StoppedView&) = delete;

  GtkWidget* widget() const { return stack_; }
  void show_stopped(bool stopped);

 private:
  static void on_try_again(GtkButton*, gpointer self);
  static void on_hide(GtkButton*, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);

  Actions actions_;
  GtkWidget* stack_ = nullptr;
  GtkWidget* try_again_ = nullptr;
};

}  // namespace ondaro::gtk
