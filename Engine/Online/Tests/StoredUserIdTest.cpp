// The id a local user keeps from run to run in the saved folder.

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Online/CommonUserSubsystem.h"
#include "Testing/TemporaryDirectory.h"

// Each call stands for a new run of the game: the id is equal only if it was read back from the
// file in the temporary saved folder, so the two calls for one name are what prove that it was
// stored.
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
  // The odd name must lead to the same file each time, or its user would get a new id at every
  // start.
  EXPECT_EQ(QD::Online::LoadOrCreateStoredUserId("../Ann"), Odd);

  // Must match the file name the loader uses for "Ann". With another name the loop below would
  // write a file that is never read, and its checks would still pass.
  const FString AnnFile = FPaths::Combine(SavedDir.GetPath(), "Online", "User_Ann.id");
  // Each pass overwrites the replacement the pass before left behind, so every text is met by a
  // loader that has to create an id again.
  for (const char* Broken : {"not an id", "00000000000000000000000000000000", ""}) {
    ASSERT_TRUE(FFileHelper::SaveStringToFile(Broken, AnnFile));
    const FUniqueNetIdRepl Replaced = QD::Online::LoadOrCreateStoredUserId("Ann");
    EXPECT_TRUE(Replaced.IsValid()) << Broken;
    EXPECT_EQ(QD::Online::LoadOrCreateStoredUserId("Ann"), Replaced) << "the replacement is kept: " << Broken;
  }
}

// Points first the id file and then its whole folder at a place outside, and checks both
// directions: the outside id is not adopted, and the outside file keeps its text.
TEST(StoredUserIdTest, LinksOutOfTheSavedFolderAreNeitherReadNorWritten) {
  FTemporaryDirectory Outside;
  const std::filesystem::path Foreign = std::filesystem::path(*Outside.GetPath()) / "foreign.id";
  // A well-formed id, so that reading through the link would yield a usable value and show up as
  // an equal id below.
  const FString ForeignId = FGuid::NewGuid().ToString(EGuidFormats::Digits);
  ASSERT_TRUE(FFileHelper::SaveStringToFile(ForeignId, FString(Foreign.string())));
  struct FCase {
    const char* Name;
    bool bLinkFolder;
  } Cases[] = {{"the id file is a link", false}, {"the folder is a link", true}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FScopedTemporarySavedDir SavedDir;
    const std::filesystem::path Online = std::filesystem::path(*SavedDir.GetPath()) / "Online";
    if (Case.bLinkFolder) {
      // The folder link is made first, then a valid id is placed in its target under the name the
      // loader looks for, so that following the link would find one.
      std::filesystem::create_directory_symlink(Outside.GetPath().c_str(), Online);
      std::filesystem::copy_file(Foreign, std::filesystem::path(*Outside.GetPath()) / "User_Ann.id",
                                 std::filesystem::copy_options::overwrite_existing);
    } else {
      std::filesystem::create_directory(Online);
      std::filesystem::create_symlink(Foreign, Online / "User_Ann.id");
    }
    const FUniqueNetIdRepl Ann = QD::Online::LoadOrCreateStoredUserId("Ann");
    ASSERT_TRUE(Ann.IsValid());
    EXPECT_NE(Ann, FUniqueNetIdRepl(ForeignId)) << "the linked id is not taken";
    FString Text;
    ASSERT_TRUE(FFileHelper::LoadFileToString(Text, FString(Foreign.string())));
    EXPECT_EQ(Text, ForeignId) << "nothing is written through the link";
    if (Case.bLinkFolder) {
      // The copy behind the folder link is the file a write through the link would hit, so it is
      // checked besides the original.
      ASSERT_TRUE(FFileHelper::LoadFileToString(Text, FString((std::filesystem::path(*Outside.GetPath()) / "User_Ann.id").string())));
      EXPECT_EQ(Text, ForeignId);
    } else {
      EXPECT_EQ(QD::Online::LoadOrCreateStoredUserId("Ann"), Ann) << "a plain file took the link's place";
    }
  }
}

// A FIFO in the id file's place neither hangs the join nor stays; a hard link to an outside
// file is replaced, not written through.
TEST(StoredUserIdTest, SpecialFilesAndHardLinksInTheIdsPlaceAreReplaced) {
  FTemporaryDirectory Outside;
  const std::filesystem::path Foreign = std::filesystem::path(*Outside.GetPath()) / "foreign.id";
  // Not an id, so that the id file is written anew.
  const FString ForeignId = "not an id";
  // Opening a FIFO for reading blocks until a writer appears, so a loader that simply opened the
  // path would never return. A hard link shares its contents with the outside file, so writing in
  // place would change both.
  for (const bool bFifo : {true, false}) {
    SCOPED_TRACE(bFifo ? "FIFO" : "hard link");
    // Written again for each pass, so both start from the same outside text.
    ASSERT_TRUE(FFileHelper::SaveStringToFile(ForeignId, FString(Foreign.string())));
    FScopedTemporarySavedDir SavedDir;
    const std::filesystem::path Online = std::filesystem::path(*SavedDir.GetPath()) / "Online";
    std::filesystem::create_directory(Online);
    if (bFifo) {
      ASSERT_EQ(::mkfifo((Online / "User_Ann.id").c_str(), 0600), 0);
    } else {
      // Hard links cannot cross file systems, so both temporary directories have to lie on the
      // same one.
      std::filesystem::create_hard_link(Foreign, Online / "User_Ann.id");
    }
    const FUniqueNetIdRepl Ann = QD::Online::LoadOrCreateStoredUserId("Ann");
    ASSERT_TRUE(Ann.IsValid());
    EXPECT_EQ(QD::Online::LoadOrCreateStoredUserId("Ann"), Ann) << "a plain file took its place";
    FString Text;
    ASSERT_TRUE(FFileHelper::LoadFileToString(Text, FString(Foreign.string())));
    EXPECT_EQ(Text, ForeignId);
  }
}
