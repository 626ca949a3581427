/*
 * Runs the front end as a queue of four steps: clean up after an earlier session, get a user, join
 * a requested session, show the main screen. A step holds the flow until it calls ContinueFlow or
 * CancelFlow on its node, at once or later from a callback. Nodes that wait on a subsystem event
 * are kept in PendingPressStartStep and PendingJoinStep; those that wait on a screen or a retry
 * are captured by the lambda. Meanwhile the component answers the loading screen manager through
 * bShowLoadingScreen, and EndPlay undoes the registrations.
 */
#include "KestruneGame/UI/KestruneFrontendStateComponent.h"

#include "Framework/ControlFlowStatics.h"
#include "Framework/GameModeBase.h"
#include "Object/Reflection.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/CommonUserSubsystem.h"
#include "Online/CommonUserTypes.h"
#include "UI/CommonGameInstance.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneFrontendStateComponent, KestruneGame) {
  R.Config("Engine");
  R.Interface<ULoadingProcessInterface>();
  QD_PROPERTY(R, PressStartScreenClass, CPF_Edit);
  QD_PROPERTY(R, MainScreenClass, CPF_Edit);
  QD_FUNCTION(R, OnUserInitialized, FUNC_Native,
             {"UserInfo", "bSuccess", "Error", "RequestedPrivilege", "OnlineContext"});
  QD_FUNCTION(R, HandleJoinSessionComplete, FUNC_Native, {"Result"});
}

namespace {
const FString FrontendFlowName = "FrontendFlow";
}

void UKestruneFrontendStateComponent::BeginPlay() {
  Super::BeginPlay();
  // A flow already registered under this name is emptied and used again, so the steps below are
  // not queued a second time behind old ones.
  std::shared_ptr<FControlFlow> Flow = FControlFlowStatics::Find(this, FrontendFlowName);
  if (Flow) {
    Flow->Reset();
  } else {
    Flow = FControlFlowStatics::Create(this, FrontendFlowName);
  }
  if (!Flow) return;
  TWeakObjectPtr<UKestruneFrontendStateComponent> WeakThis(this);
  // Wraps a member function so that the flow holds the component weakly; once the component is
  // gone a step does nothing.
  auto Bind = [WeakThis](void (UKestruneFrontendStateComponent::*Step)(FControlFlowNodeRef)) {
    return [WeakThis, Step](FControlFlowNodeRef Node) {
      if (UKestruneFrontendStateComponent* Self = WeakThis.Get()) (Self->*Step)(Node);
    };
  };
  // The order matters: the user state is reset before anyone logs in, a user is sought before a
  // join, and the join comes before the main screen because a successful one cancels what is left.
  Flow->QueueStep("Wait For User Initialization", Bind(&UKestruneFrontendStateComponent::FlowStep_WaitForUserInitialization));
  Flow->QueueStep("Try Show Press Start Screen", Bind(&UKestruneFrontendStateComponent::FlowStep_TryShowPressStartScreen));
  Flow->QueueStep("Try Join Requested Session", Bind(&UKestruneFrontendStateComponent::FlowStep_TryJoinRequestedSession));
  Flow->QueueStep("Try Show Main Screen", Bind(&UKestruneFrontendStateComponent::FlowStep_TryShowMainScreen));
  // Set before the component registers with the loading screen manager, since
  // ShouldShowLoadingScreen reads the current step's name from it.
  ActiveFrontendFlow = Flow;
  if (UWorld* World = GetWorld()) {
    if (auto* LoadingScreens = UGameInstance::GetSubsystem<ULoadingScreenManager>(World->GetGameInstance())) {
      LoadingScreens->RegisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface>(this));
    }
  }
  // Comes last because the first step can continue straight away and later ones may run within
  // this call.
  Flow->ExecuteFlow();
}

void UKestruneFrontendStateComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  UWorld* World = GetWorld();
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  // Stops a retry waiting for the next tick, which would otherwise run its step during teardown.
  if (World) World->GetTimerManager().ClearTimer(RetryTimer);
  if (auto* LoadingScreens = UGameInstance::GetSubsystem<ULoadingScreenManager>(GameInstance)) {
    LoadingScreens->UnregisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface>(this));
  }
  if (auto* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance)) {
    Users->OnUserInitializeComplete.RemoveAll(this);
  }
  if (auto* Sessions = UGameInstance::GetSubsystem<UCommonSessionSubsystem>(GameInstance)) {
    Sessions->OnJoinSessionCompleteEvent.RemoveAll(this);
  }
  JoinSessionCompleteHandle.Reset();
  // Dropping the nodes before the flow is reset means that a late user or join result finds no
  // step and returns.
  PendingPressStartStep = nullptr;
  PendingJoinStep = nullptr;
  if (ActiveFrontendFlow) ActiveFrontendFlow->Reset();
  ActiveFrontendFlow = nullptr;
  FControlFlowStatics::RemoveFlows(this);
  Super::EndPlay(EndPlayReason);
}

