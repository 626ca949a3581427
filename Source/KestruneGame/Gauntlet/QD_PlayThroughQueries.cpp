/*
 * Answers questions about one world by reading its live actors, components and subsystems. Nothing
 * is kept between calls, so a step can ask the server and each client the same question, or poll
 * until the answer changes. Lists of names and counts come back sorted, so equal contents give
 * equal lists, while players and markers keep the order they are found in. A missing component or
 * subsystem yields an empty, zero, false or negative answer, and DescribeWorld turns several of
 * the answers into text.
 */
#include "KestruneGame/Gauntlet/QD_PlayThroughQueries.h"

#include <algorithm>
#include <bit>

#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/Character/QD_DruvelCharacter.h"
#include "KestruneGame/Construction/QD_StructureGridActor.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityLibraryState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Dialogue/QD_DialogueInstance.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "QD_FogOfWarSubsystem.h"
#include "QD_FogOfWarSubsystemActor.h"
#include "Components/QD_MapManager.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace QD_PlayThroughQueries {
namespace {
// Sorted by text, so the order in which the tags were added does not matter when two machines or
// two hosts are compared. Duplicates stay in the list.
TArray<FString> TagNames(const TArray<FGameplayTag>& Tags) {
  TArray<FString> Names;
  for (const FGameplayTag& Tag : Tags) Names.push_back(Tag.ToString());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The default case also covers values outside the enum, so the result is never null and can go
// straight into a string.
const char* KindName(EQD_GurrowIdentityType Type) {
  switch (Type) {
    case EQD_GurrowIdentityType::RandomizedGurrow: return "RandomizedGurrow";
    case EQD_GurrowIdentityType::AuthoredGurrow: return "AuthoredGurrow";
    case EQD_GurrowIdentityType::Druvel: return "Druvel";
    case EQD_GurrowIdentityType::Player: return "Player";
    default: return "Invalid";
  }
}

// Reads the pawn without a check; callers test IsValid first.
bool IsPlayed(const APawn* Pawn) { return Pawn->IsPlayerControlled(); }

// The words returned here become the keys of the count by state. Walking needs a squared speed
// above 1.0: a velocity of (0.6, 0.6, 0) gives 0.72 and counts as standing. The speed is looked at
// only in the two walking modes, so a creature hanging motionless in the falling mode still reads
// as falling.
const char* MovementState(const AQD_CreatureCharacter* Creature) {
  const UCharacterMovementComponent* Movement = Creature->GetCharacterMovement();
  if (!Movement) return "still";
  switch (Movement->MovementMode) {
    case MOVE_Walking:
    case MOVE_NavWalking:
      return Movement->Velocity.SizeSquared() > 1.0 ? "walking" : "standing";
    case MOVE_Falling: return "falling";
    case MOVE_Swimming: return "swimming";
    case MOVE_Flying: return "flying";
    default: return "still";
  }
}
}  // namespace

// A controller whose player state has not arrived yet is left out, so the count can rise a little
// after a player joins.
TArray<APlayerController*> GetPlayers(UWorld* World) {
  TArray<APlayerController*> Players;
  if (!World) return Players;
  for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
    if (IsValid(Controller) && !Controller->IsActorBeingDestroyed() && Controller->GetPlayerState()) Players.push_back(Controller);
  }
  return Players;
}

AQD_DruvelCharacter* GetDruvel(const APlayerController* Player) {
  return IsValid(Player) ? Cast<AQD_DruvelCharacter>(Player->GetPawn()) : nullptr;
}

// Adds up the stacks of each item class, so the split into stacks does not show: stacks of 40 and
// 25 of one class become a single entry of 65. An invalid Druvel or pack gives an empty list, the
// same as an empty pack.
TArray<TPair<FString, int32>> GetPackContents(const AQD_DruvelCharacter* Druvel) {
  TMap<FString, int64> Counts;
  const UQD_InventoryComponent* Pack = IsValid(Druvel) ? Druvel->Pack.Get() : nullptr;
  if (IsValid(Pack)) {
    Pack->ForEachStack([&](const FQD_InventoryEntry& Entry, int32) {
      // An entry without a valid instance or item definition has no name to count under and is
      // passed over.
      if (const UClass* Definition = IsValid(Entry.Instance.Get()) ? Entry.Instance->GetItemDefinition().Get() : nullptr) {
        Counts[Definition->GetName()] += Entry.StackCount;
      }
      return true;
    });
  }
  TArray<TPair<FString, int32>> Contents;
  // The sum is kept in 64 bits and capped at 1073741824 before narrowing, so a huge total cannot
  // wrap to a negative count.
  for (const auto& [Name, Count] : Counts) Contents.push_back({Name, static_cast<int32>(std::min<int64>(Count, 1 << 30))});
  std::sort(Contents.begin(), Contents.end());
  return Contents;
}

