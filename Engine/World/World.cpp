/*
 * Creates a world with its persistent level, brings it into play, runs its frames and takes it
 * down again. CreateWorld drives the start in a fixed order, Tick advances one frame, and
 * DestroyWorld ends play, calls CleanupWorld and marks the contents as garbage. State flags such
 * as bIsWorldInitialized, bStartedPlay and bIsTearingDown tie the steps together, refusing work
 * that comes too early, twice or too late. Delegates and actor code called on the way can re-enter
 * the world, so several loops run over copies and bIsTearingDown is tested again after callbacks.
 */
#include "World/World.h"

#include "Object/Class.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/EngineLogs.h"
#include "World/GameInstance.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/SceneComponent.h"
#include "World/TickFunction.h"
#include "World/TimerManager.h"
#include "World/WorldPhases.h"
#include "World/WorldSettings.h"

// These delegates are static and so shared by all worlds of the process; a listener interested in
// one world has to compare the world it is handed.
FWorldEvent FWorldDelegates::OnPostWorldCreation;
FWorldInitializationEvent FWorldDelegates::OnPreWorldInitialization;
FWorldInitializationEvent FWorldDelegates::OnPostWorldInitialization;
FWorldEvent FWorldDelegates::PostLoadMapWithWorld;
FWorldEvent FWorldDelegates::OnSetGameMode;
FOnWorldInitializedActors FWorldDelegates::OnWorldInitializedActors;
FWorldEvent FWorldDelegates::OnWorldBeginPlay;
FOnWorldLoadedForPlay FWorldDelegates::OnWorldLoadedForPlay;
FOnWorldLoadedForPlay FWorldDelegates::OnServerTravel;
FWorldEvent FWorldDelegates::OnWorldBeginTearDown;
FWorldCleanupEvent FWorldDelegates::OnWorldCleanup;
FWorldCleanupEvent FWorldDelegates::OnPostWorldCleanup;
FWorldEvent FWorldDelegates::OnPreWorldFinishDestroy;
FOnLevelChanged FWorldDelegates::LevelAddedToWorld;
FOnLevelChanged FWorldDelegates::PreLevelRemovedFromWorld;
FOnLevelChanged FWorldDelegates::LevelRemovedFromWorld;
FOnWorldTickEvent FWorldDelegates::OnWorldTickStart;
FOnWorldTickEvent FWorldDelegates::OnWorldPreActorTick;
FOnWorldTickEvent FWorldDelegates::OnWorldPostActorTick;
FOnWorldTickEvent FWorldDelegates::OnWorldTickEnd;

QD_IMPLEMENT_CLASS(UWorld, Engine) {}

namespace {
// Shared by the writer (ConvertToPIEPackageName) and the reader (RemovePIEPrefix) of instance
// names, which take the form "UEDPIE_<digits>_<name>".
constexpr const char* PIEPrefix = "UEDPIE_";
// Upper bound on the update passes of BlockTillLevelStreamingCompleted, so that a level that stays
// pending cannot hold the caller forever.
constexpr int32 MaxStreamingPasses = 16;
}  // namespace

// Worlds are part of the root set until they are destroyed (marked as garbage).
UWorld::UWorld()
    : TimerManager(std::make_unique<FTimerManager>()),
      TickTaskManager(std::make_unique<FTickTaskManager>()),
      Phases(std::make_unique<FWorldPhases>()) {
  // The class default object is a template and not a world in use, so it is left out of the root
  // set.
  if (!HasAnyFlags(RF_ClassDefaultObject)) AddToRoot();
}

// Reports the objects the world holds so that the collector keeps them alive. A new member that
// owns an object needs a line here. CurrentLevel is not reported: RemoveLevel points it back at
// the persistent level when its level leaves.
void UWorld::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(PersistentLevel);
  Collector.AddReferencedObjects(Levels);
  Collector.AddReferencedObjects(StreamingLevels);
  Collector.AddReferencedObject(AuthorityGameMode);
  Collector.AddReferencedObject(GameState);
  Collector.AddReferencedObject(OwningGameInstance.Get());
  SubsystemCollection.AddReferencedObjects(Collector);
}

// Defined here because deleting the unique_ptr members needs the complete types of the timer
// manager, the tick task manager and the phases, whose headers this file includes.
UWorld::~UWorld() = default;

// ---- Names ----------------------------------------------------------------------------------

FString UWorld::RemovePIEPrefix(const FString& Source, int32* OutPIEInstanceID) {
  // Written first, so that each early return below leaves INDEX_NONE, meaning "no instance".
  if (OutPIEInstanceID) *OutPIEInstanceID = INDEX_NONE;
  const std::size_t Start = Source.find(PIEPrefix);
  if (Start == std::string::npos) return Source;
  // For "/Game/Maps/UEDPIE_12_Town", Start is 11, Cursor 18 and DigitsEnd 20; the id is 12 and the
  // result "/Game/Maps/Town".
  std::size_t Cursor = Start + std::char_traits<char>::length(PIEPrefix);
  std::size_t DigitsEnd = Cursor;
  while (DigitsEnd < Source.size() && Source[DigitsEnd] >= '0' && Source[DigitsEnd] <= '9') ++DigitsEnd;
  // At least one digit and a closing '_' are required. "UEDPIE_Town" and "UEDPIE_3" do not match
  // and come back unchanged.
  if (DigitsEnd == Cursor || DigitsEnd >= Source.size() || Source[DigitsEnd] != '_') return Source;
  if (OutPIEInstanceID) *OutPIEInstanceID = std::stoi(Source.substr(Cursor, DigitsEnd - Cursor));
  return FString(Source.substr(0, Start) + Source.substr(DigitsEnd + 1));
}

