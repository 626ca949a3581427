/*
 * Takes a player into, through and out of a dialogue scene, with DialogueScene as the state that
 * the scene's handlers and the remote calls check before they act. The server's copy and the
 * owning client's copy both run EnterSceneState and LeaveDialogueScene; tests of HasAuthority and
 * IsLocalController then decide which copy moves the pawn and which one moves the camera. While a
 * scene is current, its events push lines to the widget and choices go back through
 * AdvanceDialogue. Leaving starts on the server, which then sends Client_LeaveDialogueScene to a
 * remote player.
 */
#include "KestruneGame/Dialogue/QD_PlayerDialogueComponent.h"

#include "Framework/AssetManager.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerCameraManager.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Dialogue/QD_DialogueScene.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "UI/UserWidget.h"
#include "World/World.h"

namespace {
// Reliable in both directions: a lost leave call, for one, would keep the client's camera and
// widget in a scene the server has already left.
const EFunctionFlags ClientCall = FUNC_Net | FUNC_NetClient | FUNC_NetReliable;
const EFunctionFlags ServerCall = FUNC_Net | FUNC_NetServer | FUNC_NetReliable;
const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
// Each machine keeps its own: the component carries calls, not state.
constexpr EPropertyFlags Local = CPF_Transient | CPF_RepSkip;
}  // namespace

QD_IMPLEMENT_CLASS(UQD_DialogueWidget, KestruneGame) {
  // The widget's way back to the component, for calling AdvanceDialogue and InterruptDialogue.
  // SetDialogueWidgetEnabled fills it in.
  QD_PROPERTY(R, OwningDialogueComponent, CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, UpdateDialogueLine, FUNC_Event | FUNC_BlueprintEvent, {"NewLine"});
  QD_FUNCTION(R, UpdateDialogueText, FUNC_Event | FUNC_BlueprintEvent, {"NewText"});
  QD_FUNCTION(R, UpdateSpeakerName, FUNC_Event | FUNC_BlueprintEvent, {"NewName"});
}
QD_IMPLEMENT_STRUCT(FQD_DialogueSceneTransitionParams, KestruneGame) {
  QD_PROPERTY(R, TransitionDuration, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_DialogueSettings, KestruneGame) {
  R.Config("Game");
  // A soft class, so reading the settings does not load the widget; BeginPlay resolves or loads
  // it.
  QD_PROPERTY(R, DialogueWidget, CPF_Config | CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_PlayerDialogueComponent, KestruneGame) {
  QD_PROPERTY(R, DialogueScene, Local);
  QD_PROPERTY(R, OwningController, Local);
  QD_PROPERTY(R, DialogueWidgetClass, Local);
  QD_PROPERTY(R, DialogueWidget, Local);
  QD_FUNCTION(R, AdvanceDialogue, Callable, {"Choice", "ExpectedRevision"});
  QD_FUNCTION(R, InterruptDialogue, Callable);
  QD_FUNCTION(R, IsDialogueParticipant, Callable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, Client_EnterDialogueScene, ClientCall, {"InDialogueScene", "InIsParticipant"});
  QD_FUNCTION(R, Client_LeaveDialogueScene, ClientCall, {"ExpectedScene"});
  QD_FUNCTION(R, Client_RefreshDialogue, ClientCall, {"ExpectedScene"});
  QD_FUNCTION(R, Server_AdvanceDialogue, ServerCall, {"ExpectedScene", "Choice", "ExpectedRevision"});
  QD_FUNCTION(R, Server_InterruptDialogue, ServerCall, {"ExpectedScene"});
  // These three handlers are registered because the scene's events are dynamic delegates, which
  // call their targets as reflected functions.
  QD_FUNCTION(R, OnDialogueFinished, FUNC_Native, {"DialogueInstance"});
  QD_FUNCTION(R, OnDialogueNodeAdvanced, FUNC_Native, {"DialogueInstance"});
  QD_FUNCTION(R, OnDialogueLineStarted, FUNC_Native, {"DialogueInstance", "LineContext"});
}

// Replication has to be on for the component to carry its client and server calls.
UQD_PlayerDialogueComponent::UQD_PlayerDialogueComponent() { SetIsReplicatedByDefault(true); }

void UQD_PlayerDialogueComponent::BeginPlay() {
  Super::BeginPlay();
  // The controller binds its component at its begin play; a component the controller could
  // not reach then (a client's copy) binds itself to its owner.
  if (!OwningController) BindToController(GetOwner<APlayerController>());
  const TSoftClassPtr<UQD_DialogueWidget> Configured = GetDefault<UQD_DialogueSettings>()->DialogueWidget;
  // With no widget configured, DialogueWidgetClass stays null and scenes play with the camera
  // alone.
  if (Configured.IsNull()) return;
  // A class already in memory goes through the same check as a loaded one, without a request.
  if (Configured.Get()) {
    PendingWidgetClass = Configured;
    OnDialogueWidgetClassLoaded();
    return;
  }
  if (!UAssetManager::IsInitialized()) return;
  // The callback takes no argument and reads the class from here, so this is set before the
  // request.
  PendingWidgetClass = Configured;
  WidgetClassHandle = UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Configured.ToSoftObjectPath(), FStreamableDelegate::CreateUObject(this, &UQD_PlayerDialogueComponent::OnDialogueWidgetClassLoaded));
}

// Accepts the class only if it derives from UQD_DialogueWidget. A failed load or a wrong class
// leaves null, which SetDialogueWidgetEnabled treats as no widget to show.
void UQD_PlayerDialogueComponent::OnDialogueWidgetClassLoaded() {
  UClass* Loaded = PendingWidgetClass.Get();
  DialogueWidgetClass = Loaded && Loaded->IsChildOf(UQD_DialogueWidget::StaticClass()) ? Loaded : nullptr;
}

void UQD_PlayerDialogueComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // The load and the timer both call back into this component, so both are stopped before it goes
  // away; a late timer would otherwise create a widget after the one below is removed.
  if (WidgetClassHandle) WidgetClassHandle->CancelHandle();
  WidgetClassHandle.reset();
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(TransitionTimerHandle);
  if (UQD_DialogueWidget* Widget = DialogueWidget.Get()) Widget->RemoveFromParent();
  DialogueWidget = nullptr;
  Unbind();
  Super::EndPlay(EndPlayReason);
}

