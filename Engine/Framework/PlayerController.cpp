/*
 * Ties a player to a pawn, a view, input, a player state and a network connection. Much of the
 * behaviour branches on IsLocalController and HasAuthority: the server possesses pawns and spawns
 * the player state, while the player's own machine processes input and makes the HUD. Possession
 * goes through OnPossess on the server and arrives on a client as a replicated Pawn, and both ends
 * meet in NotifyPawnChanged, which uses AnnouncedPawn to report a change once. The Client
 * functions start with QD_RPC and then check again that they are running where they should act.
 */
#include "Framework/PlayerController.h"

#include <algorithm>

#include "Core/Console.h"
#include "Framework/CameraActor.h"
#include "Framework/CheatManager.h"
#include "Framework/GameModeBase.h"
#include "Framework/HUD.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerState.h"
#include "Framework/SpectatorPawn.h"
#include "World/ActorIterator.h"
#include "Input/EnhancedInputDeveloperSettings.h"
#include "Input/EnhancedPlayerInput.h"
#include "Input/InputComponent.h"
#include "Input/InputSettings.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/RemoteCall.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FUpdateLevelStreamingLevelStatus, QDFramework) {
  QD_PROPERTY(R, PackageName);
  QD_PROPERTY(R, LODIndex);
  QD_PROPERTY(R, bNewShouldBeLoaded);
  QD_PROPERTY(R, bNewShouldBeVisible);
  QD_PROPERTY(R, bNewShouldBlockOnLoad);
  QD_PROPERTY(R, bNewShouldBlockOnUnload);
}
DEFINE_LOG_CATEGORY_STATIC(LogPlayerController, Log, All)

QD_IMPLEMENT_CLASS(APlayerController, QDFramework) {
  QD_PROPERTY(R, MyHUD, CPF_Transient);
  QD_PROPERTY(R, Pawn).RepNotify(&APlayerController::OnRep_Pawn);
  QD_PROPERTY(R, PlayerState).RepNotify(&APlayerController::OnRep_PlayerState);
  QD_PROPERTY(R, CheatManager, CPF_Transient);
  QD_PROPERTY(R, InputComponent, CPF_Transient);
  QD_PROPERTY(R, PlayerCameraManager, CPF_Transient);
  QD_PROPERTY(R, bShowMouseCursor);
  QD_FUNCTION(R, OnRep_Pawn);
  QD_FUNCTION(R, ClientSetHUD, FUNC_Net | FUNC_NetClient | FUNC_NetReliable, {"NewHUDClass"});
  QD_FUNCTION(R, OnRep_PlayerState);
  QD_FUNCTION(R, ClientTravel, FUNC_Net | FUNC_NetClient | FUNC_NetReliable, {"URL"});
  QD_FUNCTION(R, ClientEnableCheats, FUNC_Net | FUNC_NetClient | FUNC_NetReliable);
  QD_FUNCTION(R, ClientMessage, FUNC_Net | FUNC_NetClient | FUNC_NetReliable, {"S", "Type", "MsgLifeTime"});
}

APlayerController::APlayerController() {
  bReplicates = true;
  // Only the owning player's machine receives this controller, so other clients cannot reach a
  // player through it.
  bOnlyRelevantToOwner = true;
  bHidden = true;
  bCanBeDamaged = false;
  NetUpdateFrequency = 100.f;
  PlayerStateClass = APlayerState::StaticClass();
  PrimaryActorTick.bCanEverTick = true;
}

void APlayerController::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // PlayerInput is not among the registered properties, so it is reported by hand to stay
  // referenced.
  Collector.AddReferencedObject(PlayerInput);
}

// The player input is made on first request, and default mapping contexts are added only then.
// Until something asks for it, Tick has no input to process.
UEnhancedPlayerInput* APlayerController::GetPlayerInput() {
  if (!PlayerInput) {
    PlayerInput = NewObject<UEnhancedPlayerInput>(this, FName("PlayerInput"), RF_Transient);
    UEnhancedInputDeveloperSettings::AddDefaultMappingContexts(*PlayerInput);
  }
  return PlayerInput.Get();
}