// Any prefix already present is stripped first, so prefixes do not pile up:
// "/Game/Maps/UEDPIE_0_Town" with id 1 gives "/Game/Maps/UEDPIE_1_Town". The new prefix goes after
// the last slash, or at the very start of a name without one.
FString UWorld::ConvertToPIEPackageName(const FString& PackageName, int32 PIEInstanceID) {
  const FString Plain = RemovePIEPrefix(PackageName);
  const std::size_t Slash = Plain.find_last_of('/');
  const FString Path = Slash == std::string::npos ? FString() : FString(Plain.substr(0, Slash + 1));
  const FString Short = Slash == std::string::npos ? Plain : FString(Plain.substr(Slash + 1));
  return Path + FString::Printf("%s%d_", PIEPrefix, PIEInstanceID) + Short;
}

// Taken from the package, with the world's own name as fallback. The instance prefix is dropped,
// so a server and a client in "/Game/Maps/Town" and "/Game/Maps/UEDPIE_1_Town" both answer "Town".
FString UWorld::GetMapName() const {
  const UObject* Package = GetOutermost();
  const FString LongName = RemovePIEPrefix(Package ? Package->GetName() : GetName());
  const std::size_t Slash = LongName.find_last_of('/');
  return Slash == std::string::npos ? LongName : FString(LongName.substr(Slash + 1));
}

// Not the opposite of IsEditorWorld: a PIE world answers true to both. Test the one that is meant
// instead of negating the other.
bool UWorld::IsGameWorld() const {
  return WorldType == EWorldType::Game || WorldType == EWorldType::PIE || WorldType == EWorldType::GamePreview ||
         WorldType == EWorldType::GameRPC;
}

bool UWorld::IsEditorWorld() const {
  return WorldType == EWorldType::Editor || WorldType == EWorldType::EditorPreview || WorldType == EWorldType::PIE;
}

bool UWorld::IsPreviewWorld() const {
  return WorldType == EWorldType::EditorPreview || WorldType == EWorldType::GamePreview;
}

// ---- Creation -------------------------------------------------------------------------------

UWorld* UWorld::CreateWorld(EWorldType::Type WorldType, ENetMode NetMode, UGameInstance* GameInstance,
                            FName WorldName) {
  // Parameters not set here keep the defaults of FWorldCreationParams.
  FWorldCreationParams Params;
  Params.WorldType = WorldType;
  Params.NetMode = NetMode;
  Params.GameInstance = GameInstance;
  Params.WorldName = WorldName;
  return CreateWorld(Params);
}

// Returns null only if the world object cannot be made. Listeners run during creation and may tear
// the world down, so the caller can also receive a world whose bIsTearingDown is set.
UWorld* UWorld::CreateWorld(const FWorldCreationParams& Params) {
  const FString ShortName = Params.WorldName.IsNone() ? FString("World") : Params.WorldName.ToString();
  FString PackageName = "/Game/Maps/" + ShortName;
  // Worlds of one map in one process (a server and its clients) live in packages of their own,
  // as play-in-editor instances do.
  int32 PIEInstanceID = INDEX_NONE;
  // A PIE world gets a prefix even when the plain name is free, counting from 0. Other worlds take
  // the plain name if they can and count from 1 otherwise: a second Game world of "Town" lands in
  // "/Game/Maps/UEDPIE_1_Town" while its type stays Game.
  if (Params.WorldType == EWorldType::PIE || FindPackage(PackageName)) {
    for (int32 Id = Params.WorldType == EWorldType::PIE ? 0 : 1;; ++Id) {
      const FString Candidate = ConvertToPIEPackageName(PackageName, Id);
      if (!FindPackage(Candidate)) {
        PackageName = Candidate;
        PIEInstanceID = Id;
        break;
      }
    }
  }
  UPackage* Package = CreatePackage(PackageName);
  // The object keeps the plain short name; only the package name tells instances of one map apart.
  UWorld* World = NewObject<UWorld>(Package, FName(ShortName), RF_Transient);
  if (!World) return nullptr;
  // Type, net mode and URL must be in place before the first broadcast and before SetGameMode,
  // which read them through IsGameWorld, NetMode and GetGameModeClassForPlay.
  World->WorldType = Params.WorldType;
  World->NetMode = Params.NetMode;
  World->PIEInstanceID = PIEInstanceID;
  World->URL = Params.URL;

  ULevel* Level = NewObject<ULevel>(World, FName("PersistentLevel"), RF_Transient);
  // SpawnActor refuses a level whose OwningWorld is not this world, so the link has to exist
  // before the world settings are spawned.
  Level->OwningWorld = World;
  Level->bIsVisible = true;
  World->PersistentLevel = Level;
  World->CurrentLevel = Level;
  World->Levels.push_back(Level);
  World->SetGameInstance(Params.GameInstance);

  // The context is attached before OnPostWorldCreation, so that listeners and subsystems can
  // already find the engine's context of this world. A game instance that has a context reuses it;
  // otherwise a new one is made and linked both ways.
  if (Params.bInformEngineOfWorld && GEngine) {
    FWorldContext* Context = GEngine->GetWorldContextFromGameInstance(Params.GameInstance);
    if (!Context) {
      Context = &GEngine->CreateNewWorldContext(Params.WorldType);
      Context->OwningGameInstance = Params.GameInstance;
      if (Params.GameInstance) Params.GameInstance->SetWorldContext(Context);
    }
    // A context that still holds another world is only reported. It is pointed at the new world
    // below, and the previous one is not destroyed here.
    if (UWorld* Previous = Context->World(); Previous && Previous != World) {
      UE_LOG(LogWorld, Warning, "CreateWorld: the context of %s still holds %s", *World->GetPathName(),
             *Previous->GetPathName());
    }
    Context->WorldType = Params.WorldType;
    Context->PIEInstance = PIEInstanceID;
    Context->SetCurrentWorld(World);
  }
  FWorldDelegates::OnPostWorldCreation.Broadcast(World);

  // Phases of a map load: subsystems, placed actors, post-load-map, game mode, actors, play.
  World->InitWorld(Params.InitializationValues);
  // Comes before the placed actors and the game mode, because GetGameModeClassForPlay reads the
  // map's default game mode from these settings.
  World->SpawnWorldSettings(Params.WorldSettingsClass);
  if (Params.SpawnLevelActors) Params.SpawnLevelActors(*World);
  if (World->IsGameWorld()) FWorldDelegates::PostLoadMapWithWorld.Broadcast(World);
  World->SetGameMode();
  // The flag is tested before each step because the broadcasts above and actor initialisation may
  // have started the teardown.
  if (Params.bInitializeActorsForPlay && !World->bIsTearingDown) {
    World->InitializeActorsForPlay();
    if (Params.bBeginPlay && !World->bIsTearingDown) World->BeginPlay();
  }
  UE_LOG(LogWorld, Log, "Created world %s (%s, %s)", *World->GetPathName(), LexToString(World->WorldType),
         LexToString(World->NetMode));
  return World;
}

