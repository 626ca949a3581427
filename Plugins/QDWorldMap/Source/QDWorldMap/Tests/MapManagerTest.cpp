/*
 * Tests the map manager and the stack of open maps, first on single objects and then across a
 * server and a client. The plain tests create managers with NewObject and no world, while the
 * network test spawns a replicated actor that carries one and ticks the net until the client has
 * caught up. Several tests also pin down log messages, so changing those texts breaks them.
 */
#include <gtest/gtest.h>

#include "Components/QD_MapManager.h"
#include "Components/QD_MapUserComponent.h"
#include "Core/Logging.h"
#include "Testing/NetTestFixture.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/World.h"

class AMapTestCarrier : public AActor {
  QD_CLASS(AMapTestCarrier, AActor)
  AMapTestCarrier() {
    // Replication must be on for the client to get a copy at all; always relevant keeps distance
    // from deciding whether it does.
    bReplicates = true;
    bAlwaysRelevant = true;
    Map = CreateDefaultSubobject<UQD_MapManager>("MapManager");
  }
  TObjectPtr<UQD_MapManager> Map;
};
QD_IMPLEMENT_CLASS(AMapTestCarrier, QDWorldMapTests) { QD_PROPERTY(R, Map); }

namespace {

// Preferred 0 leaves the choice of handle to the manager. The archetype tag stays empty.
FQD_MarkerSpec Spec(uint32 Preferred, const FVector& Location = FVector::ZeroVector, bool bPersistent = false) {
  FQD_MarkerSpec S;
  S.PreferredHandle.Id = Preferred;
  S.Transform = FTransform(FRotator::ZeroRotator, Location);
  S.IsPersistent = bPersistent;
  return S;
}

TEST(MapManagerTest, ConversionsFollowTheDefaultArea) {
  UQD_MapManager* Map = NewObject<UQD_MapManager>();
  struct FCase {
    FVector World;
    FVector2D Texture, UV;
  };
  // The default area spans 100000 units around the origin on a 1024 texture. For X of -75000,
  // (-75000 + 50000) / 100000 gives a UV of -0.25 and -0.25 * 1024 gives -256, so points outside
  // the area are not clamped. Z plays no part.
  for (const FCase& C : {FCase{FVector(0, 0, 300), FVector2D(512, 512), FVector2D(0.5, 0.5)},
                         FCase{FVector(50000, -50000, 0), FVector2D(1024, 0), FVector2D(1, 0)},
                         FCase{FVector(-75000, 0, 0), FVector2D(-256, 512), FVector2D(-0.25, 0.5)}}) {
    EXPECT_EQ(Map->GetTexturePositionFromWorldLocation(C.World), C.Texture);
    EXPECT_EQ(Map->GetUVPositionFromWorldLocation(C.World), C.UV);
  }
  // Unlike the world conversion, this one measures from the middle of the texture: (0 - 0.5) *
  // 1024 is -512.
  EXPECT_EQ(Map->GetTexturePositionFromUVPosition(FVector2D(0, 0)), FVector2D(-512, -512));
  EXPECT_EQ(Map->GetTexturePositionFromUVPosition(FVector2D(0.5, 0.5)), FVector2D(0, 0));
  EXPECT_EQ(Map->GetMapBounds(), FBox2D(FVector2D(-50000, -50000), FVector2D(50000, 50000)));
  // A resolution of zero must give a zero position instead of a division result that is not
  // finite.
  Map->Resolution = 0.f;
  EXPECT_EQ(Map->GetTexturePositionFromWorldLocation(FVector(10, 10, 0)), FVector2D(0, 0));
  EXPECT_EQ(Map->GetUVPositionFromWorldLocation(FVector(10, 10, 0)), FVector2D(0, 0));
}

TEST(MapManagerTest, StackReportsEachChangeOfTheTopOnce) {
  UQD_MapUserComponent* User = NewObject<UQD_MapUserComponent>();
  UQD_MapManager* A = NewObject<UQD_MapManager>();
  UQD_MapManager* B = NewObject<UQD_MapManager>();
  TArray<UQD_MapManager*> Reports;
  User->OnTopMapChanged.AddLambda([&Reports](UQD_MapManager* Top) { Reports.push_back(Top); });
  User->AddMapToStack(A);
  // The second push of A is stored but not reported, and null is not even stored, hence a size of
  // 2.
  User->AddMapToStack(A);
  User->AddMapToStack(nullptr);
  EXPECT_EQ(User->GetStackSize(), 2);
  User->RemoveMapFromStack(B);
  User->AddMapToStack(B);
  // Takes out both copies of A below B. The top stays B, so nothing is reported; only removing B
  // afterwards reports null.
  User->RemoveMapFromStack(A);
  EXPECT_EQ(User->GetTopMap(), B);
  User->RemoveMapFromStack(B);
  EXPECT_EQ(Reports, (TArray<UQD_MapManager*>{A, B, nullptr}));
  EXPECT_FALSE(User->IsMapOnStack(A));
  EXPECT_EQ(User->GetTopMap(), nullptr);
}

TEST(MapManagerTest, DuplicateHandlesAreRejectedAndNotStored) {
  // Has to exist before the calls whose messages are checked below.
  FLogCapture Log;
  UQD_MapManager* Map = NewObject<UQD_MapManager>();
  EXPECT_EQ(Map->AddMarker(Spec(7, FVector::ZeroVector, true)).Id, 7u);
  EXPECT_FALSE(Map->AddMarker(Spec(7, FVector(1, 0, 0), true)).IsValid());
  EXPECT_TRUE(Log.Contains("UQD_MapManager::AddMarker rejected duplicate handle on " + Map->GetName()));
  EXPECT_TRUE(Log.Contains("Marker with handle 7 added to " + Map->GetName()));
  EXPECT_EQ(Map->GetMarkerCount(), 1);
  // Only the accepted spec is kept for the next load.
  ASSERT_EQ(Map->GetPersistentMarkers().size(), 1u);
  EXPECT_EQ(Map->GetPersistentMarkers().begin()->first.Id, 7u);
  const FQD_MarkerHandle Fresh = Map->AddMarker(Spec(0));
  EXPECT_TRUE(Fresh.IsValid());
  EXPECT_NE(Fresh.Id, 7u);
  EXPECT_TRUE(Map->RemoveMarker(Fresh));
  // Removing the same handle twice is harmless, but only the first call reports success.
  EXPECT_FALSE(Map->RemoveMarker(Fresh));
  EXPECT_TRUE(Log.Contains(FString::Printf("Marker with handle %u removed from %s", Fresh.Id, Map->GetName().c_str())));
}

TEST(MapManagerTest, MovedPersistentMarkerComesBackAtItsSpecWithItsHandle) {
  UQD_MapManager* Map = NewObject<UQD_MapManager>();
  const FQD_MarkerHandle Handle = Map->AddMarker(Spec(0, FVector(100, 200, 0), true));
  // Moves the live marker only. The spec keeps (100, 200, 0), which is what the reload below must
  // bring back.
  Map->UpdateMarkerLocation(Handle, FVector(900, 900, 0));
  // Adds and removes a marker that is not persistent; it must leave no trace in the saved specs.
  Map->RemoveMarker(Map->AddMarker(Spec(0)));
  // What a load leaves: the saved specs, no markers.
  UQD_MapManager* Loaded = NewObject<UQD_MapManager>();
  Loaded->PersistentMarkers = Map->PersistentMarkers;
  Loaded->RestorePersistentMarkers();
  FQD_MapMarker Marker;
  ASSERT_TRUE(Loaded->FindMarker(Handle, Marker));
  EXPECT_EQ(Marker.Location, FVector(100, 200, 0));
  EXPECT_EQ(Loaded->GetMarkerCount(), 1);
  // Restoring must not store the restored spec a second time.
  EXPECT_EQ(Loaded->GetPersistentMarkers().size(), 1u);
}

class MapManagerNetTest : public FNetTest {};

TEST_F(MapManagerNetTest, ClientsFollowAddsMovesAndRemovals) {
  FLogCapture Log;
  auto* Carrier = Net->GetServerWorld()->SpawnActor<AMapTestCarrier>();
  UQD_MapManager* Server = Carrier->Map.Get();
  EXPECT_TRUE(Log.Contains("UQD_MapManager on " + Carrier->GetName() + ": MapMaterial is not set, no dynamic material instance created."));
  EXPECT_EQ(Server->GetMapMaterial(), nullptr);
  // Each marker's X equals its handle, so a lookup that returned the wrong item would show up in
  // the location checks.
  for (uint32 Id : {11u, 22u, 33u}) Server->AddMarker(Spec(Id, FVector(Id, 0, 0)));
  Net->Tick(5);
  auto* ClientCarrier = Net->FindReplica(0, Carrier);
  ASSERT_NE(ClientCarrier, nullptr);
  UQD_MapManager* Client = ClientCarrier->Map.Get();
  ASSERT_NE(Client, nullptr);
  TArray<std::pair<EQD_MarkerEventType, uint32>> Events;
  // Bound after the first three markers have arrived, so Events holds only what happens from here
  // on.
  Client->OnMarkerEvent().AddLambda([&Events](EQD_MarkerEventType Type, const FQD_MapMarker& Marker, UQD_MapManager*) {
    Events.emplace_back(Type, Marker.Handle.Id);
  });
  EXPECT_EQ(Client->GetMarkerCount(), 3);

  // Removing the first item shifts the places of the others on the client. The lookups of 22 and
  // 33 below therefore check that the index by handle was renewed.
  ASSERT_TRUE(Server->RemoveMarker({11}));
  Server->UpdateMarkerLocation({33}, FVector(5, 6, 7));
  Net->Tick(5);
  for (UQD_MapManager* Map : {Server, Client}) {
    FQD_MapMarker Marker;
    EXPECT_FALSE(Map->HasMarker({11}));
    ASSERT_TRUE(Map->FindMarker({22}, Marker));
    EXPECT_EQ(Marker.Location, FVector(22, 0, 0));
    ASSERT_TRUE(Map->FindMarker({33}, Marker));
    EXPECT_EQ(Marker.Location, FVector(5, 6, 7));
  }
  Server->AddMarker(Spec(44));
  Net->Tick(5);
  EXPECT_TRUE(Client->HasMarker({44}));
  // The exact list also shows that moving marker 33 raises no marker event on the client.
  EXPECT_EQ(Events, (TArray<std::pair<EQD_MarkerEventType, uint32>>{{EQD_MarkerEventType::Removed, 11u},
                                                                    {EQD_MarkerEventType::Added, 44u}}));
  Carrier->Destroy();
  Net->Tick(5);
}

}  // namespace
