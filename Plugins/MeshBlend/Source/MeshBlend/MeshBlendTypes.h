#pragma once
// Size classes, option and marker tags, the mesh asset's blend user data, and the chunked work
// queue the activator feeds from.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Framework/AssetUserData.h"
#include "Object/Class.h"

class AActor;
class UActorComponent;
class UStaticMeshComponent;

enum class EAutoBlendOption : uint8 { Small = 0, Medium = 1, Large = 2, Extra_Large = 3, Disabled = 4 };
QD_DECLARE_ENUM(EAutoBlendOption)

namespace MeshBlendTags {
extern const FName Small;
extern const FName Medium;
extern const FName Large;
extern const FName ExtraLarge;
extern const FName Disabled;
extern const FName PooledActor;
extern const FName HasPrimitiveData;
// The option tag of a size class (none above Disabled).
FName ForOption(EAutoBlendOption Option);
}  // namespace MeshBlendTags

// Carried by a static or skeletal mesh asset: the size class its components blend as.
class UAutoBlendUserData : public UAssetUserData {
  QD_CLASS(UAutoBlendUserData, UAssetUserData)
  EAutoBlendOption AutoBlendOption = EAutoBlendOption::Medium;
};

// Declared with the plug-in's types; nothing reads it.
struct FMeshBlendActorCheckAgainItem {
  QD_STRUCT(FMeshBlendActorCheckAgainItem)
  float StopCheckingAfter = 0.0f;
  bool HasBeenCheckedOnce = false;
};

namespace MeshBlend {
// The option found on the tags (Disabled first, then Small..ExtraLarge); false when none.
bool FindOptionTag(const TArray<FName>& Tags, EAutoBlendOption& OutOption);
// The actor's option from its tags, else its owners' (a bounded walk); false when none.
bool FindActorOption(const AActor* Actor, EAutoBlendOption& OutOption);
// Components that take part: static mesh components (instanced ones included).
UStaticMeshComponent* AsMeshComponent(UActorComponent* Component);
// The option of the component's mesh asset user data; false when it has none.
bool FindMeshUserDataOption(const UStaticMeshComponent* Component, EAutoBlendOption& OutOption);
// Removes every occurrence of Tag; true when one was there.
bool RemoveAllTags(TArray<FName>& Tags, FName Tag);
}  // namespace MeshBlend

// Appending never moves existing entries: entries live in fixed chunks reserved up front, and
// removal swaps the chunk's last entry into the hole.
template <typename T, int32 ChunkCapacity>
class TMeshBlendChunkedQueue {
 public:
  void Append(T Entry) {
    for (auto& Chunk : Chunks) {
      if (static_cast<int32>(Chunk->size()) < ChunkCapacity) {
        Chunk->push_back(std::move(Entry));
        return;
      }
    }
    auto Chunk = std::make_unique<TArray<T>>();
    Chunk->reserve(ChunkCapacity);
    Chunk->push_back(std::move(Entry));
    Chunks.push_back(std::move(Chunk));
  }

  // The entry at the read position, advancing past it; null at the end.
  T* Read() {
    while (ChunkIndex < static_cast<int32>(Chunks.size())) {
      TArray<T>& Chunk = *Chunks[ChunkIndex];
      if (EntryIndex < static_cast<int32>(Chunk.size())) return &Chunk[EntryIndex++];
      ++ChunkIndex;
      EntryIndex = 0;
    }
    return nullptr;
  }

  void StepBack() {
    if (EntryIndex > 0) {
      --EntryIndex;
      return;
    }
    while (ChunkIndex > 0) {
      --ChunkIndex;
      const int32 Count = static_cast<int32>(Chunks[ChunkIndex]->size());
      if (Count > 0) {
        EntryIndex = Count - 1;
        return;
      }
    }
    ChunkIndex = 0;
    EntryIndex = 0;
  }

  // Removes the entry last read: the next Read returns what followed it (or the swapped-in one).
  void RemoveCurrent() {
    StepBack();
    if (ChunkIndex >= static_cast<int32>(Chunks.size())) return;
    TArray<T>& Chunk = *Chunks[ChunkIndex];
    if (EntryIndex >= static_cast<int32>(Chunk.size())) return;
    if (EntryIndex + 1 != static_cast<int32>(Chunk.size())) Chunk[EntryIndex] = std::move(Chunk.back());
    Chunk.pop_back();
    if (Chunk.empty() && Chunks.size() > 1) {
      Chunks.erase(Chunks.begin() + ChunkIndex);
      // Continue with the chunk that took this one's place.
      EntryIndex = 0;
    }
  }

  void ResetReadPosition() {
    ChunkIndex = 0;
    EntryIndex = 0;
  }
  void Reset() {
    Chunks.clear();
    ResetReadPosition();
  }
  int32 Num() const {
    int32 Count = 0;
    for (const auto& Chunk : Chunks) Count += static_cast<int32>(Chunk->size());
    return Count;
  }
  bool IsEmpty() const { return Num() == 0; }
  int32 NumChunks() const { return static_cast<int32>(Chunks.size()); }
  template <typename F>
  bool ContainsIf(F&& Predicate) const {
    for (const auto& Chunk : Chunks) {
      for (const T& Entry : *Chunk) {
        if (Predicate(Entry)) return true;
      }
    }
    return false;
  }

 private:
  TArray<std::unique_ptr<TArray<T>>> Chunks;
  int32 ChunkIndex = 0;
  int32 EntryIndex = 0;
};
