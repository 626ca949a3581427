// Recipe lists between a server world and a client world: compact entries, updates of a bounded
// size, and the catalogue digest both ends must share.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Crafting/QD_ReplicatedRecipeList.h"
#include "Core/Logging.h"
#include "Framework/AssetManager.h"
#include "KestruneGame/Core/KestruneEngineBlueprintFunctionLibrary.h"
#include "Net/BitArchive.h"
#include "Net/NetSerialization.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {

// The smallest replicated actor that can carry a recipe list. A test fills the copy in the server
// world, ticks the net and then reads the copy in the client world.
class ARecipeHolder : public AActor {
  QD_CLASS(ARecipeHolder, AActor)
 public:
  ARecipeHolder() {
    bReplicates = true;
    // Keeps the replica's arrival independent of where the client's view is, which no test here
    // sets.
    bAlwaysRelevant = true;
  }
  FQD_ReplicatedRecipeList Recipes;
};

}  // namespace

// Marks the list as replicated; without this the client's copy of the holder would arrive with an
// empty list.
QD_IMPLEMENT_CLASS(ARecipeHolder, KestruneGameTests) { QD_PROPERTY(R, Recipes).Replicated(); }

namespace {

// The id's text is the type, a colon and the name, so "Axe" gives "CraftingRecipe:Axe". The 15
// characters before the name count towards the cost of a full entry in the budget test below.
FPrimaryAssetId Recipe(const FString& Name) { return FPrimaryAssetId("CraftingRecipe", FName(Name)); }

// Two recipe names whose ids hash alike, found by search (the hash has 32 bits).
std::pair<FString, FString> FindCollidingRecipeNames() {
  TMap<uint32, FString> Seen;
  // With 32-bit hashes spread evenly, 400000 names give about 18 equal pairs (400000 squared / 2 /
  // 2^32), and the first usually turns up near name 82000, so the loop rarely runs to its end.
  for (int32 I = 0; I < 400000; ++I) {
    const FString Name = FString::Printf("R%d", I);
    const uint32 Hash = UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash(Recipe(Name));
    // The lookup comes before the insert, so a name cannot match itself. The pair holds the
    // earlier name first.
    if (auto It = Seen.find(Hash); It != Seen.end()) return {It->second, Name};
    Seen.insert_or_assign(Hash, Name);
  }
  // Two empty names mean that no pair was found; the caller asserts on the first.
  return {};
}

// Adds ids and paths to the catalogue without making any asset: "Axe" gets the path
// "/Game/Recipes/Axe.Axe".
void RegisterRecipes(UAssetManager& Manager, const TArray<FString>& Names) {
  for (const FString& Name : Names) {
    Manager.AddDynamicAsset(Recipe(Name), FSoftObjectPath("/Game/Recipes/" + Name + "." + Name));
  }
}

class RecipeListReplication : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    return Options;
  }
  ARecipeHolder* SpawnHolder() { return Net->GetServerWorld()->SpawnActor<ARecipeHolder>(); }
  // Client 0 is the only one the options ask for. The result is usable only after the net has
  // ticked, so the tests assert that it is not null first.
  ARecipeHolder* ClientHolder(ARecipeHolder* Server) { return Net->FindReplica(0, Server); }
};

