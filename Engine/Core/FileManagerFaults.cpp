/*
 * Wraps another file manager, Inner, and makes chosen operations fail on demand, so that error
 * paths can be exercised without a broken disk. Each file operation first asks ShouldFail, which
 * counts the call and checks it against the faults planned for that operation. On a hit the
 * wrapper returns the operation's own failure value and Inner is not called; otherwise the
 * arguments go through unchanged. Plans and counters sit in Faults, indexed by EFileManagerOp and
 * guarded by Lock.
 */
#include "Core/FileManagerFaults.h"

const char* LexToString(EFileManagerOp Op) {
  switch (Op) {
    case EFileManagerOp::MakeDirectory: return "MakeDirectory";
    case EFileManagerOp::DirectoryExists: return "DirectoryExists";
    case EFileManagerOp::DeleteDirectory: return "DeleteDirectory";
    case EFileManagerOp::FileExists: return "FileExists";
    case EFileManagerOp::Delete: return "Delete";
    case EFileManagerOp::IsReadOnly: return "IsReadOnly";
    case EFileManagerOp::SetReadOnly: return "SetReadOnly";
    case EFileManagerOp::FileSize: return "FileSize";
    case EFileManagerOp::GetTimeStamp: return "GetTimeStamp";
    case EFileManagerOp::SetTimeStamp: return "SetTimeStamp";
    case EFileManagerOp::GetStatData: return "GetStatData";
    case EFileManagerOp::Move: return "Move";
    case EFileManagerOp::Copy: return "Copy";
    case EFileManagerOp::FindFiles: return "FindFiles";
    case EFileManagerOp::FindFilesRecursive: return "FindFilesRecursive";
    case EFileManagerOp::IterateDirectory: return "IterateDirectory";
    case EFileManagerOp::LoadFile: return "LoadFile";
    case EFileManagerOp::SaveFile: return "SaveFile";
    case EFileManagerOp::Exchange: return "Exchange";
    case EFileManagerOp::Flush: return "Flush";
    // No default label, so a compiler that checks enum switches can point out an operation added
    // without a name. Count and out-of-range values end at "Unknown".
    case EFileManagerOp::Count: break;
  }
  return "Unknown";
}

// N is 1-based and counts from the last ResetCounts, not from this call: after two calls, N = 3
// fails the next one. An N already passed has no effect until the counts are reset.
void FFaultInjectingFileManager::FailNthCall(EFileManagerOp Op, int32 N) {
  std::lock_guard Guard(Lock);
  Faults[static_cast<int>(Op)].FailingCalls.push_back(N);
}

void FFaultInjectingFileManager::FailPathsContaining(EFileManagerOp Op, const FString& Substring) {
  std::lock_guard Guard(Lock);
  Faults[static_cast<int>(Op)].FailingSubstrings.push_back(Substring);
}

void FFaultInjectingFileManager::FailAllCalls(EFileManagerOp Op) {
  std::lock_guard Guard(Lock);
  Faults[static_cast<int>(Op)].bFailAll = true;
}

// Drops the plans but keeps Calls and Injected, so a test can still read the counts afterwards.
void FFaultInjectingFileManager::ClearFaults() {
  std::lock_guard Guard(Lock);
  for (FOpFaults& F : Faults) {
    F.FailingCalls.clear();
    F.FailingSubstrings.clear();
    F.bFailAll = false;
  }
}

int32 FFaultInjectingFileManager::GetCallCount(EFileManagerOp Op) const {
  std::lock_guard Guard(Lock);
  return Faults[static_cast<int>(Op)].Calls;
}

int32 FFaultInjectingFileManager::GetInjectedFailureCount(EFileManagerOp Op) const {
  std::lock_guard Guard(Lock);
  return Faults[static_cast<int>(Op)].Injected;
}

