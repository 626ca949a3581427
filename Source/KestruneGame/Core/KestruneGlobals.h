#pragma once
// Names, texts and locks that several classes of the game share, fixed once here.

#include "Core/CoreMinimal.h"
#include "Core/Guid.h"
#include "Core/Threading.h"

namespace KestruneNames {
// Asset-manager preload bundles.
extern const FName PreloadGameplayEffects;
extern const FName PreloadRevelMemberActor;
extern const FName PreloadStructureGridClass;
// The generation boost the world-generation stages hold, and the loading screen's.
extern const FName WorldGeneration;
extern const FName LoadingScreen;
// Collision profiles of the mesh socket components.
extern const FName StaticWorldAsset;
extern const FName MeshSocket;
// The grid whose streaming data is instanced-mesh data.
extern const FName PCGStreamGrid;
// The primary asset type of recipes.
extern const FName CraftingRecipe;
extern const FName QD_StructureInstanceVisualsV1;
extern const FName AbortContext;

// World-generation point attributes and pin names.
extern const TArray<FName> GenerationAttributeNames;
// Attribute names of the three world-generation asset tables, each read as a whole list.
extern const TArray<FName> ChildAssetEntryAttributes;
extern const TArray<FName> AssetEntryAttributes;
extern const TArray<FName> WildcardEntryAttributes;
}  // namespace KestruneNames

namespace KestruneStrings {
// Key texts of the save document.
extern const FString Attributes, Components, Data, ExternalObjectGuid, Field, Guid, IsSet, Key, LevelGuid,
    LocalPlayerData, Name, Outer, Owner, Path, ReplicatedObject, ServerPlayerData, Singleton, Struct, Type,
    PlayerControllerData, PlayerStateData;
// World-save metadata.
extern const FString WorldName, WorldSeed, CreationTime;
extern const FString MetadataFileSuffix;  // "_Metadata.json"
extern const FString WorldMetadataFileName;  // "World_Metadata.json"
// The save slot of the shared game settings.
extern const FString SharedGameSettings;
}  // namespace KestruneStrings

// Rich-text styles of menu texts: the opening tag, the text, then "</>".
namespace KestruneRichText {
extern const FString Title, Headline, Paragraph, BigButton, SmallButton, PerformanceButton, PerformanceText;
extern const FString Close;  // "</>"
// Text wrapped in a style.
FString Wrap(const FString& OpeningTag, const FString& Text);
}  // namespace KestruneRichText

// Process-wide locks of the navigation code, of the count of live surface-analysis workers and
// of the performance debug menu's timers.
namespace KestruneLocks {
FCriticalSection& Navigation();
FCriticalSection& SurfaceAnalysisWorkerCount();
FCriticalSection& PerformanceMenuTimers();
}  // namespace KestruneLocks

// The serialization version of the static mesh actor settings.
struct FQDStaticMeshActorSettingsVersion {
  enum Type : int32 { BeforeCustomVersionWasAdded = 0, LatestVersion = 1 };
  static const FGuid GUID;
  static constexpr const char* FriendlyName = "QDStaticMeshActorSettingsVer";
};
