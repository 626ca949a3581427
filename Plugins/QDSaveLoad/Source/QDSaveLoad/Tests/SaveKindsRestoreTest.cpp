// The actor and local-player kinds, singletons found instead of spawned, and subsystems that
// restore never creates.

#include "Framework/GameModeBase.h"
#include "Framework/GameSession.h"
#include "Object/Reflection.h"
#include "QD_ActorPersistenceSubsystem.h"
#include "QD_ActorSaveLoadObject.h"
#include "QD_LocalPlayerSaveLoadObject.h"
#include "QD_ServerPlayerSaveLoadObject.h"
#include "Framework/PlayerState.h"
#include "QD_SaveTypes.h"
#include "SaveWorldTestTypes.h"
#include "World/LocalPlayer.h"
#include "World/LocalPlayerSubsystem.h"

// Hangs one saved value on a local player, so the tests can tell whether any data of a player
// document was applied.
class UTestLocalStats : public ULocalPlayerSubsystem {
  QD_CLASS(UTestLocalStats, ULocalPlayerSubsystem)
  int32 Played = 0;
};
// Adds nothing to its base. It exists so that a document can name a player class other than the
// current one.
class ULocalPlayerOther : public ULocalPlayer {
  QD_CLASS(ULocalPlayerOther, ULocalPlayer)
};
class ATestSavedGameMode : public AGameModeBase {
  QD_CLASS(ATestSavedGameMode, AGameModeBase)
  int32 Round = 0;
};
// CPF_SaveGame marks the property as one to be saved; the round trip of Played through the
// document depends on it.
QD_IMPLEMENT_CLASS(UTestLocalStats, QDSaveLoadKindTests) { QD_PROPERTY(R, Played, CPF_SaveGame); }
QD_IMPLEMENT_CLASS(ULocalPlayerOther, QDSaveLoadKindTests) {}
QD_IMPLEMENT_CLASS(ATestSavedGameMode, QDSaveLoadKindTests) { QD_PROPERTY(R, Round, CPF_SaveGame); }

TEST_F(SaveWorldTest, AnActorSaveRestoresItsActorAndDeletesOnlyItsFile) {
  // The stats object is a separate object held by the actor, so its class is listed next to the
  // actor's own.
  SaveClasses({{ATestWorldActor::StaticClass(), nullptr}, {UTestWorldStats::StaticClass(), nullptr}});
  MakeWorld();
  ATestWorldActor* Actor = World->SpawnActor<ATestWorldActor>(FVector(4, 5, 6), FRotator::ZeroRotator);
  Actor->Score = 12;
  Actor->Stats->Health = 3;
  // The name and the folder decide the file, so calling this twice with "Wolf" gives two save
  // objects for one document.
  auto MakeActorSave = [this](const FString& Name, AActor* Assigned) {
    auto* Save = NewObject<UQD_ActorSaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->AddToRoot();  // held by a local across frames; goes with the subsystem
    Save->Initialize(World, Name, nullptr, "SpawnedActors");
    Save->SetAssignedActor(Assigned);
    return Save;
  };
  UQD_ActorSaveLoadObject* Save = MakeActorSave("Wolf", Actor);
  ASSERT_TRUE(SaveAndWait(Save));
  UQD_ActorSaveLoadObject* Other = MakeActorSave("Bear", Placed("PlacedA"));
  ASSERT_TRUE(SaveAndWait(Other));
  EXPECT_EQ(Save->GetActorGuid(), GuidOf(Actor));

  // The live values are spoiled first, so that 12, 3 and the height of 6 can only come back from
  // the file.
  Actor->Score = 0;
  Actor->Stats->Health = 0;
  Actor->SetActorLocation(FVector::ZeroVector);
  Save->Load();
  ASSERT_TRUE(Save->DidLoadSucceed()) << Save->GetOperationError();
  EXPECT_EQ(Actor->Score, 12);
  EXPECT_EQ(Actor->Stats->Health, 3);
  EXPECT_NEAR(Actor->GetActorLocation().Z, 6.0, 1e-6);

  // A save object of a new session knows its actor's record by its place in the document.
  ATestWorldActor* Fresh = World->SpawnActor<ATestWorldActor>();
  // Same document, different actor: Fresh is not the actor that was saved, yet it receives the
  // score of 12.
  UQD_ActorSaveLoadObject* Reloaded = MakeActorSave("Wolf", Fresh);
  Reloaded->Load();
  EXPECT_TRUE(Reloaded->DidLoadSucceed()) << Reloaded->GetOperationError();
  EXPECT_EQ(Fresh->Score, 12);

  Save->DeleteSaveFileFromDisk();
  EXPECT_FALSE(IFileManager::Get().FileExists(Save->GetSaveFilePath()));
  // Both files lie in the SpawnedActors folder, so this shows that the delete takes the one file
  // and not the folder.
  EXPECT_TRUE(IFileManager::Get().FileExists(Other->GetSaveFilePath()));

  // A read-only file stays, with an error naming it.
  ASSERT_TRUE(IFileManager::Get().SetReadOnly(Other->GetSaveFilePath(), true));
  Other->DeleteSaveFileFromDisk();
  EXPECT_TRUE(IFileManager::Get().FileExists(Other->GetSaveFilePath()));
  // A count of exactly one also shows that the successful delete above logged no error.
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Error), 1);
  EXPECT_TRUE(Log.Contains("DeleteSaveFileFromDisk: Failed to delete actor save file '" + Other->GetSaveFilePath() + "'."));
  // Makes the file writable again, so that it does not get in the way of removing the test's
  // folder.
  IFileManager::Get().SetReadOnly(Other->GetSaveFilePath(), false);
}