void UQD_PlayerDialogueComponent::BindToController(APlayerController* InController) {
  // Binding again first drops the handler on the earlier controller, so only one controller
  // reports pawn changes. An invalid InController leaves the component unbound.
  Unbind();
  if (!IsValid(InController)) return;
  OwningController = InController;
  LastPossessedPawn = InController->GetPawn();
  PawnChangedHandle = InController->OnPossessedPawnChanged.AddUObject(this, &UQD_PlayerDialogueComponent::OnControllerPawnChanged);
}

// Also works with nothing bound: the handler is removed only when both the controller and a valid
// handle are there, and the fields are cleared either way.
void UQD_PlayerDialogueComponent::Unbind() {
  if (APlayerController* Controller = OwningController.Get(); Controller && PawnChangedHandle.IsValid()) {
    Controller->OnPossessedPawnChanged.Remove(PawnChangedHandle);
  }
  PawnChangedHandle.Reset();
  OwningController = nullptr;
  LastPossessedPawn = nullptr;
}

void UQD_PlayerDialogueComponent::OnControllerPawnChanged(APawn* OldPawn, APawn* NewPawn) {
  // Losing the pawn for the scene keeps the one to give back, also when the session hands the
  // pawn-less player a stand-in meanwhile.
  if (NewPawn && !DialogueScene.Get()) LastPossessedPawn = NewPawn;
}

AQD_DialogueScene* UQD_PlayerDialogueComponent::GetDialogueScene() const { return DialogueScene.Get(); }

// Null never counts as current, even while no scene is: the test on Scene comes before the
// comparison, so two nulls do not match.
bool UQD_PlayerDialogueComponent::IsCurrentScene(const AQD_DialogueScene* Scene) const {
  return Scene && DialogueScene.Get() == Scene;
}

