/*
 * Carries a travel request from the owning client to the server and back. Requests lives on the
 * local controller, and its head is the travel in progress until FinishCurrentRequest erases it.
 * StartNextRequest reaches PerformFastTravelMovement directly or through the fade callback. The
 * server then answers with one of two client calls: TriggerFastTravelTasks after a move, or
 * ClientAbortFastTravel after a refusal. Both routes end in FinishCurrentRequest, which the queue
 * depends on to advance.
 */
#include "KestruneGame/Player/QD_PlayerFastTravelComponent.h"

#include <cmath>

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "MeshBlendActivatorSubsystem.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "KestruneGame/Player/QD_PlayerCameraManager.h"
#include "QD_CharacterPlacement.h"
#include "QD_TasksCollection.h"
#include "QD_TasksSubsystem.h"
#include "KestruneGame/TaskSystem/QD_WaitForAllPCGTasks_Task.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_TravelOptions, KestruneGame) {
  QD_PROPERTY(R, bFade, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bWaitForPCG, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_PlayerFastTravelComponent, KestruneGame) {
  QD_PROPERTY(R, PlayerController, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_Transient);
  QD_PROPERTY(R, PlayerPawn, CPF_BlueprintVisible | CPF_Transient);
  QD_PROPERTY(R, FastTravelTasksCollection, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CameraFadeDuration, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CurrentFastTravelLocation, CPF_BlueprintVisible);
  QD_PROPERTY(R, OnFastTravelFinishedDelegate, CPF_BlueprintAssignable);
  QD_FUNCTION(R, TriggerFastTravel, FUNC_Native | FUNC_BlueprintCallable | FUNC_Event,
             {"InFastTravelLocation", "Options"});
  // The three network calls are reliable because the queue waits for the answer: a lost call would
  // leave the request at the head and block those behind it.
  QD_FUNCTION(R, PerformFastTravelMovement, FUNC_Net | FUNC_NetServer | FUNC_NetReliable,
             {"InFastTravelLocation"});
  QD_FUNCTION(R, TriggerFastTravelTasks, FUNC_Net | FUNC_NetClient | FUNC_NetReliable);
  QD_FUNCTION(R, ClientAbortFastTravel, FUNC_Net | FUNC_NetClient | FUNC_NetReliable);
  QD_FUNCTION(R, OnInitialCameraFadeFinished);
  QD_FUNCTION(R, OnFastTravelTasksFinished, FUNC_Native, {"InTaskHandle"});
}

namespace {
// Destinations beyond this distance from the origin are outside any world the game builds.
constexpr double MaxTravelCoordinate = 2097152.0;

bool IsUsableDestination(const FVector& Location) {
  for (const double Axis : {Location.X, Location.Y, Location.Z}) {
    // The limit applies to each axis separately, in both directions. The finite test is needed as
    // well, since a NaN compares false with the limit and would otherwise pass.
    if (!std::isfinite(Axis) || std::abs(Axis) > MaxTravelCoordinate) return false;
  }
  return true;
}

// Gives 0 for a pawn whose root is not a capsule, which turns the vector built from it for the
// placement search into zero.
float GetCollisionHalfHeight(const APawn* Pawn) {
  const auto* Capsule = Cast<UCapsuleComponent>(Pawn->GetRootComponent());
  return Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.f;
}
}  // namespace

// A component has to replicate for its remote calls to reach the other side.
UQD_PlayerFastTravelComponent::UQD_PlayerFastTravelComponent() { SetIsReplicatedByDefault(true); }

void UQD_PlayerFastTravelComponent::BeginPlay() {
  Super::BeginPlay();
  PlayerController = GetOwner<APlayerController>();
}

// Falls back to the owner for calls made before BeginPlay has filled PlayerController, and gives
// null once the controller is being destroyed, so callers test a single result.
APlayerController* UQD_PlayerFastTravelComponent::GetController() const {
  APlayerController* Controller = PlayerController.Get();
  if (!Controller) Controller = GetOwner<APlayerController>();
  return IsValid(Controller) && !Controller->IsActorBeingDestroyed() ? Controller : nullptr;
}

void UQD_PlayerFastTravelComponent::TriggerFastTravel(FVector InFastTravelLocation, FQD_TravelOptions Options) {
  APlayerController* Controller = GetController();
  if (!Controller || !Controller->IsLocalController()) return;
  PlayerController = Controller;
  Requests.push_back({InFastTravelLocation, Options});
  // The count includes the request just added, so 1 means that nothing was running. At 2 or more
  // the head is still travelling, and FinishCurrentRequest will start this one in its turn.
  if (Num(Requests) == 1) StartNextRequest();
}

void UQD_PlayerFastTravelComponent::StartNextRequest() {
  if (Requests.empty()) return;
  CurrentFastTravelLocation = Requests.front().Destination;
  APlayerController* Controller = GetController();
  auto* Camera = Controller ? Cast<AQD_PlayerCameraManager>(Controller->PlayerCameraManager.Get()) : nullptr;
  // Without this camera class no fade callback would ever arrive, so the move then starts at once
  // even if a fade was asked for.
  if (Requests.front().Options.bFade && Camera) {
    Camera->StartFadeOut(CameraFadeDuration, FQD_OnCameraFadeComplete::CreateUObject(
                                                        this, &UQD_PlayerFastTravelComponent::OnInitialCameraFadeFinished));
    return;
  }
  MoveToCurrentLocation();
}

void UQD_PlayerFastTravelComponent::OnInitialCameraFadeFinished() { MoveToCurrentLocation(); }

// On the authority the move runs here; elsewhere the call goes to the server.
void UQD_PlayerFastTravelComponent::MoveToCurrentLocation() { PerformFastTravelMovement(CurrentFastTravelLocation); }

