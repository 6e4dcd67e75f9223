/*
 * Turns the arguments into a CommandLine: the first argument picks the command, and everything
 * after 'convert' goes through parse_convert, which fills ConvertOptions and stops at the first
 * bad argument with a usage error naming it. The rest builds the help and version texts, the
 * locale's language tag and the module search paths. LineBuffer splits standard input into
 * selections: push bytes, call next until it gives none, and at the end of the stream call finish.
 */
#include "lib/rules/command_line.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "lib/config.h"

namespace orlimo {

namespace {

constexpr std::array<std::string_view, 5> units = {"auto", "s", "ms", "us", "ns"};

// "--zone=Z" → ("--zone", "Z"); "--zone" → ("--zone", none).
std::pair<std::string_view, std::optional<std::string_view>> split_value(std::string_view arg) {
  // Only long options split at '=', so '-h=x' stays whole and is refused as unknown; '--zone='
  // gives an empty value rather than taking the next argument.
  const auto eq = arg.find('=');
  if (!arg.starts_with("--") || eq == std::string_view::npos) return {arg, std::nullopt};
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

bool is_option(std::string_view arg) {
  // "-" alone and negative numbers are text.
  return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

CommandLine usage_error(std::string message) {
  CommandLine out;
  out.command = Command::usage_error;
  out.error = std::move(message);
  return out;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

CommandLine parse_convert(std::span<const std::string_view> args) {
  CommandLine out;
  out.command = Command::convert;
  ConvertOptions& o = out.convert;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // After '--' every argument is a word, even '--json'.
    if (options_done || !is_option(arg)) {
      o.words.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    const auto [name, inline_value] = split_value(arg);
    if (name == "--zone" || name == "--unit") {
      std::string_view value;
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like: '--zone --json' sets the zone to
        // '--json'.
        value = args[++i];
      } else {
        return usage_error("option " + quoted(name) + " needs a value");
      }
      if (name == "--zone") {
        o.zone = std::string(value);
      } else if (std::ranges::find(units, value) != units.end()) {
        o.unit = std::string(value);
      } else {
        return usage_error("unknown unit " + quoted(value) + " for '--unit' (auto, s, ms, us or ns)");
      }
      continue;
    }
    const bool flag = name == "--dmy" || name == "--mdy" || name == "--json" || name == "--help" || name == "-h";
    if (!flag) return usage_error("unknown option " + quoted(arg));
    // '--json=1' is refused rather than read as true.
    if (inline_value) return usage_error("option " + quoted(name) + " takes no value");
    // Help ends parsing at once: arguments after it are not checked, though any error before it
    // has already been returned.
    if (name == "--help" || name == "-h") {
      out.command = Command::convert_help;
      return out;
    }
    if (name == "--json") {
      o.json = true;
      continue;
    }
    const std::string order = name == "--dmy" ? "DMY" : "MDY";
    // Repeating the same order is allowed; '--dmy --mdy' in either order is an error.
    if (o.date_order && *o.date_order != order) return usage_error("options '--dmy' and '--mdy' exclude each other");
    o.date_order = order;
  }
  return out;
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> args) {
  if (args.empty()) return {};
  const std::string_view first = args[0];
  // Only '--show-card' refuses further arguments; '--version extra' still prints the version, and
  // these options count only as the first argument.
  if (first == "--help" || first == "-h") return {Command::help, {}, {}};
  if (first == "--version") return {Command::version, {}, {}};
  if (first == "--show-card") {
    if (args.size() > 1) return usage_error("option '--show-card' takes no arguments");
    return {Command::show_card, {}, {}};
  }
  if (first == "convert") return parse_convert(args.subspan(1));
  // A first argument like '-5' is not an option, so it is reported as an unknown command.
  if (is_option(first)) return usage_error("unknown option " + quoted(first));
  return usage_error("unknown command " + quoted(first));
}

std::string version_text() { return std::string(config::product) + " " + std::string(config::version); }

std::string usage_text() {
  return "Usage: orlimo [--help | --version | --show-card]\n"
         "       orlimo convert [--zone ZONE] [--unit auto|s|ms|us|ns] [--dmy|--mdy] [--json] [TEXT...]\n"
         "\n" +
         std::string(config::description) +
         "\n"
         "Without arguments Orlimo starts in the tray, or opens the popup of the copy already running.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "      --show-card\n"
         "                 show the running Orlimo's card for the selected text, as Alt+Shift+E does;\n"
         "                 bind it to a key where Alt+Shift+E does not reach (Wayland apps): in sway,\n"
         "                 bindsym Mod1+Shift+e exec orlimo --show-card\n"
         "\n"
         "Commands:\n"
         "  convert        read timestamps in a terminal, as the card reads them; no display needed\n"
         "                 (orlimo convert --help)\n";
}

std::string convert_usage_text() {
  return "Usage: orlimo convert [--zone ZONE] [--unit auto|s|ms|us|ns] [--dmy|--mdy] [--json] [TEXT...]\n"
         "\n"
         "With TEXT, its words are read as one selection and the card's answer is printed: the reading,\n"
         "the time in the display zone and in further zones, the copy rows and the notes.\n"
         "Without TEXT, standard input is read one selection per line, and for each line one line is\n"
         "written: the time in ISO 8601 in the display zone, or an empty line when it holds none.\n"
         "\n"
         "Options:\n"
         "  --zone ZONE   the display zone, also the zone of text that names none: an IANA name such\n"
         "                as Europe/Berlin (aliases too), or auto for this computer's zone\n"
         "  --unit UNIT   read plain numbers as auto, s, ms, us or ns\n"
         "  --dmy, --mdy  read dates like 05/11/2024 day first or month first\n"
         "  --json        answer in JSON; without TEXT one object per line, null for a line with no time\n"
         "  -h, --help    show this help and exit\n"
         "\n"
         "The settings (zone, further zones, unit, date order, clock) come from settings.json as the card\n"
         "uses them; the options override them for this run only, and nothing is written.\n"
         "\n"
         "Exit status: 0 done; 1 TEXT holds no time; 2 usage error.\n";
}

// Empty words still add a separator once some text is there: {"a", "", "b"} joins to 'a  b' with
// two spaces, while a leading empty word adds nothing.
std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// An empty variable counts as unset and falls through to the next one; the tag is cut at the first
// '.' or '@' and every '_' becomes '-', so 'de_DE@euro' gives 'de-DE'.
std::optional<std::string> language_tag(const char* lc_all, const char* lc_messages, const char* lang) {
  const char* locale = nullptr;
  for (const char* v : {lc_all, lc_messages, lang}) {
    if (v && *v) {
      locale = v;
      break;
    }
  }
  if (!locale) return std::nullopt;
  std::string tag(locale);
  tag = tag.substr(0, tag.find_first_of(".@"));
  std::ranges::replace(tag, '_', '-');
  return tag;
}

std::vector<std::string> app_module_paths(std::string_view exe) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(exe).parent_path();
  // A bare file name has no directory part, so no candidate is given; lexically_normal folds the
  // '..' of the second path into its prefix.
  if (dir.empty()) return {};
  return {(dir / config::app_module).lexically_normal().string(),
          (dir / ".." / config::app_module_dir / config::app_module).lexically_normal().string()};
}

std::optional<std::string> LineBuffer::next() {
  // The search starts past both the lines already given and the bytes known to hold no '\n': push
  // 'ab', next gives none with scanned_ 2; push 'c\nd', next searches from 2 and returns 'abc',
  // leaving start_ at 4; the following next keeps 'd' with scanned_ 1.
  const auto end = pending_.find('\n', std::max(start_, scanned_));
  if (end == std::string::npos) {
    // Keep only the unfinished line, so the buffer never grows with the lines already given, and
    // remember how far it was searched, so a long line arriving in pieces is not searched again.
    pending_.erase(0, start_);
    start_ = 0;
    scanned_ = pending_.size();
    return std::nullopt;
  }
  // A '\r' before the '\n' stays in the line.
  std::string line = pending_.substr(start_, end - start_);
  start_ = end + 1;
  return line;
}

std::optional<std::string> LineBuffer::finish() {
  // Complete lines still in the buffer are not split here, so next must be drained first; the
  // reset lets the buffer take a new stream, and a stream that ended on '\n' gives none rather
  // than an empty line.
  pending_.erase(0, start_);
  start_ = 0;
  scanned_ = 0;
  if (pending_.empty()) return std::nullopt;
  return std::exchange(pending_, {});
}

}  // namespace orlimo