// Keeps the plans. Entries from FailNthCall are not used up when they fire, so they apply again to
// the new numbering.
void FFaultInjectingFileManager::ResetCounts() {
  std::lock_guard Guard(Lock);
  for (FOpFaults& F : Faults) {
    F.Calls = 0;
    F.Injected = 0;
  }
}

// Counting and deciding happen under one lock, so concurrent calls get distinct numbers. The lock
// is released on return, before Inner runs, which lets a directory visitor call back into this
// manager.
bool FFaultInjectingFileManager::ShouldFail(EFileManagerOp Op, const FString& Path, const FString& SecondPath) {
  std::lock_guard Guard(Lock);
  FOpFaults& F = Faults[static_cast<int>(Op)];
  ++F.Calls;
  // Calls is already incremented here, so the first call compares as 1.
  bool bFail = F.bFailAll || Contains(F.FailingCalls, F.Calls);
  for (const FString& Part : F.FailingSubstrings) {
    if (bFail) break;
    // Operations with one path leave SecondPath empty, and the check keeps it out of the matching.
    bFail = Path.Contains(Part) || (!SecondPath.empty() && SecondPath.Contains(Part));
  }
  // Adds one per failed call, even when several plans match it.
  if (bFail) ++F.Injected;
  return bFail;
}

bool FFaultInjectingFileManager::MakeDirectory(const FString& Path, bool bTree) {
  return !ShouldFail(EFileManagerOp::MakeDirectory, Path) && Inner.MakeDirectory(Path, bTree);
}

bool FFaultInjectingFileManager::DirectoryExists(const FString& Path) {
  return !ShouldFail(EFileManagerOp::DirectoryExists, Path) && Inner.DirectoryExists(Path);
}

bool FFaultInjectingFileManager::DeleteDirectory(const FString& Path, bool bRequireExists, bool bTree) {
  return !ShouldFail(EFileManagerOp::DeleteDirectory, Path) && Inner.DeleteDirectory(Path, bRequireExists, bTree);
}

bool FFaultInjectingFileManager::FileExists(const FString& Path) {
  return !ShouldFail(EFileManagerOp::FileExists, Path) && Inner.FileExists(Path);
}

bool FFaultInjectingFileManager::Delete(const FString& Path, bool bRequireExists, bool bEvenReadOnly, bool bQuiet) {
  return !ShouldFail(EFileManagerOp::Delete, Path) && Inner.Delete(Path, bRequireExists, bEvenReadOnly, bQuiet);
}

bool FFaultInjectingFileManager::IsReadOnly(const FString& Path) {
  return !ShouldFail(EFileManagerOp::IsReadOnly, Path) && Inner.IsReadOnly(Path);
}

bool FFaultInjectingFileManager::SetReadOnly(const FString& Path, bool bReadOnly) {
  return !ShouldFail(EFileManagerOp::SetReadOnly, Path) && Inner.SetReadOnly(Path, bReadOnly);
}

int64 FFaultInjectingFileManager::FileSize(const FString& Path) {
  // The same value as for a missing file or a directory.
  return ShouldFail(EFileManagerOp::FileSize, Path) ? -1 : Inner.FileSize(Path);
}

int64 FFaultInjectingFileManager::GetTimeStampTicks(const FString& Path) {
  return ShouldFail(EFileManagerOp::GetTimeStamp, Path) ? 0 : Inner.GetTimeStampTicks(Path);
}

bool FFaultInjectingFileManager::SetTimeStampTicks(const FString& Path, int64 Ticks) {
  return !ShouldFail(EFileManagerOp::SetTimeStamp, Path) && Inner.SetTimeStampTicks(Path, Ticks);
}

FFileStatData FFaultInjectingFileManager::GetStatData(const FString& Path) {
  // A default FFileStatData has both bIsValid and bIsMissing false, so callers see an error, not
  // an absent entry.
  return ShouldFail(EFileManagerOp::GetStatData, Path) ? FFileStatData() : Inner.GetStatData(Path);
}

