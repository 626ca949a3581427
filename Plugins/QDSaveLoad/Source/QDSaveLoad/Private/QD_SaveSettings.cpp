/*
 * Answers which classes are saved, with which handler, and which save version is current. The
 * configured handler list on the class default object is turned into a lookup map once its
 * properties are initialized. Class queries walk up the super-class chain against that map, and
 * their answers are remembered on the game thread.
 */
#include "QD_SaveSettings.h"

#include "Core/Console.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "QD_SaveLoadHandler.h"
#include "QD_SaveLoadObject.h"

namespace {
TAutoConsoleVariable<int32> CVarOverrideCurrentVersion(
    "qd.SaveLoad.OverrideCurrentVersion", -1,
    "Override the current save version for testing. Set to -1 to use the actual current version.");
}  // namespace

QD_IMPLEMENT_ENUM(EQD_SaveVersionFlags, QDSaveLoad) {
  E.Value("None", 0);
  E.Value("BreakingChange", 1);
}

// Configuration and tools know the entry as an int32 and a one-byte flag set.
static_assert(sizeof(FQD_SaveVersionInfo) == 8 && sizeof(EQD_SaveVersionFlags) == 1);

QD_IMPLEMENT_STRUCT(FQD_SaveVersionInfo, QDSaveLoad) {
  QD_PROPERTY(R, Version);
  QD_PROPERTY(R, Flags);
}

QD_IMPLEMENT_STRUCT(FSaveLoadHandlerInfo, QDSaveLoad) {
  QD_PROPERTY(R, Class, CPF_Edit);
  QD_PROPERTY(R, Handler, CPF_Edit);
}

uint32 GetTypeHash(const FSaveLoadHandlerInfo& Info) {
  return HashCombine(GetTypeHash(Info.Class), GetTypeHash(Info.Handler));
}

QD_IMPLEMENT_CLASS(UQD_SaveSettings, QDSaveLoad) {
  R.Config("Game");
  R.ClassFlags(CLASS_DefaultConfig);
  QD_PROPERTY(R, ClassesToSave, CPF_Config | CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, AutoSaveObjectClass,
             CPF_Config | CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, CachedSaveLoadHandlers, CPF_Transient);
  QD_PROPERTY(R, SaveVersions, CPF_Config | CPF_Edit | CPF_EditConst);
}

UQD_SaveSettings* UQD_SaveSettings::Get() { return StaticClass()->GetDefaultObject<UQD_SaveSettings>(); }

void UQD_SaveSettings::PostInitProperties() {
  Super::PostInitProperties();
  // The class default object arrives here with its configuration already loaded.
  if (HasAnyFlags(RF_ClassDefaultObject)) RebuildHandlerCache();
}

void UQD_SaveSettings::RebuildHandlerCache() {
  // Remembered decisions follow from the map, so both are dropped together. If a class is listed
  // twice, the later entry wins.
  ClassDecisions.clear();
  CachedSaveLoadHandlers.clear();
  for (const FSaveLoadHandlerInfo& Info : ClassesToSave) CachedSaveLoadHandlers.insert_or_assign(Info.Class, Info);
}

FQD_SaveVersionInfo UQD_SaveSettings::GetCurrentSaveVersion() const {
  const int32 Override = CVarOverrideCurrentVersion.GetValueOnAnyThread();
  if (Override != -1) {
    // An override that matches no entry is ignored: with versions 1, 2, 3, an override of 2
    // selects the entry 2, while 7 falls through to 3.
    for (const FQD_SaveVersionInfo& Info : SaveVersions) {
      if (Info.Version == Override) return Info;
    }
  }
  if (SaveVersions.empty()) return FQD_SaveVersionInfo{-1, EQD_SaveVersionFlags::None};
  // The last entry is current by position, not by the highest number, so new versions must be
  // appended.
  return SaveVersions.back();
}

bool UQD_SaveSettings::ShouldSaveObject(const UObject* Object) const {
  if (!IsValid(Object) || Object->HasAnyFlags(RF_BeginDestroyed)) return false;
  return ShouldSaveClass(Object->GetClass());
}

bool UQD_SaveSettings::ShouldSaveClass(const UClass* Class) const {
  if (CachedSaveLoadHandlers.empty() || !IsValid(Class) || Class->HasAnyFlags(RF_BeginDestroyed)) return false;
  // ClassDecisions has no lock, so other threads compute the answer without touching it.
  if (!IsInGameThread()) return ComputeShouldSaveClass(Class);
  // The weak pointer is compared too, because a new class may be allocated at the address of a
  // destroyed one and must not inherit its answer.
  if (const auto It = ClassDecisions.find(Class); It != ClassDecisions.end() && It->second.Class.Get() == Class) {
    return It->second.bSave;
  }
  const bool bSave = ComputeShouldSaveClass(Class);
  ClassDecisions.insert_or_assign(Class, FClassDecision{FWeakObjectPtr(Class), bSave});
  return bSave;
}

bool UQD_SaveSettings::ComputeShouldSaveClass(const UClass* Class) const {
  for (const UClass* Level = Class; IsValid(Level) && !Level->HasAnyFlags(RF_BeginDestroyed);
       Level = Level->GetSuperClass()) {
    // Listing a class covers its subclasses: if C derives from B, B from A, and only A is listed,
    // C is accepted at the third step.
    if (CachedSaveLoadHandlers.contains(TSoftClassPtr<UObject>(Level))) return true;
  }
  return false;
}

const FSaveLoadHandlerInfo* UQD_SaveSettings::FindHandlerInfo(const UClass* Class) const {
  if (!Class) return nullptr;
  // Matches the exact class only, unlike ShouldSaveClass. The returned pointer refers into the map
  // and must not be kept across RebuildHandlerCache.
  const auto It = CachedSaveLoadHandlers.find(TSoftClassPtr<UObject>(Class));
  return It == CachedSaveLoadHandlers.end() ? nullptr : &It->second;
}
