/*
 * Carries a UI input configuration over to the viewport client and the owning player controller,
 * and can bring one back after the application or viewport lost the focus. A restore request
 * stores a fallback, clears the active configuration and starts a ticker that waits for focus. The
 * ticker then reactivates the current root or applies the fallback. DesiredInputConfig doubles as
 * the mark of a running recovery: SetActiveUIInputConfig ends the recovery on entry, so a
 * configuration from another source also closes it.
 */
#include "KestruneGame/UI/Input/KestruneUIActionRouter.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/UI/QD_DragDropSubsystem.h"
#include "Object/Reflection.h"
#include "UI/GameViewportClient.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/UIApplication.h"
#include "World/Ticker.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/TimerManager.h"
#include "World/World.h"


QD_IMPLEMENT_CLASS(UKestruneUIActionRouter, KestruneGame) {}

void UKestruneUIActionRouter::SetActiveUIInputConfig(const FUIInputConfig& NewConfig, bool bForceRefresh) {
  // Clearing DesiredInputConfig here is how TickRecovery learns that a configuration arrived: it
  // tests the value again after reactivating the root.
  if (DesiredInputConfig) EndRecovery();
  ULocalPlayer* Player = GetLocalPlayer();
  APlayerController* Controller = GetOwningPlayerController();
  UGameViewportClient* ViewportClient = UGameViewportClient::FindForGameInstance(Player ? Player->GetGameInstance() : nullptr);
  if (!ViewportClient || !Controller) {
    // The arguments answer "is it missing?", so an object that exists logs "false".
    UE_LOG(LogKestruneUIActionRouter, Error, "Missing GameViewportClient (%s) or PC (%s)", ViewportClient ? "false" : "true",
           Controller ? "false" : "true");
    return;
  }
  UGameViewportSubsystem* ViewportWidget = ViewportClient->GetGameViewportWidget();
  if (!ViewportWidget) {
    UE_LOG(LogKestruneUIActionRouter, Error, "Failed to commit change! ViewportWidget is null.");
    return;
  }

  // Both are read before SetActiveInputConfigInternal replaces the configuration they describe.
  const std::optional<FUIInputConfig> Previous = GetActiveInputConfig();
  const ECommonInputMode PreviousMode = GetActiveInputMode();
  if (NewConfig.InputMode == ECommonInputMode::Menu && PreviousMode != ECommonInputMode::Menu) {
    // Keys held into a menu would stay pressed for the game: let go of them once the menu is up.
    if (UWorld* World = Controller->GetWorld()) {
      // The controller can be destroyed before the next tick, so the timer holds it weakly.
      TWeakObjectPtr<APlayerController> WeakController(Controller);
      World->GetTimerManager().SetTimerForNextTick([WeakController]() {
        if (APlayerController* PC = WeakController.Get()) PC->FlushPressedKeys();
      });
    }
  }
  UE_LOG(LogKestruneUIActionRouter, Verbose, "UIInputConfig being changed. bForceRefresh: %s", bForceRefresh ? "true" : "false");
  UE_LOG(LogKestruneUIActionRouter, Verbose, "\tInputMode: Previous (%s), New (%s), IgnoreLook=%s IgnoreMove=%s",
         Previous ? LexToString(Previous->InputMode) : "None", LexToString(NewConfig.InputMode),
         NewConfig.bIgnoreLookInput ? "true" : "false", NewConfig.bIgnoreMoveInput ? "true" : "false");
  SetActiveInputConfigInternal(NewConfig);
  NoteConfigApplied();

  // Read before the flag is overwritten: only a change from hidden to shown centres the cursor, so
  // a cursor already in use does not jump.
  const bool bWasShowing = Controller->bShowMouseCursor;
  const bool bShowCursor = NewConfig.MouseVisibilityMode == EQD_MouseVisibilityMode::Show || ShouldAlwaysShowCursor();
  Controller->bShowMouseCursor = bShowCursor;
  if (!bWasShowing && bShowCursor) {
    const FIntPoint Size = ViewportWidget->GetViewportSize();
    // Screen coordinates: a 1920x1080 viewport in a window at (100, 50) gives (960 + 100, 540 +
    // 50) = (1060, 590).
    ViewportClient->LastCursorMove =
        FVector2D(Size.X / 2.0 + ViewportClient->WindowScreenPosition.X, Size.Y / 2.0 + ViewportClient->WindowScreenPosition.Y);
    UE_LOG(LogKestruneUIActionRouter, Verbose, "Moving the cursor to the viewport center.");
  }

  ViewportClient->MouseCaptureMode = NewConfig.MouseCaptureMode;
  ViewportClient->bHideCursorDuringCapture = NewConfig.bHideCursorDuringViewportCapture && !ShouldAlwaysShowCursor();
  // The lock follows the cursor, whatever the configuration's own lock mode says.
  ViewportClient->MouseLockMode = bShowCursor ? EMouseLockMode::DoNotLock : EMouseLockMode::LockAlways;

  // Built afresh, so nothing from an earlier pending reply carries over. Lock and release are set
  // as opposites, and so are capture and release, so a reply does not ask for both at once.
  UGameViewportClient::FPendingReply Reply;
  Reply.bFocusViewport = true;
  Reply.bReleaseMouseLock = bShowCursor;
  Reply.bLockMouseToViewport = !bShowCursor;
  // Just the two permanent modes take the capture right away; under other modes a capture still
  // held is released.
  const bool bCapture = NewConfig.MouseCaptureMode == EMouseCaptureMode::CapturePermanently ||
                        NewConfig.MouseCaptureMode == EMouseCaptureMode::CapturePermanently_IncludingInitialMouseDown;
  Reply.bCaptureMouse = bCapture;
  Reply.bReleaseMouseCapture = !bCapture;
  ViewportClient->PendingReply = Reply;

  // Starts from the controller's current mode, so fields not written below keep their values.
  FInputModeData Mode = Controller->GetInputMode();
  Mode.Kind = NewConfig.InputMode == ECommonInputMode::Menu   ? EInputModeKind::UIOnly
              : NewConfig.InputMode == ECommonInputMode::Game ? EInputModeKind::GameOnly
                                                              : EInputModeKind::GameAndUI;
  // Copied from the viewport client so that both hold the same lock and hide settings; this has to
  // follow the assignments to the client above.
  Mode.MouseLockMode = ViewportClient->MouseLockMode;
  Mode.bHideCursorDuringCapture = ViewportClient->bHideCursorDuringCapture;
  Controller->SetInputMode(Mode);
  // Both branches write, so a look or move block left by the previous configuration does not
  // outlast it.
  if (NewConfig.bIgnoreLookInput) {
    Controller->SetIgnoreLookInput(true);
  } else {
    Controller->ResetIgnoreLookInput();
  }
  if (NewConfig.bIgnoreMoveInput) {
    Controller->SetIgnoreMoveInput(true);
  } else {
    Controller->ResetIgnoreMoveInput();
  }

  if (NewConfig.InputMode == ECommonInputMode::Game) {
    if (auto* DragDrop = UWorld::GetSubsystem<UQD_DragDropSubsystem>(Controller->GetWorld())) DragDrop->CancelDragDrop();
  }
  UE_LOG(LogKestruneUIActionRouter, Verbose, "Broadcast Event: OnActiveInputModeChanged");
  // Comes last, so listeners find the viewport client and the controller already in the new state.
  OnActiveInputModeChanged.Broadcast(NewConfig.InputMode);
}

