#pragma once
// UQD_PlayerDialogueComponent: a player's side of a dialogue scene. Entering a scene takes the
// pawn out of the player's control on the server; on the player's machine the camera blends to
// the scene's camera and, once the blend is over, the dialogue widget shows. The component
// forwards the player's choices and interruptions to the server, keeps the widget in step with
// the dialogue and gives everything back when the scene ends. Server calls act only on the
// scene this player is in, and choices only for a participant.

#include <memory>

#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "UI/CommonActivatableWidget.h"
#include "World/ActorComponent.h"
#include "World/TimerManager.h"
#include "Framework/DeveloperSettings.h"
#include "KestruneGame/Dialogue/QD_DialogueInstance.h"

class AQD_DialogueScene;
class APawn;
class APlayerController;
class UQD_PlayerDialogueComponent;
struct FStreamableHandle;

// The widget a player sees during a dialogue scene; scripts lay it out.
class UQD_DialogueWidget : public UCommonActivatableWidget {
  QD_CLASS(UQD_DialogueWidget, UCommonActivatableWidget)

  virtual void UpdateDialogueLine(const FQD_DialogueLineContext& NewLine) {}
  // Declared for scripts; nothing native raises them.
  virtual void UpdateDialogueText(const FText& NewText) {}
  virtual void UpdateSpeakerName(const FText& NewName) {}

  TObjectPtr<UQD_PlayerDialogueComponent> OwningDialogueComponent;
};

struct FQD_DialogueSceneTransitionParams {
  QD_STRUCT(FQD_DialogueSceneTransitionParams)
  float TransitionDuration = 0.f;
};

// In the "Game" configuration.
class UQD_DialogueSettings : public UDeveloperSettings {
  QD_CLASS(UQD_DialogueSettings, UDeveloperSettings)
  TSoftClassPtr<UQD_DialogueWidget> DialogueWidget;
};

class UQD_PlayerDialogueComponent : public UActorComponent {
  QD_CLASS(UQD_PlayerDialogueComponent, UActorComponent)

  UQD_PlayerDialogueComponent();
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  static constexpr float TransitionTime = 1.5f;

  // Records the controller and its current pawn and follows the controller's pawn changes.
  void BindToController(APlayerController* InController);

  void EnterDialogueScene(AQD_DialogueScene* InDialogueScene, bool InIsParticipant);
  void AdvanceDialogue(int32 Choice, int64 ExpectedRevision);
  void InterruptDialogue();
  bool IsDialogueParticipant() const { return bIsParticipant; }
  void SetDialogueWidgetEnabled(bool NewEnabled);

  void Client_EnterDialogueScene(AQD_DialogueScene* InDialogueScene, bool InIsParticipant);
  void Client_LeaveDialogueScene(AQD_DialogueScene* ExpectedScene);
  void Client_RefreshDialogue(AQD_DialogueScene* ExpectedScene);
  void Server_AdvanceDialogue(AQD_DialogueScene* ExpectedScene, int32 Choice, int64 ExpectedRevision);
  void Server_InterruptDialogue(AQD_DialogueScene* ExpectedScene);

  APlayerController* GetBoundController() const { return OwningController.Get(); }
  APawn* GetBoundPawn() const { return LastPossessedPawn.Get(); }
  AQD_DialogueScene* GetDialogueScene() const;
  UQD_DialogueWidget* GetDialogueWidget() const { return DialogueWidget.Get(); }
  bool IsDialogueWidgetEnabled() const { return bDialogueWidgetEnabled; }

  TObjectPtr<AQD_DialogueScene> DialogueScene;
  TObjectPtr<APlayerController> OwningController;
  TWeakObjectPtr<APawn> LastPossessedPawn;
  TSubclassOf<UQD_DialogueWidget> DialogueWidgetClass;
  TObjectPtr<UQD_DialogueWidget> DialogueWidget;
  FTimerHandle TransitionTimerHandle;
  bool bDialogueWidgetEnabled = false;
  bool bIsParticipant = false;
  bool bSavedAutoManageCamera = true;

 private:
  void OnControllerPawnChanged(APawn* OldPawn, APawn* NewPawn);
  void OnDialogueFinished(AQD_DialogueInstance* DialogueInstance);
  void OnDialogueNodeAdvanced(AQD_DialogueInstance* DialogueInstance);
  void OnDialogueLineStarted(AQD_DialogueInstance* DialogueInstance, const FQD_DialogueLineContext& LineContext);
  void OnDialogueSceneTransitionFinished();
  void OnDialogueWidgetClassLoaded();

  // Steps 1 to 4 of entering: the scene becomes current and its events reach this component.
  bool EnterSceneState(AQD_DialogueScene* InDialogueScene, bool InIsParticipant);
  void BeginLocalTransition();
  void LeaveDialogueScene(AQD_DialogueScene* ExpectedScene);
  // On the server: leave and tell the owning client.
  void LeaveAndNotify(AQD_DialogueScene* Scene);
  void Unbind();
  bool IsCurrentScene(const AQD_DialogueScene* Scene) const;

  FDelegateHandle PawnChangedHandle;
  std::shared_ptr<FStreamableHandle> WidgetClassHandle;
  TSoftClassPtr<UQD_DialogueWidget> PendingWidgetClass;
};
