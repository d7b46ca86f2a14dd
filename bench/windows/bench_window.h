// A plain window for the frame bench to blit onto (bench_window.cpp alone includes windows.h).
#pragma once

// A shown window with a client of width x height, or null.
void* OpenBenchWindow(int width, int height);
// Handles the window's pending messages.
void PumpBenchWindow(void* window);
