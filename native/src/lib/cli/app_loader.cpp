#include "lib/cli/app_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "lib/config.h"
#include "lib/rules/command_line.h"

namespace orlimo {

int start_application(int argc, char** argv) {
  std::error_code ec;
  // The binary's own file, never the working directory or the environment, says where the module is.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "orlimo: cannot find the program's own file: %s\n", ec.message().c_str());
    return 1;
  }
  std::string errors;
  for (const auto& path : app_module_paths(exe.string())) {
    // Never closed: the program runs from it until exit.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      errors += "\n  ";
      errors += dlerror();
      continue;
    }
    using Entry = int (*)(int, char**);
    const auto entry = reinterpret_cast<Entry>(dlsym(module, std::string(config::app_module_entry).c_str()));
    if (!entry) {
      std::fprintf(stderr, "orlimo: %s has no entry point\n", path.c_str());
      return 1;
    }
    return entry(argc, argv);
  }
  std::fprintf(stderr, "orlimo: cannot load the application module:%s\n", errors.c_str());
  return 1;
}

}  // namespace orlimo
