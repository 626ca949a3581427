#pragma once
// UWorld: one play space (a server, a client, an editor or preview scene) with its levels,
// actors, clock, timers, tick functions and world subsystems.
//
// Frame order of UWorld::Tick, each step a hook other areas attach to:
//   1. clocks advance (game time only while not paused)
//   2. FWorldDelegates::OnWorldTickStart
//   3. net receive: TickDispatchEvent, then PostTickDispatchEvent
//   4. timers (not while paused)
//   5. FWorldDelegates::OnWorldPreActorTick
//   6. tick groups TG_PrePhysics .. TG_LastDemotable (actors, then their components,
//      prerequisites first)
//   7. FWorldDelegates::OnWorldPostActorTick, then the frame phases for game systems
//      (Perception, Decision, Abilities, Construction, Quests; WorldPhases.h; not while paused)
//   8. tickable world subsystems
//   9. level streaming update
//  10. net send: TickFlushEvent, then PostTickFlushEvent
//  11. FWorldDelegates::OnWorldTickEnd

#include <functional>
#include <memory>

#include "Core/Math/Rotator.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/Subsystem.h"
#include "Object/WeakObjectPtr.h"
#include "World/EngineTypes.h"
#include "World/URL.h"
#include "World/WorldSubsystem.h"

class AActor;
class AWorldSettings;
class FTickTaskManager;
class FTimerManager;
class FWorldPhases;
class UGameInstance;
class ULevel;
class ULevelStreaming;
class UWorld;
// Framework classes; the world keeps them as actors and casts on request.
class AGameModeBase;
class AGameStateBase;

struct FActorSpawnParameters {
  // An exact name, or a wish; see NameMode. None picks "<Class>_<N>".
  FName Name;
  // Property values are copied from this actor after construction.
  AActor* Template = nullptr;
  AActor* Owner = nullptr;
  // A pawn, in the framework.
  AActor* Instigator = nullptr;
  // The level to spawn into; otherwise the owner's level, otherwise the current level.
  ULevel* OverrideLevel = nullptr;
  // Kept on the actor; resolving spawn collisions is the collision scene's business.
  ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
  ESpawnActorNameMode NameMode = ESpawnActorNameMode::Required_Fatal;
  EObjectFlags ObjectFlags = RF_Transactional;
  bool bNoFail = false;
  // The caller finishes with AActor::FinishSpawning; until then the actor is constructed,
  // its default components are registered, and nothing else has run.
  bool bDeferConstruction = false;
  // Spawned by the net layer for a server's actor: the roles are swapped, and BeginPlay
  // waits for PostNetInit.
  bool bRemoteOwned = false;
  // As if loaded with its level: a net startup actor whose name is stable for networking.
  bool bPlacedInLevel = false;
};

struct FWorldInitializationValues {
  bool bInitializeScenes = true;
  bool bAllowAudioPlayback = true;
  bool bRequiresHitProxies = false;
  bool bCreatePhysicsScene = true;
  bool bCreateNavigation = true;
  bool bCreateAISystem = true;
  bool bShouldSimulatePhysics = true;
  bool bEnableTraceCollision = true;
  bool bForceUseMovementComponentInNonGameWorld = false;
};

struct FActorsInitializedParams {
  UWorld* World = nullptr;
  bool ResetTime = false;
};

// Creation of a world that is ready to play. The phases run in the order of the fields that
// control them: world subsystems, SpawnLevelActors, PostLoadMapWithWorld, the game mode
// (OnSetGameMode), actor initialisation, BeginPlay.
struct FWorldCreationParams {
  EWorldType::Type WorldType = EWorldType::Game;
  ENetMode NetMode = NM_Standalone;
  // The map's short name; the world and its package are named after it.
  FName WorldName = "World";
  UGameInstance* GameInstance = nullptr;
  // World settings class (AWorldSettings when none).
  UClass* WorldSettingsClass = nullptr;
  // Places the level's actors (placed actors are spawned with bPlacedInLevel).
  std::function<void(UWorld&)> SpawnLevelActors;
  bool bInitializeActorsForPlay = true;
  bool bBeginPlay = true;
  // Registers the world with the engine's world contexts (and the game instance's context).
  bool bInformEngineOfWorld = true;
  // The address the world was made from; its options reach the game mode.
  FURL URL;
  FWorldInitializationValues InitializationValues;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FWorldEvent, UWorld*);
