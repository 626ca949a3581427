// A world save written by an earlier build of the save code: loading it brings back the objects
// it holds, and saving the loaded world again writes the very same bytes.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SaveWorldTestTypes.h"

namespace {
// The earlier build's save of the round-trip world: two placed actors (one destroyed in play), a
// spawned actor owned by the first with its components, a sub-object and a reference.
constexpr const char* EarlierSave =
    R"json({"83E04E8398389023A3266C79EB2FF855":{"Type":64,"Path":"/Script/QDSaveLoad.QD_ActorPersistenceSubsystem","Outer":"8A7E562B7008E980574CDE1AF3D0B9F4","Data":[[{"Key":"/Game/Maps/SaveMap.SaveMap:PersistentLevel","Value":{"Data":[["/Game/Maps/SaveMap.SaveMap:PersistentLevel.PlacedB"]]}}]]},)json"
    R"json("69FCB8799A6A77D2E4001FF2B653E172":{"Type":4,"Path":"/Script/QDSaveLoadWorldTests.TestWorldActor","Outer":"400A2A6B90D1C529EB4F313A92C14D9F","ActorLevel":"/Game/Maps/SaveMap","Transform":"5.000000,6.000000,7.000000|0.000000,0.000000,0.000000|1.000000,1.000000,1.000000","Name":"PlacedA","Components":["5D082C857079DB7781B3083A285C6FEA","21F5A025E407B238F7E2CBCE52B43EE1"],"Data":[11,2,"00000000000000000000000000000000","00000000000000000000000000000000"]},)json"
    R"json("5D082C857079DB7781B3083A285C6FEA":{"Type":8,"Path":"/Script/QDSaveLoadWorldTests.TestWorldStats","Outer":"69FCB8799A6A77D2E4001FF2B653E172","Name":"Stats","Data":[100]},)json"
    R"json("21F5A025E407B238F7E2CBCE52B43EE1":{"Type":8,"Path":"/Script/QDSaveLoadWorldTests.TestWorldArm","Outer":"69FCB8799A6A77D2E4001FF2B653E172","Name":"Arm","Data":[1]},)json"
    R"json("9C8CF3F697089278EF6D88B9B1C3D45B":{"Type":4,"Path":"/Script/QDSaveLoadWorldTests.TestWorldActor","Outer":"400A2A6B90D1C529EB4F313A92C14D9F","ActorLevel":"/Game/Maps/SaveMap","Transform":"100.000000,200.000000,300.000000|0.000000,90.000000,0.000000|1.000000,1.000000,1.000000","Owner":"69FCB8799A6A77D2E4001FF2B653E172","Components":["370C95B316E771BEAC5BBAA680EF07F6","26C1512B04A03B67A2A017C80BF642C8"],"Data":[5,3,"17D992F8F29649CD8E606A68564C3FA0","69FCB8799A6A77D2E4001FF2B653E172"]},)json"
    R"json("370C95B316E771BEAC5BBAA680EF07F6":{"Type":8,"Path":"/Script/QDSaveLoadWorldTests.TestWorldStats","Outer":"9C8CF3F697089278EF6D88B9B1C3D45B","Name":"Stats","Data":[42]},)json"
    R"json("26C1512B04A03B67A2A017C80BF642C8":{"Type":8,"Path":"/Script/QDSaveLoadWorldTests.TestWorldArm","Outer":"9C8CF3F697089278EF6D88B9B1C3D45B","Name":"Arm","Data":[4]},)json"
    R"json("17D992F8F29649CD8E606A68564C3FA0":{"Type":1,"Path":"/Script/QDSaveLoadWorldTests.TestWorldGadget","Outer":"9C8CF3F697089278EF6D88B9B1C3D45B","ReplicatedObject":true,"Data":[77]},)json"
    R"json("World1":{"WorldTimeSeconds":0},)json"
    R"json("StructLayouts":{"/Script/QDSaveLoad.QD_ActorPersistenceSubsystem":[{"Name":"DestroyedPlacedActors","Type":"MapProperty","LocalPropertyIndex":0},{"Name":"DestroyedPlacedActors.DestroyedPlacedActors_Key","Type":"SoftObjectProperty","LocalPropertyIndex":0},{"Name":"DestroyedPlacedActors.DestroyedPlacedActors","Type":"StructProperty","LocalPropertyIndex":1}],"/Script/QDSaveLoad.QD_LevelPersistenceData":[{"Name":"DestroyedPlacedActors","Type":"SetProperty","LocalPropertyIndex":0},{"Name":"DestroyedPlacedActors.DestroyedPlacedActors","Type":"SoftObjectProperty","LocalPropertyIndex":0}],"/Script/QDSaveLoadWorldTests.TestWorldStats":[{"Name":"Health","Type":"IntProperty","LocalPropertyIndex":0}],"/Script/QDSaveLoadWorldTests.TestWorldArm":[{"Name":"Reach","Type":"IntProperty","LocalPropertyIndex":0}],"/Script/QDSaveLoadWorldTests.TestWorldActor":[{"Name":"Score","Type":"IntProperty","LocalPropertyIndex":0},{"Name":"Level","Type":"IntProperty","LocalPropertyIndex":1},{"Name":"Gadget","Type":"ObjectProperty","LocalPropertyIndex":2},{"Name":"Friend","Type":"ObjectProperty","LocalPropertyIndex":3}],"/Script/QDSaveLoadWorldTests.TestWorldGadget":[{"Name":"Charge","Type":"IntProperty","LocalPropertyIndex":0}]},)json"
    R"json("SaveSystemVersion":-1})json";

// Binary mode keeps the bytes as they are on disk, without translating line ends. A file that
// cannot be opened gives an empty string, which then fails the comparison with the saved text.
std::string ReadBytes(const FString& Path) {
  std::ifstream In(Path.c_str(), std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}
}  // namespace

// The comparison covers the whole document, so it also pins the order of records and fields, the
// number format and the StructLayouts block. Records are keyed by GUID, so the second save can
// only match if the restored objects took over their saved identities. A change to the written
// format makes this test fail.
TEST_F(SaveWorldTest, ASaveOfAnEarlierBuildLoadsAndSavesAgainByteForByte) {
  // Comes before the world is made, because objects of saved classes receive their identity on
  // creation.
  SaveTestWorldClasses();
  MakeWorld();
  UQD_LevelSaveLoadObject* Load = MakeWorldSave();
  const FString Path = Load->GetSaveFilePath();
  // Nothing has been saved yet in this test, so the folder may not exist, and an output stream
  // does not create it.
  std::filesystem::create_directories(std::filesystem::path(Path.c_str()).parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Load opens the file.
  std::ofstream(Path.c_str(), std::ios::binary) << EarlierSave;
  Load->Load();
  ASSERT_TRUE(Load->DidLoadSucceed()) << Load->GetOperationError();

  // The document has no record for PlacedB; it only lists the actor's path under
  // DestroyedPlacedActors. The actor must therefore be absent after the load.
  EXPECT_EQ(Placed("PlacedB"), nullptr);
  ATestWorldActor* PlacedA = Placed("PlacedA");
  ASSERT_NE(PlacedA, nullptr);
  // The record of PlacedA starts its Data with 11 and 2, and StructLayouts gives Score index 0 and
  // Level index 1.
  EXPECT_EQ(PlacedA->Score, 11);
  EXPECT_EQ(PlacedA->Level, 2);

  // A new save object does the writing, so the result depends on the restored world and not on
  // what the loading object still holds.
  UQD_LevelSaveLoadObject* Again = MakeWorldSave();
  ASSERT_TRUE(SaveAndWait(Again)) << Again->GetOperationError();
  // The adjacent literals join without any line break between them, so the expected file is one
  // single line with no newline at its end.
  EXPECT_EQ(ReadBytes(Again->GetSaveFilePath()), std::string(EarlierSave));
}
