#include "lib/bridge/shell.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lib/bridge/commands.h"
#include "lib/bridge/page_api.h"
#include "lib/bridge/scheme.h"
#include "lib/bridge/trace.h"
#include "lib/config.h"
#include "lib/handles/glib.h"
#include "lib/rules/url_policy.h"
#include "lib/store/local_zone.h"
#include "lib/windows/window_list.h"

namespace orlimo {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

using ScriptReplyPtr =
    RefPtr<WebKitScriptMessageReply, webkit_script_message_reply_ref, webkit_script_message_reply_unref>;
using UserScriptPtr = RefPtr<WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref>;

// The web process's memory limit for its pressure handler (MB): above a third of it, it releases
// caches and collects.
constexpr unsigned web_memory_limit_mb = 96;

constexpr const char* deliver_call = "if (window.__ORLIMO_DELIVER__) window.__ORLIMO_DELIVER__(name, payload);";

// The computer's zone as a JSON text for the page API: a zone name, or null when the system gives none.
std::string system_zone_json() {
  const auto& name = local_zone_name();
  return name ? json(*name).dump() : std::string("null");
}

WebKitWebContext* shared_context() {
  static WebKitWebContext* context = [] {
    // Ephemeral: the pages keep nothing on disk, and no cache directories are created.
    GObjectPtr<WebKitWebsiteDataManager> data(adopt, webkit_website_data_manager_new_ephemeral());
    // The web process holds three small pages: past a small limit it should give back what its
    // collector and caches keep. The kill threshold stays off: a killed web process loses the pages.
    std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> pressure(
        webkit_memory_pressure_settings_new(), webkit_memory_pressure_settings_free);
    webkit_memory_pressure_settings_set_memory_limit(pressure.get(), web_memory_limit_mb);
    webkit_memory_pressure_settings_set_kill_threshold(pressure.get(), 0);
    auto* ctx = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                                "memory-pressure-settings", pressure.get(), nullptr));
    // The pages are local and small: no memory cache worth keeping beyond the document itself.
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_spell_checking_enabled(ctx, FALSE);
    webkit_web_context_register_uri_scheme(ctx, std::string(config::page_scheme).c_str(), serve_page, nullptr, nullptr);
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
    if (!navigation_allowed(uri ? uri : "")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

void answer(WebKitScriptMessageReply* reply, JSCContext* context, const Reply& r) {
  if (r.ok) {
    std::string text = r.value.dump(-1, ' ', false, json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(adopt, jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  } else {
    webkit_script_message_reply_return_error_message(reply, r.error.c_str());
  }
}

// A reply kept for a worker command's answer, with the context its value is made in.
struct HeldReply {
  ScriptReplyPtr reply;
  GObjectPtr<JSCContext> context;
};

struct BridgeData {
  std::string label;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  const std::string& label = static_cast<BridgeData*>(data)->label;
  WebKitWebView* view = find_view(label);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  // Only the app's own pages get an answer.
  if (!uri || !is_app_page(uri)) {
    webkit_script_message_reply_return_error_message(reply, "refused: not an Orlimo page");
    return TRUE;
  }

  json parsed = nullptr;
  std::string refused;
  if (jsc_value_is_string(message)) {
    GCharPtr text(jsc_value_to_string(message));
    parsed = parse_message(text.get());
    if (parsed.is_null()) refused = message_error(text.get());
  }
  Prepared call = prepare_call(parsed);
  if (!refused.empty()) call.error = std::move(refused);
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

  // Commands that answer later from the main loop hold the reply and its context until they do.
  if (call.command->where == RunOn::main_later) {
    auto held = std::make_shared<HeldReply>(HeldReply{{add_ref, reply}, {add_ref, context}});
    call.start(caller, [label, name, args, held](const Reply& r) {
      trace_command(label, name, args, r.ok);
      if (!r.no_answer) answer(held->reply.get(), held->context.get(), r);
    });
    return TRUE;
  }

  // Worker commands: blocking work off the main thread; the answer goes back through the main loop,
  // holding the reply and its context until then.
  auto held = std::make_shared<HeldReply>(HeldReply{{add_ref, reply}, {add_ref, context}});
  run_on_worker([run = std::move(call.run), caller] { return run(caller); },
                [label, name, args, held](const Reply& r) {
                  trace_command(label, name, args, r.ok);
                  if (!r.no_answer) answer(held->reply.get(), held->context.get(), r);
                });
  return TRUE;
}

void on_delivered(GObject* view, GAsyncResult* result, gpointer) {
  GErrorOut dropped;  // a page that is gone or still loading: the event is dropped
  GObjectPtr<JSCValue> value(
      adopt, webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, dropped.out()));
}

void deliver(const PageWindow& w, std::string_view event, const ordered_json& payload, const std::string& text) {
  trace_event(w.label, event, payload);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_take_string(g_strndup(event.data(), event.size())));
  g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(text.c_str()));
  // The call only borrows its arguments and never sinks a floating dictionary, which would then keep
  // every event's JSON text for the life of the process: own it here and let it go after the call.
  const GVariantPtr args = sink_variant(g_variant_builder_end(&builder));
  webkit_web_view_call_async_javascript_function(w.view, deliver_call, -1, args.get(), nullptr, nullptr, nullptr,
                                                 on_delivered, nullptr);
}

}  // namespace

