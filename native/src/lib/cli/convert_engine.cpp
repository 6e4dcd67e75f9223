#include "lib/cli/convert_engine.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orlimo {

namespace {

// A JavaScript string from bytes that need not end in NUL (a line may hold one).
GObjectPtr<JSCValue> js_string(JSCContext* context, std::string_view text) {
  const GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
  return GObjectPtr<JSCValue>(adopt, jsc_value_new_string_from_bytes(context, bytes.get()));
}

std::string text_of(JSCValue* value) {
  const GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data ? data : "", size);
}

// The pending exception's report, cleared; none when nothing was thrown.
std::optional<std::string> take_exception(JSCContext* context) {
  JSCException* e = jsc_context_get_exception(context);
  if (!e) return std::nullopt;
  char* report = jsc_exception_report(e);
  std::string out = report ? report : "exception";
  g_free(report);
  jsc_context_clear_exception(context);
  return out;
}

// What one text's run takes from the heap (starting the engine, its bundle and one card), with room to
// spare: about 2.5 MB measured, none of it returned before the process ends. Two huge pages.
constexpr std::size_t kOneTextHeap = std::size_t{4} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Maps that heap at once, in huge pages where the system has them. Under a hypervisor the first touch
// of a 4 KB page is dear, about 10 µs even once the page is mapped, and the engine's start touched some
// 700 heap pages: a tenth of the run. A 2 MB page costs one touch.
//
// A huge page needs a 2 MB range of the heap that nothing has touched yet. The heap grows by moving the
// program break, so the break is first moved to one page short of a 2 MB boundary (malloc takes the
// gap for another program's and never touches it): the block's header then lands in that page, and its
// body starts on the boundary. The block is freed at once; the heap keeps it (no trimming, no separate
// maps for large blocks) for the engine to reuse. Where huge pages are off the advice is refused and
// the range is mapped in small pages; kernels before 5.14 refuse that too, and pages are faulted in as
// the engine touches them.
void map_heap_at_once(std::size_t bytes) {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * bytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * bytes));
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  if (void* now = sbrk(0); now != reinterpret_cast<void*>(-1)) {
    const auto at = reinterpret_cast<std::uintptr_t>(now);
    const std::uintptr_t before_boundary = ((at + page + kHugePage - 1) & ~(kHugePage - 1)) - page;
    sbrk(static_cast<std::intptr_t>(before_boundary - at));
  }
  void* block = std::malloc(bytes + 2 * page);
  if (!block) return;
  // The whole huge pages inside the block: two where the break moved, at least one where it could not
  // (the block is over 4 MB long).
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  const auto start = (first + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (first + bytes + 2 * page) & ~(kHugePage - 1);
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
  std::free(block);
}

}  // namespace

void tune_for_one_text() {
  // Both are read when JavaScriptCore starts, so nothing of it may have run yet; values the user set
  // are kept. The interpreter alone: compiling the functions and patterns one text runs through costs
  // more than interpreting them, and the compilers' memory must be mapped and touched first. The
  // system's malloc in place of JavaScriptCore's own allocator, whose heaps are set up page by page on
  // first use: a seventh fewer page faults. That allocator's hardening is for pages of unknown script,
  // not for this bundle.
  g_setenv("JSC_useJIT", "0", FALSE);
  g_setenv("Malloc", "1", FALSE);
  map_heap_at_once(kOneTextHeap);
}

void tune_engine_for_stream() { jsc_options_set_boolean(JSC_OPTIONS_USE_FTL, FALSE); }

std::variant<ConvertEngine, EngineError> ConvertEngine::load(std::string_view bundle, std::string_view zones,
                                                             const std::string& request) {
  GObjectPtr<JSCContext> context(adopt, jsc_context_new());
  const auto zone_data = js_string(context.get(), zones);
  jsc_context_set_value(context.get(), "orlimoZoneData", zone_data.get());
  const GObjectPtr<JSCValue> ran(adopt, jsc_context_evaluate(context.get(), bundle.data(), bundle.size()));
  if (auto thrown = take_exception(context.get())) return EngineError{false, *thrown};

  const GObjectPtr<JSCValue> factory(adopt, jsc_context_get_value(context.get(), "orlimoConvert"));
  if (!factory || !jsc_value_is_function(factory.get())) return EngineError{false, "the bundle has no converter"};
  const auto arg = js_string(context.get(), request);
  GObjectPtr<JSCValue> converter(adopt, jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, arg.get(), G_TYPE_NONE));
  if (auto thrown = take_exception(context.get())) return EngineError{false, *thrown};

  const GObjectPtr<JSCValue> error(adopt, jsc_value_object_get_property(converter.get(), "error"));
  if (error && jsc_value_is_string(error.get())) return EngineError{true, text_of(error.get())};
  return ConvertEngine(std::move(context), std::move(converter));
}

std::optional<std::string> ConvertEngine::call(const char* method, std::string_view text, int number) {
  const auto arg = js_string(context_.get(), text);
  const GObjectPtr<JSCValue> answer(adopt, jsc_value_object_invoke_method(converter_.get(), method, JSC_TYPE_VALUE,
                                                                          arg.get(), G_TYPE_INT, number, G_TYPE_NONE));
  if (auto thrown = take_exception(context_.get())) {
    // The engine never throws on a text; a throw is a fault of the build, so it is not hidden.
    std::fprintf(stderr, "orlimo: the engine failed: %s\n", thrown->c_str());
    return std::nullopt;
  }
  if (!answer || jsc_value_is_null(answer.get()) || jsc_value_is_undefined(answer.get())) return std::nullopt;
  return text_of(answer.get());
}

std::optional<std::string> ConvertEngine::card(std::string_view text) { return call("card", text, 0); }

std::string ConvertEngine::line(std::string_view text) { return call("line", text, 0).value_or(""); }

std::optional<std::string> ConvertEngine::json(std::string_view text, int indent) { return call("json", text, indent); }

std::string ConvertEngine::lines(std::string_view block, bool json) {
  return call("lines", block, json ? 1 : 0).value_or("");
}

}  // namespace orlimo