TEST_F(RecipeListReplication, SixHundredEntriesArriveInUpdatesOfAtMost512) {
  TArray<FString> Names;
  for (int32 I = 0; I < 600; ++I) Names.push_back(FString::Printf("Recipe_%03d", I));
  // Registration lets the entries travel in compact form. In full, "Recipe_000" would cost 32 + 2
  // * 25 = 82, and the budget of 7936 would run out after 96 entries, long before the cap of 512.
  RegisterRecipes(UAssetManager::Get(), Names);
  ARecipeHolder* Server = SpawnHolder();
  for (const FString& Name : Names) Server->Recipes.Add(Recipe(Name));
  Server->Recipes.Publish();

  Net->Tick(1);
  ARecipeHolder* Client = ClientHolder(Server);
  ASSERT_NE(Client, nullptr);
  EXPECT_EQ(Num(Server->Recipes.GetUpdateSet()), 512) << "the first update is capped";
  EXPECT_EQ(Num(Client->Recipes.Items), 512);
  // The list was published before the first tick, so it is the 88 missing entries that hold
  // readiness back.
  EXPECT_FALSE(Client->Recipes.IsReady());
  Net->Tick(1);
  EXPECT_EQ(Num(Client->Recipes.Items), 600);
  EXPECT_TRUE(Client->Recipes.IsReady());
  // Both updates belong to one publish, so splitting the list does not advance the revision.
  EXPECT_EQ(Client->Recipes.GetRevision(), 1);
  EXPECT_EQ(Client->Recipes.GetRecipes(), Server->Recipes.GetRecipes());
  EXPECT_TRUE(Client->Recipes.Contains(Recipe("Recipe_599")));
}

TEST_F(RecipeListReplication, CollidingIdsTravelInFull) {
  const auto [First, Second] = FindCollidingRecipeNames();
  ASSERT_FALSE(First.empty());
  RegisterRecipes(UAssetManager::Get(), {First, Second, "Plain"});
  FQD_RecipeIdRegistry* Registry = QD_RecipeList::GetRecipeIdRegistry();
  ASSERT_NE(Registry, nullptr);
  // A shared hash cannot tell the receiver which of the two recipes is meant, so neither may be
  // compact, not just the one registered later.
  EXPECT_FALSE(Registry->IsCompact(Recipe(First)));
  EXPECT_FALSE(Registry->IsCompact(Recipe(Second)));
  EXPECT_TRUE(Registry->IsCompact(Recipe("Plain")));

  ARecipeHolder* Server = SpawnHolder();
  // Mixes both forms in one update: two colliding ids and one outside the catalogue go in full,
  // "Plain" goes compact. The lists are compared whole below, so order counts too.
  for (const FString& Name : {First, Second, FString("Plain"), FString("NotInCatalogue")}) Server->Recipes.Add(Recipe(Name));
  Server->Recipes.Publish();
  Net->Tick(2);
  ARecipeHolder* Client = ClientHolder(Server);
  ASSERT_NE(Client, nullptr);
  EXPECT_EQ(Client->Recipes.GetRecipes(), Server->Recipes.GetRecipes());
}

TEST_F(RecipeListReplication, AClientWithAnotherCatalogueRejectsTheUpdate) {
  RegisterRecipes(UAssetManager::Get(), {"Axe", "Rope"});
  ARecipeHolder* Server = SpawnHolder();
  // The replica must exist before the catalogues part, so that the refused update is one to a
  // holder the client already has.
  Net->Tick(2);
  ARecipeHolder* Client = ClientHolder(Server);
  ASSERT_NE(Client, nullptr);

  Server->Recipes.Add(Recipe("Axe"));
  Server->Recipes.Publish();
  // The server sends; before the client reads, its process sees another catalogue.
  Net->GetServerWorld()->Tick(LEVELTICK_All, 1.f / 60.f);
  UAssetManager* Other = NewObject<UAssetManager>(GEngine);
  Other->FinishInitialLoading();
  // "Saw" is the only difference. The recipe being sent is known to both catalogues, so the
  // refusal must come from comparing the catalogues as a whole.
  RegisterRecipes(*Other, {"Axe", "Rope", "Saw"});
  // The engine's manager is shared by both worlds and by later tests, so it is put back at the
  // end. The checks in between are EXPECTs, which do not leave the test when they fail.
  UObject* Previous = GEngine->AssetManager.Get();
  GEngine->AssetManager = Other;
  FLogCapture Log;
  // Only the client world ticks here; a tick of the whole net would make the server send under the
  // new catalogue as well.
  Net->GetClientWorld(0)->Tick(LEVELTICK_All, 1.f / 60.f);
  EXPECT_TRUE(Client->Recipes.Items.empty());
  EXPECT_TRUE(Log.Contains("Recipe catalog mismatch; refusing to decode compact recipe identifiers."));
  GEngine->AssetManager = Previous;
}

