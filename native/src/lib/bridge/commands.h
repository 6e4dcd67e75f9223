// Command records and their decoding: every command a page can call, by exact name, with its argument
// decoder, its handler and the thread it runs on. No GTK or WebKit here; the shell (shell.cpp) feeds
// calls in, and the table itself is command_table.cpp, one row per command:
//
//   command<PlaceArgs>("place_card", RunOn::main, decode_place, handlers::place_card),
//   command("version", RunOn::main, handlers::version),
//
// A decoder reads each key through the ArgReader; the first missing or mistyped key makes the call
// fail with an error naming the command and the key, and the handler never runs. For a record type
// (`a.get<T>("key")`) write a strict nlohmann `from_json` that uses `require_number`/`require_bool`/
// `require_string` (below), or throws nlohmann's own type errors: both count as a bad argument.
// nlohmann's `get<double>()` alone would accept `true` as 1, so use the `require_*` helpers.
//
// Handlers on RunOn::main run on the GTK main thread inside the call; RunOn::worker handlers run on
// a thread of their own (blocking network and file work) and the page's promise settles when they
// return. A handler returns Reply::of(json), Reply::null() or Reply::fail("text"). A RunOn::main_later
// handler (`command_later`) starts its work on the main thread inside the call and answers later, once,
// through the Answer it is given, from the main loop (work that waits on sockets and timers there).
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace orlimo {

using nlohmann::json;

enum class RunOn { main, worker, main_later };

/// What a command answers: a JSON result or an error text for the page's rejected promise.
struct Reply {
  bool ok = true;
  json value;              // when ok
  std::string error;       // when not ok
  bool no_answer = false;  // the call is never answered (quit: the process is ending)

  static Reply null() { return {true, nullptr, {}, false}; }
  static Reply of(json v) { return {true, std::move(v), {}, false}; }
  static Reply fail(std::string message) { return {false, nullptr, std::move(message), false}; }
  static Reply none() { return {true, nullptr, {}, true}; }
};

/// The window whose page sent the call ("card", "popup" or "welcome").
struct Caller {
  std::string window;
};

/// Thrown only inside decoders and `from_json` of argument records; the ArgReader turns it into the
/// argument error. It never leaves the dispatcher.
struct BadArgument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double require_number(const json& object, const char* key);
bool require_bool(const json& object, const char* key);
std::string require_string(const json& object, const char* key);

/// Reads named arguments from the call's argument object, remembering the first key that failed.
class ArgReader {
 public:
  explicit ArgReader(const json& args) : args_(args) {}

  std::string text(const char* key);
  bool boolean(const char* key);
  double number(const char* key);
  /// Any JSON value, present under `key` (null included).
  json any(const char* key);
  /// Whether the arguments hold `key` at all, for the few that may be left out.
  bool has(const char* key) const { return args_.is_object() && args_.contains(key); }

  template <class T>
  T get(const char* key) {
    if (const json* v = find(key)) {
      try {
        return v->get<T>();
      } catch (const BadArgument& e) {
        fail(key, e.what());
      } catch (const json::exception& e) {
        fail(key, e.what());
      }
    }
    return T{};
  }

  bool failed() const { return bad_key_.has_value(); }
  const std::string& bad_key() const { return *bad_key_; }
  const std::string& problem() const { return problem_; }

 private:
  const json* find(const char* key);
  void fail(const char* key, std::string problem);

  const json& args_;
  std::optional<std::string> bad_key_;
  std::string problem_;
};

/// How a RunOn::main_later command answers: once, on the main thread. It may hold the page's reply, so
/// it is dropped on the main thread too.
using Answer = std::function<void(const Reply&)>;

struct Command {
  std::string_view name;
  RunOn where;
  /// Decodes the arguments; the error text when they are bad (the handler then never runs), else
  /// the work to run on `where`.
  std::function<std::variant<std::function<Reply(const Caller&)>, std::string>(const json& args)> decode;
  /// RunOn::main_later only (those take no arguments): starts the work; it answers through the Answer.
  std::function<void(const Caller&, Answer)> start;
};

/// The text of the argument error for `command` and `key`.
std::string argument_error(std::string_view command, std::string_view key, std::string_view problem);
/// The text of the error for a name that is not in the table.
std::string unknown_command_error(std::string_view name);

/// A row whose arguments decode into `Args`.
template <class Args, class Decode, class Handle>
Command command(std::string_view name, RunOn where, Decode decode, Handle handle) {
  return Command{
      name,
      where,
      [name, decode, handle](const json& args) -> std::variant<std::function<Reply(const Caller&)>, std::string> {
        ArgReader reader(args);
        Args decoded = decode(reader);
        if (reader.failed()) return argument_error(name, reader.bad_key(), reader.problem());
        return std::function<Reply(const Caller&)>(
            [handle, decoded = std::move(decoded)](const Caller& c) { return handle(decoded, c); });
      },
      {}};
}

/// A row that takes no arguments (extra keys are ignored, as for every command).
template <class Handle>
Command command(std::string_view name, RunOn where, Handle handle) {
  return Command{name,
                 where,
                 [handle](const json&) -> std::variant<std::function<Reply(const Caller&)>, std::string> {
                   return std::function<Reply(const Caller&)>(handle);
                 },
                 {}};
}

/// A RunOn::main_later row, without arguments (extra keys are ignored).
template <class Start>
Command command_later(std::string_view name, Start start) {
  return Command{name, RunOn::main_later,
                 [](const json&) -> std::variant<std::function<Reply(const Caller&)>, std::string> {
                   return std::function<Reply(const Caller&)>();
                 },
                 std::function<void(const Caller&, Answer)>(start)};
}

/// The one table, built once (command_table.cpp).
const std::vector<Command>& command_table();

/// Looks `name` up by exact, case-sensitive match.
const Command* find_command(std::string_view name);

/// A decoded call ready to run, or the error to answer at once.
struct Prepared {
  const Command* command = nullptr;
  std::function<Reply(const Caller&)> run;           // RunOn::main and RunOn::worker
  std::function<void(const Caller&, Answer)> start;  // RunOn::main_later
  std::string error;
};

/// Nesting deeper than this is refused before parsing: the JSON writer and the argument records walk
/// values recursively, and a hostile page could otherwise overflow the stack.
inline constexpr std::size_t max_message_depth = 128;

/// Parses the text of one page message; null when it is not JSON or nests deeper than
/// max_message_depth.
json parse_message(std::string_view text);

/// Why parse_message refused `text`, as the error to answer: a lone UTF-16 surrogate (which JSON text can
/// spell as an escape but no UTF-8 text can hold) names the command and the argument holding it; other
/// refusals say the message is malformed or nests too deep.
std::string message_error(std::string_view text);

/// Decodes one page message `{"cmd": name, "args": {...}}` against the table. Nothing runs here.
Prepared prepare_call(const json& message);

}  // namespace orlimo
