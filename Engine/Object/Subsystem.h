#pragma once
// Subsystems: objects whose lifetime follows an owner (the engine, a game instance, a world, a
// local player, a game state). A collection made for a base class creates one instance of every
// concrete subclass of that base when its owner starts, and ends them in reverse when it stops.

#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class FSubsystemCollectionBase;

class USubsystem : public UObject {
  QD_CLASS(USubsystem, UObject)

  // Asked on the class default object, with the owner the instance would get as its outer.
  virtual bool ShouldCreateSubsystem(UObject* Outer) const { return true; }
  // Other subsystems of the same collection this one needs are made ready through
  // Collection.InitializeDependency before this call returns.
  virtual void Initialize(FSubsystemCollectionBase& Collection) {}
  virtual void Deinitialize() {}
};

// One collection per owner. It works for any base class and any outer, so project code can
// keep its own collections (the game state keeps one for its subsystems).
class FSubsystemCollectionBase {
 public:
  explicit FSubsystemCollectionBase(UClass* InBaseType);
  virtual ~FSubsystemCollectionBase();
  FSubsystemCollectionBase(const FSubsystemCollectionBase&) = delete;
  FSubsystemCollectionBase& operator=(const FSubsystemCollectionBase&) = delete;

  // Creates one subsystem of every concrete subclass of the base class (script stand-ins
  // included) whose class default object agrees, in class registration order, with NewOuter
  // as outer. A second call without Deinitialize is refused.
  void Initialize(UObject* NewOuter);
  // Deinitialises in reverse order of completed initialisation, then lets the objects go.
  void Deinitialize();

  bool IsInitialized() const { return bInitialized; }
  // True while Initialize is creating subsystems (the only time dependencies may be added).
  bool IsPopulating() const { return bPopulating; }
  UObject* GetOuter() const { return Outer.Get(); }
  UClass* GetBaseType() const { return BaseType; }

  // From a subsystem's Initialize: creates and initialises that class first, or returns it
  // when it already exists. None when the class is not a concrete subclass of the base, when
  // its default object declines, or when called outside initialisation.
  USubsystem* InitializeDependency(UClass* SubsystemClass);
  template <typename T>
  T* InitializeDependency() {
    return Cast<T>(InitializeDependency(T::StaticClass()));
  }

  // The subsystem of exactly this class, else the first (in initialisation order) derived
  // from it; none when there is neither.
  USubsystem* GetSubsystemInternal(const UClass* SubsystemClass) const;
  // Every subsystem that is of the class or derived from it, in initialisation order.
  TArray<USubsystem*> GetSubsystemArrayInternal(const UClass* SubsystemClass) const;
  // Every subsystem, in initialisation order.
  TArray<USubsystem*> GetAllSubsystems() const;
  int32 Num() const { return static_cast<int32>(Initialised.size()); }

  // Adds a subsystem of a class registered after Initialize (a script class loaded later).
  // Returns the existing one when the class already has a subsystem here.
  USubsystem* AddSubsystem(UClass* SubsystemClass);

  // Keeps every subsystem of the collection alive; the owner calls it from its own
  // AddReferencedObjects.
  void AddReferencedObjects(FReferenceCollector& Collector) const;

 private:
  bool IsCandidateClass(const UClass* Class) const;
  USubsystem* AddAndInitializeSubsystem(UClass* SubsystemClass);

  UClass* BaseType = nullptr;
  FWeakObjectPtr Outer;
  bool bInitialized = false;
  bool bPopulating = false;
  bool bDeinitializing = false;
  // By exact class, including subsystems whose Initialize is still running.
  TMap<const UClass*, TObjectPtr<USubsystem>> ByClass;
  // In order of completed initialisation; the reverse is the deinitialisation order.
  TArray<TObjectPtr<USubsystem>> Initialised;
};

template <typename TBase>
class TSubsystemCollection : public FSubsystemCollectionBase {
 public:
  TSubsystemCollection() : FSubsystemCollectionBase(TBase::StaticClass()) {}

  template <typename T>
  T* GetSubsystem() const {
    static_assert(std::is_base_of_v<TBase, T>, "the class is not a subsystem of this collection");
    return static_cast<T*>(GetSubsystemInternal(T::StaticClass()));
  }
  TBase* GetSubsystem(const UClass* SubsystemClass) const {
    return static_cast<TBase*>(GetSubsystemInternal(SubsystemClass));
  }
  template <typename T = TBase>
  TArray<T*> GetSubsystemArray() const {
    TArray<T*> Result;
    for (USubsystem* S : GetSubsystemArrayInternal(T::StaticClass())) Result.push_back(static_cast<T*>(S));
    return Result;
  }
  template <typename F>
  void ForEachSubsystem(F&& Visitor) const {
    for (USubsystem* S : GetAllSubsystems()) Visitor(static_cast<TBase*>(S));
  }
};
