#pragma once
// APlayerController: one per player. On the server each joined client's connection is owned by
// its controller (what the connection owns follows from the owner chain); on that client the
// replicated controller is the autonomous proxy and its connection is the one to the server.

#include "Core/Math/Rotator.h"
#include "Framework/PlayerCameraManager.h"
#include "Input/EnhancedInputPlayerOwner.h"
#include "Object/SoftObjectPath.h"
#include "Net/NetworkHooks.h"
#include "World/Actor.h"

class AHUD;
class APawn;
class APlayerCameraManager;
class APlayerState;
class ASpectatorPawn;
class UWidget;
class UCheatManager;
class UEnhancedPlayerInput;
class UInputComponent;
class UNetConnection;

// One streaming level's wished state, as the server tells a client.
struct FUpdateLevelStreamingLevelStatus {
  QD_STRUCT(FUpdateLevelStreamingLevelStatus)
  FName PackageName;
  int32 LODIndex = -1;
  bool bNewShouldBeLoaded = false;
  bool bNewShouldBeVisible = false;
  bool bNewShouldBlockOnLoad = false;
  bool bNewShouldBlockOnUnload = false;
};

// How input reaches the game and the UI; the mouse lock and cursor rules of a mode.
enum class EInputModeKind : uint8 { GameOnly, GameAndUI, UIOnly };
enum class EMouseLockMode : uint8 { DoNotLock, LockOnCapture, LockAlways, LockInFullscreen };
struct FInputModeData {
  EInputModeKind Kind = EInputModeKind::GameOnly;
  TWeakObjectPtr<UWidget> WidgetToFocus;
  EMouseLockMode MouseLockMode = EMouseLockMode::DoNotLock;
  bool bHideCursorDuringCapture = true;
};

DECLARE_MULTICAST_DELEGATE_TwoParams(FOnPossessedPawnChanged, APawn* /*OldPawn*/, APawn* /*NewPawn*/);

class APlayerController : public AActor, public INetViewer, public IEnhancedInputPlayerOwner {
  QD_CLASS(APlayerController, AActor)

  APlayerController();

  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void PostInitializeComponents() override;
  // A local controller has its own input component before its components begin play, so they
  // can bind actions to it there.
  void BeginPlay() override;
  virtual void SetupInputComponent();
  // A local player's frame: its input runs through the pawn's input component, the controller's
  // and those pushed on top, then the view turns by the rotation input gathered.
  void Tick(float DeltaSeconds) override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  // Players keep control while the world ticks players only.
  bool ShouldTickIfViewportsOnly() const override { return true; }

  // Server: gives the controller its remote player's connection (none for a local player).
  void SetPlayer(UNetConnection* InConnection);
  // The connection to this controller's machine: on the server the client's connection; on
  // the owning client the connection to the server; none for a local controller on a server.
  UNetConnection* GetNetConnection() const;
  // This controller's player is on this machine.
  bool IsLocalController() const;
  bool IsLocalPlayerController() const { return IsLocalController(); }
  // The cursor in the viewport, in pixels; false without a local player's viewport (a headless
  // viewport keeps what its platform input, or a test, last set).
  bool GetMousePosition(float& LocationX, float& LocationY) const;
  void SetMousePosition(float LocationX, float LocationY) {
    MousePosition = FVector2D(LocationX, LocationY);
    bHasMousePosition = true;
  }
  // A local controller's player: its game instance's first; none for a remote player's.
  ULocalPlayer* GetLocalPlayer() const override;

  // Server: tells the player's machine to follow the server to the map of the URL. On that
  // client: travels to the map on the same server at the end of the frame, joining with its
  // own options; a URL naming another server or no map is refused.
  void ClientTravel(const FString& URL);
  // Runs on the owning client: a line for that player, written to its log (and so to the
  // output of a console command running there).
  void ClientMessage(const FString& S, FName Type = NAME_None, float MsgLifeTime = 0.f);

