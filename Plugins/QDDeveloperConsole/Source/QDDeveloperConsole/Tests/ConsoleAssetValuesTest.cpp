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
#include "UI/GameViewportSubsystem.h"
#include "World/GameInstance.h"

namespace {
// Checks how primary asset ids become console options, and how a thumbnail widget fetches its
// picture on demand. Pictures live in one made-up content folder; resolving a soft path into it
// runs a registered loader, which builds the object in memory and raises a shared counter. The
// tests compare that counter with the streamable manager's pending loads, and a frame tick is what
// lets a requested load finish. The counter restarts before each test, and the pictures are marked
// as garbage after it, so one test's pictures do not pass for loaded ones in the next.
class UConsoleTestPicture : public UPrimaryDataAsset {
  QD_CLASS(UConsoleTestPicture, UPrimaryDataAsset)
};
}  // namespace

QD_IMPLEMENT_CLASS(UConsoleTestPicture, QDDeveloperConsoleTests) {}

namespace {

// The loader, the path builders and the teardown all match on this prefix, so a picture made
// elsewhere would be neither loaded nor cleared away.
constexpr const char* PictureFolder = "/Game/ConsoleTestPictures/";
// Raised by LoadPicture only. Objects that a test builds with MakePicture directly do not count,
// so the number tells how often a path was really resolved.
int32 GPictureLoads = 0;

// "T_" names a 64x48 texture, "M_" a material, anything else a data asset (which no image draws).
UObject* MakePicture(const FString& Name) {
  const char* Document = Name.StartsWith("T_")   ? R"({"Class": "/Script/Engine.Texture2D",
                                                     "Properties": {"SizeX": 64, "SizeY": 48}})"
                         : Name.StartsWith("M_") ? R"({"Class": "/Script/Engine.MaterialInterface"})"
                                                 : R"({"Class": "/Script/QDDeveloperConsoleTests.ConsoleTestPicture"})";
  // "T_Far" becomes "/Game/ConsoleTestPictures/T_Far.T_Far", the same path PicturePath gives, so a
  // finished load is found under the reference that asked for it.
  return FDataAssetLoader::LoadAssetFromText(FString(PictureFolder) + Name + "." + Name, Document);
}

// Pictures that are not in memory until something loads them.
UObject* LoadPicture(const FString& Path) {
  // The loader is never unregistered, so it must turn away paths that belong to other tests.
  if (!Path.StartsWith(PictureFolder)) return nullptr;
  ++GPictureLoads;
  return MakePicture(FSoftObjectPath(Path).GetAssetName());
}

// Built from the path alone, so making the reference loads nothing.
TSoftObjectPtr<UObject> PicturePath(const FString& Name) {
  return TSoftObjectPtr<UObject>(FSoftObjectPath(FString(PictureFolder) + Name + "." + Name));
}

class ConsoleAssetValuesTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // A local static is initialised once per process, so the loader is registered once although
    // SetUp runs before every test. The comma expression only supplies a value to store.
    static const bool bRegistered = (FSoftObjectPath::RegisterLoader(&LoadPicture), true);
    (void)bRegistered;
    GPictureLoads = 0;
  }
  void TearDown() override {
    // Going by path catches both the pictures the loader made and those a test made itself.
    for (UObject* Picture : TObjectRange<UObject>(false)) {
      if (Picture->GetPathName().StartsWith(PictureFolder)) Picture->MarkAsGarbage();
    }
    FEngineTestFixture::TearDown();
  }
  FStreamableManager& Streamable() { return UAssetManager::GetStreamableManager(); }
};

