// Installation of save batches through the staging folder, and the supporting-file copies.

#include "Core/FileManagerFaults.h"
#include "SaveLoadTestTypes.h"

namespace {
// Forwards to the platform manager and, at the first move, notes every file below a folder:
// what the disk holds while a write stands just before its installation.
class FMoveObservingFileManager final : public IFileManager {
 public:
  // InWatched must come without a trailing slash, because Move cuts its length plus one character
  // off every path it notes.
  explicit FMoveObservingFileManager(FString InWatched) : Watched(std::move(InWatched)) {}
  // Paths relative to Watched, in the order the search returned them. The list stays empty if no
  // move is made, so a check on its size also catches an install that never moved anything.
  TArray<FString> FilesAtFirstMove;
  bool bMoved = false;

  bool Move(const FString& Dest, const FString& Src, bool bReplace, bool bEvenIfReadOnly) override {
    // The listing is taken before the call is forwarded, so it shows the disk as the move finds
    // it. Later moves are not noted, since they would already see installed files.
    if (!bMoved) {
      bMoved = true;
      Inner.FindFilesRecursive(FilesAtFirstMove, Watched, "*", true, false);
      // With Watched "/S" the cut is 3 characters: "/S/World1/World1.json" becomes
      // "World1/World1.json".
      for (FString& File : FilesAtFirstMove) File = File.RightChop(Watched.Len() + 1);
    }
    return Inner.Move(Dest, Src, bReplace, bEvenIfReadOnly);
  }
  bool MakeDirectory(const FString& Path, bool bTree) override { return Inner.MakeDirectory(Path, bTree); }
  bool DirectoryExists(const FString& Path) override { return Inner.DirectoryExists(Path); }
  bool DeleteDirectory(const FString& Path, bool bRequireExists, bool bTree) override {
    return Inner.DeleteDirectory(Path, bRequireExists, bTree);
  }
  bool FileExists(const FString& Path) override { return Inner.FileExists(Path); }
  bool Delete(const FString& Path, bool bRequireExists, bool bEvenReadOnly, bool bQuiet) override {
    return Inner.Delete(Path, bRequireExists, bEvenReadOnly, bQuiet);
  }
  bool IsReadOnly(const FString& Path) override { return Inner.IsReadOnly(Path); }
  bool SetReadOnly(const FString& Path, bool bReadOnly) override { return Inner.SetReadOnly(Path, bReadOnly); }
  int64 FileSize(const FString& Path) override { return Inner.FileSize(Path); }
  int64 GetTimeStampTicks(const FString& Path) override { return Inner.GetTimeStampTicks(Path); }
  bool SetTimeStampTicks(const FString& Path, int64 Ticks) override { return Inner.SetTimeStampTicks(Path, Ticks); }
  FFileStatData GetStatData(const FString& Path) override { return Inner.GetStatData(Path); }
  FFileStatData GetLinkStatData(const FString& Path) override { return Inner.GetLinkStatData(Path); }
  bool Exchange(const FString& PathA, const FString& PathB, bool& bOutUnsupported) override {
    return Inner.Exchange(PathA, PathB, bOutUnsupported);
  }
  bool Flush(const FString& Path) override { return Inner.Flush(Path); }
  uint32 Copy(const FString& Dest, const FString& Src, bool bReplace, bool bEvenIfReadOnly) override {
    return Inner.Copy(Dest, Src, bReplace, bEvenIfReadOnly);
  }
  using IFileManager::FindFiles;
  // Overriding some FindFiles overloads hides the base class's others from callers of this type,
  // which is why the using-declaration stands above.
  void FindFiles(TArray<FString>& Result, const FString& Directory, const FString& Filter) override {
    Inner.FindFiles(Result, Directory, Filter);
  }
  void FindFiles(TArray<FString>& Result, const FString& PathWildcard, bool bFiles, bool bDirectories) override {
    Inner.FindFiles(Result, PathWildcard, bFiles, bDirectories);
  }
  void FindFilesRecursive(TArray<FString>& Result, const FString& StartDirectory, const FString& Wildcard, bool bFiles,
                          bool bDirectories, bool bClearFileNames) override {
    Inner.FindFilesRecursive(Result, StartDirectory, Wildcard, bFiles, bDirectories, bClearFileNames);
  }
  bool IterateDirectory(const FString& Directory, const FDirectoryVisitor& Visitor) override {
    return Inner.IterateDirectory(Directory, Visitor);
  }
  bool LoadFile(const FString& Path, TArray<uint8>& Out) override { return Inner.LoadFile(Path, Out); }
  bool SaveFile(const FString& Path, const uint8* Data, int64 Size, bool bAppend) override {
    return Inner.SaveFile(Path, Data, Size, bAppend);
  }

