/*
 * Keeps a set of characters per class, announces arrivals and departures through two delegates,
 * and sets up a newcomer's navigation and collision components where it has authority.
 * RegisterCharacter fills the Characters map, FindCharacters reads it and
 * BroadcastCharacterDespawn takes a character out again. AddReferencedObjects walks the same map
 * to report its classes and characters to the garbage collector.
 */
#include "KestruneGame/Character/QD_CharacterSubsystem.h"

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/NavigationInvokerComponent.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "Voxel/VoxelCollisionInvokerComponent.h"

QD_IMPLEMENT_CLASS(UQD_CharacterSubsystem, KestruneGame) {
  QD_PROPERTY(R, OnCharacterSpawned, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnCharacterDespawned, CPF_BlueprintAssignable);
}

void UQD_CharacterSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const auto& [Class, Registered] : Characters) {
    Collector.AddReferencedObject(Class.Get());
    for (const TObjectPtr<AQD_CharacterBase>& Character : Registered.Characters) Collector.AddReferencedObject(Character.Get());
  }
}

void UQD_CharacterSubsystem::RegisterCharacter(AQD_CharacterBase* Character) {
  if (!IsValid(Character) || Character->IsActorBeingDestroyed()) return;
  // The index operator creates the class's entry on first use. The set holds a character once even
  // if it is registered twice, but the event below fires on both calls.
  Characters[Character->GetClass()].Characters.insert(Character);
  OnCharacterSpawned.Broadcast(Character);
  if (!Character->HasAuthority()) return;
  const UKestruneNavigationDeveloperSettings* Settings = UKestruneNavigationDeveloperSettings::Get();
  if (!Settings) return;
  if (auto* NavInvoker = Character->FindComponentByClass<UNavigationInvokerComponent>()) {
    NavInvoker->SetGenerationRadii(Settings->NavigationInvokerGenerationRadius, Settings->NavigationInvokerRemovalRadius);
  }
  if (auto* VoxelInvoker = Character->FindComponentByClass<UVoxelCollisionInvokerComponent>()) {
    VoxelInvoker->Radius = Settings->VoxelLandscapeCollisionInvokerRadius;
  }
  TArray<UPrimitiveComponent*> Primitives;
  Character->GetComponents(Primitives);
  for (UPrimitiveComponent* Primitive : Primitives) {
    Primitive->SetCanEverAffectNavigation(false);
    if (auto* Shape = Cast<UShapeComponent>(Primitive)) Shape->bDynamicObstacle = false;
  }
}

void UQD_CharacterSubsystem::BroadcastCharacterDespawn(AQD_CharacterBase* Character) {
  if (!IsValid(Character)) return;
  // Listeners run before the erase, so during the event FindCharacters still returns the set with
  // this character in it.
  OnCharacterDespawned.Broadcast(Character);
  auto It = Characters.find(Character->GetClass());
  if (It == Characters.end()) {
    UE_LOG(LogKestrune, Error, "%s When despawning character %s, no matching Set was found",
           "UQD_CharacterSubsystem::BroadcastCharacterDespawn", *Character->GetName());
    return;
  }
  It.value().Characters.erase(Character);
}

// A class keeps its entry after its last character is erased, so the result can point to an empty
// set; null means the map has no entry for the class.
const FRegisteredCharacters* UQD_CharacterSubsystem::FindCharacters(const UClass* Class) const {
  auto It = Characters.find(const_cast<UClass*>(Class));
  return It == Characters.end() ? nullptr : &It->second;
}