namespace {

// Work queued for the main thread. The queue, not the main loop, carries the work from one thread to the
// other: its lock orders the sender's writes before the main thread's reads in the C++ sense, which the
// thread sanitizer can check, while GLib's own locking is out of its sight. One idle source drains the
// queue; it is attached only when the queue was empty, so a burst of events costs one wake-up.
struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  bool woken = false;  // a drain is attached and has not yet taken the queue
};

MainQueue& main_queue() {
  static auto* q = new MainQueue;  // never destroyed: what is still queued at exit is never run or released
  return *q;
}

gboolean drain_main_queue(gpointer) {
  MainQueue& q = main_queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(q.mutex);
    batch.swap(q.work);
    q.woken = false;
  }
  // Run in order, and each closure released here, on the main thread, with whatever it holds.
  for (auto& fn : batch) {
    fn();
    fn = nullptr;
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void run_on_main(std::function<void()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) {
    fn();
    return;
  }
  MainQueue& q = main_queue();
  {
    std::lock_guard lock(q.mutex);
    q.work.push_back(std::move(fn));
    if (std::exchange(q.woken, true)) return;
  }
  // g_main_context_invoke would run the work on this thread whenever the main context is free to
  // acquire, as it is once the main loop has ended: a watcher thread would then call WebKit during
  // shutdown. A source attached to the main context runs only on the thread that iterates it.
  const RefPtr<GSource, g_source_ref, g_source_unref> source(adopt, g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(source.get(), drain_main_queue, nullptr, nullptr);
  g_source_attach(source.get(), g_main_context_default());
}

void run_on_worker(std::function<Reply()> work, std::function<void(const Reply&)> answer,
                   std::function<void(std::function<void()>)> post) {
  std::thread([work = std::move(work), answer = std::move(answer), post = std::move(post)]() mutable {
    Reply r = work();
    // Handed over, not copied: a copy kept here would be dropped when this thread unwinds, which may come
    // after the main loop has run the answer, and would then release a WebKit reply off the main thread.
    post([r = std::move(r), answer = std::exchange(answer, nullptr)] { answer(r); });
  }).detach();
}

WebKitWebView* create_page_view(std::string_view label, std::string_view page, bool transparent) {
  // One content manager per view, so a message tells which window sent it.
  GObjectPtr<WebKitUserContentManager> content(adopt, webkit_user_content_manager_new());
  const std::string api = page_api_script(system_zone_json());
  const UserScriptPtr script(adopt,
                             webkit_user_script_new(api.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content.get(), script.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "orlimo", nullptr);
  g_signal_connect_data(
      content.get(), "script-message-with-reply-received::orlimo", G_CALLBACK(on_message),
      new BridgeData{std::string(label)}, [](gpointer data, GClosure*) { delete static_cast<BridgeData*>(data); },
      GConnectFlags{});

  // Every view after the first is related to it, so all three share one web process.
  WebKitWebView* first = page_windows().empty() ? nullptr : page_windows().front().view;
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

void emit(Event event, const ordered_json& payload) {
  const EventRoute& route = event_route(event);
  const std::string text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
  for (const auto& w : page_windows())
    if (!route.only_window || w.label == *route.only_window) deliver(w, route.name, payload, text);
}

std::vector<std::string>& own_environment() {
  static auto* names = new std::vector<std::string>;
  return *names;
}

void quit_app() {
  if (GApplication* app = g_application_get_default()) g_application_quit(app);
}

}  // namespace orlimo
