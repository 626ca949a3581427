/*
 * Drives a two-step control flow from BeginPlay and answers the loading screen's question from one
 * flag, bIsWaiting. The first step raises the flag and either continues at once or parks itself in
 * HeldStep while a looping timer polls; the second lowers the flag. EndPlay undoes the timer, the
 * registration and the flow.
 */
#include "KestruneGame/Game/KestruneGameFlowStateComponent.h"

#include "Framework/ControlFlowStatics.h"
#include "Object/Reflection.h"
#include "UI/PrimaryGameLayout.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneGameFlowStateComponent, KestruneGame) {
  R.Interface<ULoadingProcessInterface>();
}

namespace {
const FString GameFlowName = "GameFlow";
}

void UKestruneGameFlowStateComponent::BeginPlay() {
  Super::BeginPlay();
  Flow = FControlFlowStatics::Find(this, GameFlowName);
  if (Flow) {
    // A flow already stored under this owner and name is emptied before use, so the steps queued
    // below do not pile up on old ones.
    Flow->Reset();
  } else {
    Flow = FControlFlowStatics::Create(this, GameFlowName);
  }
  if (!Flow) return;
  // The flow can outlive the component, so the steps hold it weakly and do nothing once it is
  // gone.
  TWeakObjectPtr<UKestruneGameFlowStateComponent> WeakThis(this);
  Flow->QueueStep("Wait For Players", [WeakThis](FControlFlowNodeRef Node) {
    if (UKestruneGameFlowStateComponent* Self = WeakThis.Get()) Self->WaitForPlayers(Node);
  });
  Flow->QueueStep("Finalize Experience", [WeakThis](FControlFlowNodeRef Node) {
    if (UKestruneGameFlowStateComponent* Self = WeakThis.Get()) Self->FinalizeExperience(Node);
  });
  if (UWorld* World = GetWorld()) {
    if (auto* LoadingScreens = UGameInstance::GetSubsystem<ULoadingScreenManager>(World->GetGameInstance())) {
      // Registration comes before ExecuteFlow, so the loading screen can already ask this
      // component when the first step starts to wait.
      LoadingScreens->RegisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface>(this));
    }
  }
  Flow->ExecuteFlow();
}

void UKestruneGameFlowStateComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().ClearTimer(PollTimer);
    if (auto* LoadingScreens = UGameInstance::GetSubsystem<ULoadingScreenManager>(World->GetGameInstance())) {
      LoadingScreens->UnregisterLoadingProcessor(TScriptInterface<ILoadingProcessInterface>(this));
    }
  }
  // The parked step is dropped, not continued; continuing it would run the final step during
  // teardown.
  HeldStep = nullptr;
  if (Flow) Flow->Reset();
  Flow = nullptr;
  FControlFlowStatics::RemoveFlows(this);
  bIsWaiting = false;
  Super::EndPlay(EndPlayReason);
}

bool UKestruneGameFlowStateComponent::ShouldShowLoadingScreen(FString& OutReason) const {
  if (!bIsWaiting) return false;
  // This general text stands in when the current step has no description.
  OutReason = "Game Flow Pending...";
  if (Flow) {
    const FString StepDescription = Flow->GetCurrentStepDescription();
    if (!StepDescription.IsEmpty()) OutReason = StepDescription;
  }
  return true;
}

bool UKestruneGameFlowStateComponent::IsPrimaryLayoutReady() const {
  const UWorld* World = GetWorld();
  if (!World || !QD_WorldStartup::GetFirstLocalPlayerController(World)) return false;
  return UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(this) != nullptr;
}

void UKestruneGameFlowStateComponent::WaitForPlayers(FControlFlowNodeRef SubFlow) {
  bIsWaiting = true;
  if (IsPrimaryLayoutReady()) {
    SubFlow->ContinueFlow();
    return;
  }
  // Clients poll as the server does, so their loading screen cannot stay up for ever.
  UWorld* World = GetWorld();
  if (!World) return;
  // The step is kept so that a later poll can continue it. A layout that appears 0.25 s after the
  // timer starts is noticed at about 0.3 s.
  HeldStep = SubFlow;
  World->GetTimerManager().SetTimer(PollTimer, this, &ThisClass::PollForLayout, LayoutPollSeconds, true);
}

void UKestruneGameFlowStateComponent::PollForLayout() {
  if (!IsPrimaryLayoutReady()) return;
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(PollTimer);
  // The step leaves HeldStep before it continues, so whatever ContinueFlow runs finds the member
  // empty and a step cannot be continued twice.
  FControlFlowNodeRef Step = std::move(HeldStep);
  HeldStep = nullptr;
  if (Step) Step->ContinueFlow();
}

void UKestruneGameFlowStateComponent::FinalizeExperience(FControlFlowNodeRef SubFlow) {
  bIsWaiting = false;
  SubFlow->ContinueFlow();
}