 private:
  // Bound to the platform manager rather than to the result of Get(), so forwarding does not pass
  // through an override that is in force.
  IFileManager& Inner = IFileManager::GetPlatform();
  FString Watched;
};

// Accepts 32 upper-case hexadecimal digits, the form of a GUID printed without separators. The
// length test is needed because the character search alone would also accept an empty name.
bool IsWorkingDirectoryName(const FString& Name) {
  return Name.Len() == 32 && Name.find_first_not_of("0123456789ABCDEF") == FString::npos;
}

class SaveInstallTest : public SaveLoadTest {
 protected:
  // Builds a batch by hand, with no save object behind it, so tests can reach InstallSaveBatch
  // directly. File names are relative to Folder and turned into absolute paths here. With
  // bSnapshot the batch stands for the whole folder; without it, just the listed files are
  // replaced. An empty Folder yields the save root plus a slash, which the refusal test relies on.
  TSharedPtr<FQD_SaveBatch> MakeBatch(const FString& Folder, std::initializer_list<std::pair<const char*, const char*>> Files,
                                      bool bSnapshot) {
    auto Batch = MakeShared<FQD_SaveBatch>();
    Batch->SaveRoot = SaveRoot();
    Batch->FolderPath = SaveRoot() + "/" + Folder;
    Batch->bSnapshot = bSnapshot;
    for (const auto& [Relative, Content] : Files) {
      const FString Text(Content);
      // The bytes are copied without a terminator, so what Read returns later can be compared with
      // the literal itself.
      Batch->AddFile(Batch->FolderPath + "/" + Relative, MakeShared<const TArray<uint8>>(Text.begin(), Text.end()));
    }
    return Batch;
  }
  // Takes any path below the save root, not just a slot name; the tests also use it for paths
  // inside the staging folder.
  FString Slot(const FString& Relative) const { return SaveRoot() + "/" + Relative; }
  // Asks the manager currently in force, so inside a FScopedFileManagerOverride scope the question
  // goes through the override.
  bool Exists(const FString& Relative) const { return IFileManager::Get().FileExists(Slot(Relative)); }
  FString Read(const FString& Relative) const { return ReadFile(Slot(Relative)); }
  // Working directories left below the staging folder.
  TArray<FString> KeptWorkingDirectories() const {
    TArray<FString> Found;
    // Asks for directories and gets bare names, which is why tests put ".PendingWrites/" in front
    // of Kept[0] to build a path. An empty result does not tell whether the staging folder itself
    // exists.
    IFileManager::Get().FindFiles(Found, Slot(".PendingWrites/*"), false, true);
    return Found;
  }
  // The ASSERT leaves this helper, not the calling test: a failed install is recorded as a
  // failure, but the test body runs on.
  void Install(const TSharedPtr<FQD_SaveBatch>& Batch) {
    const FQD_SaveResult Result = QD_SaveLoad::InstallSaveBatch(*Batch);
    ASSERT_TRUE(Result.bSucceeded) << Result.Error;
  }
};
}  // namespace