DECLARE_MULTICAST_DELEGATE_TwoParams(FWorldInitializationEvent, UWorld*, const FWorldInitializationValues);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnWorldInitializedActors, const FActorsInitializedParams&);
DECLARE_MULTICAST_DELEGATE_ThreeParams(FWorldCleanupEvent, UWorld*, bool /*bSessionEnded*/, bool /*bCleanupResources*/);
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnLevelChanged, ULevel*, UWorld*);
DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnWorldTickEvent, UWorld*, ELevelTick, float);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnActorSpawned, AActor*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnActorDestroyed, AActor*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnNetTickEvent, float);
DECLARE_MULTICAST_DELEGATE(FOnTickFlushEvent);
DECLARE_MULTICAST_DELEGATE(FOnWorldBeginPlay);
DECLARE_DELEGATE(FOnWorldStartPlay);
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnWorldLoadedForPlay, UWorld*, const FURL&);
// Process-wide world events. Listeners are called most recently added first.
class FWorldDelegates {
 public:
  static FWorldEvent OnPostWorldCreation;
  static FWorldInitializationEvent OnPreWorldInitialization;
  // After the world subsystems were created and initialised, before their PostInitialize.
  static FWorldInitializationEvent OnPostWorldInitialization;
  // After the placed actors exist, before the game mode and actor initialisation.
  static FWorldEvent PostLoadMapWithWorld;
  // Where the framework spawns the authority game mode.
  static FWorldEvent OnSetGameMode;
  static FOnWorldInitializedActors OnWorldInitializedActors;
  // After the world subsystems' OnWorldBeginPlay and the actors' BeginPlay.
  static FWorldEvent OnWorldBeginPlay;
  // A travel made the world from the URL and it began play: where the framework gives the
  // local players their controllers and the online services listen or connect.
  static FOnWorldLoadedForPlay OnWorldLoadedForPlay;
  // A server world accepted a travel to the URL: where the framework tells the clients.
  static FOnWorldLoadedForPlay OnServerTravel;
  static FWorldEvent OnWorldBeginTearDown;
  // After the actors ended play and the world subsystems were deinitialised.
  static FWorldCleanupEvent OnWorldCleanup;
  static FWorldCleanupEvent OnPostWorldCleanup;
  static FWorldEvent OnPreWorldFinishDestroy;
  // After the level became visible in the world.
  static FOnLevelChanged LevelAddedToWorld;
  // Before the level's actors end play. A none level means the whole map is going away.
  static FOnLevelChanged PreLevelRemovedFromWorld;
  static FOnLevelChanged LevelRemovedFromWorld;
  static FOnWorldTickEvent OnWorldTickStart;
  static FOnWorldTickEvent OnWorldPreActorTick;
  static FOnWorldTickEvent OnWorldPostActorTick;
  static FOnWorldTickEvent OnWorldTickEnd;
};

class UWorld : public UObject {
  QD_CLASS(UWorld, UObject)

  UWorld();
  ~UWorld() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // ---- Creation and destruction -----------------------------------------------------------
  // Creates a world with its package and persistent level and brings it as far as the
  // parameters ask (by default: playing). None when the engine refuses.
  static UWorld* CreateWorld(const FWorldCreationParams& Params);
  static UWorld* CreateWorld(EWorldType::Type WorldType, ENetMode NetMode = NM_Standalone,
                             UGameInstance* GameInstance = nullptr, FName WorldName = "World");