FFileStatData FFaultInjectingFileManager::GetLinkStatData(const FString& Path) {
  // Shares plans and counter with GetStatData: one call to each makes this one number 2.
  return ShouldFail(EFileManagerOp::GetStatData, Path) ? FFileStatData() : Inner.GetLinkStatData(Path);
}

bool FFaultInjectingFileManager::Exchange(const FString& PathA, const FString& PathB, bool& bOutUnsupported) {
  if (ShouldFail(EFileManagerOp::Exchange, PathA, PathB)) {
    // An injected failure poses as a file system without atomic exchange, which steers callers to
    // that branch rather than to a general error.
    bOutUnsupported = true;
    return false;
  }
  return Inner.Exchange(PathA, PathB, bOutUnsupported);
}

bool FFaultInjectingFileManager::Flush(const FString& Path) {
  // The fault check comes first, so pretended flushes are still counted and can still fail.
  return !ShouldFail(EFileManagerOp::Flush, Path) && (bPretendFlushes.load() || Inner.Flush(Path));
}

bool FFaultInjectingFileManager::Move(const FString& Dest, const FString& Src, bool bReplace, bool bEvenIfReadOnly) {
  // A substring plan matches on either the destination or the source.
  return !ShouldFail(EFileManagerOp::Move, Dest, Src) && Inner.Move(Dest, Src, bReplace, bEvenIfReadOnly);
}

uint32 FFaultInjectingFileManager::Copy(const FString& Dest, const FString& Src, bool bReplace, bool bEvenIfReadOnly) {
  return ShouldFail(EFileManagerOp::Copy, Dest, Src) ? COPY_Fail : Inner.Copy(Dest, Src, bReplace, bEvenIfReadOnly);
}

void FFaultInjectingFileManager::FindFiles(TArray<FString>& Result, const FString& Directory, const FString& Filter) {
  // With no return value, a fault just appends nothing and looks like a folder without matches.
  if (!ShouldFail(EFileManagerOp::FindFiles, Directory)) Inner.FindFiles(Result, Directory, Filter);
}

void FFaultInjectingFileManager::FindFiles(TArray<FString>& Result, const FString& PathWildcard, bool bFiles,
                                           bool bDirectories) {
  // Counted together with the other overload; substrings are tested against the whole pattern,
  // wildcard included.
  if (!ShouldFail(EFileManagerOp::FindFiles, PathWildcard)) Inner.FindFiles(Result, PathWildcard, bFiles, bDirectories);
}

void FFaultInjectingFileManager::FindFilesRecursive(TArray<FString>& Result, const FString& StartDirectory,
                                                    const FString& Wildcard, bool bFiles, bool bDirectories,
                                                    bool bClearFileNames) {
  if (ShouldFail(EFileManagerOp::FindFilesRecursive, StartDirectory)) {
    // Honours the clearing request even on a fault, so old entries don't pass for results.
    if (bClearFileNames) Result.clear();
    return;
  }
  Inner.FindFilesRecursive(Result, StartDirectory, Wildcard, bFiles, bDirectories, bClearFileNames);
}

bool FFaultInjectingFileManager::IterateDirectory(const FString& Directory, const FDirectoryVisitor& Visitor) {
  return !ShouldFail(EFileManagerOp::IterateDirectory, Directory) && Inner.IterateDirectory(Directory, Visitor);
}

bool FFaultInjectingFileManager::LoadFile(const FString& Path, TArray<uint8>& Out) {
  if (ShouldFail(EFileManagerOp::LoadFile, Path)) {
    // Leaves no earlier bytes in Out that a caller could take for file content.
    Out.clear();
    return false;
  }
  return Inner.LoadFile(Path, Out);
}

bool FFaultInjectingFileManager::SaveFile(const FString& Path, const uint8* Data, int64 Size, bool bAppend) {
  // A fault strikes before anything is written, so an existing file keeps its content; partial
  // writes are not simulated.
  return !ShouldFail(EFileManagerOp::SaveFile, Path) && Inner.SaveFile(Path, Data, Size, bAppend);
}
