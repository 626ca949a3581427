// The world catalogue: metadata documents on disk, creating, listing and deleting worlds, and
// world names that would lead out of the save folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Core/FileManager.h"
#include "Core/FileManagerFaults.h"
#include "Core/Paths.h"
#include "QD_SaveTypes.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"
#include "KestruneGame/Save/QD_StagingCopy.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"

namespace {

// Tests write documents below Root() by hand or let the subsystem create them, then compare the
// subsystem's list with the disk and the log. A document written with Write() is not in the list
// until GetAllExistingMetadataFiles() has scanned for it, so a test that plants files must scan
// before it looks at GetMetaDataFiles().
class WorldLifecycleTest : public FEngineTestFixture {
 protected:
  UQD_WorldLifecycleSubsystem* Lifecycle() const { return UQD_WorldLifecycleSubsystem::Get(GameInstance); }
  static FString Root() { return QD_SaveLoad::GetSaveGamesDirectory(); }
  // The fatal assertion returns from this helper only, not from the calling test, which is also
  // why the helper has to return void. Callers name folders that do not exist yet, so the save
  // call is relied on to create them.
  static void Write(const FString& Relative, const FString& Text) {
    ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, FPaths::Combine(Root(), Relative)));
  }
  // Metadata("Good", "2026.03.04-05.06.07", 99) gives
  // {"WorldName":"Good","WorldSeed":99,"CreationTime":"2026.03.04-05.06.07"}. Key order and the
  // lack of spaces matter, because the first test compares this text with the written file as a
  // whole. Name and Time are pasted in without escaping, so a quote or a backslash in them would
  // break the JSON.
  static FString Metadata(const char* Name, const char* Time, int32 Seed = 7) {
    return FString::Printf(R"({"WorldName":"%s","WorldSeed":%d,"CreationTime":"%s"})", Name, Seed, Time);
  }
  // A save slot "<World>/<Slot>/<Slot>.json" modified at Time.
  static void WriteSlot(const FString& World, const FString& Slot, const FDateTime& Time) {
    const FString Path = FPaths::Combine(Root(), World, Slot, Slot + ".json");
    ASSERT_TRUE(FFileHelper::SaveStringToFile("{}", Path));
    // The time is set after the save, since writing the file stamps it with the current time.
    ASSERT_TRUE(IFileManager::Get().SetTimeStamp(Path, Time));
  }
  // Keeps the order of Worlds, so comparing the result with a list checks the sorting as well as
  // the contents.
  static TArray<FString> Names(const TArray<FQD_WorldSaveData>& Worlds) {
    TArray<FString> Out;
    for (const FQD_WorldSaveData& World : Worlds) Out.push_back(World.WorldInfo.Name);
    return Out;
  }
  // Every entry of the saved folder (the save root's parent), for before-and-after comparisons.
  FString ListSavedFolder() const {
    // A name such as "../x" would land beside the save root, where a listing of the root alone
    // would miss it. Only paths are compared, so a change to the contents of an existing file
    // would not show.
    TArray<FDirectoryEntry> Entries;
    FString Error;
    EXPECT_TRUE(IFileManager::Get().ListDirectoryTree(SavedDir->GetPath(), Entries, Error)) << Error;
    FString Listing;
    for (const FDirectoryEntry& Entry : Entries) Listing += Entry.Path + "\n";
    return Listing;
  }
};

