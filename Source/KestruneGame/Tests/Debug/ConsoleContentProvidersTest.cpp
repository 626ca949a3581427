// The lore, location and biome providers over a local world's placed locations and terrain stamps,
// and the item thumbnail's deferred load.
#include <gtest/gtest.h>

#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneTestHelpers.h"
#include "KestruneGame/Tests/ActorPopulation/PopulationTestTypes.h"
#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSettings.h"
#include "KestruneGame/Debug/QD_ConsoleAuthoredDataProviders.h"
#include "KestruneGame/Debug/QD_ConsoleBiomeProvider.h"
#include "KestruneGame/Debug/QD_ConsoleItemThumbnail.h"
#include "KestruneGame/Debug/QD_ConsoleLocationProvider.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "QD_Location.h"
#include "QD_LocationPrimaryDataAsset.h"
#include "QD_LocationsWorldSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "Voxel/VoxelLayers.h"
#include "Voxel/VoxelStamps.h"
#include "World/World.h"

// Authored offsets for DifficultyText. The randomness is negative, so the range runs downwards
// from the base: 2 + (-0.5) = 1.5, shown in ascending order as "1.5 to 2".
class UTestOffsetDifficulty : public UQD_DifficultyProvider {
  QD_CLASS(UTestOffsetDifficulty, UQD_DifficultyProvider)
 public:
  float DifficultyOffsetBase = 2.f;
  float DifficultyOffsetRandomness = -0.5f;
};
QD_IMPLEMENT_CLASS(UTestOffsetDifficulty, KestruneGameTests) {
  // DifficultyText is handed a class and no instance, so the two values have to be registered with
  // reflection and not just declared as C++ members.
  QD_PROPERTY(R, DifficultyOffsetBase);
  QD_PROPERTY(R, DifficultyOffsetRandomness);
}
// Declares no offsets of its own, which makes DifficultyText fall back to the class name without a
// range.
class UTestPlainDifficulty : public UQD_DifficultyProvider {
  QD_CLASS(UTestPlainDifficulty, UQD_DifficultyProvider)
};
QD_IMPLEMENT_CLASS(UTestPlainDifficulty, KestruneGameTests) {}

class UTestIconItem : public UQD_InventoryItemDefinition {
  QD_CLASS(UTestIconItem, UQD_InventoryItemDefinition)
 public:
  // The icon is set up in the constructor, so the class's default object already carries it. The
  // thumbnail test passes nothing but the class path and still expects this icon to be found
  // through the Fragments list.
  UTestIconItem() {
    auto* Appearance = CreateDefaultSubobject<UQD_InventoryFragment_WidgetAppearance>(FName("Appearance"));
    Appearance->Icon = TSoftObjectPtr<UObject>(FSoftObjectPath("/Game/UI/T_Stick.T_Stick"));
    Fragments.push_back(Appearance);
  }
};
QD_IMPLEMENT_CLASS(UTestIconItem, KestruneGameTests) {}

namespace {

class ConsoleContentProvidersTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // The clock is frozen at a known time, so time limits depend on the test and not on the speed
    // of the machine. The setting is global to the process, hence TearDown clears it before the
    // base class shuts down.
    FPlatformTime::SetFakeTimeForTesting(100.0);
    Player = World->SpawnActor<APlayerController>();
    // The player is how a provider reaches the world. A default-made context lacks it, and the
    // tests use one to see what is offered without a world.
    Query.Player = Player;
    ASSERT_TRUE(UAssetManager::IsInitialized());
  }
  void TearDown() override {
    FPlatformTime::ClearFakeTimeForTesting();
    FEngineTestFixture::TearDown();
  }
  // Makes a definition that counts as loaded: the object is in memory and the asset manager knows
  // its id and path. Registering a path with no object behind it, as done for LA_NotLoaded, gives
  // the unloaded case instead. An empty Name stands for a definition without a location name.
  UQD_LocationPrimaryDataAsset* MakeLocation(const char* ObjectName, const char* Name) {
    auto* Asset = NewObject<UQD_LocationPrimaryDataAsset>(GetTransientPackage(), FName(ObjectName));
    Asset->Name = Name;
    UAssetManager::Get().AddDynamicAsset(Asset->GetPrimaryAssetId(), FSoftObjectPath(Asset->GetPathName()));
    return Asset;
  }
  // Matches on Identity, not on Value. The result points into the array passed in, so that array
  // must stay alive and unchanged while the pointer is used; null means the option was not
  // offered.
  const FQD_ConsoleOption* Find(const TArray<FQD_ConsoleOption>& Options, const FString& Identity) {
    for (const FQD_ConsoleOption& Option : Options) {
      if (Option.Identity == FName(Identity)) return &Option;
    }
    return nullptr;
  }
  // Joins label and detail with the same separator that details may use themselves, so one
  // expected string such as "Difficulty | No provider; base difficulty 0 | ..." checks both parts
  // of a row.
  TArray<FString> RowTexts(const UQD_ConsolePreviewProvider& Provider) {
    TArray<FString> Texts;
    for (const FQD_ConsolePreviewRow& Row : Provider.Rows) Texts.push_back(Row.Label + " | " + Row.Detail);
    return Texts;
  }
  APlayerController* Player = nullptr;
  FQD_ConsoleValueContext Query;
};