TEST_F(RecipeListReplication, EachPublishAdvancesTheRevisionAndClientsFollow) {
  RegisterRecipes(UAssetManager::Get(), {"Axe"});
  ARecipeHolder* Server = SpawnHolder();
  EXPECT_TRUE(Server->Recipes.Add(Recipe("Axe")));
  // A duplicate is refused and reported by the return value.
  EXPECT_FALSE(Server->Recipes.Add(Recipe("Axe")));
  EXPECT_TRUE(Server->Recipes.GetRecipes().empty()) << "unpublished";
  Server->Recipes.Publish();
  // A publish counts even when no entry changed. Both come before the first tick, so the client
  // goes straight to revision 2.
  Server->Recipes.Publish();
  EXPECT_EQ(Server->Recipes.GetRevision(), 2);
  Net->Tick(2);
  ARecipeHolder* Client = ClientHolder(Server);
  ASSERT_NE(Client, nullptr);
  EXPECT_EQ(Client->Recipes.GetRevision(), 2);
  EXPECT_TRUE(Client->Recipes.IsReady());
}

TEST_F(RecipeListReplication, APublishOrLoadAfterTheEntriesArrivedStillReachesTheClient) {
  RegisterRecipes(UAssetManager::Get(), {"Axe", "Rope"});
  ARecipeHolder* Server = SpawnHolder();
  Server->Recipes.Add(Recipe("Axe"));
  Net->Tick(2);
  ARecipeHolder* Client = ClientHolder(Server);
  ASSERT_NE(Client, nullptr);
  // Entries replicate before any publish; Items shows them while readiness is still withheld.
  ASSERT_EQ(Num(Client->Recipes.Items), 1);
  EXPECT_FALSE(Client->Recipes.IsReady()) << "not published yet";

  // Only the header changes: no entry is new to the client.
  Server->Recipes.Publish();
  Net->Tick(2);
  EXPECT_TRUE(Client->Recipes.IsReady());
  EXPECT_EQ(Client->Recipes.GetRevision(), 1);
  EXPECT_EQ(Client->Recipes.GetRecipes(), TArray<FPrimaryAssetId>{Recipe("Axe")});

  // A load renews every entry's identity and holds the list back until the next publish.
  Server->Recipes.Add(Recipe("Rope"));
  // With new identities, "Axe" has to reach the client again along with "Rope", although its
  // recipe is the same.
  Server->Recipes.OnLoaded();
  Net->Tick(2);
  EXPECT_FALSE(Client->Recipes.IsReady());
  EXPECT_EQ(Client->Recipes.GetLoadCount(), 1);
  Server->Recipes.Publish();
  Net->Tick(2);
  EXPECT_TRUE(Client->Recipes.IsReady());
  EXPECT_EQ(Client->Recipes.GetRecipes(), (TArray<FPrimaryAssetId>{Recipe("Axe"), Recipe("Rope")}));
}

TEST(QD_ReplicatedRecipeList, AnUpdateWhoseCountsPassTheEndOfThePacketChangesNothing) {
  FQD_ReplicatedRecipeList List;
  FQD_ReplicatedRecipeEntry& Kept = List.Items.emplace_back();
  Kept.Recipe = Recipe("Kept");
  FBitWriter Writer;
  bool bDigest = false, bFull = true, bReady = true;
  int32 LoadCount = 0;
  // Differs from the 0 of a fresh list, so the last check shows whether the header was taken over
  // before the counts were found bad.
  int64 Revision = 9;
  // Claims a million changed entries, while no entry data follows.
  uint32 Count = 1, NumDeleted = 0, NumChanged = 1000000;
  // The stream carries no field names, so these writes must keep the order and widths in which
  // NetDeltaSerialize reads them.
  Writer.SerializeBit(bDigest);
  Writer << LoadCount;
  Writer << Revision;
  Writer.SerializeIntPacked(Count);
  Writer.SerializeBit(bFull);
  Writer.SerializeBit(bReady);
  Writer.SerializeIntPacked(NumDeleted);
  Writer.SerializeIntPacked(NumChanged);
  FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
  FNetDeltaSerializeInfo Parms;
  Parms.Reader = &Reader;
  EXPECT_FALSE(List.NetDeltaSerialize(Parms));
  ASSERT_EQ(Num(List.Items), 1);
  EXPECT_EQ(List.Items[0].Recipe, Recipe("Kept"));
  EXPECT_EQ(List.GetRevision(), 0);
}