void APlayerController::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  // The server's controller of a remote player, and that player's own, measure its ping.
  if (APlayerState* State = PlayerState.Get()) {
    // A lag of zero is skipped, so the ping is not overwritten before there is a measurement.
    if (const UNetConnection* Connection = GetNetConnection(); Connection && Connection->AvgLag > 0.0f) {
      State->UpdatePing(Connection->AvgLag);
    }
  }
  // The server's copy of a remote player's controller stops here; its input and view rotation are
  // worked out on the player's machine.
  if (!IsLocalController()) return;
  if (PlayerInput) {
    TArray<UEnhancedInputComponent*> Stack;
    // The stack is rebuilt on each tick in a fixed order: the pawn's component, the controller's
    // own, then the pushed ones from oldest to newest. Components that are gone or not enhanced
    // ones are left out by the casts.
    if (APawn* Current = Pawn.Get()) {
      if (auto* Input = Cast<UEnhancedInputComponent>(Current->InputComponent.Get())) Stack.push_back(Input);
    }
    if (auto* Own = Cast<UEnhancedInputComponent>(InputComponent.Get())) Stack.push_back(Own);
    for (const TWeakObjectPtr<UInputComponent>& Pushed : CurrentInputStack) {
      if (auto* Input = Cast<UEnhancedInputComponent>(Pushed.Get())) Stack.push_back(Input);
    }
    PlayerInput->ProcessInputStack(Stack, DeltaSeconds);
  }
  const UWorld* World = GetWorld();
  PostProcessInput(DeltaSeconds, World && World->IsPaused());
  // The rotation is applied after the input stack has run, so what its handlers added counts in
  // this same tick.
  if (!RotationInput.IsZero()) {
    // Yaw wraps around, so 170 plus 20 becomes -170. Pitch stops at its limits instead: with a
    // maximum of 80, 75 plus 10 gives 80.
    ControlRotation.Yaw = FRotator::NormalizeAxis(ControlRotation.Yaw + RotationInput.Yaw);
    ControlRotation.Pitch = std::clamp(ControlRotation.Pitch + RotationInput.Pitch, double(ViewPitchMin), double(ViewPitchMax));
    ControlRotation.Roll = FRotator::NormalizeAxis(ControlRotation.Roll + RotationInput.Roll);
    // The input is a sum since the last tick; left in place it would turn the view again on the
    // next one.
    RotationInput = FRotator::ZeroRotator;
  }
}

void APlayerController::PushInputComponent(UInputComponent* Input) {
  if (!IsValid(Input)) return;
  // Removing the component first keeps it in the stack once and moves a repeated push to the end.
  PopInputComponent(Input);
  CurrentInputStack.emplace_back(Input);
}

bool APlayerController::PopInputComponent(UInputComponent* Input) {
  // The answer has to be taken before the erase, which removes the entry it looks for.
  const bool bFound = IsInputComponentInStack(Input);
  // Entries whose component is gone go with it.
  std::erase_if(CurrentInputStack, [Input](const TWeakObjectPtr<UInputComponent>& Entry) {
    return !Entry.Get() || Entry.Get() == Input;
  });
  return bFound;
}

bool APlayerController::IsInputComponentInStack(const UInputComponent* Input) const {
  return Input && std::any_of(CurrentInputStack.begin(), CurrentInputStack.end(),
                              [Input](const TWeakObjectPtr<UInputComponent>& Entry) { return Entry.Get() == Input; });
}

void APlayerController::FlushPressedKeys() {
  if (PlayerInput) PlayerInput->FlushPressedKeys();
}

void APlayerController::PostInitializeComponents() {
  Super::PostInitializeComponents();
  // A client also has authority over actors it spawned itself, so the net mode is tested as well
  // to keep player states a server matter.
  if (HasAuthority() && GetNetMode() != NM_Client) InitPlayerState();
  SpawnPlayerCameraManager();
}