TEST_F(ConsoleContentProvidersTest, LocationStatesFollowTheLoadedDefinitionAndTheLocalWorld) {
  UQD_LocationPrimaryDataAsset* Placed = MakeLocation("LA_Camp", "Camp");
  MakeLocation("LA_Tower", "Tower");
  MakeLocation("LA_Nameless", "");
  UAssetManager::Get().AddDynamicAsset(FPrimaryAssetId("LocationAsset", "LA_NotLoaded"), FSoftObjectPath("/Game/Locations/LA_NotLoaded.LA_NotLoaded"));
  auto* Locations = UQD_LocationsWorldSubsystem::GetForWorld(World);
  ASSERT_NE(Locations, nullptr);
  // Camp alone is placed. Tower stays a loaded, named definition without an instance, which
  // separates "no destination" from "no name".
  Locations->CreateLocation(Placed, FTransform(FVector(100, 0, 0)));
  auto* Provider = NewObject<UQD_ConsoleLocationProvider>(GetTransientPackage());

  const TArray<FQD_ConsoleOption> Options = Provider->Complete(Query);
  // Resolution tells whether the option yields a usable definition, Destination whether the world
  // has a place for it. An unloaded definition is Resolved with destination Unknown, because its
  // authored name cannot be read and so cannot be looked up in the world. Where no name is
  // available, Value falls back to the asset id.
  struct FCase {
    const char* Identity;
    const char* Value;
    EQD_ConsoleValueStatus Resolution;
    EQD_ConsoleValueStatus Destination;
    const char* Status;
  } Cases[] = {
      {"LocationAsset:LA_Camp", "Camp", EQD_ConsoleValueStatus::Resolved, EQD_ConsoleValueStatus::Resolved, "Destination in this world"},
      {"LocationAsset:LA_Tower", "Tower", EQD_ConsoleValueStatus::Resolved, EQD_ConsoleValueStatus::Missing, "No destination visible in this world"},
      {"LocationAsset:LA_Nameless", "LocationAsset:LA_Nameless", EQD_ConsoleValueStatus::Missing, EQD_ConsoleValueStatus::Missing, "No location name assigned"},
      {"LocationAsset:LA_NotLoaded", "LocationAsset:LA_NotLoaded", EQD_ConsoleValueStatus::Resolved, EQD_ConsoleValueStatus::Unknown, "Authored definition; select to inspect destination"},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Identity);
    const FQD_ConsoleOption* Option = Find(Options, Case.Identity);
    ASSERT_NE(Option, nullptr);
    EXPECT_EQ(Option->Value, Case.Value);
    EXPECT_EQ(Option->Resolution, Case.Resolution);
    EXPECT_EQ(Option->Destination, Case.Destination);
    EXPECT_EQ(Option->Status, Case.Status);
    EXPECT_EQ(Option->Detail, Case.Status);
  }
  // Without a world nothing is known of destinations, but loaded names are still offered.
  FQD_ConsoleValueContext NoWorld;
  const TArray<FQD_ConsoleOption> Unplaced = Provider->Complete(NoWorld);
  const FQD_ConsoleOption* Tower = Find(Unplaced, "LocationAsset:LA_Tower");
  ASSERT_NE(Tower, nullptr);
  EXPECT_EQ(Tower->Value, "Tower");
  EXPECT_EQ(Tower->Destination, EQD_ConsoleValueStatus::Unknown);

  // An asset id resolves to the authored name, while a plain name passes as it is. The two failing
  // ids get different messages, since one can be cured by loading the definition and the other
  // cannot.
  EXPECT_EQ(Provider->ResolveValue(Query, "LocationAsset:LA_Camp").Value, "Camp");
  EXPECT_EQ(Provider->ResolveValue(Query, "LocationAsset:LA_NotLoaded").Error,
            "Select this definition and wait for its preview to load, or enter its authored location name.");
  EXPECT_EQ(Provider->ResolveValue(Query, "LocationAsset:LA_Nameless").Error, "This definition has no location name assigned.");
  EXPECT_TRUE(Provider->ResolveValue(Query, "Camp").bValid);
}

