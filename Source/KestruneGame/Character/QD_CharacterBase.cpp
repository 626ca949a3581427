/*
 * Carries a character from construction to despawn and keeps its death flag and ignored actors in
 * step across the network. The passes at pre-initialisation, restart and input set-up refresh each
 * character component's cached references before notifying it. Ability actor info is rebuilt when
 * the controller or player state changes, and the data asset's abilities are requested once the
 * owning client reports ready. SetIsDead and IgnoreActorWhenMoving make changes directly, while
 * the OnRep functions apply replicated ones. Without CharacterDataAsset there is no fallback
 * controller, character tag or start equipment.
 */
#include "KestruneGame/Character/QD_CharacterBase.h"

#include <algorithm>

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/Components/QD_DidodDruvelCharacterMovementComponent.h"
#include "KestruneGame/Core/QD_ActorComponent.h"
#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "KestruneGame/Character/QD_CharacterSubsystem.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/Character/KestruneSignificanceComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/AIController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Data/KestruneInputComponent.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Input/InputComponent.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"
#include "MeshBlendActivatorSubsystem.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "QD_GridInstanceComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "Voxel/VoxelCollisionInvokerComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_CharacterBase, KestruneGame) {
  using C = AQD_CharacterBase;
  R.Config("Game");
  R.Interface<UQD_DialogueParticipantInterface>();
  QD_PROPERTY(R, JumpDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, ShrinkColliderDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, UnshrinkColliderDelegate, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnCharacterBaseLaunched, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnDeadChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnPlayerStateChange, CPF_BlueprintAssignable);
  QD_PROPERTY(R, SignificanceComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, VoxelLandscapeCollisionInvoker,
             CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, AbilitySystemComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, GridInstanceComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  // The spawn sets it on the server, where a character class would hold it as a default: its
  // clients take it with the character, before its input is set up.
  QD_PROPERTY(R, CharacterDataAsset, CPF_Edit).Replicated(COND_InitialOnly);
  QD_PROPERTY(R, CharacterHeadOffset, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Mass, CPF_Edit | CPF_BlueprintVisible);
  // The notify takes the previous array because it has to work out which actors joined and which
  // left.
  QD_PROPERTY(R, MoveIgnoreActorsReplicated)
      .RepNotify(&C::OnRep_MoveIgnoreActorsReplicated);
  QD_PROPERTY(R, IsDead).RepNotify(&C::OnRep_IsDead);
  // Marked for saving, so a character restored with this set to true is not given its start
  // equipment again by InitializeStartEquipment.
  QD_PROPERTY(R, HasInitializedStartEquipment, CPF_SaveGame);

  // Pure is for reads without side effects, Callable for functions that change state, and Event
  // for functions that a script may implement.
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const;
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  const EFunctionFlags Event = FUNC_Native | FUNC_Event | FUNC_BlueprintEvent;
  QD_FUNCTION(R, OnRep_MoveIgnoreActorsReplicated, FUNC_Native, {"OldArray"});
  QD_FUNCTION(R, OnRep_IsDead);
  QD_FUNCTION(R, GetCharacterDataAsset, Pure);
  QD_FUNCTION(R, GetCharacterTag, Pure);
  QD_FUNCTION(R, GetIsDead, Pure);
  QD_FUNCTION(R, GetKestruneAbilitySystemComponent, Pure);
  QD_FUNCTION(R, DoGetMovementBase, Pure);
  QD_FUNCTION(R, SetMovementBase, Callable, {"NewBase", "BoneName", "bNotifyActor"});
  QD_FUNCTION(R, SetIsDead, Callable, {"NewDead"});
  QD_FUNCTION(R, IgnoreActorWhenMoving, Callable, {"Actor", "ShouldIgnore"});
  QD_FUNCTION(R, GetDialogueViewTransform, Event | FUNC_BlueprintCallable | FUNC_Const);
  QD_FUNCTION(R, ReceiveGetSpeakerName, Event | FUNC_Const);
  QD_FUNCTION(R, ReceiveGetSpeakerTag, Event | FUNC_Const);
  QD_FUNCTION(R, OnSpawned, Event);
  QD_FUNCTION(R, OnDespawned, Event);
  QD_FUNCTION(R, ResetCamera, Event, {"SkipCameraBlend"});
  QD_FUNCTION(R, ReceivePostInitializeComponents, Event);
  QD_FUNCTION(R, ReceiveRestart, Event);
  QD_FUNCTION(R, ReceiveSetupPlayerInputComponent, Event, {"PlayerInputComponent"});
  QD_FUNCTION(R, ReceiveOnPlayerStateChanged, Event, {"NewPlayerState", "OldPlayerState"});
  QD_FUNCTION(R, ReceiveOnCharacterEnteredDialogue, Event, {"InDialogueScene"});
  // Reliable because PawnClientRestart sends it once per restart: if the call were dropped, the
  // server would not learn that the client is ready.
  QD_FUNCTION(R, Server_ClientReady, FUNC_Net | FUNC_NetServer | FUNC_NetReliable);
  QD_FUNCTION(R, Server_SetCharacterHiddenInGame,
             FUNC_Net | FUNC_NetServer | FUNC_NetReliable, {"NewHiddenInGame"});
  QD_FUNCTION(R, ClientRefreshMeshBlend, FUNC_Net | FUNC_NetClient | FUNC_NetReliable);
}

