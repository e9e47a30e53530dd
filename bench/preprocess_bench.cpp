// The effect preprocessor's time against the length of what it makes: a
// file of N lines that each use a function-like macro, and a macro doubled
// until it makes N tokens. The fitted complexity (benchmark's BigO line)
// says whether the work grows with N or faster.
#include "effect/hlsl.h"

#include <benchmark/benchmark.h>

namespace fx = umbra::fx;

namespace {

void Preprocess(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        fx::Diagnostics diag;
        const int file = diag.AddFile("bench.fx", std::make_shared<const std::string>(text));
        std::vector<fx::Token> tokens = fx::Preprocess(fx::Tokenize(text, file, diag), {}, fx::IncludeResolver{}, diag);
        if (diag.ErrorCount()) state.SkipWithError("the source did not preprocess");
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetComplexityN(state.range(0));
}

void MacroUseOnEveryLine(benchmark::State& state) {
    std::string text = "#define SCALE(x) ((x) * 2.0f)\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += "float4 v" + std::to_string(i) + " = SCALE(p);\n";
    Preprocess(state, text);
}

void DoubledMacro(benchmark::State& state) {
    std::string text = "#define A0 x x\n";
    int lines = 1;
    for (int64_t made = 2; made < state.range(0); made *= 2, ++lines)
        text += "#define A" + std::to_string(lines) + " A" + std::to_string(lines - 1) + " A" +
                std::to_string(lines - 1) + "\n";
    Preprocess(state, text + "A" + std::to_string(lines - 1) + "\n");
}

}  // namespace

BENCHMARK(MacroUseOnEveryLine)->RangeMultiplier(2)->Range(1 << 10, 1 << 14)->Complexity();
BENCHMARK(DoubledMacro)->RangeMultiplier(2)->Range(1 << 12, 1 << 18)->Complexity();
BENCHMARK_MAIN();
