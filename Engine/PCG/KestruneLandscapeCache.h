#pragma once
// A landscape component paired with 16-bit values, as data and scripts may hold it. Nothing in
// the program fills or reads it; the values are not reflected.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"

class ULandscapeComponent;

struct FKestruneLandscapeCache {
  QD_STRUCT(FKestruneLandscapeCache)

  FKestruneLandscapeCache() = default;
  FKestruneLandscapeCache(const FKestruneLandscapeCache& Other) = default;
  FKestruneLandscapeCache& operator=(const FKestruneLandscapeCache& Other);

  TObjectPtr<ULandscapeComponent> Component;
  TArray<uint16> Values;
};
