#include "platform/linux/wayland_selection.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "data-control-client.h"
#include "lib/handles/fd.h"
#include "lib/rules/selection_text.h"

namespace orlimo {

namespace {

using Clock = std::chrono::steady_clock;

// The same bounds as the X read: a slow owner gives nothing, and only the first 16384 bytes are read.
constexpr auto kReadTimeout = std::chrono::milliseconds(300);
constexpr std::size_t kMaxBytes = 16384;

// Text types in order of preference; the first the offer lists is asked for.
constexpr std::array<std::string_view, 4> kTextTypes = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                                        "STRING"};

int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Every Wayland object here belongs to one connection, owned by this record and destroyed with it.
struct DataControlConnection::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  zwlr_data_control_device_v1* device = nullptr;
  // The offer being introduced (its types arrive before it is named the selection), and the primary one.
  zwlr_data_control_offer_v1* introduced = nullptr;
  std::vector<std::string> introduced_types;
  zwlr_data_control_offer_v1* primary = nullptr;
  std::vector<std::string> primary_types;
  bool primary_known = false;  // the compositor has said what the primary selection is (maybe nothing)
  std::uint64_t primary_changes = 0;
  // The registry names of the two managers; the standard one is bound when both are there.
  std::uint32_t ext_name = 0;
  std::uint32_t wlr_name = 0;
  bool finished = false;

  ~State() {
    if (primary) zwlr_data_control_offer_v1_destroy(primary);
    if (introduced && introduced != primary) zwlr_data_control_offer_v1_destroy(introduced);
    if (device) zwlr_data_control_device_v1_destroy(device);
    if (manager) zwlr_data_control_manager_v1_destroy(manager);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }
};

namespace {

using State = DataControlConnection::State;

// ext_data_control_v1 is wlroots' protocol (version 2) made standard under new names: the same requests
// and events in the same order with the same arguments, the primary selection from its first version. On
// the wire only the name given at binding differs, so the manager is bound under the standard name and
// everything after it speaks through the wlroots protocol's code.
const wl_interface ext_manager_interface{"ext_data_control_manager_v1",
                                         1,
                                         zwlr_data_control_manager_v1_interface.method_count,
                                         zwlr_data_control_manager_v1_interface.methods,
                                         0,
                                         nullptr};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* s = static_cast<State*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat) {
    s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, ext_manager_interface.name) == 0 && !s->ext_name) {
    s->ext_name = name;
  } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && version >= 2) {
    // Version 2 is the first with the primary selection.
    s->wlr_name = name;
  }
}

void bind_manager(State& s) {
  if (s.ext_name)
    s.manager =
        static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(s.registry, s.ext_name, &ext_manager_interface, 1));
  else if (s.wlr_name)
    s.manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(s.registry, s.wlr_name, &zwlr_data_control_manager_v1_interface, 2));
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener{on_global, on_global_remove};

void on_offer_type(void* data, zwlr_data_control_offer_v1* offer, const char* mime_type) {
  auto* s = static_cast<State*>(data);
  if (offer == s->introduced) s->introduced_types.emplace_back(mime_type);
}

const zwlr_data_control_offer_v1_listener offer_listener{on_offer_type};

void on_data_offer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  // An offer introduced and never named (the regular clipboard's, say) is dropped when the next one comes.
  if (s->introduced && s->introduced != s->primary) zwlr_data_control_offer_v1_destroy(s->introduced);
  s->introduced = offer;
  s->introduced_types.clear();
  zwlr_data_control_offer_v1_add_listener(offer, &offer_listener, s);
}

// The regular clipboard is not this reader's business.
void on_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  if (offer && offer == s->introduced) {
    zwlr_data_control_offer_v1_destroy(offer);
    s->introduced = nullptr;
  }
}

void on_finished(void* data, zwlr_data_control_device_v1*) { static_cast<State*>(data)->finished = true; }

void on_primary_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<State*>(data);
  if (s->primary && s->primary != offer) zwlr_data_control_offer_v1_destroy(s->primary);
  s->primary = offer;
  s->primary_types = offer == s->introduced ? std::move(s->introduced_types) : std::vector<std::string>{};
  if (offer == s->introduced) s->introduced = nullptr;
  s->introduced_types.clear();
  s->primary_known = true;
  ++s->primary_changes;
}