TEST(QD_ReplicatedRecipeList, UpdateChoiceSpendsTheBudgetInOrder) {
  FQD_ReplicatedRecipeList List;
  // Without a catalogue every entry goes in full: 32 + 2 per character of "Type:Name". Seventeen
  // names of 200 letters cost 462 each and leave 82 of the 7936.
  for (int32 I = 0; I < 17; ++I) List.Add(Recipe(FString::Printf("%03d", I) + FString(std::string(197, 'x'))));
  List.Add(Recipe(FString(std::string(30, 'y'))));  // 122: left for a later update
  List.Add(Recipe("S"));                // 64: still goes
  // Null stands for a receiver that holds nothing yet.
  List.ChooseUpdate(nullptr);
  // The 17 long names and "S" spend 17 * 462 + 64 = 7918 of 7936. The entry of 122 does not fit
  // into the 82 left, but the search goes on past it to the smaller one.
  EXPECT_EQ(Num(List.GetUpdateSet()), 18);
  EXPECT_FALSE(List.GetUpdateSet().contains(List.Items[17].ReplicationID));
  EXPECT_TRUE(List.GetUpdateSet().contains(List.Items[18].ReplicationID));

  // What the receiver already holds is always chosen, at no cost.
  TSet<int32> Held = {List.Items[17].ReplicationID};
  List.ChooseUpdate(&Held);
  EXPECT_TRUE(List.GetUpdateSet().contains(List.Items[17].ReplicationID));
}

TEST(QD_ReplicatedRecipeList, RegistryOrderIgnoresCaseAndLoadsResetIds) {
  EXPECT_TRUE(QD_RecipeList::RecipeTextLess(Recipe("A"), Recipe("b")));
  EXPECT_FALSE(QD_RecipeList::RecipeTextLess(Recipe("b"), Recipe("A")));
  EXPECT_EQ(QD_RecipeList::GetRecipeText(Recipe("Axe")), "CraftingRecipe:Axe");
  // An invalid id gives empty text, not a lone colon.
  EXPECT_EQ(QD_RecipeList::GetRecipeText(FPrimaryAssetId()), "");

  FQD_RecipeIdRegistry Upper, Lower;
  // The same two ids in opposite order, so equal digests show that the order of registration does
  // not matter between two ends.
  Upper.Rebuild({Recipe("b"), Recipe("A")});
  Lower.Rebuild({Recipe("A"), Recipe("b")});
  EXPECT_EQ(std::memcmp(Upper.Digest, Lower.Digest, 16), 0) << "the digest follows the sorted order";

  FQD_ReplicatedRecipeList List;
  List.Add(Recipe("Axe"));
  List.Publish();
  EXPECT_TRUE(List.IsReady());
  const int32 OldId = List.Items[0].ReplicationID;
  List.OnLoaded();
  EXPECT_FALSE(List.IsReady());
  EXPECT_EQ(List.GetLoadCount(), 1);
  // The recipe stays in the list, but under a new id, which makes it a new entry for replication.
  EXPECT_NE(List.Items[0].ReplicationID, OldId);
  EXPECT_TRUE(List.Contains(Recipe("Axe")));
}

}  // namespace
