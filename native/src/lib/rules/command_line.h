// The command line: what a run was asked to do, decided before anything touches a display or a bus.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlimo {

/// Exit statuses of the command line; 70 is sysexits' EX_SOFTWARE.
inline constexpr int exit_ok = 0;
inline constexpr int exit_nothing_read = 1;
inline constexpr int exit_not_running = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_broken = 70;

/// `orlimo convert`'s options; each unset one follows the settings file.
struct ConvertOptions {
  std::optional<std::string> zone;        // as typed; the engine decides whether it names a zone
  std::optional<std::string> unit;        // "auto", "s", "ms", "us" or "ns"
  std::optional<std::string> date_order;  // "DMY" or "MDY"
  bool json = false;
  std::vector<std::string> words;  // TEXT…; none means standard input is a stream of selections
};

enum class Command {
  start,         // no arguments: start, or open the popup of the running copy
  version,       // --version
  help,          // --help
  convert_help,  // convert --help
  convert,
  show_card,  // --show-card: the running copy's card for the current selection, as Alt+Shift+E
  usage_error,
};

struct CommandLine {
  Command command = Command::start;
  ConvertOptions convert;
  std::string error;  // for a usage error: what was wrong, naming the argument
};

/// Reads the arguments after the program's name. Options of `convert` may come before, between or
/// after its words; "--" ends them; a word such as "-86400" is text (no option begins with a digit).
CommandLine parse_command_line(std::span<const std::string_view> args);

/// "Orlimo 0.1.2".
std::string version_text();
/// The usage for `--help`: the options and the commands.
std::string usage_text();
/// The usage for `convert --help`.
std::string convert_usage_text();

/// The selection a command line's words make: joined with single spaces.
std::string join_words(const std::vector<std::string>& words);

/// The language tag a webview reports for a POSIX locale, from `LC_ALL`, `LC_MESSAGES` and `LANG` (the
/// first that is set and not empty): "de_DE.UTF-8@euro" → "de-DE", "C.UTF-8" → "C". None when unset.
std::optional<std::string> language_tag(const char* lc_all, const char* lc_messages, const char* lang);

/// Where the application module may be, in order, for the binary at `exe`: beside it (a build tree),
/// then in lib/orlimo under its prefix (an install: /usr/bin/orlimo → /usr/lib/orlimo/orlimo-app.so).
std::vector<std::string> app_module_paths(std::string_view exe);

/// Splits a byte stream into lines as it arrives: '\n' ends a line (and is dropped); a last line without
/// one is given by `finish`.
class LineBuffer {
 public:
  void push(std::string_view bytes) { pending_.append(bytes); }
  /// The next complete line, or none until more bytes arrive.
  std::optional<std::string> next();
  /// At the end of the stream: the unterminated rest, if any.
  std::optional<std::string> finish();

 private:
  std::string pending_;
  std::size_t start_ = 0;    // where the next line begins
  std::size_t scanned_ = 0;  // bytes known to hold no '\n'
};

}  // namespace orlimo
