/*
 * Runs the fog end to end on a test network with a server world and client worlds. A walker's
 * source samples its position on the server, the reveal pass marks cells around it, the fog actor
 * replicates the grid, and clients turn it into texels. A check on the effect of a move therefore
 * has to tick through a sampling period, a reveal period and some frames for replication. Tests
 * change the fog through the server's subsystem and initialise a client's subsystem where they
 * look at its texture.
 */
#include <gtest/gtest.h>

#include "Core/Console.h"
#include "Core/Logging.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_FogOfWarGenSource.h"
#include "QD_FogOfWarSubsystem.h"
#include "QD_FogOfWarSubsystemActor.h"
#include "QD_FogOfWarTexture.h"
#include "Render/MaterialInterface.h"
#include "Testing/NetTestFixture.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

// An actor that carries its own fog source. The constructor only creates the source; it follows
// nothing until InitializeFrom is called, as SpawnWalker does with the walker itself.
class AFogTestWalker : public AActor {
  QD_CLASS(AFogTestWalker, AActor)
 public:
  AFogTestWalker() {
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    Source = CreateDefaultSubobject<UQD_FogOfWarGenSource>("FogSource");
  }
  TObjectPtr<UQD_FogOfWarGenSource> Source;
};
QD_IMPLEMENT_CLASS(AFogTestWalker, QDFogOfWarTests) { QD_PROPERTY(R, Source); }

namespace {

constexpr int32 Frames = 30;  // the 0.5 s of the reveal and sampling timers at 60 Hz

class FogOfWarNetTest : public FNetTest {
 protected:
  UQD_FogOfWarSubsystem* Fog(UWorld* World) const { return World->GetSubsystem<UQD_FogOfWarSubsystem>(); }
  UQD_FogOfWarSubsystem* ServerFog() const { return Fog(Net->GetServerWorld()); }
  UQD_FogOfWarSubsystem* ClientFog(int32 Index) const { return Fog(Net->GetClientWorld(Index)); }
  // The location is set before InitializeFrom, so following starts at At and not at the spawn
  // point. The walker lives in the server world because a source on a client refuses to follow.
  AFogTestWalker* SpawnWalker(const FVector& At) {
    auto* Walker = Net->GetServerWorld()->SpawnActor<AFogTestWalker>();
    Walker->SetActorLocation(At);
    Walker->Source->InitializeFrom(Walker);
    return Walker;
  }
  // The switch is not tied to one subsystem, since IsFogOfWarRevealed is static, so a test that
  // turns it on has to turn it off again. Output only receives the console's reply.
  void SetRevealAll(bool bOn) {
    FLogCapture Output;
    IConsoleManager::Get().ProcessUserConsoleInput(bOn ? "QD.FogOfWar.RevealFogOfWar 1" : "QD.FogOfWar.RevealFogOfWar 0", Output,
                                                   Net->GetServerWorld());
  }
};

TEST_F(FogOfWarNetTest, QueriesAndMisuseBeforeAndAfterInitialisation) {
  UQD_FogOfWarSubsystem* Server = ServerFog();
  ASSERT_NE(Server, nullptr);
  ASSERT_NE(Server->GetFogActor(), nullptr);
  // Without a grid the query answers false, until the console switch overrides it.
  EXPECT_FALSE(Server->IsUVPositionRevealed({0.5, 0.5}));
  SetRevealAll(true);
  EXPECT_TRUE(Server->IsUVPositionRevealed({0.5, 0.5}));
  // The world query still needs a map size.
  EXPECT_FALSE(Server->IsWorldPositionRevealed(FVector(0, 0, 0)));
  SetRevealAll(false);

  FLogCapture Log;
  // Each row breaks one argument: map size 0, resolution 0, a resolution above 8192 and a negative
  // radius. Each must log once and leave the buffer without a grid.
  for (auto [Map, Res, Radius] : {std::tuple{0, 64, 10}, {1000, 0, 10}, {1000, 8193, 10}, {1000, 64, -1}}) {
    Server->InitializeFogOfWar(Map, Res, Radius);
  }
  EXPECT_EQ(Log.Count("Cannot initialize fog of war with invalid actor or dimensions."), 4);
  EXPECT_EQ(Server->GetFogActor()->Buffer.Resolution, 0);

  Server->InitializeFogOfWar(100000, 1024, 2000);
  // A value other than 0 or 255 is refused as a whole, so cell 5 stays hidden.
  Server->ModifyFogOfWar({5}, 128);
  EXPECT_TRUE(Log.Contains("ModifyFogOfWar only accepts 0 or 255, received 128."));
  EXPECT_FALSE(Server->GetFogActor()->Buffer.GetCell(5, 0));
  // The first two indices lie just outside the 1024 × 1024 grid and are skipped without stopping
  // the rest. The last one is 1048575, the corner cell (1023, 1023).
  Server->ModifyFogOfWar({-1, 1024 * 1024, 5, 1024 * 1023 + 1023}, 255);
  EXPECT_TRUE(Server->GetFogActor()->Buffer.GetCell(5, 0));
  // A coordinate of exactly 1.0 counts as the last cell and not as one beyond it. Anything larger,
  // and NaN, is not revealed.
  EXPECT_TRUE(Server->IsUVPositionRevealed({1.0, 1.0}));
  EXPECT_FALSE(Server->IsUVPositionRevealed({1.0001, 0.0}));
  EXPECT_FALSE(Server->IsUVPositionRevealed({std::nan(""), 0.5}));
  // A second initialisation keeps the grid and takes the radius.
  Server->InitializeFogOfWar(5000, 64, 3000);
  EXPECT_EQ(Server->GetFogActor()->Buffer.Resolution, 1024);
  EXPECT_EQ(Server->GetFogActor()->MapSize, 100000);
  EXPECT_EQ(Server->GetPlayerExploreRadius(), 3000);
}

TEST_F(FogOfWarNetTest, WalkersRevealOnTheServerAndClientsAndLateJoinersSeeIt) {
  UQD_FogOfWarSubsystem* Server = ServerFog();
  AFogTestWalker* Walker = SpawnWalker(FVector(0, 0, 0));
  // The walker is already registered, so initialising reveals around it at once; no tick lies
  // between this call and the cell checks below.
  Server->InitializeFogOfWar(100000, 1024, 2000);
  for (int32 I = 0; I < Net->GetNumClients(); ++I) ClientFog(I)->InitializeFogOfWar(100000, 1024, 2000);
  // g = 20.48 cells around (512, 512).
  EXPECT_TRUE(Server->GetFogActor()->Buffer.GetCell(512 + 20, 512));
  EXPECT_FALSE(Server->GetFogActor()->Buffer.GetCell(512 + 21, 512));
  EXPECT_TRUE(Server->GetFogActor()->Buffer.GetCell(512 - 14, 512 + 14));
  EXPECT_FALSE(Server->GetFogActor()->Buffer.GetCell(512 - 15, 512 + 15));
  EXPECT_TRUE(Server->IsWorldPositionRevealed(FVector(0, 0, 500)));
  EXPECT_FALSE(Server->IsWorldPositionRevealed(FVector(3000, 0, 0)));
  // At 60 Hz ten frames cover more than one send of the fog actor, which goes out ten times a
  // second.
  Net->Tick(10);
  UQD_FogOfWarTexture* Texture = ClientFog(0)->GetFogOfWarTexture();
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->GetSizeX(), 1024);
  EXPECT_EQ(Texture->GetTexel(512, 512), 0xFF);
  EXPECT_EQ(Texture->GetTexel(600, 512), 0x00);
  EXPECT_TRUE(ClientFog(1)->IsWorldPositionRevealed(FVector(1900, 0, 0)));
  // A dedicated server draws no texture.
  EXPECT_EQ(Server->GetFogOfWarTexture(), nullptr);

