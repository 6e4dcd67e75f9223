/*
 * Tests how a request path becomes a file name inside the web directory and which MIME type a name
 * gets. page_file drops the leading '/' of an accepted path and gives nullopt for an empty or
 * relative path, an empty, '.' or '..' segment, a backslash, the percent escapes shown, a NUL
 * byte, a query or a trailing '/'.
 */
#include "lib/rules/page_path.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

TEST(PageFile, NamesOnlyFilesInsideTheWebDirectory) {
  struct Case {
    std::string_view path;
    std::optional<std::string> want;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"/card.html", "card.html"},
      {"/assets/icon-1_x.svg", "assets/icon-1_x.svg"},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"card.html", std::nullopt},  // not absolute
      {"/../etc/passwd", std::nullopt},
      {"/a/../card.html", std::nullopt},
      {"/./card.html", std::nullopt},
      {"/%2e%2e/etc/passwd", std::nullopt},  // an escape is never decoded into a way out
      {"/%2E%2E", std::nullopt},
      {"/card%2ehtml", std::nullopt},
      {"/a//b.js", std::nullopt},
      {"/a\\..\\b.js", std::nullopt},
      {"/a\\b.js", std::nullopt},
      {"/card.html\0.png"sv, std::nullopt},
      {"/web/", std::nullopt},  // a trailing '/'
      {"/card.html?x=1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(page_file(c.path), c.want) << c.path;
}

TEST(MimeType, ByExtension) {
  // Only the last extension counts, so "x.html.bak" and a name with no dot both fall back to
  // application/octet-stream.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"card.html", "text/html"},
      {"card.js", "text/javascript"},
      {"x.mjs", "text/javascript"},
      {"a.css", "text/css"},
      {"z.json", "application/json"},
      {"i.svg", "image/svg+xml"},
      {"i.png", "image/png"},
      {"f.woff2", "font/woff2"},
      {"README", "application/octet-stream"},
      {"x.html.bak", "application/octet-stream"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(mime_type(name), want) << name;
}

}  // namespace
}  // namespace orlimo