TEST_F(WorldLifecycleTest, ANewWorldWritesItsMetadataInOrderAndBecomesCurrent) {
  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  ASSERT_NE(Subsystem, nullptr);
  Subsystem->CreateNewWorldInfo("Alpha", 0);

  const FString Path = Root() + "/Alpha/World_Metadata.json";
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
  const FQD_WorldInfo Current = Subsystem->GetWorldInfo();
  // The creation time comes from the clock and can't be known beforehand, so the expected text is
  // built from the time the subsystem reports.
  EXPECT_EQ(Text, Metadata("Alpha", *Current.CreationTime.ToString(), 0));
  EXPECT_EQ(Current.Name, "Alpha");
  EXPECT_EQ(Current.Seed, 0) << "seed 0 is left for the server to draw";
  EXPECT_TRUE(Subsystem->HasValidWorldInfo());
  EXPECT_TRUE(Log.Contains("Created new world metadata file for world 'Alpha' at path " + Path));
  // Creating a world adds its entry at once, without a scan.
  ASSERT_EQ(Subsystem->GetMetaDataFiles().size(), 1u);

  // A fresh scan reads back what was written.
  Subsystem->GetAllExistingMetadataFiles();
  // Still one entry: the scan rebuilds the list and does not append to it.
  ASSERT_EQ(Subsystem->GetMetaDataFiles().size(), 1u);
  EXPECT_EQ(Subsystem->GetMetaDataFiles()[0].CreationTime.ToString(), Current.CreationTime.ToString());

  // The name differs from the existing world only in case. A case-sensitive file system would
  // accept a second folder "ALPHA", so the refusal has to come from comparing names without regard
  // to case. The refused call must also leave "Alpha" as the current world.
  Subsystem->CreateNewWorldInfo("ALPHA", 3);
  EXPECT_TRUE(Log.Contains(
      "TryCreateNewWorldMetadata: Metadata already exists for world 'ALPHA'. Cannot create new metadata."));
  EXPECT_EQ(Subsystem->GetMetaDataFiles().size(), 1u);
  EXPECT_EQ(Subsystem->GetWorldInfo().Name, "Alpha");

  Subsystem->InvalidateWorldInfo();
  EXPECT_FALSE(Subsystem->HasValidWorldInfo());
}

TEST_F(WorldLifecycleTest, ANameBeyondAsciiIsWrittenAsUtf16AndReadBack) {
  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  Subsystem->CreateNewWorldInfo("Fjärd", 12);
  TArray<uint8> Bytes;
  ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, Root() + "/Fjärd/World_Metadata.json"));
  ASSERT_GE(Bytes.size(), 2u);
  // FF FE is the byte order mark of little-endian UTF-16. The scan below has to recognise it to
  // get the same name back.
  EXPECT_EQ(Bytes[0], 0xFF);
  EXPECT_EQ(Bytes[1], 0xFE);
  Subsystem->GetAllExistingMetadataFiles();
  ASSERT_EQ(Subsystem->GetMetaDataFiles().size(), 1u);
  EXPECT_EQ(Subsystem->GetMetaDataFiles()[0].Name, "Fjärd");
  EXPECT_EQ(Subsystem->GetMetaDataFiles()[0].Seed, 12);
}

TEST_F(WorldLifecycleTest, FailedReadsAndWritesLeaveTheCatalogueAsItWas) {
  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  Write("Kept/World_Metadata.json", Metadata("Kept", "2025.01.01-00.00.00"));
  Write("Unreadable/World_Metadata.json", Metadata("Unreadable", "2025.01.01-00.00.00"));
  // The two documents above are written before the override is in place, so the faults touch only
  // what the subsystem does.
  FFaultInjectingFileManager Faults;
  // Declared after Faults and therefore destroyed before it, so the override never refers to a
  // file manager that is already gone.
  FScopedFileManagerOverride Override(Faults);
  // The slashes in the pattern tie the fault to the folder of that name; loading the document of
  // "Kept" still works.
  Faults.FailPathsContaining(EFileManagerOp::LoadFile, "/Unreadable/");
  Subsystem->GetAllExistingMetadataFiles();
  // One document that cannot be loaded costs only its own entry; the scan carries on with the
  // others.
  ASSERT_EQ(Subsystem->GetMetaDataFiles().size(), 1u);
  EXPECT_TRUE(Log.Contains("GetAllExistingMetadataFiles: Failed to load metadata file at path " + Root() +
                           "/Unreadable/World_Metadata.json"));

  Faults.FailAllCalls(EFileManagerOp::SaveFile);
  Subsystem->CreateNewWorldInfo("Gamma", 1);
  EXPECT_TRUE(Log.Contains("TryCreateNewWorldMetadata: Failed to write metadata file to path " + Root() +
                           "/Gamma/World_Metadata.json"));
  // The entry and the current world may be set only once the document is on disk. Otherwise the
  // list would show a world that the next scan could not find.
  EXPECT_FALSE(Subsystem->DoesMetadataExistOnDisk("Gamma"));
  EXPECT_FALSE(Subsystem->HasValidWorldInfo());
}