void UKestruneUIActionRouter::Deinitialize() {
  EndRecovery();
  Super::Deinitialize();
}

void UKestruneUIActionRouter::RequestRestoreDesiredInputConfig(const FUIInputConfig& Fallback) {
  if (!GetLocalPlayer() || !IsEnabled()) return;
  // A second request replaces the first: without this its handlers would be added beside the old
  // ones, whose handles would be lost.
  EndRecovery();
  DesiredInputConfig = Fallback;
  RecoveryLocalPlayer = GetLocalPlayer();
  ClearActiveInputConfig();
  TWeakObjectPtr<UKestruneUIActionRouter> WeakThis(this);
  FUIApplication& Application = FUIApplication::Get();
  // Either notification may come first, or both may come: StartRecoveryTick does nothing while a
  // ticker is already running.
  ActivationHandleA = Application.OnFocusRestored.AddLambda([WeakThis]() {
    if (UKestruneUIActionRouter* Self = WeakThis.Get()) Self->StartRecoveryTick();
  });
  ActivationHandleB = Application.OnApplicationActivationStateChanged.AddLambda([WeakThis](bool bActive) {
    if (UKestruneUIActionRouter* Self = WeakThis.Get(); Self && bActive) Self->StartRecoveryTick();
  });
  // The application may already be active and focused, in which case no notification would follow
  // to start the ticker.
  StartRecoveryTick();
}

