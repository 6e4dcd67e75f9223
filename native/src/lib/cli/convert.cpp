#include "lib/cli/convert.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/cli/convert_engine.h"
#include "lib/config.h"
#include "lib/rules/selection_text.h"
#include "lib/store/local_zone.h"
#include "lib/store/settings_store.h"

namespace orlimo {

namespace {

// Set while the program is loaded, before main: the trace's times count from here.
const auto loaded_at = std::chrono::steady_clock::now();

// ORLIMO_TRACE=1: one line per step of the run on standard error, for the bench's account of where the
// start-up time goes: {"t":<ms since the program was loaded>,"kind":"convert","step":"engine"}.
void trace_step(const char* step) {
  static const bool on = [] {
    const char* v = std::getenv("ORLIMO_TRACE");
    return v && std::string_view(v) == "1";
  }();
  if (!on) return;
  const std::chrono::duration<double, std::milli> t = std::chrono::steady_clock::now() - loaded_at;
  std::fprintf(stderr, "{\"t\":%.3f,\"kind\":\"convert\",\"step\":\"%s\"}\n", t.count(), step);
}

// ORLIMO_NOW=<epoch ms> fixes the clock of a run, so tests and examples do not age.
std::optional<long long> fixed_now() {
  const char* v = std::getenv("ORLIMO_NOW");
  if (!v || !*v) return std::nullopt;
  long long ms = 0;
  const char* end = v + std::strlen(v);
  const auto [p, ec] = std::from_chars(v, end, ms);
  if (ec != std::errc() || p != end) return std::nullopt;
  return ms;
}

std::string request_text(const ConvertOptions& o) {
  nlohmann::json r = {{"settings", load_settings()}};
  if (o.zone) r["zone"] = *o.zone;
  if (o.unit) r["unit"] = *o.unit;
  if (o.date_order) r["dateOrder"] = *o.date_order;
  if (auto lang = language_tag(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")))
    r["language"] = *lang;
  if (auto now = fixed_now()) r["now"] = *now;
  // JavaScriptCore's ICU lacks newer zones and would read them as UTC, as the webview would.
  if (const auto& zone = local_zone_name()) r["systemZone"] = *zone;
  // Invalid UTF-8 in the settings file is replaced rather than failing the run.
  return r.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Selections come from anywhere: invalid UTF-8 is repaired exactly as on its way to the card, so the same
// bytes read the same here.
std::string valid_utf8(std::string_view text) { return decode_utf8_lossy(text); }

bool write_out(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int convert_text(ConvertEngine& engine, const ConvertOptions& o) {
  const std::string text = valid_utf8(join_words(o.words));
  const auto answer = o.json ? engine.json(text, 2) : engine.card(text);
  if (!answer) {
    std::fprintf(stderr, "orlimo: '%s' is not a time we recognise\n", text.c_str());
    return exit_nothing_read;
  }
  return write_out(o.json ? *answer + "\n" : *answer) ? exit_ok : exit_broken;
}

// One output line per input line. What one read() brought is answered and flushed before the next
// read, so lines stream through a pipe without waiting for the end, and a fast log is answered a block
// at a time rather than a line at a time.
int convert_stream(ConvertEngine& engine, const ConvertOptions& o) {
  LineBuffer lines;
  const auto answer = [&](const std::string& block) { return write_out(engine.lines(valid_utf8(block), o.json)); };
  // At most 16 KB a block: the engine's strings for a block of 64 KB were large allocations, mapped
  // afresh for every block and faulted in page by page (12,000 faults on 100,000 lines, against 7,500).
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines.push(std::string_view(buf, static_cast<std::size_t>(n)));
    std::string block;
    bool any = false;
    while (auto line = lines.next()) {
      if (any) block += '\n';
      block += *line;
      any = true;
    }
    if (any && !answer(block)) return exit_broken;
  }
  if (auto rest = lines.finish(); rest && !answer(*rest)) return exit_broken;
  return exit_ok;
}

// A file of the engine's build, compiled into the binary; null (reported) when this build lacks it.
GBytesPtr web_resource(const char* name) {
  const std::string path = std::string(config::resource_root) + "/web/" + name;
  GBytesPtr bytes(g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!bytes) std::fprintf(stderr, "orlimo: this build lacks the engine bundle (%s)\n", path.c_str());
  return bytes;
}

std::string_view text_of(const GBytesPtr& bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return {data, size};
}

// The run ends the process, so the engine is kept to the end rather than destroyed: tearing down the
// JavaScriptCore heap (a last collection, every page unmapped) cost a one-shot run a few milliseconds,
// and frees nothing anyone needs.
ConvertEngine& keep_to_exit(ConvertEngine engine) {
  static auto* const kept = new ConvertEngine(std::move(engine));
  return *kept;
}

}  // namespace

int run_convert(const ConvertOptions& options) {
  trace_step("main");
  const GBytesPtr bundle = web_resource("convert.js");
  const GBytesPtr zones = bundle ? web_resource("convert-zones.txt") : nullptr;
  if (!zones) return exit_broken;

  const std::string request = request_text(options);
  if (options.words.empty())
    tune_engine_for_stream();
  else
    tune_for_one_text();
  trace_step("settings");
  auto loaded = ConvertEngine::load(text_of(bundle), text_of(zones), request);
  trace_step("engine");
  if (auto* error = std::get_if<EngineError>(&loaded)) {
    if (error->usage) {
      std::fprintf(stderr, "orlimo: %s\nTry 'orlimo convert --help' for more information.\n", error->message.c_str());
      return exit_usage;
    }
    std::fprintf(stderr, "orlimo: the engine failed: %s\n", error->message.c_str());
    return exit_broken;
  }
  auto& engine = keep_to_exit(std::move(std::get<ConvertEngine>(loaded)));
  const int status = options.words.empty() ? convert_stream(engine, options) : convert_text(engine, options);
  trace_step("answered");
  return status;
}

}  // namespace orlimo
