// Prints the time one request takes: lookup, plus the streaming Brotli decode on an asset's first
// request (the figures are those of the later requests, which share the decoded bytes).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "config/app_context.h"

namespace {

const nookling::config::AppContext& context() {
  static const auto record = [] {
    auto created = nookling::config::create_app_context();
    if (!created) {
      std::cerr << "configuration failed: " << created.error() << "\n";
      std::exit(1);
    }
    return std::move(created).value();
  }();
  return *record;
}

void serve(benchmark::State& state, const std::string& request) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto served = nookling::config::serve_asset(context(), request);
    if (!served) {
      state.SkipWithError(served.error().c_str());
      return;
    }
    bytes = served.value().body->size();
    benchmark::DoNotOptimize(served.value().body->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["plain_bytes"] = static_cast<double>(bytes);
}

// The start page's own script (the panel's entry; shared chunks are files like any other).
void BM_ServeScriptBundle(benchmark::State& state) {
  for (const auto& page : nookling::config::page_scripts(context())) {
    if (page.page == "/index.html") return serve(state, std::string(page.script_path));
  }
  state.SkipWithError("the start page has no script");
}
void BM_ServeStartPage(benchmark::State& state) { serve(state, "/index.html?view=panel"); }
void BM_ServeUnknownPathFallback(benchmark::State& state) { serve(state, "/panel/settings/"); }

BENCHMARK(BM_ServeScriptBundle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServeStartPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServeUnknownPathFallback)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