TEST_F(WorldLifecycleTest, TheScanSkipsUnreadableFilesAndFindsNestedOnes) {
  Write("Good/World_Metadata.json", Metadata("Good", "2026.03.04-05.06.07", 99));
  // The scan goes by the ending "_Metadata.json" at any depth: this file, two folders down, and
  // "Top_Metadata.json" directly in the root both count. "NotMetadata.json" further down lacks the
  // underscore and is passed over.
  Write("Deep/Nested/Other_Metadata.json", Metadata("Nested", "2025.01.01-00.00.00"));
  Write("Top_Metadata.json", Metadata("Top", "2025.01.01-00.00.00"));
  Write("BadTime/World_Metadata.json", Metadata("BadTime", "yesterday"));
  Write("NoTime/World_Metadata.json", R"({"WorldName":"NoTime","WorldSeed":1})");
  Write("NotJson/World_Metadata.json", "{not json");
  // Valid JSON, but not an object, so it is reported with the same message as text that does not
  // parse.
  Write("Array/World_Metadata.json", "[1,2]");
  // The folder name is harmless here; it is the name inside the document that leads out of the
  // save folder, so the scan has to check that name too.
  Write("Escape/World_Metadata.json", Metadata("../Outside", "2025.01.01-00.00.00"));
  Write("Pie/World_Metadata.json", Metadata("pie/x", "2025.01.01-00.00.00"));
  Write("Good/NotMetadata.json", Metadata("Ignored", "2025.01.01-00.00.00"));

  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  Subsystem->GetAllExistingMetadataFiles();
  TArray<FString> Catalogued;
  for (const FQD_WorldInfo& Info : Subsystem->GetMetaDataFiles()) Catalogued.push_back(Info.Name);
  // The order follows the paths and not the world names: Deep/Nested, Good, Pie,
  // Top_Metadata.json. That is why "Nested" comes before "Good".
  EXPECT_EQ(Catalogued, (TArray<FString>{"Nested", "Good", "pie/x", "Top"}));
  const FQD_WorldInfo Good = Subsystem->GetMetaDataFiles()[1];
  EXPECT_EQ(Good.Seed, 99);
  EXPECT_EQ(Good.CreationTime.ToString(), "2026.03.04-05.06.07");

  for (const char* Bad : {"BadTime", "NoTime"}) {
    EXPECT_TRUE(Log.Contains("GetAllExistingMetadataFiles: Failed to parse creation time for metadata file at path " +
                             Root() + "/" + Bad + "/World_Metadata.json"))
        << Bad;
  }
  for (const char* Bad : {"NotJson", "Array"}) {
    EXPECT_TRUE(Log.Contains("GetAllExistingMetadataFiles: Failed to deserialize metadata file at path " + Root() +
                             "/" + Bad + "/World_Metadata.json"))
        << Bad;
  }
  EXPECT_TRUE(Log.ContainsSubstring("world name '../Outside' is not a folder name"));

  TArray<FQD_WorldSaveData> Worlds;
  // With false the worlds stay in catalogue order. "Good" has the newest creation time and still
  // comes second.
  Subsystem->GetAllWorldSaves(Worlds, false);
  EXPECT_EQ(Names(Worlds), (TArray<FString>{"Nested", "Good", "Top"})) << "play-in-editor worlds are not listed";
  // The lookup compares the names held in the documents, ignoring case, and not folder paths: this
  // document lies in "Pie", and there is no folder "PIE/X".
  EXPECT_TRUE(Subsystem->DoesMetadataExistOnDisk("PIE/X"));
  EXPECT_FALSE(Subsystem->DoesMetadataExistOnDisk("../Outside"));
}

