/*
 * Gives Blueprints static calls to list, look up, delete and request saves and to show their age
 * and size. A listing walks the save folder and fills one record per JSON document, and the two
 * formatting calls turn such a record into display text. This code keeps no list between calls, so
 * a new listing reads the disk again. Autosaves are not written here: a save object is created
 * under the save subsystem and asked to do the work.
 */
#include "QD_SaveBlueprintFunctionLibrary.h"

#include <algorithm>

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveLoadObject.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "QD_SaveTypes.h"

QD_IMPLEMENT_STRUCT(FQD_SaveFileInfo, QDSaveLoad) {
  QD_PROPERTY(R, Name, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Path, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Size, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, LastModified, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_SaveBlueprintFunctionLibrary, QDSaveLoad) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetSaveGameDirectory, Callable);
  QD_FUNCTION(R, GetSaveSlots, Callable,
             {"BaseFolder", "OutSlots", "SortByDate"});
  QD_FUNCTION(R, GetLatestModifiedSaveFile, Callable,
             {"BaseFolder", "OutSlot"});
  QD_FUNCTION(R, IsSlotOccupied, Callable, {"SlotName"});
  QD_FUNCTION(R, DeleteSave, Callable, {"Path"});
  QD_FUNCTION(R, GetFormattedDateTime, Callable,
             {"SaveFileInfo"});
  QD_FUNCTION(R, GetFormattedFileSize, Callable,
             {"SaveFileInfo"});
  QD_FUNCTION(R, RequestAutoSave, Callable,
             {"WorldContextObject", "CustomName"});
}

FString UQD_SaveBlueprintFunctionLibrary::GetSaveGameDirectory() { return QD_SaveLoad::GetSaveGamesDirectory(); }

void UQD_SaveBlueprintFunctionLibrary::GetSaveSlots(const FString& BaseFolder, TArray<FQD_SaveFileInfo>& OutSlots,
                                                    bool SortByDate) {
  // Entries are appended: whatever OutSlots already holds stays and takes part in the sort. A
  // rejected folder leaves the list as it was.
  const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
  const FString Base = QD_SaveLoad::NormalizePath(BaseFolder);
  // Slots are listed from the saves only, whatever folder a caller names.
  if (!QD::Ascii::Equals(Base, Root) && !QD_SaveLoad::IsStrictlyUnder(Base, Root)) {
    UE_LOG(LogQD_SaveLoad, Warning, "GetSaveSlots: '%s' is not inside the save folder.", *BaseFolder);
    return;
  }
  IFileManager& FM = IFileManager::Get();
  TArray<FString> Folders;
  FM.FindFiles(Folders, FPaths::Combine(Base, "*"), /*bFiles=*/false, /*bDirectories=*/true);
  for (const FString& Folder : Folders) {
    const FString SlotFolder = FPaths::Combine(Base, Folder);
    TArray<FString> Documents;
    FM.FindFiles(Documents, SlotFolder, "*.json");
    // A slot folder holds its document directly. This also passes over the staging folder of
    // pending writes, whose files lie deeper, inside working directories.
    if (Documents.empty()) continue;
    TArray<FString> AllFiles;
    FM.FindFilesRecursive(AllFiles, SlotFolder, "*", /*bFiles=*/true, /*bDirectories=*/false);
    int64 Size = 0;
    // The size is that of the whole folder tree, so documents sharing a folder report the same
    // total: files of 300 and 200 bytes give 500 for each. A negative size counts as 0 instead of
    // lowering the sum.
    for (const FString& File : AllFiles) Size += std::max<int64>(0, FM.FileSize(File));
    for (const FString& Document : Documents) {
      FQD_SaveFileInfo Info;
      const FString Path = FPaths::Combine(SlotFolder, Document);
      Info.Name = FText::FromString(FPaths::GetBaseFilename(Document));
      Info.Path = FText::FromString(Path);
      Info.LastModified = FDateTime(FM.GetTimeStampTicks(Path));
      Info.Size = Size;
      OutSlots.push_back(std::move(Info));
    }
  }
  if (SortByDate) {
    // Newest first, which GetLatestModifiedSaveFile relies on when it takes the front entry.
    // Documents with equal times come in no fixed order.
    std::sort(OutSlots.begin(), OutSlots.end(), [](const FQD_SaveFileInfo& A, const FQD_SaveFileInfo& B) {
      return A.LastModified.GetTicks() > B.LastModified.GetTicks();
    });
  }
}

void UQD_SaveBlueprintFunctionLibrary::GetLatestModifiedSaveFile(const FString& BaseFolder, FQD_SaveFileInfo& OutSlot) {
  TArray<FQD_SaveFileInfo> Slots;
  GetSaveSlots(BaseFolder, Slots, /*SortByDate=*/true);
  // With no slot found, OutSlot keeps what the caller put in it.
  if (!Slots.empty()) OutSlot = Slots.front();
}

