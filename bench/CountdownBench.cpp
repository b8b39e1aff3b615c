// What one tick of the countdown and one flash of the alert cost, and a
// whole simulated day. Run: build/bench/tokotoko_bench
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "platform/EmbeddedFiles.h"
#include "platform/FormReader.h"
#include "tests/support/SimProgram.h"

#include <benchmark/benchmark.h>

using testing_support::At;
using testing_support::SimProgram;

namespace {

// Runs `body` inside the running program at 07:40:30, when an alert for
// 07:45 with notice 10 is open (alert) or not yet due (no alert).
template <class Body>
void InsideProgram(bool alert, Body body)
{
    SimProgram program(At(7, alert ? 34 : 20, 59));
    program.WriteFile("time.dat", "07:45\r\n");
    program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");
    program.Sim.At(At(7, alert ? 40 : 25, 30), body);
    program.RunUntil(At(7, 46));
}

void BM_CountdownTick(benchmark::State& state)
{
    InsideProgram(state.range(0) != 0, [&] {
        for (auto _ : state)
            Form1->Timer1Timer(Form1->Timer1);
    });
}
BENCHMARK(BM_CountdownTick)->Arg(0)->Arg(1)->ArgName("alert");

void BM_AlertFlash(benchmark::State& state)
{
    InsideProgram(true, [&] {
        for (auto _ : state)
            Form2->Timer1Timer(Form2->Timer1);
    });
}
BENCHMARK(BM_AlertFlash);

// A day with one alert, acknowledged: about 28,800 ticks and 1,200 flashes.
void BM_SimulatedDay(benchmark::State& state)
{
    for (auto _ : state) {
        SimProgram program(At(0, 0));
        program.WriteFile("time.dat", "07:45\r\n");
        program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");
        program.Sim.At(At(7, 45, 30), [&] { program.Sim.Click("Form2.Button1"); });
        program.RunUntil(At(23, 59, 59));
    }
}
BENCHMARK(BM_SimulatedDay)->Unit(benchmark::kMillisecond);

// Start-up up to the first wait of the main loop: the main window read
// from its description, its lists loaded, shown.
void BM_StartUp(benchmark::State& state)
{
    SimProgram program(At(7, 0));
    program.WriteFile("time.dat", "07:45\r\n08:10\r\n");
    program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");
    for (auto _ : state)
        program.RunUntil(At(7, 0));
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMicrosecond);

void BM_ParseMainFormDescription(benchmark::State& state)
{
    const std::string* text = vcl::FindEmbeddedFile("TForm1.form");
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::ParseFormText("TForm1.form", *text));
}
BENCHMARK(BM_ParseMainFormDescription);

}  // namespace

BENCHMARK_MAIN();
