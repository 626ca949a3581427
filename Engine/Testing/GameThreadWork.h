#pragma once
// Tests that tick a world while worker threads compute for it count frames, and a loaded
// machine's workers may fall behind any number of frames. Before a frame that needs their
// results, such a test waits here for one to arrive on the game-thread queue.

// True once the game-thread queue holds a task; false when Seconds of real time pass first.
bool AwaitGameThreadWork(double Seconds = 10.0);