TEST_F(ConsoleContentProvidersTest, LocationPreviewListsInstancesAndTheDefinitionOnce) {
  UQD_LocationPrimaryDataAsset* Camp = MakeLocation("LA_Camp", "Camp");
  Camp->DisplayName = FText::FromString("Old Camp");
  Camp->MaxAmount = 3;
  auto* Locations = UQD_LocationsWorldSubsystem::GetForWorld(World);
  // Puts the instances at X 0, 1000 and 2000. Creation order matters: the first one is the
  // teleport target, and the other two are listed as instances 2 and 3.
  for (int32 I = 0; I < 3; ++I) Locations->CreateLocation(Camp, FTransform(FVector(1000.0 * I, 0, 0)));
  auto* Provider = NewObject<UQD_ConsoleLocationProvider>(GetTransientPackage());
  FQD_ConsoleOption Option;
  Option.Value = "Camp";
  // No definition is passed, so the preview has to find everything through the name "Camp" and the
  // placed instances. The second preview below passes the asset directly.
  Provider->BuildPreview(Query, Option, nullptr);
  const TArray<FString> Rows = RowTexts(*Provider);
  // Counts rows instead of merely finding one, so a definition row repeated for each of the three
  // instances would show up as 3 instead of 1. Matching by prefix leaves the rest of a row open.
  auto CountStarting = [&Rows](const FString& Prefix) {
    return std::count_if(Rows.begin(), Rows.end(), [&Prefix](const FString& Row) { return Row.StartsWith(Prefix); });
  };
  // The heading uses the location's Name, while the instance rows use its DisplayName, "Old Camp".
  EXPECT_EQ(Rows.front(), "Camp | 3 named instances; teleport uses the first");
  EXPECT_EQ(CountStarting("Old Camp | Teleport target | X 0 | Y 0 | Z 0 cm"), 1);
  EXPECT_EQ(CountStarting("Old Camp | Instance 2 | X 1000"), 1);
  EXPECT_EQ(CountStarting("Old Camp | Instance 3 | X 2000"), 1);
  // The first instance lies at Z 0 and the teleport arrives 100 m above it, which is 10000 in the
  // centimetres shown here.
  EXPECT_EQ(CountStarting("Arrival position | X 0 | Y 0 | Z 10000 cm"), 1);
  EXPECT_EQ(CountStarting("World placement | Enabled | Maximum 3 instances"), 1) << "the definition rows once";
  EXPECT_EQ(CountStarting("Spacing | Minimum 10 m"), 1);
  EXPECT_EQ(CountStarting("Streaming | Not loaded locally"), 3);
  EXPECT_EQ(Rows.back(), "Teleport offset | Named-location teleport places you 100 m above the first instance.");

  Camp->MaxAmount = 1;
  // The first preview did contain a Spacing row, so the rows are emptied before checking that a
  // maximum of one instance yields none.
  Provider->Rows.clear();
  Provider->BuildPreview(Query, Option, Camp);
  for (const FString& Row : RowTexts(*Provider)) EXPECT_FALSE(Row.StartsWith("Spacing")) << "one instance, no spacing";
}