TEST_F(SaveWorldTest, SingletonsAreFoundAndSubsystemsAreNeverCreated) {
  // The default class is set through a static call and is not tied to this world, so the old value
  // is kept and put back at the end.
  UClass* PreviousGameMode = AGameModeBase::GetDefaultGameModeClass();
  AGameModeBase::SetDefaultGameModeClass(ATestSavedGameMode::StaticClass());
  SaveClasses({{ATestSavedGameMode::StaticClass(), nullptr},
               {AGameSession::StaticClass(), nullptr},
               {UQD_ActorPersistenceSubsystem::StaticClass(), nullptr}});
  MakeWorld();
  auto* GameMode = World->GetAuthGameMode<ATestSavedGameMode>();
  ASSERT_NE(GameMode, nullptr);
  GameMode->Round = 4;
  UQD_LevelSaveLoadObject* Save = MakeWorldSave();
  ASSERT_TRUE(SaveAndWait(Save));
  const FGuid GameModeGuid = GuidOf(GameMode);
  const TSharedPtr<FJsonObject> Document = ReadDocument(Save->GetSaveFilePath());
  // Records are keyed by the object's GUID as text. The Singleton mark is what tells a restore to
  // look for the existing object.
  EXPECT_TRUE(Document->GetObjectField(GameModeGuid.ToString())->HasField("Singleton"));
  ASSERT_NE(GameMode->GetGameSession(), nullptr);
  const FGuid SessionGuid = GuidOf(GameMode->GetGameSession());
  const TSharedPtr<FJsonObject> SessionRecord = Document->GetObjectField(SessionGuid.ToString());
  ASSERT_TRUE(SessionRecord);
  int32 SessionKind = 0;
  bool bSingleton = false;
  EXPECT_TRUE(SessionRecord->TryGetNumberField("Type", SessionKind));
  EXPECT_EQ(SessionKind, 512);
  EXPECT_TRUE(SessionRecord->TryGetBoolField("Singleton", bSingleton) && bSingleton);

  DestroyWorld();
  MakeWorld();
  // Counted before the load, when the new world already has its own game mode and session. A
  // restore that spawned either one would raise the number.
  const int32 ActorsBefore = Num(World->PersistentLevel->GetLiveActors());
  UQD_LevelSaveLoadObject* Load = MakeWorldSave();
  Load->Load();
  EXPECT_TRUE(Load->DidLoadSucceed()) << Load->GetOperationError();
  // The new game mode starts with Round 0, so the 4 comes from the document.
  EXPECT_EQ(World->GetAuthGameMode<ATestSavedGameMode>()->Round, 4);
  EXPECT_EQ(Num(World->PersistentLevel->GetLiveActors()), ActorsBefore) << "found, not spawned";
  // The session found in the new world takes over the GUID of its record, so it is known by the
  // same identity as before.
  EXPECT_EQ(GuidOf(World->GetAuthGameMode<AGameModeBase>()->GetGameSession()), SessionGuid);

  // A client world declines the persistence subsystem: its record is skipped silently.
  DestroyWorld();
  World = UWorld::CreateWorld(EWorldType::Game, NM_Client, GameInstance, "SaveMap");
  // The premise of this part: if the client world had the subsystem, skipping its record would not
  // be tested.
  ASSERT_EQ(UQD_ActorPersistenceSubsystem::Get(World), nullptr);
  // Nor has it a game mode or game session to find.
  Document->RemoveField(GameModeGuid.ToString());
  Document->RemoveField(SessionGuid.ToString());
  // Written back to the same path, so the client's load reads the shortened document. Left in, the
  // two removed records could make the load fail for a reason other than the subsystem.
  WriteDocument(Save->GetSaveFilePath(), Document);
  UQD_LevelSaveLoadObject* ClientLoad = MakeWorldSave();
  ClientLoad->Load();
  EXPECT_TRUE(ClientLoad->DidLoadSucceed()) << ClientLoad->GetOperationError();
  AGameModeBase::SetDefaultGameModeClass(PreviousGameMode);
}

