// Runs the whole program on the simulator, whose list folder holds the
// list files a test gives it. A scripted step that never ran --
// its time never came, or the program ended first -- fails the test.
#pragma once

#include "platform/sim/SimBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace testing_support {

class SimProgram {
public:
    // The clock starts at `start` (local time of `zone`) on a screen of
    // `screen`.
    explicit SimProgram(vcl::TDateTime start, vcl::TSize screen = {1024, 768}, vcl::SimZone zone = vcl::SimZone());
    ~SimProgram();
    SimProgram(const SimProgram&) = delete;
    SimProgram& operator=(const SimProgram&) = delete;

    // Puts a list file (raw bytes) into the list folder.
    void WriteFile(const std::string& name, const std::string& bytes);
    // Starts the program and runs it until `stop`; returns its exit
    // status, or nothing when the stop time came first.
    std::optional<int> RunUntil(vcl::TDateTime stop);

    vcl::SimBackend Sim;
};

// The rules of two zones for 2027: Europe/Berlin (summer time from
// 28 March 01:00 UTC to 31 October 01:00 UTC) and America/New_York (from
// 14 March 07:00 UTC to 7 November 06:00 UTC).
vcl::SimZone Berlin2027();
vcl::SimZone NewYork2027();

// A default 1 Dec 2026 start at the given time of day.
vcl::TDateTime At(int hour, int minute, int second = 0, int ms = 0);

// The program started at 07:30 with one bus at 07:45 and the notice time
// 10: its alert opens at 07:35.
class BusAt0745 : public ::testing::Test {
protected:
    BusAt0745();
    // A moment of the first day.
    vcl::TDateTime T(int hour, int minute, int second = 0, int ms = 0) const;
    void Step(vcl::TDateTime when, std::function<void()> step) { Sim.At(when, std::move(step)); }

    SimProgram Program{At(7, 30)};
    vcl::SimBackend& Sim = Program.Sim;
};

}  // namespace testing_support