AQD_CharacterBase::AQD_CharacterBase() : AQD_CharacterBase(UQD_DidodDruvelCharacterMovementComponent::StaticClass()) {}

// The other constructor delegates here with the default movement class, so the set-up below is
// shared by subclasses that pass their own.
AQD_CharacterBase::AQD_CharacterBase(UClass* MovementComponentClass) : ACharacter(MovementComponentClass) {
  PrimaryActorTick.bCanEverTick = true;
  bReplicates = true;
  AutoPossessPlayer = EAutoReceiveInput::Disabled;
  // Placed and spawned characters alike ask for an AI controller, which leads to
  // SpawnDefaultController.
  AutoPossessAI = EAutoPossessAI::PlacedInWorldOrSpawned;
  SignificanceComponent = CreateDefaultSubobject<UKestruneSignificanceComponent>(FName("SignificanceComponent"));
  VoxelLandscapeCollisionInvoker = CreateDefaultSubobject<UVoxelCollisionInvokerComponent>(FName("VoxelInvokerComponent"));
  // Attached to the root so that the invoker moves with the character.
  VoxelLandscapeCollisionInvoker->SetupAttachment(GetRootComponent());
  AbilitySystemComponent = CreateDefaultSubobject<UKestruneAbilitySystemComponent>(FName("AbilitySystemComponent"));
  AbilitySystemComponent->SetIsReplicatedByDefault(true);
  // Mixed mode sends full gameplay effects to the owning client and only minimal information to
  // the others.
  AbilitySystemComponent->SetReplicationMode(UAbilitySystemComponent::EGameplayEffectReplicationMode::Mixed);
  // The subobject is named GridQueryManager, unlike its member, so a lookup by name has to use
  // that string.
  GridInstanceComponent = CreateDefaultSubobject<UQD_GridInstanceComponent>(FName("GridQueryManager"));
  // When no tags object is available, GridTag keeps its default value.
  if (const UKestruneTags* Tags = UKestruneTags::Get()) GridInstanceComponent->GridTag = Tags->TagGridQuery.GridQuery_Pawn;
  GridInstanceComponent->AutoRegisterInstance = true;
  GridInstanceComponent->AutoMove = true;
  // Movement sweeps of the capsule test against complex collision instead of the simple shapes.
  if (UCapsuleComponent* Capsule = GetCapsuleComponent()) Capsule->bTraceComplexOnMove = true;
  // Overlaps are not recomputed each time an animation pose is finalised, which saves that cost on
  // every animated character.
  if (USkeletalMeshComponent* CharacterMesh = GetMesh()) CharacterMesh->bUpdateOverlapsOnAnimationFinalize = false;
}

UCharacterPrimaryDataAsset* AQD_CharacterBase::GetCharacterDataAsset() const { return CharacterDataAsset.Get(); }
UCharacterComponentDataAsset* AQD_CharacterBase::FindComponentDataAsset(const UClass* Class) const {
  return UQD_CharacterFunctionLibrary::GetComponentDataAssetByType(this, Class);
}
UKestruneAbilitySystemComponent* AQD_CharacterBase::GetKestruneAbilitySystemComponent() const {
  return AbilitySystemComponent.Get();
}
UKestruneSignificanceComponent* AQD_CharacterBase::GetSignificanceComponent() const { return SignificanceComponent.Get(); }
UQD_GridInstanceComponent* AQD_CharacterBase::GetGridInstanceComponent() const { return GridInstanceComponent.Get(); }
UVoxelCollisionInvokerComponent* AQD_CharacterBase::GetVoxelLandscapeCollisionInvoker() const {
  return VoxelLandscapeCollisionInvoker.Get();
}

