#include "SaveLoadTestTypes.h"

#include "Object/Reflection.h"
#include "QD_SaveBatch.h"

QD_IMPLEMENT_ENUM(ETestSaveMood, QDSaveLoadTests) {
  E.Value("Calm", 0);
  E.Value("Angry", 3);
  E.Value("Sleepy", 7, "Half Asleep");
}

QD_IMPLEMENT_STRUCT(FTestSaveInner, QDSaveLoadTests) {
  R.Property("Count", &FTestSaveInner::Count, CPF_SaveGame);
  R.Property("Label", &FTestSaveInner::Label);
  R.Property("Ratio", &FTestSaveInner::Ratio, CPF_SaveGame);
}

QD_IMPLEMENT_STRUCT(FTestSaveDerived, QDSaveLoadTests) { R.Property("Extra", &FTestSaveDerived::Extra, CPF_SaveGame); }

QD_IMPLEMENT_STRUCT(FTestEvolving, QDSaveLoadTests) {
  R.Property("A", &FTestEvolving::A, CPF_SaveGame);
  R.Property("B", &FTestEvolving::B, CPF_SaveGame);
  R.Property("C", &FTestEvolving::C, CPF_SaveGame);
  R.Property("Added", &FTestEvolving::Added, CPF_SaveGame);
}

QD_IMPLEMENT_CLASS(UTestSaveKinds, QDSaveLoadTests) {
  R.Property("bFlag", &UTestSaveKinds::bFlag, CPF_SaveGame);
  R.Property("I8", &UTestSaveKinds::I8, CPF_SaveGame);
  R.Property("I32", &UTestSaveKinds::I32, CPF_SaveGame);
  R.Property("I64", &UTestSaveKinds::I64, CPF_SaveGame);
  R.Property("U8", &UTestSaveKinds::U8, CPF_SaveGame);
  R.Property("U64", &UTestSaveKinds::U64, CPF_SaveGame);
  R.Property("F", &UTestSaveKinds::F, CPF_SaveGame);
  R.Property("D", &UTestSaveKinds::D, CPF_SaveGame);
  R.Property("Mood", &UTestSaveKinds::Mood, CPF_SaveGame);
  R.Property("MoodByte", &UTestSaveKinds::MoodByte, CPF_SaveGame);
  R.Property("Str", &UTestSaveKinds::Str, CPF_SaveGame);
  R.Property("Name", &UTestSaveKinds::Name, CPF_SaveGame);
  R.Property("Text", &UTestSaveKinds::Text, CPF_SaveGame);
  R.Property("Inner", &UTestSaveKinds::Inner, CPF_SaveGame);
  R.Property("Ints", &UTestSaveKinds::Ints, CPF_SaveGame);
  R.Property("Nested", &UTestSaveKinds::Nested, CPF_SaveGame);
  R.Property("Tags", &UTestSaveKinds::Tags, CPF_SaveGame);
  R.Property("Counts", &UTestSaveKinds::Counts, CPF_SaveGame);
  R.Property("Maybe", &UTestSaveKinds::Maybe, CPF_SaveGame);
  R.Property("Soft", &UTestSaveKinds::Soft, CPF_SaveGame);
  R.Property("SaveClass", &UTestSaveKinds::SaveClass, CPF_SaveGame);
  R.Property("Ref", &UTestSaveKinds::Ref, CPF_SaveGame);
  R.Property("WeakRef", &UTestSaveKinds::WeakRef, CPF_SaveGame);
  R.Property("Instanced", &UTestSaveKinds::Instanced, CPF_SaveGame);
  R.Property("Fixed", &UTestSaveKinds::Fixed, CPF_SaveGame);
  R.Property("Evolving", &UTestSaveKinds::Evolving, CPF_SaveGame);
  R.Property("Event", &UTestSaveKinds::Event, CPF_SaveGame);
  R.Property("NotSaved", &UTestSaveKinds::NotSaved);
  R.Property("OldValue", &UTestSaveKinds::OldValue, CPF_SaveGame | CPF_Deprecated);
}

