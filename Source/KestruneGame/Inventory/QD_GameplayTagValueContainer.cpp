/*
 * Stores a number per gameplay tag in two halves that must change together: a list that replicates
 * and a map that answers lookups. Local writes update both, mark the list dirty and then raise the
 * change event. On receiving machines the replication callbacks bring the map in line with the
 * list and raise the same event.
 */
#include "KestruneGame/Inventory/QD_GameplayTagValueContainer.h"

#include <cmath>

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_GameplayTagStack, KestruneGame) {
  QD_PROPERTY(R, Tag, CPF_SaveGame | CPF_BlueprintVisible);
  QD_PROPERTY(R, StackCount, CPF_SaveGame | CPF_BlueprintVisible);
  // Not flagged for saving; the untruncated number is saved through TagToCountMap.
  QD_PROPERTY(R, Value);
}

QD_IMPLEMENT_STRUCT(FQD_GameplayTagValueContainer, KestruneGame) {
  QD_PROPERTY(R, Stacks, CPF_SaveGame);
  QD_PROPERTY(R, TagToCountMap, CPF_SaveGame);
}
QD_NET_DELTA_SERIALIZER(FQD_GameplayTagValueContainer)

namespace {
int32 Truncate(float Value) {
  const double T = std::trunc(static_cast<double>(Value));
  if (T >= 2147483647.0) return 2147483647;
  if (T <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32>(T);
}
}  // namespace

void FQD_GameplayTagValueContainer::SetStack(const FGameplayTag& Tag, float Value) {
  if (!Tag.IsValid()) {
    UE_LOG(LogKestrune, Warning, "An invalid tag was passed to SetStack");
    return;
  }
  if (Value == 0.f) return;
  for (FQD_GameplayTagStack& Stack : Stacks) {
    if (Stack.Tag != Tag) continue;
    Stack.StackCount = Truncate(Value);
    Stack.Value = Value;
    TagToCountMap[Tag] = Value;
    MarkItemDirty(Stack);
    OnTagStackChanged.Broadcast(Stack);
    return;
  }
  FQD_GameplayTagStack& Added = Stacks.emplace_back(Tag, Truncate(Value), Value);
  TagToCountMap[Tag] = Value;
  MarkItemDirty(Added);
  OnTagStackChanged.Broadcast(Added);
}

void FQD_GameplayTagValueContainer::AddStack(const FGameplayTag& Tag, float Delta) {
  if (!Tag.IsValid()) {
    UE_LOG(LogKestrune, Warning, "An invalid tag was passed to SetStack");
    return;
  }
  // Adds to the float in the map, not to the truncated count: 1.5 plus 1.0 stores 2.5 with a
  // StackCount of 2.
  const float Sum = GetValue(Tag) + Delta;
  // A stat that reaches exactly zero is gone, as a removal to zero leaves it; SetStack alone
  // would keep the old value.
  if (Sum == 0.f && ContainsTag(Tag)) {
    for (int32 Index = 0; Index < Num(Stacks); ++Index) {
      if (Stacks[Index].Tag == Tag) {
        RemoveStackAt(Index);
        break;
      }
    }
    TagToCountMap.erase(Tag);
    // The erased item can no longer be marked itself, so the array is marked for the removal to
    // replicate.
    MarkArrayDirty();
    return;
  }
  SetStack(Tag, Sum);
}

void FQD_GameplayTagValueContainer::RemoveStack(const FGameplayTag& Tag, float Amount) {
  if (!Tag.IsValid()) {
    UE_LOG(LogKestrune, Warning, "An invalid tag was passed to RemoveStack");
    return;
  }
  if (Amount == 0.f) return;
  for (int32 Index = 0; Index < Num(Stacks); ++Index) {
    FQD_GameplayTagStack& Stack = Stacks[Index];
    if (Stack.Tag != Tag) continue;
    if (static_cast<float>(Stack.StackCount) > Amount) {
      Stack.StackCount = Truncate(static_cast<float>(Stack.StackCount) - Amount);
      // Works on the whole count, so the fraction goes: 5.7 less 2 becomes 3.
      Stack.Value = static_cast<float>(Stack.StackCount);
      TagToCountMap[Tag] = Stack.Value;
      MarkItemDirty(Stack);
      OnTagStackChanged.Broadcast(Stack);
    } else {
      RemoveStackAt(Index);
      TagToCountMap.erase(Tag);
    }
    MarkArrayDirty();
    return;
  }
}

void FQD_GameplayTagValueContainer::RemoveStackAt(int32 Index) {
  // Copies the tag before the erase; a count of 0 tells listeners that the tag is gone.
  FQD_GameplayTagStack Removed(Stacks[Index].Tag, 0, 0.f);
  Stacks.erase(Stacks.begin() + Index);
  OnTagStackChanged.Broadcast(Removed);
}

void FQD_GameplayTagValueContainer::SetStacks(const TMap<FGameplayTag, float>& Map) {
  // Merges into what is there: tags absent from Map keep their values, and zero values are ignored
  // by SetStack.
  for (const auto& [Tag, Value] : Map) {
    if (Tag.IsValid()) {
      SetStack(Tag, Value);
    } else {
      UE_LOG(LogKestrune, Warning, "An invalid tag was passed to SetStacks and will be skipped");
    }
  }
}

float FQD_GameplayTagValueContainer::GetValue(const FGameplayTag& Tag) const {
  const auto Found = TagToCountMap.find(Tag);
  return Found != TagToCountMap.end() ? Found->second : 0.f;
}

void FQD_GameplayTagValueContainer::PostReplicatedAdd(const TArray<int32>& Indices, int32) {
  for (int32 Index : Indices) {
    const FQD_GameplayTagStack& Stack = Stacks[Index];
    // Takes Value rather than StackCount, so lookups here keep the fraction.
    TagToCountMap[Stack.Tag] = Stack.Value;
    OnTagStackChanged.Broadcast(Stack);
  }
}

void FQD_GameplayTagValueContainer::PostReplicatedChange(const TArray<int32>& Indices, int32 FinalSize) {
  PostReplicatedAdd(Indices, FinalSize);
}

void FQD_GameplayTagValueContainer::PreReplicatedRemove(const TArray<int32>& Indices, int32) {
  // Runs while the items are still in Stacks, so their tags can be read.
  for (int32 Index : Indices) {
    TagToCountMap.erase(Stacks[Index].Tag);
    OnTagStackChanged.Broadcast(FQD_GameplayTagStack(Stacks[Index].Tag, 0, 0.f));
  }
}
