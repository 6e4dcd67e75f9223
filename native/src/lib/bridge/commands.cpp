/*
 * Checks page messages and decodes them against the command table. parse_message refuses text that
 * nests deeper than max_message_depth before the parser sees it, then parses without exceptions.
 * message_error explains a refusal, tracing a lone surrogate escape to the command name or
 * argument key that holds it. prepare_call checks the message's shape, finds the command by exact
 * name and runs its decoder, giving back either the work to run or an error text. The require_*
 * helpers and ArgReader share type_name, so every type error names what was actually found.
 */
#include "lib/bridge/commands.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace orlimo {

namespace {

// Gives the article with the type ("a string") so errors read as sentences; all three number kinds
// read as "a number".
const char* type_name(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number";
    default:
      return "an unknown value";
  }
}

// Throws BadArgument, which ArgReader::get catches and records through e.what() as the key's
// problem.
const json& member(const json& object, const char* key) {
  if (!object.is_object()) throw BadArgument("expected an object");
  auto it = object.find(key);
  if (it == object.end()) throw BadArgument(std::string("missing key `") + key + "`");
  return *it;
}

}  // namespace

// is_number() is false for booleans, so `true` is refused here instead of reading as 1.
double require_number(const json& object, const char* key) {
  const json& v = member(object, key);
  if (!v.is_number()) throw BadArgument(std::string("`") + key + "` must be a number, not " + type_name(v));
  return v.get<double>();
}

bool require_bool(const json& object, const char* key) {
  const json& v = member(object, key);
  if (!v.is_boolean()) throw BadArgument(std::string("`") + key + "` must be a boolean, not " + type_name(v));
  return v.get<bool>();
}

std::string require_string(const json& object, const char* key) {
  const json& v = member(object, key);
  if (!v.is_string()) throw BadArgument(std::string("`") + key + "` must be a string, not " + type_name(v));
  return v.get<std::string>();
}

// Once a key has failed, every later read returns nullptr, so the caller gets defaults and the
// first error stands; when args is not an object, every key counts as missing.
const json* ArgReader::find(const char* key) {
  if (failed()) return nullptr;
  if (args_.is_object()) {
    if (auto it = args_.find(key); it != args_.end()) return &*it;
  }
  fail(key, "missing");
  return nullptr;
}

// Keeps only the first failure: if "x" is missing and then "y" is mistyped, the error names "x".
void ArgReader::fail(const char* key, std::string problem) {
  if (failed()) return;
  bad_key_ = key;
  problem_ = std::move(problem);
}

std::string ArgReader::text(const char* key) {
  if (const json* v = find(key)) {
    if (v->is_string()) return v->get<std::string>();
    fail(key, std::string("expected a string, got ") + type_name(*v));
  }
  return {};
}

bool ArgReader::boolean(const char* key) {
  if (const json* v = find(key)) {
    if (v->is_boolean()) return v->get<bool>();
    fail(key, std::string("expected a boolean, got ") + type_name(*v));
  }
  return false;
}

double ArgReader::number(const char* key) {
  if (const json* v = find(key)) {
    if (v->is_number()) return v->get<double>();
    fail(key, std::string("expected a number, got ") + type_name(*v));
  }
  return 0;
}

// Gives null for a stored null and for a missing key alike; only failed() tells them apart.
json ArgReader::any(const char* key) {
  if (const json* v = find(key)) return *v;
  return nullptr;
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view problem) {
  std::string s = "invalid args `";
  s += key;
  s += "` for command `";
  s += command;
  s += "`: ";
  s += problem;
  return s;
}

std::string unknown_command_error(std::string_view name) { return "command " + std::string(name) + " not found"; }

const Command* find_command(std::string_view name) {
  const auto& table = command_table();
  auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  return it == table.end() ? nullptr : &*it;
}

