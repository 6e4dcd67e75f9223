#include "shell.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "config.h"
#include "files.h"
#include "glib_handles.h"
#include "trace.h"

namespace orlimo {

using nlohmann::json;

namespace {

// The page API, installed at document start before any page script. Arguments cross to the native
// side as one JSON text, so only plain JSON data is accepted: a function or a cycle is refused here
// rather than left to a message that would never settle. Results come back as JSON text too.
constexpr const char* page_api = R"JS((() => {
  if (window.__ORLIMO__) return;
  const handler = window.webkit.messageHandlers.orlimo;
  const jsonOnly = (v, seen) => {
    if (v === null || typeof v === 'string' || typeof v === 'boolean') return true;
    if (typeof v === 'number') return Number.isFinite(v);
    if (typeof v !== 'object' || seen.has(v)) return false;
    seen.add(v);
    let ok;
    if (Array.isArray(v)) ok = v.every((x) => jsonOnly(x, seen));
    else {
      const proto = Object.getPrototypeOf(v);
      ok = (proto === Object.prototype || proto === null) &&
        Object.values(v).every((x) => x === undefined || jsonOnly(x, seen));
    }
    seen.delete(v);
    return ok;
  };
  const errorText = (e) => (e instanceof Error ? e.message : String(e));
  const invoke = (cmd, args = {}) => {
    if (typeof cmd !== 'string') return Promise.reject('the command name must be a string');
    let plain = false;
    try { plain = args !== null && typeof args === 'object' && !Array.isArray(args) && jsonOnly(args, new Set()); }
    catch { plain = false; }  // nesting too deep for the stack
    if (!plain) {
      return Promise.reject(`invalid args for command \`${cmd}\`: arguments must be a plain JSON object`);
    }
    let text;
    try { text = JSON.stringify({ cmd, args }); } catch (e) { return Promise.reject(errorText(e)); }
    return handler.postMessage(text).then((r) => JSON.parse(r), (e) => { throw errorText(e); });
  };
  const listeners = new Map();
  const listen = (event, fn) => {
    if (typeof fn !== 'function') throw new TypeError('listen needs a function');
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = (e) => fn(e);
    set.add(entry);
    return () => set.delete(entry);
  };
  const deliver = (event, text) => {
    const set = listeners.get(event);
    if (!set) return;
    const payload = JSON.parse(text);
    for (const fn of [...set]) {
      // One failing listener must not keep the event from the others; its error still surfaces.
      try { fn({ event, payload }); } catch (e) { setTimeout(() => { throw e; }); }
    }
  };
  Object.defineProperty(window, '__ORLIMO__', { value: Object.freeze({ invoke, listen }) });
  Object.defineProperty(window, '__ORLIMO_DELIVER__', { value: deliver });
})();)JS";

constexpr const char* deliver_call =
    "if (window.__ORLIMO_DELIVER__) window.__ORLIMO_DELIVER__(name, payload);";

struct ShellWindow {
  std::string label;
  GtkWindow* window;
  WebKitWebView* view;
};

