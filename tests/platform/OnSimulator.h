// A test on the simulator: a session on its virtual clock, from 07:00 on
// 1 December 2026, run in steps of its milliseconds; every scripted step
// is to have been played by the end.
#pragma once

#include "platform/Application.h"
#include "platform/sim/SimBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class OnSimulator : public testing::Test {
protected:
    vcl::SimBackend Sim{vcl::TDateTime::Encode(2026, 12, 1, 7, 0)};
    vcl::PlatformSession Session{Sim};

    void TearDown() override { EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{}); }
    vcl::TDateTime After(int ms) { return vcl::TDateTime(Sim.Clock().LocalMs() + ms); }
    // Handles messages until the stop time.
    void RunFor(int ms)
    {
        Sim.StopAt(After(ms));
        try {
            for (;;)
                vcl::Application->HandleMessage();
        } catch (const vcl::SimStop&) {
        }
    }
};