  // Server: takes the pawn (releasing any pawn held before). With bCanPossessWithoutAuthority
  // a client may take a pawn locally; the server knows nothing of it.
  virtual void Possess(APawn* InPawn);
  bool bCanPossessWithoutAuthority = false;
  virtual void UnPossess();
  APawn* GetPawn() const;
  template <class T>
  T* GetPawn() const {
    return Cast<T>(GetPawn());
  }
  // Every machine: the pawn this controller holds changed (possession on the server, the
  // replicated pawn on the owning client).
  FOnPossessedPawnChanged OnPossessedPawnChanged;
  virtual void OnRep_Pawn();
  // The server's (or a local) leaving player: destroys the pawn and lets go of it. Runs when the
  // controller is destroyed while it holds a pawn.
  virtual void PawnLeavingGame();
  virtual void OnRep_PlayerState() {}

  template <class T = APlayerState>
  T* GetPlayerState() const {
    return Cast<T>(PlayerState.Get());
  }

  FVector GetNetViewLocation() const override;

  // Input components asked before the pawn's, the last pushed first: an actor the controller
  // does not possess (a camera drone) takes the player's input this way. Pushing one already
  // on the stack moves it to the top; popping one not on it returns false.
  void PushInputComponent(UInputComponent* Input);
  bool PopInputComponent(UInputComponent* Input);
  bool IsInputComponentInStack(const UInputComponent* Input) const;

  // The player's input (made on first request): mapping contexts and injected key values.
  UEnhancedPlayerInput* GetPlayerInput() override;
  // Lets go of every key the player input holds, so held actions complete.
  void FlushPressedKeys();
  // A local player's frame, after its input ran through the input stack.
  virtual void PostProcessInput(const float DeltaTime, const bool bGamePaused) {}

  // Cursor and input mode of a local player.
  bool bShowMouseCursor = false;
  void SetInputMode(const FInputModeData& InData) { InputMode = InData; }
  const FInputModeData& GetInputMode() const { return InputMode; }
  // Look and move input the pawn should not take (the UI's input configuration sets them).
  void SetIgnoreLookInput(bool bNewLookInput) { bIgnoreLookInput = bNewLookInput; }
  void ResetIgnoreLookInput() { bIgnoreLookInput = false; }
  bool IsLookInputIgnored() const { return bIgnoreLookInput; }
  void SetIgnoreMoveInput(bool bNewMoveInput) { bIgnoreMoveInput = bNewMoveInput; }
  void ResetIgnoreMoveInput() { bIgnoreMoveInput = false; }
  bool IsMoveInputIgnored() const { return bIgnoreMoveInput; }