TEST_F(WorldLifecycleTest, TheMostRecentWorldIsTheOneWithTheNewestSave) {
  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  Write("Old/World_Metadata.json", Metadata("Old", "2020.01.01-00.00.00"));
  Write("New/World_Metadata.json", Metadata("New", "2021.01.01-00.00.00"));
  Write("Fresh/World_Metadata.json", Metadata("Fresh", "2024.06.01-00.00.00"));
  // A world ranks by its newest slot, or by its creation time if it has none. Here Fresh counts as
  // 2024-06-01, Old as 2023-05-01 through Slot2, and New as 2023-03-01. By creation time alone New
  // would come before Old, as it also would in path order.
  WriteSlot("Old", "Slot1", FDateTime(2023, 1, 1));
  WriteSlot("Old", "Slot2", FDateTime(2023, 5, 1));
  WriteSlot("New", "Slot1", FDateTime(2023, 3, 1));
  Subsystem->GetAllExistingMetadataFiles();

  TArray<FQD_WorldSaveData> Worlds;
  Subsystem->GetAllWorldSaves(Worlds, true);
  EXPECT_EQ(Names(Worlds), (TArray<FString>{"Fresh", "Old", "New"}));
  // Fatal on purpose, because the next line indexes into the array.
  ASSERT_EQ(Worlds[1].SaveFiles.size(), 2u);
  EXPECT_EQ(Worlds[1].SaveFiles[0].Name.ToString(), "Slot2") << "slots newest first";

  // The never-saved world wins on its creation time but has nothing to load.
  FQD_WorldSaveData Recent;
  // The call returns false yet still fills in the world, so a caller has to check the result
  // before loading anything from it.
  EXPECT_FALSE(Subsystem->GetMostRecentSavedWorld(Recent));
  EXPECT_EQ(Recent.WorldInfo.Name, "Fresh");

  // Deletion ignores case as well. With Fresh gone, Old has the newest save and something to load.
  Subsystem->DeleteWorld("fresh");
  FQD_WorldSaveData Saved;
  EXPECT_TRUE(Subsystem->GetMostRecentSavedWorld(Saved));
  EXPECT_EQ(Saved.WorldInfo.Name, "Old");
}

TEST_F(WorldLifecycleTest, DeletingAWorldRemovesItsFolderAndEntryOnly) {
  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  Subsystem->CreateNewWorldInfo("Alpha", 1);
  Subsystem->CreateNewWorldInfo("Beta", 2);
  WriteSlot("Alpha", "Slot", FDateTime(2024, 1, 1));
  Write("Uncatalogued/keep.txt", "x");

  // The folder exists but holds no metadata document, so the name is not in the catalogue.
  // Deletion works from the catalogue entry and must not remove a folder merely because its name
  // matches.
  Subsystem->DeleteWorld("Uncatalogued");
  EXPECT_TRUE(IFileManager::Get().FileExists(Root() + "/Uncatalogued/keep.txt"));

  Subsystem->DeleteWorld("ALPHA");
  // The name was given as "ALPHA", but the folder on disk is "Alpha": the path has to come from
  // the catalogued spelling.
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Root() + "/Alpha"));
  EXPECT_TRUE(IFileManager::Get().DirectoryExists(Root() + "/Beta"));
  ASSERT_EQ(Subsystem->GetMetaDataFiles().size(), 1u);
  EXPECT_EQ(Subsystem->GetMetaDataFiles()[0].Name, "Beta");
  // Beta is current because it was created last.
  EXPECT_EQ(Subsystem->GetWorldInfo().Name, "Beta") << "the current world is not touched";

  // A catalogued world whose folder is already gone still leaves the catalogue.
  ASSERT_TRUE(IFileManager::Get().DeleteDirectory(Root() + "/Beta", true, true));
  Subsystem->DeleteWorld("Beta");
  EXPECT_TRUE(Subsystem->GetMetaDataFiles().empty());
}

