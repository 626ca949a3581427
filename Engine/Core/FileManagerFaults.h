#pragma once
// A file manager for tests: forwards to another manager (the platform one by default), counts
// calls per operation, and makes chosen calls fail the way the real manager reports failure.

#include <atomic>
#include <mutex>

#include "Core/FileManager.h"

enum class EFileManagerOp : uint8 {
  MakeDirectory,
  DirectoryExists,
  DeleteDirectory,
  FileExists,
  Delete,
  IsReadOnly,
  SetReadOnly,
  FileSize,
  GetTimeStamp,
  SetTimeStamp,
  GetStatData,
  Move,
  Copy,
  FindFiles,
  FindFilesRecursive,
  IterateDirectory,
  LoadFile,
  SaveFile,
  Exchange,
  Flush,
  Count
};

const char* LexToString(EFileManagerOp Op);

class FFaultInjectingFileManager final : public IFileManager {
 public:
  FFaultInjectingFileManager() : FFaultInjectingFileManager(IFileManager::GetPlatform()) {}
  explicit FFaultInjectingFileManager(IFileManager& InInner) : Inner(InInner) {}

  // The Nth call (1-based, counted since construction or ResetCounts) of Op fails. Several N may
  // be armed for one operation.
  void FailNthCall(EFileManagerOp Op, int32 N);
  // Every call of Op whose path (either path, for Move and Copy) contains Substring fails.
  void FailPathsContaining(EFileManagerOp Op, const FString& Substring);
  void FailAllCalls(EFileManagerOp Op);
  void ClearFaults();
  // Flushes succeed without reaching the disk (they are still counted and may still fail), for
  // tests that make many saves and do not test durability itself.
  void PretendFlushes(bool bPretend) { bPretendFlushes = bPretend; }

  int32 GetCallCount(EFileManagerOp Op) const;
  int32 GetInjectedFailureCount(EFileManagerOp Op) const;
  void ResetCounts();

  using IFileManager::FindFiles;
  bool MakeDirectory(const FString& Path, bool bTree) override;
  bool DirectoryExists(const FString& Path) override;
  bool DeleteDirectory(const FString& Path, bool bRequireExists, bool bTree) override;
  bool FileExists(const FString& Path) override;
  bool Delete(const FString& Path, bool bRequireExists, bool bEvenReadOnly, bool bQuiet) override;
  bool IsReadOnly(const FString& Path) override;
  bool SetReadOnly(const FString& Path, bool bReadOnly) override;
  int64 FileSize(const FString& Path) override;
  int64 GetTimeStampTicks(const FString& Path) override;
  bool SetTimeStampTicks(const FString& Path, int64 Ticks) override;
  FFileStatData GetStatData(const FString& Path) override;
  FFileStatData GetLinkStatData(const FString& Path) override;  // counted as GetStatData
  bool Move(const FString& Dest, const FString& Src, bool bReplace, bool bEvenIfReadOnly) override;
  uint32 Copy(const FString& Dest, const FString& Src, bool bReplace, bool bEvenIfReadOnly) override;
  // An injected failure reads as a file system without atomic exchange.
  bool Exchange(const FString& PathA, const FString& PathB, bool& bOutUnsupported) override;
  bool Flush(const FString& Path) override;
  void FindFiles(TArray<FString>& Result, const FString& Directory, const FString& Filter) override;
  void FindFiles(TArray<FString>& Result, const FString& PathWildcard, bool bFiles, bool bDirectories) override;
  void FindFilesRecursive(TArray<FString>& Result, const FString& StartDirectory, const FString& Wildcard, bool bFiles,
                          bool bDirectories, bool bClearFileNames) override;
  bool IterateDirectory(const FString& Directory, const FDirectoryVisitor& Visitor) override;
  bool LoadFile(const FString& Path, TArray<uint8>& Out) override;
  bool SaveFile(const FString& Path, const uint8* Data, int64 Size, bool bAppend) override;

 private:
  // Counts the call and answers whether it is to fail.
  bool ShouldFail(EFileManagerOp Op, const FString& Path, const FString& SecondPath = FString());

  struct FOpFaults {
    TArray<int32> FailingCalls;
    TArray<FString> FailingSubstrings;
    bool bFailAll = false;
    int32 Calls = 0;
    int32 Injected = 0;
  };

  IFileManager& Inner;
  std::atomic<bool> bPretendFlushes{false};
  mutable std::mutex Lock;
  FOpFaults Faults[static_cast<int>(EFileManagerOp::Count)];
};
