/*
 * Wraps the web page in a GtkStack with a second, toolkit-drawn child that says the view stopped
 * and offers "Try again" and "Hide", and switches between the two. The buttons and the message's
 * background forward to the Actions callbacks, with this as their data, so the StoppedView must
 * outlive its widgets. The stack starts on the page; show_stopped flips it and moves focus.
 */
#include "gtk/stopped_view.h"

namespace ondaro::gtk {
namespace {

// These names are used both when adding the children and when switching between them.
constexpr const char* kPageChild = "page";
constexpr const char* kStoppedChild = "stopped";

// The app's dark background and its light text, so the message does not
// flash a different look; the button reads as the page's own.
constexpr const char* kStyle =
    "#view-stopped { background-color: #06060A; }"
    "#view-stopped label { color: #E8E6F0; }"
    "#view-stopped .heading { font-size: 17px; font-weight: bold; }"
    "#view-stopped .body { color: #B4B0C2; }"
    "#view-stopped button { padding: 6px 18px; background-image: none; background-color: #1E1D29;"
    "  border: 1px solid #3E3B52; border-radius: 8px; box-shadow: none; text-shadow: none; }"
    "#view-stopped button:hover { background-color: #2A2838; }"
    "#view-stopped button:focus { border-color: #F2A33A; }"
    "#view-stopped button label { color: #F0EEF6; }";

// Wraps at about 40 characters and centres the lines; style_class picks the .heading or .body rule
// of kStyle.
GtkWidget* label(const char* text, const char* style_class) {
  GtkWidget* widget = gtk_label_new(text);
  gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(widget), 40);
  gtk_label_set_justify(GTK_LABEL(widget), GTK_JUSTIFY_CENTER);
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), style_class);
  return widget;
}

// A provider added to a style context styles only that widget, so it is added to every widget down
// the tree; forall also reaches internal children such as a button's label. Widgets added later
// are not styled.
void style_tree(GtkWidget* widget, GtkStyleProvider* css) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) {
      style_tree(child, GTK_STYLE_PROVIDER(data));
    }, css);
}

}  // namespace

StoppedView::StoppedView(GtkWidget* page, Actions actions) : actions_(std::move(actions)) {
  stack_ = gtk_stack_new();
  // No transition, so the swap is immediate.
  gtk_stack_set_transition_type(GTK_STACK(stack_), GTK_STACK_TRANSITION_TYPE_NONE);
  gtk_stack_add_named(GTK_STACK(stack_), page, kPageChild);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_container_add(GTK_CONTAINER(box), label("Ondaro's view stopped", "heading"));
  gtk_container_add(GTK_CONTAINER(box), label("The part of Ondaro that draws this window stopped several times in a "
                                              "row. Your tasks are saved.",
                                              "body"));
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
  // Kept so show_stopped can give this button the focus.
  GtkWidget* retry = try_again_ = gtk_button_new_with_label("Try again");
  GtkWidget* hide = gtk_button_new_with_label("Hide");
  g_signal_connect(retry, "clicked", G_CALLBACK(on_try_again), this);
  g_signal_connect(hide, "clicked", G_CALLBACK(on_hide), this);
  gtk_container_add(GTK_CONTAINER(buttons), retry);
  gtk_container_add(GTK_CONTAINER(buttons), hide);
  gtk_container_add(GTK_CONTAINER(box), buttons);

  // The background takes presses, so the frameless window can be moved.
  GtkWidget* backdrop = gtk_event_box_new();
  gtk_widget_set_name(backdrop, "view-stopped");
  gtk_container_add(GTK_CONTAINER(backdrop), box);
  g_signal_connect(backdrop, "button-press-event", G_CALLBACK(on_press), this);
  // Each style context takes its own reference to the provider, so this one is dropped after
  // styling.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  // Runs once the whole message tree is built, as style_tree reaches only widgets already there.
  style_tree(backdrop, GTK_STYLE_PROVIDER(css));
  g_object_unref(css);
  gtk_widget_show_all(backdrop);
  gtk_stack_add_named(GTK_STACK(stack_), backdrop, kStoppedChild);
  // The stack can only make a visible child its visible one, so the page is shown here.
  gtk_widget_show(page);
  // Start on the page, whatever the stack picked while children were added.
  gtk_stack_set_visible_child_name(GTK_STACK(stack_), kPageChild);
}

void StoppedView::show_stopped(bool stopped) {
  gtk_stack_set_visible_child_name(GTK_STACK(stack_), stopped ? kStoppedChild : kPageChild);
  // Enter tries again, as the one thing to do here.
  if (stopped) gtk_widget_grab_focus(try_again_);
  else gtk_widget_grab_focus(gtk_stack_get_child_by_name(GTK_STACK(stack_), kPageChild));
}

void StoppedView::on_try_again(GtkButton*, gpointer self) {
  // An empty callback is skipped.
  if (auto& run = static_cast<StoppedView*>(self)->actions_.try_again) run();
}

void StoppedView::on_hide(GtkButton*, gpointer self) {
  if (auto& run = static_cast<StoppedView*>(self)->actions_.hide) run();
}

gboolean StoppedView::on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  // Only a single press of the primary button starts a drag; anything else returns FALSE and goes
  // on through GTK.
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  if (auto& run = static_cast<StoppedView*>(self)->actions_.start_dragging) run();
  return TRUE;
}

}  // namespace ondaro::gtk
