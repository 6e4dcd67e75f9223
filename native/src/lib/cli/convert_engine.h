// The page engine outside any webview: the convert bundle run in a bare JavaScriptCore context. Every
// reading and rendering rule lives in the bundle; this side only hands texts over and takes answers back.
#pragma once

#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/handles/glib.h"

namespace orlimo {

/// Why no converter could be made: the request was refused (an unknown zone: a usage error), or the
/// bundle itself failed.
struct EngineError {
  bool usage = false;
  std::string message;
};

/// Sets JavaScriptCore up for a run that reads one text and ends, where starting the engine is nearly
/// all of the run; call it before the first engine is loaded.
void tune_for_one_text();

/// Tunes JavaScriptCore for a filter, before the first engine is loaded: a stream of lines is read
/// without the top compiler tier (FTL), which on a run of a hundred thousand lines spent more time
/// compiling the engine than its code then saved.
void tune_engine_for_stream();

class ConvertEngine {
 public:
  /// Runs `bundle` and makes its converter for `request` (JSON text: settings and overrides). `zones` is
  /// the zone data the bundle reads as the global `orlimoZoneData`.
  static std::variant<ConvertEngine, EngineError> load(std::string_view bundle, std::string_view zones,
                                                       const std::string& request);

  /// The card as lines of text; none when the text holds nothing the engine reads.
  std::optional<std::string> card(std::string_view text);
  /// The ISO 8601 time of the text's primary reading in the display zone, or "" for nothing.
  std::string line(std::string_view text);
  /// The JSON answer, `indent` spaces deep (0: on one line); none for nothing.
  std::optional<std::string> json(std::string_view text, int indent);
  /// The filter's answer to '\n'-separated texts: one line each (ISO 8601 or empty; with `json` the
  /// compact JSON answer or null), each ended by '\n'.
  std::string lines(std::string_view block, bool json);

 private:
  ConvertEngine(GObjectPtr<JSCContext> context, GObjectPtr<JSCValue> converter)
      : context_(std::move(context)), converter_(std::move(converter)) {}
  // A method's answer as text; none for null, undefined or a thrown exception (reported on stderr).
  std::optional<std::string> call(const char* method, std::string_view text, int number);

  GObjectPtr<JSCContext> context_;
  GObjectPtr<JSCValue> converter_;
};

}  // namespace orlimo
