/*
 * Holds a folder for one process through flock on a file inside it: Acquire opens the file, locks
 * it and writes the process id, and the open descriptor then carries the lock until the destructor
 * closes it.
 */
#include "SavedFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Core/FileManager.h"
#include "Core/Paths.h"

FSavedFolderLock::~FSavedFolderLock() {
  if (Descriptor >= 0) close(Descriptor);
}

bool FSavedFolderLock::Acquire(const FString& SavedFolder, FString& OutError) {
  if (!IFileManager::Get().MakeDirectory(SavedFolder, true)) {
    OutError = FString::Printf("Could not create the saved folder %s.", *SavedFolder);
    return false;
  }
  const FString Path = FPaths::Combine(SavedFolder, FileName);
  // No link is followed out of the saved folder.
  const int File = open(*Path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (File < 0) {
    OutError = FString::Printf("Could not open %s: %s.", *Path, std::strerror(errno));
    return false;
  }
  // LOCK_NB makes a second host fail at once instead of waiting for the first to exit.
  if (flock(File, LOCK_EX | LOCK_NB) != 0) {
    // Opening did not truncate the file, so the holder's id is still readable; the spare last byte
    // stays zero and ends the text for strtol.
    char Text[32] = {};
    const ssize_t Read = pread(File, Text, sizeof(Text) - 1, 0);
    close(File);
    const long Holder = Read > 0 ? std::strtol(Text, nullptr, 10) : 0;
    OutError = FString::Printf(
        "Another host%s is running on the saved folder %s; stop it first, or give this host another --saved-dir.",
        Holder > 0 ? *FString::Printf(" (process %ld)", Holder) : "", *SavedFolder);
    return false;
  }
  const FString Pid = FString::Printf("%d\n", static_cast<int>(getpid()));
  if (ftruncate(File, 0) != 0 || pwrite(File, Pid.data(), Pid.size(), 0) != static_cast<ssize_t>(Pid.size())) {
    // The lock holds without the id; only the message of a second host would lack it.
  }
  // Stored only on success, so the destructor has nothing to close after a failed Acquire.
  Descriptor = File;
  return true;
}