TEST_F(ConsoleAssetValuesTest, EnumerateOffersEachIdOfTheTypeInOrder) {
  UAssetManager& Manager = UAssetManager::Get();
  ASSERT_TRUE(Manager.AddDynamicAsset({"ConsolePicture", "Sunset"}, FString(PictureFolder) + "DA_Sunset.DA_Sunset"));
  ASSERT_TRUE(Manager.AddDynamicAsset({"ConsolePicture", "Lost"}, FSoftObjectPath()));
  // An id of another type, which is why two options are expected below and not three.
  ASSERT_TRUE(Manager.AddDynamicAsset({"OtherType", "Ignored"}, "/Game/Other.Other"));

  const TArray<FQD_ConsoleOption> Options = UQD_ConsoleAssetValues::Enumerate("ConsolePicture");
  ASSERT_EQ(Num(Options), 2);
  // Value and label come from the asset name in the path, "DA_Sunset", while the id's own name,
  // "Sunset", appears only in the detail and the identity.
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
  // The buffer holds the parameters and the return value together, so the result is read from the
  // same block once the call is done.
  FValueBuffer Block(Function);
  Function->FindPropertyByName("Type")->ContainerPtrToValuePtr<FPrimaryAssetType>(Block.Get())->Name = "ConsolePicture";
  GetMutableDefault<UQD_ConsoleAssetValues>()->ProcessEvent(Function, Block.Get());
  EXPECT_EQ(Num(*Function->GetReturnProperty()->ContainerPtrToValuePtr<TArray<FQD_ConsoleOption>>(Block.Get())), 2);
}

TEST_F(ConsoleAssetValuesTest, LoadedObjectNeverLoads) {
  FQD_ConsoleOption Option;
  // No object has been made for this path, so the lookup has to answer null without falling back
  // on the loader; the counter below proves it.
  Option.AssetPath = PicturePath("DA_Away").ToSoftObjectPath();
  EXPECT_EQ(UQD_ConsoleAssetValues::LoadedObject(Option), nullptr);
  EXPECT_EQ(GPictureLoads, 0);
  UObject* Here = MakePicture("DA_Here");
  Option.AssetPath = FSoftObjectPath(Here);
  EXPECT_EQ(UQD_ConsoleAssetValues::LoadedObject(Option), Here);
}

TEST_F(ConsoleAssetValuesTest, ThumbnailLoadsAPictureOnceAndShowsItWhenLoaded) {
  TStrongObjectPtr<UQD_ConsoleThumbnail> Thumbnail(NewWidget<UQD_ConsoleThumbnail>(GetTransientPackage()));
  // Both calls come before a tick, so the second meets the first load still pending. The two paths
  // differ only in letter case and count as one.
  Thumbnail->SetPreview(PicturePath("T_Far"));
  Thumbnail->SetPreview(PicturePath("t_far"));
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 1) << "the same path again starts no second load";
  EXPECT_EQ(Thumbnail->GetShownObject(), nullptr);
  TickFrames(1);
  EXPECT_EQ(GPictureLoads, 1);
  ASSERT_NE(Thumbnail->GetShownObject(), nullptr);
  // The loader names the object after the path it was given, so this also shows that the first
  // spelling was the one loaded.
  EXPECT_EQ(Thumbnail->GetShownObject()->GetName(), "T_Far");
  EXPECT_FALSE(Thumbnail->IsLoadPending());

  UObject* Near = MakePicture("M_Near");
  FQD_ConsoleOption Option;
  // The icon's object already exists, so no load is requested and no tick is needed before it
  // shows.
  Option.Icon = TSoftObjectPtr<UObject>(Near);
  Thumbnail->SetOption(Option);
  EXPECT_EQ(Thumbnail->GetShownObject(), Near) << "a loaded picture shows at once";
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 0);
}