QD_IMPLEMENT_CLASS(UTestSaveKindsChild, QDSaveLoadTests) {
  R.Property("ChildValue", &UTestSaveKindsChild::ChildValue, CPF_SaveGame);
}

QD_IMPLEMENT_CLASS(UTestSaveObject, QDSaveLoadTests) {
  R.Property("Score", &UTestSaveObject::Score, CPF_SaveGame);
  R.Property("Title", &UTestSaveObject::Title, CPF_SaveGame);
  R.Property("Entries", &UTestSaveObject::Entries, CPF_SaveGame);
  R.Property("Ref", &UTestSaveObject::Ref, CPF_SaveGame);
}

QD_IMPLEMENT_CLASS(UTestForeignSaveObject, QDSaveLoadTests) {
  R.Property("Ref", &UTestForeignSaveObject::Ref, CPF_SaveGame);
}

QD_IMPLEMENT_CLASS(UTestSnapshotSaveObject, QDSaveLoadTests) {}
QD_IMPLEMENT_CLASS(UTestSavedThing, QDSaveLoadTests) { R.Property("Value", &UTestSavedThing::Value, CPF_SaveGame); }
QD_IMPLEMENT_CLASS(UTestSavedThingChild, QDSaveLoadTests) {}
QD_IMPLEMENT_CLASS(UTestUnsavedThing, QDSaveLoadTests) {}

void SaveLoadTest::SetUp() {
  // The saved folder is a throw-away temporary one: forcing it to the disk would only slow the tests.
  QD_SaveLoad::SetFlushSaveWrites(false);
  static std::atomic<int> Counter{0};
  const auto Dir = std::filesystem::temp_directory_path() /
                   ("qd_saveload_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  TempDir = FString(Dir.generic_string());
  FPaths::SetProjectSavedDirOverride(TempDir);
  GConfig->Reset();
  FLogRouter::SetConsoleOutputEnabled(false);
  FGameThreadQueue::SetGameThread();

  Engine = NewObject<UEngine>();
  Engine->AddToRoot();
  Engine->Init();
  ASSERT_EQ(GEngine, Engine);
  ASSERT_NE(Subsystem(), nullptr);
  World = UWorld::CreateWorld(EWorldType::Game);
  ASSERT_NE(World, nullptr);
}

void SaveLoadTest::TearDown() {
  QD_SaveLoad::SetFlushSaveWrites(true);
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  Settings->ClassesToSave.clear();
  Settings->SaveVersions.clear();
  Settings->RebuildHandlerCache();
  if (Engine) {
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  IConsoleManager::Get().ResetAllVariablesToDefaults();
  FPaths::SetProjectSavedDirOverride(FString());
  GConfig->Reset();
  std::error_code Error;
  std::filesystem::remove_all(std::string(TempDir), Error);
}

bool SaveLoadTest::WaitForSave(const UQD_SaveLoadObject* Object, double TimeoutSeconds) {
  const double Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
  while (!Object->GetLastSaveFuture().IsReady()) {
    if (FPlatformTime::Seconds() > Deadline) return false;
    Engine->Tick(0.f);
    FPlatformProcess::YieldThread();
  }
  return true;
}

bool SaveLoadTest::WaitForIdle(double TimeoutSeconds) {
  const double Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
  while (Subsystem()->GetNumPendingSaves() > 0) {
    if (FPlatformTime::Seconds() > Deadline) return false;
    Engine->Tick(0.f);
    FPlatformProcess::YieldThread();
  }
  return true;
}

FString SaveLoadTest::ReadFile(const FString& Path) const {
  FString Text;
  EXPECT_TRUE(FFileHelper::LoadFileToString(Text, Path)) << Path;
  return Text;
}

void SaveLoadTest::WriteFile(const FString& Path, const FString& Text) const {
  ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, Path)) << Path;
}

TSharedPtr<FJsonObject> SaveLoadTest::ReadJson(const FString& Path) const {
  TSharedPtr<FJsonObject> Object;
  EXPECT_TRUE(FJsonSerializer::Deserialize(ReadFile(Path), Object)) << Path;
  return Object;
}