// Runs once; later calls return. bIsWorldInitialized is raised only after the subsystems are set
// up, so Tick, UpdateLevelStreaming and InitializeActorsForPlay do nothing if a subsystem calls
// them from its own initialisation. PostInitialize is a second pass, in which a subsystem can
// count on the others having been initialised.
void UWorld::InitWorld(const FWorldInitializationValues& IVS) {
  if (bIsWorldInitialized) return;
  FWorldDelegates::OnPreWorldInitialization.Broadcast(this, IVS);
  InitializeSubsystems();
  bIsWorldInitialized = true;
  FWorldDelegates::OnPostWorldInitialization.Broadcast(this, IVS);
  for (UWorldSubsystem* Subsystem : SubsystemCollection.GetSubsystemArray<UWorldSubsystem>()) {
    Subsystem->PostInitialize();
  }
}

void UWorld::InitializeSubsystems() { SubsystemCollection.Initialize(this); }

// A null class selects AWorldSettings quietly, an unrelated class does so with a warning.
void UWorld::SpawnWorldSettings(UClass* WorldSettingsClass) {
  UClass* Class = WorldSettingsClass ? WorldSettingsClass : AWorldSettings::StaticClass();
  if (!Class->IsChildOf(AWorldSettings::StaticClass())) {
    UE_LOG(LogWorld, Warning, "%s is not a world settings class; using AWorldSettings", *Class->GetName());
    Class = AWorldSettings::StaticClass();
  }
  FActorSpawnParameters Params;
  Params.Name = "WorldSettings";
  // SpawnActor turns this into bNetStartup, marking the settings as part of the map and not as
  // spawned during play.
  Params.bPlacedInLevel = true;
  Params.OverrideLevel = PersistentLevel.Get();
  PersistentLevel->SetWorldSettings(Cast<AWorldSettings>(SpawnActor(Class, static_cast<const FTransform*>(nullptr), Params)));
}

// May be null, and callers have to allow for it: Tick then uses a time dilation of 1, and
// GetGameModeClassForPlay has no map default to offer.
AWorldSettings* UWorld::GetWorldSettings() const {
  const ULevel* Level = PersistentLevel.Get();
  return Level ? Level->GetWorldSettings() : nullptr;
}

// Creates nothing itself; it announces the moment and leaves the game mode to the listeners of
// OnSetGameMode. Clients and non-game worlds hear nothing.
void UWorld::SetGameMode() {
  if (IsGameWorld() && NetMode != NM_Client) FWorldDelegates::OnSetGameMode.Broadcast(this);
}

// The URL's "game" option comes first, then the map's DefaultGameMode, then null. Either candidate
// must derive from GameModeBaseClass and be instantiable, so a null base class gives null whatever
// the URL and the settings say.
UClass* UWorld::GetGameModeClassForPlay(const UClass* GameModeBaseClass) const {
  const auto IsGameMode = [GameModeBaseClass](const UClass* Class) {
    return Class && GameModeBaseClass && Class->IsChildOf(GameModeBaseClass) && Class->CanBeInstantiated();
  };
  if (const FString Game = URL.GetOption("game"); !Game.IsEmpty()) {
    // "?game=InGame" is looked up by class name, while a value that starts with "/" is taken as a
    // class path.
    UClass* Class = Game.StartsWith("/") ? FindClassByPath(Game) : FindClassByName(FName(Game));
    if (IsGameMode(Class)) return Class;
    // Cut to 128 characters because the text comes from the URL, which may be up to MaxLength
    // long. The map's own game mode is tried next.
    UE_LOG(LogWorld, Log, "The game option '%s' names no game mode; %s keeps its own.", *Game.Left(128), *GetMapName());
  }
  const AWorldSettings* Settings = GetWorldSettings();
  UClass* MapGameMode = Settings ? Settings->DefaultGameMode.Get() : nullptr;
  return IsGameMode(MapGameMode) ? MapGameMode : nullptr;
}