// A slot is occupied when its folder holds a document of the same name: "Slot1" means
// Slot1/Slot1.json. Names with subfolders are refused before a path is built from them.
bool UQD_SaveBlueprintFunctionLibrary::IsSlotOccupied(const FString& SlotName) {
  if (!QD_SaveLoad::IsValidSaveName(SlotName, /*bAllowSubfolders=*/false)) return false;
  const FString Path = FPaths::Combine(QD_SaveLoad::GetSaveGamesDirectory(), SlotName, SlotName + ".json");
  // A slot stored under another letter case counts as occupied, in line with the installer, which
  // treats such a folder as the same slot.
  return IFileManager::Get().FileExists(QD_SaveLoad::ResolveExistingCase(QD_SaveLoad::GetSaveGamesDirectory(), Path));
}

void UQD_SaveBlueprintFunctionLibrary::DeleteSave(const FString& Path) { QD_SaveLoad::DeleteSaveFolder(Path); }

FText UQD_SaveBlueprintFunctionLibrary::GetFormattedDateTime(const FQD_SaveFileInfo& SaveFileInfo) {
  // Ticks are 100 ns long, hence the factor 1e-7. LastModified has to be in UTC as well, or the
  // age shifts by the time zone offset.
  const double Seconds = static_cast<double>((FDateTime::UtcNow() - SaveFileInfo.LastModified).GetTicks()) * 1e-7;
  // Limit is the exclusive upper age for a unit and Length the size of that unit, both in seconds.
  // Rows must stay in ascending order because the first match wins. A month counts as 30 days and
  // a year as 365.
  struct FUnit {
    double Limit;
    double Length;
    const char* Key;
    const char* Text;
  };
  static constexpr FUnit Units[] = {
      {60.0, 1.0, "Seconds", "s"},           {3600.0, 60.0, "Minutes", "m"},
      {86400.0, 3600.0, "Hours", "h"},       {2592000.0, 86400.0, "Days", "d"},
      {31536000.0, 2592000.0, "Months", "mo"}, {0.0, 31536000.0, "Years", "y"},
  };
  // The last row has no limit and is skipped by the loop, so it serves as the fallback for ages of
  // 365 days and more.
  const FUnit* Unit = &Units[5];
  for (const FUnit& Candidate : Units) {
    if (Candidate.Limit > 0.0 && Seconds < Candidate.Limit) {
      Unit = &Candidate;
      break;
    }
  }
  // The fraction is dropped: 5400 seconds miss the 60 and 3600 limits, fall under 86400, and 5400
  // / 3600 = 1.5 reads as "1h ago".
  int64 Count = static_cast<int64>(Seconds / Unit->Length);
  // Saves of this second, and saves "from the future" after a clock change, read as 1s ago.
  if (Unit == &Units[0]) Count = std::max<int64>(1, Count);
  const FText UnitText = FText::AsLocalizable("SaveSystem", Unit->Key, Unit->Text);
  return FText::Format(FText::AsLocalizable("SaveSystem", "TimeFormat", "{0}{1} ago"),
                       {FText::AsNumber(Count), UnitText});
}

FText UQD_SaveBlueprintFunctionLibrary::GetFormattedFileSize(const FQD_SaveFileInfo& SaveFileInfo) {
  // Clamped before the cast, since a negative size would wrap to a huge unsigned number.
  return FText::AsMemory(static_cast<uint64>(std::max<int64>(0, SaveFileInfo.Size)));
}

void UQD_SaveBlueprintFunctionLibrary::RequestAutoSave(UObject* WorldContextObject, const FString& CustomName) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  if (!Subsystem) return;
  // The configured class only when it is already in memory: nothing is loaded for an autosave.
  UClass* Class = UQD_SaveSettings::Get()->AutoSaveObjectClass.Get();
  // Falls back to the base save class when the setting is empty, its class is not loaded, or it
  // names an unrelated class.
  if (!IsValid(Class) || !Class->IsChildOf(UQD_SaveLoadObject::StaticClass())) Class = UQD_SaveLoadObject::StaticClass();
  // Unnamed autosaves are named by local time to the second, while a fixed CustomName asks for the
  // same slot name each time.
  const FString SlotName =
      CustomName.IsEmpty() ? "AutoSave_" + FDateTime::Now().ToString("%Y%m%d-%H%M%S") : CustomName;
  auto* Save = NewObject<UQD_SaveLoadObject>(Subsystem, Class);
  if (!Save) return;
  Save->Initialize(WorldContextObject, SlotName, nullptr, FString());
  Save->Save();
  UE_LOGFMT(LogQD_SaveLoad, Log, "RequestAutoSave: Requested slot '{0}' with SaveLoadObject class '{1}'.", SlotName,
            Class->GetName());
}
