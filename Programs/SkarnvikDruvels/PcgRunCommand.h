#pragma once
// "pcg run": runs a procedural graph headless in an empty world (with a voxel world of the
// seed for its terrain) and prints, per output record, its pin label, data class, count and a
// CRC-32 of its contents; "--out" writes the data as JSON. A graph that does not load exits 1
// with its error. "--threads N" (here, or before any command) sets the worker pool's size.

#include "CommandLine.h"

FCommand AddPcgCommand(CLI::App& App, FCommonOptions& Common);
