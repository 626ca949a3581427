#pragma once
// UQD_GurrowAvatarRepresentation: the server's record of one attempt to give an identity an
// avatar, begun for a provider (a spawn offer or a player controller). It either spawns a new
// character through the character spawning subsystem or adopts an existing one, and ends once
// released. States: Pending -> Ready when the avatar has arrived -> Released (terminal).

#include <functional>

#include "Core/CoreMinimal.h"
#include "Core/Math/Transform.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class ACharacter;
class UQD_GurrowAvatarRepresentation;
class UQD_GurrowIdentityRuntimeData;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FQD_OnAvatarReady, UQD_GurrowAvatarRepresentation*, Representation, AActor*,
                                             Avatar);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnAvatarRepresentationReleased, UQD_GurrowAvatarRepresentation*,
                                            Representation);

enum class EQD_AvatarRepresentationState : uint8 { None = 0, Pending = 1, Ready = 2, Released = 3 };

class UQD_GurrowAvatarRepresentation : public UObject {
  QD_CLASS(UQD_GurrowAvatarRepresentation, UObject)

  using FCompletion = std::function<void(UQD_GurrowAvatarRepresentation*, AActor*)>;

  AActor* GetAvatar() const { return Avatar.Get(); }
  EQD_GurrowWorldPlacement GetExpectedPlacement() const { return ExpectedPlacement; }
  UQD_GurrowIdentityRuntimeData* GetIdentityRuntime() const { return IdentityRuntime.Get(); }
  UObject* GetProvider() const { return Provider.Get(); }
  bool IsPending() const { return State == EQD_AvatarRepresentationState::Pending; }
  bool IsReleased() const { return State == EQD_AvatarRepresentationState::Released; }
  bool IsReady() const { return State == EQD_AvatarRepresentationState::Ready; }
  int32 GetSpawnRequestHandle() const { return SpawnRequestHandle; }

  // Only once: cancels a pending spawn, unlinks the identity and, when asked, destroys the avatar.
  void Release(bool bDestroyAvatar);
  bool RequestAvatarSpawn(const FTransform& SpawnTransform);
  // The arriving character becomes the identity's avatar; false releases the representation.
  bool BindAvatar(AActor* InAvatar);
  void CompleteWithAvatar(AActor* InAvatar);

  FQD_OnAvatarReady OnAvatarReady;
  FQD_OnAvatarRepresentationReleased OnReleased;
  TWeakObjectPtr<UQD_GurrowIdentityRuntimeData> IdentityRuntime;
  TWeakObjectPtr<UObject> Provider;
  TWeakObjectPtr<AActor> Avatar;

 private:
  friend class UQD_GurrowIdentityRuntimeData;
  void OnAvatarSpawned(ACharacter* Character);
  void OnSpawnFailed();

  EQD_AvatarRepresentationState State = EQD_AvatarRepresentationState::None;
  EQD_GurrowWorldPlacement ExpectedPlacement = EQD_GurrowWorldPlacement::NoAvatar;
  int32 SpawnRequestHandle = -1;
  FCompletion PendingCompletion;
};