TEST_F(SaveInstallTest, AWorldSaveIsStagedInItsWorkingDirectoryUntilItIsInstalled) {
  UTestSaveObject* World1 = MakeSave<UTestSnapshotSaveObject>("World1");
  UTestSaveObject* Player = MakeSave("P1", World1, "ServerPlayerData");
  // The child is written in the same batch as its parent, which gives the staged tree a file in a
  // subfolder as well as one at its top.
  World1->ChildrenToSave = {Player};
  {
    FMoveObservingFileManager Observer(SaveRoot());
    // Declared after Observer so that it is destroyed first and the manager in force is never a
    // dead object. The scope stays open until WaitForSave has returned, because the move may come
    // after Save() does.
    FScopedFileManagerOverride Override(Observer);
    World1->Save();
    ASSERT_TRUE(WaitForSave(World1));
    ASSERT_TRUE(World1->DidSaveSucceed()) << World1->GetOperationError();
    // Before the installing move the new files stand only in the working directory.
    ASSERT_EQ(Observer.FilesAtFirstMove.size(), 2u);
    TArray<FString> Parts;
    // The working directory has a new name on each run, so it is taken from the first path. The
    // pieces are ".PendingWrites", the 32-digit name, "New" and then the path within the slot.
    Observer.FilesAtFirstMove[0].ParseIntoArray(Parts, "/", true);
    ASSERT_GE(Parts.size(), 2u) << Observer.FilesAtFirstMove[0];
    EXPECT_EQ(Parts[0], ".PendingWrites");
    EXPECT_TRUE(IsWorkingDirectoryName(Parts[1])) << Parts[1];
    const FString NewTree = ".PendingWrites/" + Parts[1] + "/New/";
    // Array equality also compares the order, so this expects the subfolder's file ahead of the
    // one at the top.
    EXPECT_EQ(Observer.FilesAtFirstMove, (TArray<FString>{NewTree + "ServerPlayerData/P1.json", NewTree + "World1.json"}));
  }
  EXPECT_TRUE(Exists("World1/World1.json"));
  EXPECT_TRUE(Exists("World1/ServerPlayerData/P1.json"));
  EXPECT_TRUE(KeptWorkingDirectories().empty());

  // A failing installing move leaves the previous slot exactly as it was.
  const auto FolderContents = [this] {
    TArray<FString> Files;
    IFileManager::Get().FindFilesRecursive(Files, Slot("World1"), "*", true, true);
    TArray<FString> Contents;
    for (const FString& File : Files) {
      Contents.push_back(File + "=" + (IFileManager::Get().DirectoryExists(File) ? FString("<dir>") : ReadFile(File)));
    }
    return Contents;
  };
  const TArray<FString> Before = FolderContents();
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  Faults.FailAllCalls(EFileManagerOp::Exchange);  // a file system without atomic exchange
  // Matches the move that brings the new tree in, but neither the one that sets the old slot aside
  // nor the one that restores it. The rollback can therefore succeed.
  Faults.FailPathsContaining(EFileManagerOp::Move, "/New");
  // The scores must change, or the old and the new documents would look alike and the comparison
  // with Before would prove nothing.
  World1->Score = 2;
  Player->Score = 2;
  World1->Save();
  ASSERT_TRUE(WaitForSave(World1));
  EXPECT_EQ(World1->GetLastSaveResult(),
            (FQD_SaveResult{false, "Could not install save; previous slot retained: " + Slot("World1")}));
  EXPECT_EQ(FolderContents(), Before);
  EXPECT_TRUE(KeptWorkingDirectories().empty());
}

TEST_F(SaveInstallTest, SnapshotsReplaceTheWholeFolder) {
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  Install(MakeBatch("World1", {{"World1.json", "1"}, {"ServerPlayerData/P1.json", "p1"}}, true));
  // The batch holds two files, so a count of one shows that the tree is moved as a unit and not
  // file by file.
  EXPECT_EQ(Faults.GetCallCount(EFileManagerOp::Move), 1) << "a new slot is installed by one move";

  // The second snapshot leaves out the player file on purpose. A per-file install would have kept
  // it.
  Install(MakeBatch("World1", {{"World1.json", "2"}}, true));
  EXPECT_EQ(Read("World1/World1.json"), "2");
  EXPECT_FALSE(Exists("World1/ServerPlayerData/P1.json")) << "files the snapshot does not hold are gone";
  EXPECT_TRUE(KeptWorkingDirectories().empty());
  EXPECT_TRUE(IFileManager::Get().DirectoryExists(Slot(".PendingWrites"))) << "the staging root stays";
}

