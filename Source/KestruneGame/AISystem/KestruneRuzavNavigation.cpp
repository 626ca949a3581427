/*
 * Connects the game mode to the Ruzav grid and serves its debug page. The static lookups go from a
 * world context to the game mode, then to its component and on to the system controller, and give
 * null at the first missing link. BeginPlay makes the controller and looks up the world's
 * subsystem, each tick drives the controller and then the subsystem, and EndPlay lets go of both.
 * The page's switches are process-wide atomics, which the page reads when it is built and writes
 * when a button is clicked.
 */
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"

#include "Framework/Character.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuFunctionLibrary.h"
#include "KestruneGame/Core/KestrunePerformanceFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneRuzavNavigation, KestruneGame) {
  R.Config("Engine");
  R.Interface<UKestruneDebugMenu>();
  QD_PROPERTY(R, NavGridSystemController, CPF_Transient);
}

UKestruneRuzavNavigation::UKestruneRuzavNavigation() { PrimaryComponentTick.bCanEverTick = true; }

UKestruneRuzavNavigation::~UKestruneRuzavNavigation() = default;

void UKestruneRuzavNavigation::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Reports the controller as referenced, so a garbage collection between BeginPlay and EndPlay
  // does not take it while ticks and lookups still use it.
  Collector.AddReferencedObject(NavGridSystemController);
}

// A function-local static is made on first use and initialised once even if several threads arrive
// together. The reference lets a caller both read and set the flag.
std::atomic<bool>& UKestruneRuzavNavigation::DrawNavigationState() {
  static std::atomic<bool> bDraw = false;
  return bDraw;
}

std::atomic<bool>& UKestruneRuzavNavigation::AllowedToMove() {
  static std::atomic<bool> bAllowed = true;
  return bAllowed;
}

// Forwards to the subsystem's own switch, so the page's button and the take-over of finished
// workers act on one flag.
std::atomic<bool>& UKestruneRuzavNavigation::Generate() { return UKestruneRuzavNavigationSubsystem::GenerateSwitch(); }

UKestruneRuzavNavigation* UKestruneRuzavNavigation::Get(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return nullptr;
  const UWorld* World = WorldContextObject->GetWorld();
  if (!IsValid(World)) return nullptr;
  // The game mode carries the component; any other game mode has none.
  AActor* GameMode = World->GetAuthGameMode<AActor>();
  // A game mode on its way out counts as none, since its component may already have dropped the
  // controller in EndPlay.
  if (!IsValid(GameMode) || GameMode->IsActorBeingDestroyed()) return nullptr;
  UKestruneRuzavNavigation* Component = GameMode->FindComponentByClass<UKestruneRuzavNavigation>();
  return IsValid(Component) ? Component : nullptr;
}

UQD_WorldGridController* UKestruneRuzavNavigation::GetWorldGridController(UNavGenerationDataAsset* Asset,
                                                                          const UObject* WorldContextObject) {
  UKestruneRuzavNavigation* Navigation = Get(WorldContextObject);
  // System is null without a component, and also before BeginPlay and after EndPlay, so the single
  // IsValid test below covers all these cases.
  UKestruneNavGridSystemController* System = Navigation ? Navigation->NavGridSystemController.Get() : nullptr;
  return IsValid(System) ? System->GetOrCreateWorldGridController(Asset) : nullptr;
}

// The character serves twice: as the world context that finds the component and as the key of the
// lookup.
UNavGenerationDataAsset* UKestruneRuzavNavigation::GetNavGenerationDataAsset(const ACharacter* Character) {
  UKestruneRuzavNavigation* Navigation = Get(Character);
  UKestruneNavGridSystemController* System = Navigation ? Navigation->NavGridSystemController.Get() : nullptr;
  return IsValid(System) ? System->GetNavGenerationDataAssetForCharacter(Character) : nullptr;
}

void UKestruneRuzavNavigation::RegisterCharacterAsset(ACharacter* Character, UNavGenerationDataAsset* Asset,
                                                      const UObject* WorldContextObject) {
  UKestruneRuzavNavigation* Navigation = Get(WorldContextObject);
  UKestruneNavGridSystemController* System = Navigation ? Navigation->NavGridSystemController.Get() : nullptr;
  // Without a controller the registration is dropped and the caller gets no sign of it, for
  // example when the call comes before BeginPlay.
  if (IsValid(System)) System->RegisterCharacterAsset(Character, Asset);
}

void UKestruneRuzavNavigation::BeginPlay() {
  Super::BeginPlay();
  NavGridSystemController = NewObject<UKestruneNavGridSystemController>(this);
  // The navigation world is the subsystem's own (each world its own), not process-wide.
  Subsystem = UKestruneRuzavNavigationSubsystem::Get(GetWorld());
  // Paired with RemoveDebugContext in EndPlay, which must be given the same arguments.
  UKestruneDebugMenuFunctionLibrary::AddDebugContext(TScriptInterface<IKestruneDebugMenu>(this), this);
}