  // Creates the tick and timer managers and the world subsystems, then PostInitialize.
  void InitWorld(const FWorldInitializationValues& IVS = FWorldInitializationValues());
  // Broadcasts FWorldDelegates::OnSetGameMode for game worlds that are not clients.
  void SetGameMode();
  // The class the game mode is made of, as a map load chooses it: the URL's "game=" option when
  // it names a registered class (its path, "/Script/Module.Name", or its name) derived from
  // GameModeBaseClass, else the world settings' DefaultGameMode when it is one; none leaves the
  // choice to the game's default.
  UClass* GetGameModeClassForPlay(const UClass* GameModeBaseClass) const;
  // Initialises every actor of the visible levels (PreInitializeComponents,
  // InitializeComponent, PostInitializeComponents).
  void InitializeActorsForPlay();
  // World subsystems' OnWorldBeginPlay, then StartPlay (or NotifyBeginPlay), then
  // OnWorldBeginPlay listeners.
  void BeginPlay();
  // Marks the world as playing and begins play for every actor, in engine order. The game
  // mode's start of play ends here.
  void NotifyBeginPlay();
  // The framework's game mode binds this to take over the start of play.
  FOnWorldStartPlay StartPlayDelegate;

  // Ends play for every actor (LevelTransition when travelling to NewWorld, EndPlayInEditor
  // for play-in-editor worlds, Quit otherwise), deinitialises world subsystems, cleans up,
  // leaves the engine's world contexts and marks everything garbage.
  void DestroyWorld(bool bInformEngineOfWorld = true, UWorld* NewWorld = nullptr);
  void BeginTearingDown();
  // Set by a travel before it destroys the world: its actors end play as a level transition.
  bool bIsTravelling = false;

  // ---- Travel -----------------------------------------------------------------------------
  // Replaces this world with a new one of the URL's map (options and all) once the worlds have
  // ticked in the engine's next frame; the players on this machine come along, and joined
  // clients are told to follow (FWorldDelegates::OnServerTravel). A listen server stays one.
  // Not on a client (false), nor for an address that does not parse or names another server.
  bool ServerTravel(const FString& InURL, FString* OutError = nullptr);
  // The address the world was made from (empty for a world made without one).
  FURL URL;
  void CleanupWorld(bool bSessionEnded = true, bool bCleanupResources = true, UWorld* NewWorld = nullptr);

  // ---- Identity ---------------------------------------------------------------------------
  EWorldType::Type WorldType = EWorldType::None;
  // Game, PIE, GamePreview or GameRPC.
  bool IsGameWorld() const;
  bool IsEditorWorld() const;
  bool IsPlayInEditor() const { return WorldType == EWorldType::PIE; }
  bool IsPreviewWorld() const;
  ENetMode GetNetMode() const { return NetMode; }
  bool IsNetMode(ENetMode Mode) const { return NetMode == Mode; }
  void SetNetMode(ENetMode InNetMode) { NetMode = InNetMode; }
  // The map's short name without a play-in-editor prefix ("Main").
  FString GetMapName() const;
  int32 GetPIEInstanceID() const { return PIEInstanceID; }
  static FString RemovePIEPrefix(const FString& Source, int32* OutPIEInstanceID = nullptr);
  static FString ConvertToPIEPackageName(const FString& PackageName, int32 PIEInstanceID);

  // ---- State ------------------------------------------------------------------------------
  bool bIsTearingDown = false;
  // Inside Tick.
  bool bInTick = false;
  bool bIsWorldInitialized = false;
  bool AreActorsInitialized() const { return bActorsInitialized; }
  bool HasBegunPlay() const { return bBegunPlay; }
  bool IsBeingCleanedUp() const { return bInCleanup; }
  bool IsCleanedUp() const { return bCleanedUp; }

  // ---- Time -------------------------------------------------------------------------------
  // Game time since play began: stops while paused.
  double GetTimeSeconds() const { return TimeSeconds; }
  // Where the local players' views were when the world was last drawn; a renderer (or a test)
  // fills it each frame, empty while nothing is drawn.
  TArray<FVector> ViewLocationsRenderedLastFrame;
  double GetUnpausedTimeSeconds() const { return UnpausedTimeSeconds; }
  double GetRealTimeSeconds() const { return RealTimeSeconds; }
  float GetDeltaSeconds() const { return DeltaTimeSeconds; }
  float GetDeltaRealTimeSeconds() const { return DeltaRealTimeSeconds; }
  double TimeSince(double Time) const { return TimeSeconds - Time; }
  bool IsPaused() const { return bPaused; }
  void SetPaused(bool bInPaused) { bPaused = bInPaused; }
  // Players-only mode: while on, a frame ticks only what ticks when viewports alone do (the
  // player controllers); a request is pending until the next frame starts.
  bool bPlayersOnly = false;
  bool bPlayersOnlyPending = false;
  // Frames this world has ticked.
  uint64 GetFrameCount() const { return FrameCount; }