// ---- Component notification order ----

void AQD_CharacterBase::PreInitializeComponents() {
  // The pass walks a local list, so a notification that adds or removes components does not
  // disturb the loop.
  TArray<UActorComponent*> Components;
  GetComponents(Components);
  for (UActorComponent* Component : Components) {
    if (auto* CharacterComponent = Cast<IQD_CharacterActorComponentInterface>(Component)) {
      // References come before the notification, so a component can use its owner at once.
      // Components are handled one by one, though: an early one may run its hook before a later
      // one has cached anything.
      CharacterComponent->CacheReferences(Component);
    }
    if (auto* GameComponent = Cast<IQD_ActorComponentInterface>(Component)) GameComponent->OnOwnerPreInitializeComponents();
  }
  // The base call comes last, so the components have had their references and their notification
  // before the engine's own step runs.
  Super::PreInitializeComponents();
}

void AQD_CharacterBase::PostInitializeComponents() {
  // Here the base goes first, so the components hear of it when that step is complete.
  Super::PostInitializeComponents();
  TArray<UActorComponent*> Components;
  GetComponents(Components);
  for (UActorComponent* Component : Components) {
    // Any notification may destroy the actor, so this is tested on every pass, and the remaining
    // components are then not told. The script event below is skipped for the same reason.
    if (IsActorBeingDestroyed()) break;
    // The list was taken before the loop, so a component destroyed by an earlier notification can
    // still be in it.
    if (!IsValid(Component) || Component->IsBeingDestroyed()) continue;
    if (auto* GameComponent = Cast<IQD_ActorComponentInterface>(Component)) GameComponent->OnOwnerPostInitializeComponents();
  }
  if (!IsActorBeingDestroyed()) ReceivePostInitializeComponents();
}

void AQD_CharacterBase::Restart() {
  Super::Restart();
  TArray<UActorComponent*> Components;
  GetComponents(Components);
  for (UActorComponent* Component : Components) {
    if (auto* CharacterComponent = Cast<IQD_CharacterActorComponentInterface>(Component)) {
      // Looked up afresh on each restart, since components may have been added or replaced since
      // initialisation.
      CharacterComponent->CacheReferences(Component);
      CharacterComponent->OnOwnerRestart();
    }
  }
  ReceiveRestart();
}

UInputComponent* AQD_CharacterBase::CreatePlayerInputComponent() {
  return NewObject<UKestruneInputComponent>(this, FName("PawnInputComponent"), RF_Transient);
}

void AQD_CharacterBase::SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) {
  // The cast gives null for an input component of another class, and that null is passed on, so an
  // OnOwnerSetupInput override must allow for it. The script event at the end receives the uncast
  // pointer.
  UEnhancedInputComponent* EnhancedInput = Cast<UEnhancedInputComponent>(PlayerInputComponent);
  TArray<UActorComponent*> Components;
  GetComponents(Components);
  for (UActorComponent* Component : Components) {
    if (auto* CharacterComponent = Cast<IQD_CharacterActorComponentInterface>(Component)) {
      CharacterComponent->CacheReferences(Component);
      CharacterComponent->OnOwnerSetupInput(EnhancedInput);
    }
  }
  // Ability input binds by tag on the same component.
  if (UKestruneAbilitySystemComponent* ASC = AbilitySystemComponent.Get(); IsValid(ASC)) ASC->SetupInputComponent(EnhancedInput);
  ReceiveSetupPlayerInputComponent(PlayerInputComponent);
}

// ---- Play ----

void AQD_CharacterBase::BeginPlay() {
  Super::BeginPlay();
  UWorld* World = GetWorld();
  // In a missing or closing world the character is neither registered nor announced as spawned.
  if (!World || World->bIsTearingDown) return;
  // Registration precedes OnSpawned, so a handler of that event can already rely on it.
  if (auto* Subsystem = World->GetSubsystem<UQD_CharacterSubsystem>()) Subsystem->RegisterCharacter(this);
  OnSpawned();
}

void AQD_CharacterBase::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  // Ending an editor session is not a despawn: neither OnDespawned nor the subsystem broadcast
  // runs.
  if (EndPlayReason == EEndPlayReason::EndPlayInEditor) return;
  OnDespawned();
  if (auto* Subsystem = UWorld::GetSubsystem<UQD_CharacterSubsystem>(GetWorld())) Subsystem->BroadcastCharacterDespawn(this);
}