TEST_F(WorldLifecycleTest, WorldNamesThatAreNotPlainFolderNamesCreateNothing) {
  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  // The root is created first so that it is part of the listing taken before; otherwise its mere
  // creation could look like a change.
  ASSERT_TRUE(IFileManager::Get().MakeDirectory(Root(), true));
  const FString Before = ListSavedFolder();
  // The names cover a step upwards, an absolute path, a nested path, an empty name, a leading dot,
  // the parent folder, a backslash and the staging folder's own name in another case. A world
  // called "staging" would share its folder with the staging copy on a file system that ignores
  // case.
  for (const char* Name : {"../x", "/abs", "a/b", "", ".PendingWrites", "..", "a\\b", "staging"}) {
    Subsystem->CreateNewWorldInfo(Name, 5);
  }
  EXPECT_EQ(ListSavedFolder(), Before);
  EXPECT_TRUE(Subsystem->GetMetaDataFiles().empty());
  EXPECT_FALSE(Subsystem->HasValidWorldInfo());
  EXPECT_TRUE(Log.Contains("TryCreateNewWorldMetadata: Session data is not valid. Cannot create world metadata."));
  EXPECT_TRUE(Log.ContainsSubstring("TryCreateNewWorldMetadata: World name '../x' cannot be a world folder"));
}

TEST_F(WorldLifecycleTest, DeletingAWorldNeverFollowsALinkOutOfTheSaveFolder) {
  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  // No slash is inserted, so this is a sibling of the saved folder and not a child: /tmp/a would
  // give /tmp/aOutside. It begins with the same characters, so a plain prefix comparison of the
  // two paths would take it for a folder inside.
  const FString Outside = SavedDir->GetPath() + "Outside";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("keep", Outside + "/precious.txt"));

  // The world's folder is a link to a folder outside the save root.
  Write("Real/World_Metadata.json", Metadata("Linked", "2025.01.01-00.00.00"));
  // The document lies in "Real" but names its world "Linked". DeleteWorld("Linked") therefore
  // finds a catalogue entry and arrives at this link as the folder to delete.
  ASSERT_EQ(::symlink(*Outside, *(Root() + "/Linked")), 0);
  // Another world's folder holds a link to the same place.
  Subsystem->CreateNewWorldInfo("Holder", 1);
  // Here the world folder is real and only an entry in it is a link. Deleting the tree has to
  // remove the link itself and must not descend into its target.
  ASSERT_EQ(::symlink(*Outside, *(Root() + "/Holder/Link")), 0);
  // Needed for the document in "Real", which was written by hand.
  Subsystem->GetAllExistingMetadataFiles();
  ASSERT_TRUE(Subsystem->DoesMetadataExistOnDisk("Linked"));

  Subsystem->DeleteWorld("Linked");
  EXPECT_TRUE(Subsystem->DoesMetadataExistOnDisk("Linked")) << "refused, so the entry stays";
  EXPECT_TRUE(Log.ContainsSubstring("is not a world folder; nothing deleted."));
  Subsystem->DeleteWorld("Holder");
  EXPECT_FALSE(Subsystem->DoesMetadataExistOnDisk("Holder"));
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Root() + "/Holder"));
  FString Kept;
  // Checked after both deletions, so it covers the refused world as well as the deleted one.
  EXPECT_TRUE(FFileHelper::LoadFileToString(Kept, Outside + "/precious.txt"));
  EXPECT_EQ(Kept, "keep");
}