// True from the start of the flow until a screen push has finished or been cancelled. The reason
// is the current step's name, such as "Try Join Requested Session", or the general text when there
// is no flow or name.
bool UKestruneFrontendStateComponent::ShouldShowLoadingScreen(FString& OutReason) const {
  if (!bShowLoadingScreen) return false;
  OutReason = "Frontend Flow Pending...";
  if (ActiveFrontendFlow) {
    const FString StepName = ActiveFrontendFlow->GetCurrentStepDebugName();
    if (!StepName.IsEmpty()) OutReason = StepName;
  }
  return true;
}

// Runs the same step again on the next tick. The node is not continued in between, so the flow
// stays on this step, and the lambda's copy carries the node over to the next try.
void UKestruneFrontendStateComponent::RetryNextFrame(void (UKestruneFrontendStateComponent::*Step)(FControlFlowNodeRef),
                                                     FControlFlowNodeRef SubFlow) {
  UWorld* World = GetWorld();
  if (!World) return;
  TWeakObjectPtr<UKestruneFrontendStateComponent> WeakThis(this);
  // Kept so that EndPlay can clear it.
  RetryTimer = World->GetTimerManager().SetTimerForNextTick([WeakThis, Step, SubFlow]() {
    if (UKestruneFrontendStateComponent* Self = WeakThis.Get()) (Self->*Step)(SubFlow);
  });
}

void UKestruneFrontendStateComponent::FlowStep_WaitForUserInitialization(FControlFlowNodeRef SubFlow) {
  const UWorld* World = GetWorld();
  const AGameModeBase* GameMode = World ? World->GetAuthGameMode<AGameModeBase>() : nullptr;
  // The game mode exists just on the authority, so elsewhere this is false and the users are left
  // alone. The option has to be in the map's options string, as in "?closed".
  const bool bWasClosed = GameMode && UGameplayStatics::HasOption(GameMode->OptionsString, "closed");
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  // Users first: a closed session leaves them as they were when it started.
  if (auto* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(GameInstance); Users && bWasClosed) {
    Users->ResetUserState();
  }
  // Runs whether or not the session was closed, so the later join step starts without an old
  // session.
  if (auto* Sessions = UGameInstance::GetSubsystem<UCommonSessionSubsystem>(GameInstance)) Sessions->CleanUpSessions();
  SubFlow->ContinueFlow();
}

void UKestruneFrontendStateComponent::FlowStep_TryShowPressStartScreen(FControlFlowNodeRef SubFlow) {
  UWorld* World = GetWorld();
  auto* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(World ? World->GetGameInstance() : nullptr);
  // Without the user service there is nobody to log in; the flow goes on.
  if (!Users) {
    SubFlow->ContinueFlow();
    return;
  }
  // A first player who is already logged in, online or just locally, is not asked again, for
  // example on coming back from a game.
  if (const UCommonUserInfo* User = Users->GetUserInfoForLocalPlayerIndex(0);
      User && (User->InitializationState == ECommonUserInitializationState::LoggedInOnline ||
               User->InitializationState == ECommonUserInitializationState::LoggedInLocalOnly)) {
    SubFlow->ContinueFlow();
    return;
  }
  if (Users->ShouldWaitForStartInput()) {
    UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(this);
    // The layout may not be there yet this early; the step tries again each tick until it is.
    if (!Layout) {
      RetryNextFrame(&UKestruneFrontendStateComponent::FlowStep_TryShowPressStartScreen, SubFlow);
      return;
    }
    TWeakObjectPtr<UKestruneFrontendStateComponent> WeakThis(this);
    Layout->PushWidgetToLayerStackAsync(
        QD::UI::GetLayerMenuTag(), true, PressStartScreenClass,
        [WeakThis, SubFlow](EAsyncWidgetLayerState State, UCommonActivatableWidget* Screen) {
          UKestruneFrontendStateComponent* Self = WeakThis.Get();
          if (!Self) return;
          // A cancelled push shows no screen to dismiss, so the flow has to go on here or it would
          // wait for good.
          if (State == EAsyncWidgetLayerState::Canceled) {
            Self->bShowLoadingScreen = false;
            SubFlow->ContinueFlow();
          } else if (State == EAsyncWidgetLayerState::AfterPush) {
            // The press-start screen is up now, and a loading screen over it would hide the
            // prompt.
            Self->bShowLoadingScreen = false;
            // The weak binding ends with the component, so a screen dismissed later does not
            // continue an old flow.
            if (IsValid(Screen)) {
              // The player dismissing the press-start screen moves the flow on.
              Screen->OnDeactivated().AddWeakLambda(Self, [SubFlow]() { SubFlow->ContinueFlow(); });
            } else {
              SubFlow->ContinueFlow();
            }
          }
        });
    return;
  }
  // The node and the handler are in place before the call below, because the login may complete
  // inside it.
  PendingPressStartStep = SubFlow;
  Users->OnUserInitializeComplete.AddUniqueDynamic(this, &UKestruneFrontendStateComponent::OnUserInitialized);
  Users->TryToInitializeForLocalPlay(0, INDEX_NONE, false);
}