void AQD_CharacterBase::PostNetInit() {
  // A client holds back play until the character is bound to its identity.
  auto* Identity = FindComponentByClass<UQD_GurrowIdentityComponent>();
  // Returning here skips the base step altogether. A character without an identity component is
  // never held back.
  if (Identity && Identity->DeferPostNetInit()) return;
  Super::PostNetInit();
}

void AQD_CharacterBase::SpawnDefaultController() {
  // The base gets the first try; the code below is a fallback for when it leaves the character
  // without a controller.
  Super::SpawnDefaultController();
  // Clients stop here, because controllers are spawned by the server and reach them by
  // replication.
  if (GetController() || GetNetMode() == NM_Client) return;
  UCharacterPrimaryDataAsset* DataAsset = CharacterDataAsset.Get();
  if (!DataAsset) return;
  auto* Behaviour = DataAsset->GetComponentDataAssetByType<UBehaviourComponentDataAsset>();
  UClass* ControllerClass = Behaviour ? Behaviour->AIController.Get() : nullptr;
  UWorld* World = GetWorld();
  // The class comes from data, so it must prove to be an AI controller before anything is spawned.
  if (!ControllerClass || !ControllerClass->IsChildOf(AAIController::StaticClass()) || !World) return;
  FActorSpawnParameters Params;
  Params.OverrideLevel = GetLevel();
  Params.Instigator = this;
  // The controller starts at the character's own position, so an overlap must not cancel the
  // spawn.
  Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
  // Transient, so the controller is not saved with the level; it is made anew for the character.
  Params.ObjectFlags |= RF_Transient;
  const USceneComponent* Root = GetRootComponent();
  const FTransform Transform = Root ? FTransform(Root->GetComponentRotation(), Root->GetComponentLocation()) : FTransform();
  // Possess makes the controller the character's own and so brings about the controller change
  // that rebuilds the ability actor info.
  if (auto* AI = Cast<AAIController>(World->SpawnActor(ControllerClass, &Transform, Params))) AI->Possess(this);
}

// ---- Controller and player state ----

void AQD_CharacterBase::NotifyControllerChanged() {
  Super::NotifyControllerChanged();
  if (UKestruneAbilitySystemComponent* ASC = AbilitySystemComponent.Get(); IsValid(ASC)) {
    // Actor info caches the player controller, so it is cleared and built again, or abilities
    // would go on using the previous one. The character is both owner and avatar, which keeps the
    // ability system on the character and not on the player state.
    ASC->ClearActorInfo();
    ASC->InitAbilityActorInfo(this, this);
  }
}

void AQD_CharacterBase::OnPlayerStateChanged(APlayerState* NewPlayerState, APlayerState* OldPlayerState) {
  Super::OnPlayerStateChanged(NewPlayerState, OldPlayerState);
  if (UKestruneAbilitySystemComponent* ASC = AbilitySystemComponent.Get(); IsValid(ASC)) {
    // Rebuilt before the two events below, so their listeners find actor info that matches the new
    // player state.
    ASC->ClearActorInfo();
    ASC->InitAbilityActorInfo(this, this);
  }
  ReceiveOnPlayerStateChanged(NewPlayerState, OldPlayerState);
  OnPlayerStateChange.Broadcast(this, NewPlayerState);
}

void AQD_CharacterBase::PawnClientRestart() {
  Super::PawnClientRestart();
  // Runs on the owning client when it takes control, and tells the server that abilities may now
  // be granted.
  Server_ClientReady();
}

void AQD_CharacterBase::Server_ClientReady() {
  QD_RPC(Server_ClientReady);
  Server_ClientReady_Implementation();
}

void AQD_CharacterBase::Server_ClientReady_Implementation() {
  // Granting belongs to the authority, so a call that ends up on a client does nothing.
  if (!HasAuthority()) return;
  UKestruneAbilitySystemComponent* ASC = AbilitySystemComponent.Get();
  // On-spawn abilities are reactivated only when TryGrantDataAssetAbilities returns true; a false
  // result leaves them untouched.
  if (IsValid(ASC) && ASC->TryGrantDataAssetAbilities()) ASC->ReactivateOnSpawnAbilities();
}

void AQD_CharacterBase::Server_SetCharacterHiddenInGame(bool NewHiddenInGame) {
  // Remote calls to the server are accepted from the owning connection only.
  QD_RPC(Server_SetCharacterHiddenInGame, NewHiddenInGame);
  Server_SetCharacterHiddenInGame_Implementation(NewHiddenInGame);
}

