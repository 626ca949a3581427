// World saves under file-system faults, links and cut-short installs: whatever fails, the slot
// holds the complete previous world or the complete new one, and a failure is never reported
// as success.

#include <map>

#include "Core/FileManagerFaults.h"
#include "Core/Logging.h"
#include "Object/Reflection.h"
#include "QD_SaveBatch.h"
#include "SaveLoadTestTypes.h"

// The running game's save with a value of its own, so that a document tells which world it is.
class UTestFaultGameSave : public UQD_WorldSaveLoadObject {
  QD_CLASS(UTestFaultGameSave, UQD_WorldSaveLoadObject)
  int32 Score = 0;
};
QD_IMPLEMENT_CLASS(UTestFaultGameSave, QDSaveLoadFaultTests) {
  QD_PROPERTY(R, Score, CPF_SaveGame);
}

namespace {
using FSlotFiles = std::map<FString, FString>;

class SaveFaultTest : public SaveLoadTest {
 protected:
  void SetUp() override {
    SaveLoadTest::SetUp();
    QD_SaveLoad::SetFlushSaveWrites(true);
    // The running save with an offline player's document beside it.
    Running = MakeSave<UTestFaultGameSave>("World1");
    Running->Score = 1;
    UTestSaveObject* Player = MakeSave("P1", Running, "ServerPlayerData");
    Player->Score = 1;
    Running->Save();
    Player->Save();
    ASSERT_TRUE(WaitForIdle());
    Subsystem()->SetOutermostSaveObject(Running);
    OldFiles = SlotFiles("World1");
    ASSERT_EQ(OldFiles.size(), 2u);
  }

  FString Slot(const FString& Relative) const { return SaveRoot() + "/" + Relative; }

  // Relative path -> content of every regular file below the slot; links and special files as
  // "<link>".
  FSlotFiles SlotFiles(const FString& Name) const {
    IFileManager& FM = IFileManager::GetPlatform();
    TArray<FDirectoryEntry> Entries;
    FString Error;
    FSlotFiles Files;
    if (!FM.ListDirectoryTree(Slot(Name), Entries, Error)) return Files;
    for (const FDirectoryEntry& Entry : Entries) {
      if (Entry.Type == EDirectoryEntryType::Directory) continue;
      Files[Entry.Path.RightChop(Slot(Name).Len() + 1)] =
          Entry.Type == EDirectoryEntryType::File ? ReadFile(Entry.Path) : FString("<link>");
    }
    return Files;
  }

  void RestoreOldSlot() const {
    IFileManager& FM = IFileManager::GetPlatform();
    FM.DeleteDirectory(Slot("World1"), false, true);
    FM.DeleteDirectory(Slot(".PendingWrites"), false, true);
    for (const auto& [Relative, Text] : OldFiles) WriteFile(Slot("World1/" + Relative), Text);
  }

  // Saves the new world (score 2) over the slot; true when the save reported success.
  bool SaveNewWorld(FString* OutError = nullptr) {
    UTestFaultGameSave* Writer = MakeSave<UTestFaultGameSave>("World1");
    Writer->Score = 2;
    Writer->Save();
    EXPECT_TRUE(WaitForSave(Writer));
    if (OutError) *OutError = Writer->GetOperationError();
    return Writer->DidSaveSucceed();
  }

  // The score of the world the slot loads as; -1 when it does not load.
  int32 LoadedScore() {
    UTestFaultGameSave* Reader = MakeSave<UTestFaultGameSave>("World1");
    Reader->Load();
    return Reader->DidLoadSucceed() ? Reader->Score : -1;
  }

  UTestFaultGameSave* Running = nullptr;
  FSlotFiles OldFiles;
};
}  // namespace