  // ---- Levels -----------------------------------------------------------------------------
  TObjectPtr<ULevel> PersistentLevel;
  ULevel* GetCurrentLevel() const;
  void SetCurrentLevel(ULevel* Level);
  // The persistent level first, then visible streamed levels in the order they were added.
  const TArray<ULevel*>& GetLevels() const { return Levels; }
  int32 GetNumLevels() const { return Num(Levels); }
  ULevel* GetLevel(int32 Index) const { return IsValidIndex(Levels, Index) ? Levels[Index] : nullptr; }
  bool ContainsLevel(const ULevel* Level) const;
  bool AddLevel(ULevel* Level);
  bool RemoveLevel(ULevel* Level);
  AWorldSettings* GetWorldSettings() const;

  // ---- Level streaming --------------------------------------------------------------------
  const TArray<ULevelStreaming*>& GetStreamingLevels() const { return StreamingLevels; }
  void AddStreamingLevel(ULevelStreaming* StreamingLevel);
  bool RemoveStreamingLevel(ULevelStreaming* StreamingLevel);
  // Loads, shows, hides and unloads streamed levels as they ask. Runs every frame.
  void UpdateLevelStreaming();
  void FlushLevelStreaming() { UpdateLevelStreaming(); }
  // Streaming here completes within one update; this runs updates until nothing changes.
  void BlockTillLevelStreamingCompleted();
  // A map change done in the background: the persistent level it committed (none before one
  // has), and the levels it is preparing; a player who joins is told both.
  FName CommittedPersistentLevelName;
  TArray<FName> PreparingLevelNames;

  // ---- Owners -----------------------------------------------------------------------------
  UGameInstance* GetGameInstance() const;
  template <class T>
  T* GetGameInstance() const {
    return Cast<T>(GetGameInstance());
  }
  void SetGameInstance(UGameInstance* InGameInstance);
  // Set on the server by the framework.
  TObjectPtr<AActor> AuthorityGameMode;
  TObjectPtr<AActor> GameState;
  template <class T = AGameModeBase>
  T* GetAuthGameMode() const {
    return Cast<T>(AuthorityGameMode.Get());
  }
  template <class T = AGameStateBase>
  T* GetGameState() const {
    return Cast<T>(GameState.Get());
  }

