#pragma once
// A state-tree task that finds the entrance of a smart-object slot for a user through the
// smart-object subsystem, and leaves it in its instance data as a transform and tags.

#include "AI/SmartObjectSubsystem.h"
#include "AI/StateTree.h"

struct FQD_StateTree_FindSlotEntranceLocation_InstanceData {
  TObjectPtr<AActor> UserActor;
  FSmartObjectSlotHandle ReferenceSlot;
  ESmartObjectSlotNavigationLocationType LocationType = ESmartObjectSlotNavigationLocationType::Entry;
  TSubclassOf<USmartObjectSlotValidationFilter> ValidationFilter;
  bool ProjectNavigationLocation = true;
  bool TraceGroundLocation = true;
  // Outputs.
  FTransform EntranceTransform = FTransform::Identity;
  FGameplayTagContainer EntranceTags;
};

struct FQD_StateTree_FindSlotEntranceLocation : TStateTreeTask<FQD_StateTree_FindSlotEntranceLocation> {
  bool Link(FStateTreeLinker& Linker) override;
  EStateTreeRunStatus EnterState(FStateTreeExecutionContext& Context, const FStateTreeTransitionResult& Transition) override;

  FSmartObjectSlotEntrySelectionMethod SelectMethod = FSmartObjectSlotEntrySelectionMethod::First;
  bool bCheckTransitionTrajectory = true;
  bool bCheckEntranceLocationOverlap = true;
  bool bCheckSlotLocationOverlap = true;
  // Declared for authors; the lookup asks for no slot-location fallback either way.
  bool bUseSlotLocationAsFallbackCandidate = false;
  TStateTreeExternalDataHandle<USmartObjectSubsystem> SmartObjectSubsystemHandle;
  FQD_StateTree_FindSlotEntranceLocation_InstanceData InstanceData;

 private:
  bool UpdateEntranceLocation(FStateTreeExecutionContext& Context);
};