void APlayerController::SpawnPlayerCameraManager() {
  UWorld* World = GetWorld();
  // Without a manager class there is no camera; SetViewTarget then does nothing and
  // GetPlayerViewPoint falls back to the pawn.
  if (!World || PlayerCameraManager || !PlayerCameraManagerClass) return;
  FActorSpawnParameters Params;
  Params.Owner = this;
  Params.ObjectFlags = RF_Transient;
  Params.NameMode = ESpawnActorNameMode::Requested;
  PlayerCameraManager = Cast<APlayerCameraManager>(
      World->SpawnActor(PlayerCameraManagerClass.Get(), static_cast<const FTransform*>(nullptr), Params));
  // The spawn may yield nothing, and the new manager has no owner or view target until
  // InitializeFor runs.
  if (APlayerCameraManager* Camera = PlayerCameraManager.Get()) Camera->InitializeFor(this);
}

void APlayerController::PawnLeavingGame() {
  if (APawn* Current = Pawn.Get()) {
    Current->Destroy();
    Pawn = nullptr;
  }
}

// Picks the view after possession: a camera actor that claims this player's index wins over the
// suggested target. A remote player has no index on the server, so there the suggestion is used
// directly.
void APlayerController::AutoManageActiveCameraTarget(AActor* SuggestedTarget) {
  if (!bAutoManageActiveCameraTarget) return;
  const int32 PlayerIndex = GetLocalPlayerIndex();
  if (PlayerIndex != INDEX_NONE) {
    for (TActorIterator<ACameraActor> It(GetWorld()); It; ++It) {
      if (It->GetAutoActivatePlayerIndex() == PlayerIndex) {
        SetViewTarget(*It);
        return;
      }
    }
  }
  SetViewTarget(SuggestedTarget);
}

void APlayerController::SetViewTarget(AActor* NewViewTarget, const FViewTargetTransitionParams& TransitionParams) {
  if (APlayerCameraManager* Camera = PlayerCameraManager.Get()) Camera->SetViewTarget(NewViewTarget, TransitionParams);
}

void APlayerController::SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime, EViewTargetBlendFunction BlendFunc,
                                              float BlendExp, bool bLockOutgoing) {
  FViewTargetTransitionParams Params;
  Params.BlendTime = BlendTime;
  Params.BlendFunction = BlendFunc;
  Params.BlendExp = BlendExp;
  Params.bLockOutgoing = bLockOutgoing;
  SetViewTarget(NewViewTarget, Params);
}

AActor* APlayerController::GetViewTarget() const {
  const APlayerCameraManager* Camera = PlayerCameraManager.Get();
  return Camera ? Camera->GetViewTarget() : nullptr;
}

void APlayerController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const {
  // This is the view as of the manager's last update, so a target that moved since then is not yet
  // reflected.
  if (const APlayerCameraManager* Camera = PlayerCameraManager.Get()) {
    OutLocation = Camera->GetCameraCacheView().Location;
    OutRotation = Camera->GetCameraCacheView().Rotation;
    return;
  }
  const APawn* Current = Pawn.Get();
  OutLocation = Current ? Current->GetActorLocation() : GetActorLocation();
  // Without a camera the rotation comes from the control rotation, not from the pawn's own facing.
  OutRotation = ControlRotation;
}

// The index is the zero-based place in the game instance's list of local players, and INDEX_NONE
// for a controller that is not local.
int32 APlayerController::GetLocalPlayerIndex() const {
  const ULocalPlayer* Player = GetLocalPlayer();
  const UWorld* World = GetWorld();
  const UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  if (!Player || !GameInstance) return INDEX_NONE;
  const TArray<ULocalPlayer*>& Players = GameInstance->GetLocalPlayers();
  const auto Found = std::find(Players.begin(), Players.end(), Player);
  return Found == Players.end() ? INDEX_NONE : static_cast<int32>(Found - Players.begin());
}

// Spawns the spectator pawn at the controller's location, facing its control rotation. It is only
// returned; possessing it is left to the caller.
ASpectatorPawn* APlayerController::SpawnSpectatorPawn() {
  UWorld* World = GetWorld();
  if (!World) return nullptr;
  UClass* Class = SpectatorClass ? SpectatorClass.Get() : ASpectatorPawn::StaticClass();
  FActorSpawnParameters Params;
  Params.Owner = this;
  Params.ObjectFlags = RF_Transient;
  const FTransform Where(GetControlRotation().Quaternion(), GetActorLocation());
  return Cast<ASpectatorPawn>(World->SpawnActor(Class, &Where, Params));
}

