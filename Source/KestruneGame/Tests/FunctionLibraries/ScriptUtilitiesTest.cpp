// The game module's small script functions: tag names, point shuffles, id hashes, tiles and the
// ranged-fire target text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>

#include "Core/Hash.h"
#include "KestruneGame/FunctionLibraries/KestruneConstructionCollectionFunctionLibrary.h"
#include "KestruneGame/Core/KestruneEngineBlueprintFunctionLibrary.h"
#include "KestruneGame/Core/QD_GameplayTagMixinLibrary.h"
#include "KestruneGame/PCG/QD_PCGHelperFunctions.h"
#include "KestruneGame/GAS/KestruneGameplayAbilityTargetData.h"
#include "Tags/NativeGameplayTag.h"

using ::testing::ElementsAre;

namespace {
// TestSub.A.C is never defined by itself. It exists only as the implied parent of TestSub.A.C.D,
// which gives the sub-tag test a middle node to leave out or include.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_A_B, "TestSub.A.B")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_A_C_D, "TestSub.A.C.D")

FGameplayTag Tag(const char* Name) { return UGameplayTagsManager::Get().RequestGameplayTag(FName(Name), false); }

// Keeps the container's own order, so the ElementsAre checks below pin the order of the tags as
// well as their names.
TArray<FName> Names(const FGameplayTagContainer& Container) {
  TArray<FName> Out;
  for (const FGameplayTag& T : Container.GetGameplayTagArray()) Out.push_back(T.GetTagName());
  return Out;
}

TEST(QD_GameplayTagMixinLibrary, SimpleNamesAndLeafSubTags) {
  EXPECT_EQ(UQD_GameplayTagMixinLibrary::GetSimpleName(Tag("UI.Layer.Modal")), FName("Modal"));
  EXPECT_EQ(UQD_GameplayTagMixinLibrary::GetSimpleName(Tag("Ability.ActivateFail.Cost")), FName("Cost"));
  EXPECT_EQ(UQD_GameplayTagMixinLibrary::GetSimpleName(FGameplayTag()), NAME_None);

  // Only the ends of branches come back. TestSub.A.C has a child, so it is left out, and so is the
  // queried tag itself.
  EXPECT_THAT(Names(UQD_GameplayTagMixinLibrary::GetSubTags(Tag("TestSub.A"))),
              ElementsAre(FName("TestSub.A.B"), FName("TestSub.A.C.D")));
  // A tag with no children is its own leaf, so the result is that tag and not an empty container.
  EXPECT_THAT(Names(UQD_GameplayTagMixinLibrary::GetSubTags(Tag("TestSub.A.B"))), ElementsAre(FName("TestSub.A.B")));
  EXPECT_TRUE(UQD_GameplayTagMixinLibrary::GetSubTags(FGameplayTag()).IsEmpty());

  TArray<const FGameplayTagNode*> All;
  // Passing true also gathers the nodes that have children. The list comes parent first, so
  // TestSub.A.C stands just before TestSub.A.C.D; the starting node is not in it.
  UQD_GameplayTagMixinLibrary::GatherSubTagNodes(UGameplayTagsManager::Get().FindTagNode(Tag("TestSub.A")), All, true);
  TArray<FName> AllNames;
  for (const FGameplayTagNode* Node : All) AllNames.push_back(Node->GetCompleteTagName());
  EXPECT_THAT(AllNames, ElementsAre(FName("TestSub.A.B"), FName("TestSub.A.C"), FName("TestSub.A.C.D")));
}

// Every field is built from the index, so a moved value tells which point it came from. Point 3
// gets location (300, 21, 0), entry 1003 and density 3.
TArray<FPCGPoint> MakePoints(int32 Count) {
  TArray<FPCGPoint> Points(static_cast<std::size_t>(Count));
  for (int32 I = 0; I < Count; ++I) {
    Points[I].Transform.SetLocation(FVector(100.0 * I, 7.0 * I, 0.0));
    Points[I].MetadataEntry = 1000 + I;
    Points[I].Density = static_cast<float>(I);
  }
  return Points;
}

TEST(QD_PCGHelperFunctions, MetadataShuffleFollowsTheContextSeed) {
  FPCGContext Context;
  Context.SourceComponentSeed = 1234;
  TArray<FPCGPoint> Empty;
  // An array of zero or one points has nothing to swap with. Both sizes must pass through
  // unchanged, without an index outside the array.
  EXPECT_TRUE(UQD_PCGHelperFunctions::ShufflePointMetadataEntries(Empty, Context).empty());
  TArray<FPCGPoint> One = MakePoints(1);
  EXPECT_EQ(UQD_PCGHelperFunctions::ShufflePointMetadataEntries(One, Context)[0].MetadataEntry, 1000);

  // Two equal arrays go through the same context. The shuffle works in place, so the returned
  // copies can be ignored and the arrays compared directly.
  TArray<FPCGPoint> First = MakePoints(32), Second = MakePoints(32);
  UQD_PCGHelperFunctions::ShufflePointMetadataEntries(First, Context);
  UQD_PCGHelperFunctions::ShufflePointMetadataEntries(Second, Context);
  TArray<int64> Order, Again;
  for (int32 I = 0; I < 32; ++I) {
    Order.push_back(First[I].MetadataEntry);
    Again.push_back(Second[I].MetadataEntry);
    EXPECT_DOUBLE_EQ(First[I].Transform.GetLocation().X, 100.0 * I) << "only entries move";
  }
  EXPECT_EQ(Order, Again);
  // Once sorted, the entries must be exactly 1000 to 1031. A lost or doubled entry would shift at
  // least one of them.
  TArray<int64> Sorted = Order;
  std::sort(Sorted.begin(), Sorted.end());
  for (int32 I = 0; I < 32; ++I) EXPECT_EQ(Sorted[I], 1000 + I) << "a permutation";

}

TEST(QD_PCGHelperFunctions, TransformShuffleMovesTransformsOnly) {
  TArray<FPCGPoint> Points = MakePoints(16), Again = MakePoints(16);
  // The contexts differ in SettingsSeed, yet both arrays must end up with the same locations. The
  // entry and density of each point stay at their index while the transforms move.
  FPCGContext A, B;
  B.SettingsSeed = 7;
  UQD_PCGHelperFunctions::ShufflePointTransforms(Points, A);
  UQD_PCGHelperFunctions::ShufflePointTransforms(Again, B);
  for (int32 I = 0; I < 16; ++I) {
    EXPECT_EQ(Points[I].MetadataEntry, 1000 + I);
    EXPECT_FLOAT_EQ(Points[I].Density, static_cast<float>(I));
    EXPECT_EQ(Points[I].Transform.GetLocation(), Again[I].Transform.GetLocation()) << "the context plays no part";
  }
}

TEST(QD_PCGHelperFunctions, ThePartnerStaysInsideHugeArrays) {
  // A product that reaches the count is kept on the last point, never one past the end.
  const int32 N = (1 << 24) + 3;
  // N is 16777219, which a float cannot hold: above 2^24 floats step by 2, and this value rounds
  // up to 16777220. A fraction of 1 would therefore land past the end without the limit, and must
  // give 16777218.
  EXPECT_EQ(QD_PCGHelpers::PartnerIndex(1.0f, N), N - 1);
  // The bit pattern is the largest float below 1. Even a fraction short of 1 can round up when
  // multiplied by a count this large, so the index itself is checked against N.
  EXPECT_LT(QD_PCGHelpers::PartnerIndex(std::bit_cast<float>(0x3F7FFFFFu), N), N);
  EXPECT_EQ(QD_PCGHelpers::PartnerIndex(0.5f, 10), 5);
  EXPECT_EQ(QD_PCGHelpers::PartnerIndex(0.0f, 1), 0);
}

TEST(KestruneEngineBlueprintFunctionLibrary, TheIdHashIgnoresCaseAndCoversBothParts) {
  const uint32 Hash = UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash({"CraftingRecipe", "Axe"});
  EXPECT_EQ(UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash({"craftingrecipe", "AXE"}), Hash);
  // The two unequal cases change one part at a time: first the name, then the type. A hash that
  // dropped either part would fail one of them.
  EXPECT_NE(UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash({"CraftingRecipe", "Adze"}), Hash);
  EXPECT_NE(UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash({"OtherType", "Axe"}), Hash);
  // Pins the exact recipe, type hash first and name hash second, so replacing either function or
  // changing the recipe shows up here.
  EXPECT_EQ(Hash, HashCombine(FCrc::Strihash_DEPRECATED("CraftingRecipe"), FCrc::Strihash_DEPRECATED("Axe")));
}

TEST(KestruneConstructionCollectionFunctionLibrary, TileVariationsByIndex) {
  FKestruneConstructionCollection Collection;
  Collection.Tiles = {{"Wall", "WallDoor"}, {"Floor"}};
  TArray<FString> Out = {"kept"};
  // These are the nearest invalid indexes on each side of the two tiles. A failed lookup must
  // leave the caller's array as it was, not clear it.
  for (int32 Index : {-1, 2}) {
    EXPECT_FALSE(UKestruneConstructionCollectionFunctionLibrary::GetTileVariations(Collection, Index, Out));
    EXPECT_THAT(Out, ElementsAre("kept"));
  }
  // Success replaces the old content: "kept" is gone, not followed by the new names.
  EXPECT_TRUE(UKestruneConstructionCollectionFunctionLibrary::GetTileVariations(Collection, 0, Out));
  EXPECT_THAT(Out, ElementsAre("Wall", "WallDoor"));
  // The output is the very array being read. Clearing the output before copying would lose
  // "Floor", so this case guards the order of work inside the function.
  EXPECT_TRUE(UKestruneConstructionCollectionFunctionLibrary::GetTileVariations(Collection, 1, Collection.Tiles[1]));
  EXPECT_THAT(Collection.Tiles[1], ElementsAre("Floor"));
}

TEST(FGameplayAbilityTargetData_RangedFireTarget, TextFormListsTheShot) {
  FGameplayAbilityTargetData_RangedFireTarget Target;
  Target.Data.ProjectileLaunchSpeed = 2500.f;
  Target.Data.ZeroDropTime = 0.25f;
  Target.Data.ChargeAmount = 1.f;
  // Calling through the base type checks that the text comes from the derived override.
  const FGameplayAbilityTargetData& Base = Target;
  // Floats are printed with three decimals, so 0.25 becomes 0.250. The order and labels are those
  // of the text form, not the fields: the drop time comes before the speed, and ChargeAmount is
  // labelled FireChargeAmount.
  EXPECT_EQ(Base.ToString(), "FQD_RangedFireTargetData:\n  TargetTransform: " + FTransform::Identity.ToString() +
                                 "\n  ZeroDropTime: 0.250\n  ProjectileLaunchSpeed: 2500.000\n  FireChargeAmount: 1.000");
}

}  // namespace

namespace {
TEST(QD_PCGHelperFunctions, ScriptsCallTheShufflesThroughReflection) {
  // The lookup goes by string, so renaming the C++ function or dropping its registration fails
  // here even though direct calls still compile.
  UFunction* Function = UQD_PCGHelperFunctions::StaticClass()->FindFunctionByName("ShufflePointMetadataEntries");
  ASSERT_NE(Function, nullptr);
  EXPECT_NE(Function->GetReturnProperty(), nullptr) << "scripts get a copy back";
  EXPECT_NE(UQD_PCGHelperFunctions::StaticClass()->FindFunctionByName("ShufflePointTransforms"), nullptr);
  EXPECT_NE(UQD_GameplayTagMixinLibrary::StaticClass()->FindFunctionByName("GetSubTags"), nullptr);
}
}  // namespace