namespace {

// Counts only opening brackets outside strings, and a closer at depth 0 is ignored instead of
// wrapping the unsigned count; with the limit at 128, the 129th unclosed '[' returns true.
bool too_deep(std::string_view text) {
  // Brackets inside strings do not count; escapes can only hide a quote.
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_message_depth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Reads four hex digits starting at `at`, e.g. "00e9" gives 233; nullopt when fewer than four
// characters remain or one is not hex.
std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

// Offsets of the `\uXXXX` escapes in `text` that spell a lone surrogate: a high one not followed by an
// escaped low one, or a low one on its own.
std::vector<std::size_t> lone_surrogates(std::string_view text) {
  std::vector<std::size_t> found;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
    } else if (c == '\\' && i + 1 < text.size()) {
      // Any other escape skips its escaped character, so `\"` does not end the string.
      if (text[i + 1] != 'u') {
        ++i;
        continue;
      }
      const auto unit = hex4(text, i + 2);
      if (!unit) continue;
      if (*unit >= 0xD800 && *unit <= 0xDBFF) {
        const bool paired = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                            hex4(text, i + 8).value_or(0) >= 0xDC00 && hex4(text, i + 8).value_or(0) <= 0xDFFF;
        if (!paired) found.push_back(i);
        // Together with the loop's ++i, this consumes 12 characters for a pair and 6 for one
        // escape.
        i += paired ? 11 : 5;
      } else {
        if (*unit >= 0xDC00 && *unit <= 0xDFFF) found.push_back(i);
        i += 5;
      }
    }
  }
  return found;
}

// Searches string values and object keys at any depth for `marker`.
bool holds(const json& v, std::string_view marker) {
  if (v.is_string()) return v.get_ref<const std::string&>().find(marker) != std::string::npos;
  if (v.is_array()) return std::any_of(v.begin(), v.end(), [&](const json& x) { return holds(x, marker); });
  if (v.is_object()) {
    for (const auto& [key, x] : v.items())
      if (key.find(marker) != std::string::npos || holds(x, marker)) return true;
  }
  return false;
}

// `lone` must not be empty; its first escape is the one quoted in the error.
std::string lone_surrogate_error(std::string_view text, const std::vector<std::size_t>& lone) {
  const std::string escape(text.substr(lone.front(), 6));
  const std::string problem = "holds a lone UTF-16 surrogate (" + escape + "), which is not Unicode text";
  // Read again with each lone escape turned into its own six characters, to find where it sits.
  std::string readable(text);
  // Doubling the backslash turns each lone escape into six literal characters the parser accepts;
  // going from the last offset back keeps the earlier offsets valid.
  for (auto it = lone.rbegin(); it != lone.rend(); ++it) readable.insert(*it, 1, '\\');
  const json message = json::parse(readable, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string())
    return "command message " + problem;
  const std::string& name = message["cmd"].get_ref<const std::string&>();
  // Blame goes, in order, to the command name, an unknown command, the first argument key or value
  // holding the escape, and otherwise the command as a whole.
  if (name.find(escape) != std::string::npos) return "command name " + problem;
  if (!find_command(name)) return unknown_command_error(name);
  if (const auto args = message.find("args"); args != message.end() && args->is_object()) {
    for (const auto& [key, value] : args->items())
      if (key.find(escape) != std::string::npos || holds(value, escape)) return argument_error(name, key, problem);
  }
  return "command `" + name + "` " + problem;
}

}  // namespace

// The depth check comes first so the recursive parser never meets deep nesting; a discarded parse
// becomes null.
json parse_message(std::string_view text) {
  if (too_deep(text)) return nullptr;
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? json(nullptr) : value;
}

// Meant for text parse_message refused; it checks the same depth first, then surrogates, and
// otherwise calls the text malformed.
std::string message_error(std::string_view text) {
  if (too_deep(text)) return "command message nests deeper than " + std::to_string(max_message_depth) + " levels";
  if (const auto lone = lone_surrogates(text); !lone.empty()) return lone_surrogate_error(text, lone);
  return "malformed command message";
}

Prepared prepare_call(const json& message) {
  Prepared p;
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    p.error = "malformed command message";
    return p;
  }
  const std::string name = message["cmd"].get<std::string>();
  const Command* cmd = find_command(name);
  if (!cmd) {
    p.error = unknown_command_error(name);
    return p;
  }
  // Static, so the reference bound below stays valid; a missing "args" decodes as an empty object.
  static const json no_args = json::object();
  auto it = message.find("args");
  const json& args = it == message.end() ? no_args : *it;
  if (!args.is_object()) {
    p.error = "invalid args for command `" + name + "`: expected an object, got " + type_name(args);
    return p;
  }
  // Index 0 of the variant holds the work and the string alternative holds the error; bad
  // arguments never reach the handler.
  auto decoded = cmd->decode(args);
  if (auto* err = std::get_if<std::string>(&decoded)) {
    p.error = std::move(*err);
    return p;
  }
  p.command = cmd;
  // For main_later rows `run` is an empty function and `start` does the work; for the others
  // `start` stays empty.
  p.run = std::move(std::get<0>(decoded));
  p.start = cmd->start;
  return p;
}

}  // namespace orlimo