void APlayerController::BeginPlay() {
  // On a listen server a controller counts as local until SetPlayer gives it a connection, so a
  // remote player's connection has to be set before this runs.
  if (IsLocalController()) SetupInputComponent();
  Super::BeginPlay();
}

void APlayerController::SetupInputComponent() {
  if (InputComponent) return;
  InputComponent = NewObject<UInputComponent>(this, UInputSettings::GetDefaultInputComponentClass(),
                                              FName("PC_InputComponent0"), RF_Transient);
  InputComponent->RegisterComponent();
}

void APlayerController::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // The pawn goes only when the controller itself is destroyed on the server, not when play ends
  // for another reason.
  if (HasAuthority() && EndPlayReason == EEndPlayReason::Destroyed && GetNetMode() != NM_Client && Pawn) PawnLeavingGame();
  // The camera manager is destroyed whatever the reason, unlike the pawn, the player state and the
  // HUD.
  if (APlayerCameraManager* Camera = PlayerCameraManager.Get()) Camera->Destroy();
  PlayerCameraManager = nullptr;
  if (HasAuthority() && EndPlayReason == EEndPlayReason::Destroyed) {
    if (APlayerState* State = PlayerState.Get()) State->Destroy();
  }
  if (AHUD* HUD = MyHUD.Get(); HUD && EndPlayReason == EEndPlayReason::Destroyed) HUD->Destroy();
  MyHUD = nullptr;
  Super::EndPlay(EndPlayReason);
}

void APlayerController::InitPlayerState() {
  UWorld* World = GetWorld();
  // An existing player state is kept, so a second call does not spawn another.
  if (!World || PlayerState) return;
  FActorSpawnParameters Params;
  Params.Owner = this;
  Params.NameMode = ESpawnActorNameMode::Requested;
  // The constructor sets a default class, but it may have been cleared since.
  UClass* Class = PlayerStateClass.Get() ? PlayerStateClass.Get() : APlayerState::StaticClass();
  PlayerState = Cast<APlayerState>(World->SpawnActor(Class, static_cast<const FTransform*>(nullptr), Params));
}

// Binds the controller to a remote player. The connection learns its owning actor, which
// GetNetConnection compares on the client, and the autonomous role is what IsLocalController looks
// for there.
void APlayerController::SetPlayer(UNetConnection* InConnection) {
  NetConnection = InConnection;
  if (InConnection) {
    InConnection->SetOwningActor(this);
    SetAutonomousProxy(true);
  }
}

UNetConnection* APlayerController::GetNetConnection() const {
  // The server holds the connection directly. A client has only the driver's connection to the
  // server, and it counts as this controller's only if it names this controller as its owner.
  if (UNetConnection* Connection = NetConnection.Get()) return Connection;
  UNetDriver* Driver = UNetDriver::FindForWorld(GetWorld());
  if (Driver && !Driver->IsServer()) {
    UNetConnection* Connection = Driver->GetServerConnection();
    if (Connection && Connection->GetOwningActor() == this) return Connection;
  }
  return nullptr;
}

// Tells whether the player sits at this machine. A client goes by the autonomous role, a dedicated
// server has no local players, and in the remaining modes a controller without a connection is
// local.
bool APlayerController::IsLocalController() const {
  const ENetMode Mode = GetNetMode();
  if (Mode == NM_Client) return GetLocalRole() == ROLE_AutonomousProxy;
  if (Mode == NM_DedicatedServer) return false;
  return NetConnection.Get() == nullptr;
}

ULocalPlayer* APlayerController::GetLocalPlayer() const {
  if (!IsLocalController()) return nullptr;
  const UWorld* World = GetWorld();
  const UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  // The first local player stands for any local controller.
  return GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
}

void APlayerController::Possess(APawn* InPawn) {
  // Possession is for the server, unless bCanPossessWithoutAuthority lets a machine without
  // authority do it.
  if ((!HasAuthority() && !bCanPossessWithoutAuthority) || !IsValid(InPawn)) return;
  OnPossess(InPawn);
}

