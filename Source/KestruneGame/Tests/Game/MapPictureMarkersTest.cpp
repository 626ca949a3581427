// The generated map's picture carries a ring per marker where a player's map shows it.
#include <gtest/gtest.h>

#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/GameThreadWork.h"
#include "Voxel/VoxelWorld.h"
#include "World/Actor.h"
#include "World/World.h"

namespace {

class MapPictureMarkersTest : public FEngineTestFixture {};

TEST_F(MapPictureMarkersTest, EachMarkerInsideThePictureIsARingAtItsPlaceAndNothingElseChanges) {
  FActorSpawnParameters Params;
  // Construction is deferred so that the chunk size, extent and seed function are in place before
  // FinishSpawning constructs the actor.
  Params.bDeferConstruction = true;
  auto* Voxel = World->SpawnActor<AVoxelWorld>(Params);
  Voxel->ChunkSize = 8;
  Voxel->WorldExtent = 800.0;
  Voxel->SeedFunctionName = FName();
  Voxel->FinishSpawning(FTransform::Identity);
  AActor* Owner = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  auto* Map = Cast<UQD_GeneratedWorldMapManager>(
      Owner->AddComponentByClass(UQD_GeneratedWorldMapManager::StaticClass(), false, FTransform::Identity, false));
  ASSERT_NE(Map, nullptr);
  EXPECT_TRUE(Map->GetMapPixelsWithMarkers().empty()) << "no picture yet";
  // 1600 units over 64 pixels: 25 units a pixel, the west edge at X -800, the north edge at Y 800.
  Map->Resolution = 64.f;
  ASSERT_TRUE(Map->DrawPicture());
  // The picture is produced over several frames, so each pass waits for queued game-thread work
  // and then ticks once. The cap of 1000 turns a picture that never finishes into a failure at
  // HasMap instead of a hang.
  for (int32 Frame = 0; Frame < 1000 && Map->IsGeneratingMap(); ++Frame) {
    AwaitGameThreadWork();
    TickFrames(1);
  }
  ASSERT_TRUE(Map->HasMap());
  ASSERT_EQ(Map->GetPictureSize(), 64);

  FQD_MarkerSpec Inside;
  // X gives (412.5 + 800) / 25 = 48.5 and Y gives (800 + 412.5) / 25 = 48.5, the middle of pixel
  // 48 on both axes.
  Inside.Transform = FTransform(FRotator::ZeroRotator, FVector(412.5, -412.5, 0));  // pixel (48, 48)
  Map->AddMarker(Inside);
  FQD_MarkerSpec Outside;
  // X gives (5000 + 800) / 25 = 232, far past the last column, 63, so this marker must leave no
  // trace.
  Outside.Transform = FTransform(FRotator::ZeroRotator, FVector(5000, 0, 0));
  Map->AddMarker(Outside);

  const TArray<uint8>& Plain = Map->GetMapPixels();
  const TArray<uint8> Marked = Map->GetMapPixelsWithMarkers();
  ASSERT_EQ(Marked.size(), Plain.size());
  auto At = [&](const TArray<uint8>& Pixels, int32 X, int32 Y) {
    // Four bytes a pixel, row by row: pixel (48, 48) starts at byte (48 * 64 + 48) * 4 = 12480.
    const uint8* P = &Pixels[(static_cast<size_t>(Y) * 64 + X) * 4];
    return FColor(P[0], P[1], P[2], P[3]);
  };
  EXPECT_EQ(At(Marked, 48, 48), FColor(255, 60, 60, 255)) << "a marker without category is red";
  EXPECT_EQ(At(Marked, 52, 48), FColor(20, 20, 20, 255)) << "with a dark rim";
  int32 Changed = 0;
  for (int32 Y = 0; Y < 64; ++Y) {
    for (int32 X = 0; X < 64; ++X) {
      if (At(Marked, X, Y) == At(Plain, X, Y)) continue;
      ++Changed;
      // Squared distance from the marker's pixel, so 16 means a radius of 4. The rim pixel checked
      // above, (52, 48), lies exactly on that limit.
      EXPECT_LE((X - 48) * (X - 48) + (Y - 48) * (Y - 48), 16) << X << ", " << Y;
    }
  }
  EXPECT_GT(Changed, 0);
  Owner->Destroy();
  Voxel->Destroy();
}

}  // namespace