void UWorld::InitializeActorsForPlay() {
  if (!bIsWorldInitialized || bActorsInitialized) return;
  // Set first, so that actors spawned by others' initialisation initialise as they finish.
  bActorsInitialized = true;
  // Copied because an actor's initialisation may add or remove levels, which would upset a loop
  // over Levels itself. A level added meanwhile is not visited by this loop.
  const TArray<ULevel*> LevelsToInitialize = Levels;
  for (ULevel* Level : LevelsToInitialize) Level->RouteActorInitialize();
  FWorldDelegates::OnWorldInitializedActors.Broadcast(FActorsInitializedParams{this, false});
}

// Order matters: actors are initialised, then subsystems hear of play, then actors begin play,
// then the delegates fire. bStartedPlay is set before any of the play callbacks, so a nested call
// returns at once.
void UWorld::BeginPlay() {
  if (bStartedPlay || bIsTearingDown) return;
  if (!bActorsInitialized) InitializeActorsForPlay();
  bStartedPlay = true;
  for (UWorldSubsystem* Subsystem : SubsystemCollection.GetSubsystemArray<UWorldSubsystem>()) {
    Subsystem->OnWorldBeginPlay(*this);
  }
  // A bound delegate replaces the direct call. Whoever binds it decides when NotifyBeginPlay runs,
  // as nothing here calls it in that case.
  if (StartPlayDelegate.IsBound()) {
    StartPlayDelegate.Execute();
  } else {
    NotifyBeginPlay();
  }
  OnWorldBeginPlay.Broadcast();
  FWorldDelegates::OnWorldBeginPlay.Broadcast(this);
}

// bBegunPlay is separate from bStartedPlay: with StartPlayDelegate bound, the world can have
// started while its actors still wait for this call. The flag is set before the loop, so a nested
// call does not dispatch a second time.
void UWorld::NotifyBeginPlay() {
  if (bBegunPlay || bIsTearingDown) return;
  bBegunPlay = true;
  for (FActorIterator It(this); It; ++It) It->DispatchBeginPlay();
}

// ---- Destruction ----------------------------------------------------------------------------

void UWorld::BeginTearingDown() {
  if (bIsTearingDown) return;
  // Raised before the broadcast: from here on SpawnActor refuses, a running Tick stops at its next
  // check, and BeginPlay and UpdateLevelStreaming return at once.
  bIsTearingDown = true;
  // Keeps EndPlay code from starting timers that would outlive their actors; existing timers stay
  // until CleanupWorld clears them.
  TimerManager->SetRefuseNewTimers(true);
  FWorldDelegates::OnWorldBeginTearDown.Broadcast(this);
}

void UWorld::EndPlayForLevel(ULevel* Level, EEndPlayReason::Type Reason) {
  if (!Level) return;
  // Two passes over one snapshot: all actors end play before any components are unregistered, so
  // an EndPlay can still use another actor's components. Validity is tested at each step, since
  // one actor's EndPlay may destroy another.
  const TArray<AActor*> Actors = Level->GetLiveActors();
  for (AActor* Actor : Actors) {
    if (IsValid(Actor)) Actor->RouteEndPlay(Reason);
  }
  for (AActor* Actor : Actors) {
    if (IsValid(Actor)) Actor->UnregisterAllComponents();
  }
}

void UWorld::DestroyWorld(bool bInformEngineOfWorld, UWorld* NewWorld) {
  // CleanupWorld sets bCleanedUp as well, so after a direct call to it this function does nothing.
  // A call made by a cleanup listener returns here too.
  if (bCleanedUp || bInCleanup) return;
  // Travel outranks the world type: a PIE world with a successor ends with LevelTransition, one
  // without with EndPlayInEditor, and other worlds without a successor with Quit.
  const EEndPlayReason::Type Reason = NewWorld || bIsTravelling      ? EEndPlayReason::LevelTransition
                                      : WorldType == EWorldType::PIE ? EEndPlayReason::EndPlayInEditor
                                                                      : EEndPlayReason::Quit;
  BeginTearingDown();
  // The whole map goes: listeners hear it once, with no level.
  FWorldDelegates::PreLevelRemovedFromWorld.Broadcast(nullptr, this);
  const TArray<ULevel*> LevelsToEnd = Levels;
  for (ULevel* Level : LevelsToEnd) {
    for (AActor* Actor : Level->GetLiveActors()) {
      if (IsValid(Actor)) Actor->RouteEndPlay(Reason);
    }
  }
  FWorldDelegates::LevelRemovedFromWorld.Broadcast(nullptr, this);
  // Follows the EndPlay calls, so that actors still find the world's subsystems while they end
  // play.
  CleanupWorld(true, true, NewWorld);

  // The context goes only after the cleanup, whose listeners can still look it up.
  if (bInformEngineOfWorld && GEngine) GEngine->DestroyWorldContext(this);
  FWorldDelegates::OnPreWorldFinishDestroy.Broadcast(this);

  // Everything of the world is absent at once and deleted when the engine's frame ends.
  auto Discard = [](ULevel* Level) {
    if (Level) Level->DiscardWithContents();
  };
  // A streamed level may be loaded without being in Levels, so levels are discarded through their
  // streaming objects and the persistent level separately. Each streamed level's package is marked
  // along with it.
  for (ULevelStreaming* StreamingLevel : StreamingLevels) {
    if (ULevel* Loaded = StreamingLevel->GetLoadedLevel()) {
      Discard(Loaded);
      if (UObject* Package = Loaded->GetOutermost()) Package->MarkAsGarbage();
    }
    StreamingLevel->MarkAsGarbage();
  }
  StreamingLevels.clear();
  Discard(PersistentLevel.Get());
  Levels.clear();
  UObject* Package = GetOutermost();
  MarkAsGarbage();
  // A world without a package may be its own outermost object; the test avoids marking it twice.
  if (Package && Package != this) Package->MarkAsGarbage();
  // Only a request: the memory remains until the engine's frame ends, which lets a Tick that led
  // here read bIsTearingDown on its way out.
  RequestGarbageCollection();
}

