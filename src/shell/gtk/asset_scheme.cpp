/*
 * Answers WebKit's requests for the program's scheme. Each request is checked for its origin,
 * reduced to a path and passed to the serve function; the asset that comes back is sent as a
 * memory stream with its headers. Each way through the handler finishes the request exactly once,
 * with an error or with a response.
 */
#include "src/shell/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/shell/gtk/own_origin.h"

namespace nookling::shell::gtk {

namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  // WebKit does not take the error over, so it is freed here.
  g_error_free(error);
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* serve = static_cast<const ServeFunction*>(user_data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  // Must precede the cut below, which drops the origin's length from the front of the URI.
  if (!is_own_origin(uri)) {
    finish_with_error(request, "unknown origin");
    return;
  }
  std::string path(uri.substr(kOrigin.size()));
  // Drops the fragment but keeps a query: "/a.html?x=1#top" becomes "/a.html?x=1".
  if (auto hash = path.find('#'); hash != std::string::npos) path.resize(hash);
  if (path.empty()) path = "/";

  // Calling an empty std::function would throw, here inside a callback from C code.
  if (!*serve) {
    finish_with_error(request, "no pages to serve");
    return;
  }
  auto served = (*serve)(path);
  if (!served) {
    finish_with_error(request, served.error());
    return;
  }
  auto& asset = served.value();
  if (!asset.body) {
    finish_with_error(request, "no body for " + asset.path);
    return;
  }
  auto size = static_cast<gint64>(asset.body->size());
  // The stream reads the shared decoded bytes in place; it holds them until WebKit is done.
  using Body = std::shared_ptr<const std::vector<std::uint8_t>>;
  // A heap copy of the shared pointer keeps the bytes alive after this function returns. The free
  // function deletes that copy once the last reference to the GBytes is gone.
  auto* held = new Body(asset.body);
  GBytes* bytes = g_bytes_new_with_free_func((*held)->data(), (*held)->size(),
                                             [](gpointer body) { delete static_cast<Body*>(body); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference, so dropping this one leaves the bytes' lifetime to the
  // stream. The stream is handed to the response in the same way below.
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  if (asset.content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", asset.content_security_policy->c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const ServeFunction* serve) {
  std::string scheme(kScheme);
  // WebKit keeps the bare pointer and gets no destroy function, so ownership stays with the
  // caller. The const removed here is put back in the handler.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, const_cast<ServeFunction*>(serve),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace nookling::shell::gtk
