#include <gtest/gtest.h>

#include <filesystem>

#include "Core/Config.h"
#include "Core/Paths.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "ObjectTestTypes.h"

QD_IMPLEMENT_CLASS(UTestStep, ObjectTests) {
  QD_PROPERTY(R, Label);
  QD_PROPERTY(R, Weight);
}

QD_IMPLEMENT_CLASS(UTestAsset, ObjectTests) {
  QD_PROPERTY(R, Id);
  QD_PROPERTY(R, Steps);
  QD_PROPERTY(R, Limits);
  QD_PROPERTY(R, Inner);
  QD_PROPERTY(R, Colour);
  QD_PROPERTY(R, StepClass);
}

QD_IMPLEMENT_CLASS(UTestSettings, ObjectTests) {
  R.Config("TestGame");
  QD_PROPERTY(R, MaxThings, CPF_Config);
  QD_PROPERTY(R, Greeting, CPF_Config);
  QD_PROPERTY(R, Names, CPF_Config);
}

TEST(DataAsset, BuildsAnObjectWithInstancedSubobjectsFromJson) {
  const FString Json = R"({
    "Class": "/Script/ObjectTests.TestAsset",
    "Properties": {
      "Id": "World",
      "Steps": [ {"Class": "/Script/ObjectTests.TestStep", "Properties": {"Label": "first", "Weight": 2.5}},
                 {"Class": "/Script/ObjectTests.TestStep", "Properties": {"Label": "second"}} ],
      "Limits": {"Trees": 12},
      "Inner": {"Count": 3, "Label": "x"},
      "Colour": "Green",
      "StepClass": "/Script/ObjectTests.TestStep"
    }})";
  FString Error;
  UObject* Loaded = FDataAssetLoader::LoadAssetFromText("/Game/Test/DA_World.DA_World", Json, &Error);
  ASSERT_NE(Loaded, nullptr) << Error;
  auto* Asset = Cast<UTestAsset>(Loaded);
  ASSERT_NE(Asset, nullptr);
  EXPECT_EQ(Asset->GetPathName(), "/Game/Test/DA_World.DA_World");
  EXPECT_TRUE(Asset->IsAsset());
  EXPECT_EQ(Asset->Id, FName("World"));
  ASSERT_EQ(Asset->Steps.size(), 2u);
  EXPECT_EQ(Asset->Steps[0]->Label, "first");
  EXPECT_FLOAT_EQ(Asset->Steps[0]->Weight, 2.5f);
  EXPECT_EQ(Asset->Steps[1]->GetOuter(), Asset);
  EXPECT_EQ(Asset->Limits.at(FName("Trees")), 12);
  EXPECT_EQ(Asset->Inner.Count, 3);
  EXPECT_EQ(Asset->Colour, ETestColour::Green);
  EXPECT_EQ(Asset->StepClass.Get(), UTestStep::StaticClass());
  EXPECT_EQ(FSoftObjectPath("/Game/Test/DA_World.DA_World").ResolveObject(), Asset);
  Asset->GetPackage()->MarkAsGarbage();
  CollectGarbage();
  EXPECT_EQ(FSoftObjectPath("/Game/Test/DA_World.DA_World").ResolveObject(), nullptr);
}

TEST(DataAsset, RefusesClassesOutsideTheExpectedBaseAndPathsOutsideContent) {
  const FString WrongBase = R"({"Class": "/Script/ObjectTests.TestAsset",
    "Properties": {"Steps": [ {"Class": "/Script/ObjectTests.TestAsset"} ]}})";
  FString Error;
  EXPECT_EQ(FDataAssetLoader::LoadAssetFromText("/Game/Test/DA_Bad.DA_Bad", WrongBase, &Error), nullptr);
  EXPECT_FALSE(Error.empty());
  EXPECT_EQ(FDataAssetLoader::LoadAssetFromText("/Game/Test/DA_Bad2.DA_Bad2", R"({"Class": "/Script/Nope.Nothing"})", &Error),
            nullptr);
  EXPECT_EQ(FDataAssetLoader::LoadAssetFromText("/Game/Test/DA_Bad3.DA_Bad3", "not json", &Error), nullptr);
  EXPECT_EQ(FDataAssetLoader::GetContentFilename("/Game/../../etc/passwd.passwd"), "");
  EXPECT_EQ(FDataAssetLoader::GetContentFilename("/Engine/Thing.Thing"), "");
  EXPECT_TRUE(FDataAssetLoader::GetContentFilename("/Game/Tasks/TC_World.TC_World").EndsWith("Content/Tasks/TC_World.json"));
  CollectGarbage();
}

TEST(DataAsset, ClassDefaultObjectsLoadTheirConfiguration) {
  const std::filesystem::path Saved =
      std::filesystem::temp_directory_path() / ("qd_cfg_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Saved / "Config");
  {
    FILE* F = std::fopen((Saved / "Config" / "TestGame.ini").c_str(), "w");
    std::fputs("[/Script/ObjectTests.TestSettings]\nMaxThings=9\n+Names=a\n+Names=b\n", F);
    std::fclose(F);
  }
  FPaths::SetProjectSavedDirOverride((Saved.string() + "/").c_str());
  GConfig->Reset();
  const UTestSettings* Settings = UTestSettings::StaticClass()->GetDefaultObject<UTestSettings>();
  EXPECT_EQ(Settings->MaxThings, 9);
  EXPECT_EQ(Settings->Greeting, "hello");  // constructor default kept
  EXPECT_EQ(Settings->Names, (TArray<FString>{"a", "b"}));
  EXPECT_TRUE(Settings->HasAnyFlags(RF_ClassDefaultObject));
  EXPECT_EQ(Settings->GetPathName(), "/Script/ObjectTests.Default__TestSettings");
  FPaths::SetProjectSavedDirOverride("");
  GConfig->Reset();
  std::filesystem::remove_all(Saved);
}
