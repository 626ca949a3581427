/*
 * Finds a free smart object slot near the pawn, claims it and starts an activity on it, all within
 * Enter. From then on the activity's two delegates write Outcome and Tick merely returns it.
 * Cancel and Exit both end in EndActivity, which does nothing further once Activity is null, so
 * running it twice does no harm.
 */
#include "KestruneGame/AISystem/SmartObjects/QD_BtUseSmartObjectTask.h"

#include <algorithm>

#include "Framework/AIController.h"
#include "Framework/Pawn.h"
#include "KestruneGame/AISystem/SmartObjects/QD_SmartObjectComponent.h"
#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_UseActivityDefinitionStateTree.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_BtUseSmartObjectTask, KestruneGame) {
  QD_PROPERTY(R, SearchRadius, CPF_Edit);
  QD_PROPERTY(R, Activity, CPF_Transient);
}

EBtResult UQD_BtUseSmartObjectTask::Enter() {
  // Clears the result of an earlier run, which Tick would otherwise return.
  Outcome = EBtResult::Running;
  UBtContext* InContext = GetContext();
  auto* Pawn = InContext ? Cast<APawn>(InContext->GetOwner()) : nullptr;
  auto* Controller = Pawn ? Cast<AAIController>(Pawn->GetController()) : nullptr;
  USmartObjectSubsystem* Subsystem = Pawn ? USmartObjectSubsystem::GetCurrent(Pawn->GetWorld()) : nullptr;
  if (!Controller || !Subsystem) return EBtResult::Success;

  // The nearest objects first; the first free slot with an activity is claimed.
  const FVector Here = Pawn->GetActorLocation();
  const FVector Reach(SearchRadius, SearchRadius, SearchRadius);
  TArray<FSmartObjectHandle> Nearby;
  Subsystem->FindSmartObjects(FBox(Here - Reach, Here + Reach), Nearby);
  auto DistanceOf = [&](FSmartObjectHandle Handle) {
    const USmartObjectComponent* Component = Subsystem->GetSmartObjectComponentByHandle(Handle);
    // A handle without a component sorts last and then fails the radius test.
    return Component ? FVector::DistSquared(Component->GetComponentLocation(), Here) : 1e300;
  };
  std::sort(Nearby.begin(), Nearby.end(), [&](FSmartObjectHandle A, FSmartObjectHandle B) { return DistanceOf(A) < DistanceOf(B); });
  FSmartObjectClaimHandle Claim;
  TArray<FSmartObjectSlotHandle> Slots;
  for (const FSmartObjectHandle Handle : Nearby) {
    auto* Component = Cast<UQD_SmartObjectComponent>(Subsystem->GetSmartObjectComponentByHandle(Handle));
    // The box search also returns objects in its corners: with a radius of 1500, one at an offset
    // of (1400, 1400, 0) is about 1980 away and is dropped here. Both sides are squared.
    if (!Component || DistanceOf(Handle) > SearchRadius * SearchRadius) continue;
    Subsystem->GetAllSlots(Handle, Slots);
    for (const FSmartObjectSlotHandle& Slot : Slots) {
      if (Subsystem->GetSlotState(Slot) != ESmartObjectSlotState::Free || Component->GetActivityDefinitionsBySlotHandle(Slot).empty()) {
        continue;
      }
      FSmartObjectActorUserData User;
      User.UserActor = Pawn;
      Claim = Subsystem->MarkSlotAsClaimed(Slot, ESmartObjectClaimPriority::Normal, FInstancedStruct::Make(User));
      // A claim can fail even on a slot reported free, in which case the search moves on to the
      // next one.
      if (Claim.IsValid()) break;
    }
    if (Claim.IsValid()) break;
  }
  if (!Claim.IsValid()) return EBtResult::Success;

  Activity = UQD_UseActivityDefinitionStateTree::UseActivityDefinitionStateTree(Controller, Claim, nullptr,
                                                                               ESmartObjectClaimPriority::Normal);
  if (!Activity) {
    // No activity exists to release the claim, so it has to be given back here.
    Subsystem->MarkSlotAsFree(Claim);
    return EBtResult::Failure;
  }
  // Bound before ReadyForActivation, so an activity that finishes during activation still sets
  // Outcome before it is returned.
  Activity->OnSucceeded.AddWeakLambda(this, [this] { Outcome = EBtResult::Success; });
  Activity->OnFailed.AddWeakLambda(this, [this] { Outcome = EBtResult::Failure; });
  Activity->ReadyForActivation();
  return Outcome;
}

EBtResult UQD_BtUseSmartObjectTask::Tick(double) { return Outcome; }

bool UQD_BtUseSmartObjectTask::Cancel(EBtExitReason) {
  EndActivity();
  return true;
}

void UQD_BtUseSmartObjectTask::Exit(EBtExitReason) { EndActivity(); }

void UQD_BtUseSmartObjectTask::EndActivity() {
  // The activity frees its claim as it ends; its reports no longer reach this node.
  if (UQD_UseActivityDefinitionStateTree* Running = Activity.Get()) {
    // The delegates are cleared before the abort, or its report could overwrite Outcome.
    Running->OnSucceeded.Clear();
    Running->OnFailed.Clear();
    if (!Running->IsFinished()) Running->RequestAbort();
  }
  Activity = nullptr;
}
