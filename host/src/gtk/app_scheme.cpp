// The app's own scheme: the embedded view's files, and the loaded document's
// body. load_document reads the stored file on a worker and answers with an
// address no one can guess; the page fetches the text from it once, as bytes.
#include <libsoup/soup.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "app/page_origin.h"
#include "assets/embedded_assets.h"
#include "data/data_store.h"
#include "data/document_text.h"
#include "gtk/app_web_view.h"
#include "gtk/page_replies.h"

namespace ondaro::gtk {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, const char* text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

void AppWebView::serve_asset(WebKitURISchemeRequest* request, gpointer self) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_own_page_uri(uri)) return finish_with_error(request, "unknown origin");
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (static_cast<AppWebView*>(self)->serve_loaded_document(request, path)) return;
  const auto* asset = find_embedded_asset(embedded_assets(), path ? path : "/");
  if (!asset) return finish_with_error(request, "no such file");

  GInputStream* stream = g_memory_input_stream_new_from_data(asset->data, static_cast<gssize>(asset->size), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->size));
  const std::string mime(asset->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers given here replace the content type set above, and with nosniff
  // a style sheet without its type is dropped.
  soup_message_headers_set_content_type(headers, mime.c_str(), nullptr);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

namespace {

constexpr std::string_view kLoadedDocumentPath = "/loaded-document/";

// A path no one can guess, for each load.
std::string new_document_path() {
  std::random_device random;
  char name[33];
  for (int i = 0; i < 4; ++i) std::snprintf(name + 8 * i, 9, "%08x", static_cast<unsigned>(random()));
  return std::string(kLoadedDocumentPath) + name + ".json";
}

struct LoadedForPage {
  AppWebView* view;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  data::LoadedDocument loaded;
};

}  // namespace

void AppWebView::load_document(WebKitScriptMessageReply* reply, JSCContext* context) {
  // Read on a worker (a large file takes a while), handed over on the main loop.
  auto* pending = new LoadedForPage{this, webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context)), {}};
  try {
    workers_.run([pending] {
      try {
        pending->loaded = pending->view->bridge_.load();
      } catch (const std::exception&) {
        pending->loaded = data::LoadedDocument{data::default_document().dump(), 0, std::nullopt};
      }
      g_idle_add(document_loaded, pending);
    });
  } catch (const std::system_error& error) {
    webkit_script_message_reply_return_error_message(reply, (std::string("load_document: ") + error.what()).c_str());
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->context);
    delete pending;
  }
}

gboolean AppWebView::document_loaded(gpointer data) {
  std::unique_ptr<LoadedForPage> pending(static_cast<LoadedForPage*>(data));
  AppWebView& view = *pending->view;
  // Only the latest load waits to be fetched.
  view.loaded_path_ = new_document_path();
  view.loaded_text_ = std::move(pending->loaded.text);
  const std::string result = "{\"base\":" + std::to_string(pending->loaded.generation) + ",\"url\":\"" +
                             std::string(kScheme) + "://app" + view.loaded_path_ + "\"}";
  send_outcome(pending->reply, pending->context, bridge::CommandOutcome::success(result));
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

bool AppWebView::serve_loaded_document(WebKitURISchemeRequest* request, const char* path) {
  if (!path || !std::string_view(path).starts_with(kLoadedDocumentPath)) return false;
  if (loaded_path_.empty() || loaded_path_ != path) {
    finish_with_error(request, "no such document");
    return true;
  }
  // The bytes go to the page as they are; the text is let go once sent.
  auto* text = new std::string(std::move(loaded_text_));
  loaded_text_.clear();
  loaded_path_.clear();
  GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                             [](gpointer owned) {
                                               delete static_cast<std::string*>(owned);
                                               give_back_free_memory();
                                             },
                                             text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, "application/json", nullptr);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  return true;
}

}  // namespace ondaro::gtk