  // 499 units in two steps never reveal; one more unit does, at the next pass.
  const int32 Uploads = Texture->GetUploadCount();
  // The jump far away and back happens within one frame, so the sampling timer never sees it. What
  // counts is the distance from the stored position at a sample, here 300.
  Walker->SetActorLocation(FVector(20000 + 300, 0, 0));
  Walker->SetActorLocation(FVector(300, 0, 0));
  Net->Tick(Frames + 1);
  // Still measured from the stored (0, 0) and not from the 300 before, so 499 stays below
  // DistanceForUpdate and no texture upload follows.
  Walker->SetActorLocation(FVector(499, 0, 0));
  Net->Tick(2 * Frames);
  EXPECT_FALSE(Walker->Source->GetIsPositionDirty());
  EXPECT_EQ(Walker->Source->GetPosition(), FVector2D(0, 0));
  EXPECT_EQ(Texture->GetUploadCount(), Uploads);
  // Reaching the distance exactly is enough. The ticks allow one period for the sample, one for
  // the reveal pass and ten frames for replication.
  Walker->SetActorLocation(FVector(500, 0, 0));
  Net->Tick(2 * Frames + 10);
  EXPECT_EQ(Walker->Source->GetPosition(), FVector2D(500, 0));
  EXPECT_TRUE(Server->IsWorldPositionRevealed(FVector(2400, 0, 0)));
  EXPECT_TRUE(ClientFog(0)->IsWorldPositionRevealed(FVector(2400, 0, 0)));
  // 500 units are 5.12 cells, so the circle now reaches 512 + 5.12 + 20.48 = 537.6 and includes
  // column 537. The first circle ended at column 532.
  EXPECT_EQ(Texture->GetTexel(512 + 25, 512), 0xFF);
  // Only the changed rows went up: the chunk rows around the circle, not the whole grid.
  EXPECT_GT(Texture->GetUploadCount(), Uploads);
  EXPECT_LT(Texture->GetLastUploadRows(), 1024);

