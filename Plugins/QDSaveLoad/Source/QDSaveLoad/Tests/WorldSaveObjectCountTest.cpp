// A server that saves its world again and again keeps a flat object count: every world save
// that is dropped after it has been written is collected with everything it made.

#include "Object/UObjectGlobals.h"
#include "QD_WorldSaveLoadObject.h"
#include "QD_SaveSubsystem.h"
#include "SaveWorldTestTypes.h"

TEST_F(SaveWorldTest, AThousandWorldSavesLeaveTheObjectCountWhereTheFirstLeftIt) {
  SaveClasses({{ATestWorldActor::StaticClass(), nullptr}, {UTestWorldStats::StaticClass(), nullptr}});
  MakeWorld();
  ASSERT_NE(World, nullptr);
  auto SaveOnce = [this]() {
    // As the host's --save does: a new save object of the world each time, dropped afterwards.
    auto* Save = NewObject<UQD_WorldSaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->Initialize(World, "Flat", nullptr, FString());
    return SaveAndWait(Save);
  };
  ASSERT_TRUE(SaveOnce());
  CollectGarbage();
  const int32 AfterFirst = FUObjectArray::Get().GetObjectCount();
  for (int32 I = 1; I < 1000; ++I) {
    ASSERT_TRUE(SaveOnce()) << "save " << I;
    // Collections run as the engine runs them: purges each frame, full ones now and then.
    if (I % 100 == 0) CollectGarbage();
  }
  CollectGarbage();
  EXPECT_EQ(FUObjectArray::Get().GetObjectCount(), AfterFirst);
}