TEST_F(SaveInstallTest, AFailedSnapshotMoveKeepsOrRestoresThePreviousSlot) {
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  // Has to be called again after every ClearFaults, which drops this fault too. Without an
  // exchange, replacing a slot takes move 1 for the old tree going aside, move 2 for the new one
  // going in and, after a failure, move 3 to restore the old.
  const auto WithoutExchange = [&] { Faults.FailAllCalls(EFileManagerOp::Exchange); };

  // A new slot whose one move fails: nothing is left behind.
  Faults.FailNthCall(EFileManagerOp::Move, 1);
  FQD_SaveResult Result = QD_SaveLoad::InstallSaveBatch(*MakeBatch("World1", {{"World1.json", "1"}}, true));
  EXPECT_EQ(Result, (FQD_SaveResult{false, "Could not install save; previous slot retained: " + Slot("World1")}));
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Slot("World1")));
  EXPECT_TRUE(KeptWorkingDirectories().empty());

  // The previous slot is moved aside, the new one does not go in, the previous comes back.
  Install(MakeBatch("World1", {{"World1.json", "old"}, {"Keep.json", "keep"}}, true));
  Faults.ClearFaults();
  // Starts the numbering over, so that move 2 below means the second move of the next install and
  // not one made during the setup above.
  Faults.ResetCounts();
  WithoutExchange();
  Faults.FailNthCall(EFileManagerOp::Move, 2);
  Result = QD_SaveLoad::InstallSaveBatch(*MakeBatch("World1", {{"World1.json", "new"}}, true));
  EXPECT_EQ(Result, (FQD_SaveResult{false, "Could not install save; previous slot retained: " + Slot("World1")}));
  EXPECT_EQ(Read("World1/World1.json"), "old");
  // Keep.json is in the old snapshot but not in the new one, so finding it shows that the whole
  // folder came back, not just the file both have in common.
  EXPECT_EQ(Read("World1/Keep.json"), "keep");
  EXPECT_TRUE(KeptWorkingDirectories().empty());

  // The restoring move fails too: the previous save waits in the kept working directory.
  Faults.ClearFaults();
  Faults.ResetCounts();
  WithoutExchange();
  Faults.FailNthCall(EFileManagerOp::Move, 2);
  Faults.FailNthCall(EFileManagerOp::Move, 3);
  Result = QD_SaveLoad::InstallSaveBatch(*MakeBatch("World1", {{"World1.json", "new"}}, true));
  const TArray<FString> Kept = KeptWorkingDirectories();
  // Must hold before Kept[0] is read below. The one directory left belongs to the last install,
  // since the two failures before it cleaned up after themselves.
  ASSERT_EQ(Kept.size(), 1u);
  const FString OldTree = Slot(".PendingWrites/" + Kept[0] + "/Old");
  EXPECT_EQ(Kept[0].Len(), 32);
  // The error gives the full path of the old tree, because at this point that is the only place
  // where the previous save still exists.
  EXPECT_EQ(Result, (FQD_SaveResult{false, "Could not restore previous save; retained at: " + OldTree}));
  EXPECT_EQ(ReadFile(OldTree + "/World1.json"), "old");
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Slot("World1")));
}

TEST_F(SaveInstallTest, PerFileInstallsRollBackEveryFileWhenOneFails) {
  // Runs before the override is in place, so these moves do not count towards the numbers used
  // below.
  Install(MakeBatch("Slot", {{"A.json", "a1"}, {"B.json", "b1"}, {"Sub/C.json", "c1"}, {"Other.json", "o"}}, false));

  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  Faults.FailAllCalls(EFileManagerOp::Exchange);  // a file system without atomic exchange
  // Each file takes two moves (old aside, new in); the sixth is the third file's new version.
  Faults.FailNthCall(EFileManagerOp::Move, 6);
  FQD_SaveResult Result =
      QD_SaveLoad::InstallSaveBatch(*MakeBatch("Slot", {{"A.json", "a2"}, {"B.json", "b2"}, {"Sub/C.json", "c2"}}, false));
  // The error names the file whose replacement failed, not the slot folder as a snapshot's error
  // does.
  EXPECT_EQ(Result, (FQD_SaveResult{false, "Save replacement failed; previous files retained: " + Slot("Slot/Sub/C.json")}));
  EXPECT_EQ(Read("Slot/A.json"), "a1");
  EXPECT_EQ(Read("Slot/B.json"), "b1");
  EXPECT_EQ(Read("Slot/Sub/C.json"), "c1");
  EXPECT_EQ(Read("Slot/Other.json"), "o") << "per-file mode leaves other files alone";
  EXPECT_TRUE(KeptWorkingDirectories().empty());

  // A rollback that cannot put a file back keeps the recovery files.
  Faults.ClearFaults();
  Faults.ResetCounts();
  Faults.FailAllCalls(EFileManagerOp::Exchange);
  Faults.FailNthCall(EFileManagerOp::Move, 4);  // B's new version
  // Moves 1 and 2 install A and move 3 sets B aside. After the failure at 4, the rollback begins
  // with A, so move 5 is A's.
  Faults.FailNthCall(EFileManagerOp::Move, 5);  // putting A back
  Result = QD_SaveLoad::InstallSaveBatch(*MakeBatch("Slot", {{"A.json", "a3"}, {"B.json", "b3"}}, false));
  const TArray<FString> Kept = KeptWorkingDirectories();
  ASSERT_EQ(Kept.size(), 1u);
  // Per-file installs keep their previous files under "Backup", whereas snapshots keep the old
  // tree under "Old".
  const FString OldTree = Slot(".PendingWrites/" + Kept[0] + "/Backup");
  EXPECT_EQ(Result, (FQD_SaveResult{false, "Save replacement failed; recovery files retained at: " + OldTree}));
  EXPECT_EQ(ReadFile(OldTree + "/A.json"), "a1");
  // B is back in place although restoring A failed before it: one failed step does not end the
  // rollback.
  EXPECT_EQ(Read("Slot/B.json"), "b1");
}