void UWorld::CleanupWorld(bool bSessionEnded, bool bCleanupResources, UWorld* NewWorld) {
  (void)NewWorld;
  // bInCleanup stops calls nested in the listeners below, bCleanedUp stops later ones.
  if (bCleanedUp || bInCleanup) return;
  bInCleanup = true;
  // World subsystems end while the actors still exist.
  SubsystemCollection.Deinitialize();
  FWorldDelegates::OnWorldCleanup.Broadcast(this, bSessionEnded, bCleanupResources);
  // Cleared after subsystems and listeners have finished, so timers they still held go as well.
  TimerManager->ClearAllTimers();
  for (ULevel* Level : Levels) {
    for (AActor* Actor : Level->GetLiveActors()) Actor->UnregisterAllComponents();
  }
  // Reaches levels that are loaded but not in Levels, which the loop above misses.
  for (ULevelStreaming* StreamingLevel : StreamingLevels) {
    if (ULevel* Loaded = StreamingLevel->GetLoadedLevel()) {
      for (AActor* Actor : Loaded->GetLiveActors()) Actor->UnregisterAllComponents();
    }
  }
  FWorldDelegates::OnPostWorldCleanup.Broadcast(this, bSessionEnded, bCleanupResources);
  bInCleanup = false;
  bCleanedUp = true;
}

// ---- Levels ---------------------------------------------------------------------------------

ULevel* UWorld::GetCurrentLevel() const {
  // Falls back to the persistent level when no current level is set or the one that was set is
  // gone.
  ULevel* Level = CurrentLevel.Get();
  return Level ? Level : PersistentLevel.Get();
}

// Membership is not checked here; SpawnActor rejects a level that belongs to another world. Null
// selects the persistent level again.
void UWorld::SetCurrentLevel(ULevel* Level) { CurrentLevel = Level; }

bool UWorld::ContainsLevel(const ULevel* Level) const { return Level && Contains(Levels, Level); }

// Changes the list only: it does not set OwningWorld, initialise actors or broadcast, so those
// remain with the caller. False means null or already present.
bool UWorld::AddLevel(ULevel* Level) {
  if (!Level || ContainsLevel(Level)) return false;
  Levels.push_back(Level);
  return true;
}

bool UWorld::RemoveLevel(ULevel* Level) {
  // The persistent level stays for the world's whole life.
  if (!Level || Level == PersistentLevel.Get()) return false;
  // Done before the removal, so that later spawns do not go to a level that has left the world.
  if (CurrentLevel.Get() == Level) CurrentLevel = PersistentLevel.Get();
  return RemoveAll(Levels, Level) > 0;
}

void UWorld::CompactLevels() {
  for (ULevel* Level : Levels) Level->CompactActors();
  // Covers loaded levels outside Levels; the ContainsLevel test keeps the others from being
  // compacted twice.
  for (ULevelStreaming* StreamingLevel : StreamingLevels) {
    if (ULevel* Loaded = StreamingLevel->GetLoadedLevel(); Loaded && !ContainsLevel(Loaded)) Loaded->CompactActors();
  }
}

// ---- Level streaming ------------------------------------------------------------------------

void UWorld::AddStreamingLevel(ULevelStreaming* StreamingLevel) {
  if (StreamingLevel && !Contains(StreamingLevels, StreamingLevel)) StreamingLevels.push_back(StreamingLevel);
}

bool UWorld::RemoveStreamingLevel(ULevelStreaming* StreamingLevel) {
  if (!StreamingLevel) return false;
  if (StreamingLevel->GetLoadedLevel()) {
    // Taken out of the world and dropped first, as if asked to unload.
    StreamingLevel->SetIsRequestingUnloadAndRemoval(true);
    // Called directly, so the unload is handled now and not at the next frame's
    // UpdateLevelStreaming.
    StreamingLevel->UpdateStreamingState();
  }
  // True only if the entry was in the list. Unlike UpdateLevelStreaming, this does not mark the
  // streaming object as garbage.
  return RemoveAll(StreamingLevels, StreamingLevel) > 0;
}

void UWorld::UpdateLevelStreaming() {
  if (bStreamingUpdateRunning || bIsTearingDown || !bIsWorldInitialized) return;
  // State changes run outside code that may ask for another update; the flag makes such a nested
  // call return at once.
  bStreamingUpdateRunning = true;
  // A copy, since finished entries are removed from StreamingLevels inside the loop.
  const TArray<ULevelStreaming*> Current = StreamingLevels;
  for (ULevelStreaming* StreamingLevel : Current) {
    if (!StreamingLevel) continue;
    // One marked as garbage is wound down like one asked to leave.
    if (StreamingLevel->IsGarbage()) StreamingLevel->SetIsRequestingUnloadAndRemoval(true);
    StreamingLevel->UpdateStreamingState();
    // An entry asked to leave stays listed until its level is really gone, so an unload that takes
    // several frames is carried on by later updates.
    if (StreamingLevel->GetIsRequestingUnloadAndRemoval() && !StreamingLevel->GetLoadedLevel()) {
      RemoveAll(StreamingLevels, StreamingLevel);
      StreamingLevel->MarkAsGarbage();
    }
  }
  bStreamingUpdateRunning = false;
}

