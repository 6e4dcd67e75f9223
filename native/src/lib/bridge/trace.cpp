/*
 * Writes one JSON trace line per command call and per delivered event to standard error, only when
 * ORLIMO_TRACE is exactly "1". Times are milliseconds on the steady clock since this file's
 * statics were set up; the line text comes from trace_command_line and trace_event_line.
 */
#include "lib/bridge/trace.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orlimo {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Set during static initialisation, before main, so traced times start near program load.
const auto process_start = std::chrono::steady_clock::now();

void write_line(std::string line) {
  static std::mutex mutex;
  line += '\n';
  std::lock_guard lock(mutex);
  // One write per line: lines from different threads never interleave.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    // A failed write drops the rest of the line.
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

bool trace_enabled() {
  static const bool on = [] {
    const char* v = std::getenv("ORLIMO_TRACE");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

double ms_since_start() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now() - process_start).count();
}

void trace_command(std::string_view window, const json& name, const json& args, bool ok) {
  if (trace_enabled()) write_line(trace_command_line(ms_since_start(), window, name, args, ok));
}

void trace_event(std::string_view target, std::string_view name, const ordered_json& payload) {
  if (trace_enabled()) write_line(trace_event_line(ms_since_start(), target, name, payload));
}

}  // namespace orlimo
