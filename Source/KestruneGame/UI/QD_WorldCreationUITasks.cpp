/*
 * Runs the world-creation steps that wait on a player's pawn or on a pushed widget. Each task
 * either finishes at once, when there is nobody to show to, or binds to a delegate and finishes
 * from its handler. Every path that ends a wait has to reach Finish. The customization and intro
 * tasks share one test for a player not initialised yet, while the plain video task plays for any
 * first local player.
 */
#include "KestruneGame/UI/QD_WorldCreationUITasks.h"

#include "Framework/PlayerController.h"
#include "KestruneGame/Character/Customization/QD_CustomizationScreenComponent.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/FunctionLibraries/QD_SaveFunctionLibrary.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Object/Reflection.h"
#include "UI/AsyncAction_PushContentToLayerForPlayer.h"
#include "UI/PrimaryGameLayout.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_VideoData, KestruneGame) {
  QD_PROPERTY(R, VideoFile, CPF_Edit);
  QD_PROPERTY(R, Subtitles, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_VideoPlayerWidget, KestruneGame) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, OnVideoPlaybackFinished, Callable);
  QD_FUNCTION(R, OnVideoPlaybackCanceled, Callable);
}
QD_IMPLEMENT_CLASS(UQD_StartCustomization_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_PlayFullScreenVideo_Task, KestruneGame) {
  QD_PROPERTY(R, VideoData, CPF_Edit);
  QD_PROPERTY(R, VideoPlayerWidgetClass, CPF_Edit);
  QD_PROPERTY(R, VideoPlayerWidget, CPF_Transient);
  QD_PROPERTY(R, PushAction, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UQD_PlayIntroVideo_Task, KestruneGame) {}

namespace {
// The first local player's controller when it is alive and its player not initialised yet.
APlayerController* UninitialisedLocalController(const UWorld* World) {
  if (!World || World->GetNetMode() == NM_DedicatedServer) return nullptr;
  APlayerController* Controller = QD_WorldStartup::GetFirstLocalPlayerController(World);
  if (!IsValid(Controller) || Controller->IsActorBeingDestroyed()) return nullptr;
  // An already initialised player gives null, which callers treat the same as no player at all.
  return UQD_SaveFunctionLibrary::IsLocalPlayerInitialized(Controller) ? nullptr : Controller;
}
}  // namespace

UQD_StartCustomization_Task::UQD_StartCustomization_Task() { OptionalTaskName = FName("Start Customization"); }

void UQD_StartCustomization_Task::OnStartTask() {
  APlayerController* Controller = UninitialisedLocalController(GetWorld());
  if (!Controller) {
    Finish();
    return;
  }
  BoundController = Controller;
  // Bound first and then called by hand with the current pawn: a character possessed earlier is
  // handled right away, while a null or other pawn returns early and leaves the binding waiting.
  Controller->OnPossessedPawnChanged.AddUObject(this, &UQD_StartCustomization_Task::OnPossessedPawnChanged);
  OnPossessedPawnChanged(nullptr, Controller->GetPawn());
}

void UQD_StartCustomization_Task::OnPossessedPawnChanged(APawn* OldPawn, APawn* NewPawn) {
  auto* Character = Cast<AQD_CharacterBase>(NewPawn);
  // Pawns that are not the game's character are ignored, and a late possession change after the
  // task has finished does nothing.
  if (!IsValid(Character) || IsFinished()) return;
  // Hidden while the player shapes it.
  Character->Server_SetCharacterHiddenInGame(true);
  auto* Controller = Cast<APlayerController>(Character->GetController());
  if (Controller) {
    Controller->OnPossessedPawnChanged.RemoveAll(this);
    if (auto* Screen = Controller->FindComponentByClass<UQD_CustomizationScreenComponent>()) {
      Screen->OpenCustomizationScreenForPlayer();
    }
    // Marked even when the controller has no customization screen component, so the player is not
    // picked again by UninitialisedLocalController.
    UQD_SaveFunctionLibrary::MarkLocalPlayerInitialized(Controller);
  } else if (APlayerController* Bound = BoundController.Get()) {
    // The character has no player controller here, so the binding is removed through the
    // controller remembered at the start.
    Bound->OnPossessedPawnChanged.RemoveAll(this);
  }
  BoundController.Reset();
  Finish();
}

UQD_PlayFullScreenVideo_Task::UQD_PlayFullScreenVideo_Task() { OptionalTaskName = FName("Play Full Screen Video"); }

void UQD_PlayFullScreenVideo_Task::OnStartTask() { PlayForFirstLocalPlayer(); }

void UQD_PlayFullScreenVideo_Task::PlayForFirstLocalPlayer() {
  const UWorld* World = GetWorld();
  APlayerController* Controller =
      World && World->GetNetMode() != NM_DedicatedServer ? QD_WorldStartup::GetFirstLocalPlayerController(World) : nullptr;
  // IsNull asks whether a video is set at all, not whether it is loaded; loading waits until the
  // widget is there.
  if (VideoData.IsNull() || !Controller) {
    Finish();
    return;
  }
  // The widget class is handed over as a soft path, so it need not be loaded at this point.
  PushAction = UAsyncAction_PushContentToLayerForPlayer::PushContentToLayerForPlayer(
      Controller, TSoftClassPtr<UCommonActivatableWidget>(VideoPlayerWidgetClass.ToSoftObjectPath()),
      QD::UI::GetLayerModalTag(), true);
  if (!PushAction) {
    Finish();
    return;
  }
  // Bound before Activate, so a push that completes during the call is not missed.
  PushAction->AfterPush.AddUObject(this, &UQD_PlayFullScreenVideo_Task::OnVideoPlayerWidgetPushed);
  PushAction->Activate();
}

void UQD_PlayFullScreenVideo_Task::OnVideoPlayerWidgetPushed(UCommonActivatableWidget* Widget) {
  if (!IsValid(Widget)) {
    VideoPlayerWidget = nullptr;
    Finish();
    return;
  }
  PushedWidget = Widget;
  // Bound before the playback starts, so a video that ends or is cancelled immediately still
  // finishes the task.
  Widget->OnDeactivated().AddUObject(this, &UQD_PlayFullScreenVideo_Task::OnVideoWidgetDeactivated);
  auto* Player = Cast<UQD_VideoPlayerWidget>(Widget);
  if (!Player) {
    VideoPlayerWidget = nullptr;
    // A widget of another class cannot play the data. Unbinding first keeps its later deactivation
    // from reaching a task that has already finished.
    Widget->OnDeactivated().RemoveAll(this);
    Finish();
    return;
  }
  VideoPlayerWidget = Player;
  Player->BP_PlayVideoFromData(VideoData.LoadSynchronous());
}

void UQD_PlayFullScreenVideo_Task::OnVideoWidgetDeactivated() {
  // Unbound before Finish, so a widget that is activated and closed again does not end the task
  // twice.
  if (UCommonActivatableWidget* Widget = PushedWidget.Get()) Widget->OnDeactivated().RemoveAll(this);
  PushedWidget.Reset();
  VideoPlayerWidget = nullptr;
  Finish();
}

UQD_PlayIntroVideo_Task::UQD_PlayIntroVideo_Task() { OptionalTaskName = FName("Play Intro Video"); }

void UQD_PlayIntroVideo_Task::OnStartTask() {
  if (UninitialisedLocalController(GetWorld())) {
    // The controller found here is only a test; the call looks it up again and finishes by itself
    // if no video is set.
    PlayForFirstLocalPlayer();
  } else {
    Finish();
  }
}