std::vector<ShellWindow>& windows() {
  static auto* list = new std::vector<ShellWindow>;
  return *list;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

const char* mime_type(std::string_view name) {
  struct Type {
    const char* ext;
    const char* mime;
  };
  static constexpr Type types[] = {
      {".html", "text/html"},       {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},        {".woff2", "font/woff2"},
  };
  for (const auto& t : types)
    if (name.size() >= std::strlen(t.ext) && name.substr(name.size() - std::strlen(t.ext)) == t.ext) return t.mime;
  return "application/octet-stream";
}

// A page file name from the request path: no empty names, no "." or ".." segments, no backslashes,
// so neither the web directory nor the resource tree can be left.
std::optional<std::string> page_file(const char* path) {
  if (!path || path[0] != '/') return std::nullopt;
  std::string name(path + 1);
  if (name.empty() || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    return std::nullopt;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view seg(name.data() + start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return std::nullopt;
    start = end + 1;
  }
  return name;
}

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto name = starts_with(uri, config::page_origin) ? page_file(webkit_uri_scheme_request_get_path(request))
                                                    : std::nullopt;
  GBytesPtr bytes;
  if (name) {
    if (const char* dir = std::getenv("ORLIMO_WEB_DIR"); dir && dir[0]) {
      if (auto text = read_file(std::filesystem::path(dir) / *name))
        bytes.reset(g_bytes_new(text->data(), text->size()));
    } else {
      std::string res = std::string(config::resource_root) + "/web/" + *name;
      bytes.reset(g_resources_lookup_data(res.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    }
  }
  if (!bytes) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page at %s", uri));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_content_type(response.get(), mime_type(*name));
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

WebKitWebContext* shared_context() {
  static WebKitWebContext* context = [] {
    // Ephemeral: the pages keep nothing on disk, and no cache directories are created.
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
    auto* ctx = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr));
    // The pages are local and small: no memory cache worth keeping beyond the document itself.
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_spell_checking_enabled(ctx, FALSE);
    webkit_web_context_register_uri_scheme(ctx, std::string(config::page_scheme).c_str(), serve_page, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(config::page_scheme).c_str());
    return ctx;
  }();
  return context;
}

WebKitSettings* shared_settings() {
  static WebKitSettings* settings = [] {
    WebKitSettings* s = webkit_settings_new();
    // Features the pages never use, off to keep the web process small.
    webkit_settings_set_enable_webgl(s, FALSE);
    webkit_settings_set_enable_media(s, FALSE);
    webkit_settings_set_enable_webaudio(s, FALSE);
    webkit_settings_set_enable_mediasource(s, FALSE);
    webkit_settings_set_enable_media_stream(s, FALSE);
    webkit_settings_set_enable_encrypted_media(s, FALSE);
    webkit_settings_set_enable_webrtc(s, FALSE);
    webkit_settings_set_enable_page_cache(s, FALSE);
    webkit_settings_set_enable_developer_extras(s, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
    webkit_settings_set_enable_smooth_scrolling(s, FALSE);
    // Three small pages need no GPU compositing: without it the process tree is about 50 MB smaller (the
    // start-up bench), the same saving as WEBKIT_DISABLE_COMPOSITING_MODE=1, and transparency still works.
    webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return s;
  }();
  return settings;
}

ShellWindow* find(std::string_view label) {
  for (auto& w : windows())
    if (w.label == label) return &w;
  return nullptr;
}

// The views never leave the app's own pages: a link or script navigation elsewhere is refused, and so
// is every new window. open_url is the only way out.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view u = uri ? uri : "";
    if (!starts_with(u, config::page_origin) && u != "about:blank" && u != "about:srcdoc") {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void answer(WebKitScriptMessageReply* reply, JSCContext* context, const Reply& r) {
  if (r.ok) {
    std::string text = r.value.dump(-1, ' ', false, json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  } else {
    webkit_script_message_reply_return_error_message(reply, r.error.c_str());
  }
}

// A reply kept for a worker command's answer, with the context its value is made in.
struct HeldReply {
  HeldReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~HeldReply() { webkit_script_message_reply_unref(reply); }
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
};

struct BridgeData {
  std::string label;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  const std::string& label = static_cast<BridgeData*>(data)->label;
  ShellWindow* window = find(label);
  const char* uri = window ? webkit_web_view_get_uri(window->view) : nullptr;
  // Only the app's own pages get an answer.
  if (!uri || !starts_with(uri, config::page_origin)) {
    webkit_script_message_reply_return_error_message(reply, "refused: not an Orlimo page");
    return TRUE;
  }

  json parsed = nullptr;
  if (jsc_value_is_string(message)) {
    GCharPtr text(jsc_value_to_string(message));
    parsed = parse_message(text.get());
  }
  Prepared call = prepare_call(parsed);
  const json name = parsed.is_object() && parsed.contains("cmd") ? parsed["cmd"] : json(nullptr);
  const json args = parsed.is_object() && parsed.contains("args") ? parsed["args"] : json(nullptr);

  if (!call.command) {
    trace_command(label, name, args, false);
    webkit_script_message_reply_return_error_message(reply, call.error.c_str());
    return TRUE;
  }

  JSCContext* context = jsc_value_get_context(message);
  const Caller caller{label};
  if (call.command->where == RunOn::main) {
    Reply r = call.run(caller);
    trace_command(label, name, args, r.ok);
    if (!r.no_answer) answer(reply, context, r);
    return TRUE;
  }

  // Worker commands: blocking work off the main thread; the answer goes back through the main loop.
  // The reply and the context are held until the answer is given; both are released on the main thread.
  auto held = std::make_shared<HeldReply>(reply, context);
  std::thread([run = std::move(call.run), caller, label, name, args, held] {
    Reply r = run(caller);
    run_on_main([r = std::move(r), label, name, args, held] {
      trace_command(label, name, args, r.ok);
      if (!r.no_answer) answer(held->reply, held->context.get(), r);
    });
  }).detach();
  return TRUE;
}

void on_delivered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  GErrorPtr dropped(error);  // a page that is gone or still loading: the event is dropped
}

void deliver(const ShellWindow& w, std::string_view event, const json& payload, const std::string& text) {
  trace_event(w.label, event, payload);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_take_string(g_strndup(event.data(), event.size())));
  g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(text.c_str()));
  webkit_web_view_call_async_javascript_function(w.view, deliver_call, -1, g_variant_builder_end(&builder), nullptr,
                                                 nullptr, nullptr, on_delivered, nullptr);
}

}  // namespace

void run_on_main(std::function<void()> fn) {
  using Fn = std::function<void()>;
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Fn*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Fn(std::move(fn)), [](gpointer data) { delete static_cast<Fn*>(data); });
}

