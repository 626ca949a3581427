// Which game mode a world made from a map gets: a travel's "game=" option, else the map's world
// settings, else the game's default.

#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "Object/Reflection.h"
#include "Testing/EngineTestFixture.h"
#include "World/MapLoader.h"
#include "World/URL.h"
#include "World/World.h"
#include "World/WorldSettings.h"

// This mode and the next add nothing to the base; they differ only in class, so the result shows
// whether the map or the travel decided.
class AGameModeSelectionMapMode : public AGameModeBase {
  QD_CLASS(AGameModeSelectionMapMode, AGameModeBase)
};
QD_IMPLEMENT_CLASS(AGameModeSelectionMapMode, QDFrameworkTests) {}

class AGameModeSelectionTravelMode : public AGameModeBase {
  QD_CLASS(AGameModeSelectionTravelMode, AGameModeBase)
};
QD_IMPLEMENT_CLASS(AGameModeSelectionTravelMode, QDFrameworkTests) {}

namespace {
class GameModeSelectionTest : public FEngineTestFixture {
 protected:
  // No world from the fixture: GameModeOf makes and destroys one of its own for each case.
  bool ShouldCreateWorld() const override { return false; }

  // A server world of a map whose document names its game mode (none: names none).
  UClass* GameModeOf(const char* MapGameMode, const char* TravelURL) {
    FWorldCreationParams Params;
    Params.WorldType = EWorldType::Game;
    Params.NetMode = NM_DedicatedServer;
    Params.WorldName = FName("SelectionMap");
    Params.bInformEngineOfWorld = false;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(FURL::Parse(TravelURL, Params.URL));
    // A null MapGameMode leaves the WorldSettings block out altogether instead of writing an empty
    // name.
    const FString Document =
        MapGameMode ? FString::Printf(R"({"WorldSettings": {"Properties": {"DefaultGameMode": "%s"}}, "Actors": []})", MapGameMode)
                    : FString(R"({"Actors": []})");
    // The mode is already chosen when CreateWorld returns, so the map's settings have to be placed
    // during creation, through this callback.
    Params.SpawnLevelActors = [&](UWorld& World) { FMapLoader::PlaceActorsFromText(World, Document, "/Game/Maps/SelectionMap"); };
    UWorld* World = UWorld::CreateWorld(Params);
    if (!World) return nullptr;
    AActor* GameMode = World->AuthorityGameMode.Get();
    // Read before the world is destroyed; the class is returned because the actor goes with its
    // world.
    UClass* Class = GameMode ? GameMode->GetClass() : nullptr;
    World->DestroyWorld();
    return Class;
  }
};
}  // namespace

TEST_F(GameModeSelectionTest, ATravelsGameOptionWinsOverTheMapsWorldSettingsWhichWinOverTheDefault) {
  const char* MapMode = "/Script/QDFrameworkTests.GameModeSelectionMapMode";
  struct FCase {
    const char* What;
    const char* MapGameMode;
    const char* URL;
    UClass* Expected;
  };
  // An option that yields no game mode is passed over rather than failing the travel. InGame finds
  // no class and WorldSettings is a class of the wrong kind, so the map's mode is used in both
  // cases. A map setting of the wrong kind falls through in the same way, to AGameModeBase.
  const FCase Cases[] = {
      {"the map's own", MapMode, "SelectionMap?listen", AGameModeSelectionMapMode::StaticClass()},
      {"the travel's, by path", MapMode, "SelectionMap?game=/Script/QDFrameworkTests.GameModeSelectionTravelMode",
       AGameModeSelectionTravelMode::StaticClass()},
      {"the travel's, by name", nullptr, "SelectionMap?game=GameModeSelectionTravelMode", AGameModeSelectionTravelMode::StaticClass()},
      {"a game option naming no class", MapMode, "SelectionMap?game=InGame", AGameModeSelectionMapMode::StaticClass()},
      {"a game option naming no game mode", MapMode, "SelectionMap?game=WorldSettings", AGameModeSelectionMapMode::StaticClass()},
      {"a map naming no game mode", "/Script/Engine.WorldSettings", "SelectionMap", AGameModeBase::StaticClass()},
      {"a map naming none", nullptr, "SelectionMap", AGameModeBase::StaticClass()},
  };
  // A world that could not be made gives null, which matches no expected class, so that case fails
  // under its own description.
  for (const FCase& Case : Cases) EXPECT_EQ(GameModeOf(Case.MapGameMode, Case.URL), Case.Expected) << Case.What;
}