TEST_F(ConsoleContentProvidersTest, LocationPreviewListsThePopulationOfItsFragments) {
  UQD_LocationPrimaryDataAsset* Camp = MakeLocation("LA_PopulatedCamp", "PopulatedCamp");
  auto* Fragment = NewObject<UQD_PopulationDensity_LocationFragment>(Camp);
  Fragment->Difficulty = UTestPlainDifficulty::StaticClass();
  Fragment->PopulationSettings = NewObject<UQD_POIActorPopulationSettings>(Fragment);
  FQD_POIPopulatorEntry Gurrows;
  Gurrows.ArchetypeSettings = UTestGurrowArchetype::StaticClass();
  Gurrows.CountRange = FInt32Range(1, 3);
  FQD_POIPopulatorEntry Open;
  // This entry leaves two things out at once: without an upper bound there is no finite count to
  // show, and without ArchetypeSettings there is no class name, hence "Unassigned archetype".
  Open.CountRange.UpperBound = FInt32RangeBound::Open();
  Fragment->PopulationSettings->Populators = {Gurrows, Open};
  // Has neither settings nor a difficulty class. It must be skipped for the population rows yet
  // still add a difficulty row, with the text used for a missing provider.
  auto* Bare = NewObject<UQD_PopulationDensity_LocationFragment>(Camp);
  Camp->Fragments = {Fragment, Bare};
  auto* Provider = NewObject<UQD_ConsoleLocationProvider>(GetTransientPackage());
  FQD_ConsoleOption Option;
  Option.Value = "PopulatedCamp";
  Provider->BuildPreview(Query, Option, Camp);
  TArray<FString> Rows = RowTexts(*Provider);
  // The first fragment's difficulty row serves as the anchor, because the rows of the location
  // itself come before it. Order matters from there on: population note, the two populators as
  // authored, then the bare fragment's difficulty.
  const auto First = std::find(Rows.begin(), Rows.end(), "Difficulty | " + QD_ConsoleProviders::DifficultyText(UTestPlainDifficulty::StaticClass()));
  ASSERT_NE(First, Rows.end());
  const TArray<FString> Expected = {
      "Population | Authored counts per location; actual spawns depend on scaling and conditions.",
      UTestGurrowArchetype::StaticClass()->GetName() + " | 1 to 3 actors (authored)",
      "Unassigned archetype | Open count range; no finite preview available",
      "Difficulty | " + QD_ConsoleProviders::DifficultyText(nullptr)};
  // The range compared next ends at First + 5: the anchor row plus the four expected ones.
  // Stopping here when there are fewer keeps the iterators from running past the end.
  ASSERT_GE(Rows.end() - First, 5);
  EXPECT_EQ(TArray<FString>(First + 1, First + 5), Expected) << "a fragment without settings shows its difficulty only";
}

TEST_F(ConsoleContentProvidersTest, DifficultyTextReadsTheAuthoredOffsets) {
  using QD_ConsoleProviders::DifficultyText;
  EXPECT_EQ(DifficultyText(nullptr), "No provider; base difficulty 0 | Preview does not roll difficulty.");
  EXPECT_EQ(DifficultyText(UTestOffsetDifficulty::StaticClass()),
            "Authored offset 1.5 to 2 | " + UTestOffsetDifficulty::StaticClass()->GetName() + " | Preview does not roll difficulty.");
  EXPECT_EQ(DifficultyText(UTestPlainDifficulty::StaticClass()),
            UTestPlainDifficulty::StaticClass()->GetName() + " | Preview does not roll difficulty.");
  // A class that is not a difficulty provider gets the same text as null, rather than its own
  // name.
  EXPECT_EQ(DifficultyText(APawn::StaticClass()), "No provider; base difficulty 0 | Preview does not roll difficulty.");
}

