#pragma once
// UGameInstance: the game's state that outlives worlds (one per running game: a server or
// each client), with its subsystems and local players.

#include "Object/Subsystem.h"
#include "World/GameInstanceSubsystem.h"

class UEngine;
class ULocalPlayer;
class UWorld;
struct FWorldContext;

class UGameInstance : public UObject {
  QD_CLASS(UGameInstance, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // The base creates the game-instance subsystems; overrides call it first.
  virtual void Init();
  // The base removes the local players and deinitialises the subsystems; overrides call it last.
  virtual void Shutdown();
  bool IsInitialized() const { return bInitialized; }

  // The world of this instance's context changed (a travel calls it twice: the old world to
  // none, then none to the new one). The base does nothing.
  virtual void OnWorldChanged(UWorld* OldWorld, UWorld* NewWorld) {}

  UWorld* GetWorld() const override;
  UEngine* GetEngine() const;
  FWorldContext* GetWorldContext() const { return WorldContext; }
  void SetWorldContext(FWorldContext* InWorldContext) { WorldContext = InWorldContext; }
  // The process runs as a dedicated server, or this instance's world is one.
  bool IsDedicatedServerInstance() const;

  // ---- Local players ----------------------------------------------------------------------
  // Creates a player of LocalPlayerClass (ULocalPlayer when none) and adds it. None, with
  // OutError set, when the controller id is taken or negative.
  ULocalPlayer* CreateLocalPlayer(int32 ControllerId, FString& OutError);
  // Returns the player's index, or INDEX_NONE when it was already added.
  virtual int32 AddLocalPlayer(ULocalPlayer* NewPlayer, int32 ControllerId);
  virtual bool RemoveLocalPlayer(ULocalPlayer* ExistingPlayer);
  int32 GetNumLocalPlayers() const { return Num(LocalPlayers); }
  ULocalPlayer* GetLocalPlayerByIndex(int32 Index) const;
  ULocalPlayer* GetFirstGamePlayer() const { return GetLocalPlayerByIndex(0); }
  ULocalPlayer* FindLocalPlayerFromControllerId(int32 ControllerId) const;
  const TArray<ULocalPlayer*>& GetLocalPlayers() const { return LocalPlayers; }
  UClass* LocalPlayerClass = nullptr;

  // ---- Kept alive ------------------------------------------------------------------------
  // Objects the instance keeps referenced for whoever registered them. Each registration is
  // counted: an object stays referenced until it was unregistered as often as registered.
  void RegisterReferencedObject(UObject* ObjectToReference);
  void UnregisterReferencedObject(UObject* ObjectToReference);
  int32 CountReferencedObject(const UObject* Object) const;

  // ---- Subsystems -------------------------------------------------------------------------
  template <typename T>
  T* GetSubsystem() const {
    return SubsystemCollection.GetSubsystem<T>();
  }
  template <typename T>
  static T* GetSubsystem(const UGameInstance* GameInstance) {
    return GameInstance ? GameInstance->GetSubsystem<T>() : nullptr;
  }
  UGameInstanceSubsystem* GetSubsystemBase(const UClass* SubsystemClass) const {
    return SubsystemCollection.GetSubsystem(SubsystemClass);
  }
  template <typename T = UGameInstanceSubsystem>
  TArray<T*> GetSubsystemArray() const {
    return SubsystemCollection.GetSubsystemArray<T>();
  }

 private:
  TSubsystemCollection<UGameInstanceSubsystem> SubsystemCollection;
  TArray<ULocalPlayer*> LocalPlayers;
  TArray<TObjectPtr<UObject>> ReferencedObjects;
  FWorldContext* WorldContext = nullptr;
  bool bInitialized = false;
};