TEST_F(SaveInstallTest, PerFileInstallsExchangeEachFileAndRollBackByExchangingAgain) {
  Install(MakeBatch("Slot", {{"A.json", "a1"}, {"B.json", "b1"}}, false));
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  Install(MakeBatch("Slot", {{"A.json", "a2"}, {"B.json", "b2"}}, false));
  // One exchange for each file. The first install is not counted, since it ran before the override
  // was set.
  EXPECT_EQ(Faults.GetCallCount(EFileManagerOp::Exchange), 2);
  EXPECT_EQ(Faults.GetCallCount(EFileManagerOp::Move), 0) << "no file ever leaves the slot";
  EXPECT_EQ(Read("Slot/A.json"), "a2");

  // The second file finds no exchange and its move fails: the first is exchanged back.
  Faults.ResetCounts();
  Faults.FailPathsContaining(EFileManagerOp::Move, "/B.json");
  // Exchange 1 swaps A and succeeds, exchange 2 is B's and fails, and the fallback to moves is
  // stopped by the "/B.json" pattern. Swapping A back is exchange 3, which no fault touches. B's
  // old file stays in its place because the pattern matches setting it aside as well.
  Faults.FailNthCall(EFileManagerOp::Exchange, 2);
  const FQD_SaveResult Result = QD_SaveLoad::InstallSaveBatch(*MakeBatch("Slot", {{"A.json", "a3"}, {"B.json", "b3"}}, false));
  EXPECT_FALSE(Result.bSucceeded);
  EXPECT_EQ(Read("Slot/A.json"), "a2");
  EXPECT_EQ(Read("Slot/B.json"), "b2");
  EXPECT_TRUE(KeptWorkingDirectories().empty());
}

TEST_F(SaveInstallTest, BatchesOutsideTheirPlaceAreRefusedBeforeAnythingIsWritten) {
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  // Each case pairs a batch with the exact error expected. Together they cover the staging folder,
  // the save root itself, a folder outside the root, a file outside its batch's folder and a file
  // without content.
  const struct {
    TSharedPtr<FQD_SaveBatch> Batch;
    FString Error;
  } Cases[] = {
      {MakeBatch(".PendingWrites/Sneaky", {{"X.json", "x"}}, false),
       "Invalid save destination: " + Slot(".PendingWrites/Sneaky")},
      {MakeBatch("", {{"X.json", "x"}}, true), "Invalid save destination: " + SaveRoot() + "/"},
      {[&] {
         auto Batch = MakeBatch("A", {}, false);
         // The path is changed after the batch is built and the batch has no files, so the folder
         // alone can be the reason for the refusal.
         Batch->FolderPath = TempDir + "/Elsewhere";
         return Batch;
       }(),
       "Invalid save destination: " + TempDir + "/Elsewhere"},
      {[&] {
         auto Batch = MakeBatch("A", {{"A.json", "a"}}, false);
         // The first file is valid and the second lies in a sibling folder. The error names the
         // second, and the SaveFile count below shows that the valid one is not written either.
         Batch->AddFile(Slot("B/B.json"), MakeShared<const TArray<uint8>>());
         return Batch;
       }(),
       "Save file is outside its snapshot: " + Slot("B/B.json")},
      {[&] {
         auto Batch = MakeBatch("A", {}, false);
         // The path is fine here; null content is refused with the same message as a path outside
         // the folder.
         Batch->AddFile(Slot("A/Null.json"), nullptr);
         return Batch;
       }(),
       "Save file is outside its snapshot: " + Slot("A/Null.json")},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(QD_SaveLoad::InstallSaveBatch(*Case.Batch), (FQD_SaveResult{false, Case.Error}));
  }
  // Zero calls across all cases show that every check runs before the first directory is made, so
  // a refused batch has nothing to clean up.
  EXPECT_EQ(Faults.GetCallCount(EFileManagerOp::MakeDirectory), 0);
  EXPECT_EQ(Faults.GetCallCount(EFileManagerOp::SaveFile), 0);
  EXPECT_EQ(Faults.GetCallCount(EFileManagerOp::Move), 0);
}