// The counts by state add up to the returned total, since both grow in the same pass. The out list
// is cleared first, so a caller may reuse one array.
int32 CountCreatures(UWorld* World, TArray<TPair<FString, int32>>* OutByState) {
  TMap<FString, int32> ByState;
  int32 Count = 0;
  if (World) {
    for (AQD_CreatureCharacter* Creature : TActorRange<AQD_CreatureCharacter>(World)) {
      if (!IsValid(Creature) || Creature->IsActorBeingDestroyed() || IsPlayed(Creature)) continue;
      ++Count;
      ++ByState[MovementState(Creature)];
    }
  }
  if (OutByState) {
    OutByState->clear();
    for (const auto& [State, N] : ByState) OutByState->push_back({State, N});
    std::sort(OutByState->begin(), OutByState->end());
  }
  return Count;
}

bool HasCreatureNear(UWorld* World, const FVector& Location, double Radius) {
  if (!World) return false;
  for (AQD_CreatureCharacter* Creature : TActorRange<AQD_CreatureCharacter>(World)) {
    if (!IsValid(Creature) || Creature->IsActorBeingDestroyed() || IsPlayed(Creature)) continue;
    // Compares squares to avoid a root, with the edge included: for a radius of 300, a squared
    // distance of 90000 still counts as near. Height counts too.
    if (FVector::DistSquared(Creature->GetActorLocation(), Location) <= Radius * Radius) return true;
  }
  return false;
}

bool IsPlayerGrid(const AQD_StructureGridActor* Grid) {
  // What players build goes through the primary grid to runtime chunks without a save owner.
  return Grid->bIsPrimaryGridActor || (Grid->bIsRuntimeChunk && !Grid->ChunkSaveOwner.Get());
}

// With 12 records in a chunk that has a save owner and 5 in the primary grid, this returns 17 and
// reports 5 as built by players.
int32 CountStructures(UWorld* World, int32* OutBuiltByPlayers) {
  int32 Count = 0;
  int32 Built = 0;
  if (World) {
    // Templates hand their records to runtime chunks, which also hold the players' pieces.
    for (AQD_StructureGridActor* Grid : TActorRange<AQD_StructureGridActor>(World)) {
      // Counting a grid that has a template as well as its chunks could count the same piece
      // twice.
      if (!IsValid(Grid) || Grid->HasTemplate()) continue;
      const int32 Records = Grid->GetStructureRecordCount();
      Count += Records;
      Built += IsPlayerGrid(Grid) ? Records : 0;
    }
  }
  if (OutBuiltByPlayers) *OutBuiltByPlayers = Built;
  return Count;
}

// Ask this before trusting an empty quest list: the list getters also return an empty list while
// the replication actor is missing.
bool AreQuestsReady(UWorld* World) {
  const UQD_QuestStateSubsystem* Quests = World ? UQD_QuestStateSubsystem::Get(World) : nullptr;
  return Quests && Quests->AreQuestsLoaded() && UQD_QuestStateSubsystem::GetQuestReplicationActor(World);
}

TArray<FString> GetActiveQuests(UWorld* World) {
  const AQD_QuestReplicationActor* Quests = UQD_QuestStateSubsystem::GetQuestReplicationActor(World);
  return Quests ? TagNames(Quests->GetActiveQuests()) : TArray<FString>();
}

TArray<FString> GetCompletedQuests(UWorld* World) {
  const AQD_QuestReplicationActor* Quests = UQD_QuestStateSubsystem::GetQuestReplicationActor(World);
  return Quests ? TagNames(Quests->GetCompletedQuests()) : TArray<FString>();
}

// Compares whole tag names, so a parent tag does not find its child, unlike the marker queries
// below.
bool IsQuestActive(UWorld* World, const FString& QuestTag) {
  const TArray<FString> Active = GetActiveQuests(World);
  return std::find(Active.begin(), Active.end(), QuestTag) != Active.end();
}

bool IsQuestCompleted(UWorld* World, const FString& QuestTag) {
  const TArray<FString> Completed = GetCompletedQuests(World);
  return std::find(Completed.begin(), Completed.end(), QuestTag) != Completed.end();
}

// The match is hierarchical: category A.B finds markers tagged A.B and A.B.C, but not one tagged
// only A. An invalid category finds nothing.
TArray<FVector> GetMapMarkerLocations(UWorld* World, FGameplayTag Category) {
  TArray<FVector> Locations;
  const AGameStateBase* GameState = World ? World->GetGameState<AGameStateBase>() : nullptr;
  const UQD_MapManager* Map = GameState ? GameState->FindComponentByClass<UQD_MapManager>() : nullptr;
  if (!Map || !Category.IsValid()) return Locations;
  for (const FQD_MapMarker& Marker : Map->GetMarkers()) {
    if (Marker.CategoryTag.MatchesTag(Category)) Locations.push_back(Marker.Location);
  }
  return Locations;
}

