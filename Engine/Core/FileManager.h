#pragma once
// File system access. Game code reaches the disk only through IFileManager::Get(), so that a
// test can put a fault-injecting manager in front of it. The platform manager never throws;
// failures are return values (false, -1, 0 ticks, COPY_Fail).

#include <functional>

#include "Core/Containers.h"
#include "Core/CoreTypes.h"
#include "Core/DateTime.h"
#include "Core/String.h"

// Times are UTC; FDateTime::MinValue() means "no time".
struct FFileStatData {
  FDateTime CreationTime;  // the status-change time on Linux, which keeps no birth time here
  FDateTime AccessTime;
  FDateTime ModificationTime;
  int64 FileSize = -1;  // -1 for directories
  bool bIsDirectory = false;
  bool bIsReadOnly = false;
  bool bIsSymbolicLink = false;  // only from GetLinkStatData, which does not follow links
  bool bIsRegularFile = false;
  uint64 DeviceId = 0;  // the file system holding the entry
  bool bIsValid = false;
  // Set only when the entry is known not to exist; an invalid result without it is an error.
  bool bIsMissing = false;
};

enum class EDirectoryEntryType : uint8 { File, Directory, Link, Other };

struct FDirectoryEntry {
  FString Path;  // StartDirectory as passed, normalised, then "/" and the relative path
  EDirectoryEntryType Type = EDirectoryEntryType::Other;
};

enum ECopyResult : uint32 { COPY_OK = 0, COPY_Fail = 1, COPY_Canceled = 2 };

// Receives full paths (the directory as passed, "/", the entry's name); returns false to stop.
using FDirectoryVisitor = std::function<bool(const char* FilenameOrDirectory, bool bIsDirectory)>;

class IFileManager {
 public:
  // The current manager: the platform one unless a test installed another.
  static IFileManager& Get();
  static IFileManager& GetPlatform();
  // Installs Manager (null restores the platform manager) and returns the previous one.
  static IFileManager* SetForTesting(IFileManager* Manager);

  virtual ~IFileManager() = default;

  // True when the directory exists afterwards. Without bTree the parent must exist.
  virtual bool MakeDirectory(const FString& Path, bool bTree = false) = 0;
  virtual bool DirectoryExists(const FString& Path) = 0;
  // A missing directory is success unless bRequireExists. Without bTree it must be empty.
  virtual bool DeleteDirectory(const FString& Path, bool bRequireExists = false, bool bTree = false) = 0;

  virtual bool FileExists(const FString& Path) = 0;  // regular files only
  // A missing file is success unless bRequireExists. A read-only file is kept (failure) unless
  // bEvenReadOnly. bQuiet suppresses the warning on failure.
  virtual bool Delete(const FString& Path, bool bRequireExists = false, bool bEvenReadOnly = false,
                      bool bQuiet = false) = 0;
  // Read-only: the owner may not write.
  virtual bool IsReadOnly(const FString& Path) = 0;
  virtual bool SetReadOnly(const FString& Path, bool bReadOnly) = 0;
  virtual int64 FileSize(const FString& Path) = 0;  // -1 when missing or a directory
  // Last modification in UTC FDateTime ticks; 0 (FDateTime::MinValue()) when missing.
  virtual int64 GetTimeStampTicks(const FString& Path) = 0;
  virtual bool SetTimeStampTicks(const FString& Path, int64 Ticks) = 0;
  FDateTime GetTimeStamp(const FString& Path) { return FDateTime(GetTimeStampTicks(Path)); }
  bool SetTimeStamp(const FString& Path, const FDateTime& Time) { return SetTimeStampTicks(Path, Time.GetTicks()); }
  virtual FFileStatData GetStatData(const FString& Path) = 0;
  // As GetStatData, but a link is described itself (bIsSymbolicLink), not what it points to.
  virtual FFileStatData GetLinkStatData(const FString& Path) = 0;

