/*
 * Decodes selection bytes as UTF-8, replacing bad sequences, trims Unicode white space from both
 * ends and enforces the length limit. It also writes the selection event's payload as JSON.
 * selection_text runs these steps in that order, because trimming and counting rely on the text
 * already being valid UTF-8, which only decode_utf8_lossy guarantees.
 */
#include "lib/rules/selection_text.h"

#include <array>
#include <cstdint>

namespace orlimo {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The White_Space property of the Unicode Character Database (PropList.txt).
constexpr std::array<char32_t, 25> kWhiteSpace{0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
                                               0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                               0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(char32_t c) {
  for (char32_t w : kWhiteSpace)
    if (w == c) return true;
  return false;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at the start of `s`, or of its maximal invalid subpart (then
// `valid` is false). Follows the table of well-formed byte sequences (Unicode 3.9, Table 3-7), which
// also rules out overlongs, surrogates and values past U+10FFFF.
std::size_t next_sequence(std::string_view s, bool& valid, char32_t& cp) {
  // Callers pass a non-empty view, because s[0] is read without a check.
  const auto b0 = static_cast<unsigned char>(s[0]);
  valid = false;
  if (b0 < 0x80) {
    valid = true;
    cp = b0;
    return 1;
  }
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // Any lead byte outside the three ranges below, including a lone continuation byte, falls to the
  // final else and counts as one invalid byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    // Only the second byte has a narrowed range. That keeps the first continuation byte within the
    // bounds the lead byte allows.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  // This keeps the lead byte's payload bits, with mask 0x1F for two bytes, 0x0F for three and 0x07
  // for four.
  char32_t value = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    // On a truncated or broken sequence, the count of bytes accepted so far is returned. So E2 82
    // followed by "A" becomes one replacement and then the "A".
    if (i >= s.size()) return i;
    const auto b = static_cast<unsigned char>(s[i]);
    if (i == 1 ? (b < lo || b > hi) : !is_continuation(b)) return i;
    value = (value << 6) | (b & 0x3F);
  }
  valid = true;
  cp = value;
  return len;
}

char32_t decode_at(std::string_view s, std::size_t& len) {
  bool valid = false;
  char32_t cp = 0;
  len = next_sequence(s, valid, cp);
  return valid ? cp : 0xFFFD;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    bool valid = false;
    char32_t cp = 0;
    const std::size_t len = next_sequence(bytes, valid, cp);
    if (valid)
      out.append(bytes.substr(0, len));
    else
      out.append(kReplacement);
    // len is never 0, so every pass consumes at least one byte and the loop ends.
    bytes.remove_prefix(len);
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t len = 0;
  while (!text.empty() && is_white_space(decode_at(text, len))) text.remove_prefix(len);
  // Walk back to the start of the last scalar value: skip continuation bytes.
  while (!text.empty()) {
    // Because the text is valid UTF-8, the backward walk stops on a lead byte. Stopping at 0
    // covers a text of one scalar value.
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    if (!is_white_space(decode_at(text.substr(start), len))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char b : text)
    if (!is_continuation(b)) ++n;
  return n;
}

std::optional<std::string> selection_text(std::string_view bytes) {
  const std::string decoded = decode_utf8_lossy(bytes);
  const std::string_view text = trim_white_space(decoded);
  const std::size_t n = count_scalars(text);
  // n counts scalar values after trimming. An all-white-space selection gives 0 and is dropped,
  // and 301 scalar values are dropped too.
  if (n == 0 || n > kMaxSelectionChars) return std::nullopt;
  return std::string(text);
}

void to_json(nlohmann::ordered_json& j, const SelectionPayload& p) {
  j = nlohmann::ordered_json::object();
  j["text"] = p.text;
  j["anchor"] = anchor_json(p.anchor);
  j["force"] = p.force;
  j["alt"] = p.alt;
  j["app"] = {{"name", p.app.name}, {"id", p.app.id}};
}

}  // namespace orlimo
