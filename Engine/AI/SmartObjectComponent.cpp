/*
 * Ties a placed component to the world's smart-object subsystem for as long as it is in play. The
 * registered handle, which the subsystem sets, decides whether there is something to unregister
 * and whether the definition may still change.
 */
#include "AI/SmartObjectComponent.h"

#include "AI/SmartObjectSubsystem.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(USmartObjectComponent, QDAI) { QD_PROPERTY(R, DefinitionRef, CPF_Edit); }

void USmartObjectComponent::BeginPlay() {
  Super::BeginPlay();
  const UWorld* World = GetWorld();
  if (World && World->IsGameWorld()) RegisterToSubsystem();
}

void USmartObjectComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (RegisteredHandle.IsValid()) {
    if (USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(GetWorld())) Subsystem->UnregisterSmartObject(this);
    // Cleared here as well, so the handle does not outlive play when there is no subsystem left to
    // clear it.
    RegisteredHandle.Invalidate();
  }
  Super::EndPlay(EndPlayReason);
}

void USmartObjectComponent::RegisterToSubsystem() {
  // A component placed without a definition waits for one (its owner hands it over later).
  if (!GetDefinition()) return;
  // The subsystem writes the handle back into the component when it accepts it.
  if (USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(GetWorld())) Subsystem->RegisterSmartObject(this);
}

void USmartObjectComponent::SetDefinition(USmartObjectDefinition* Definition) {
  if (RegisteredHandle.IsValid()) {
    UE_LOG(LogSmartObject, Warning, "%s: the smart object is registered; its definition cannot change.", *GetName());
    return;
  }
  DefinitionRef.SmartObjectDefinition = Definition;
}
