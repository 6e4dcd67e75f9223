/* Drives a compositor's seat like a person would, for the Wayland end-to-end tests: a virtual pointer
 * (absolute moves, button 1 down and up) and a virtual keyboard (keys with modifiers). On wlroots
 * compositors they are made with zwlr_virtual_pointer_manager_v1 and zwp_virtual_keyboard_manager_v1; on
 * KWin, which has neither, with its fake input device (org_kde_kwin_fake_input, offered only to clients
 * KWin trusts: run KWin with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1). xdotool reaches only X windows, and
 * `swaymsg seat cursor` cannot drag.
 *
 *   wl-input [--extent WxH] [STEP...]
 *     move X Y      pointer to (X, Y) in the output's pixels
 *     down | up     button 1
 *     key COMBO     press and release, e.g. a, Return, Escape, ctrl+a, alt+shift+e, shift+Right
 *     type TEXT     letters, digits, space and - : . / typed one by one
 *     sleep MS      a pause between steps (a person's pacing, e.g. for a double-click)
 *
 * Each step ends with a round trip, so the compositor has handled it when the next one is sent. Exits 0
 * once all steps are done; 1 with a message when the compositor lacks a protocol or a step is unknown.
 * Without steps it reads them from standard input, a line at a time, and answers each line with "ok" (or
 * "error: ..."): one pair of devices for a whole test. sway 1.7 may crash when a virtual keyboard goes
 * away while others come and go, and Xwayland drops the first key of every new keyboard. */
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fake-input-client.h"
#include "virtual-keyboard-client.h"
#include "virtual-pointer-client.h"

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *pointer_manager;
static struct zwp_virtual_keyboard_manager_v1 *keyboard_manager;
static struct org_kde_kwin_fake_input *fake_input;

static void on_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                      uint32_t version) {
  (void)data;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    pointer_manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    keyboard_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
  else if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

struct named_key {
  const char *name;
  uint32_t code;
};

/* Evdev codes of the keys the tests type, by the name xdotool would give them. */
static const struct named_key keys[] = {
    {"a", KEY_A},         {"b", KEY_B},         {"c", KEY_C},         {"d", KEY_D},         {"e", KEY_E},
    {"f", KEY_F},         {"g", KEY_G},         {"h", KEY_H},         {"i", KEY_I},         {"j", KEY_J},
    {"k", KEY_K},         {"l", KEY_L},         {"m", KEY_M},         {"n", KEY_N},         {"o", KEY_O},
    {"p", KEY_P},         {"q", KEY_Q},         {"r", KEY_R},         {"s", KEY_S},         {"t", KEY_T},
    {"u", KEY_U},         {"v", KEY_V},         {"w", KEY_W},         {"x", KEY_X},         {"y", KEY_Y},
    {"z", KEY_Z},         {"0", KEY_0},         {"1", KEY_1},         {"2", KEY_2},         {"3", KEY_3},
    {"4", KEY_4},         {"5", KEY_5},         {"6", KEY_6},         {"7", KEY_7},         {"8", KEY_8},
    {"9", KEY_9},         {"space", KEY_SPACE}, {"minus", KEY_MINUS}, {"period", KEY_DOT},  {"slash", KEY_SLASH},
    {"semicolon", KEY_SEMICOLON}, {"Return", KEY_ENTER}, {"Escape", KEY_ESC}, {"BackSpace", KEY_BACKSPACE},
    {"Tab", KEY_TAB},     {"Left", KEY_LEFT},   {"Right", KEY_RIGHT}, {"Up", KEY_UP},       {"Down", KEY_DOWN},
    {"Home", KEY_HOME},   {"End", KEY_END},     {"shift", KEY_LEFTSHIFT}, {"ctrl", KEY_LEFTCTRL},
    {"alt", KEY_LEFTALT}, {"super", KEY_LEFTMETA},
};

static int key_code(const char *name, size_t len, uint32_t *code) {
  for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
    if (strlen(keys[i].name) == len && strncmp(keys[i].name, name, len) == 0) {
      *code = keys[i].code;
      return 1;
    }
  }
  return 0;
}

static struct wl_display *display;
static unsigned extent_w = 1280, extent_h = 800;
static struct zwlr_virtual_pointer_v1 *pointer;
static struct zwp_virtual_keyboard_v1 *keyboard;

static void send_key(uint32_t code, int down) {
  const uint32_t state = down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
  if (keyboard) zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code, state);
  else org_kde_kwin_fake_input_keyboard_key(fake_input, code, state);
}

static void move_to(unsigned x, unsigned y) {
  if (pointer) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, extent_w, extent_h);
    zwlr_virtual_pointer_v1_frame(pointer);
  } else {
    org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int((int)x), wl_fixed_from_int((int)y));
  }
}

static void press_button(int down) {
  const uint32_t state = down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
  if (pointer) {
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, state);
    zwlr_virtual_pointer_v1_frame(pointer);
  } else {
    org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, state);
  }
}

