#pragma once
// What a world holds, read through the game's public queries: the players and their Druvels'
// packs, the creatures, the structure records, the quests, the map markers, the fog and the
// creature identities. The play-through's steps check the game with these, and the host's
// summary prints them.

#include "Core/CoreMinimal.h"
#include "Tags/GameplayTag.h"

class AQD_DruvelCharacter;
class AQD_StructureGridActor;
class APlayerController;
class UWorld;

namespace QD_PlayThroughQueries {
// The world's player controllers that have a player state, in the world's controller order.
TArray<APlayerController*> GetPlayers(UWorld* World);
// The Druvel a controller plays; none when it plays something else.
AQD_DruvelCharacter* GetDruvel(const APlayerController* Player);
// Item counts of a Druvel's pack by item class name, sorted by name.
TArray<TPair<FString, int32>> GetPackContents(const AQD_DruvelCharacter* Druvel);

// Living creatures (not played by a player) of the world, and how many are in each movement
// state ("walking", "falling", ...), sorted by state.
int32 CountCreatures(UWorld* World, TArray<TPair<FString, int32>>* OutByState = nullptr);
// Whether a creature stands within Radius of Location.
bool HasCreatureNear(UWorld* World, const FVector& Location, double Radius);

// Whether a grid holds what players built.
bool IsPlayerGrid(const AQD_StructureGridActor* Grid);
// Structure records the world's grids hold, and those of them the players built.
int32 CountStructures(UWorld* World, int32* OutBuiltByPlayers = nullptr);

// The quests are loaded and their replicated state is here.
bool AreQuestsReady(UWorld* World);
// The quests active and completed on this machine, by tag name, sorted.
TArray<FString> GetActiveQuests(UWorld* World);
TArray<FString> GetCompletedQuests(UWorld* World);
bool IsQuestActive(UWorld* World, const FString& QuestTag);
bool IsQuestCompleted(UWorld* World, const FString& QuestTag);

// Whether this machine's map holds a marker of the category (or below it).
bool HasMapMarker(UWorld* World, FGameplayTag Category);
// Where this machine's map shows markers of the category (or below it), in the map's order.
TArray<FVector> GetMapMarkerLocations(UWorld* World, FGameplayTag Category);
// Whether a dialogue has started on this machine and is speaking or showing a line.
bool HasDialogueLine(UWorld* World);

// The share of the map the fog has revealed (0 to 1); negative without fog on this machine.
double GetFogRevealed(UWorld* World);
// The server's revealed mask as its save text; empty without one.
FString GetFogMaskText(UWorld* World);

// The creature identities the world's library holds, as "<kind> <name>", sorted; an identity
// held twice is listed twice.
TArray<FString> GetCreatureIdentities(UWorld* World);

// The summary's lines: players, creatures alive by state, structures, active quests, fog.
TArray<FString> DescribeWorld(UWorld* World);
}  // namespace QD_PlayThroughQueries
