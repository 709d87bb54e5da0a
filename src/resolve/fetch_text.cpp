/*
 * Reduces a page fetch to its body text, dropping the failure cause.
 */
#include "resolve/fetch_text.h"

#include "fetch/fetch_page.h"

namespace quorvane {

Text FetchText(HttpClient& client, const Text& url, const ReplyBounds& bounds) {
  return BytesToText(FetchPage(client, {.url = url, .bounds = bounds}).body);
}

}  // namespace quorvane