// Returns false, changing nothing, for an invalid or ended scene and for the one already current,
// so a repeated enter does not restart the camera blend or unpossess twice.
bool UQD_PlayerDialogueComponent::EnterSceneState(AQD_DialogueScene* InDialogueScene, bool InIsParticipant) {
  if (!IsValid(InDialogueScene) || InDialogueScene->HasEnded() || IsCurrentScene(InDialogueScene)) return false;
  APlayerController* Controller = OwningController.Get();
  // Moving straight from one scene to another, the server leaves the first one here. That
  // possesses the pawn again, so the controller holds it when it is read below. A client relies on
  // the leave call, which the server sends ahead of the next enter call.
  if (AQD_DialogueScene* Previous = DialogueScene.Get(); IsValid(Previous) && Controller && Controller->HasAuthority()) {
    LeaveAndNotify(Previous);
  }
  // The pawn held as the scene begins is the one given back (the player's Druvel possessed after
  // binding, not the loading pawn the player started on).
  if (APawn* Held = Controller ? Controller->GetPawn() : nullptr) LastPossessedPawn = Held;
  bIsParticipant = InIsParticipant;
  // Set before the events are bound and before EnterDialogueScene unpossesses: handlers drop
  // events of a scene that is not current, and OnControllerPawnChanged keeps the recorded pawn
  // only while a scene is set.
  DialogueScene = InDialogueScene;
  if (auto* Character = Cast<AQD_CharacterBase>(LastPossessedPawn.Get())) Character->ReceiveOnCharacterEnteredDialogue(InDialogueScene);
  InDialogueScene->OnDialogueFinished.AddUniqueDynamic(this, &UQD_PlayerDialogueComponent::OnDialogueFinished);
  // An interruption ends the scene for the player just as a normal finish does, so both events
  // share one handler.
  InDialogueScene->OnDialogueInterrupted.AddUniqueDynamic(this, &UQD_PlayerDialogueComponent::OnDialogueFinished);
  InDialogueScene->OnDialogueNodeAdvanced.AddUniqueDynamic(this, &UQD_PlayerDialogueComponent::OnDialogueNodeAdvanced);
  InDialogueScene->OnDialogueLineStartedDelegate.AddUniqueDynamic(this, &UQD_PlayerDialogueComponent::OnDialogueLineStarted);
  return true;
}

// Takes one of three paths. For a remote player the server unpossesses and sends the call; for a
// player local to the server it unpossesses and starts the camera here; on a client it only starts
// the camera.
void UQD_PlayerDialogueComponent::EnterDialogueScene(AQD_DialogueScene* InDialogueScene, bool InIsParticipant) {
  if (!EnterSceneState(InDialogueScene, InIsParticipant)) return;
  APlayerController* Controller = OwningController.Get();
  if (!Controller) return;
  if (Controller->HasAuthority()) {
    Controller->UnPossess();
    if (!Controller->IsLocalController()) {
      Client_EnterDialogueScene(InDialogueScene, InIsParticipant);
      return;
    }
  }
  BeginLocalTransition();
}

// Blends the camera to the scene and sets the timer to the same 1.5 seconds, so the widget appears
// as the blend ends.
void UQD_PlayerDialogueComponent::BeginLocalTransition() {
  APlayerController* Controller = OwningController.Get();
  UWorld* World = GetWorld();
  if (!Controller || !World) return;
  Controller->SetViewTargetWithBlend(DialogueScene.Get(), TransitionTime, VTBlend_EaseInOut, 2.f, true);
  // Saved before it is switched off, so that LeaveDialogueScene can put it back. Left on, the
  // controller could pick its own view target when its pawn changes during the scene.
  bSavedAutoManageCamera = Controller->bAutoManageActiveCameraTarget;
  Controller->bAutoManageActiveCameraTarget = false;
  World->GetTimerManager().SetTimer(TransitionTimerHandle, this, &UQD_PlayerDialogueComponent::OnDialogueSceneTransitionFinished,
                                    TransitionTime, false);
}

void UQD_PlayerDialogueComponent::OnDialogueSceneTransitionFinished() { SetDialogueWidgetEnabled(true); }

// Called on the server for a remote player, it only sends itself; on the player's machine the
// controller is local and the body runs. The other Client_ functions split the same way.
void UQD_PlayerDialogueComponent::Client_EnterDialogueScene(AQD_DialogueScene* InDialogueScene, bool InIsParticipant) {
  if (const APlayerController* Controller = OwningController.Get(); Controller && !Controller->IsLocalController()) {
    QD_RPC(Client_EnterDialogueScene, InDialogueScene, InIsParticipant);
    return;
  }
  if (!IsValid(InDialogueScene)) {
    UE_LOG(LogPlayerDialogue, Error, "Invalid dialogue scene in: %s",
           "UQD_PlayerDialogueComponent::Client_EnterDialogueScene_Implementation");
    return;
  }
  // The scene may have ended while the call was on its way.
  if (!InDialogueScene->HasEnded()) EnterDialogueScene(InDialogueScene, InIsParticipant);
}

