// Primary assets offered as options, and option pictures loaded on demand.

#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "Object/ValueBuffer.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleAssetValues.h"
#include "QD_ConsoleThumbnail.h"
#include "Testing/EngineTestFixture.h"

namespace {
class UConsoleTestPicture : public UPrimaryDataAsset {
  QD_CLASS(UConsoleTestPicture, UPrimaryDataAsset)
};
}  // namespace

QD_IMPLEMENT_CLASS(UConsoleTestPicture, QDDeveloperConsoleTests) {}

namespace {

constexpr const char* PictureFolder = "/Game/ConsoleTestPictures/";
int32 GPictureLoads = 0;

UObject* MakePicture(const FString& Name) {
  return FDataAssetLoader::LoadAssetFromText(FString(PictureFolder) + Name + "." + Name,
                                             R"({"Class": "/Script/QDDeveloperConsoleTests.ConsoleTestPicture"})");
}

// Pictures that are not in memory until something loads them.
UObject* LoadPicture(const FString& Path) {
  if (!Path.StartsWith(PictureFolder)) return nullptr;
  ++GPictureLoads;
  return MakePicture(FSoftObjectPath(Path).GetAssetName());
}

TSoftObjectPtr<UObject> PicturePath(const FString& Name) {
  return TSoftObjectPtr<UObject>(FSoftObjectPath(FString(PictureFolder) + Name + "." + Name));
}

class ConsoleAssetValuesTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    static const bool bRegistered = (FSoftObjectPath::RegisterLoader(&LoadPicture), true);
    (void)bRegistered;
    GPictureLoads = 0;
  }
  void TearDown() override {
    for (UConsoleTestPicture* Picture : TObjectRange<UConsoleTestPicture>(false)) Picture->MarkAsGarbage();
    FEngineTestFixture::TearDown();
  }
  FStreamableManager& Streamable() { return UAssetManager::GetStreamableManager(); }
};

TEST_F(ConsoleAssetValuesTest, EnumerateOffersEachIdOfTheTypeInOrder) {
  UAssetManager& Manager = UAssetManager::Get();
  ASSERT_TRUE(Manager.AddDynamicAsset({"ConsolePicture", "Sunset"}, FString(PictureFolder) + "DA_Sunset.DA_Sunset"));
  ASSERT_TRUE(Manager.AddDynamicAsset({"ConsolePicture", "Lost"}, FSoftObjectPath()));
  ASSERT_TRUE(Manager.AddDynamicAsset({"OtherType", "Ignored"}, "/Game/Other.Other"));

  const TArray<FQD_ConsoleOption> Options = UQD_ConsoleAssetValues::Enumerate("ConsolePicture");
  ASSERT_EQ(Num(Options), 2);
  EXPECT_EQ(Options[0].Value, "DA_Sunset");
  EXPECT_EQ(Options[0].Label, "DA_Sunset");
  EXPECT_EQ(Options[0].Detail, "ConsolePicture:Sunset");
  EXPECT_EQ(Options[0].Identity, FName("ConsolePicture:Sunset"));
  EXPECT_EQ(Options[0].AssetPath.ToString(), FString(PictureFolder) + "DA_Sunset.DA_Sunset");
  EXPECT_EQ(Options[0].Resolution, EQD_ConsoleValueStatus::Resolved);
  EXPECT_EQ(Options[1].Value, "Lost") << "an id without a path is offered by its name";
  EXPECT_EQ(Options[1].Resolution, EQD_ConsoleValueStatus::Missing);
  EXPECT_TRUE(UQD_ConsoleAssetValues::Enumerate("NoSuchType").empty());

  // Scripts reach the same function through reflection.
  UFunction* Function = UQD_ConsoleAssetValues::StaticClass()->FindFunctionByName("Enumerate");
  ASSERT_NE(Function, nullptr);
  FValueBuffer Block(Function);
  Function->FindPropertyByName("Type")->ContainerPtrToValuePtr<FPrimaryAssetType>(Block.Get())->Name = "ConsolePicture";
  GetMutableDefault<UQD_ConsoleAssetValues>()->ProcessEvent(Function, Block.Get());
  EXPECT_EQ(Num(*Function->GetReturnProperty()->ContainerPtrToValuePtr<TArray<FQD_ConsoleOption>>(Block.Get())), 2);
}

TEST_F(ConsoleAssetValuesTest, LoadedObjectNeverLoads) {
  FQD_ConsoleOption Option;
  Option.AssetPath = PicturePath("DA_Away").ToSoftObjectPath();
  EXPECT_EQ(UQD_ConsoleAssetValues::LoadedObject(Option), nullptr);
  EXPECT_EQ(GPictureLoads, 0);
  UObject* Here = MakePicture("DA_Here");
  Option.AssetPath = FSoftObjectPath(Here);
  EXPECT_EQ(UQD_ConsoleAssetValues::LoadedObject(Option), Here);
}

TEST_F(ConsoleAssetValuesTest, ThumbnailLoadsAPictureOnceAndShowsItWhenLoaded) {
  TStrongObjectPtr<UQD_ConsoleThumbnail> Thumbnail(NewObject<UQD_ConsoleThumbnail>());
  Thumbnail->SetPreview(PicturePath("DA_Far"));
  Thumbnail->SetPreview(PicturePath("da_far"));
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 1) << "the same path again starts no second load";
  EXPECT_EQ(Thumbnail->GetShownObject(), nullptr);
  TickFrames(1);
  EXPECT_EQ(GPictureLoads, 1);
  ASSERT_NE(Thumbnail->GetShownObject(), nullptr);
  EXPECT_EQ(Thumbnail->GetShownObject()->GetName(), "DA_Far");
  EXPECT_FALSE(Thumbnail->IsLoadPending());

  UObject* Near = MakePicture("DA_Near");
  FQD_ConsoleOption Option;
  Option.Icon = TSoftObjectPtr<UObject>(Near);
  Thumbnail->SetOption(Option);
  EXPECT_EQ(Thumbnail->GetShownObject(), Near) << "a loaded picture shows at once";
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 0);
}

TEST_F(ConsoleAssetValuesTest, ThumbnailDropsALoadItNoLongerShows) {
  TStrongObjectPtr<UQD_ConsoleThumbnail> Thumbnail(NewObject<UQD_ConsoleThumbnail>());
  Thumbnail->SetPreview(PicturePath("DA_First"));
  Thumbnail->SetPreview(PicturePath("DA_Second"));
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 1) << "the first load was canceled";
  TickFrames(1);
  ASSERT_NE(Thumbnail->GetShownObject(), nullptr);
  EXPECT_EQ(Thumbnail->GetShownObject()->GetName(), "DA_Second");

  Thumbnail->SetPreview(PicturePath("DA_Third"));
  Thumbnail->SetPreview(TSoftObjectPtr<UObject>());
  EXPECT_EQ(Thumbnail->GetShownObject(), nullptr) << "an empty reference clears the picture";
  EXPECT_FALSE(Thumbnail->IsLoadPending());
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 0);

  Thumbnail->SetPreview(PicturePath("DA_Fourth"));
  Thumbnail->ReleaseSlateResources(true);
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 0);
  EXPECT_TRUE(Thumbnail->GetShownReference().IsNull());
  TickFrames(1);
  EXPECT_EQ(Thumbnail->GetShownObject(), nullptr);
  EXPECT_EQ(GPictureLoads, 1) << "only the second picture was ever loaded";
}

}  // namespace