void UWorld::BlockTillLevelStreamingCompleted() {
  // Returns as soon as a pass leaves nothing pending. After 16 passes it returns anyway, without
  // telling the caller, so levels may still be pending. During teardown or inside a streaming
  // update the passes change nothing, because UpdateLevelStreaming returns at once.
  for (int32 Pass = 0; Pass < MaxStreamingPasses; ++Pass) {
    bool bPending = false;
    UpdateLevelStreaming();
    for (const ULevelStreaming* StreamingLevel : StreamingLevels) {
      if (StreamingLevel->IsStreamingStatePending()) bPending = true;
    }
    if (!bPending) return;
  }
}

// ---- Owners ---------------------------------------------------------------------------------

UGameInstance* UWorld::GetGameInstance() const { return OwningGameInstance.Get(); }

void UWorld::SetGameInstance(UGameInstance* InGameInstance) { OwningGameInstance = InGameInstance; }

// ---- Actors ---------------------------------------------------------------------------------

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation,
                           const FActorSpawnParameters& Params) {
  // A missing location or rotation keeps the default of FTransform, so this overload hands on a
  // transform in every case, whereas the other one accepts null.
  FTransform Transform;
  if (Location) Transform.SetLocation(*Location);
  if (Rotation) Transform.SetRotation(Rotation->Quaternion());
  return SpawnActor(Class, &Transform, Params);
}

// Every check comes before the actor is constructed, so a refused spawn leaves nothing behind.
// Null is the only sign of failure; the reason goes to the log, except for Required_ReturnNull.
AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& Params) {
  if (!Class) {
    UE_LOG(LogSpawn, Warning, "SpawnActor failed because no class was specified");
    return nullptr;
  }
  if (!Class->IsChildOf(AActor::StaticClass())) {
    UE_LOG(LogSpawn, Warning, "SpawnActor failed because %s is not an actor class", *Class->GetName());
    return nullptr;
  }
  if (!Class->CanBeInstantiated() || Class->HasAnyClassFlags(CLASS_Deprecated | CLASS_NewerVersionExists)) {
    UE_LOG(LogSpawn, Warning, "SpawnActor failed because class %s is abstract or deprecated", *Class->GetName());
    return nullptr;
  }
  if (bIsTearingDown || bCleanedUp) {
    UE_LOG(LogSpawn, Warning, "SpawnActor failed because the world %s is being torn down", *GetName());
    return nullptr;
  }
  // The explicit level wins, then the owner's level, so that an actor goes with the level of its
  // owner, then the current level.
  ULevel* Level = Params.OverrideLevel;
  if (!Level && Params.Owner) Level = Params.Owner->GetLevel();
  if (!Level) Level = GetCurrentLevel();
  if (!Level || Level->OwningWorld.Get() != this) {
    UE_LOG(LogSpawn, Warning, "SpawnActor failed because level %s does not belong to world %s", *GetNameSafe(Level),
           *GetName());
    return nullptr;
  }
  // The classes must be identical; a template of a derived or base class is refused.
  if (Params.Template && Params.Template->GetClass() != Class) {
    UE_LOG(LogSpawn, Warning, "SpawnActor failed because template class %s does not match spawn class %s",
           *Params.Template->GetClass()->GetName(), *Class->GetName());
    return nullptr;
  }

  FName Name = Params.Name;
  // Names are unique within a level, and NameMode matters only on a clash. Requested picks a fresh
  // name based on the wanted one, Required_ReturnNull fails silently, and both remaining modes log
  // an error and return null.
  if (!Name.IsNone() && StaticFindObjectFast(nullptr, Level, Name)) {
    switch (Params.NameMode) {
      case ESpawnActorNameMode::Requested:
        Name = MakeUniqueObjectName(Level, Class, Name);
        break;
      case ESpawnActorNameMode::Required_ReturnNull:
        return nullptr;
      case ESpawnActorNameMode::Required_Fatal:
      case ESpawnActorNameMode::Required_ErrorAndReturnNull:
        UE_LOG(LogSpawn, Error, "An actor of name '%s' already exists in level '%s'.", *Name.ToString(),
               *Level->GetPathName());
        return nullptr;
    }
  }

  AActor* Actor = NewObject<AActor>(Level, Class, Name, Params.ObjectFlags, Params.Template);
  if (!Actor) {
    UE_LOG(LogSpawn, Error, "SpawnActor failed to construct an actor of class %s", *Class->GetName());
    return nullptr;
  }
  Actor->bNetStartup = Params.bPlacedInLevel;
  // Undefined leaves the method that the class or template brought along.
  if (Params.SpawnCollisionHandlingOverride != ESpawnActorCollisionHandlingMethod::Undefined) {
    Actor->SpawnCollisionHandlingMethod = Params.SpawnCollisionHandlingOverride;
  }
  // Listed before initialisation, so that iterators find the actor and a DestroyActor call made
  // from its own start-up code finds the entry to clear.
  Level->Actors.push_back(Actor);
  Actor->PostSpawnInitialize(Transform, Params.Owner, Params.Instigator, Params.bRemoteOwned, Params.bNoFail,
                             Params.bDeferConstruction);
  // Start-up code may have destroyed the actor. The caller then gets null and OnActorSpawned is
  // not fired.
  if (!IsValid(Actor)) {
    UE_LOG(LogSpawn, Log, "SpawnActor: %s was destroyed while it was being spawned", *Name.ToString());
    return nullptr;
  }
  OnActorSpawned.Broadcast(Actor);
  return Actor;
}