  // Far away in one jump: many chunks, sent over several updates to everyone, and to a client
  // that joins later in full.
  Walker->SetActorLocation(FVector(-30000, 30000, 0));
  Net->Tick(Frames + 30);
  const int32 Late = Net->AddClient();
  ASSERT_NE(Late, INDEX_NONE);
  ASSERT_TRUE(Net->TickUntil([&] {
    const AQD_FogOfWarSubsystemActor* Actor = ClientFog(Late)->GetFogActor();
    // 30000 units are 307.2 cells, which puts this cell next to the walker's new position. The
    // actor is tested first because it may not have reached the late client yet.
    return Actor && Actor->Buffer.LayoutGuid == Server->GetFogActor()->Buffer.LayoutGuid && Actor->Buffer.GetCell(512 - 307, 512 + 307);
  }));
  // The one cell waited for does not prove that the whole grid is there, since a packet holds at
  // most 32 of the 1024 chunks. These frames let the remaining ones arrive before the byte
  // comparison.
  Net->Tick(20);
  const FQD_FogOfWarBuffer& Truth = Server->GetFogActor()->Buffer;
  for (int32 I = 0; I < Net->GetNumClients(); ++I) {
    const FQD_FogOfWarBuffer& Copy = ClientFog(I)->GetFogActor()->Buffer;
    ASSERT_EQ(Copy.Chunks.size(), Truth.Chunks.size()) << I;
    for (size_t C = 0; C < Truth.Chunks.size(); ++C) {
      ASSERT_EQ(0, std::memcmp(Copy.Chunks[C].Bits, Truth.Chunks[C].Bits, sizeof(Truth.Chunks[C].Bits))) << I << " chunk " << C;
    }
    EXPECT_EQ(ClientFog(I)->GetFogActor()->MapSize, 100000);
  }
  // The late client initialises from what it holds and its texture shows the revealed area.
  ClientFog(Late)->InitializeFogOfWar(100000, 1024, 2000);
  EXPECT_EQ(ClientFog(Late)->GetFogOfWarTexture()->GetTexel(512 - 307, 512 + 307), 0xFF);
  Walker->Destroy();
  Net->Tick(2);
}

TEST_F(FogOfWarNetTest, SourcesMisuseDestructionAndPause) {
  UQD_FogOfWarSubsystem* Server = ServerFog();
  Server->InitializeFogOfWar(100000, 256, 1000);
  FLogCapture Log;
  AFogTestWalker* Walker = SpawnWalker(FVector(0, 0, 0));
  auto* Other = Net->GetServerWorld()->SpawnActor<AFogTestWalker>();
  // A source that already follows an actor keeps it; switching needs Invalidate first.
  Walker->Source->InitializeFrom(Other);
  EXPECT_TRUE(Log.Contains("FogOfWarGenSource: InitializeFrom: GenSourceViewActor is already valid. Call Invalidate first."));
  EXPECT_EQ(Walker->Source->GetViewActor(), Walker);
  Other->Source->InitializeFrom(nullptr);
  EXPECT_TRUE(Log.Contains("FogOfWarGenSource: InitializeFrom: GenSourceViewActor is not valid."));
  // A source on a client never follows anything.
  auto* ClientWalker = Net->GetClientWorld(0)->SpawnActor<AFogTestWalker>();
  ClientWalker->Source->InitializeFrom(ClientWalker);
  EXPECT_FALSE(ClientWalker->Source->HasValidViewActor());

  // Paused: the walker's move is kept and revealed on resume.
  Server->PauseFogOfWar();
  EXPECT_FALSE(Server->IsRevealRunning());
  Walker->SetActorLocation(FVector(20000, 0, 0));
  // Pausing stops the reveal timer only. The source keeps sampling, and its dirty flag stays set
  // until a reveal pass takes the new position.
  Net->Tick(2 * Frames);
  EXPECT_TRUE(Walker->Source->GetIsPositionDirty());
  EXPECT_FALSE(Server->IsWorldPositionRevealed(FVector(20000, 0, 0)));
  Server->ResumeFogOfWar();
  Net->Tick(Frames + 1);
  EXPECT_TRUE(Server->IsWorldPositionRevealed(FVector(20000, 0, 0)));

  // The followed actor's destruction stops the source at once.
  Other->Source->InitializeFrom(Walker);
  Walker->Destroy();
  EXPECT_FALSE(Other->Source->HasValidViewActor());
  EXPECT_EQ(Other->Source->GetPosition(), FVector2D(0, 0));
  Net->Tick(2 * Frames);
  // The sampling timer must have stopped along with the source; otherwise its next run would have
  // logged this message.
  EXPECT_EQ(Log.Count("FogOfWarGenSource: TryUpdatePosition: GenSourceViewActor is not valid. Invalidating."), 0);
  Other->Destroy();
  ClientWalker->Destroy();
  Net->Tick(2);
}

