#pragma once
// Per-tag values: each tag holds a float (TagToCountMap) and its integer part (Stacks). The
// stacks replicate as a fast array; both halves are saved.

#include "Net/FastArraySerializer.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"

struct FQD_GameplayTagStack : public FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FQD_GameplayTagStack, FFastArraySerializerItem)

  FQD_GameplayTagStack() = default;
  FQD_GameplayTagStack(const FGameplayTag& InTag, int32 InStackCount, float InValue)
      : Tag(InTag), StackCount(InStackCount), Value(InValue) {}

  FGameplayTag Tag;
  int32 StackCount = 0;
  // The untruncated value, so receiving machines read what the server's map holds.
  float Value = 0.f;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnTagStackChanged, const FQD_GameplayTagStack&);

struct FQD_GameplayTagValueContainer : public FFastArraySerializer {
  QD_STRUCT_DERIVED(FQD_GameplayTagValueContainer, FFastArraySerializer)

  TArray<FQD_GameplayTagStack> Stacks;
  TMap<FGameplayTag, float> TagToCountMap;

  // Raised for every stack that is written or removed, here and on receiving machines.
  FQD_OnTagStackChanged OnTagStackChanged;

  // The value becomes Value (its integer part in Stacks); 0 and invalid tags change nothing.
  void SetStack(const FGameplayTag& Tag, float Value);
  void AddStack(const FGameplayTag& Tag, float Delta);
  // Lowers the stack by Amount; at or below zero the tag goes.
  void RemoveStack(const FGameplayTag& Tag, float Amount);
  void SetStacks(const TMap<FGameplayTag, float>& Map);

  float GetValue(const FGameplayTag& Tag) const;
  bool ContainsTag(const FGameplayTag& Tag) const { return TagToCountMap.contains(Tag); }
  bool IsEmpty() const { return TagToCountMap.empty() && Stacks.empty(); }

  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FQD_GameplayTagStack, FQD_GameplayTagValueContainer>(Stacks, Parms, *this);
  }
  // Receiving machines rebuild the map from the stacks they got.
  void PostReplicatedAdd(const TArray<int32>& Indices, int32 FinalSize);
  void PostReplicatedChange(const TArray<int32>& Indices, int32 FinalSize);
  void PreReplicatedRemove(const TArray<int32>& Indices, int32 FinalSize);

 private:
  void RemoveStackAt(int32 Index);
};
