#include "lib/bridge/commands.h"

#include <algorithm>

namespace orlimo {

namespace {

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

const json& member(const json& object, const char* key) {
  if (!object.is_object()) throw BadArgument("expected an object");
  auto it = object.find(key);
  if (it == object.end()) throw BadArgument(std::string("missing key `") + key + "`");
  return *it;
}

}  // namespace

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

const json* ArgReader::find(const char* key) {
  if (failed()) return nullptr;
  if (args_.is_object()) {
    if (auto it = args_.find(key); it != args_.end()) return &*it;
  }
  fail(key, "missing");
  return nullptr;
}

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

json parse_message(std::string_view text) {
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
      if (++depth > max_message_depth) return nullptr;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? json(nullptr) : value;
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
  static const json no_args = json::object();
  auto it = message.find("args");
  const json& args = it == message.end() ? no_args : *it;
  if (!args.is_object()) {
    p.error = "invalid args for command `" + name + "`: expected an object, got " + type_name(args);
    return p;
  }
  auto decoded = cmd->decode(args);
  if (auto* err = std::get_if<std::string>(&decoded)) {
    p.error = std::move(*err);
    return p;
  }
  p.command = cmd;
  p.run = std::move(std::get<0>(decoded));
  return p;
}

}  // namespace orlimo