// True means the actor is gone, going, or will go once its BeginPlay returns; false means the
// request was refused and the actor stays. A caller must not take true as proof that destruction
// has finished.
bool UWorld::DestroyActor(AActor* Actor, bool bNetForce, bool bShouldModifyLevel) {
  if (!Actor) return false;
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) return true;
  if (Actor->GetWorld() != this) {
    UE_LOG(LogSpawn, Warning, "DestroyActor: %s does not belong to world %s", *Actor->GetName(), *GetName());
    return false;
  }
  // The settings are read throughout the world's life, for time dilation among other things, so
  // they may go only during teardown.
  if (Actor == GetWorldSettings() && !bIsTearingDown) {
    UE_LOG(LogSpawn, Warning, "DestroyActor: the world settings of %s cannot be destroyed", *GetName());
    return false;
  }
  // A client cannot remove what the server owns; the net layer forces it when the server does.
  if (!bNetForce && Actor->GetIsReplicated() && Actor->GetLocalRole() != ROLE_Authority) {
    UE_LOG(LogSpawn, Log, "DestroyActor: %s has no authority over %s", *GetName(), *Actor->GetName());
    return false;
  }
  if (Actor->IsActorBeginningPlay()) {
    // Finished once its BeginPlay returns.
    Actor->bActorWantsDestroyDuringBeginPlay = true;
    return true;
  }

  // Set before Destroyed(), so that a DestroyActor call from inside it returns true at the top and
  // does not run the steps below twice.
  Actor->bActorIsBeingDestroyed = true;
  Actor->Destroyed();

  // Components of other actors attached to this one stay where they are in the world.
  TArray<UActorComponent*> Components;
  Actor->GetComponents(Components);
  for (UActorComponent* Component : Components) {
    USceneComponent* Scene = Cast<USceneComponent>(Component);
    if (!Scene) continue;
    // A copy, because detaching a child changes the list being walked.
    const TArray<TObjectPtr<USceneComponent>> Children = Scene->GetAttachChildren();
    for (const TObjectPtr<USceneComponent>& Child : Children) {
      USceneComponent* Raw = Child.Get();
      // Children owned by this actor are left attached, as they are discarded with it below.
      if (Raw && Raw->GetOwner() != Actor) Raw->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
    }
  }
  // Now the other direction: the actor's root leaves the actor it is attached to, so that parent
  // keeps no link to a destroyed child.
  if (USceneComponent* Root = Actor->GetRootComponent(); Root && Root->GetAttachParentActor() != Actor) {
    Root->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
  }
  Actor->SetOwner(nullptr);

  // Listeners still see the actor in its level and with its components registered, but already
  // detached and without an owner.
  OnActorDestroyed.Broadcast(Actor);
  RemoveActor(Actor, bShouldModifyLevel);
  Actor->UnregisterAllComponents();
  // Timers are cleared per object, so the actor and each component need a call of their own;
  // otherwise a timer could fire on an object marked as garbage.
  TimerManager->ClearAllTimersForObject(Actor);
  for (UActorComponent* Component : Components) {
    TimerManager->ClearAllTimersForObject(Component);
    Component->MarkAsGarbage();
  }
  Actor->MarkAsGarbage();
  return true;
}

void UWorld::RemoveActor(AActor* Actor, bool bShouldModifyLevel) {
  (void)bShouldModifyLevel;
  ULevel* Level = Actor ? Actor->GetLevel() : nullptr;
  if (!Level) return;
  // The slot is set to null and not erased, so other entries keep their index while a loop over
  // Actors is running. Readers of the list must expect null entries.
  for (TObjectPtr<AActor>& Entry : Level->Actors) {
    if (Entry.Get() == Actor) Entry = nullptr;
  }
}

// The returned handle is what RemoveOnActorSpawnedHandler needs to unsubscribe.
FDelegateHandle UWorld::AddOnActorSpawnedHandler(const FOnActorSpawned::FDelegate& Handler) {
  return OnActorSpawned.Add(Handler);
}

void UWorld::RemoveOnActorSpawnedHandler(FDelegateHandle Handle) { OnActorSpawned.Remove(Handle); }

FDelegateHandle UWorld::AddOnActorDestroyedHandler(const FOnActorDestroyed::FDelegate& Handler) {
  return OnActorDestroyed.Add(Handler);
}

void UWorld::RemoveOnActorDestroyedHandler(FDelegateHandle Handle) { OnActorDestroyed.Remove(Handle); }

// ---- Frame ----------------------------------------------------------------------------------

void UWorld::TickWorldSubsystems(float DeltaSeconds, ELevelTick TickType) {
  (void)TickType;
  const bool bGameWorld = IsGameWorld();
  // Three filters apply: the subsystem must be ready and want ticks, accept them while paused if
  // the world is paused, and accept them in the editor if this is not a game world.
  for (UTickableWorldSubsystem* Subsystem : SubsystemCollection.GetSubsystemArray<UTickableWorldSubsystem>()) {
    if (!IsValid(Subsystem) || !Subsystem->IsInitialized() || !Subsystem->IsTickable()) continue;
    if (bPaused && !Subsystem->IsTickableWhenPaused()) continue;
    if (!bGameWorld && !Subsystem->IsTickableInEditor()) continue;
    Subsystem->Tick(DeltaSeconds);
    // A subsystem's tick may have destroyed the world, in which case CleanupWorld has already
    // deinitialised the remaining ones.
    if (bIsTearingDown) return;
  }
}