TEST_F(ConsoleContentProvidersTest, BiomeDestinationsComeFromTheTerrainStamps) {
  auto* Forest = NewObject<UVoxelFloatMetadata>(GetTransientPackage(), FName("MB_Forest"));
  auto* Swamp = NewObject<UVoxelFloatMetadata>(GetTransientPackage(), FName("MB_Swamp"));
  // Registers a biome definition that is already in memory. The metadata object is what ties a
  // definition to the terrain; null is allowed and gives the biome that cannot be resolved.
  auto MakeBiome = [](const char* Name, UVoxelFloatMetadata* Metadata) {
    auto* Biome = NewObject<UPCGMicroBiomeDataCollection>(GetTransientPackage(), FName(Name));
    Biome->MicroBiomeMetaData = Metadata;
    UAssetManager::Get().AddDynamicAsset(Biome->GetPrimaryAssetId(), FSoftObjectPath(Biome->GetPathName()));
    return Biome;
  };
  UPCGMicroBiomeDataCollection* ForestBiome = MakeBiome("MBD_Forest", Forest);
  MakeBiome("MBD_Swamp", Swamp);
  MakeBiome("MBD_Bare", nullptr);
  auto* Volume = World->SpawnActor<APCGVolume>();
  Volume->Tags.push_back("StepTerrain");
  auto* Stamps = NewObject<UVoxelInstancedStampComponent>(Volume);
  Volume->AddInstanceComponent(Stamps);
  FVoxelHeightStamp Template;
  Stamps->Template = FInstancedStruct::Make(Template);
  FVoxelStampInstance Instance;
  Instance.Transform = FTransform(FVector(300, 400, 0));
  // The stamp refers to the same metadata object as MBD_Forest, and that shared pointer makes the
  // stamp a destination for the biome. Nothing refers to the Swamp metadata, so that biome is
  // known but has no place.
  Instance.Metadata.push_back({Forest, 1.f});
  Stamps->Instances.push_back(Instance);
  // Registered last, when the template and the instance are already filled in, so the component
  // enters the world complete.
  Stamps->RegisterComponent();

  auto* Provider = NewObject<UQD_ConsoleBiomeProvider>(GetTransientPackage());
  const FString ForestId = ForestBiome->GetPrimaryAssetId().ToString();
  const FString SwampId = FPrimaryAssetId("MicroBiome", "MBD_Swamp").ToString();
  TArray<FQD_ConsoleOption> Options = Provider->Complete(Query);
  ASSERT_NE(Find(Options, ForestId), nullptr);
  // The value offered is the name of the metadata, MB_Forest, and not that of the definition,
  // MBD_Forest; the definition is what Identity refers to.
  EXPECT_EQ(Find(Options, ForestId)->Value, "MB_Forest");
  EXPECT_EQ(Find(Options, ForestId)->Status, "Destination in this world");
  EXPECT_EQ(Find(Options, SwampId)->Status, "No destination in this world");
  EXPECT_EQ(Find(Options, "MicroBiome:MBD_Bare")->Resolution, EQD_ConsoleValueStatus::Missing);
  EXPECT_EQ(Find(Options, "MicroBiome:MBD_Bare")->Status, "No biome metadata assigned");
  EXPECT_EQ(Provider->ResolveValue(Query, "MicroBiome:MBD_Bare").Error, "This definition has no biome metadata assigned.");

  Provider->ScanSecondsOverride = -1.0;  // the scan is cut short before the first stamp
  Options = Provider->Complete(Query);
  // After a full scan a biome without a stamp is reported as having no destination. A scan that
  // was cut short proves nothing about the stamps it did not reach, so the same biome must now be
  // Unknown.
  EXPECT_EQ(Find(Options, SwampId)->Status, "Destination unknown; terrain scan limit reached");
  EXPECT_EQ(Find(Options, SwampId)->Destination, EQD_ConsoleValueStatus::Unknown);
  // Back to the normal time limit, as the preview below has to reach the stamp in order to list
  // it.
  Provider->ScanSecondsOverride.reset();

  FQD_ConsoleOption Option;
  Option.Value = ForestId;
  Provider->BuildPreview(Query, Option, ForestBiome);
  const TArray<FString> Rows = RowTexts(*Provider);
  // The coordinates are those of the stamp instance set up above, and the index is its position in
  // the component's instance list.
  EXPECT_NE(std::find(Rows.begin(), Rows.end(), "Index 0 | X 300 | Y 400 | Z 0 cm"), Rows.end());
  EXPECT_NE(std::find(Rows.begin(), Rows.end(), "Difficulty | No provider; base difficulty 0 | Preview does not roll difficulty."), Rows.end());
}

