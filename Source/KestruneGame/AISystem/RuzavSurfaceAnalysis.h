#pragma once
// The work the Ruzav workers do on their pool threads: the surface analysis of one grid tile
// and the grid task that numbers the profile's world islands.

class FRuzavSurfaceAnalyzerWorker;
class FWorldGridTaskWorker;

namespace RuzavSurfaceAnalysis {
// Reads only the worker's own copies and the worker's navigation world; publishes its maps and
// parts on the worker.
void Analyse(FRuzavSurfaceAnalyzerWorker& Worker);
// Registers the grid's new parts with the profile's world data, giving each its world island,
// and leaves the results for the game thread to publish.
void RunGridTask(FWorldGridTaskWorker& Worker);
}  // namespace RuzavSurfaceAnalysis