// A link, a dangling link, a hard link or a FIFO in place of a new world's metadata is
// replaced inside the save folder, never written through or waited on; a linked world folder
// is refused; an oversized metadata document is skipped without being read.
TEST_F(WorldLifecycleTest, MetadataInPlaceOfLinksSpecialFilesAndHugeFilesIsSafe) {
  namespace fs = std::filesystem;
  UQD_WorldLifecycleSubsystem* Subsystem = Lifecycle();
  const FString Outside = SavedDir->GetPath() + "Outside";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("keep", Outside + "/precious.txt"));
  const std::string Precious(Outside + "/precious.txt");
  const auto Place = [&](const char* World) { return std::string(Root() + "/" + World + "/World_Metadata.json"); };
  // The folders must exist beforehand, since the links and the FIFO are put in the place where
  // each world's document will go.
  for (const char* World : {"Linked", "Dangling", "Hard", "Fifo"}) fs::create_directories(std::string(Root() + "/" + World));
  fs::create_symlink(Precious, Place("Linked"));
  fs::create_symlink(std::string(Outside + "/created.txt"), Place("Dangling"));
  fs::create_hard_link(Precious, Place("Hard"));
  // Opening a FIFO for writing normally blocks until a reader opens it. Nothing reads this one, so
  // a plain write would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(Place("Fifo").c_str(), 0600), 0);
  for (const char* World : {"Linked", "Dangling", "Hard", "Fifo"}) {
    SCOPED_TRACE(World);
    Subsystem->CreateNewWorldInfo(World, 3);
    EXPECT_EQ(Subsystem->GetWorldInfo().Name, World);
    // symlink_status looks at the entry itself. status would follow the link to precious.txt and
    // report a regular file even if the link were still there.
    EXPECT_EQ(fs::symlink_status(Place(World)).type(), fs::file_type::regular);
  }
  FString Kept;
  EXPECT_TRUE(FFileHelper::LoadFileToString(Kept, Outside + "/precious.txt"));
  // This covers the symbolic link and the hard link. A hard link is a regular file already, so
  // only the unchanged text shows that the document was replaced and not overwritten in place.
  EXPECT_EQ(Kept, "keep");
  // Writing through the dangling link would have created its target.
  EXPECT_FALSE(fs::exists(std::string(Outside + "/created.txt")));

  // A world folder that is a link takes no metadata.
  ASSERT_EQ(::symlink(*Outside, *(Root() + "/Elsewhere")), 0);
  Subsystem->CreateNewWorldInfo("Elsewhere", 3);
  // The current world is still "Fifo", the last one created in the loop.
  EXPECT_NE(Subsystem->GetWorldInfo().Name, "Elsewhere");
  EXPECT_FALSE(fs::exists(std::string(Outside + "/World_Metadata.json")));

  // A sparse 2 GiB document is skipped by its size.
  Write("Huge/World_Metadata.json", "");
  // 2ULL << 30 is 2147483648 bytes. Resizing extends the empty file without writing data, so it
  // takes hardly any space where the file system supports sparse files.
  fs::resize_file(std::string(Root() + "/Huge/World_Metadata.json"), 2ULL << 30);
  Subsystem->GetAllExistingMetadataFiles();
  EXPECT_FALSE(Subsystem->DoesMetadataExistOnDisk("Huge"));
  EXPECT_TRUE(Subsystem->DoesMetadataExistOnDisk("Fifo"));
  EXPECT_TRUE(Log.ContainsSubstring("Skipped metadata file at path " + Root() + "/Huge/World_Metadata.json"));
}

// A staging copy of a session without a world goes below the save root; the staging folder is
// no slot that would already hold its documents, and a link in it is not followed.
TEST_F(WorldLifecycleTest, AStagingCopyWithoutAWorldIsKeptBelowTheSaveRoot) {
  const FString Outside = SavedDir->GetPath() + "Outside";
  ASSERT_TRUE(FFileHelper::SaveStringToFile("secret", Outside + "/secret.json"));
  Write("Staging/ServerPlayerData/P.json", "{\"p\":1}");
  ASSERT_EQ(::symlink(*(Outside + "/secret.json"), *(Root() + "/Staging/Linked.json")), 0);
  // An empty string stands for a session without a world. The slot then lies directly below the
  // save root, as the path used to read it back shows.
  const QD_StagingCopy::FRescueResult Result = QD_StagingCopy::RescueBeforeEmptying(FString());
  ASSERT_TRUE(Result.bSucceeded) << *Result.Error;
  ASSERT_FALSE(Result.Slot.IsEmpty());
  EXPECT_TRUE(Result.World.IsEmpty());
  EXPECT_FALSE(Result.bLoadable);
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Root() + "/" + Result.Slot + "/ServerPlayerData/P.json"));
  EXPECT_EQ(Text, "{\"p\":1}");
  // The link is left out altogether: neither the link nor a copy of its target's text reaches the
  // slot.
  EXPECT_FALSE(IFileManager::Get().FileExists(Root() + "/" + Result.Slot + "/Linked.json"));
  // Now a slot holds the same document: nothing more is kept.
  EXPECT_TRUE(QD_StagingCopy::RescueBeforeEmptying(FString()).Slot.IsEmpty());
}