TEST_F(ConsoleContentProvidersTest, ItemThumbnailLoadsOnlyTheOptionThatStaysSelected) {
  auto* Thumbnail = NewObject<UQD_ConsoleItemThumbnail>(GetTransientPackage());
  // Carries both an item path and an icon of its own. The own icon wins and is shown at once, so
  // the item need not be loaded.
  FQD_ConsoleOption WithIcon;
  WithIcon.AssetPath = FSoftObjectPath(UTestIconItem::StaticClass());
  WithIcon.Icon = TSoftObjectPtr<UObject>(FSoftObjectPath("/Game/UI/T_Own.T_Own"));
  Thumbnail->SetOption(WithIcon);
  EXPECT_FALSE(Thumbnail->IsItemLoadPending()) << "an option's own icon starts no load";
  EXPECT_EQ(Thumbnail->GetShownReference().ToString(), "/Game/UI/T_Own.T_Own");

  FQD_ConsoleOption Passed;
  Passed.AssetPath = FSoftObjectPath("/Game/Items/Item_Other.Item_Other_C");
  FQD_ConsoleOption Item;
  Item.AssetPath = FSoftObjectPath(UTestIconItem::StaticClass());
  // Selected for two frames only, as when a user scrolls past an option. The next selection
  // replaces it before the delay has run out, so the picture that finally appears must come from
  // Item.
  Thumbnail->SetOption(Passed);
  TickFrames(2);  // well under 0.15 s
  Thumbnail->SetOption(Item);
  EXPECT_TRUE(Thumbnail->GetShownReference().IsNull()) << "no icon of its own clears the preview";
  // Long enough for both the delay and the load. The icon that appears is the one in
  // UTestIconItem's Appearance fragment, reached through the class path alone.
  AdvanceSeconds(0.5);
  EXPECT_EQ(Thumbnail->GetShownReference().ToString(), "/Game/UI/T_Stick.T_Stick");

  // A load that completes after the selection moved on does not change the picture.
  Thumbnail->SetOption(Passed);
  // Longer than the 0.15 s delay, unlike the two frames above, so the load of the passed option
  // gets under way before the selection changes.
  AdvanceSeconds(0.2);
  Thumbnail->SetOption(WithIcon);
  AdvanceSeconds(0.5);
  EXPECT_EQ(Thumbnail->GetShownReference().ToString(), "/Game/UI/T_Own.T_Own");
  Thumbnail->ReleaseSlateResources(true);
  EXPECT_FALSE(Thumbnail->IsItemLoadPending());
}

TEST_F(ConsoleContentProvidersTest, CharacterTagsWithoutADefinitionAreOfferedAsMissing) {
  // Registers a tag and nothing else. The provider must still offer it, marked as missing, so a
  // tag without a spawn definition stays visible in the console.
  UGameplayTagsManager::Get().AddNativeGameplayTag("Character.ProviderTest.Ghost");
  auto* Provider = NewObject<UQD_ConsoleCharacterProvider>(GetTransientPackage());
  const TArray<FQD_ConsoleOption> Options = Provider->Complete(Query);
  // Looked up by Value, so Find() does not fit here. The pointer refers to an element of Options,
  // which stays in scope for the rest of the test.
  const FQD_ConsoleOption* Ghost = nullptr;
  for (const FQD_ConsoleOption& Option : Options) {
    if (Option.Value == "Character.ProviderTest.Ghost") Ghost = &Option;
  }
  ASSERT_NE(Ghost, nullptr);
  EXPECT_EQ(Ghost->Resolution, EQD_ConsoleValueStatus::Missing);
  EXPECT_EQ(Provider->CompactDetail(*Ghost), "No registered spawn definition | Character.ProviderTest.Ghost");
  // With no settings asset the preview adds no rows and explains itself through Status instead.
  Provider->BuildPreview(Query, *Ghost, nullptr);
  EXPECT_TRUE(Provider->Rows.empty());
  EXPECT_EQ(Provider->Status, "Character settings unavailable for this tag.");
  EXPECT_TRUE(Provider->Complete(FQD_ConsoleValueContext()).empty()) << "no world, no values";

  // The test creates no save slot: the preview is built from the option's name and its
  // modification time, which arrives as ready text in Detail.
  auto* Saves = NewObject<UQD_ConsoleSaveProvider>(GetTransientPackage());
  FQD_ConsoleOption Slot;
  Slot.Value = "Slot1";
  Slot.Detail = "2026-12-29 10:00";
  Saves->BuildPreview(Query, Slot, nullptr);
  EXPECT_EQ(RowTexts(*Saves), (TArray<FString>{"Slot1 | Existing local save slot", "Last modified | 2026-12-29 10:00",
                                              "Save / load | SaveGame writes a snapshot; LoadGame restores the named slot. "
                                              "Preview does not open save contents."}));
  EXPECT_EQ(Saves->CompactDetail(Slot), "Saved 2026-12-29 10:00");
}

