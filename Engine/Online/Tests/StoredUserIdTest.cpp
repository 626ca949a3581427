// The id a local user keeps from run to run in the saved folder.

#include <gtest/gtest.h>

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Online/CommonUserSubsystem.h"
#include "Testing/TemporaryDirectory.h"

TEST(StoredUserIdTest, AUsersIdStaysFromRunToRunAndABrokenFileIsReplaced) {
  FScopedTemporarySavedDir SavedDir;
  const FUniqueNetIdRepl Ann = QD::Online::LoadOrCreateStoredUserId("Ann");
  ASSERT_TRUE(Ann.IsValid());
  EXPECT_EQ(QD::Online::LoadOrCreateStoredUserId("Ann"), Ann);
  EXPECT_NE(QD::Online::LoadOrCreateStoredUserId("Bob"), Ann);
  const FUniqueNetIdRepl Machine = QD::Online::LoadOrCreateStoredUserId("");
  EXPECT_NE(Machine, Ann);
  // A name that is no file name keeps a file of its own inside the folder.
  const FUniqueNetIdRepl Odd = QD::Online::LoadOrCreateStoredUserId("../Ann");
  EXPECT_NE(Odd, Ann);
  EXPECT_EQ(QD::Online::LoadOrCreateStoredUserId("../Ann"), Odd);

  const FString AnnFile = FPaths::Combine(SavedDir.GetPath(), "Online", "User_Ann.id");
  for (const char* Broken : {"not an id", "00000000000000000000000000000000", ""}) {
    ASSERT_TRUE(FFileHelper::SaveStringToFile(Broken, AnnFile));
    const FUniqueNetIdRepl Replaced = QD::Online::LoadOrCreateStoredUserId("Ann");
    EXPECT_TRUE(Replaced.IsValid()) << Broken;
    EXPECT_EQ(QD::Online::LoadOrCreateStoredUserId("Ann"), Replaced) << "the replacement is kept: " << Broken;
  }
}