void AQD_CharacterBase::Server_SetCharacterHiddenInGame_Implementation(bool NewHiddenInGame) {
  SetActorHiddenInGame(NewHiddenInGame);
}

// ---- Mesh blending ----

void AQD_CharacterBase::ClientRefreshMeshBlend() {
  QD_RPC(ClientRefreshMeshBlend);
  ClientRefreshMeshBlend_Implementation();
}

void AQD_CharacterBase::ClientRefreshMeshBlend_Implementation() {
  // Blending is a matter of the local view, so a machine that does not control this character
  // ignores the request.
  if (!IsLocallyControlled()) return;
  if (auto* MeshBlend = UMeshBlendActivatorSubsystem::GetInstance(GetWorld())) MeshBlend->RequestFullRefresh();
}

void AQD_CharacterBase::TeleportSucceeded(bool bIsATest) {
  Super::TeleportSucceeded(bIsATest);
  // A test only asks whether the spot is free and moves nothing, so it needs no refresh. A real
  // teleport may happen on the server, hence the remote call to the player's machine.
  if (!bIsATest && IsPlayerControlled()) ClientRefreshMeshBlend();
}

void AQD_CharacterBase::RefreshMeshBlendIfLocalPlayer() {
  // Calls the implementation directly and sends nothing over the network, because each machine
  // gets here through its own SetIsDead or OnRep_IsDead. Since a dead character is excluded, dying
  // refreshes nothing and only a return to life does.
  if (!IsDead && IsPlayerControlled() && IsLocallyControlled()) ClientRefreshMeshBlend_Implementation();
}

// ---- Death ----

void AQD_CharacterBase::SetIsDead(bool NewDead) {
  // Setting the same value again is ignored, so listeners hear one broadcast per change: false,
  // true, true gives a single one.
  if (IsDead == NewDead) return;
  // Stored before the broadcast, so a listener that calls GetIsDead reads the new value, and so
  // does the refresh.
  IsDead = NewDead;
  OnDeadChanged.Broadcast(IsDead);
  RefreshMeshBlendIfLocalPlayer();
}

// Replication has already written IsDead, so going through SetIsDead would stop at its equality
// test; the effects are repeated here instead.
void AQD_CharacterBase::OnRep_IsDead() {
  OnDeadChanged.Broadcast(IsDead);
  RefreshMeshBlendIfLocalPlayer();
}

// ---- Ignored actors ----

void AQD_CharacterBase::IgnoreActorWhenMoving(AActor* Actor, bool ShouldIgnore) {
  if (ShouldIgnore) {
    // Takes effect on this machine at once; the replicated list below is what carries it to
    // clients.
    MoveIgnoreActorAdd(Actor);
    // The list holds no null and no duplicate from here, so a single removal is enough to undo
    // repeated adds.
    if (Actor && std::find(MoveIgnoreActorsReplicated.begin(), MoveIgnoreActorsReplicated.end(), Actor) ==
                     MoveIgnoreActorsReplicated.end()) {
      MoveIgnoreActorsReplicated.emplace_back(Actor);
    }
    return;
  }
  MoveIgnoreActorRemove(Actor);
  // Both sides are updated, or clients would go on ignoring an actor that the server collides with
  // again.
  std::erase_if(MoveIgnoreActorsReplicated, [Actor](const TObjectPtr<AActor>& A) { return A.Get() == Actor; });
}

// Compares the old and new arrays and applies only the difference. With old A, B and new B, C, A
// is removed, C is added and B is left alone.
void AQD_CharacterBase::OnRep_MoveIgnoreActorsReplicated(const TArray<TObjectPtr<AActor>>& OldArray) {
  auto Contains = [](const TArray<TObjectPtr<AActor>>& Array, const AActor* Actor) {
    return std::any_of(Array.begin(), Array.end(), [Actor](const TObjectPtr<AActor>& A) { return A.Get() == Actor; });
  };
  TArray<AActor*> Added;
  TArray<AActor*> Removed;
  for (const TObjectPtr<AActor>& Actor : MoveIgnoreActorsReplicated) {
    if (!Contains(OldArray, Actor.Get())) Added.push_back(Actor.Get());
  }
  for (const TObjectPtr<AActor>& Actor : OldArray) {
    if (!Contains(MoveIgnoreActorsReplicated, Actor.Get())) Removed.push_back(Actor.Get());
  }
  // Both lists are complete before either is applied, so these calls cannot affect the comparison.
  for (AActor* Actor : Removed) MoveIgnoreActorRemove(Actor);
  for (AActor* Actor : Added) MoveIgnoreActorAdd(Actor);
}

