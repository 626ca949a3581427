#pragma once
// The revel roster's id of a member and the scripts' hope payload.

#include "Core/CoreMinimal.h"
#include "QD_CallbackSubsystemTypes.h"

// A member's id in its roster; -1 while not registered. Handed out from 0 upward per roster.
struct FRevelId {
  QD_STRUCT(FRevelId)

  FRevelId() = default;
  explicit FRevelId(int32 InId) : Id(InId) {}
  bool operator==(const FRevelId& Other) const { return Id == Other.Id; }

  int32 Id = -1;
};
inline uint32 GetTypeHash(const FRevelId& RevelId) { return static_cast<uint32>(RevelId.Id); }

// For the scripts' hope updates on the callback bus; no native code sends it.
struct FTriggerPayload_RevelHopeUpdated : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FTriggerPayload_RevelHopeUpdated, FQD_CallbackSubsystemPayloadType)

  float HopeAbsolute = 0.f;
};
