// The frame clock driven by hand: each scenario is a table of steps that set
// the source's present reading, give a command and expect a result in seconds.
#include "shell/frame_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int64_t ticks = 0;       // the counter source, 1000 ticks a second
DWORD milliseconds = 0;  // the millisecond source
// Chooses the timer's path: the counter when true, the millisecond function when false.
bool counterPresent = true;

BOOL WINAPI Frequency(LARGE_INTEGER* f) {
    f->QuadPart = counterPresent ? 1000 : 0;
    return counterPresent ? TRUE : FALSE;
}
BOOL WINAPI Counter(LARGE_INTEGER* c) {
    c->QuadPart = ticks;
    return TRUE;
}
DWORD WINAPI Milliseconds() { return milliseconds; }

// One row of a scenario. The command is a plain int so that values outside the enumeration, such
// as 7 or 100, can be played too.
struct Step {
    int64_t now;  // new reading of the source (ticks or milliseconds), -1 keeps it
    int command;
    double expected;
};

// Gives both sources the same reading, so one table serves the counter and the millisecond path.
// Installing the source also has to put the timer back to its state before the first start, as
// scenarios follow one another in one process.
void Play(const char* scenario, bool withCounter, const std::vector<Step>& steps) {
    counterPresent = withCounter;
    ticks = 0;
    milliseconds = 0;
    const FrameTimeSource source = {Frequency, Counter, Milliseconds};
    SetFrameTimeSource(&source);
    int index = 0;
    for (const Step& s : steps) {
        // A row with -1 gives its command at the same moment as the row before.
        if (s.now >= 0) {
            ticks = s.now;
            milliseconds = static_cast<DWORD>(s.now);
        }
        EXPECT_NEAR(FrameTimer(static_cast<FrameTimerCommand>(s.command)), s.expected, 1e-4)
            << scenario << ", step " << index;
        ++index;
    }
    // `source` is a local, so the timer returns to the system's source before it goes out of
    // scope.
    SetFrameTimeSource(nullptr);
}

}  // namespace

TEST(FrameTimer, BeforeTheFirstStartQueriesReadTheLiveSourceAndStartMakesAppTimeZero) {
    for (bool withCounter : {true, false})
        Play("first start", withCounter,
             {{5000, FT_APP_TIME, 5.0},
              {5000, FT_ABSOLUTE_TIME, 5.0},
              {5000, FT_START, 0.0},
              {-1, FT_APP_TIME, 0.0},
              {5250, FT_APP_TIME, 0.25},
              {-1, FT_ELAPSED_TIME, 0.25},
              {-1, FT_ELAPSED_TIME, 0.0}});
}

// The clock runs from 1000 to 3000 and holds 2.0. The restart at 6000 leaves out the three stopped
// seconds, so 6500 reads 2.5. Had the stop at 4000 counted, the held time would be 3.0.
TEST(FrameTimer, StoppingTwiceAddsOnlyTheStoppedIntervalAtRestart) {
    Play("stop twice", true,
         {{1000, FT_START, 0.0},
          {3000, FT_STOP, 0.0},
          {4000, FT_STOP, 0.0},  // already stopped: nothing
          {5000, FT_APP_TIME, 2.0},
          {-1, FT_ELAPSED_TIME, 0.0},
          {-1, FT_ABSOLUTE_TIME, 5.0},  // always the live source
          {6000, FT_START, 0.0},
          {-1, FT_APP_TIME, 2.0},
          {6500, FT_APP_TIME, 2.5}});
}

// The held time goes from 1.0 to 1.1 and ignores the live reading of 9000. Elapsed time gives 0.1,
// not 1.1, because stopping also moves the mark it is measured from.
TEST(FrameTimer, AdvanceWhileStoppedStepsATenthOnceForElapsedTime) {
    for (bool withCounter : {true, false})
        Play("advance stopped", withCounter,
             {{1000, FT_START, 0.0},
              {2000, FT_STOP, 0.0},
              {-1, FT_APP_TIME, 1.0},
              {-1, FT_ADVANCE, 0.0},
              {9000, FT_APP_TIME, 1.1},
              {-1, FT_ELAPSED_TIME, 0.1},
              {-1, FT_ELAPSED_TIME, 0.0}});
}

// The held reading becomes 100 ticks counted from zero, while the origin stays at 1000, so queries
// give 0.1 - 1.0 = -0.9 however far the source runs. Absolute time still follows the source.
TEST(FrameTimer, AdvanceWhileRunningFreezesQueriesATenthAfterTheOrigin) {
    Play("advance running", true,
         {{1000, FT_START, 0.0},
          {-1, FT_ADVANCE, 0.0},
          {5000, FT_APP_TIME, 100.0 / 1000 - 1.0},
          {7000, FT_APP_TIME, 100.0 / 1000 - 1.0},
          {-1, FT_ABSOLUTE_TIME, 7.0}});
}

// Elapsed time at 4500 is 2.5 as well, so the reset moves both the origin and the elapsed mark to
// 2000.
TEST(FrameTimer, ResetMakesNowTheOriginAndRuns) {
    Play("reset", true,
         {{1000, FT_START, 0.0},
          {2000, FT_STOP, 0.0},
          {4000, FT_RESET, 0.0},  // reads the stop moment: the origin is 2000
          {4500, FT_APP_TIME, 2.5},
          {-1, FT_ELAPSED_TIME, 2.5}});
}

// Elapsed time still gives the full second since 1000, which shows that the unknown commands did
// not move its mark.
TEST(FrameTimer, UnknownCommandsReturnMinusOneAndChangeNothing) {
    Play("unknown", true,
         {{1000, FT_START, 0.0},
          {2000, 7, -1.0},
          {-1, -1, -1.0},
          {-1, 100, -1.0},
          {-1, FT_APP_TIME, 1.0},
          {-1, FT_ELAPSED_TIME, 1.0}});
}

TEST(FrameTimer, MillisecondClockGivesExactlyZeroWithinOneMillisecond) {
    Play("milliseconds", false,
         {{1000, FT_START, 0.0},
          {1016, FT_ELAPSED_TIME, 0.016},
          {1016, FT_ELAPSED_TIME, 0.0},
          {1017, FT_ELAPSED_TIME, 0.001}});
    // Exactly zero, not merely small: the frame loop compares with 0.0.
    counterPresent = false;
    // Set up without Play, whose comparison allows 1e-4 and could not tell a small value from
    // zero.
    const FrameTimeSource source = {Frequency, Counter, Milliseconds};
    SetFrameTimeSource(&source);
    milliseconds = 40;
    FrameTimer(FT_START);
    EXPECT_EQ(FrameTimer(FT_ELAPSED_TIME), 0.0f);
    SetFrameTimeSource(nullptr);
}

TEST(FrameTimer, SystemSourceRunsForward) {
    SetFrameTimeSource(nullptr);
    FrameTimer(FT_START);
    const float first = FrameTimer(FT_ABSOLUTE_TIME);
    // Gives the system's clock time to move, since the second reading must be strictly larger.
    Sleep(2);
    EXPECT_GT(FrameTimer(FT_ABSOLUTE_TIME), first);
}
