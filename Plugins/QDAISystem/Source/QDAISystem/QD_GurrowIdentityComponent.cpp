/*
 * Registers the identity types for reflection and holds back an owner that is not bound yet. The
 * first deferral saves the owner's visibility and collision and then switches both off; later
 * calls just repeat the answer until RuntimeBoundActor is the owner.
 */
#include "QD_GurrowIdentityComponent.h"

#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UQD_BaseGurrowIdentityData, QDAISystem) {
  R.Property("DisplayName", &UQD_BaseGurrowIdentityData::DisplayName, CPF_Edit | CPF_BlueprintVisible);
  const EFunctionFlags Event = FUNC_Native | FUNC_BlueprintEvent | FUNC_BlueprintCallable;
  R.Function("GetIdentityCustomizationPreset", &UQD_BaseGurrowIdentityData::GetIdentityCustomizationPreset, Event);
  R.Function("SetIdentityCustomizationPreset", &UQD_BaseGurrowIdentityData::SetIdentityCustomizationPreset, Event,
             {"Preset"});
}
QD_IMPLEMENT_CLASS(UQD_GurrowIdentityComponent, QDAISystem) {
  R.Property("IdentityData", &UQD_GurrowIdentityComponent::IdentityData, CPF_BlueprintVisible);
}

bool UQD_GurrowIdentityComponent::ShouldDeferOwnerBeginPlay() {
  AActor* Owner = GetOwner();
  if (!IdentityData) return false;
  // Without an owner and with nothing bound, both sides are null and nothing is deferred.
  if (RuntimeBoundActor.Get() == Owner) return false;
  // Stopping here keeps the saved flags as they were before the owner was hidden.
  if (bDeferred) return true;
  if (Owner) {
    bOwnerWasHidden = Owner->IsHidden();
    bOwnerHadCollision = Owner->GetActorEnableCollision();
  }
  bDeferred = true;
  if (Owner) {
    Owner->SetActorHiddenInGame(true);
    Owner->SetActorEnableCollision(false);
  }
  return true;
}

FText UQD_GurrowIdentityComponent::GetIdentityDisplayName() const {
  return IdentityData ? IdentityData->DisplayName : FText::GetEmpty();
}