TEST_F(SaveInstallTest, StagingFailuresLeaveTheSlotUntouched) {
  Install(MakeBatch("Slot", {{"A.json", "a1"}}, false));
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  Faults.FailAllCalls(EFileManagerOp::SaveFile);
  EXPECT_EQ(QD_SaveLoad::InstallSaveBatch(*MakeBatch("Slot", {{"A.json", "a2"}}, false)),
            (FQD_SaveResult{false, "Could not write save file: " + Slot("Slot/A.json")}));
  Faults.ClearFaults();
  // The attempt above may already have made directories, so counting has to restart for call 1 to
  // be the first one of this install.
  Faults.ResetCounts();
  Faults.FailNthCall(EFileManagerOp::MakeDirectory, 1);
  const FQD_SaveResult Result = QD_SaveLoad::InstallSaveBatch(*MakeBatch("Slot", {{"A.json", "a2"}}, false));
  // The name of the working directory in the middle of the message cannot be known beforehand, so
  // just the start and the end are compared.
  EXPECT_TRUE(Result.Error.StartsWith("Could not create save working directory: " + Slot(".PendingWrites/"))) << Result.Error;
  EXPECT_TRUE(Result.Error.EndsWith("/New"));
  // Checked once for both failures: neither the failed write nor the failed directory may have
  // touched the slot.
  EXPECT_EQ(Read("Slot/A.json"), "a1");
  EXPECT_TRUE(KeptWorkingDirectories().empty());
}

TEST_F(SaveInstallTest, AFailingInstallThroughASaveKeepsThePreviousFiles) {
  UTestSaveObject* Save = MakeSave("Slot");
  UTestSaveObject* Child = MakeSave("Child", Save, "Children");
  Save->ChildrenToSave = {Child};
  Save->Score = 1;
  Child->Score = 1;
  Save->Save();
  ASSERT_TRUE(WaitForSave(Save));
  // Both files are read while the scores are 1, so a new version that stayed behind with score 2
  // would differ.
  const FString Before = ReadFile(Save->GetSaveFilePath());
  const FString ChildBefore = ReadFile(Child->GetSaveFilePath());

  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  Faults.FailAllCalls(EFileManagerOp::Exchange);
  // The child's staged path ends in "Children/Child.json" and does not match, so it is fully
  // installed before the parent's file fails. That leaves the rollback something to undo.
  Faults.FailPathsContaining(EFileManagerOp::Move, "/New/Slot.json");  // the second file's new version
  Save->Score = 2;
  Child->Score = 2;
  Save->Save();
  ASSERT_TRUE(WaitForSave(Save));
  EXPECT_EQ(Save->GetLastSaveResult(),
            (FQD_SaveResult{false, "Save replacement failed; previous files retained: " + Save->GetSaveFilePath()}));
  EXPECT_EQ(ReadFile(Save->GetSaveFilePath()), Before);
  EXPECT_EQ(ReadFile(Child->GetSaveFilePath()), ChildBefore) << "the child installed first is rolled back";
}

TEST_F(SaveInstallTest, SlotsThatDifferOnlyInCaseAreOneSlot) {
  UTestSaveObject* Original = MakeSave("World1");
  Original->Score = 1;
  Original->Save();
  ASSERT_TRUE(WaitForSave(Original));

  UTestSaveObject* Other = MakeSave("WORLD1");
  // The path takes its case from the folder and file already on disk, not from the name the object
  // was created with.
  EXPECT_EQ(Other->GetSaveFilePath(), SaveRoot() + "/World1/World1.json") << "the disk's spelling";
  EXPECT_TRUE(Other->ExistsOnDisk());
  Other->Load();
  EXPECT_EQ(Other->Score, 1);
  Other->Score = 2;
  Other->Save();
  ASSERT_TRUE(WaitForSave(Other));
  TArray<FString> Folders;
  IFileManager::Get().FindFiles(Folders, SaveRoot() + "/*", false, true);
  // The staging folder lies beside the slots and is no slot itself, so it is taken out before the
  // comparison.
  std::erase(Folders, FString(".PendingWrites"));
  EXPECT_EQ(Folders, TArray<FString>{"World1"});
  TArray<FString> Files;
  IFileManager::Get().FindFiles(Files, SaveRoot() + "/World1", "*");
  EXPECT_EQ(Files, TArray<FString>{"World1.json"});

  // Installs made before the first reached the disk land in it as well.
  Install(MakeBatch("world1", {{"world1.json", "x"}}, false));
  EXPECT_EQ(Read("World1/World1.json"), "x");
}