void APlayerController::OnPossess(APawn* InPawn) {
  // Taking the same pawn again is a no-op, so it is not restarted.
  if (Pawn.Get() == InPawn) return;
  // The old pawn is released before Pawn is overwritten. With authority, a switch from A to B is
  // therefore announced as A to none and then none to B.
  if (Pawn) UnPossess();
  // Another player's controller has to let go first, or two controllers would point at one pawn.
  if (auto* PreviousController = InPawn->GetController<APlayerController>()) PreviousController->UnPossess();
  Pawn = InPawn;
  InPawn->PossessedBy(this);
  InPawn->Restart();
  // A remote player's pawn is not restarted for its client here, as its input belongs on that
  // player's machine.
  if (IsLocalController()) InPawn->PawnClientRestart();
  // Listeners are told after the restart, so they find the pawn already possessed.
  NotifyPawnChanged(AnnouncedPawn.Get());
  AutoManageActiveCameraTarget(InPawn);
}

void APlayerController::UnPossess() {
  if (!HasAuthority()) return;
  // The pawn is told while Pawn still points at it; the change is announced once the pointer is
  // cleared.
  if (APawn* Current = Pawn.Get()) Current->UnPossessed();
  Pawn = nullptr;
  NotifyPawnChanged(AnnouncedPawn.Get());
}

void APlayerController::OnRep_Pawn() { NotifyPawnChanged(AnnouncedPawn.Get()); }

void APlayerController::NotifyPawnChanged(APawn* OldPawn) {
  APawn* NewPawn = Pawn.Get();
  // Possession and replication may both report the same pawn; only a real change is broadcast.
  if (OldPawn == NewPawn) return;
  // Recorded before the broadcast, so a listener that changes the pawn again is compared with the
  // right one.
  AnnouncedPawn = NewPawn;
  OnPossessedPawnChanged.Broadcast(OldPawn, NewPawn);
}

void APlayerController::EnableCheats() {
  if (CheatManager) return;
  UWorld* World = GetWorld();
  AGameModeBase* GameMode = World ? World->GetAuthGameMode<AGameModeBase>() : nullptr;
  // The game mode decides whether this player may cheat, and without one the answer is no.
  if (!GameMode || !GameMode->AllowCheats(this)) return;
  CheatManager = UCheatManager::CreateCheatManager(this, CheatClass.Get());
  // A remote player needs a second cheat manager on its own machine, so the client is told to make
  // one.
  if (CheatManager && !IsLocalController()) ClientEnableCheats();
}

void APlayerController::ClientEnableCheats() {
  QD_RPC(ClientEnableCheats);
  // A controller with authority gets its manager from EnableCheats, so this call only serves a
  // client. The permission was already checked on the server.
  if (CheatManager || !IsLocalController() || HasAuthority()) return;
  CheatManager = UCheatManager::CreateCheatManager(this, CheatClass.Get());
}

AHUD* APlayerController::GetHUD() const { return MyHUD.Get(); }

void APlayerController::ClientSetHUD(TSoftClassPtr<AHUD> NewHUDClass) {
  QD_RPC(ClientSetHUD, NewHUDClass);
  UWorld* World = GetWorld();
  if (!World || !IsLocalController()) return;
  // The old HUD goes before the new one is spawned, so two never draw for one player.
  if (AHUD* Old = MyHUD.Get()) Old->Destroy();
  MyHUD = nullptr;
  // Only a HUD class already in memory: the server's word names no class to load.
  UClass* Requested = NewHUDClass.Get();
  // A class that is not loaded or does not derive from AHUD is replaced by the plain AHUD.
  UClass* Class = Requested && Requested->IsChildOf(AHUD::StaticClass()) ? Requested : AHUD::StaticClass();
  FActorSpawnParameters Params;
  Params.Owner = this;
  Params.Instigator = Pawn.Get();
  Params.ObjectFlags = RF_Transient;
  Params.NameMode = ESpawnActorNameMode::Requested;
  MyHUD = Cast<AHUD>(World->SpawnActor(Class, static_cast<const FTransform*>(nullptr), Params));
}

APawn* APlayerController::GetPawn() const { return Pawn.Get(); }

// The network view is placed at the pawn, or at the controller itself while it has none.
FVector APlayerController::GetNetViewLocation() const {
  if (const APawn* Current = Pawn.Get()) return Current->GetActorLocation();
  return GetActorLocation();
}

