// Regenerating the engine landscape's heights: the grid's size, what each component receives,
// and components that lie past the grid.

#include <gtest/gtest.h>

#include "KestruneGame/FunctionLibraries/KestruneBlueprintLandscapeLibrary.h"
#include "Landscape/Landscape.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
class LandscapeLibraryTest : public FEngineTestFixture {
 protected:
  // Sets the sizes before a component is added, and keeps the component size equal to quads per
  // subsection times subsections per side: 7 * 2 = 14 in the first layout below.
  ALandscape* SpawnLandscape(int32 SubsectionQuads, int32 Subsections) {
    auto* Landscape = World->SpawnActor<ALandscape>();
    Landscape->SubsectionSizeQuads = SubsectionQuads;
    Landscape->NumSubsections = Subsections;
    Landscape->ComponentSizeQuads = SubsectionQuads * Subsections;
    return Landscape;
  }
};

TEST_F(LandscapeLibraryTest, WithoutALandscapeNothingIsRegenerated) {
  EXPECT_FALSE(UKestruneBlueprintLandscapeLibrary::RegenerateLandscape(World));
  // The count is taken before the call with a null world, so it covers one call.
  EXPECT_EQ(Log.Count("Found no landscape proxies in level."), 1);
  EXPECT_FALSE(UKestruneBlueprintLandscapeLibrary::RegenerateLandscape(nullptr));
}

TEST_F(LandscapeLibraryTest, OneComponentGetsTheGridsCornerInItsCollisionBoundsAndRenderState) {
  ALandscape* Landscape = SpawnLandscape(7, 2);
  ULandscapeComponent* Component = Landscape->AddLandscapeComponent(0, 0);
  // One component of 2 subsections, each with 7 + 1 vertices per side, gives a grid of 16.
  EXPECT_EQ(UKestruneBlueprintLandscapeLibrary::GetHeightGridSize(*Landscape->GetLandscapeInfo()), 2 * (7 + 1));

  ASSERT_TRUE(UKestruneBlueprintLandscapeLibrary::RegenerateLandscape(World));
  const TArray<uint16> First = Component->HeightData;
  ASSERT_EQ(First.size(), 16u * 16u) << "N x (S + 1) per side";
  ULandscapeHeightfieldCollisionComponent* Collision = Component->CollisionComponent.Get();
  ASSERT_NE(Collision, nullptr);
  EXPECT_EQ(Collision->CollisionHeightData.size(), 15u * 15u) << "C + 1 unique vertices per side";
  EXPECT_EQ(Collision->GetNumX(), 15);
  // The rebuild and render counts are read before the second regeneration, which could raise them.
  EXPECT_EQ(Collision->NumCollisionRebuilds, 1);
  EXPECT_EQ(Component->NumRenderStateDirty, 1);
  // The boundary vertex of the two subsections is the same grid vertex, repeated.
  EXPECT_EQ(First[7], First[8]);
  // Collision keeps each shared vertex once. Samples 7 and 8 of the first row are the same vertex,
  // so collision vertex 8 matches sample 9, and 16 samples become 15 vertices.
  EXPECT_EQ(Collision->CollisionHeightData[7], First[7]);
  EXPECT_EQ(Collision->CollisionHeightData[8], First[9]);
  // The equality checks above would also pass on flat data, so at least one height must differ
  // from the first.
  bool bVaries = false;
  for (uint16 H : First) bVaries |= H != First[0];
  EXPECT_TRUE(bVaries);
  ASSERT_TRUE(Component->CachedLocalBox.IsValid);
  EXPECT_EQ(Component->CachedLocalBox.Min, Collision->CachedLocalBox.Min);
  EXPECT_EQ(Component->CachedLocalBox.Max, Collision->CachedLocalBox.Max);
  EXPECT_GE(Component->CachedLocalBox.Min.Z, -256.0);
  EXPECT_LE(Component->CachedLocalBox.Max.Z, 256.0);

  ASSERT_TRUE(UKestruneBlueprintLandscapeLibrary::RegenerateLandscape(World));
  // A repeated run must give identical heights, so nothing may depend on the run before.
  EXPECT_EQ(Component->HeightData, First) << "the noise has no seed";

  // The counter is shared by the whole process, so the check is on its increase.
  const int32 Before = FGlobalComponentRecreateRenderStateContext::GetNumCompleted();
  UKestruneBlueprintLandscapeLibrary::RecreateRenderStates();
  EXPECT_EQ(FGlobalComponentRecreateRenderStateContext::GetNumCompleted(), Before + 1);
  EXPECT_EQ(Component->NumRenderStateRecreations, 1);
  EXPECT_TRUE(Component->bRenderStateCreated);
}

TEST_F(LandscapeLibraryTest, ProxiesCountTowardTheGridAndAComponentPastItsEdgeIsSkipped) {
  // Four components in a row need a grid of 2 x 2 components: the last lies past its edge.
  ALandscape* Landscape = SpawnLandscape(3, 1);
  auto* Proxy = World->SpawnActor<ALandscapeStreamingProxy>();
  // Linked before its components are added, so that the landscape's info counts the proxy's two
  // with the landscape's own two.
  Proxy->SetLandscapeActor(Landscape);
  ULandscapeComponent* Inside = Landscape->AddLandscapeComponent(0, 0);
  Landscape->AddLandscapeComponent(3, 0);
  Proxy->AddLandscapeComponent(6, 0);
  // Section bases step by the component size of 3 quads. The grid is 8 vertices wide, with a last
  // index of 7, so base 9 starts beyond it.
  ULandscapeComponent* Past = Proxy->AddLandscapeComponent(9, 0);
  EXPECT_EQ(UKestruneBlueprintLandscapeLibrary::GetHeightGridSize(*Landscape->GetLandscapeInfo()), 2 * (3 + 1));

  // A skipped component does not make the whole call fail.
  ASSERT_TRUE(UKestruneBlueprintLandscapeLibrary::RegenerateLandscape(World));
  EXPECT_EQ(Inside->NumRenderStateDirty, 1);
  EXPECT_EQ(Past->NumRenderStateDirty, 0);
  // The component still has (3 + 1) * (3 + 1) = 16 samples at 32768, and its render state was not
  // marked dirty.
  EXPECT_EQ(Past->HeightData, TArray<uint16>(16, 32768)) << "left as it was";
  EXPECT_TRUE(Log.ContainsSubstring("Component 3 at section base (9, 0) lies outside the 8x8 height grid; skipped."));
}
}  // namespace