void UWorld::Tick(ELevelTick TickType, float DeltaSeconds) {
  // bInTick stops a frame from starting inside another, for instance when a delegate called below
  // ticks the world.
  if (bIsTearingDown || !bIsWorldInitialized || bInTick) return;
  bInTick = true;
  ++FrameCount;

  // 1. Clocks: real time always, game time only while not paused, both dilated by the world
  // settings except real time.
  const float RealDelta = DeltaSeconds;
  const AWorldSettings* Settings = GetWorldSettings();
  // With a dilation of 0.5 and 0.02 s passed, Delta is 0.01: game time and timers advance by 0.01,
  // RealTimeSeconds by 0.02.
  const float Delta = RealDelta * (Settings ? Settings->GetEffectiveTimeDilation() : 1.f);
  // Read once, so a pause made during the frame affects timers and tick groups from the next
  // frame. TickWorldSubsystems reads bPaused itself and reacts within the same frame.
  const bool bIsPaused = bPaused;
  DeltaRealTimeSeconds = RealDelta;
  DeltaTimeSeconds = Delta;
  RealTimeSeconds += RealDelta;
  UnpausedTimeSeconds += Delta;
  if (!bIsPaused) TimeSeconds += Delta;
  // A players-only request waits for the start of a frame, so that one frame does not mix both
  // modes.
  if (bPlayersOnlyPending) {
    bPlayersOnly = true;
    bPlayersOnlyPending = false;
  }
  // Pausing reduces a full tick to TimeOnly. The players-only test then sees no full tick, so a
  // frame that is both paused and players-only stays TimeOnly.
  ELevelTick FrameTickType = (bIsPaused && TickType == LEVELTICK_All) ? LEVELTICK_TimeOnly : TickType;
  if (bPlayersOnly && FrameTickType == LEVELTICK_All) FrameTickType = LEVELTICK_ViewportsOnly;

  // Any step may tear the world down; the rest of the frame is then skipped.
  auto Stopped = [this] {
    // Clears bInTick on the way out, so early returns from here on have to go through this helper.
    if (!bIsTearingDown) return false;
    bInTick = false;
    return true;
  };

  // 2.
  FWorldDelegates::OnWorldTickStart.Broadcast(this, FrameTickType, Delta);
  if (Stopped()) return;
  // 3. Net receive.
  TickDispatchEvent.Broadcast(Delta);
  PostTickDispatchEvent.Broadcast();
  if (Stopped()) return;
  // 4. Timers.
  if (!bIsPaused) TimerManager->Tick(Delta);
  if (Stopped()) return;
  // 5.
  FWorldDelegates::OnWorldPreActorTick.Broadcast(this, FrameTickType, Delta);
  if (Stopped()) return;
  // 6. Tick groups.
  TickTaskManager->StartFrame(Delta, FrameTickType, bIsPaused, NetMode == NM_DedicatedServer);
  // Groups run in the order of the enum. A teardown breaks the loop but does not return, because
  // EndFrame must still close what StartFrame opened.
  for (int32 Group = TG_PrePhysics; Group <= TG_LastDemotable; ++Group) {
    TickTaskManager->RunTickGroup(static_cast<ETickingGroup>(Group));
    if (bIsTearingDown) break;
  }
  TickTaskManager->EndFrame();
  if (Stopped()) return;
  // 7.
  FWorldDelegates::OnWorldPostActorTick.Broadcast(this, FrameTickType, Delta);
  if (Stopped()) return;
  // 7b. Frame phases; a paused world runs none, as it runs no component ticks.
  if (FrameTickType != LEVELTICK_TimeOnly) {
    Phases->Run(FrameTickType, Delta);
    if (Stopped()) return;
  }
  // 8. Tickable world subsystems.
  TickWorldSubsystems(Delta, FrameTickType);
  if (Stopped()) return;
  // 9. Level streaming.
  UpdateLevelStreaming();
  if (Stopped()) return;
  // 10. Net send.
  TickFlushEvent.Broadcast(Delta);
  PostTickFlushEvent.Broadcast();
  if (Stopped()) return;
  // 11.
  FWorldDelegates::OnWorldTickEnd.Broadcast(this, FrameTickType, Delta);
  bInTick = false;
}

// ---- Travel ---------------------------------------------------------------------------------

bool UWorld::ServerTravel(const FString& InURL, FString* OutError) {
  // Logs the reason and hands it to the caller if wanted. A refusal leaves the context's TravelURL
  // untouched.
  auto Refuse = [&](const FString& Error) {
    UE_LOG(LogWorld, Warning, "ServerTravel to '%s' refused: %s", *InURL, *Error);
    if (OutError) *OutError = Error;
    return false;
  };
  if (NetMode == NM_Client) return Refuse("a client does not travel on its own");
  FURL Parsed;
  FString Error;
  if (!FURL::Parse(InURL, Parsed, &Error)) return Refuse(Error);
  if (!Parsed.IsLocalInternal()) return Refuse("a server travels to a map, not to another server");
  if (Parsed.Map.IsEmpty()) return Refuse("the address names no map");
  FWorldContext* Context = GEngine ? GEngine->GetWorldContextFromWorld(this) : nullptr;
  if (!Context) return Refuse("the world is not one of the engine's");
  // A listen server stays one across travel: from a world opened with "?listen", the address
  // "Town?game=InGame" gets "listen" added to its options.
  if ((NetMode == NM_ListenServer || URL.HasOption("listen")) && !Parsed.HasOption("listen")) Parsed.AddOption("listen");
  // Travel is only recorded here, in its parsed form and not as typed; this world keeps running
  // when the function returns. The URL is stored before the broadcast, so listeners can already
  // read it from the context.
  Context->TravelURL = Parsed.ToString();
  FWorldDelegates::OnServerTravel.Broadcast(this, Parsed);
  return true;
}
