/*
 * Answers stateless questions about an actor: its character data, tag, dead flag, feet, identity
 * and who controls it. The character lookups that take a plain actor go through AsLivingCharacter,
 * and the identity lookups go through FindIdentityComponent. A null actor, or one being destroyed,
 * therefore gives an empty answer rather than a crash. No call depends on an earlier one.
 */
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/World.h"

// GetComponentDataAssetByType and GetFeetTransform are not registered, so only C++ code can call
// them.
QD_IMPLEMENT_CLASS(UQD_CharacterFunctionLibrary, KestruneGame) {
  const EFunctionFlags Static = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  QD_FUNCTION(R, GetCharacterDataAsset, Static, {"Actor"});
  QD_FUNCTION(R, GetCharacterTag, Static, {"Actor"});
  QD_FUNCTION(R, GetIdentityDescription, Static, {"Actor"});
  QD_FUNCTION(R, GetIdentityRuntimeData, Static, {"Actor"});
  QD_FUNCTION(R, IsDead, Static, {"Actor"});
  QD_FUNCTION(R, IsLocallyControlled, Static, {"Pawn"});
}

namespace {
// Living here means not being destroyed. It has nothing to do with the dead flag: a character
// whose GetIsDead is true still passes, and IsDead relies on that.
const AQD_CharacterBase* AsLivingCharacter(const AActor* Actor) {
  const auto* Character = Cast<AQD_CharacterBase>(Actor);
  return IsValid(Character) && !Character->IsActorBeingDestroyed() ? Character : nullptr;
}
// The world's first live player controller: the host's own player on a listen server.
const APlayerController* FirstLivePlayerController(UWorld* World) {
  if (!World) return nullptr;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (IsValid(*It) && !It->IsActorBeingDestroyed()) return *It;
  }
  return nullptr;
}
}  // namespace

UCharacterPrimaryDataAsset* UQD_CharacterFunctionLibrary::GetCharacterDataAsset(AActor* Actor) {
  const AQD_CharacterBase* Character = AsLivingCharacter(Actor);
  UCharacterPrimaryDataAsset* DataAsset = Character ? Character->GetCharacterDataAsset() : nullptr;
  return IsValid(DataAsset) ? DataAsset : nullptr;
}

FGameplayTag UQD_CharacterFunctionLibrary::GetCharacterTag(AActor* Actor) {
  const UCharacterPrimaryDataAsset* DataAsset = GetCharacterDataAsset(Actor);
  return DataAsset ? DataAsset->CharacterTag : FGameplayTag();
}

UCharacterComponentDataAsset* UQD_CharacterFunctionLibrary::GetComponentDataAssetByType(const AActor* Actor,
                                                                                     const UClass* Class) {
  const AQD_CharacterBase* Character = AsLivingCharacter(Actor);
  const UCharacterPrimaryDataAsset* DataAsset = Character ? Character->GetCharacterDataAsset() : nullptr;
  return IsValid(DataAsset) ? DataAsset->GetComponentDataAssetByType(Class) : nullptr;
}

FTransform UQD_CharacterFunctionLibrary::GetFeetTransform(const ACharacter* Character) {
  if (!Character) return FTransform::Identity;
  const UCapsuleComponent* Capsule = Character->GetCapsuleComponent();
  const double HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0;
  // The feet lie one scaled half height below the actor's location on the world Z axis. With the
  // location at Z 100 and a half height of 88, the result is at Z 12. Without a capsule the
  // actor's location is used unchanged.
  return FTransform(Character->GetActorRotation(), Character->GetActorLocation() - FVector(0, 0, HalfHeight));
}

bool UQD_CharacterFunctionLibrary::IsDead(const AActor* Actor) {
  const AQD_CharacterBase* Character = AsLivingCharacter(Actor);
  return Character && Character->GetIsDead();
}

bool UQD_CharacterFunctionLibrary::IsLocallyControlled(const APawn* Pawn) {
  if (!IsValid(Pawn) || Pawn->IsActorBeingDestroyed()) return false;
  if (!Pawn->HasAuthority()) return Pawn->IsLocallyControlled();
  const AActor* Controller = Pawn->GetController();
  // The null test on the controller matters: in a world with no live player controller the search
  // returns null, and an unpossessed pawn would otherwise compare equal and count as local.
  return Controller && Controller == FirstLivePlayerController(Pawn->GetWorld());
}

namespace {
// Accepts any actor, not just a character base, so identity works for whatever carries the
// component.
const UQD_GurrowIdentityComponent* FindIdentityComponent(const AActor* Actor) {
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) return nullptr;
  const auto* Component = Actor->FindComponentByClass<UQD_GurrowIdentityComponent>();
  return IsValid(Component) ? Component : nullptr;
}
}  // namespace

std::optional<FQD_GurrowIdentityDescription> UQD_CharacterFunctionLibrary::GetIdentityDescription(const AActor* Actor) {
  const UQD_GurrowIdentityComponent* Component = FindIdentityComponent(Actor);
  if (!Component) return std::nullopt;
  return Component->GetIdentityDescription();
}

UQD_GurrowIdentityRuntimeData* UQD_CharacterFunctionLibrary::GetIdentityRuntimeData(const AActor* Actor) {
  const UQD_GurrowIdentityComponent* Component = FindIdentityComponent(Actor);
  return Component ? Component->GetIdentityRuntimeData() : nullptr;
}
