#pragma once
// UQD_PlayerFastTravelComponent: moves its player controller's pawn to a destination. The local
// controller queues requests and handles them strictly one at a time: an optional fade to black,
// the move on the server (to a standing place near the destination when one is found), then on
// the owning client the travel task collection (typically waiting for the destination to
// generate), the fade back in and the finished event.

#include "Core/Math/Vector.h"
#include "Object/Delegates.h"
#include "QD_TaskHandle.h"
#include "World/ActorComponent.h"

class APawn;
class APlayerController;
class UQD_TasksCollection;

struct FQD_TravelOptions {
  QD_STRUCT(FQD_TravelOptions)
  // Fade the camera out before moving.
  bool bFade = false;
  // Keep the collection's procedural-generation wait tasks.
  bool bWaitForPCG = false;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnFastTravelFinished);

class UQD_PlayerFastTravelComponent : public UActorComponent {
  QD_CLASS(UQD_PlayerFastTravelComponent, UActorComponent)

  UQD_PlayerFastTravelComponent();
  void BeginPlay() override;

  // Local controller only: queues the request and starts it when nothing else is running.
  virtual void TriggerFastTravel(FVector InFastTravelLocation, FQD_TravelOptions Options);
  // Server: moves the pawn, then sends the tasks step to the owning client.
  void PerformFastTravelMovement(FVector InFastTravelLocation);
  // Owning client: runs the travel tasks on the next tick.
  void TriggerFastTravelTasks();
  // Owning client: the server could not move the pawn; the request ends without a finish.
  void ClientAbortFastTravel();
  void OnInitialCameraFadeFinished();
  void OnFastTravelTasksFinished(FQD_TaskHandle InTaskHandle);

  int32 GetNumQueuedRequests() const { return Num(Requests); }

  TObjectPtr<APlayerController> PlayerController;
  TObjectPtr<APawn> PlayerPawn;
  TObjectPtr<UQD_TasksCollection> FastTravelTasksCollection;
  float CameraFadeDuration = 2.f;
  FVector CurrentFastTravelLocation = FVector::ZeroVector;
  FOnFastTravelFinished OnFastTravelFinishedDelegate;

 private:
  struct FRequest {
    FVector Destination;
    FQD_TravelOptions Options;
  };
  void StartNextRequest();
  void MoveToCurrentLocation();
  void RunFastTravelTasks();
  // Ends the request at the head of the queue and starts the next one.
  void FinishCurrentRequest();
  APlayerController* GetController() const;

  TArray<FRequest> Requests;
};
