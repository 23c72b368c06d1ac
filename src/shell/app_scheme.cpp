// The application scheme: every request of both pages is answered from the embedded
// asset table through its serving rule.
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "command_route.h"
#include "piece_stream.h"
#include "shell_window.h"

namespace tovrik::shell {
namespace {

bool is_text_kind(std::string_view type) {
  return type.starts_with("text/") || type == "application/json" || type == "image/svg+xml";
}

void answer_not_found(WebKitURISchemeRequest* request) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

// WebKit reads a response in pieces of up to 8 KiB and passes each one to the web
// process as one message. A message that does not fit in 4 KiB travels through a
// shared-memory file of its own, mapped and unmapped on both sides: with 8 KiB pieces
// the fonts alone cost over a thousand of them at every start. Pieces that leave room
// for the message's own header go through the socket.
constexpr gsize kPiece = 3584;

// The pages of the table's constant data that lie wholly inside `bytes` leave the
// process's memory; they come back from the executable file if they are read again.
// Only whole pages are given up, so no other data is touched.
void release_pages(std::span<const std::uint8_t> bytes) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t end = (begin + bytes.size()) / page * page;
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

// The body of a response. An entry stored uncompressed is read by WebKit straight
// from the table, with no copy; the decompressed contents of any other entry live
// until WebKit has read them. Either way the entry's stream is released when done.
GBytes* response_body(ServedAsset& served) {
  struct Held {
    std::vector<std::uint8_t> bytes;
    std::span<const std::uint8_t> stream;
  };
  auto* held = new Held{std::move(served.bytes), served.stream};
  const std::span<const std::uint8_t> contents =
      served.in_place.data() != nullptr ? served.in_place : std::span<const std::uint8_t>(held->bytes);
  if (served.in_place.data() == nullptr) {
    release_pages(held->stream);  // already decompressed
    held->stream = {};
  }
  return g_bytes_new_with_free_func(contents.data(), contents.size(),
                                    [](gpointer p) {
                                      auto* done = static_cast<Held*>(p);
                                      if (!done->stream.empty()) release_pages(done->stream);
                                      delete done;
                                    },
                                    held);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const ApplicationContext*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Only the fixed host serves pages; local storage is keyed by scheme and host.
  if (uri == nullptr || !is_app_address(uri)) {
    answer_not_found(request);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve_asset(context.assets, path == nullptr ? "" : path, StoredEntries::in_place);
  if (!served) {
    answer_not_found(request);
    return;
  }

  GBytes* body = response_body(*served);
  const gsize size = g_bytes_get_size(body);
  GInputStream* stream = piece_stream_new(body, kPiece);
  g_bytes_unref(body);

  std::string type(served->content_type);
  if (is_text_kind(type)) type += "; charset=utf-8";
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The page sees the type and length in the response headers as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const ApplicationContext& context) {
  const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_request,
                                         const_cast<ApplicationContext*>(&context), nullptr);
  // Secure and CORS-enabled, but not "local": a local scheme would cut the game frame
  // off from its same-origin parent.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tovrik::shell