TEST_F(ConsoleContentProvidersTest, LoreEntriesAreOfferedByTheLoreTypeChosenBefore) {
  auto* Types = NewObject<UQD_ConsoleLoreTypeProvider>(GetTransientPackage());
  const TArray<FQD_ConsoleOption> TypeOptions = Types->Complete(Query);
  ASSERT_NE(Find(TypeOptions, "LorePlace"), nullptr) << "the compendium settings name the categories";
  EXPECT_EQ(Find(TypeOptions, "LorePlace")->Detail, "Lore category");
  // The name and the subcategory given here come back in the preview as the label and the category
  // of its single row.
  UQD_LoreDataAsset* Entry = KestruneTest::MakeLoreAsset("LE_ProviderTest", "LorePlace",
                                                         R"("Name": "Provider test", "SubCategory": {"TagName": "Character.Druvel"})");
  ASSERT_NE(Entry, nullptr);
  Types->BuildPreview(Query, *Find(TypeOptions, "LorePlace"), nullptr);
  const TArray<FString> TypeRows = RowTexts(*Types);
  EXPECT_NE(std::find(TypeRows.begin(), TypeRows.end(),
                      "Next argument | Choose the exact lore asset name to unlock. Previewing unlocks nothing."),
            TypeRows.end());

  auto* Lore = NewObject<UQD_ConsoleLoreProvider>(GetTransientPackage());
  // A lore entry depends on the argument before it. With no lore type, or one that does not exist,
  // the provider offers nothing rather than the entries of all types.
  EXPECT_TRUE(Lore->Complete(Query).empty()) << "without the lore type chosen before";
  FQD_ConsoleValueContext Unknown = Query;
  Unknown.DependencyValue = FString("NotALoreType");
  EXPECT_TRUE(Lore->Complete(Unknown).empty());
  // Copied from Query so the player is kept and only the lore type is added.
  FQD_ConsoleValueContext Places = Query;
  Places.DependencyValue = FString("LorePlace");
  const TArray<FQD_ConsoleOption> Entries = Lore->Complete(Places);
  // Identity is the full primary asset id, while the value to be typed is the short asset name,
  // LE_ProviderTest.
  const FQD_ConsoleOption* Option = Find(Entries, Entry->GetPrimaryAssetId().ToString());
  ASSERT_NE(Option, nullptr);
  EXPECT_EQ(Option->Value, "LE_ProviderTest");
  EXPECT_EQ(Lore->CompactDetail(*Option), "Lore | LE_ProviderTest");
  Lore->BuildPreview(Places, *Option, Entry);
  EXPECT_EQ(RowTexts(*Lore), (TArray<FString>{"Provider test | Category: Character.Druvel"}));
  EXPECT_EQ(Lore->Status, "Authored compendium entry; unlock state is unchanged.");
  // A player controller is passed where a lore asset is expected, and the provider must report
  // that instead of reading it as one. A new provider is used so the status left by the successful
  // preview cannot be mistaken for this result.
  auto* Other = NewObject<UQD_ConsoleLoreProvider>(GetTransientPackage());
  Other->BuildPreview(Places, *Option, Player);
  EXPECT_EQ(Other->Status, "Lore settings unavailable.");
}

}  // namespace