TEST_F(SaveWorldTest, ALocalPlayerDocumentOfAnotherPlayerClassFailsBeforeAnyData) {
  SaveClasses({{ULocalPlayer::StaticClass(), nullptr}, {UTestLocalStats::StaticClass(), nullptr}});
  MakeWorld();
  FString Error;
  // Must be set before CreateLocalPlayer, which makes its player from this class.
  GameInstance->LocalPlayerClass = ULocalPlayerOther::StaticClass();
  ULocalPlayer* Player = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Player, nullptr) << Error;
  Player->GetSubsystem<UTestLocalStats>()->Played = 5;
  auto* Save = NewObject<UQD_LocalPlayerSaveLoadObject>(UQD_SaveSubsystem::Get());
  Save->AddToRoot();  // held by a local across frames; goes with the subsystem
  Save->Initialize(World, "S1", nullptr, "LocalPlayerData/S1");
  Save->SetLocalPlayer(Player);
  ASSERT_TRUE(SaveAndWait(Save));

  Player->GetSubsystem<UTestLocalStats>()->Played = 0;
  // Loading with the matching class works first, so the failure further down comes from the class
  // and not from the document.
  Save->Load();
  EXPECT_TRUE(Save->DidLoadSucceed()) << Save->GetOperationError();
  EXPECT_EQ(Player->GetSubsystem<UTestLocalStats>()->Played, 5);

  // Another machine's local player is of the base class: nothing is written at all.
  GameInstance->RemoveLocalPlayer(Player);
  GameInstance->LocalPlayerClass = ULocalPlayer::StaticClass();
  ULocalPlayer* Plain = GameInstance->CreateLocalPlayer(0, Error);
  ASSERT_NE(Plain, nullptr);
  auto* Other = NewObject<UQD_LocalPlayerSaveLoadObject>(UQD_SaveSubsystem::Get());
  Other->AddToRoot();  // held by a local across frames; goes with the subsystem
  // The same name and folder as before, so this object reads the document that the other player
  // class wrote.
  Other->Initialize(World, "S1", nullptr, "LocalPlayerData/S1");
  Other->SetLocalPlayer(Plain);
  Other->Load();
  EXPECT_FALSE(Other->DidLoadSucceed());
  EXPECT_TRUE(Other->GetOperationError().StartsWith("Local player has no matching saved instance for ")) << Other->GetOperationError();
  // The message ends with the path of the saved class and the name of the current one, so a log
  // shows both sides of the mismatch.
  EXPECT_TRUE(Other->GetOperationError().EndsWith(ULocalPlayerOther::StaticClass()->GetPathName() + " (current: LocalPlayer)"))
      << Other->GetOperationError();
  // The document holds 5 for this subsystem, whose class is the same for both players. The 0 shows
  // that the player's class is checked before any record is applied.
  EXPECT_EQ(Plain->GetSubsystem<UTestLocalStats>()->Played, 0);
  GameInstance->LocalPlayerClass = nullptr;
}

