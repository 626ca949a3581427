#pragma once
// ULocalPlayer: a player on this machine, owned by its game instance, with its own subsystems.

#include "Object/Subsystem.h"
#include "World/OnlineReplStructs.h"
#include "World/LocalPlayerSubsystem.h"

class UGameInstance;
class UWorld;

class ULocalPlayer : public UObject {
  QD_CLASS(ULocalPlayer, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // From UGameInstance::AddLocalPlayer: creates the player's subsystems.
  virtual void PlayerAdded(int32 InControllerId);
  // From UGameInstance::RemoveLocalPlayer: deinitialises them.
  virtual void PlayerRemoved();

  int32 GetControllerId() const { return ControllerId; }
  void SetControllerId(int32 NewControllerId) { ControllerId = NewControllerId; }
  UGameInstance* GetGameInstance() const;
  // The game instance's first local player (the one whose settings speak for the machine).
  bool IsPrimaryPlayer() const;

  // The player's unique net id, as the online services gave it (none until they do); a join or
  // a login on this machine carries it.
  const FUniqueNetIdRepl& GetPreferredUniqueNetId() const { return CachedUniqueNetId; }
  void SetCachedUniqueNetId(const FUniqueNetIdRepl& NewId) { CachedUniqueNetId = NewId; }
  // The name the player joins with ("" lets the server choose).
  FString GetNickname() const { return Nickname; }
  void SetNickname(const FString& InNickname) { Nickname = InNickname; }
  UWorld* GetWorld() const override;

  template <typename T>
  T* GetSubsystem() const {
    return SubsystemCollection.GetSubsystem<T>();
  }
  template <typename T>
  static T* GetSubsystem(const ULocalPlayer* LocalPlayer) {
    return LocalPlayer ? LocalPlayer->GetSubsystem<T>() : nullptr;
  }
  ULocalPlayerSubsystem* GetSubsystemBase(const UClass* SubsystemClass) const {
    return SubsystemCollection.GetSubsystem(SubsystemClass);
  }
  template <typename T = ULocalPlayerSubsystem>
  TArray<T*> GetSubsystemArray() const {
    return SubsystemCollection.GetSubsystemArray<T>();
  }

 private:
  int32 ControllerId = INDEX_NONE;
  FUniqueNetIdRepl CachedUniqueNetId;
  FString Nickname;
  TSubsystemCollection<ULocalPlayerSubsystem> SubsystemCollection;
};