// Runs one console line: exec functions of the controller, pawn and cheat objects come first, the
// console manager last. The output is returned as text, or goes to the log with an empty string
// returned.
FString APlayerController::ConsoleCommand(const FString& Command, bool bWriteToLog) {
  FOutputDeviceToLog ToLog;
  FOutputDeviceCapture Captured;
  FOutputDevice& Output = bWriteToLog ? static_cast<FOutputDevice&>(ToLog) : static_cast<FOutputDevice&>(Captured);
  const FString Line = Command.TrimStartAndEnd();
  if (Line.IsEmpty()) return FString();
  FString Name;
  // Split fails when there is no space, and the whole line is then the name. "Foo 1" looks up Foo,
  // but the receiver is passed the full line with its argument.
  if (!Line.Split(" ", &Name, nullptr)) Name = Line;
  // The cheat manager's extensions answer after the cheat manager itself.
  TArray<UObject*> Receivers = {this, GetPawn(), CheatManager.Get()};
  if (const UCheatManager* Cheats = CheatManager.Get()) {
    for (const TObjectPtr<UCheatManagerExtension>& Extension : Cheats->GetCheatManagerExtensions()) {
      Receivers.push_back(Extension.Get());
    }
  }
  for (UObject* Receiver : Receivers) {
    if (!IsValid(Receiver)) continue;
    UFunction* Function = Receiver->FindFunction(FName(Name));
    // The first receiver with an exec function of that name ends the search. A function without
    // the flag is passed over, so the console cannot call it and later receivers still get their
    // turn.
    if (Function && Function->HasAnyFunctionFlags(FUNC_Exec)) {
      Receiver->CallFunctionByNameWithArguments(*Line, Output, this);
      return bWriteToLog ? FString() : Captured.GetText();
    }
  }
  if (!IConsoleManager::Get().ProcessUserConsoleInput(*Line, Output, GetWorld())) {
    // The line is typed text, so it is escaped before being echoed.
    ConsoleOutputLine(Output, FString::Printf("Command not recognized: %s", *EscapeForLog(Line)));
  }
  return bWriteToLog ? FString() : Captured.GetText();
}

void APlayerController::ClientMessage(const FString& S, FName Type, float MsgLifeTime) {
  QD_RPC(ClientMessage, S, Type, MsgLifeTime);
  // The message is shown only on the machine of the player it is meant for.
  if (!IsLocalController()) return;
  UE_LOG(LogPlayerController, Display, "%s", *EscapeForLog(S));
}

void APlayerController::ClientTravel(const FString& URL) {
  QD_RPC(ClientTravel, URL);
  UWorld* World = GetWorld();
  // Only a client travels at the server's word; a server or standalone world ignores the call.
  if (!World || World->GetNetMode() != NM_Client) return;
  FURL Target;
  FString Error;
  // The target has to parse, stay on the current server and name a map; an address of another host
  // is refused.
  if (!FURL::Parse(URL, Target, &Error) || !Target.IsLocalInternal() || Target.Map.IsEmpty()) {
    UE_LOG(LogPlayerController, Warning, "ClientTravel to '%s' refused: %s", *URL,
           Error.IsEmpty() ? "a server moves its clients only among its own maps" : *Error);
    return;
  }
  // The same server, with this player's own join options.
  FURL Next = World->URL;
  FWorldContext* Context = GEngine ? GEngine->GetWorldContextFromWorld(World) : nullptr;
  // The current URL has to name the server that was joined, since it supplies the address for the
  // next travel.
  if (Next.IsLocalInternal() || !Context) {
    UE_LOG(LogPlayerController, Warning, "ClientTravel to '%s' refused: this world was not joined through a travel", *URL);
    return;
  }
  // Only the map is taken from the request; its options are dropped and the player's own join
  // options stay.
  Next.Map = Target.Map;
  // This only records the destination in the world context; the travel itself does not happen in
  // this call.
  Context->TravelURL = Next.ToString();
}

bool APlayerController::GetMousePosition(float& LocationX, float& LocationY) const {
  // On failure the output arguments keep their old values, so callers have to check the result.
  if (!IsLocalController() || !bHasMousePosition) return false;
  LocationX = static_cast<float>(MousePosition.X);
  LocationY = static_cast<float>(MousePosition.Y);
  return true;
}