TEST_F(SaveInstallTest, WorldSavesCarryTheFilesOfTheRunningSave) {
  // The running save: its own document and a player's on disk, and one player's document only
  // queued (its write has not happened).
  UQD_WorldSaveLoadObject* Running = MakeSave<UQD_WorldSaveLoadObject>("World1");
  UTestSaveObject* Player = MakeSave("P1", Running, "ServerPlayerData");
  Running->Save();
  Player->Save();
  ASSERT_TRUE(WaitForIdle());
  // Makes World1 the running save, whose files the later world saves carry along.
  Subsystem()->SetOutermostSaveObject(Running);
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  // The failing install is what keeps P2's document from reaching the disk while its content stays
  // in memory. That is also why the wait for Queued is not followed by a check for success.
  Faults.FailPathsContaining(EFileManagerOp::Move, "P2.json");
  UTestSaveObject* Queued = MakeSave("P2", Running, "ServerPlayerData");
  Queued->Score = 5;
  Queued->Save();
  ASSERT_TRUE(WaitForSave(Queued));
  // Has to come before the copy: World2 takes a P2.json as well, and the pattern could stop its
  // move too.
  Faults.ClearFaults();

  // A save under another name takes both, but not the running save's own document.
  UQD_WorldSaveLoadObject* Copy = MakeSave<UQD_WorldSaveLoadObject>("World2");
  Copy->Save();
  ASSERT_TRUE(WaitForSave(Copy));
  ASSERT_TRUE(Copy->DidSaveSucceed()) << Copy->GetOperationError();
  EXPECT_TRUE(Exists("World2/ServerPlayerData/P1.json"));
  // The leading 5 is the score given to Queued. As World1 never had this file on disk, the content
  // can only have come from memory.
  EXPECT_TRUE(Read("World2/ServerPlayerData/P2.json").StartsWith(R"({"P2":{"Data":[5,)"));
  EXPECT_FALSE(Exists("World2/World1.json"));
  EXPECT_TRUE(Exists("World2/World2.json"));

  // Queued content whose folder has vanished from the disk fails the capture.
  ASSERT_TRUE(IFileManager::Get().DeleteDirectory(Slot("World1"), false, true));
  UQD_WorldSaveLoadObject* Third = MakeSave<UQD_WorldSaveLoadObject>("World3");
  Third->Save();
  ASSERT_TRUE(WaitForSave(Third));
  EXPECT_EQ(Third->GetLastSaveResult(), (FQD_SaveResult{false, "Supporting save directory is missing: " + Slot("World1")}));
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Slot("World3")));
}

TEST_F(SaveInstallTest, CopyingSupportingFilesKeepsExistingTargetsAndCopiesOnlyDocuments) {
  Install(MakeBatch("Source", {{"Source.json", "s"}, {"A/P1.json", "new"}, {"Notes.txt", "t"}}, false));
  // The same relative path exists in both slots with different content, which tells a kept target
  // from a copied one.
  Install(MakeBatch("Target", {{"A/P1.json", "kept"}}, false));
  UTestSaveObject* Source = MakeSave("Source");
  UTestSaveObject* Target = MakeSave("Target");
  // Added after both save objects were made, so the copy has to find files by looking at the
  // folder when it is called.
  Install(MakeBatch("Source", {{"B/P2.json", "p2"}}, false));

  QD_SaveLoad::CopySupportingFiles(Source, Target, /*bOverwrite=*/false);
  EXPECT_EQ(Read("Target/A/P1.json"), "kept");
  EXPECT_EQ(Read("Target/B/P2.json"), "p2");
  EXPECT_FALSE(Exists("Target/Notes.txt"));
  EXPECT_FALSE(Exists("Target/Source.json")) << "the source's own document stays";
  // With overwriting on, the "kept" file that survived the first call is replaced.
  QD_SaveLoad::CopySupportingFiles(Source, Target, /*bOverwrite=*/true);
  EXPECT_EQ(Read("Target/A/P1.json"), "new");

  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  Faults.FailAllCalls(EFileManagerOp::Copy);
  QD_SaveLoad::CopySupportingFiles(Source, Target, /*bOverwrite=*/true);
  // The failure is reported on the target object, with both full paths. The failed copy is the
  // overwriting one, so the target already held the file.
  EXPECT_EQ(Target->GetOperationError(), "Could not copy supporting save file: " + Slot("Source/A/P1.json") + " -> " +
                                             Slot("Target/A/P1.json"));

  // The capture starts here, so lines logged by the copies above cannot satisfy the check below.
  FLogCapture Log;
  // This object is never saved and has no folder on disk. The copy reports that in the log.
  UTestSaveObject* Missing = MakeSave("Missing");
  QD_SaveLoad::CopySupportingFiles(Missing, Target, false);
  EXPECT_TRUE(Log.Contains("CopySaveGame: Source path does not exist: " + Slot("Missing")));
}