// Does nothing unless ExpectedScene is still current, so a late leave for an earlier scene cannot
// end a newer one.
void UQD_PlayerDialogueComponent::LeaveDialogueScene(AQD_DialogueScene* ExpectedScene) {
  if (!IsCurrentScene(ExpectedScene)) return;
  // Only the unbinding needs a valid scene. The steps after it also run for one being destroyed,
  // so the player still gets pawn and camera back.
  if (IsValid(ExpectedScene)) {
    ExpectedScene->OnDialogueFinished.RemoveDynamic(this, &UQD_PlayerDialogueComponent::OnDialogueFinished);
    ExpectedScene->OnDialogueInterrupted.RemoveDynamic(this, &UQD_PlayerDialogueComponent::OnDialogueFinished);
    ExpectedScene->OnDialogueNodeAdvanced.RemoveDynamic(this, &UQD_PlayerDialogueComponent::OnDialogueNodeAdvanced);
    ExpectedScene->OnDialogueLineStartedDelegate.RemoveDynamic(this, &UQD_PlayerDialogueComponent::OnDialogueLineStarted);
  }
  // Cleared before Possess below, so OnControllerPawnChanged records pawns again from that call
  // on.
  DialogueScene = nullptr;
  bIsParticipant = false;
  // Leaving during the blend would otherwise still bring up the widget when the timer fires.
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(TransitionTimerHandle);
  SetDialogueWidgetEnabled(false);
  APlayerController* Controller = OwningController.Get();
  if (!Controller) return;
  if (Controller->HasAuthority()) {
    if (APawn* Pawn = LastPossessedPawn.Get()) Controller->Possess(Pawn);
  }
  if (Controller->IsLocalController()) {
    // Comes after Possess, so on a machine with authority the controller takes the pawn back while
    // its own camera management is still off.
    Controller->bAutoManageActiveCameraTarget = bSavedAutoManageCamera;
    if (auto* Character = Cast<AQD_CharacterBase>(LastPossessedPawn.Get())) Character->ResetCamera(false);
  }
}

// A player local to the server needs no call, as LeaveDialogueScene has already reset the camera
// and widget on this machine.
void UQD_PlayerDialogueComponent::LeaveAndNotify(AQD_DialogueScene* Scene) {
  LeaveDialogueScene(Scene);
  if (const APlayerController* Controller = OwningController.Get(); Controller && !Controller->IsLocalController()) {
    Client_LeaveDialogueScene(Scene);
  }
}

void UQD_PlayerDialogueComponent::Client_LeaveDialogueScene(AQD_DialogueScene* ExpectedScene) {
  if (const APlayerController* Controller = OwningController.Get(); Controller && !Controller->IsLocalController()) {
    QD_RPC(Client_LeaveDialogueScene, ExpectedScene);
    return;
  }
  LeaveDialogueScene(ExpectedScene);
}

// Removes the existing widget and builds a new one when enabling, so calling it twice never leaves
// two on screen. The flag records the request even when no widget can be created.
void UQD_PlayerDialogueComponent::SetDialogueWidgetEnabled(bool NewEnabled) {
  bDialogueWidgetEnabled = NewEnabled;
  if (UQD_DialogueWidget* Existing = DialogueWidget.Get()) Existing->RemoveFromParent();
  DialogueWidget = nullptr;
  UClass* WidgetClass = DialogueWidgetClass.Get();
  if (!NewEnabled || !WidgetClass || !WidgetClass->IsChildOf(UQD_DialogueWidget::StaticClass())) return;
  auto* Widget = CreateWidget<UQD_DialogueWidget>(OwningController.Get(), WidgetClass);
  if (!Widget) return;
  DialogueWidget = Widget;
  Widget->AddToViewport(0);
  Widget->SetVisibility(ESlateVisibility::Visible);
  // Set before the first line is passed on, so the widget can already reach the component while
  // handling it.
  Widget->OwningDialogueComponent = this;
  // Lines that started during the blend found no widget to update, so the new one is given the
  // current line at once.
  if (AQD_DialogueScene* Scene = DialogueScene.Get()) Widget->UpdateDialogueLine(Scene->GetCurrentDialogueLine());
}