TEST_F(SaveFaultTest, AnyFailingFileCallLeavesTheCompleteOldOrNewWorld) {
  const EFileManagerOp Ops[] = {
      EFileManagerOp::LoadFile,      EFileManagerOp::SaveFile,        EFileManagerOp::IterateDirectory,
      EFileManagerOp::GetStatData,   EFileManagerOp::DirectoryExists, EFileManagerOp::FileExists,
      EFileManagerOp::MakeDirectory, EFileManagerOp::Flush,           EFileManagerOp::Exchange,
      EFileManagerOp::Move,          EFileManagerOp::Delete,          EFileManagerOp::DeleteDirectory,
  };
  // Without atomic exchange the install takes two moves, flushed in between.
  const TArray<EFileManagerOp> FallbackOps = {EFileManagerOp::Move, EFileManagerOp::Flush, EFileManagerOp::DeleteDirectory};
  int32 Runs = 0;
  for (const bool bExchange : {true, false}) {
    for (const EFileManagerOp Op : Ops) {
      if (!bExchange && !Contains(FallbackOps, Op)) continue;
      // How often a clean save makes the call.
      RestoreOldSlot();
      int32 Calls = 0;
      {
        FFaultInjectingFileManager Counter;
        Counter.PretendFlushes(true);
        FScopedFileManagerOverride Override(Counter);
        if (!bExchange) Counter.FailAllCalls(EFileManagerOp::Exchange);
        ASSERT_TRUE(SaveNewWorld());
        Calls = Counter.GetCallCount(Op);
      }
      for (int32 N = 1; N <= Calls; ++N) {
        SCOPED_TRACE(FString::Printf("%s call %d of %d, %s exchange", LexToString(Op), N, Calls,
                                     bExchange ? "with" : "without"));
        RestoreOldSlot();
        bool bSucceeded = false;
        FString Error;
        {
          FFaultInjectingFileManager Faults;
          Faults.PretendFlushes(true);
          FScopedFileManagerOverride Override(Faults);
          if (!bExchange) Faults.FailAllCalls(EFileManagerOp::Exchange);
          Faults.FailNthCall(Op, N);
          bSucceeded = SaveNewWorld(&Error);
        }
        ++Runs;
        const int32 Score = LoadedScore();
        EXPECT_TRUE(Score == 1 || Score == 2) << Score;
        if (bSucceeded) EXPECT_EQ(Score, 2) << "a save that reports success installed the new world";
        if (!bSucceeded) EXPECT_FALSE(Error.IsEmpty());
        const FSlotFiles Now = SlotFiles("World1");
        if (Score == 1) {
          EXPECT_EQ(Now, OldFiles);
        } else {
          ASSERT_EQ(Now.size(), 2u);
          EXPECT_EQ(Now.at("ServerPlayerData/P1.json"), OldFiles.at("ServerPlayerData/P1.json"));
        }
      }
    }
  }
  EXPECT_GT(Runs, 30) << "every kind of call is made by a save";
}

TEST_F(SaveFaultTest, AnUnreadableFolderOfTheSlotFailsTheSaveAndKeepsEveryDocument) {
  // Tests run as root, whom permission bits do not stop: the folder's listing fails by fault
  // injection instead, as an unreadable folder's does.
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  Faults.FailPathsContaining(EFileManagerOp::IterateDirectory, "/ServerPlayerData");
  FString Error;
  EXPECT_FALSE(SaveNewWorld(&Error));
  EXPECT_EQ(Error, "Could not read save folder: " + Slot("World1/ServerPlayerData"));
  EXPECT_EQ(SlotFiles("World1"), OldFiles);

  // An entry that cannot be inspected fails it the same way.
  Faults.ClearFaults();
  Faults.FailPathsContaining(EFileManagerOp::GetStatData, "/P1.json");
  EXPECT_FALSE(SaveNewWorld(&Error));
  EXPECT_EQ(Error, "Could not read save folder: " + Slot("World1/ServerPlayerData/P1.json"));
  EXPECT_EQ(SlotFiles("World1"), OldFiles);
}

TEST_F(SaveFaultTest, LinksInASlotAreNotFollowed) {
  namespace fs = std::filesystem;
  const FString Outside = TempDir + "/Outside";
  WriteFile(Outside + "/Secret.json", "{\"secret\":1}");
  fs::create_symlink(std::string(Outside + "/Secret.json"), std::string(Slot("World1/ServerPlayerData/Evil.json")));
  fs::create_symlink(std::string(Outside), std::string(Slot("World1/Linked")));

  FLogCapture Log;
  ASSERT_TRUE(SaveNewWorld());
  EXPECT_TRUE(Log.Contains("Skipping link or special file in save folder: " +
                           Slot("World1/ServerPlayerData/Evil.json")));
  const FSlotFiles Now = SlotFiles("World1");
  EXPECT_FALSE(Now.contains("ServerPlayerData/Evil.json")) << "the linked file is not copied in";
  EXPECT_FALSE(Now.contains("Linked/Secret.json"));
  EXPECT_EQ(Now.size(), 2u);
  EXPECT_EQ(ReadFile(Outside + "/Secret.json"), "{\"secret\":1}");

  // A slot folder that is a link is refused, and what it points to is left alone.
  fs::create_symlink(std::string(Outside), std::string(Slot("World2")));
  UTestFaultGameSave* Elsewhere = MakeSave<UTestFaultGameSave>("World2");
  Elsewhere->Save();
  ASSERT_TRUE(WaitForSave(Elsewhere));
  EXPECT_EQ(Elsewhere->GetOperationError(), "Save folder is a link: " + Slot("World2"));
  TArray<FString> OutsideFiles;
  IFileManager::Get().FindFiles(OutsideFiles, Outside, "*");
  EXPECT_EQ(OutsideFiles, TArray<FString>{"Secret.json"});
  // Nor is a document read through it.
  WriteFile(Outside + "/World2.json", "{}");
  UTestFaultGameSave* Reader = MakeSave<UTestFaultGameSave>("World2");
  Reader->Load();
  EXPECT_FALSE(Reader->DidLoadSucceed());
  EXPECT_TRUE(Log.Contains("Refused to load " + Slot("World2/World2.json") + ": " + Slot("World2") + " is a link."));
}