// ---- Data asset, tags, dialogue ----

FGameplayTag AQD_CharacterBase::GetCharacterTag() const {
  if (const UCharacterPrimaryDataAsset* DataAsset = CharacterDataAsset.Get()) return DataAsset->CharacterTag;
  // The empty tag returned below also becomes the speaker and participant tag, as both default to
  // this function.
  UE_LOG(LogKestrune, Error, "%s When returning CharacterTag, no CharacterDataAsset was found for %s",
         "AQD_CharacterBase::GetCharacterTag", *GetName());
  return FGameplayTag();
}

void AQD_CharacterBase::GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const {
  const UKestruneAbilitySystemComponent* ASC = AbilitySystemComponent.Get();
  // Without a usable ability system the caller's container is left as it was, not emptied.
  if (!IsValid(ASC) || ASC->IsBeingDestroyed()) return;
  ASC->GetOwnedGameplayTags(TagContainer);
}

void AQD_CharacterBase::SetMovementBase(UPrimitiveComponent* NewBase, FName BoneName, bool bNotifyActor) {
  SetBase(NewBase, BoneName, bNotifyActor);
}

void AQD_CharacterBase::InitializeStartEquipment(const TArray<UActorComponent*>& Inventories) {
  // The flag makes this a one-time grant, and only the authority hands out items.
  if (!HasAuthority() || HasInitializedStartEquipment) return;
  const UCharacterPrimaryDataAsset* DataAsset = CharacterDataAsset.Get();
  // Leaves before the flag is set, so a call made too early can be repeated once the data asset is
  // there.
  if (!IsValid(DataAsset)) return;
  DataAsset->GiveStartEquipment(Inventories);
  HasInitializedStartEquipment = true;
}

FTransform AQD_CharacterBase::GetDialogueViewTransform() const {
  const USceneComponent* Root = GetRootComponent();
  // The view defaults to the root's transform, or to identity when there is no root; overrides can
  // supply a better viewpoint.
  return Root ? Root->GetComponentTransform() : FTransform::Identity;
}

FText AQD_CharacterBase::ReceiveGetSpeakerName() const {
  const auto* Identity = FindComponentByClass<UQD_GurrowIdentityComponent>();
  // A character without an identity component has an empty name, not an error.
  return Identity ? Identity->GetIdentityDisplayName() : FText::GetEmpty();
}

// ---- Movement events ----

bool AQD_CharacterBase::CanJumpInternal_Implementation() const { return JumpIsAllowedInternal(); }

void AQD_CharacterBase::LaunchCharacter(FVector LaunchVelocity, bool bXYOverride, bool bZOverride) {
  Super::LaunchCharacter(LaunchVelocity, bXYOverride, bZOverride);
  // Listeners receive the launch as it was requested, not the velocity that results from it.
  OnCharacterBaseLaunched.Broadcast(LaunchVelocity, bXYOverride, bZOverride);
}

void AQD_CharacterBase::OnJumped_Implementation() { JumpDelegate.Broadcast(); }

void AQD_CharacterBase::Landed(const FHitResult& Hit) {
  Super::Landed(Hit);
  // Sent after the base has handled the landing, so listeners see the state that follows it.
  OnPostLanded.Broadcast(Hit);
}

void AQD_CharacterBase::OnStartCrouch(float HalfHeightAdjust, float ScaledHalfHeightAdjust) {
  Super::OnStartCrouch(HalfHeightAdjust, ScaledHalfHeightAdjust);
  // The flag pairs the two collider events: start, start, end gives one shrink and one unshrink.
  if (bColliderShrunk) return;
  ShrinkColliderDelegate.Broadcast();
  bColliderShrunk = true;
}

void AQD_CharacterBase::OnEndCrouch(float HalfHeightAdjust, float ScaledHalfHeightAdjust) {
  Super::OnEndCrouch(HalfHeightAdjust, ScaledHalfHeightAdjust);
  // An end without a recorded start is ignored, so listeners never restore a collider they were
  // not told to shrink.
  if (!bColliderShrunk) return;
  UnshrinkColliderDelegate.Broadcast();
  bColliderShrunk = false;
}
