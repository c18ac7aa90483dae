// Prints the time per call of the settings reader, the settings writer's text and the
// relay address check. Run: build/bench/core/core_bench
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "src/main/settings.h"
#include "src/url/server_address.h"

namespace {

// Writes a scratch file in the temporary folder. The process id in its name keeps benchmarks
// running side by side from overwriting each other's input. The stream is a temporary, so it is
// flushed and closed before the path is returned.
std::filesystem::path bench_file(const std::string& name, const std::string& content) {
  auto path = std::filesystem::temp_directory_path() / ("nookling-bench-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// The file is written once before the timed loop and removed after it, so the figure covers
// load_settings alone, opening the file included.
void read_settings(benchmark::State& state, const std::string& content) {
  auto path = bench_file("settings.json", content);
  for (auto _ : state) benchmark::DoNotOptimize(nookling::load_settings(path));
  std::filesystem::remove(path);
}

void BM_LoadSettingsObject(benchmark::State& state) {
  read_settings(state, R"({"server":"https://relay.example.org:8443","hidden":false,"opacity":0.8,"interactive":true})");
}
BENCHMARK(BM_LoadSettingsObject);

void BM_LoadSettingsArray(benchmark::State& state) {
  read_settings(state, R"(["http://192.168.1.20:4318",true,0.6,false])");
}
BENCHMARK(BM_LoadSettingsArray);

void BM_LoadSettingsMissing(benchmark::State& state) {
  // No process id here, since nothing in this benchmark creates the file; the name must stay
  // unused for the figure to mean a missing file.
  auto path = std::filesystem::temp_directory_path() / "nookling-bench-no-such-settings.json";
  for (auto _ : state) benchmark::DoNotOptimize(nookling::load_settings(path));
}
BENCHMARK(BM_LoadSettingsMissing);

void BM_LoadSettingsGarbage(benchmark::State& state) {
  // Balanced brackets 4096 levels deep in 8192 bytes, against the 128 levels that
  // kJsonTextNestingMax admits.
  read_settings(state, std::string(4096, '[') + std::string(4096, ']'));
}
BENCHMARK(BM_LoadSettingsGarbage);

void BM_SettingsJson(benchmark::State& state) {
  // Built outside the loop, so only the making of the text is timed.
  nookling::Settings settings{"https://relay.example.org", true, 0.3, false};
  for (auto _ : state) benchmark::DoNotOptimize(nookling::settings_json(settings));
}
BENCHMARK(BM_SettingsJson);

void validate(benchmark::State& state, const char* address) {
  // DoNotOptimize keeps the otherwise unused result, so the compiler cannot drop the call being
  // timed.
  for (auto _ : state) benchmark::DoNotOptimize(nookling::validate_server(address));
}

void BM_ValidateServerHttps(benchmark::State& state) { validate(state, "https://Relay.Example.org:443/"); }
BENCHMARK(BM_ValidateServerHttps);

void BM_ValidateServerLocalIpv4(benchmark::State& state) { validate(state, "http://192.168.1.20:4318"); }
BENCHMARK(BM_ValidateServerLocalIpv4);

// The brackets separate the colons of the IPv6 host from the one before the port.
void BM_ValidateServerIpv6(benchmark::State& state) { validate(state, "http://[fd12:3456::1]:4318"); }
BENCHMARK(BM_ValidateServerIpv6);

void BM_ValidateServerInternational(benchmark::State& state) { validate(state, "https://例子.测试"); }
BENCHMARK(BM_ValidateServerInternational);

void BM_ValidateServerRefused(benchmark::State& state) { validate(state, "http://example.org/ws?x"); }
BENCHMARK(BM_ValidateServerRefused);

}  // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines registered during static
// initialisation.
BENCHMARK_MAIN();
