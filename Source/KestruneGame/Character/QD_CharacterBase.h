#pragma once
// The common base of every character: the player's Druvel and every creature. It carries an
// ability system, voxel-collision, significance and grid-query components, a replicated death
// flag and list of actors to ignore while moving, and a data asset that gives it its identity
// tag and start equipment; it tells its components about initialisation, restart and input
// set-up in a fixed order.

#include "Core/Text.h"
#include "Framework/Character.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "QD_DialogueParticipantInterface.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTag.h"
#include "Tags/GameplayTagContainer.h"

class AQD_CharacterBase;
class APlayerState;
class UCharacterPrimaryDataAsset;
class UInputComponent;
class UKestruneAbilitySystemComponent;
class UKestruneSignificanceComponent;
class UQD_GridInstanceComponent;
class UVoxelCollisionInvokerComponent;
struct FHitResult;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_CharacterBaseSimpleEvent);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FQD_OnCharacterBaseLaunched, FVector, LaunchVelocity, bool,
                                               bXYOverride, bool, bZOverride);
DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnPostLanded, const FHitResult&);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnDeadChanged, bool, bIsDead);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(OnPlayerStateChanged_Signature, AQD_CharacterBase*, Character,
                                             APlayerState*, InNewPlayerState);

class AQD_CharacterBase : public ACharacter, public IKestruneComponentDataSource, public IQD_DialogueParticipantInterface {
  QD_CLASS(AQD_CharacterBase, ACharacter)

  AQD_CharacterBase();

  // ---- Engine hooks ----
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void PostNetInit() override;
  void PreInitializeComponents() override;
  void PostInitializeComponents() override;
  void TeleportSucceeded(bool bIsATest) override;
  void OnPlayerStateChanged(APlayerState* NewPlayerState, APlayerState* OldPlayerState) override;
  void NotifyControllerChanged() override;
  void Restart() override;
  void PawnClientRestart() override;
  void SpawnDefaultController() override;
  void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override;
  // The game's input component, on which ability input binds by tag.
  UInputComponent* CreatePlayerInputComponent() override;
  bool CanJumpInternal_Implementation() const override;
  void LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride) override;
  void OnJumped_Implementation() override;
  void Landed(const FHitResult& Hit) override;
  void OnEndCrouch(float HalfHeightAdjust, float ScaledHalfHeightAdjust) override;
  void OnStartCrouch(float HalfHeightAdjust, float ScaledHalfHeightAdjust) override;

  // ---- Script-callable ----
  UCharacterPrimaryDataAsset* GetCharacterDataAsset() const;
  // The component settings of the character's data asset, while the character lives.
  UCharacterComponentDataAsset* FindComponentDataAsset(const UClass* Class) const override;
  FGameplayTag GetCharacterTag() const;
  bool GetIsDead() const { return IsDead; }
  UKestruneAbilitySystemComponent* GetKestruneAbilitySystemComponent() const;
  UKestruneSignificanceComponent* GetSignificanceComponent() const;
  UQD_GridInstanceComponent* GetGridInstanceComponent() const;
  UVoxelCollisionInvokerComponent* GetVoxelLandscapeCollisionInvoker() const;
  const FVector& GetCharacterHeadOffset() const { return CharacterHeadOffset; }
  void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const;
  UPrimitiveComponent* DoGetMovementBase() const { return GetMovementBase(); }
  void SetMovementBase(UPrimitiveComponent* NewBase, FName BoneName, bool bNotifyActor);
  void SetIsDead(bool NewDead);
  void IgnoreActorWhenMoving(AActor* Actor, bool ShouldIgnore);
  const TArray<TObjectPtr<AActor>>& GetMoveIgnoreActorsReplicated() const { return MoveIgnoreActorsReplicated; }
  // Authority, once: each start-equipment loot table fills a copy of Inventories.
  void InitializeStartEquipment(const TArray<UActorComponent*>& Inventories);

  // ---- Overridable events ----
  virtual FTransform GetDialogueViewTransform() const;
  virtual FText ReceiveGetSpeakerName() const;
  virtual FGameplayTag ReceiveGetSpeakerTag() const { return GetCharacterTag(); }
  // The dialogue participant tag: the speaker-tag event's answer.
  FGameplayTag GetParticipantTag() const override { return ReceiveGetSpeakerTag(); }
  virtual void OnSpawned() {}
  virtual void OnDespawned() {}
  virtual void ResetCamera(bool SkipCameraBlend) {}

  // ---- Script events ----
  virtual void ReceivePostInitializeComponents() {}
  virtual void ReceiveRestart() {}
  virtual void ReceiveSetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {}
  virtual void ReceiveOnPlayerStateChanged(APlayerState* NewPlayerState, APlayerState* OldPlayerState) {}
  virtual void ReceiveOnCharacterEnteredDialogue(UObject* InDialogueScene) {}

  // ---- Remote calls ----
  void Server_ClientReady();
  // Accepted only from the connection that owns the character.
  void Server_SetCharacterHiddenInGame(bool NewHiddenInGame);
  void ClientRefreshMeshBlend();

  void OnRep_MoveIgnoreActorsReplicated(const TArray<TObjectPtr<AActor>>& OldArray);
  void OnRep_IsDead();

  // ---- Events ----
  FQD_CharacterBaseSimpleEvent JumpDelegate;
  FQD_CharacterBaseSimpleEvent ShrinkColliderDelegate;
  FQD_CharacterBaseSimpleEvent UnshrinkColliderDelegate;
  FQD_OnCharacterBaseLaunched OnCharacterBaseLaunched;
  FQD_OnPostLanded OnPostLanded;
  FQD_OnDeadChanged OnDeadChanged;
  OnPlayerStateChanged_Signature OnPlayerStateChange;

  TObjectPtr<UCharacterPrimaryDataAsset> CharacterDataAsset;
  FVector CharacterHeadOffset = FVector::ZeroVector;
  float Mass = 45.0f;
  bool HasInitializedStartEquipment = false;

 protected:
  // The native sides of the remote calls.
  virtual void Server_SetCharacterHiddenInGame_Implementation(bool NewHiddenInGame);
  virtual void ClientRefreshMeshBlend_Implementation();
  virtual void Server_ClientReady_Implementation();

 private:
  // The mesh-blend refresh of a living, locally played character.
  void RefreshMeshBlendIfLocalPlayer();

  TObjectPtr<UKestruneSignificanceComponent> SignificanceComponent;
  TObjectPtr<UVoxelCollisionInvokerComponent> VoxelLandscapeCollisionInvoker;
  TObjectPtr<UKestruneAbilitySystemComponent> AbilitySystemComponent;
  TObjectPtr<UQD_GridInstanceComponent> GridInstanceComponent;
  TArray<TObjectPtr<AActor>> MoveIgnoreActorsReplicated;
  bool IsDead = false;
  bool bColliderShrunk = false;

 protected:
  // For characters whose movement component is a subclass of the Druvel's.
  explicit AQD_CharacterBase(UClass* MovementComponentClass);
};
