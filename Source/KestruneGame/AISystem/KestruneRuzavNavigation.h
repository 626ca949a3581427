#pragma once
// The game mode's entry to the Ruzav grid: owns the system controller (one grid controller per
// agent profile), ticks the controllers and then the world's navigation subsystem each frame,
// and offers the "Ruzav Navigation" debug page. Found from any world context on the server or
// in a standalone game; a client has no game mode and so no grid.

#include <atomic>

#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenu.h"
#include "World/ActorComponent.h"

class ACharacter;
class UKestruneRuzavNavigationSubsystem;

class UKestruneRuzavNavigation : public UActorComponent, public IKestruneDebugMenu {
  QD_CLASS(UKestruneRuzavNavigation, UActorComponent)

  UKestruneRuzavNavigation();
  ~UKestruneRuzavNavigation() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
  // The "Ruzav Navigation" page: the switches, the worker counts and one section per profile.
  FDebugData GetDebugData() override;
  void OnDebugButtonClicked(const FDebugButtonData& Button) override;

  static UKestruneRuzavNavigation* Get(const UObject* WorldContextObject);
  static UQD_WorldGridController* GetWorldGridController(UNavGenerationDataAsset* Asset,
                                                         const UObject* WorldContextObject);
  static UNavGenerationDataAsset* GetNavGenerationDataAsset(const ACharacter* Character);
  static void RegisterCharacterAsset(ACharacter* Character, UNavGenerationDataAsset* Asset,
                                     const UObject* WorldContextObject);

  // The page's switches, shared by every world.
  static std::atomic<bool>& DrawNavigationState();
  static std::atomic<bool>& AllowedToMove();
  static std::atomic<bool>& Generate();

  TObjectPtr<UKestruneNavGridSystemController> NavGridSystemController;
  TWeakObjectPtr<UKestruneRuzavNavigationSubsystem> Subsystem;
};