  // ---- Actors -----------------------------------------------------------------------------
  // Runs the actor's construction and, unless deferred, FinishSpawning; none (logged) when the
  // class is missing, abstract or not an actor class, when the world is being torn down, or
  // when a required name is taken.
  AActor* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& Params = {});
  AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
                     const FActorSpawnParameters& Params = {});
  template <class T>
  T* SpawnActor(const FActorSpawnParameters& Params = {}) {
    return Cast<T>(SpawnActor(T::StaticClass(), static_cast<const FTransform*>(nullptr), Params));
  }
  template <class T>
  T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& Params = {}) {
    return Cast<T>(SpawnActor(T::StaticClass(), &Location, &Rotation, Params));
  }
  template <class T>
  T* SpawnActor(UClass* Class, const FActorSpawnParameters& Params = {}) {
    return Cast<T>(SpawnActor(Class, static_cast<const FTransform*>(nullptr), Params));
  }
  template <class T>
  T* SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation,
                const FActorSpawnParameters& Params = {}) {
    return Cast<T>(SpawnActor(Class, &Location, &Rotation, Params));
  }
  template <class T>
  T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Params = {}) {
    return Cast<T>(SpawnActor(Class, &Transform, Params));
  }
  template <class T>
  T* SpawnActorDeferred(UClass* Class, const FTransform& Transform, AActor* Owner = nullptr,
                        AActor* Instigator = nullptr,
                        ESpawnActorCollisionHandlingMethod CollisionHandlingOverride =
                            ESpawnActorCollisionHandlingMethod::Undefined) {
    FActorSpawnParameters Params;
    Params.Owner = Owner;
    Params.Instigator = Instigator;
    Params.SpawnCollisionHandlingOverride = CollisionHandlingOverride;
    Params.bDeferConstruction = true;
    return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), &Transform, Params));
  }

  // Ends the actor's play (Destroyed), unregisters its components and marks it garbage: it is
  // absent at once and deleted when the engine's frame ends. False when a client tries to
  // destroy a replicated actor it has no authority over (unless bNetForce), or for the world
  // settings.
  bool DestroyActor(AActor* Actor, bool bNetForce = false, bool bShouldModifyLevel = true);

  FDelegateHandle AddOnActorSpawnedHandler(const FOnActorSpawned::FDelegate& Handler);
  void RemoveOnActorSpawnedHandler(FDelegateHandle Handle);
  FDelegateHandle AddOnActorDestroyedHandler(const FOnActorDestroyed::FDelegate& Handler);
  void RemoveOnActorDestroyedHandler(FDelegateHandle Handle);

  // ---- Systems ----------------------------------------------------------------------------
  FTimerManager& GetTimerManager() const { return *TimerManager; }
  FTickTaskManager& GetTickTaskManager() const { return *TickTaskManager; }
  // The frame phases game systems add their per-world work to.
  FWorldPhases& GetPhases() const { return *Phases; }

  template <typename T>
  T* GetSubsystem() const {
    return SubsystemCollection.GetSubsystem<T>();
  }
  template <typename T>
  static T* GetSubsystem(const UWorld* World) {
    return World ? World->GetSubsystem<T>() : nullptr;
  }
  UWorldSubsystem* GetSubsystemBase(const UClass* SubsystemClass) const {
    return SubsystemCollection.GetSubsystem(SubsystemClass);
  }
  template <typename T = UWorldSubsystem>
  TArray<T*> GetSubsystemArray() const {
    return SubsystemCollection.GetSubsystemArray<T>();
  }

  // ---- Frame ------------------------------------------------------------------------------
  void Tick(ELevelTick TickType, float DeltaSeconds);

  // Net receive and send, which the net driver of this world attaches to.
  FOnNetTickEvent TickDispatchEvent;
  FOnTickFlushEvent PostTickDispatchEvent;
  FOnNetTickEvent TickFlushEvent;
  FOnTickFlushEvent PostTickFlushEvent;
  FOnWorldBeginPlay OnWorldBeginPlay;

  UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

 private:
  friend class AActor;
  friend class ULevelStreaming;

  void InitializeSubsystems();
  void TickWorldSubsystems(float DeltaSeconds, ELevelTick TickType);
  void SpawnWorldSettings(UClass* WorldSettingsClass);
  void RemoveActor(AActor* Actor, bool bShouldModifyLevel);
  // Ends play for the actors of one level, then unregisters their components.
  void EndPlayForLevel(ULevel* Level, EEndPlayReason::Type Reason);
  void CompactLevels();
  friend class UEngine;

  ENetMode NetMode = NM_Standalone;
  int32 PIEInstanceID = INDEX_NONE;
  bool bActorsInitialized = false;
  bool bStartedPlay = false;
  bool bBegunPlay = false;
  bool bInCleanup = false;
  bool bCleanedUp = false;
  bool bPaused = false;
  bool bStreamingUpdateRunning = false;

  double TimeSeconds = 0.0;
  double UnpausedTimeSeconds = 0.0;
  double RealTimeSeconds = 0.0;
  float DeltaTimeSeconds = 0.f;
  float DeltaRealTimeSeconds = 0.f;
  uint64 FrameCount = 0;

  TArray<ULevel*> Levels;
  TWeakObjectPtr<ULevel> CurrentLevel;
  TArray<ULevelStreaming*> StreamingLevels;
  TWeakObjectPtr<UGameInstance> OwningGameInstance;

  std::unique_ptr<FTimerManager> TimerManager;
  std::unique_ptr<FTickTaskManager> TickTaskManager;
  std::unique_ptr<FWorldPhases> Phases;
  TSubsystemCollection<UWorldSubsystem> SubsystemCollection;

  FOnActorSpawned OnActorSpawned;
  FOnActorDestroyed OnActorDestroyed;
};
