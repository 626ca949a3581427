/*
 * Runs one gather from start to end inside ActivateAbility, with no waiting and no state kept
 * between activations. The target search comes first, then the commit, then the transfer of items;
 * the gather event and the progress events follow, built from what the transfer returned. Both
 * ways out go through EndAbility and differ in the cancelled flag.
 */
#include "KestruneGame/GAS/QD_GatherAbility.h"

#include "Framework/Pawn.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Core/QD_ProgressEvents.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GatherAbility, KestruneGame) { QD_PROPERTY(R, GatherRange, CPF_Edit | CPF_BlueprintVisible); }

UQD_GatherAbility::UQD_GatherAbility() {
  // The server decides what was gathered; the owning client asks for it.
  NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
  DisplayName = FText::FromString("Gather");
}

AActor* UQD_GatherAbility::FindGatherTarget(const AActor* Avatar, float Range) {
  UWorld* World = IsValid(Avatar) ? Avatar->GetWorld() : nullptr;
  // Written as a negated comparison so that a NaN range is refused along with zero and negative
  // ones.
  if (!World || !(Range > 0.f)) return nullptr;
  const FVector From = Avatar->GetActorLocation();
  AActor* Best = nullptr;
  // The bound starts at the squared range and shrinks to the best distance so far, so one
  // comparison checks both reach and nearness. With range 500 it starts at 250000; an object at
  // 400 lowers it to 160000, and one at 450 (202500) is then skipped.
  double BestDistance = double(Range) * Range;
  for (AActor* Actor : TActorRange<AActor>(World)) {
    if (Actor == Avatar || !IsValid(Actor) || Actor->IsActorBeingDestroyed()) continue;
    const auto* Gatherable = Cast<IQD_GatherableInterface>(Actor);
    if (!Gatherable) continue;
    const double Distance = FVector::DistSquared(From, Actor->GetActorLocation());
    // An object exactly at the range still counts, and of two equally near ones the later in the
    // iteration wins. The distance test comes first, so CanBeGatheredBy is not asked of objects
    // that are too far.
    if (Distance > BestDistance || !Gatherable->CanBeGatheredBy(Avatar)) continue;
    Best = Actor;
    BestDistance = Distance;
  }
  return Best;
}

void UQD_GatherAbility::ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                                        const FGameplayAbilityActivationInfo& ActivationInfo,
                                        const FGameplayEventData* TriggerEventData) {
  (void)TriggerEventData;
  AActor* Avatar = GetAvatarActorFromActorInfo();
  // Without authority there is no target, so the ability takes the cancelled exit below before any
  // commit.
  AActor* Target = ActorInfo.IsNetAuthority() ? FindGatherTarget(Avatar, GatherRange) : nullptr;
  // Nothing in reach costs nothing.
  if (!Target || !CommitAbility(Handle, ActorInfo, ActivationInfo)) {
    UE_LOG(LogKestruneAbilitySystem, Verbose, "%s found nothing to gather", *GetNameSafe(Avatar));
    EndAbility(Handle, ActorInfo, ActivationInfo, true, true);
    return;
  }
  // The cast cannot give null: FindGatherTarget returns only actors that passed the same cast.
  const TArray<FQD_ItemInformation> Gathered = Cast<IQD_GatherableInterface>(Target)->GatherInto(Avatar);
  UE_LOG(LogKestruneAbilitySystem, Verbose, "%s gathered %d item lines from %s", *GetNameSafe(Avatar), Num(Gathered),
         *GetNameSafe(Target));
  if (UAbilitySystemComponent* ASC = GetAbilitySystemComponentFromActorInfo()) {
    FGameplayEventData Payload;
    Payload.Instigator = Avatar;
    Payload.Target = Target;
    ASC->HandleGameplayEvent(KestruneGameplayTags::TAG_Triggers_Gather, &Payload);
  }
  const auto* Pawn = Cast<APawn>(Avatar);
  // An avatar that is not a pawn leaves Player null; the progress events are still emitted.
  APlayerState* Player = Pawn ? Pawn->GetPlayerState() : nullptr;
  for (const FQD_ItemInformation& Line : Gathered) {
    const UQD_InventoryItemDefinition* Definition = Line.ItemDefinition.Get() ? Line.ItemDefinition->GetDefaultObject<UQD_InventoryItemDefinition>() : nullptr;
    if (!Definition) continue;
    // Each line with a definition emits its own event carrying its count, so lines of 3 and 2 give
    // two events, not one of 5.
    QD_ProgressEvents::Emit(Avatar, QD_ProgressEvents::ItemGathered(), Player,
                            QD_ProgressEvents::FindSubject(Definition->ItemTags), Line.Count);
  }
  EndAbility(Handle, ActorInfo, ActivationInfo, true, false);
}