// Not a plain query: a failed check also ends the recovery. It fails when the router now belongs
// to another local player than at the request, or is disabled.
bool UKestruneUIActionRouter::IsRecoveryValid() {
  const bool bValid = DesiredInputConfig && RecoveryLocalPlayer.IsValid() && RecoveryLocalPlayer.Get() == GetLocalPlayer() &&
                      IsEnabled();
  if (!bValid) EndRecovery();
  return bValid;
}

void UKestruneUIActionRouter::StartRecoveryTick() {
  if (!IsRecoveryValid() || RecoveryTickerHandle.IsValid()) return;
  // The zero delay runs TickRecovery on each pass of the core ticker for as long as it returns
  // true.
  RecoveryTickerHandle = FTSTicker::GetCoreTicker().AddTicker(
      FTickerDelegate::CreateUObject(this, &UKestruneUIActionRouter::TickRecovery), 0.f);
}

bool UKestruneUIActionRouter::TickRecovery(float DeltaTime) {
  if (!IsRecoveryValid()) return false;
  ULocalPlayer* Player = GetLocalPlayer();
  const UGameViewportClient* ViewportClient = UGameViewportClient::FindForGameInstance(Player->GetGameInstance());
  // Returning false takes the ticker off; the handle is reset as well, because a valid one would
  // make StartRecoveryTick refuse to start the next.
  if (!FUIApplication::Get().IsActive() || !ViewportClient || !ViewportClient->bHasViewportFocus) {
    // A later notification starts the tick again.
    RecoveryTickerHandle.Reset();
    return false;
  }
  // The root may still change, so the ticker stays and looks again on its next pass.
  if (bPendingTreeChanges) return true;
  // Reset before a configuration is applied: that calls EndRecovery, which would otherwise remove
  // the ticker whose callback is running now.
  RecoveryTickerHandle.Reset();
  if (UObject* Root = GetActiveRoot()) {
    // Making the root active again applies its configuration, which ends the recovery.
    SetActiveRoot(Root, GetActiveRootConfig());
    if (DesiredInputConfig) {
      EndRecovery();
      UE_LOG(LogKestruneUIActionRouter, Warning, "Active CommonUI root did not supply an input config during console recovery.");
    }
    return false;
  }
  RefreshActiveRoot();
  if (DesiredInputConfig) {
    // A copy, because EndRecovery resets the optional that holds the value.
    const FUIInputConfig Fallback = *DesiredInputConfig;
    EndRecovery();
    SetActiveUIInputConfig(Fallback, false);
  }
  return false;
}

// Also called with no recovery pending, as from Deinitialize or at the start of a new request. It
// leaves all recovery state empty, so the next request starts from nothing.
void UKestruneUIActionRouter::EndRecovery() {
  if (RecoveryTickerHandle.IsValid()) FTSTicker::GetCoreTicker().RemoveTicker(RecoveryTickerHandle);
  RecoveryTickerHandle.Reset();
  DesiredInputConfig.reset();
  RecoveryLocalPlayer = nullptr;
  FUIApplication& Application = FUIApplication::Get();
  Application.OnFocusRestored.Remove(ActivationHandleA);
  Application.OnApplicationActivationStateChanged.Remove(ActivationHandleB);
  ActivationHandleA.Reset();
  ActivationHandleB.Reset();
}
