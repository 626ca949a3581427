/*
 * Adds the component to the procedural subsystem's generation sources while it is registered, and
 * takes it out again when it is unregistered.
 */
#include "PCG/PCGGenSourceComponent.h"

#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UPCGGenSourceComponent, PCG) { QD_PROPERTY(R, ShouldComponentTrackTilesInRange, CPF_Edit); }

FVector UPCGGenSourceComponent::GetGenerationSourcePosition() const {
  const AActor* Owner = GetOwner();
  // The root is checked as well as the owner: without one the component's own location is used.
  return Owner && Owner->GetRootComponent() ? Owner->GetActorLocation() : GetComponentLocation();
}

void UPCGGenSourceComponent::OnRegister() {
  Super::OnRegister();
  if (UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld())) Subsystem->RegisterGenerationSource(this);
}

void UPCGGenSourceComponent::OnUnregister() {
  // Removed before the base class unregisters, the reverse of the order in OnRegister.
  if (UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld())) Subsystem->UnregisterGenerationSource(this);
  Super::OnUnregister();
}