TEST_F(FogOfWarNetTest, SavedMaskComesBackAndBadTextsChangeNothing) {
  UQD_FogOfWarSubsystem* Server = ServerFog();
  FString Text;
  // A server without a grid saves successfully as an empty text, while a client can neither save
  // nor load, not even the empty text.
  ASSERT_TRUE(Server->SaveRevealedMask(Text));
  EXPECT_EQ(Text, "");
  EXPECT_FALSE(ClientFog(0)->SaveRevealedMask(Text));
  EXPECT_FALSE(ClientFog(0)->LoadRevealedMask(""));

  Server->InitializeFogOfWar(50000, 128, 0);
  // Index 129 is cell (1, 1), as 129 mod 128 and 129 / 128 are both 1; the other two are the
  // opposite corners. Radius 0 and no walkers keep other cells hidden.
  Server->ModifyFogOfWar({0, 129, 128 * 128 - 1}, 255);
  ASSERT_TRUE(Server->SaveRevealedMask(Text));
  ASSERT_FALSE(Text.empty());

  // Loading the empty text hides all cells but keeps the resolution.
  ASSERT_TRUE(Server->LoadRevealedMask(""));
  EXPECT_FALSE(Server->IsUVPositionRevealed({0.0, 0.0}));
  EXPECT_EQ(Server->GetFogActor()->Buffer.Resolution, 128);
  EXPECT_FALSE(Server->LoadRevealedMask(Text.substr(0, Text.size() - 4)));
  EXPECT_FALSE(Server->IsUVPositionRevealed({0.0, 0.0}));

  // Spoils the map size on purpose, so the 50000 checked afterwards can only come from the saved
  // text.
  Server->GetFogActor()->MapSize = 1;
  ASSERT_TRUE(Server->LoadRevealedMask(Text));
  EXPECT_EQ(Server->GetFogActor()->MapSize, 50000);
  EXPECT_TRUE(Server->IsUVPositionRevealed({0.0, 0.0}));
  EXPECT_TRUE(Server->IsUVPositionRevealed({1.5 / 128, 1.5 / 128}));
  EXPECT_TRUE(Server->IsUVPositionRevealed({1.0, 1.0}));
  EXPECT_FALSE(Server->IsUVPositionRevealed({0.5, 0.5}));
  // A restored grid keeps its size through the start-up's initialisation.
  Server->InitializeFogOfWar(100000, 1024, 100);
  EXPECT_EQ(Server->GetFogActor()->Buffer.Resolution, 128);
  Net->Tick(10);
  EXPECT_TRUE(ClientFog(0)->IsUVPositionRevealed({1.0, 1.0}));
  EXPECT_FALSE(ClientFog(0)->IsUVPositionRevealed({0.5, 0.5}));
}

TEST_F(FogOfWarNetTest, MaterialsGetTheMaskTexture) {
  UQD_FogOfWarSubsystem* Client = ClientFog(0);
  auto* Material = NewObject<UMaterialInstanceDynamic>(GetTransientPackage());
  // The material is handed over before the client has a texture, so the subsystem has to remember
  // it and bind the texture once that exists. A null material must do no harm.
  Client->ApplyFogOfWarToMaterial(Material);
  Client->ApplyFogOfWarToMaterial(nullptr);
  ServerFog()->InitializeFogOfWar(100000, 64, 0);
  Net->Tick(10);
  // Comes after the server's initialisation and the ticks, so the client builds its texture from a
  // grid it has already received.
  Client->InitializeFogOfWar(100000, 64, 0);
  ASSERT_NE(Client->GetFogOfWarTexture(), nullptr);
  EXPECT_EQ(Material->TextureParameters[FName("RevealedAreaMask")].Get(), Client->GetFogOfWarTexture());
  const UQD_FogOfWarTexture* Texture = Client->GetFogOfWarTexture();
  // The class defaults are the opposite of all these values, so the checks prove that creation
  // sets them.
  EXPECT_FALSE(Texture->bSRGB);
  EXPECT_TRUE(Texture->bGrayscaleCompression && Texture->bBilinearFilter && Texture->bClampX && Texture->bClampY);
  const int32 Uploads = Texture->GetUploadCount();
  // The grid has not changed since the last update, so no rows may be uploaded again.
  Client->UpdateTexture();
  EXPECT_EQ(Texture->GetUploadCount(), Uploads);
}

}  // namespace
