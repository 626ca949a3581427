#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "Core/Config.h"
#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/TemporaryDirectory.h"

namespace {
// A config folder of its own holding DefaultGameplayTags.ini; the config cache is dropped on
// both ends so the project's own config applies again afterwards.
class GameplayTagsConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lookups read the project's tag config once; let that happen before redirecting it.
    FGameplayTag::RequestGameplayTag("Character", false);
    Sandbox = std::make_unique<FScopedConfigSandbox>();
    Root = Sandbox->GetRoot();
  }
  void TearDown() override { Sandbox.reset(); }
  void WriteTagConfig(const FString& Text) {
    ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, Root + "/Config/DefaultGameplayTags.ini"));
  }

  std::unique_ptr<FScopedConfigSandbox> Sandbox;
  FString Root;
};
}  // namespace

TEST_F(GameplayTagsConfigTest, TagListEntriesBecomeTagsWithComments) {
  WriteTagConfig(
      "[/Script/GameplayTags.GameplayTagsSettings]\n"
      "ImportTagsFromConfig=True\n"
      "+GameplayTagList=(Tag=\"Config.Biome.Forest\",DevComment=\"Trees, \\\"mostly\\\"\")\n"
      "+GameplayTagList=( Tag = Config.Biome.Swamp )\n"
      "+GameplayTagList=(DevComment=\"no tag\")\n"
      "+GameplayTagList=(Tag=\"Config..Broken\")\n"
      "+GameplayTagList=Config.NotAStruct\n"
      "[/Script/Other.Settings]\n"
      "+GameplayTagList=(Tag=\"Config.WrongSection\")\n");
  FLogCapture Capture;
  UGameplayTagsManager::Get().LoadTagsFromConfig();

  const FGameplayTag Forest = FGameplayTag::RequestGameplayTag("Config.Biome.Forest", false);
  ASSERT_TRUE(Forest.IsValid());
  EXPECT_EQ(UGameplayTagsManager::Get().FindTagNode(Forest)->GetDevComment(), "Trees, \"mostly\"");
  EXPECT_TRUE(FGameplayTag::RequestGameplayTag("Config.Biome.Swamp", false).IsValid());
  EXPECT_TRUE(Forest.MatchesTag(FGameplayTag::RequestGameplayTag("Config.Biome", false)));
  EXPECT_FALSE(FGameplayTag::RequestGameplayTag("Config.WrongSection", false).IsValid());
  EXPECT_EQ(UGameplayTagsManager::Get().FindTagNode(FName("Config.NotAStruct")), nullptr);

  EXPECT_EQ(Capture.CountAtVerbosity(ELogVerbosity::Warning), 2);  // the entry without a tag, the bare value
  EXPECT_EQ(Capture.CountAtVerbosity(ELogVerbosity::Error), 1);    // "Config..Broken"
}

TEST(GameplayTagsProjectConfig, ProjectTagsAreReadOnFirstRequest) {
  // Nothing registers these natively in this test program: they come from Config/.
  const FGameplayTag Player = FGameplayTag::RequestGameplayTag("Character.Druvel.Player", false);
  ASSERT_TRUE(Player.IsValid());
  EXPECT_TRUE(Player.MatchesTag(FGameplayTag::RequestGameplayTag("Character.Druvel")));
  EXPECT_TRUE(UGameplayTagsManager::Get().FindTagNode(FName("Character.Druvel"))->IsExplicitTag());
}
