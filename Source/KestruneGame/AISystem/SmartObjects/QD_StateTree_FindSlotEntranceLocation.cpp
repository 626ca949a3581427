/*
 * Looks up where a user actor can enter a smart-object slot, once each time the state enters the
 * task. Link binds the subsystem handle that the lookup later resolves through the execution
 * context. The lookup checks its inputs, combines instance data with the task's own settings into
 * one request, and writes the answer back to the instance data.
 */
#include "KestruneGame/AISystem/SmartObjects/QD_StateTree_FindSlotEntranceLocation.h"

#include "AI/NavigationSystem.h"
#include "World/Actor.h"

bool FQD_StateTree_FindSlotEntranceLocation::Link(FStateTreeLinker& Linker) {
  Linker.LinkExternalData(SmartObjectSubsystemHandle);
  return true;
}

// Success gives Running, not Succeeded, so finding an entrance does not by itself complete the
// task on entry.
EStateTreeRunStatus FQD_StateTree_FindSlotEntranceLocation::EnterState(FStateTreeExecutionContext& Context,
                                                                       const FStateTreeTransitionResult&) {
  return UpdateEntranceLocation(Context) ? EStateTreeRunStatus::Running : EStateTreeRunStatus::Failed;
}

bool FQD_StateTree_FindSlotEntranceLocation::UpdateEntranceLocation(FStateTreeExecutionContext& Context) {
  USmartObjectSubsystem* Subsystem = Context.GetExternalDataPtr(SmartObjectSubsystemHandle);
  FQD_StateTree_FindSlotEntranceLocation_InstanceData& Data = InstanceData;
  if (!Data.ReferenceSlot.SmartObjectHandle.IsValid()) {
    UE_LOG(LogStateTree, Error, "[StateTreeTask_FindSlotNavigationLocation] Expected valid ReferenceSlot handle.");
    return false;
  }
  if (!Data.UserActor) {
    UE_LOG(LogStateTree, Error, "[StateTreeTask_FindSlotNavigationLocation] Expected valid UserActor handle.");
    return false;
  }
  UClass* Filter = Data.ValidationFilter.Get();
  // An unset class, a class of another family and a class flagged as garbage all end in the same
  // error.
  if (!Filter || !Filter->IsChildOf(USmartObjectSlotValidationFilter::StaticClass()) || Filter->HasAnyFlags(RF_MirroredGarbage)) {
    UE_LOG(LogStateTree, Error, "[StateTreeTask_FindSlotNavigationLocation] No Validation Filter was set.");
    return false;
  }
  if (!Subsystem) return false;
  FSmartObjectSlotEntranceLocationRequest Request;
  Request.UserActor = Data.UserActor.Get();
  Request.ValidationFilter = Data.ValidationFilter;
  Request.NavigationData = nullptr;
  Request.UserCapsuleParams = FSmartObjectSlotEntranceLocationRequest().UserCapsuleParams;
  const USceneComponent* Root = Data.UserActor->GetRootComponent();
  // An actor without a root component searches from the world origin.
  Request.SearchLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  Request.SelectMethod = SelectMethod;
  Request.bCheckTransitionTrajectory = bCheckTransitionTrajectory;
  Request.bCheckEntranceLocationOverlap = bCheckEntranceLocationOverlap;
  Request.bCheckSlotLocationOverlap = bCheckSlotLocationOverlap;
  Request.LocationType = Data.LocationType;
  Request.bProjectNavigationLocation = Data.ProjectNavigationLocation;
  Request.bTraceGroundLocation = Data.TraceGroundLocation;
  Request.bUseSlotLocationAsFallback = false;
  FSmartObjectSlotEntranceLocationResult Result;
  // Outputs are written only after a successful lookup, so a failure leaves the earlier transform
  // and tags in place.
  if (!Subsystem->FindEntranceLocationForSlot(Data.ReferenceSlot, Request, Result)) return false;
  Data.EntranceTransform = FTransform(Result.Rotation.Quaternion(), Result.Location, FVector::OneVector);
  Data.EntranceTags = Result.Tags;
  return true;
}
