#pragma once
// UEngine: owns the world contexts, the game instances and the engine subsystems, and drives
// the frame.
//
// UEngine::Tick(DeltaSeconds):
//   1. every world of a context ticks (UWorld::Tick has its own steps)
//   2. tickable objects (FTickableGameObject), then the core ticker (FTSTicker::GetCoreTicker())
//   3. the game-thread queue (work other threads handed back)
//   4. levels drop the entries of destroyed actors; objects marked as garbage are deleted, and
//      every "gc.TimeBetweenPurgingPendingKillObjects" seconds (or when a collection was
//      requested) so is every object no longer reachable
//   5. the frame counter advances

#include <memory>

#include "Object/Delegates.h"
#include "Object/Subsystem.h"
#include "Object/WeakObjectPtr.h"
#include "World/EngineSubsystem.h"
#include "World/EngineTypes.h"
#include "World/URL.h"

class UGameInstance;
class UWorld;

extern class UEngine* GEngine;
// Engine frames completed since the process started.
extern uint64 GFrameCounter;
// Frame time in milliseconds, moved a quarter of the way towards each new frame's time.
extern float GAverageMS;
extern float GAverageFPS;

// Process flags set from the command line.
bool IsRunningCommandlet();
void SetIsRunningCommandlet(bool bInRunningCommandlet);
bool IsRunningDedicatedServer();
void SetIsRunningDedicatedServer(bool bInDedicatedServer);
struct FApp {
  // No user is there to answer prompts (automation, build machines).
  static bool IsUnattended();
  static void SetUnattended(bool bInUnattended);
  // The game's internal name ("UnrealGame" until the game module names itself).
  static FString GetProjectName();
  static void SetProjectName(const FString& InProjectName);
};

// A world slot of the engine: one per game instance, plus worlds made without one.
struct FWorldContext {
  EWorldType::Type WorldType = EWorldType::None;
  FName ContextHandle;
  TObjectPtr<UGameInstance> OwningGameInstance;
  int32 PIEInstance = INDEX_NONE;

  UWorld* World() const;
  // Tells the owning game instance when the world changes (OnWorldChanged).
  void SetCurrentWorld(UWorld* World);
  // A travel to make once the worlds have ticked in the engine's next frame (empty: none).
  FString TravelURL;

 private:
  TWeakObjectPtr<UWorld> ThisCurrentWorld;
};

// Iterates as FWorldContext&; contexts keep their address while they exist.
class FWorldContextList {
 public:
  class FIterator {
   public:
    using Inner = TArray<std::unique_ptr<FWorldContext>>::const_iterator;
    explicit FIterator(Inner InIt) : It(InIt) {}
    FWorldContext& operator*() const { return **It; }
    FWorldContext* operator->() const { return It->get(); }
    FIterator& operator++() {
      ++It;
      return *this;
    }
    bool operator!=(const FIterator& Other) const { return It != Other.It; }
    bool operator==(const FIterator& Other) const { return It == Other.It; }

   private:
    Inner It;
  };
  FIterator begin() const { return FIterator(Contexts.begin()); }
  FIterator end() const { return FIterator(Contexts.end()); }
  int32 Num() const { return static_cast<int32>(Contexts.size()); }
  FWorldContext& operator[](int32 Index) const { return *Contexts[static_cast<std::size_t>(Index)]; }

 private:
  friend class UEngine;
  TArray<std::unique_ptr<FWorldContext>> Contexts;
};

DECLARE_MULTICAST_DELEGATE(FOnPostEngineInit);

class UEngine : public UObject {
  QD_CLASS(UEngine, UObject)

  UEngine();
  ~UEngine() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Creates the engine subsystems, becomes GEngine when there is none, then broadcasts
  // OnPostEngineInit.
  virtual void Init();
  // Destroys every world (Quit), shuts down every game instance, then deinitialises the
  // engine subsystems and stops being GEngine.
  virtual void PreExit();
  virtual void Tick(float DeltaSeconds, bool bIdleMode = false);
  bool IsInitialized() const { return bIsInitialized; }
  // Inside Tick.
  bool IsTicking() const { return bIsTicking; }
  static FOnPostEngineInit OnPostEngineInit;

  // The asset manager (a UAssetManager of the framework), made after the engine started.
  TObjectPtr<UObject> AssetManager;

  // ---- World contexts ---------------------------------------------------------------------
  FWorldContext& CreateNewWorldContext(EWorldType::Type WorldType);
  // Removes the context that holds the world (the game instance keeps none then).
  void DestroyWorldContext(UWorld* InWorld);
  const FWorldContextList& GetWorldContexts() const { return WorldList; }
  FWorldContext* GetWorldContextFromWorld(const UWorld* InWorld) const;
  FWorldContext* GetWorldContextFromGameInstance(const UGameInstance* GameInstance) const;
  FWorldContext* GetWorldContextFromHandle(FName WorldContextHandle) const;
  // The world of an object (itself, or what its GetWorld answers); ErrorMode says what to do
  // when it has none.
  UWorld* GetWorldFromContextObject(const UObject* Object, EGetWorldErrorMode ErrorMode) const;
  // The first game world among the contexts (or the hint when it is a game world).
  UWorld* GetCurrentPlayWorld(UWorld* PossiblePlayWorld = nullptr) const;

  // ---- Travel -----------------------------------------------------------------------------
  // Replaces the context's world with a new one of the URL's map, as a non-seamless travel
  // does: the old world ends play (a level transition) and goes, then the new one is made with
  // the URL, its net mode chosen by it (a host: client; a dedicated server stays one;
  // "listen": listen server; otherwise standalone) and its map's actors placed, and begins
  // play. FWorldDelegates::OnWorldLoadedForPlay follows. False (with the reason) when the URL
  // names no valid map, the map's document is refused whole (the new world goes again) or the
  // world could not be made.
  bool LoadMap(FWorldContext& Context, const FURL& URL, FString& OutError);
  // Parses the URL and loads its map for the context.
  bool Browse(FWorldContext& Context, const FString& URL, FString& OutError);
  // Makes the context's pending travel (TravelURL), if any.
  void TickWorldTravel(FWorldContext& Context);

  // ---- Game instances ---------------------------------------------------------------------
  // Creates a game instance of the class (UGameInstance when none) with a world context of
  // its own, and runs its Init.
  UGameInstance* CreateGameInstance(UClass* GameInstanceClass = nullptr);
  // Destroys its world, runs Shutdown, drops its context and marks it garbage.
  void DestroyGameInstance(UGameInstance* GameInstance);

  // ---- Engine subsystems ------------------------------------------------------------------
  template <typename T>
  T* GetEngineSubsystem() const {
    return SubsystemCollection.GetSubsystem<T>();
  }
  UEngineSubsystem* GetEngineSubsystemBase(const UClass* SubsystemClass) const {
    return SubsystemCollection.GetSubsystem(SubsystemClass);
  }
  template <typename T = UEngineSubsystem>
  TArray<T*> GetEngineSubsystemArray() const {
    return SubsystemCollection.GetSubsystemArray<T>();
  }

 private:
  void UpdateAverageFrameTime(float DeltaSeconds);

  FWorldContextList WorldList;
  TSubsystemCollection<UEngineSubsystem> SubsystemCollection;
  int32 NextWorldContextHandle = 0;
  double TimeSinceLastCollection = 0.0;
  bool bIsInitialized = false;
  bool bIsTicking = false;
};