void UKestruneFrontendStateComponent::OnUserInitialized(const UCommonUserInfo* UserInfo, bool bSuccess, FText Error,
                                                        ECommonUserPrivilege RequestedPrivilege,
                                                        ECommonUserOnlineContext OnlineContext) {
  // A copy, because the member is cleared before the flow goes on. Without a waiting step the
  // event is not for this flow and is ignored.
  FControlFlowNodeRef Step = PendingPressStartStep;
  UWorld* World = GetWorld();
  auto* Users = UGameInstance::GetSubsystem<UCommonUserSubsystem>(World ? World->GetGameInstance() : nullptr);
  if (!Step || !Users) return;
  Users->OnUserInitializeComplete.RemoveDynamic(this, &UKestruneFrontendStateComponent::OnUserInitialized);
  // Cleared before ContinueFlow, which can run the next steps before it returns.
  PendingPressStartStep = nullptr;
  // A failed login goes on as well: the main menu offers play without one.
  Step->ContinueFlow();
}

void UKestruneFrontendStateComponent::FlowStep_TryJoinRequestedSession(FControlFlowNodeRef SubFlow) {
  UWorld* World = GetWorld();
  auto* GameInstance = Cast<UCommonGameInstance>(World ? World->GetGameInstance() : nullptr);
  auto* Sessions = UGameInstance::GetSubsystem<UCommonSessionSubsystem>(GameInstance);
  // Each condition has to hold, or the step is passed over and the flow moves on to the main
  // screen.
  if (GameInstance && GameInstance->GetRequestedSession() && GameInstance->CanJoinRequestedSession() && Sessions) {
    // Stored and subscribed before the join starts, so a result that comes back at once still
    // finds its step.
    PendingJoinStep = SubFlow;
    Sessions->OnJoinSessionCompleteEvent.AddUniqueDynamic(this, &UKestruneFrontendStateComponent::HandleJoinSessionComplete);
    JoinSessionCompleteHandle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
    GameInstance->JoinRequestedSession();
    return;
  }
  SubFlow->ContinueFlow();
}

void UKestruneFrontendStateComponent::HandleJoinSessionComplete(const FOnlineResultInformation& Result) {
  UWorld* World = GetWorld();
  if (auto* Sessions = UGameInstance::GetSubsystem<UCommonSessionSubsystem>(World ? World->GetGameInstance() : nullptr)) {
    Sessions->OnJoinSessionCompleteEvent.RemoveAll(this);
  }
  JoinSessionCompleteHandle.Reset();
  // Taken out of the member before the flow moves, so a second result finds nothing to continue
  // and returns below.
  FControlFlowNodeRef Step = std::move(PendingJoinStep);
  PendingJoinStep = nullptr;
  if (!Step) return;
  // Joined: the travel takes the player away, so the main screen is not shown.
  if (Result.bWasSuccessful) {
    Step->CancelFlow();
  } else {
    Step->ContinueFlow();
  }
}

void UKestruneFrontendStateComponent::FlowStep_TryShowMainScreen(FControlFlowNodeRef SubFlow) {
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(this);
  // As with the press-start step, a missing layout means another try on the next tick.
  if (!Layout) {
    RetryNextFrame(&UKestruneFrontendStateComponent::FlowStep_TryShowMainScreen, SubFlow);
    return;
  }
  TWeakObjectPtr<UKestruneFrontendStateComponent> WeakThis(this);
  Layout->PushWidgetToLayerStackAsync(QD::UI::GetLayerMenuTag(), true, MainScreenClass,
                                      [WeakThis, SubFlow](EAsyncWidgetLayerState State, UCommonActivatableWidget*) {
                                        UKestruneFrontendStateComponent* Self = WeakThis.Get();
                                        // Initialize comes before the screen is up and is passed
                                        // over. Other states end the step, a cancelled push among
                                        // them, so the loading screen does not stay up when the
                                        // main screen fails to appear.
                                        if (!Self || State == EAsyncWidgetLayerState::Initialize) return;
                                        Self->bShowLoadingScreen = false;
                                        if (SubFlow) SubFlow->ContinueFlow();
                                      });
}
