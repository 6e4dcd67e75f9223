// The product configuration: every fixed name, address and number the program is built with.
#pragma once

#include <string_view>

namespace orlimo::config {

inline constexpr std::string_view product = "Orlimo";
inline constexpr std::string_view version = "0.1.2";
// Names the single-instance guard, the per-user directories and the autostart entry.
inline constexpr std::string_view app_id = "com.fenwyck.Orlimo";
// The running copy's object on the session bus (GApplication's path for app_id), and the action on it
// that does what Alt+Shift+E does; `orlimo --show-card` asks for it.
inline constexpr std::string_view bus_path = "/com/fenwyck/Orlimo";
inline constexpr std::string_view show_card_action = "show-card";
inline constexpr std::string_view description = "Select any timestamp in any app and see it in your time zone.";

inline constexpr std::string_view maker_site = "https://fenwyck.com";
inline constexpr std::string_view web_domain = "fenwyck.com";
inline constexpr std::string_view account_page = "/account/orlimo";
// open_url leaves the program only for the maker's own pages.
inline constexpr std::string_view open_url_prefix = "https://fenwyck.com/";
inline constexpr std::string_view account_base = maker_site;

// Pages are served from this origin; the command bridge answers nothing else.
inline constexpr std::string_view page_scheme = "orlimo";
inline constexpr std::string_view page_origin = "orlimo://app/";
// Where the compiled-in pages and icons live inside the binary's GResource.
inline constexpr std::string_view resource_root = "/com/fenwyck/Orlimo";

// The windows, the tray and the webview live in a module of their own, loaded only to start the program,
// so the command line (`convert` above all) starts without loading GTK and WebKit. It sits beside the
// binary in a build tree, in lib/orlimo under the prefix once installed.
inline constexpr std::string_view app_module = "orlimo-app.so";
inline constexpr std::string_view app_module_dir = "lib/orlimo";
inline constexpr std::string_view app_module_entry = "orlimo_run_application";

inline constexpr std::string_view settings_file = "settings.json";
inline constexpr std::string_view log_dir = "logs";
inline constexpr std::string_view log_file = "orlimo.log";
inline constexpr std::string_view old_log_file = "orlimo.old.log";

}  // namespace orlimo::config