WebKitWebView* create_page_view(std::string_view label, std::string_view page, bool transparent) {
  // One content manager per view, so a message tells which window sent it.
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  WebKitUserScript* script =
      webkit_user_script_new(page_api, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "orlimo", nullptr);
  g_signal_connect_data(content.get(), "script-message-with-reply-received::orlimo", G_CALLBACK(on_message),
                        new BridgeData{std::string(label)},
                        [](gpointer data, GClosure*) { delete static_cast<BridgeData*>(data); }, GConnectFlags{});

  // Every view after the first is related to it, so all three share one web process.
  WebKitWebView* first = windows().empty() ? nullptr : windows().front().view;
  auto* object = first ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, "settings", shared_settings(),
                                         "user-content-manager", content.get(), nullptr)
                          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared_context(), "settings",
                                         shared_settings(), "user-content-manager", content.get(), nullptr);
  auto* view = WEBKIT_WEB_VIEW(object);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  if (transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  std::string uri = std::string(config::page_origin) + std::string(page);
  webkit_web_view_load_uri(view, uri.c_str());
  return view;
}

void register_window(std::string_view label, GtkWindow* window, WebKitWebView* view) {
  windows().push_back({std::string(label), window, view});
}

GtkWindow* find_window(std::string_view label) {
  ShellWindow* w = find(label);
  return w ? w->window : nullptr;
}

WebKitWebView* find_view(std::string_view label) {
  ShellWindow* w = find(label);
  return w ? w->view : nullptr;
}

void emit_to(std::string_view label, std::string_view event, const json& payload) {
  const std::string text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
  for (const auto& w : windows())
    if (w.label == label) deliver(w, event, payload, text);
}

void broadcast(std::string_view event, const json& payload) {
  const std::string text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
  for (const auto& w : windows()) deliver(w, event, payload, text);
}

void quit_app() {
  if (GApplication* app = g_application_get_default()) g_application_quit(app);
}

}  // namespace orlimo
