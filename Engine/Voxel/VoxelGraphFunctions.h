#pragma once
// Functions voxel graphs call by the name of a library class and a function. A module
// registers its native implementations while it initialises, before any graph runs; a graph
// without one for a name falls back to the graph's own default.

#include <functional>

#include "Core/CoreMinimal.h"

class UObject;

// Called with the graph's context object (settings the function may read); the result is the
// graph's value.
using FVoxelGraphFunction = std::function<double(const UObject* Context)>;

struct FVoxelGraphFunctions {
  // A later registration of the same class and function replaces the earlier.
  static void Register(FName ClassName, FName FunctionName, FVoxelGraphFunction Function);
  // None when nothing was registered.
  static const FVoxelGraphFunction* Find(FName ClassName, FName FunctionName);
};