TEST_F(SaveWorldTest, PlayerKindsWithoutTheirPlayerCaptureNothingAndFailToRestore) {
  SaveClasses({{APlayerState::StaticClass(), nullptr}, {ACharacter::StaticClass(), nullptr}, {ULocalPlayer::StaticClass(), nullptr}});
  MakeWorld();
  // Text, verbosity and category must match on the same line, so a message logged at another level
  // does not count.
  auto LoggedAt = [this](const FString& Message, ELogVerbosity::Type Verbosity) {
    for (const FLogLine& Line : Log.GetLines()) {
      if (Line.Message == Message && Line.Verbosity == Verbosity && Line.Category == FName("LogQD_SaveLoad")) return true;
    }
    return false;
  };
  // Counts just the members that IsObjectRecordKey accepts, since the root object may hold entries
  // that are not object records. Each match adds 1 through the bool.
  auto CountRecords = [](UQD_SaveLoadObject* Save) {
    int32 Records = 0;
    for (const auto& [Key, Value] : Save->GetRootObject()->GetMembers()) Records += Save->IsObjectRecordKey(Key, Value);
    return Records;
  };

  auto* Local = NewObject<UQD_LocalPlayerSaveLoadObject>(UQD_SaveSubsystem::Get());
  Local->AddToRoot();  // held by a local across frames; goes with the subsystem
  Local->Initialize(World, "S9", nullptr, "LocalPlayerData/S9");
  // A missing player does not fail the save: it goes through with a warning, and the document
  // holds no object records.
  ASSERT_TRUE(SaveAndWait(Local));
  EXPECT_TRUE(LoggedAt("Attempting to save a local player save load object without a valid local player reference.",
                       ELogVerbosity::Warning));
  EXPECT_EQ(CountRecords(Local), 0);

  auto* Server = NewObject<UQD_ServerPlayerSaveLoadObject>(UQD_SaveSubsystem::Get());
  Server->AddToRoot();  // held by a local across frames; goes with the subsystem
  // The folder passed here has no effect, as the next check shows: this kind sets its own folder
  // name.
  Server->Initialize(World, "P9", nullptr, "Elsewhere");
  EXPECT_EQ(Server->GetFolderName(), "ServerPlayerData");
  ASSERT_TRUE(SaveAndWait(Server));
  EXPECT_TRUE(LoggedAt("SavePlayerData: PlayerController is not valid. Run InitializeFrom first.", ELogVerbosity::Error));
  EXPECT_EQ(CountRecords(Server), 0);

  Server->InitializeFrom(nullptr, nullptr);
  EXPECT_TRUE(LoggedAt("InitializeFrom: InPlayerState or InPawn is not valid.", ELogVerbosity::Error));
  APlayerState* Remote = World->SpawnActor<APlayerState>();
  // Takes the authority away from the player state. The pawn passed below is valid, so the role is
  // the one reason left for the refusal.
  Remote->SetRole(ROLE_SimulatedProxy);
  Server->InitializeFrom(Remote, World->SpawnActor<ACharacter>());
  EXPECT_TRUE(LoggedAt("InitializeFrom: InPlayerState does not have authority.", ELogVerbosity::Error));
  EXPECT_EQ(Server->GetPlayerState(), nullptr) << "refused players are not kept";

  // The save above has already written a document for P9, so the load fails for want of a player
  // and not for want of a file.
  Server->Load();
  EXPECT_TRUE(LoggedAt("LoadPlayerData: PlayerState or Pawn is not valid. Run InitializeFrom first.", ELogVerbosity::Error));
  EXPECT_FALSE(Server->DidLoadSucceed());
  EXPECT_EQ(Server->GetLoadError(), "Cannot restore player data without a valid PlayerState and Pawn.");
}