// Textures and materials draw as images, the texture at its own size; anything else draws
// nothing and leaves no resource on the brush.
TEST_F(ConsoleAssetValuesTest, ThumbnailDrawsTexturesAndMaterialsOnly) {
  UGameViewportSubsystem* Viewport = GameInstance->GetSubsystem<UGameViewportSubsystem>();
  auto* Thumbnail = NewWidget<UQD_ConsoleThumbnail>(GameInstance, FName("Thumb"));
  Viewport->AddWidget(Thumbnail);
  struct FCase {
    const char* Name;
    bool bDraws;
    FVector2D Size;
  };
  // The order matters. "T_Wide" sets the 64x48 size that the material and the data asset then
  // keep, and "T_Again" shows that drawing resumes after a picture that could not be drawn.
  for (const FCase& Case : {FCase{"T_Wide", true, FVector2D(64, 48)}, FCase{"M_Glow", true, FVector2D(64, 48)},
                            FCase{"DA_Plain", false, FVector2D(64, 48)}, FCase{"T_Again", true, FVector2D(64, 48)}}) {
    SCOPED_TRACE(Case.Name);
    UObject* Picture = MakePicture(Case.Name);
    Thumbnail->SetPreview(TSoftObjectPtr<UObject>(Picture));
    const FSlateBrush& Brush = Thumbnail->GetBrush();
    EXPECT_EQ(Brush.DrawAs, Case.bDraws ? ESlateBrushDrawType::Image : ESlateBrushDrawType::NoDrawType);
    EXPECT_EQ(Brush.ResourceObject.Get(), Case.bDraws ? Picture : nullptr);
    EXPECT_EQ(Brush.ImageSize, Case.Size) << "a material keeps the size the last texture gave";
    const FWidgetDrawElement* Drawn = Viewport->LayoutAndPaint().FindByName("Thumb");
    EXPECT_EQ(Drawn != nullptr, Case.bDraws);
    if (Drawn) EXPECT_EQ(Drawn->Text, Case.Name);
  }
  // "T_Again" is on the brush at this point, so the check below also shows that the old picture
  // goes as soon as a new one is requested.
  Thumbnail->SetPreview(PicturePath("T_Unloaded"));
  EXPECT_EQ(Thumbnail->GetBrush().DrawAs, ESlateBrushDrawType::NoDrawType) << "nothing is drawn while it loads";
  TickFrames(1);
  EXPECT_EQ(Thumbnail->GetBrush().DrawAs, ESlateBrushDrawType::Image);
  EXPECT_EQ(Thumbnail->GetShownObject()->GetName(), "T_Unloaded");
}

TEST_F(ConsoleAssetValuesTest, ThumbnailDropsALoadItNoLongerShows) {
  TStrongObjectPtr<UQD_ConsoleThumbnail> Thumbnail(NewWidget<UQD_ConsoleThumbnail>(GetTransientPackage()));
  Thumbnail->SetPreview(PicturePath("T_First"));
  Thumbnail->SetPreview(PicturePath("T_Second"));
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 1) << "the first load was canceled";
  TickFrames(1);
  ASSERT_NE(Thumbnail->GetShownObject(), nullptr);
  EXPECT_EQ(Thumbnail->GetShownObject()->GetName(), "T_Second");

  // The empty reference arrives while this load is pending, so it has to cancel the load as well
  // as clear the picture.
  Thumbnail->SetPreview(PicturePath("T_Third"));
  Thumbnail->SetPreview(TSoftObjectPtr<UObject>());
  EXPECT_EQ(Thumbnail->GetShownObject(), nullptr) << "an empty reference clears the picture";
  EXPECT_FALSE(Thumbnail->IsLoadPending());
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 0);

  Thumbnail->SetPreview(PicturePath("T_Fourth"));
  // Releasing during a load must drop the request and the reference together. The tick afterwards
  // shows that no late load puts the picture back.
  Thumbnail->ReleaseSlateResources(true);
  EXPECT_EQ(Streamable().GetNumPendingLoads(), 0);
  EXPECT_TRUE(Thumbnail->GetShownReference().IsNull());
  TickFrames(1);
  EXPECT_EQ(Thumbnail->GetShownObject(), nullptr);
  EXPECT_EQ(GPictureLoads, 1) << "only the second picture was ever loaded";
}

}  // namespace