/* "alt+shift+e": the modifiers go down in order, the key goes down and up, the modifiers come up. */
static int press_combo(const char *combo) {
  uint32_t codes[8];
  size_t n = 0;
  for (const char *p = combo; *p && n < 8;) {
    const char *end = strchr(p, '+');
    const size_t len = end ? (size_t)(end - p) : strlen(p);
    if (!key_code(p, len, &codes[n])) return 0;
    ++n;
    p += len + (end ? 1 : 0);
  }
  for (size_t i = 0; i < n; ++i) send_key(codes[i], 1);
  for (size_t i = n; i-- > 0;) send_key(codes[i], 0);
  return n > 0;
}

static int type_char(char ch) {
  static const struct {
    char ch;
    const char *combo;
  } specials[] = {{' ', "space"}, {'-', "minus"}, {'.', "period"}, {'/', "slash"}, {':', "shift+semicolon"}};
  char combo[16];
  if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
    snprintf(combo, sizeof combo, "%c", ch);
  } else if (ch >= 'A' && ch <= 'Z') {
    snprintf(combo, sizeof combo, "shift+%c", ch - 'A' + 'a');
  } else {
    for (size_t i = 0; i < sizeof specials / sizeof specials[0]; ++i)
      if (specials[i].ch == ch) return press_combo(specials[i].combo);
    return 0;
  }
  return press_combo(combo);
}

/* The keyboard needs a keymap before its first key: the default (evdev rules, us layout), as Xwayland's. */
static int upload_keymap(void) {
  struct xkb_context *ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_keymap *map = ctx ? xkb_keymap_new_from_names(ctx, NULL, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  char *text = map ? xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
  int ok = 0;
  if (text) {
    const size_t size = strlen(text) + 1;
    const int fd = memfd_create("wl-input-keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text, size) == (ssize_t)size) {
      zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
      ok = 1;
    }
    if (fd >= 0) close(fd);
  }
  free(text);
  xkb_keymap_unref(map);
  xkb_context_unref(ctx);
  return ok;
}

/* Runs the steps; none when all went well, else what failed. */
static const char *run_steps(int n, char **steps) {
  static char error[160];
  for (int i = 0; i < n; ++i) {
    const char *step = steps[i];
    if (strcmp(step, "move") == 0 && i + 2 < n) {
      const unsigned x = (unsigned)atoi(steps[i + 1]), y = (unsigned)atoi(steps[i + 2]);
      i += 2;
      move_to(x, y);
    } else if (strcmp(step, "down") == 0 || strcmp(step, "up") == 0) {
      press_button(step[0] == 'd');
    } else if (strcmp(step, "key") == 0 && i + 1 < n) {
      if (!press_combo(steps[++i])) return snprintf(error, sizeof error, "unknown key %s", steps[i]), error;
    } else if (strcmp(step, "type") == 0 && i + 1 < n) {
      for (const char *c = steps[++i]; *c; ++c) {
        if (!type_char(*c)) return snprintf(error, sizeof error, "cannot type '%c'", *c), error;
        wl_display_roundtrip(display);
      }
    } else if (strcmp(step, "sleep") == 0 && i + 1 < n) {
      usleep((useconds_t)atoi(steps[++i]) * 1000);
    } else {
      return snprintf(error, sizeof error, "unknown step %s", step), error;
    }
    if (wl_display_roundtrip(display) < 0) return "the compositor went away";
  }
  return NULL;
}

int main(int argc, char **argv) {
  int i = 1;
  if (i + 1 < argc && strcmp(argv[i], "--extent") == 0) {
    if (sscanf(argv[i + 1], "%ux%u", &extent_w, &extent_h) != 2) return fprintf(stderr, "wl-input: bad extent\n"), 1;
    i += 2;
  }
  display = wl_display_connect(NULL);
  if (!display) return fprintf(stderr, "wl-input: no Wayland display\n"), 1;
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (seat && pointer_manager && keyboard_manager) {
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager, seat);
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
    if (!upload_keymap()) return fprintf(stderr, "wl-input: no keymap\n"), 1;
  } else if (fake_input) {
    /* KWin lets a trusted client's device in at once; its keys go through KWin's own keymap. Moves are in
     * the compositor's global pixels, which the tests' one output at 0,0 makes the output's. */
    org_kde_kwin_fake_input_authenticate(fake_input, "wl-input", "end-to-end tests");
  } else {
    return fprintf(stderr, "wl-input: the compositor offers no virtual pointer or keyboard\n"), 1;
  }
  wl_display_roundtrip(display);

  /* Xwayland takes the new keyboard's keymap with its first key, and drops that key: a modifier goes first. */
  send_key(KEY_LEFTSHIFT, 1);
  send_key(KEY_LEFTSHIFT, 0);
  wl_display_roundtrip(display);

  if (i < argc) {
    const char *error = run_steps(argc - i, argv + i);
    if (error) return fprintf(stderr, "wl-input: %s\n", error), 1;
  } else {
    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
      char *words[256];
      int n = 0;
      for (char *w = strtok(line, " \t\r\n"); w && n < 256; w = strtok(NULL, " \t\r\n")) words[n++] = w;
      const char *error = run_steps(n, words);
      if (error) printf("error: %s\n", error);
      else printf("ok\n");
      fflush(stdout);
      if (error && strcmp(error, "the compositor went away") == 0) return 1;
    }
  }
  if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
  if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
  if (fake_input) org_kde_kwin_fake_input_destroy(fake_input);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