bool HasMapMarker(UWorld* World, FGameplayTag Category) { return !GetMapMarkerLocations(World, Category).empty(); }

bool HasDialogueLine(UWorld* World) {
  if (!World) return false;
  for (AQD_DialogueInstance* Dialogue : TActorRange<AQD_DialogueInstance>(World)) {
    if (IsValid(Dialogue) && Dialogue->HasStarted() && Dialogue->GetState().SpeakingLineIndex >= 0) return true;
  }
  return false;
}

// Each set bit is one revealed cell. On a 4 by 4 map, a single byte 0x0F gives 4 of 16 cells, or
// 0.25. The result -1.0 keeps "no fog here" apart from 0.0, "nothing revealed yet".
double GetFogRevealed(UWorld* World) {
  const UQD_FogOfWarSubsystem* Fog = World ? UQD_FogOfWarSubsystem::GetSubsystem(World) : nullptr;
  const AQD_FogOfWarSubsystemActor* Actor = Fog ? Fog->GetFogActor() : nullptr;
  if (!Actor || Actor->Buffer.Resolution <= 0) return -1.0;
  int64 Revealed = 0;
  for (const FQD_FogOfWarChunk& Chunk : Actor->Buffer.Chunks) {
    for (const uint8 Byte : Chunk.Bits) Revealed += std::popcount(static_cast<unsigned>(Byte));
  }
  // Widened before multiplying, as a resolution of 65536 squared would overflow 32 bits. The cap
  // below holds the share at 1.0 if the chunks carry more set bits than the map has cells.
  const double Cells = double(Actor->Buffer.Resolution) * Actor->Buffer.Resolution;
  return std::min(1.0, double(Revealed) / Cells);
}

FString GetFogMaskText(UWorld* World) {
  const UQD_FogOfWarSubsystem* Fog = World ? UQD_FogOfWarSubsystem::GetSubsystem(World) : nullptr;
  FString Text;
  // On failure, whatever was already written to Text is dropped.
  if (!Fog || !Fog->SaveRevealedMask(Text)) return FString();
  return Text;
}

TArray<FString> GetCreatureIdentities(UWorld* World) {
  TArray<FString> Names;
  const UQD_GurrowIdentitySubsystem* Identities = World ? UQD_GurrowIdentitySubsystem::Get(World) : nullptr;
  const AQD_GurrowIdentityLibraryState* Library = Identities ? Identities->GetLibraryState() : nullptr;
  if (!Library) return Names;
  TArray<UQD_GurrowIdentityRuntimeData*> Runtime;
  Library->GetAllRuntimeIdentities(Runtime);
  for (const UQD_GurrowIdentityRuntimeData* Identity : Runtime) {
    if (Identity->IsPlayerIdentity()) continue;
    const FQD_GurrowIdentityDescription& Description = Identity->GetIdentityDescription();
    // The kind comes first, so the sorted list groups identities by kind and then by name.
    Names.push_back(FString(KindName(Description.IdentityType)) + " " + Description.IdentityName.ToString());
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

TArray<FString> DescribeWorld(UWorld* World) {
  TArray<FString> Lines;
  Lines.push_back(FString::Printf("Players: %d", Num(GetPlayers(World))));
  TArray<TPair<FString, int32>> ByState;
  const int32 Creatures = CountCreatures(World, &ByState);
  FString States;
  // Three walking and two standing creatures print as "Creatures alive: 5 (2 standing, 3
  // walking)".
  for (const auto& [State, Count] : ByState) States += FString::Printf("%s%d %s", States.IsEmpty() ? "" : ", ", Count, *State);
  Lines.push_back(States.IsEmpty() ? FString::Printf("Creatures alive: %d", Creatures)
                                   : FString::Printf("Creatures alive: %d (%s)", Creatures, *States));
  int32 Built = 0;
  const int32 Structures = CountStructures(World, &Built);
  Lines.push_back(FString::Printf("Structures: %d (%d built by players)", Structures, Built));
  const TArray<FString> Active = GetActiveQuests(World);
  FString Quests;
  for (const FString& Quest : Active) Quests += (Quests.IsEmpty() ? "" : ", ") + Quest;
  Lines.push_back(Quests.IsEmpty() ? FString::Printf("Active quests: %d", Num(Active))
                                   : FString::Printf("Active quests: %d (%s)", Num(Active), *Quests));
  const double Fog = GetFogRevealed(World);
  // A share of 0.1234 prints as 12.3%, and only a negative share prints as no fog.
  Lines.push_back(Fog < 0.0 ? FString("Fog revealed: none (no fog of war)") : FString::Printf("Fog revealed: %.1f%%", Fog * 100.0));
  return Lines;
}
}  // namespace QD_PlayThroughQueries
