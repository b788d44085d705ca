/*
 * Decodes the compiled-in PNG icon images into pixbufs: all of them as a list, or one picked by
 * size and scaled to that size.
 */
#include "gtk/app_icon.h"

#include <gio/gio.h>

#include "gtk/app_icon_images.h"

namespace ondaro::gtk {
namespace {

GdkPixbuf* decode(const IconImage& image) {
  GInputStream* stream = g_memory_input_stream_new_from_data(image.png, static_cast<gssize>(image.png_size), nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  return pixbuf;
}

}  // namespace

GList* app_icon_pixbufs() {
  GList* list = nullptr;
  for (const auto& image : app_icon_images()) {
    // Images that fail to decode are left out, so the list can be shorter than the image set or
    // null.
    if (GdkPixbuf* pixbuf = decode(image)) list = g_list_append(list, pixbuf);
  }
  return list;
}

GdkPixbuf* app_icon_pixbuf(int size) {
  const auto images = app_icon_images();
  if (images.empty()) return nullptr;
  // With sizes 16, 32 and 48, asking for 24 picks 32 and scales it down, and asking for 64 falls
  // back to 48 and scales it up.
  const IconImage* chosen = &images.back();
  for (const auto& image : images) {
    if (image.size >= size) {
      chosen = &image;
      break;
    }
  }
  GdkPixbuf* pixbuf = decode(*chosen);
  if (!pixbuf || chosen->size == size) return pixbuf;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR);
  g_object_unref(pixbuf);
  return scaled;
}

}  // namespace ondaro::gtk
