/*
 * Keeps one table of native functions, filled by Register and read by Find through the same
 * combined key. Nothing here locks, so registration must be over before other threads look
 * functions up.
 */
#include "Voxel/VoxelGraphFunctions.h"

namespace {
// Keyed by "Class.Function" as a name, so both parts compare as names do.
TMap<FName, FVoxelGraphFunction>& Functions() {
  // Created on first use and never destroyed, so modules can register during static
  // initialisation.
  static auto* Map = new TMap<FName, FVoxelGraphFunction>();
  return *Map;
}
FName KeyOf(FName ClassName, FName FunctionName) {
  return FName(ClassName.ToString() + "." + FunctionName.ToString());
}
}  // namespace

void FVoxelGraphFunctions::Register(FName ClassName, FName FunctionName, FVoxelGraphFunction Function) {
  Functions().insert_or_assign(KeyOf(ClassName, FunctionName), std::move(Function));
}

const FVoxelGraphFunction* FVoxelGraphFunctions::Find(FName ClassName, FName FunctionName) {
  auto It = Functions().find(KeyOf(ClassName, FunctionName));
  return It == Functions().end() ? nullptr : &It->second;
}
