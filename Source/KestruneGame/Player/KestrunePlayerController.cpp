/*
 * Ties a player's pawn, abilities, saves, camera and screen set-up together. The constructor
 * creates the components, and possession or pawn replication then refreshes the cached ability
 * system that input processing uses every frame. On leaving, the player's data goes into the
 * active save before the base class lets go of the pawn. The client functions run in place for a
 * local player and are forwarded for a remote one, so the server can call them the same way for
 * both.
 */
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "QD_FogOfWarGenSource.h"

#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "KestruneGame/Cheats/KestruneCheatManager.h"

#include "KestruneGame/Character/Customization/QD_CustomizationScreenComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Data/Characters/Identity/QD_PlayerIdentityComponent.h"
#include "Framework/CameraActor.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerStart.h"
#include "Framework/SpectatorPawn.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/Game/KestruneHUD.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Player/QD_PlayerCameraManager.h"
#include "KestruneGame/Player/QD_PlayerSpawnComponent.h"
#include "QD_ConsoleTransport.h"
#include "QD_LocationGenSource.h"
#include "KestruneGame/Dialogue/QD_PlayerDialogueComponent.h"
#include "QD_PlayerSaveComponent.h"
#include "QD_PlayerStartSubsystem.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSubsystem.h"
#include "UI/GameUIManagerSubsystem.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AKestrunePlayerController, KestruneGame) {
  QD_PROPERTY(R, LocationGenSource, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  // Of the properties registered here, this is the only one marked as replicated.
  QD_PROPERTY(R, DialogueComponent).Replicated();
  QD_PROPERTY(R, PlayerSpawnComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CustomizationScreenComponent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, PlayerIdentityComponent, CPF_BlueprintVisible);
  QD_FUNCTION(R, ClientGenericPlayerInitialization,
             FUNC_Net | FUNC_NetClient | FUNC_NetReliable);
  QD_FUNCTION(R, ClientReceiveWelcomeMessage, FUNC_Net | FUNC_NetClient | FUNC_NetReliable,
             {"Message"});
  QD_FUNCTION(R, ToggleShowMouseCursor, FUNC_Native | FUNC_BlueprintCallable, {"NewShow"});
  QD_FUNCTION(R, GetKestruneAbilitySystemComponent,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

AKestrunePlayerController::AKestrunePlayerController() {
  PlayerStateClass = AKestrunePlayerState::StaticClass();
  PlayerCameraManagerClass = AQD_PlayerCameraManager::StaticClass();
  // No field keeps this component; GetDeveloperConsoleTransport finds it by class.
  CreateDefaultSubobject<UQD_ConsoleTransport>("DeveloperConsole");
  LocationGenSource = CreateDefaultSubobject<UQD_LocationGenSource>("LocationGenSourceComponent");
  DialogueComponent = CreateDefaultSubobject<UQD_PlayerDialogueComponent>("DialogueComponent");
  PlayerSpawnComponent = CreateDefaultSubobject<UQD_PlayerSpawnComponent>("PlayerSpawnComponent");
  CustomizationScreenComponent = CreateDefaultSubobject<UQD_CustomizationScreenComponent>("CustomizationScreenComponent");
  PlayerIdentityComponent = CreateDefaultSubobject<UQD_PlayerIdentityComponent>("PlayerIdentityComponent");
  // The god features' component, as the controller's content adds it; the cheat manager exists
  // only where the game mode allows cheats.
  CreateDefaultSubobject<UQD_PlayerCheatComponent>("PlayerCheatComponent");
  CheatClass = UKestruneCheatManager::StaticClass();
  // Only ever local to the client: the server never learns of a pawn taken this way.
  bCanPossessWithoutAuthority = true;
}

void AKestrunePlayerController::BeginPlay() {
  Super::BeginPlay();
  // Binding waits for BeginPlay because the controller is not yet in play while its constructor
  // runs.
  if (UQD_PlayerDialogueComponent* Dialogue = DialogueComponent.Get()) Dialogue->BindToController(this);
}

void AKestrunePlayerController::OnPossess(APawn* InPawn) {
  Super::OnPossess(InPawn);
  // The base call must come first, since the cache is filled from GetPawn, which has to return the
  // new pawn.
  CacheAbilitySystemComponent();
  // The fog of war lifts around the pawn this player controls.
  auto* FogSource = FindComponentByClass<UQD_FogOfWarGenSource>();
  if (!FogSource) {
    // The source is created on the first possession and found again on later ones, so a respawn
    // does not add a second one.
    FogSource = Cast<UQD_FogOfWarGenSource>(AddComponentByClass(UQD_FogOfWarGenSource::StaticClass(), false, FTransform::Identity, false));
  }
  if (FogSource && IsValid(InPawn)) {
    // A reused source may still hold the previous pawn's state, so it is invalidated before being
    // set up from the new pawn.
    FogSource->Invalidate();
    FogSource->InitializeFrom(InPawn);
  }
}

void AKestrunePlayerController::OnRep_Pawn() {
  Super::OnRep_Pawn();
  // OnPossess runs only on the server, so a client refreshes its cache when the replicated pawn
  // arrives.
  CacheAbilitySystemComponent();
}

void AKestrunePlayerController::CacheAbilitySystemComponent() {
  // Every pawn change has to come through here, otherwise input would keep going to the old pawn's
  // abilities.
  CachedAbilitySystemComponent = Cast<UKestruneAbilitySystemComponent>(GetAbilitySystemComponentFromActor(GetPawn()));
}

UKestruneAbilitySystemComponent* AKestrunePlayerController::GetKestruneAbilitySystemComponent() const {
  // This looks the component up afresh instead of reading the cache, so it follows the current
  // pawn even between refreshes.
  return Cast<UKestruneAbilitySystemComponent>(GetAbilitySystemComponentFromActor(GetPawn()));
}

void AKestrunePlayerController::PostProcessInput(const float DeltaTime, const bool bGamePaused) {
  if (UKestruneAbilitySystemComponent* Abilities = CachedAbilitySystemComponent.Get()) {
    // Ability input is handled before the base class finishes the input frame. Without a cached
    // component only the base step runs.
    Abilities->ProcessAbilityInput(DeltaTime, bGamePaused);
  }
  Super::PostProcessInput(DeltaTime, bGamePaused);
}

// The order matters: locations and player data are captured while the pawn and player state still
// exist, then the save is requested, and the base call, which destroys the pawn, comes last.
void AKestrunePlayerController::PawnLeavingGame() {
  UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  UQD_SaveLoadObject* ActiveSave = Saves ? Saves->GetOutermostSaveObject() : nullptr;
  // Without an active save nothing is captured, and leaving goes straight to the base class.
  if (IsValid(ActiveSave)) {
    AKestrunePlayerState* State = GetPlayerState<AKestrunePlayerState>();
    UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld());
    if (Identities) {
      Identities->CapturePlayerWorldLocations();
      // This controller is already leaving the world's list of controllers.
      Identities->CapturePlayerWorldLocation(this);
    }
    if (IsValid(State)) {
      // This fills the save object in memory; writing it out is a separate step below.
      if (UQD_PlayerSaveComponent* SaveComponent = State->GetPlayerSaveComponent()) SaveComponent->SaveServerPlayerData(ActiveSave);
    }
    // Until the identity library is ready the data waits in the save object for the next save.
    // Another player still logging in holds the world's save up: it is written once it may be.
    if (Identities && Identities->IsLibraryReady()) {
      // The player's name labels the request, with the controller's own name as a fallback when
      // the player state is already gone.
      UQD_AutoSaveComponent::SaveWhenReady(this, ActiveSave, IsValid(State) ? State->GetPlayerName() : GetName());
    }
  }
  Super::PawnLeavingGame();
}

void AKestrunePlayerController::AutoManageActiveCameraTarget(AActor* SuggestedTarget) {
  // Clients never choose a camera here; the choice is made where the game has authority.
  if (!bAutoManageActiveCameraTarget || GetNetMode() == NM_Client) return;
  const int32 PlayerIndex = GetLocalPlayerIndex();
  // A controller without a local player index cannot match any camera's auto-activation setting.
  if (PlayerIndex == INDEX_NONE) return;
  for (TActorIterator<ACameraActor> It(GetWorld()); It; ++It) {
    // The first matching camera in iteration order wins. If none matches, the view target stays as
    // it was.
    if (It->GetAutoActivatePlayerIndex() == PlayerIndex) {
      SetViewTarget(*It, FViewTargetTransitionParams());
      return;
    }
  }
}

ASpectatorPawn* AKestrunePlayerController::SpawnSpectatorPawn() {
  ASpectatorPawn* Spectator = Super::SpawnSpectatorPawn();
  if (!Spectator) return nullptr;
  const UQD_PlayerStartSubsystem* Starts = UQD_PlayerStartSubsystem::Get(GetWorld());
  // If there is no subsystem or no player start, the spectator stays where the base class spawned
  // it.
  if (const APlayerStart* Start = Starts ? Starts->GetRandomPlayerStart() : nullptr) {
    Spectator->SetActorLocationAndRotation(Start->GetActorLocation(), Start->GetActorRotation());
  }
  return Spectator;
}

void AKestrunePlayerController::ClientGenericPlayerInitialization() {
  // A local player's (the listen host's, or the client's on arrival) runs here; a remote
  // player's travels to its client.
  if (!IsLocalPlayerController()) {
    QD_RPC(ClientGenericPlayerInitialization);
    return;
  }
  // The UI manager hears of the player before the HUD is rebuilt, and the script event runs last,
  // so scripts can build on both. A missing player, manager or HUD skips only its own step.
  if (ULocalPlayer* Player = GetLocalPlayer()) {
    if (UGameUIManagerSubsystem* UIManager = UGameUIManagerSubsystem::Get(this)) UIManager->NotifyPlayerAdded(Player);
  }
  if (auto* HUD = Cast<AKestruneHUD>(GetHUD())) HUD->ReinitializeHUD();
  K2_GenericPlayerInitialization();
}

void AKestrunePlayerController::ClientReceiveWelcomeMessage(const FString& Message) {
  // Routed like the initialization call: a remote player's message travels to its client, and only
  // the local side runs the script handler.
  if (!IsLocalPlayerController()) {
    QD_RPC(ClientReceiveWelcomeMessage, Message);
    return;
  }
  ReceiveHandleWelcomeMessage(Message);
}

void AKestrunePlayerController::ToggleShowMouseCursor(bool NewShow) {
  bShowMouseCursor = NewShow;
  // When the cursor is hidden, the mode is applied exactly as default-constructed; the settings
  // below are for the visible cursor only.
  FInputModeData Mode;
  if (NewShow) {
    Mode.Kind = EInputModeKind::GameAndUI;
    // With the cursor shown, the mouse is free to leave the window, and it disappears only while a
    // drag captures it.
    Mode.MouseLockMode = EMouseLockMode::DoNotLock;
    Mode.bHideCursorDuringCapture = true;
  }
  SetInputMode(Mode);
}

UQD_ConsoleTransport* AKestrunePlayerController::GetDeveloperConsoleTransport() const {
  // The search runs on every call, so callers that need the transport often should keep the
  // result.
  return FindComponentByClass<UQD_ConsoleTransport>();
}

UQD_PlayerSpawnComponent* AKestrunePlayerController::GetPlayerSpawnComponent() const { return PlayerSpawnComponent.Get(); }

UQD_PlayerIdentityComponent* AKestrunePlayerController::GetPlayerIdentityComponent() const { return PlayerIdentityComponent.Get(); }

UQD_LocationGenSource* AKestrunePlayerController::GetLocationGenSource() const { return LocationGenSource.Get(); }

UQD_PlayerDialogueComponent* AKestrunePlayerController::GetDialogueComponent() const { return DialogueComponent.Get(); }

UQD_CustomizationScreenComponent* AKestrunePlayerController::GetCustomizationScreenComponent() const {
  return CustomizationScreenComponent.Get();
}