  // Renames a file or directory, creating Dest's parent folders. An existing Dest is never
  // replaced unless bReplace (then a read-only Dest only with bEvenIfReadOnly); without bReplace
  // the check and the rename are one atomic step where the file system allows it. Across file
  // systems it copies, then deletes Src. No retries.
  virtual bool Move(const FString& Dest, const FString& Src, bool bReplace = false, bool bEvenIfReadOnly = false) = 0;
  // Copies a file, creating Dest's parent folders.
  virtual uint32 Copy(const FString& Dest, const FString& Src, bool bReplace = true, bool bEvenIfReadOnly = false) = 0;
  // Swaps two existing entries in one atomic step. False when it could not; bOutUnsupported
  // then tells a file system without atomic exchange from any other failure.
  virtual bool Exchange(const FString& PathA, const FString& PathB, bool& bOutUnsupported) = 0;
  // Forces a file's or a folder's content (a folder: its entries) to the disk.
  virtual bool Flush(const FString& Path) = 0;

  // Appends the names (no path) of the files directly in Directory, sorted. Filter is empty, "*"
  // or "*.*" for all, a wildcard ("*.json", "Save_??.sav") or an extension ("json", ".json").
  // Names match ignoring ASCII case.
  virtual void FindFiles(TArray<FString>& Result, const FString& Directory, const FString& Filter) = 0;
  // Appends the names matching a path with a wildcard name ("Dir/*.json"), files and/or folders.
  virtual void FindFiles(TArray<FString>& Result, const FString& PathWildcard, bool bFiles, bool bDirectories) = 0;
  // Full paths (StartDirectory as passed, normalised, then "/" and the relative path) of every
  // entry below StartDirectory whose name matches Wildcard, sorted by byte order.
  virtual void FindFilesRecursive(TArray<FString>& Result, const FString& StartDirectory, const FString& Wildcard,
                                  bool bFiles, bool bDirectories, bool bClearFileNames = true) = 0;
  // Visits the files and folders directly in Directory, sorted; false when it does not exist, it
  // cannot be read (nothing is visited then) or the visitor stopped.
  virtual bool IterateDirectory(const FString& Directory, const FDirectoryVisitor& Visitor) = 0;
  // Every entry below StartDirectory, sorted by path, each inspected without following links: a
  // link or special file is listed as such and never entered. False, with OutError naming the
  // folder or entry, when a folder cannot be read or an entry cannot be inspected.
  bool ListDirectoryTree(const FString& StartDirectory, TArray<FDirectoryEntry>& Out, FString& OutError);

  // Whole-file byte access, used by FFileHelper. SaveFile creates the parent folders.
  virtual bool LoadFile(const FString& Path, TArray<uint8>& Out) = 0;
  virtual bool SaveFile(const FString& Path, const uint8* Data, int64 Size, bool bAppend = false) = 0;
};

// Installs a manager for a scope and restores the previous one.
class FScopedFileManagerOverride {
 public:
  explicit FScopedFileManagerOverride(IFileManager& Manager) : Previous(IFileManager::SetForTesting(&Manager)) {}
  ~FScopedFileManagerOverride() { IFileManager::SetForTesting(Previous); }
  FScopedFileManagerOverride(const FScopedFileManagerOverride&) = delete;
  FScopedFileManagerOverride& operator=(const FScopedFileManagerOverride&) = delete;

 private:
  IFileManager* Previous;
};

struct FFileHelper {
  enum class EEncodingOptions : uint8 {
    AutoDetect,          // ASCII when every character is below 128, else UTF-16 LE with a BOM
    ForceAnsi,           // characters outside ASCII become "?"
    ForceUnicode,        // UTF-16 LE with a BOM
    ForceUTF8,           // with a BOM
    ForceUTF8WithoutBOM,
  };

  static bool LoadFileToArray(TArray<uint8>& Result, const FString& Filename);
  // Accepts UTF-8 with or without a BOM and UTF-16 (LE or BE) with a BOM; the result is UTF-8.
  static bool LoadFileToString(FString& Result, const FString& Filename);
  // As LoadFileToString, for outside documents: only a regular file of at most MaxBytes is read.
  // False with OutError saying why ("the file '…' is larger than N bytes", "… is not a regular
  // file", "… does not exist", "… could not be read").
  static bool LoadFileToStringBounded(FString& Result, const FString& Filename, int64 MaxBytes, FString* OutError = nullptr);
  // The file's lines without their "\n" or "\r\n".
  static bool LoadFileToStringArray(TArray<FString>& Result, const FString& Filename);
  static bool SaveArrayToFile(const TArray<uint8>& Array, const FString& Filename);
  static bool SaveStringToFile(const FString& String, const FString& Filename,
                               EEncodingOptions Encoding = EEncodingOptions::ForceUTF8WithoutBOM);
};
