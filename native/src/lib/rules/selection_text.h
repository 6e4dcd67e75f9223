// Turning the bytes of a selection transfer into the text a `selection` event carries.
// Pure: no X include, so the decoding rules are table-tested.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/rules/placement.h"

namespace orlimo {

// Longest text sent, in Unicode scalar values, counted after trimming.
inline constexpr std::size_t kMaxSelectionChars = 300;

// Decodes UTF-8, putting U+FFFD in place of each maximal invalid subpart (the Unicode and WHATWG
// practice), so the result is always valid UTF-8.
std::string decode_utf8_lossy(std::string_view bytes);

// Strips leading and trailing characters with the Unicode White_Space property from valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Number of scalar values in valid UTF-8.
std::size_t count_scalars(std::string_view text);

// The whole rule: decode, trim, and keep the text only when it holds 1 to 300 scalar values.
std::optional<std::string> selection_text(std::string_view bytes);

// The application that owned the selection (window_app.h); both empty when it is not known.
struct SelectionApp {
  std::string name;
  std::string id;
};

// The `selection` event's payload; `alt`: Alt was held at the release that made the selection.
struct SelectionPayload {
  std::string text;
  Anchor anchor;
  bool force = false;
  bool alt = false;
  SelectionApp app;
};

// Written in wire order: text, anchor (x, y, w, h, physical), force, alt, app (name, id).
void to_json(nlohmann::ordered_json& j, const SelectionPayload& p);

}  // namespace orlimo