const zwlr_data_control_device_v1_listener device_listener{on_data_offer, on_selection, on_finished,
                                                           on_primary_selection};

// Reads the pipe until the owner closes it, the deadline passes or kMaxBytes are in.
std::optional<std::string> drain(int fd, Clock::time_point deadline) {
  std::string bytes;
  std::array<char, 4096> buf;
  while (bytes.size() < kMaxBytes) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, ms_left(deadline));
    if (ready <= 0) return std::nullopt;  // the owner did not finish in time
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buf.data(), std::min<std::size_t>(static_cast<std::size_t>(n), kMaxBytes - bytes.size()));
  }
  return bytes;
}

}  // namespace

DataControlConnection::DataControlConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}
DataControlConnection::DataControlConnection(DataControlConnection&&) noexcept = default;
DataControlConnection& DataControlConnection::operator=(DataControlConnection&&) noexcept = default;
DataControlConnection::~DataControlConnection() = default;

std::optional<DataControlConnection> DataControlConnection::open() {
  if (!std::getenv("WAYLAND_DISPLAY")) return std::nullopt;
  auto s = std::make_unique<State>();
  s->display = wl_display_connect(nullptr);
  if (!s->display) return std::nullopt;
  s->registry = wl_display_get_registry(s->display);
  wl_registry_add_listener(s->registry, &registry_listener, s.get());
  if (wl_display_roundtrip(s->display) < 0) return std::nullopt;
  bind_manager(*s);
  if (!s->seat || !s->manager) return std::nullopt;
  s->device = zwlr_data_control_manager_v1_get_data_device(s->manager, s->seat);
  zwlr_data_control_device_v1_add_listener(s->device, &device_listener, s.get());
  // The compositor announces the current selections as soon as the device exists. KWin announces only those
  // there are: before anything has been selected in the session it says nothing, which is no sign that it
  // lacks the primary selection (wl-paste takes it for one).
  if (wl_display_roundtrip(s->display) < 0) return std::nullopt;
  s->primary_changes = 0;
  return DataControlConnection(std::move(s));
}

bool DataControlConnection::dispatch(std::chrono::milliseconds timeout, int also) {
  wl_display* d = state_->display;
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) return false;
  }
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(d);
    return false;
  }
  std::array<pollfd, 2> p{{{wl_display_get_fd(d), POLLIN, 0}, {also, POLLIN, 0}}};
  const int wait_ms = timeout.count() < 0 ? -1 : static_cast<int>(timeout.count());
  if (::poll(p.data(), also >= 0 ? 2 : 1, wait_ms) > 0 && p[0].revents) {
    if (wl_display_read_events(d) < 0) return false;
  } else {
    wl_display_cancel_read(d);
  }
  return wl_display_dispatch_pending(d) >= 0 && !state_->finished;
}

std::uint64_t DataControlConnection::primary_changes() const { return state_->primary_changes; }

std::optional<std::string> DataControlConnection::read_primary(std::chrono::milliseconds timeout) {
  State& s = *state_;
  if (!s.primary) return std::nullopt;
  const std::string* type = nullptr;
  for (std::string_view want : kTextTypes) {
    for (const std::string& t : s.primary_types)
      if (t == want) type = &t;
    if (type) break;
  }
  if (!type) return std::nullopt;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd read_end(ends[0]);
  {
    UniqueFd write_end(ends[1]);
    zwlr_data_control_offer_v1_receive(s.primary, type->c_str(), write_end.get());
    // The request carries a copy of the descriptor; ours must close before reading, or the end of the
    // text would never come.
    if (wl_display_flush(s.display) < 0) return std::nullopt;
  }
  auto bytes = drain(read_end.get(), Clock::now() + timeout);
  if (!bytes) return std::nullopt;
  return selection_text(*bytes);
}

std::optional<std::string> read_wayland_primary() {
  auto c = DataControlConnection::open();
  if (!c) return std::nullopt;
  return c->read_primary(kReadTimeout);
}

bool wayland_data_control_offered() { return DataControlConnection::open().has_value(); }

}  // namespace orlimo
