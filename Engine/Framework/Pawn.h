#pragma once
// APawn: an actor a controller can possess. The controller becomes its owner, so the pawn
// belongs to the controller's connection and its server calls are accepted from there.
//
// Possession runs Restart on the server; on the machine of a local player's controller the
// pawn then runs PawnClientRestart, which makes its input component and calls
// SetupPlayerInputComponent. Movement input gathered during a frame is consumed by the pawn's
// movement once.

#include "Core/Math/Rotator.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "World/Actor.h"

class APlayerController;
class APlayerState;
class UInputComponent;
class UPawnMovementComponent;

namespace EAutoReceiveInput {
enum Type : uint8 { Disabled, Player0, Player1 };
}
class APawn;
// (pawn, old controller, new controller), on every machine where the controller changes.
DECLARE_MULTICAST_DELEGATE_ThreeParams(FPawnControllerChangedSignature, APawn*, AActor*, AActor*);

enum class EAutoPossessAI : uint8 { Disabled, PlacedInWorld, Spawned, PlacedInWorldOrSpawned };

class APawn : public AActor {
  QD_CLASS(APawn, AActor)

  APawn();
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void PostInitializeComponents() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Server: the controller takes this pawn. A controller with a remote player makes the
  // pawn an autonomous proxy on that player's machine.
  virtual void PossessedBy(AActor* NewController);
  virtual void UnPossessed();
  virtual void OnRep_Controller();
  // Script event: a controller took the pawn (only when the controller changed).
  virtual void ReceivePossessed(AActor* NewController) {}
  // The controller changed (on the server at possession, on clients when it replicates).
  virtual void NotifyControllerChanged() {}
  FPawnControllerChangedSignature ReceiveControllerChangedDelegate;
  // Server: the pawn was possessed.
  virtual void Restart();
  // The local player's machine: the pawn was possessed by this machine's controller.
  virtual void PawnClientRestart();
  virtual void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {}
  // Server: spawns and possesses the pawn's AI controller class.
  virtual void SpawnDefaultController();
  virtual void OnPlayerStateChanged(APlayerState* NewPlayerState, APlayerState* OldPlayerState) {}
  void SetPlayerState(APlayerState* NewPlayerState);
  // Clients: the player state replicated; OnPlayerStateChanged tells the pawn.
  virtual void OnRep_PlayerState();
  APlayerState* GetPlayerState() const;

  AActor* GetController() const { return Controller.Get(); }
  template <class T>
  T* GetController() const {
    return Cast<T>(Controller.Get());
  }
  bool IsPlayerControlled() const;
  bool IsLocallyControlled() const;

  // The component that moves the pawn: its first pawn movement component unless a pawn says.
  virtual UPawnMovementComponent* GetMovementComponent() const;

  // Movement input: a world direction scaled, summed over the frame until consumed.
  void AddMovementInput(FVector WorldDirection, float ScaleValue = 1.f, bool bForce = false);
  FVector ConsumeMovementInputVector();
  FVector GetPendingMovementInputVector() const { return ControlInputVector; }
  FVector GetLastMovementInputVector() const { return LastControlInputVector; }
  // Turns the player controller's view (nothing without one).
  void AddControllerYawInput(float Value);
  void AddControllerPitchInput(float Value);
  FRotator GetControlRotation() const;
  FRotator GetBaseAimRotation() const { return GetControlRotation(); }

  // Actors this pawn's movement passes through.
  virtual void MoveIgnoreActorAdd(AActor* ActorToIgnore);
  virtual void MoveIgnoreActorRemove(AActor* ActorToIgnore);
  const TArray<TObjectPtr<AActor>>& GetMoveIgnoreActors() const { return MoveIgnoreActors; }

  TObjectPtr<AActor> Controller;
  TObjectPtr<UInputComponent> InputComponent;
  TSubclassOf<AActor> AIControllerClass;
  EAutoReceiveInput::Type AutoPossessPlayer = EAutoReceiveInput::Disabled;
  EAutoPossessAI AutoPossessAI = EAutoPossessAI::PlacedInWorld;

  // The pawn takes its controller's yaw each frame.
  bool bUseControllerRotationYaw = true;

 protected:
  // The input component a local player's pawn gets (an enhanced one).
  virtual UInputComponent* CreatePlayerInputComponent();
  void DestroyPlayerInputComponent();

 private:
  TObjectPtr<APlayerState> PlayerState;
  // The player state OnPlayerStateChanged last reported on a client.
  TWeakObjectPtr<APlayerState> NotifiedPlayerState;
  TArray<TObjectPtr<AActor>> MoveIgnoreActors;
  FVector ControlInputVector = FVector::ZeroVector;
  FVector LastControlInputVector = FVector::ZeroVector;
  bool bRestartedForLocalController = false;
  // The controller the clients last heard of, for the controller-changed event.
  TWeakObjectPtr<AActor> RepPreviousController;
};
