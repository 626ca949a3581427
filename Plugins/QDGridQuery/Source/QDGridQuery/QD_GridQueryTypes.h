#pragma once
// The element of every instance-grid query: which manager added which of its instances, with
// the instance's world box.

#include "Core/Logging.h"
#include "Core/Math/Box.h"
#include "Object/SubclassOf.h"

DECLARE_LOG_CATEGORY_EXTERN(LogQDGridQuery, Log, All)

struct FQD_GridQueryItem {
  QD_STRUCT(FQD_GridQueryItem)

  // The class of the manager's owner when the item was added.
  TSubclassOf<UObject> ClassType;
  FBox BoundingBox = FBox(ForceInit);
  int32 ManagerID = -1;
  // The owner's index of the instance (-1 for an owner with a single instance).
  int32 InstanceIndex = -1;

  // Items are the same item when they name the same instance of the same manager.
  bool operator==(const FQD_GridQueryItem& Other) const {
    return ManagerID == Other.ManagerID && InstanceIndex == Other.InstanceIndex;
  }
  bool IsFailed() const { return ManagerID < 0; }
};

// An array of integers for scripts.
struct FIntArray {
  QD_STRUCT(FIntArray)
  TArray<int32> Array;
};
