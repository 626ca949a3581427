#pragma once
// UKestruneFrontendStateComponent: carried by the front-end map's game state. Its flow
// "FrontendFlow" takes the player from start-up to the main menu: wait for the local user,
// show the press-start screen where the platform needs one, join a requested session when it
// can, and otherwise show the main screen on "UI.Layer.Menu". While the flow runs it keeps the
// loading screen up and names the step it is on.

#include <memory>

#include "Framework/ControlFlow.h"
#include "Framework/GameStateComponent.h"
#include "Object/SoftObjectPath.h"
#include "UI/CommonActivatableWidget.h"
#include "UI/LoadingScreenManager.h"
#include "World/TimerManager.h"

class UCommonUserInfo;
enum class ECommonUserPrivilege : uint8;
enum class ECommonUserOnlineContext : uint8;
struct FOnlineResultInformation;

class UKestruneFrontendStateComponent : public UGameStateComponent, public ILoadingProcessInterface {
  QD_CLASS(UKestruneFrontendStateComponent, UGameStateComponent)

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  bool ShouldShowLoadingScreen(FString& OutReason) const override;

  void OnUserInitialized(const UCommonUserInfo* UserInfo, bool bSuccess, FText Error,
                         ECommonUserPrivilege RequestedPrivilege, ECommonUserOnlineContext OnlineContext);

  TSoftClassPtr<UCommonActivatableWidget> PressStartScreenClass;
  TSoftClassPtr<UCommonActivatableWidget> MainScreenClass;

  const std::shared_ptr<FControlFlow>& GetActiveFrontendFlow() const { return ActiveFrontendFlow; }
  void HandleJoinSessionComplete(const FOnlineResultInformation& Result);

 private:
  void FlowStep_WaitForUserInitialization(FControlFlowNodeRef SubFlow);
  void FlowStep_TryShowPressStartScreen(FControlFlowNodeRef SubFlow);
  void FlowStep_TryJoinRequestedSession(FControlFlowNodeRef SubFlow);
  void FlowStep_TryShowMainScreen(FControlFlowNodeRef SubFlow);
  // A step that needs the primary layout asks again next frame until it exists, so a slow
  // layout never leaves the flow stuck.
  void RetryNextFrame(void (UKestruneFrontendStateComponent::*Step)(FControlFlowNodeRef), FControlFlowNodeRef SubFlow);

  bool bShowLoadingScreen = true;
  std::shared_ptr<FControlFlow> ActiveFrontendFlow;
  FControlFlowNodeRef PendingPressStartStep;
  FControlFlowNodeRef PendingJoinStep;
  FDelegateHandle JoinSessionCompleteHandle;
  FTimerHandle RetryTimer;
};
