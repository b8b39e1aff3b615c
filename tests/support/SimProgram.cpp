/*
 * Starts the whole program on a simulated backend, as often as a test process needs. The globals'
 * first values are copied before the tests run, and RunUntil puts them back ahead of each start so
 * that no run sees what an earlier one left. The stop time ends a run by an exception, which
 * RunUntil turns into an empty result.
 */
#include "tests/support/SimProgram.h"

#include "about/Unit3.h"
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "platform/Entry.h"

#include <gtest/gtest.h>


namespace testing_support {

namespace {

// The program's numbers as a fresh process has them, read before any test
// runs.
struct TripNumbers {
    int DepartMinute, NoticeMinutes, AlarmArmed;
    Moment DepartOnce, AlarmDeparture, LastTick;
};
// The values are matched by position, so their order must follow the members; two swapped ints
// would still compile.
const TripNumbers Fresh{DepartMinute, NoticeMinutes, AlarmArmed, DepartOnce, AlarmDeparture, LastTick};

}  // namespace

vcl::TDateTime At(int hour, int minute, int second, int ms)
{
    return vcl::TDateTime::Encode(2026, 12, 1, hour, minute, second, ms);
}

SimProgram::SimProgram(vcl::TDateTime start, vcl::TSize screen, vcl::SimZone zone) : Sim(start, screen, std::move(zone))
{
}

vcl::SimZone Berlin2027()
{
    constexpr std::int64_t Hour = 3'600'000;
    // Each pair is a UTC instant and the offset from then on: at 01:00 UTC in March, local time
    // goes from 02:00 to 03:00.
    return vcl::SimZone(Hour, {{vcl::TDateTime::Encode(2027, 3, 28, 1, 0), 2 * Hour},
                               {vcl::TDateTime::Encode(2027, 10, 31, 1, 0), Hour}});
}

vcl::SimZone NewYork2027()
{
    constexpr std::int64_t Hour = 3'600'000;
    return vcl::SimZone(-5 * Hour, {{vcl::TDateTime::Encode(2027, 3, 14, 7, 0), -4 * Hour},
                                    {vcl::TDateTime::Encode(2027, 11, 7, 6, 0), -5 * Hour}});
}

SimProgram::~SimProgram()
{
    // ADD_FAILURE records and goes on, so each unrun step is reported.
    for (const std::string& step : Sim.UnrunSteps())
        ADD_FAILURE() << "the step scripted at " << step << " never ran";
}

void SimProgram::WriteFile(const std::string& name, const std::string& bytes) { Sim.SetFile(name, bytes); }

std::optional<int> SimProgram::RunUntil(vcl::TDateTime stop)
{
    // The program's globals start as at a fresh process.
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    Vehicle = AnsiString();
    DepartTime = AnsiString();
    DepartMinute = Fresh.DepartMinute;
    NoticeMinutes = Fresh.NoticeMinutes;
    AlarmArmed = Fresh.AlarmArmed;
    DepartOnce = Fresh.DepartOnce;
    AlarmDeparture = Fresh.AlarmDeparture;
    LastTick = Fresh.LastTick;

    // The stop must be set first, as RunProgram keeps control until the program ends or the stop
    // is thrown.
    Sim.StopAt(stop);
    try {
        return vcl::RunProgram(Sim);
    } catch (const vcl::SimStop&) {
        return std::nullopt;
    }
}

BusAt0745::BusAt0745()
{
    Program.WriteFile("time.dat", "07:45\r\n");
    Program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");  // バス
}

vcl::TDateTime BusAt0745::T(int hour, int minute, int second, int ms) const
{
    return Sim.Time(hour, minute, second, ms);
}

}  // namespace testing_support