// Spectators are turned away here before anything is sent. A client passes the choice on with the
// scene and revision it saw; with authority the choice goes straight to the scene.
void UQD_PlayerDialogueComponent::AdvanceDialogue(int32 Choice, int64 ExpectedRevision) {
  AQD_DialogueScene* Scene = DialogueScene.Get();
  APlayerController* Controller = OwningController.Get();
  if (!bIsParticipant || !IsValid(Scene) || !Controller) return;
  if (!Controller->HasAuthority()) {
    Server_AdvanceDialogue(Scene, Choice, ExpectedRevision);
    return;
  }
  // A refused choice changes nothing in the scene, so the player's widget is brought back to the
  // line that is current.
  if (!Scene->RegisterChoice(Choice, ExpectedRevision, false)) Client_RefreshDialogue(Scene);
}

void UQD_PlayerDialogueComponent::Server_AdvanceDialogue(AQD_DialogueScene* ExpectedScene, int32 Choice, int64 ExpectedRevision) {
  QD_RPC(Server_AdvanceDialogue, ExpectedScene, Choice, ExpectedRevision);
  // Only the scene this player is in, and only as a participant: a spectator or a stale
  // request never moves a dialogue.
  if (!IsCurrentScene(ExpectedScene) || !IsValid(ExpectedScene) || !bIsParticipant || !OwningController) return;
  if (!ExpectedScene->RegisterChoice(Choice, ExpectedRevision, false)) Client_RefreshDialogue(ExpectedScene);
}

void UQD_PlayerDialogueComponent::Client_RefreshDialogue(AQD_DialogueScene* ExpectedScene) {
  if (const APlayerController* Controller = OwningController.Get(); Controller && !Controller->IsLocalController()) {
    QD_RPC(Client_RefreshDialogue, ExpectedScene);
    return;
  }
  // The player may have left or changed scenes since the server sent this.
  if (!IsCurrentScene(ExpectedScene) || !IsValid(ExpectedScene)) return;
  if (UQD_DialogueWidget* Widget = DialogueWidget.Get()) Widget->UpdateDialogueLine(ExpectedScene->GetCurrentDialogueLine());
}

void UQD_PlayerDialogueComponent::InterruptDialogue() {
  AQD_DialogueScene* Scene = DialogueScene.Get();
  APlayerController* Controller = OwningController.Get();
  if (!IsValid(Scene) || !Controller) return;
  if (!Controller->HasAuthority()) {
    Server_InterruptDialogue(Scene);
    return;
  }
  // A participant aborts the dialogue itself, and leaving then follows from the scene's
  // interrupted event. A spectator just leaves, and the dialogue goes on for the others.
  if (bIsParticipant) {
    Scene->AbortDialogue();
  } else {
    LeaveAndNotify(Scene);
  }
}

void UQD_PlayerDialogueComponent::Server_InterruptDialogue(AQD_DialogueScene* ExpectedScene) {
  QD_RPC(Server_InterruptDialogue, ExpectedScene);
  // The scene named by the client must still be this player's current one, so a request that
  // arrives late cannot abort the next scene.
  if (!IsCurrentScene(ExpectedScene) || !IsValid(ExpectedScene) || !OwningController) return;
  if (bIsParticipant) {
    ExpectedScene->AbortDialogue();
  } else {
    LeaveAndNotify(ExpectedScene);
  }
}

// Only the copy with authority acts on the end of a scene. A client ignores the event and waits
// for Client_LeaveDialogueScene, so the server decides when the pawn comes back.
void UQD_PlayerDialogueComponent::OnDialogueFinished(AQD_DialogueInstance* DialogueInstance) {
  auto* Scene = Cast<AQD_DialogueScene>(DialogueInstance);
  const APlayerController* Controller = OwningController.Get();
  if (!IsCurrentScene(Scene) || !Controller || !Controller->HasAuthority()) return;
  LeaveAndNotify(Scene);
}

void UQD_PlayerDialogueComponent::OnDialogueNodeAdvanced(AQD_DialogueInstance* DialogueInstance) {
  auto* Scene = Cast<AQD_DialogueScene>(DialogueInstance);
  if (!IsCurrentScene(Scene)) return;
  if (UQD_DialogueWidget* Widget = DialogueWidget.Get()) Widget->UpdateDialogueLine(Scene->GetCurrentDialogueLine());
}

void UQD_PlayerDialogueComponent::OnDialogueLineStarted(AQD_DialogueInstance* DialogueInstance, const FQD_DialogueLineContext& LineContext) {
  if (!IsCurrentScene(Cast<AQD_DialogueScene>(DialogueInstance))) return;
  // Shows the line the event carries instead of asking the scene for its current one.
  if (UQD_DialogueWidget* Widget = DialogueWidget.Get()) Widget->UpdateDialogueLine(LineContext);
}
