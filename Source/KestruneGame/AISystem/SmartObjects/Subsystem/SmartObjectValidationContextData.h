#pragma once
// What one entrance-location query of an activity needs, resolved from its request: the
// navigation data, the validation filter, the user capsule, the search extents and the traces.
// The slot entrance search (VisitSlotEntranceLocations) reads it for every slot of a definition.

#include "AI/SmartObjectSubsystem.h"

struct FSmartObjectValidationContextData : FSmartObjectValidationContext {
  QD_STRUCT(FSmartObjectValidationContextData)

  FSmartObjectValidationContextData();
  bool Init(const UWorld* World, const FSmartObjectSlotEntranceLocationRequest& Request, const AActor* SmartObjectActor);

  // Reflected views of the resolved pieces.
  TObjectPtr<ANavigationData> NavigationDataRef;
  TObjectPtr<USmartObjectSlotValidationFilter> ValidationFilter;
};

// The game's entrance search for one slot: every candidate, valid or not, to Visitor.
void VisitSlotEntranceLocations(const UWorld* World, const FSmartObjectValidationContextData& Context,
                                const FSmartObjectSlotEntranceLocationRequest& Request, const FSmartObjectSlotHandle& SlotHandle,
                                const FSmartObjectSlotDefinition& SlotDefinition, const FTransform& SlotTransform,
                                const FSmartObjectSlotEntranceHandle& SelectionHandle,
                                const QD::SmartObject::FEntranceVisitor& Visitor);
// Collects results until the first valid one: appends a copy and answers whether to go on.
bool AppendEntranceResult(TArray<FSmartObjectSlotEntranceLocationResult>& Results,
                          const FSmartObjectSlotEntranceLocationResult& Result);