TEST_F(SaveFaultTest, AStagingFolderThatIsALinkIsRefusedBeforeAnythingIsWritten) {
  const FString Other = TempDir + "/OtherStaging";
  std::filesystem::create_directories(std::string(Other));
  IFileManager::GetPlatform().DeleteDirectory(Slot(".PendingWrites"), false, true);
  std::filesystem::create_directory_symlink(std::string(Other), std::string(Slot(".PendingWrites")));
  FString Failure;
  EXPECT_FALSE(SaveNewWorld(&Failure));
  EXPECT_EQ(Failure, "Save staging folder is a link: " + Slot(".PendingWrites"));
  EXPECT_EQ(SlotFiles("World1"), OldFiles);
  EXPECT_TRUE(std::filesystem::is_empty(std::string(Other)));
  std::filesystem::remove(std::string(Slot(".PendingWrites")));
}

TEST_F(SaveFaultTest, ASlotLeftInTheWorkingDirectoryIsRecoveredAtTheNextLoad) {
  // An install without atomic exchange killed between its two moves: the previous folder
  // stands only in the working directory.
  const FString Kept = Slot(".PendingWrites/0123456789ABCDEF0123456789ABCDEF/Old");
  ASSERT_TRUE(IFileManager::Get().Move(Kept, Slot("World1")));
  WriteFile(Slot(".PendingWrites/0123456789ABCDEF0123456789ABCDEF/New/World1.json"), "{\"half");
  FLogCapture Log;
  EXPECT_EQ(LoadedScore(), 1);
  EXPECT_EQ(SlotFiles("World1"), OldFiles);
  EXPECT_TRUE(Log.Contains("Recovered save folder " + Slot("World1") + " from " + Kept));
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Slot(".PendingWrites/0123456789ABCDEF0123456789ABCDEF")));

  // So does the next start.
  ASSERT_TRUE(IFileManager::Get().Move(Kept, Slot("World1")));
  QD_SaveLoad::RecoverSaveFolders(SaveRoot());
  EXPECT_EQ(SlotFiles("World1"), OldFiles);

  // The next install finds it too.
  ASSERT_TRUE(IFileManager::Get().Move(Kept, Slot("World1")));
  ASSERT_TRUE(SaveNewWorld());
  EXPECT_EQ(LoadedScore(), 2);
  EXPECT_EQ(SlotFiles("World1").at("ServerPlayerData/P1.json"), OldFiles.at("ServerPlayerData/P1.json"));

  // A deleted slot does not come back from a kept copy.
  std::filesystem::create_directories(std::string(FPaths::GetPath(Kept)));
  std::filesystem::copy(std::string(Slot("World1")), std::string(Kept), std::filesystem::copy_options::recursive);
  EXPECT_TRUE(QD_SaveLoad::DeleteSaveFolder(Slot("World1/World1.json")));
  EXPECT_EQ(LoadedScore(), -1);
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Slot("World1")));
}

// Recovery touches only the folders the saves made: a link in the staging folder to an outside
// folder shaped like a working directory never moves that folder into the saves.
TEST_F(SaveFaultTest, RecoveryFollowsNoLinkInTheStagingFolder) {
  const FString Outside = TempDir + "/Outside";
  WriteFile(Outside + "/Old/Stolen.json", "{\"secret\":1}");
  std::filesystem::create_directories(std::string(Slot(".PendingWrites")));
  std::filesystem::create_directory_symlink(std::string(Outside), std::string(Slot(".PendingWrites/ABCDEF0123456789ABCDEF0123456789")));
  QD_SaveLoad::RecoverSaveFolders(SaveRoot());
  EXPECT_FALSE(QD_SaveLoad::RecoverSaveFolder(SaveRoot(), Slot("Stolen")));
  EXPECT_FALSE(std::filesystem::exists(std::string(Slot("Stolen"))));
  EXPECT_TRUE(std::filesystem::exists(std::string(Outside + "/Old/Stolen.json")));
  std::filesystem::remove(std::string(Slot(".PendingWrites/ABCDEF0123456789ABCDEF0123456789")));
}

TEST_F(SaveFaultTest, StagedFilesAndFoldersReachTheDiskBeforeTheInstall) {
  FFaultInjectingFileManager Faults;
  Faults.PretendFlushes(true);
  FScopedFileManagerOverride Override(Faults);
  ASSERT_TRUE(SaveNewWorld());
  // Two staged files, their two folders and the working directory; then the slot's parent.
  EXPECT_EQ(Faults.GetCallCount(EFileManagerOp::Flush), 6);

  Faults.ResetCounts();
  QD_SaveLoad::SetFlushSaveWrites(false);
  ASSERT_TRUE(SaveNewWorld());
  EXPECT_EQ(Faults.GetCallCount(EFileManagerOp::Flush), 0);
}
