// The one clock of the application: application time that stands still while
// stopped, the time between frames, single steps of a tenth of a second, and an
// absolute time for the frame-rate measurement. It reads the high-resolution
// performance counter when the system has one, else the millisecond clock.
#pragma once

#include <windows.h>

#include <cstdint>

enum FrameTimerCommand : int32_t {
    FT_RESET = 0,
    FT_START = 1,
    FT_STOP = 2,
    FT_ADVANCE = 3,
    FT_ABSOLUTE_TIME = 4,
    FT_APP_TIME = 5,
    FT_ELAPSED_TIME = 6,
};

// Carries out the command and returns seconds; -1 for an unknown command.
float FrameTimer(FrameTimerCommand command);

// The functions the clock reads. Tests swap them to drive time by hand or to
// make the performance counter absent.
struct FrameTimeSource {
    BOOL (*queryFrequency)(LARGE_INTEGER* frequency);
    BOOL (*queryCounter)(LARGE_INTEGER* count);
    DWORD (*milliseconds)();
};

// Installs `source` (null: the system's) and returns the clock to its state
// before first use, so that the next call chooses its time source again.
void SetFrameTimeSource(const FrameTimeSource* source);
