#pragma once
// UQD_PlayerIdentityComponent: binds a player to their identity. Carried by the player
// controller; attaching the controller's current pawn makes that pawn the identity's body.

#include "Core/CoreMinimal.h"
#include "World/ActorComponent.h"

class APawn;
class APlayerState;

class UQD_PlayerIdentityComponent : public UActorComponent {
  QD_CLASS(UQD_PlayerIdentityComponent, UActorComponent)

  // Attaches the owning controller's current pawn; true when a living pawn was attached.
  bool TryAttachCurrentPawn();
  APawn* GetAttachedPawn() const;
  // The player state's controller refreshes its identity's body: a bound identity follows the
  // controller's current pawn. Nothing without a controller or component.
  static void RequestAttachmentRefreshForPlayerState(const APlayerState* PlayerState);
  // Whether the identity is bound to a body yet.
  bool HasIdentity() const { return AttachedPawn.IsValid(); }

 private:
  TWeakObjectPtr<APawn> AttachedPawn;
};