void UKestruneRuzavNavigation::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // Tests only for null, not with IsValid, so Reset also runs on a controller that is already
  // marked as garbage.
  if (UKestruneNavGridSystemController* System = NavGridSystemController.Get()) {
    System->Reset();
    System->MarkAsGarbage();
  }
  // From here on the static lookups find no controller and return null, even while the component
  // itself can still be found.
  NavGridSystemController = nullptr;
  Super::EndPlay(EndPlayReason);
  Subsystem.Reset();
  UKestruneDebugMenuFunctionLibrary::RemoveDebugContext(TScriptInterface<IKestruneDebugMenu>(this), this);
}

void UKestruneRuzavNavigation::TickComponent(float DeltaTime, ELevelTick TickType,
                                             FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  if (UKestruneNavGridSystemController* System = NavGridSystemController.Get(); IsValid(System)) {
    // StartTimer and StopTimer use the same name, so both strings have to change together.
    UKestrunePerformanceFunctionLibrary::StartTimer("UKestruneRuzavNavigation::Tick", NAME_None);
    System->Tick(DeltaTime);
    UKestrunePerformanceFunctionLibrary::StopTimer("UKestruneRuzavNavigation::Tick", NAME_None);
  }
  // Drives the take-over of finished workers, even when there is no valid controller. It lies
  // outside the timer, so the measured time covers the controller's tick alone.
  if (UKestruneRuzavNavigationSubsystem* World = Subsystem.Get()) World->Tick(DeltaTime);
}

FDebugData UKestruneRuzavNavigation::GetDebugData() {
  using Lib = UKestruneDebugMenuFunctionLibrary;
  FDebugData Data;
  Data.Headline = FText::FromString("Ruzav Navigation");
  Lib::AddParagraph(Data, FText::FromString("ENABLE DRAW DEBUG Not Enabled"));
  // OnDebugButtonClicked recognises a button by its label text, so a label changed here must be
  // changed there too.
  Lib::AddButtonAsToggle(Data, FText::FromString("Draw Navigation State"), DrawNavigationState().load());
  Lib::AddButtonAsVoid(Data, FText::FromString("Force All Movement As Blocked"));
  Lib::AddButtonAsToggle(Data, FText::FromString("Allowed To Move"), AllowedToMove().load());
  Lib::AddButtonAsVoid(Data, FText::FromString("Teleport"));
  Lib::AddButtonAsToggle(Data, FText::FromString("Generate"), Generate().load());
  const UKestruneRuzavNavigationSubsystem* World = Subsystem.Get();
  auto Count = [](const char* Label, int32 Value) { return FText::FromString(fmt::format("{}{}", Label, Value)); };
  // The counters are shared by the whole process, so with two worlds running these lines show the
  // sum of both. A missing subsystem shows as 0.
  Lib::AddParagraph(Data, Count("SurfaceAnalyzerWorker Alive: ", World ? World->GetSurfaceAnalyzerWorkersAlive() : 0));
  Lib::AddParagraph(Data,
                    Count("SurfaceAnalyzerWorker Working: ", World ? World->GetSurfaceAnalyzerWorkersWorking() : 0));
  Lib::AddParagraph(Data, Count("WorldGridTaskWorker Alive: ", World ? World->GetGridTaskWorkersAlive() : 0));
  Lib::AddParagraph(Data, Count("WorldGridTaskWorker Working: ", World ? World->GetGridTaskWorkersWorking() : 0));
  if (const UKestruneNavGridSystemController* System = NavGridSystemController.Get(); IsValid(System)) {
    for (const auto& [Asset, Controller] : System->WorldGridControllers) {
      const UQD_WorldGridController* Grids = Controller.Get();
      // An entry whose controller is gone gets no section, so the page can show fewer sections
      // than the map has entries.
      if (!IsValid(Grids)) continue;
      FTitleWithParagraph Section;
      Section.Title = FText::FromString(Grids->NavGenerationData.CollisionProfile.ToString());
      Section.Paragraphs.push_back(Count("Active Grids: ", int32(Grids->Grids.size())));
      Section.Paragraphs.push_back(Count("Queued Grids: ", int32(Grids->QueuedTilesPriority.size())));
      Lib::AddTitleWithParagraph(Data, Section);
    }
  }
  return Data;
}

void UKestruneRuzavNavigation::OnDebugButtonClicked(const FDebugButtonData& Button) {
  const FString& Label = Button.ButtonName.ToString();
  if (Label == "Draw Navigation State") {
    DrawNavigationState() = Button.bValue;
  } else if (Label == "Allowed To Move") {
    AllowedToMove() = Button.bValue;
  } else if (Label == "Generate") {
    Generate() = Button.bValue;
  } else if (Label == "Force All Movement As Blocked") {
    // Clears the same flag as the "Allowed To Move" toggle, so switching that toggle on again
    // lifts the block.
    AllowedToMove() = false;
  }
}
