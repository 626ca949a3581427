#pragma once
// Replicated types the net tests share.

#include "Net/FastArraySerializer.h"
#include "Net/NetworkHooks.h"
#include "Net/RemoteCall.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"

struct FNetTestItem : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FNetTestItem, FFastArraySerializerItem)
  int32 Value = 0;
  FString Tag;
  void PostReplicatedAdd(const struct FNetTestItemArray& Array);
  void PostReplicatedChange(const struct FNetTestItemArray& Array);
  void PreReplicatedRemove(const struct FNetTestItemArray& Array);
};

struct FNetTestItemArray : FFastArraySerializer {
  QD_STRUCT_DERIVED(FNetTestItemArray, FFastArraySerializer)
  TArray<FNetTestItem> Items;
  // Client-side record of callbacks: "add:<Tag>=<Value>", "change:...", "remove:...", "receive".
  mutable TArray<FString> Events;
  void PostReplicatedReceive(const FFastArrayPostReceiveParameters&) { Events.push_back("receive"); }
  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FNetTestItem, FNetTestItemArray>(Items, Parms, *this);
  }
};

struct FNetTestPayload {
  QD_STRUCT(FNetTestPayload)
  int32 A = 0;
  FString B;
  TArray<int32> List;
  bool operator==(const FNetTestPayload&) const = default;
};

class ANetTestActor : public AActor, public INetReplicationHooks {
  QD_CLASS(ANetTestActor, AActor)

  ANetTestActor();

  // Replicated state.
  int32 Health = 100;
  FString Label;
  int32 InitialOnlyValue = 0;
  int32 OwnerOnlyValue = 0;
  int32 SkipOwnerValue = 0;
  int32 Switchable = 0;
  FNetTestPayload Payload;
  TObjectPtr<AActor> Friend;
  FNetTestItemArray Items;

  // Server: PreReplication switches Switchable off while this is false.
  bool bSendSwitchable = true;

  // Client-side records.
  TArray<int32> HealthNotifies;   // previous values given to OnRep_Health
  TArray<int32> HealthSeenInNotify;
  // The counter of the actor's test component (if any) as OnRep_Health saw it.
  TArray<int32> CounterSeenInHealthNotify;
  int32 LabelNotifies = 0;
  int32 PostNetReceives = 0;
  // "receive", "OnRep_Health", "OnRep_Label", "after": the order of one update's steps.
  TArray<FString> ReceiveSteps;
  TArray<FString> Calls;

  void OnRep_Health(int32 OldHealth);
  void OnRep_Label();

  void Server_SetHealth(int32 NewHealth);
  void Server_Unreliable(int32 Value);
  void Server_SetFriend(AActor* NewFriend);
  void Client_Ping(const FString& Text);
  void MC_Reliable(int32 Value);
  void MC_Unreliable(int32 Value);

  void PreReplication(IRepChangedPropertyTracker& ChangedPropertyTracker) override;
  void PostNetReceive() override {
    ++PostNetReceives;
    ReceiveSteps.push_back("receive");
  }
  void PostRepNotifies() override { ReceiveSteps.push_back("after"); }
};

// Plain values only, with owner conditions: no delta, no references.
class ANetTestPlainActor : public AActor {
  QD_CLASS(ANetTestPlainActor, AActor)

  ANetTestPlainActor();

  int32 Health = 100;
  int32 OwnerOnlyValue = 0;
  int32 SkipOwnerValue = 0;
  float Speed = 0.f;
};

// More plain values than a pass keeps its copies of inline.
class ANetTestWidePlainActor : public AActor {
  QD_CLASS(ANetTestWidePlainActor, AActor)

  ANetTestWidePlainActor();

  static constexpr int32 NumValues = 14;
  int64 Values[NumValues] = {};
};

// Small plain values beside ones that do not fit one word with their header (a wide integer,
// a string), so one frame's changes may take either way into the message.
class ANetTestMixedPlainActor : public AActor {
  QD_CLASS(ANetTestMixedPlainActor, AActor)

  ANetTestMixedPlainActor();

  int32 Small = 0;
  int64 Big = 0;
  FString Name;
  int32 After = 0;
};

// A component with replicated state and a server call, and a plain sub-object.
class UNetTestComponent : public UActorComponent {
  QD_CLASS(UNetTestComponent, UActorComponent)
  UNetTestComponent();
  int32 Counter = 0;
  void Server_Bump(int32 By);
};

class UNetTestSubObject : public UObject, public INetRemoteCallTarget {
  QD_CLASS(UNetTestSubObject, UObject)
  bool IsSupportedForNetworking() const override { return true; }
  int32 GetFunctionCallspace(UFunction* Function) override;
  bool CallRemoteFunction(UFunction* Function, void* Parms) override;
  int32 Score = 0;
  int32 ScoreNotifies = 0;
  void OnRep_Score() { ++ScoreNotifies; }
  void Server_AddScore(int32 By);
};

class ANetTestActorWithComponent : public ANetTestActor {
  QD_CLASS(ANetTestActorWithComponent, ANetTestActor)
  ANetTestActorWithComponent();
  TObjectPtr<UNetTestComponent> Component;
};

// Made by each machine itself under one name.
class ANetTestStableActor : public ANetTestActor {
  QD_CLASS(ANetTestStableActor, ANetTestActor)
  bool IsNameStableForNetworking() const override { return true; }
  bool IsFullNameStableForNetworking() const override { return true; }
};
