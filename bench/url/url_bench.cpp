// Parse and check costs for the address shapes the program meets: a plain HTTPS name, a local
// IP with port, an international name (through libidn2) and a refused address with a path.
#include <benchmark/benchmark.h>

#include <string_view>

#include "src/url/server_address.h"
#include "src/url/whatwg_url.h"

namespace {

constexpr std::string_view kAddresses[] = {
    "https://relay.example.com",
    "http://127.0.0.1:4318/",
    "https://münchen.example.de",
    "https://user@relay.example.com/ws?x#y",
};

void BM_ParseUrl(benchmark::State& state) {
  const std::string_view address = kAddresses[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(nookling::url::parse_url(address));
  state.SetLabel(std::string(address));
}
BENCHMARK(BM_ParseUrl)->DenseRange(0, 3);

void BM_ValidateServer(benchmark::State& state) {
  const std::string_view address = kAddresses[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(nookling::validate_server(address));
  state.SetLabel(std::string(address));
}
BENCHMARK(BM_ValidateServer)->DenseRange(0, 3);

}  // namespace