// A flush that fails once the new files stand says so: the failure names the new save as in
// place, and the slot holds it.
TEST_F(SaveInstallTest, AFlushFailureAfterTheInstallReportsTheNewSaveInPlace) {
  Install(MakeBatch("Zed/Slot", {{"Slot.json", "old"}}, true));
  FFaultInjectingFileManager Faults;
  FScopedFileManagerOverride Override(Faults);
  // The call names no object, so the setting would outlast this test if the last line did not turn
  // it off again. After this point the test body uses EXPECT and no ASSERT, since an early return
  // would skip that line.
  QD_SaveLoad::SetFlushSaveWrites(true);
  // Staged files lie below .PendingWrites and do not match, so flushing them still works. The
  // fault strikes at the slot and its parent folder, after the new files have gone in.
  Faults.FailPathsContaining(EFileManagerOp::Flush, Slot("Zed"));
  for (const bool bSnapshot : {true, false}) {
    SCOPED_TRACE(bSnapshot ? "snapshot" : "per file");
    // Each round writes a different text, so the second one cannot pass on what the first left
    // behind.
    const FString Text = bSnapshot ? "new" : "newer";
    const FQD_SaveResult Result =
        QD_SaveLoad::InstallSaveBatch(*MakeBatch("Zed/Slot", {{"Slot.json", *Text}}, bSnapshot));
    EXPECT_FALSE(Result.bSucceeded);
    EXPECT_TRUE(Result.bInPlace);
    EXPECT_TRUE(Result.Error.StartsWith("The new save is in place, but the disk did not confirm it")) << *Result.Error;
    EXPECT_EQ(Read("Zed/Slot/Slot.json"), Text);
  }
  // A failure before anything went in is no such report.
  Faults.ClearFaults();
  // The write already fails in staging, so the slot is never touched and bInPlace has to stay
  // false.
  Faults.FailAllCalls(EFileManagerOp::SaveFile);
  const FQD_SaveResult Refused = QD_SaveLoad::InstallSaveBatch(*MakeBatch("Zed/Slot", {{"Slot.json", "x"}}, true));
  EXPECT_FALSE(Refused.bSucceeded);
  EXPECT_FALSE(Refused.bInPlace);
  QD_SaveLoad::SetFlushSaveWrites(false);
}

// Working directories of interrupted writes go at the next start, unless one holds a previous
// copy that may be a slot's only one.
TEST_F(SaveInstallTest, StaleWorkingDirectoriesAreRemovedUnlessTheyHoldAPreviousCopy) {
  FLogCapture Log;
  const FString Pending = Slot(".PendingWrites");
  IFileManager& FM = IFileManager::Get();
  ASSERT_TRUE(FFileHelper::SaveStringToFile("new", Pending + "/AAAA/New/W/S.json"));
  // An empty Old folder holds no copy of anything, so it must not protect its working directory
  // from removal.
  ASSERT_TRUE(FM.MakeDirectory(Pending + "/BBBB/Old", true));
  ASSERT_TRUE(FFileHelper::SaveStringToFile("only copy", Pending + "/CCCC/Old/S.json"));
  // Backup is where per-file installs put previous files, so it has to protect its directory just
  // as Old does.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("backup", Pending + "/DDDD/Backup/S.json"));
  // Everything above was left by an earlier process.
  const FDateTime Past(2020, 1, 1);
  TArray<FDirectoryEntry> Entries;
  FString Error;
  ASSERT_TRUE(FM.ListDirectoryTree(Pending, Entries, Error)) << Error;
  for (auto It = Entries.rbegin(); It != Entries.rend(); ++It) ASSERT_TRUE(FM.SetTimeStamp(It->Path, Past));
  for (const char* Name : {"AAAA", "BBBB", "CCCC", "DDDD"}) ASSERT_TRUE(FM.SetTimeStamp(Pending + "/" + Name, Past));
  // One still being written by a running process.
  ASSERT_TRUE(FFileHelper::SaveStringToFile("running", Pending + "/EEEE/New/S.json"));

  // The entries stamped 2020 are older than the cutoff. Of those four, AAAA has just new files and
  // BBBB an empty Old, which gives 2 removed. CCCC and DDDD stay for their copies, EEEE for its
  // age.
  EXPECT_EQ(QD_SaveLoad::RemoveStaleWorkingDirectories(SaveRoot(), FDateTime(2021, 1, 1)), 2);
  EXPECT_EQ(KeptWorkingDirectories(), (TArray<FString>{"CCCC", "DDDD", "EEEE"}));
  EXPECT_TRUE(Log.ContainsSubstring("it holds a previous copy"));
}
