#pragma once
// The processor architecture the program was built for, as the login and the diagnostics log
// name it ("x86_64", "aarch64", ...).
#include <string_view>

namespace nookling {

constexpr std::string_view processor_architecture() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "name this processor architecture"
#endif
}

}  // namespace nookling