// A staging copy that holds player documents and no world document becomes no slot (it could
// not be loaded): it is kept under a name that says what it holds, and the next load of its
// world takes the documents into the session's saves unless the loaded slot's are newer.
TEST_F(WorldLifecycleTest, PlayerDocumentsAloneAreKeptApartAndComeBackWithTheNextLoad) {
  const FString World = QD_WorldLifecycle::GetWorldFolderPath("W");
  const FDateTime Old = FDateTime(2026, 1, 1, 0, 0, 0);
  WriteSlot("W", "S0", Old);
  Write("W/S0/ServerPlayerData/Newer.json", "{\"slot\":1}");
  Write("W/S0/ServerPlayerData/Older.json", "{\"slot\":1}");
  // Fixes the age of this document below that of the copy kept later, so that the kept one wins.
  // "Newer.json" gets the opposite treatment further down.
  ASSERT_TRUE(IFileManager::Get().SetTimeStamp(World + "/S0/ServerPlayerData/Older.json", Old));
  // Ties the staging folder to "W" before the rescue is asked for the same world.
  ASSERT_TRUE(QD_StagingCopy::RecordWorld("W"));
  Write("Staging/ServerPlayerData/Older.json", "{\"kept\":1}");
  Write("Staging/ServerPlayerData/Newer.json", "{\"kept\":1}");
  Write("Staging/ServerPlayerData/New.json", "{\"kept\":1}");
  const QD_StagingCopy::FRescueResult Result = QD_StagingCopy::RescueBeforeEmptying("W");
  ASSERT_TRUE(Result.bSucceeded) << *Result.Error;
  EXPECT_FALSE(Result.bLoadable);
  EXPECT_TRUE(Result.Slot.StartsWith(QD_StagingCopy::PlayerDocumentsPrefix)) << *Result.Slot;
  const FString Kept = World + "/" + Result.Slot;
  ASSERT_TRUE(IFileManager::Get().FileExists(Kept + "/ServerPlayerData/New.json"));
  // The slot's "Newer" document is written after the copy was kept.
  ASSERT_TRUE(IFileManager::Get().SetTimeStamp(World + "/S0/ServerPlayerData/Newer.json", FDateTime::UtcNow() + FTimespan::FromHours(1)));

  // Clears the staging folder, so that whatever is found there afterwards was put there by
  // BringBackPlayerDocuments.
  ASSERT_TRUE(IFileManager::Get().DeleteDirectory(QD_StagingCopy::GetFolderPath(), false, true));
  Log.Clear();
  // Two of the three kept documents return: "New", which the slot lacks, and "Older", whose slot
  // version dates from 2026-01-01. "Newer" is passed over because the slot's version is stamped an
  // hour ahead of now.
  EXPECT_EQ(QD_StagingCopy::BringBackPlayerDocuments("W", World + "/S0", QD_StagingCopy::GetFolderPath()), 2);
  // Returning a marker for a missing file lets one comparison tell an absent document from one
  // with the wrong text.
  const auto Read = [](const FString& Path) {
    FString Text;
    return FFileHelper::LoadFileToString(Text, Path) ? Text : FString("(none)");
  };
  EXPECT_EQ(Read(QD_StagingCopy::GetFolderPath() + "/ServerPlayerData/New.json"), "{\"kept\":1}");
  EXPECT_EQ(Read(QD_StagingCopy::GetFolderPath() + "/ServerPlayerData/Older.json"), "{\"kept\":1}");
  // The slot's version is not copied here either; the call only leaves the kept one out.
  EXPECT_EQ(Read(QD_StagingCopy::GetFolderPath() + "/ServerPlayerData/Newer.json"), "(none)") << "the slot's is newer";
  // The kept folder goes away as a whole, including the document that was passed over, so a later
  // load does not bring these back again.
  EXPECT_FALSE(IFileManager::Get().DirectoryExists(Kept));
  EXPECT_TRUE(Log.ContainsSubstring("Brought 2 kept player documents back"));
}

}  // namespace
