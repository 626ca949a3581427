#pragma once
// "pcg run": runs a procedural graph headless in an empty world (with a voxel world of the
// seed for its terrain) and prints, per output record, its pin label, data class, count and a
// CRC-32 of its contents; "--out" writes the data as JSON. A graph that does not load exits 1
// with its error. Also adds the program-wide "--threads N" (worker pool size).

#include <CLI/CLI.hpp>

#include <string>

class FPcgCommand {
 public:
  explicit FPcgCommand(CLI::App& App);
  bool IsSelected() const { return RunCmd && *RunCmd; }
  int Run();

 private:
  CLI::App* RunCmd = nullptr;
  std::string Graph;
  int Seed = 42;
  int Threads = 0;
  std::string OutPath;
  std::string SavedDir;
};
