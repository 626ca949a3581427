/*
 * Connects an actor to the world's roster: it reaches the roster's list component through the
 * revel subsystem's actor, registers there and keeps the id it gets back. TryInitialize has to
 * find the list first, because without it CanChangeMembership refuses and joining or leaving does
 * nothing. The data object is not held here but looked up in the list by id when asked for.
 */
#include "KestruneGame/Revel/QD_RevelMemberComponent.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Revel/QD_RevelMemberDataObject.h"
#include "KestruneGame/Revel/QD_RevelMemberListComponent.h"
#include "KestruneGame/Revel/QD_RevelSubsystem.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_RevelMemberComponent, KestruneGame) {
  QD_PROPERTY(R, RevelMemberObjectTypeClass, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, RevelId, 0).Replicated();
  QD_PROPERTY(R, RegisterToRevelOnBeginPlay, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, RegisterToRevel, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, UnregisterFromRevel, FUNC_Native | FUNC_BlueprintCallable);
}

bool UQD_RevelMemberComponent::TryInitialize() {
  UWorld* World = GetWorld();
  UQD_RevelSubsystem* Revel = World ? World->GetSubsystem<UQD_RevelSubsystem>() : nullptr;
  if (!Revel) {
    UE_LOG(LogKestrune, Error, "%s: RevelSubsystem does not exit, which is always should",
           "UQD_RevelMemberComponent::TryInitialize");
    return false;
  }
  auto* RevelActor = Cast<AQD_RevelSubsystemActor>(Revel->GetActor());
  if (!IsValid(RevelActor)) {
    UE_LOG(LogKestrune, Error, "%s: RevelSubsystemActor does not exit, which is always should",
           "UQD_RevelMemberComponent::TryInitialize");
    return false;
  }
  // True means that the roster's actor was found. The list itself may still be null, which the
  // methods using it check for.
  ListComponent = RevelActor->FindComponentByClass<UQD_RevelMemberListComponent>();
  return true;
}

void UQD_RevelMemberComponent::BeginPlay() {
  Super::BeginPlay();
  // The list is looked up whatever the flag says, since a later call to RegisterToRevel from a
  // script depends on it.
  if (TryInitialize() && RegisterToRevelOnBeginPlay) RegisterToRevel();
}

// The roster's authority decides: an actor a client placed itself has authority over itself,
// but not over the client's replica of the roster.
bool UQD_RevelMemberComponent::CanChangeMembership() const {
  const AActor* Owner = GetOwner();
  const UQD_RevelMemberListComponent* List = ListComponent.Get();
  const AActor* RosterOwner = List ? List->GetOwner() : nullptr;
  return IsValid(Owner) && Owner->HasAuthority() && RevelMemberObjectTypeClass.Get() && RosterOwner &&
         RosterOwner->HasAuthority();
}

void UQD_RevelMemberComponent::RegisterToRevel() {
  if (!CanChangeMembership()) return;
  const FRevelId NewId = ListComponent->RegisterRevelMember(this, RevelMemberObjectTypeClass);
  // A refused second registration leaves the first one's id in place.
  if (NewId.Id >= 0 || !IsRegisteredToRevel()) RevelId = NewId;
  // Raised after RevelId is stored, so that a handler can already reach the new data object
  // through this component.
  ReceiveRevelMemberRegistered();
}

void UQD_RevelMemberComponent::UnregisterFromRevel() {
  if (!CanChangeMembership()) return;
  // The roster's own events run inside this call and can still read the old id from the component,
  // so the id is reset only afterwards.
  ListComponent->UnregisterRevelMember(this);
  RevelId = FRevelId();
  ReceiveRevelMemberUnregistered();
}

void UQD_RevelMemberComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  // The list is held weakly: if the roster was destroyed first, CanChangeMembership answers false
  // and nothing happens here.
  UnregisterFromRevel();
}

UQD_RevelMemberDataObject* UQD_RevelMemberComponent::GetRevelMemberDataObject() const {
  const UQD_RevelMemberListComponent* List = ListComponent.Get();
  return List ? List->GetRevelMemberDataObjectByRevelId(RevelId) : nullptr;
}

UQD_RevelMemberListComponent* UQD_RevelMemberComponent::GetRevelMemberListComponent() const {
  return ListComponent.Get();
}
