#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"

#include "Framework/Character.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneRuzavNavigation, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, NavGridSystemController, CPF_Transient);
}

UKestruneRuzavNavigation::UKestruneRuzavNavigation() { PrimaryComponentTick.bCanEverTick = true; }

UKestruneRuzavNavigation::~UKestruneRuzavNavigation() = default;

void UKestruneRuzavNavigation::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(NavGridSystemController);
}

std::atomic<bool>& UKestruneRuzavNavigation::DrawNavigationState() {
  static std::atomic<bool> bDraw = false;
  return bDraw;
}

std::atomic<bool>& UKestruneRuzavNavigation::AllowedToMove() {
  static std::atomic<bool> bAllowed = true;
  return bAllowed;
}

std::atomic<bool>& UKestruneRuzavNavigation::Generate() { return UKestruneRuzavNavigationSubsystem::GenerateSwitch(); }

UKestruneRuzavNavigation* UKestruneRuzavNavigation::Get(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return nullptr;
  const UWorld* World = WorldContextObject->GetWorld();
  if (!IsValid(World)) return nullptr;
  AKestruneGameMode* GameMode = World->GetAuthGameMode<AKestruneGameMode>();
  if (!IsValid(GameMode) || GameMode->IsActorBeingDestroyed()) return nullptr;
  UKestruneRuzavNavigation* Component = GameMode->FindComponentByClass<UKestruneRuzavNavigation>();
  return IsValid(Component) ? Component : nullptr;
}

UQD_WorldGridController* UKestruneRuzavNavigation::GetWorldGridController(UNavGenerationDataAsset* Asset,
                                                                          const UObject* WorldContextObject) {
  UKestruneRuzavNavigation* Navigation = Get(WorldContextObject);
  UKestruneNavGridSystemController* System = Navigation ? Navigation->NavGridSystemController.Get() : nullptr;
  return IsValid(System) ? System->GetOrCreateWorldGridController(Asset) : nullptr;
}

UNavGenerationDataAsset* UKestruneRuzavNavigation::GetNavGenerationDataAsset(const ACharacter* Character) {
  UKestruneRuzavNavigation* Navigation = Get(Character);
  UKestruneNavGridSystemController* System = Navigation ? Navigation->NavGridSystemController.Get() : nullptr;
  return IsValid(System) ? System->GetNavGenerationDataAssetForCharacter(Character) : nullptr;
}

void UKestruneRuzavNavigation::RegisterCharacterAsset(ACharacter* Character, UNavGenerationDataAsset* Asset,
                                                      const UObject* WorldContextObject) {
  UKestruneRuzavNavigation* Navigation = Get(WorldContextObject);
  UKestruneNavGridSystemController* System = Navigation ? Navigation->NavGridSystemController.Get() : nullptr;
  if (IsValid(System)) System->RegisterCharacterAsset(Character, Asset);
}

void UKestruneRuzavNavigation::BeginPlay() {
  Super::BeginPlay();
  NavGridSystemController = NewObject<UKestruneNavGridSystemController>(this);
  // The navigation world is the subsystem's own (each world its own), not process-wide.
  Subsystem = UKestruneRuzavNavigationSubsystem::Get(GetWorld());
}

void UKestruneRuzavNavigation::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UKestruneNavGridSystemController* System = NavGridSystemController.Get()) {
    System->Reset();
    System->MarkAsGarbage();
  }
  NavGridSystemController = nullptr;
  Super::EndPlay(EndPlayReason);
  Subsystem.Reset();
}

void UKestruneRuzavNavigation::TickComponent(float DeltaTime, ELevelTick TickType,
                                             FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  if (UKestruneNavGridSystemController* System = NavGridSystemController.Get(); IsValid(System)) {
    System->Tick(DeltaTime);
  }
  if (UKestruneRuzavNavigationSubsystem* World = Subsystem.Get()) World->Tick(DeltaTime);
}