  // ---- Camera ----
  // Spawned for the controller as it initialises when a class is set.
  TSubclassOf<APlayerCameraManager> PlayerCameraManagerClass;
  TObjectPtr<APlayerCameraManager> PlayerCameraManager;
  // While set, possession picks the view target (AutoManageActiveCameraTarget).
  bool bAutoManageActiveCameraTarget = true;
  // A camera actor set to auto-activate for this local player wins; otherwise the suggested
  // target becomes the view target.
  virtual void AutoManageActiveCameraTarget(AActor* SuggestedTarget);
  void SetViewTarget(AActor* NewViewTarget, const FViewTargetTransitionParams& TransitionParams = FViewTargetTransitionParams());
  void SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime = 0.f, EViewTargetBlendFunction BlendFunc = VTBlend_Linear,
                              float BlendExp = 0.f, bool bLockOutgoing = false);
  AActor* GetViewTarget() const;
  // Where the player looks from: the camera manager's view, else the pawn (or the controller)
  // with the control rotation.
  virtual void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
  // The local player's index in its game instance; INDEX_NONE for a remote player.
  int32 GetLocalPlayerIndex() const;

  // ---- Spectating ----
  // Spawns a spectator pawn of SpectatorClass (ASpectatorPawn when none) at
  // the controller's location and rotation; none when it could not.
  virtual ASpectatorPawn* SpawnSpectatorPawn();
  TSubclassOf<ASpectatorPawn> SpectatorClass;
  const FRotator& GetControlRotation() const { return ControlRotation; }
  void SetControlRotation(const FRotator& NewRotation) { ControlRotation = NewRotation; }
  void AddYawInput(float Value) { RotationInput.Yaw += Value; }
  void AddPitchInput(float Value) { RotationInput.Pitch += Value; }
  // The view's pitch stays within these.
  float ViewPitchMin = -89.9f;
  float ViewPitchMax = 89.9f;

  // Runs a line typed into this player's console: an Exec function of the controller, its
  // pawn, its cheat manager or one of the cheat manager's extensions (in that order), otherwise
  // the console manager's line input.
  // With bWriteToLog the response goes to the log and nothing is returned; otherwise the
  // response lines are returned.
  virtual FString ConsoleCommand(const FString& Command, bool bWriteToLog = true);

  // The HUD of a local player (spawned by ClientSetHUD); none elsewhere.
  AHUD* GetHUD() const;
  // Runs on the owning client: spawns the HUD of the class (AHUD for none or a class that is
  // no HUD), replacing one it had.
  void ClientSetHUD(TSoftClassPtr<AHUD> NewHUDClass);

  // Level streaming status the server tells the client: a map change is prepared level by
  // level and committed; the streaming levels' wished states come in batches; a flush makes
  // the client apply them at once. The server's calls end at the client's controller.
  virtual void ClientPrepareMapChange(FName LevelName, bool bFirst, bool bLast) {}
  virtual void ClientCommitMapChange() {}
  virtual void ClientUpdateMultipleLevelsStreamingStatus(const TArray<FUpdateLevelStreamingLevelStatus>& LevelStatuses) {}
  virtual void ClientFlushLevelStreaming() {}

  TSubclassOf<APlayerState> PlayerStateClass;
  TObjectPtr<APawn> Pawn;
  TObjectPtr<AHUD> MyHUD;
  TObjectPtr<APlayerState> PlayerState;
  // Server or standalone: gives the player a cheat manager when the game mode allows cheats.
  virtual void EnableCheats();
  // Runs on the owning client once the server gave the player cheats: a cheat manager of the
  // same class there, so that the player's console offers and sends them; the server still
  // checks its own before running any.
  void ClientEnableCheats();
  TSubclassOf<UCheatManager> CheatClass;
  // This machine's cheats for the player; none unless cheats are enabled for it.
  TObjectPtr<UCheatManager> CheatManager;
  // The controller's own input component (local controllers), below the pushed ones.
  TObjectPtr<UInputComponent> InputComponent;
  // Where the player started (a player start, or the world settings when none existed).
  TWeakObjectPtr<AActor> StartSpot;

 protected:
  // Server: spawns the player state, owned by this controller.
  virtual void InitPlayerState();
  // The body of Possess, once the checks passed.
  virtual void OnPossess(APawn* InPawn);
  virtual void SpawnPlayerCameraManager();

 private:
  void NotifyPawnChanged(APawn* OldPawn);

  TWeakObjectPtr<UNetConnection> NetConnection;
  // The pawn last announced through OnPossessedPawnChanged.
  TWeakObjectPtr<APawn> AnnouncedPawn;
  TObjectPtr<UEnhancedPlayerInput> PlayerInput;
  TArray<TWeakObjectPtr<UInputComponent>> CurrentInputStack;
  FRotator ControlRotation = FRotator::ZeroRotator;
  FRotator RotationInput = FRotator::ZeroRotator;
  FInputModeData InputMode;
  bool bIgnoreLookInput = false;
  bool bIgnoreMoveInput = false;
  FVector2D MousePosition = FVector2D(0.0, 0.0);
  bool bHasMousePosition = false;
};
