#pragma once
// UQD_StreamingData: one record of the spatial loading subsystem, something that can be brought
// into the world and taken out again. Usable record classes override all four operations; the
// base versions report the missing override and do nothing.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"
#include "QD_SpatialStreamingTypes.h"

class UQD_SpatialLoadingSubsystem;

class UQD_StreamingData : public UObject {
  QD_CLASS(UQD_StreamingData, UObject)

  virtual void Stream(UQD_SpatialLoadingSubsystem* Subsystem);
  virtual void Unstream(UQD_SpatialLoadingSubsystem* Subsystem);
  virtual bool IsStreamed() const;
  // After the subsystem has taken the record out of its registry and grid.
  virtual void OnRemoved(UQD_SpatialLoadingSubsystem* Subsystem);

  // The world transform given at registration; moving the content later does not change it.
  FTransform Transform;
  // The cell that holds the record's handle.
  FQD_CellKey CellKey;
  int32 Handle = -1;
};