void UQD_PlayerFastTravelComponent::PerformFastTravelMovement(FVector InFastTravelLocation) {
  QD_RPC(PerformFastTravelMovement, InFastTravelLocation);
  APlayerController* Controller = GetController();
  if (!Controller) return;
  APawn* Pawn = Controller->GetPawn();
  PlayerPawn = Pawn;
  // The destination comes from the client: a refused or impossible move still ends the
  // client's request, so its queue moves on.
  if (!IsValid(Pawn) || Pawn->IsActorBeingDestroyed() || !IsUsableDestination(InFastTravelLocation)) {
    if (IsValid(Pawn)) {
      UE_LOG(LogKestrune, Warning, "Fast travel of %s refused: destination out of the world.", *Controller->GetName());
    }
    ClientAbortFastTravel();
    return;
  }
  const float HalfHeight = GetCollisionHalfHeight(Pawn);
  const std::optional<FVector> Placement =
      QD_CharacterPlacement::FindPlacementLocation(Pawn, InFastTravelLocation, FVector(0.0, 2.0 * HalfHeight, 0.0));
  // The move does not sweep, so geometry between the two places cannot stop it, and ResetPhysics
  // keeps the old velocity from carrying over. When no standing place is found the pawn goes to
  // the exact destination.
  Pawn->SetActorLocation(Placement.value_or(InFastTravelLocation), false, nullptr, ETeleportType::ResetPhysics);
  TriggerFastTravelTasks();
}

void UQD_PlayerFastTravelComponent::TriggerFastTravelTasks() {
  // On the server this forwards the step for a remote player. A host's own controller is local and
  // goes straight on to the timer.
  if (const APlayerController* Controller = GetController(); !Controller || !Controller->IsLocalController()) {
    QD_RPC(TriggerFastTravelTasks);
    return;
  }
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimerForNextTick(this, &UQD_PlayerFastTravelComponent::RunFastTravelTasks);
  }
}

void UQD_PlayerFastTravelComponent::RunFastTravelTasks() {
  if (Requests.empty()) return;
  const FQD_TravelOptions Options = Requests.front().Options;
  UQD_TasksCollection* Collection = FastTravelTasksCollection.Get();
  UWorld* World = GetWorld();
  UQD_TasksSubsystem* Runner = World ? World->GetSubsystem<UQD_TasksSubsystem>() : nullptr;
  // With nothing to run the tasks, the request is finished here directly; returning instead would
  // leave the screen black after a fade and the queue stuck.
  if (!IsValid(Collection) || !Runner) {
    OnFastTravelTasksFinished(FQD_TaskHandle());
    return;
  }
  TArray<UQD_Task*> Tasks;
  for (const TObjectPtr<UQD_Task>& Task : Collection->Tasks) {
    if (!Task) continue;
    // The wait tasks are filtered out of a separate list, so the shared collection stays intact
    // for later requests that do want them.
    if (!Options.bWaitForPCG && Task->IsA<UQD_WaitForAllPCGTasks_Task>()) continue;
    Tasks.push_back(Task.Get());
  }
  // A failed wait still returns the view: the pawn has already moved.
  Runner->RunTasks(Collection->GetFName(), Tasks,
                   FQD_OnTasksFinished::CreateUObject(this, &UQD_PlayerFastTravelComponent::OnFastTravelTasksFinished),
                   FQD_OnTasksFailed::CreateWeakLambda(this, [this](FQD_TaskHandle Handle, const FString& Reason) {
                     UE_LOG(LogKestrune, Warning, "Fast travel tasks failed: %s", *Reason);
                     OnFastTravelTasksFinished(Handle);
                   }));
}

void UQD_PlayerFastTravelComponent::OnFastTravelTasksFinished(FQD_TaskHandle InTaskHandle) {
  if (UMeshBlendActivatorSubsystem* MeshBlend = UMeshBlendActivatorSubsystem::GetInstance(this)) MeshBlend->RequestFullRefresh();
  APlayerController* Controller = GetController();
  if (auto* Camera = Controller ? Cast<AQD_PlayerCameraManager>(Controller->PlayerCameraManager.Get()) : nullptr) {
    // This looks at the camera's state rather than at bFade, so a view that is already faded for
    // another reason is brought back too. A travel without any fade active starts none.
    if (Camera->bEnableFading) Camera->StartFadeIn(CameraFadeDuration);
  }
  // The event is raised while the finished request is still at the head. If a listener triggers
  // another travel, the count becomes 2 and nothing starts inside the broadcast;
  // FinishCurrentRequest then removes the old head and starts the new one.
  OnFastTravelFinishedDelegate.Broadcast();
  FinishCurrentRequest();
}

void UQD_PlayerFastTravelComponent::ClientAbortFastTravel() {
  if (const APlayerController* Controller = GetController(); !Controller || !Controller->IsLocalController()) {
    QD_RPC(ClientAbortFastTravel);
    return;
  }
  APlayerController* Controller = GetController();
  if (auto* Camera = Controller ? Cast<AQD_PlayerCameraManager>(Controller->PlayerCameraManager.Get()) : nullptr) {
    // The screen may already be black from the fade that preceded the refused move, so the view
    // has to come back here as well. OnFastTravelFinishedDelegate is not raised.
    if (Camera->bEnableFading) Camera->StartFadeIn(CameraFadeDuration);
  }
  FinishCurrentRequest();
}

void UQD_PlayerFastTravelComponent::FinishCurrentRequest() {
  if (Requests.empty()) return;
  Requests.erase(Requests.begin());
  // If the next request also fades, it finds a screen that is still fully black and moves on
  // immediately, with no second fade out.
  StartNextRequest();
}
