#include "Data/Characters/Identity/QD_PlayerIdentityComponent.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PlayerIdentityComponent, KestruneGame) {
  R.Function("TryAttachCurrentPawn", &UQD_PlayerIdentityComponent::TryAttachCurrentPawn, FUNC_Native | FUNC_BlueprintCallable);
}

bool UQD_PlayerIdentityComponent::TryAttachCurrentPawn() {
  const auto* Controller = GetOwner<APlayerController>();
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  if (!IsValid(Pawn) || Pawn->IsActorBeingDestroyed()) return false;
  AttachedPawn = Pawn;
  return true;
}

APawn* UQD_PlayerIdentityComponent::GetAttachedPawn() const { return AttachedPawn.Get(); }

void UQD_PlayerIdentityComponent::RequestAttachmentRefreshForPlayerState(const APlayerState* PlayerState) {
  const APlayerController* Controller = IsValid(PlayerState) ? PlayerState->GetPlayerController() : nullptr;
  auto* Component = Controller ? Controller->FindComponentByClass<UQD_PlayerIdentityComponent>() : nullptr;
  if (Component && Component->HasIdentity()) Component->TryAttachCurrentPawn();
}
