#include "Core/LogOutput.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FString FormatStampedLogLine(const FLogLine& Line, const FDateTime& Time, uint64 Frame) {
  FString Prefix = FString::Printf("[%s][frame %llu] %s: ", *Time.ToString("%Y.%m.%d-%H.%M.%S.%s"),
                                   static_cast<unsigned long long>(Frame), *Line.Category.ToString());
  if (Line.Verbosity != ELogVerbosity::Log) Prefix += FString(ELogVerbosity::ToString(Line.Verbosity)) + ": ";
  // A message of several lines is stamped on each, so that no line of the output goes unstamped.
  FString Out;
  std::string_view Rest = Line.Message;
  if (!Rest.empty() && Rest.back() == '\n') Rest.remove_suffix(1);
  do {
    const std::size_t End = Rest.find('\n');
    Out += Prefix;
    Out.append(Rest.substr(0, End));
    Out += '\n';
    Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
  } while (!Rest.empty());
  return Out;
}

namespace {
FString LogFilePath(const FString& Folder, const FString& Name, int32 Backup) {
  return Backup == 0 ? FString::Printf("%s/%s.log", *Folder, *Name)
                     : FString::Printf("%s/%s-%d.log", *Folder, *Name, Backup);
}

// Creates each missing folder of Path. The folders leading to it are the run's choice; the
// log folder itself must be a folder of its own, not a link.
bool MakeFolders(const FString& Path, FString& OutError) {
  for (std::size_t Slash = Path.find('/', 1);; Slash = Path.find('/', Slash + 1)) {
    const std::string Prefix = Path.substr(0, Slash);
    if (::mkdir(Prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      OutError = FString::Printf("cannot create the folder '%s': %s", Prefix.c_str(), std::strerror(errno));
      return false;
    }
    if (Slash == std::string::npos) break;
  }
  struct stat Info {};
  if (::lstat(Path.c_str(), &Info) != 0 || S_ISLNK(Info.st_mode) || !S_ISDIR(Info.st_mode)) {
    OutError = FString::Printf("the log folder '%s' is a link or no folder", *Path);
    return false;
  }
  return true;
}

// Moves the file at Name's current path to its first backup, shifting the older backups.
void ShiftBackups(const FString& Folder, const FString& Name) {
  ::unlink(LogFilePath(Folder, Name, FLogFileOutput::MaxBackups).c_str());
  for (int32 Backup = FLogFileOutput::MaxBackups - 1; Backup >= 0; --Backup) {
    ::rename(LogFilePath(Folder, Name, Backup).c_str(), LogFilePath(Folder, Name, Backup + 1).c_str());
  }
}

bool IsSameFile(int Fd, const FString& Path) {
  struct stat Open {}, OnDisk {};
  return ::fstat(Fd, &Open) == 0 && ::lstat(Path.c_str(), &OnDisk) == 0 && S_ISREG(OnDisk.st_mode) &&
         Open.st_dev == OnDisk.st_dev && Open.st_ino == OnDisk.st_ino;
}

constexpr int NotAPlainFile = -2;

// The file opened for appending and locked; -1 when it cannot be (another process holds it),
// NotAPlainFile when the name is a FIFO, a device, a link or a file with another name elsewhere
// (a hard link): the log is never written through such a name. Opening does not wait: a FIFO
// without a reader would block here for ever.
int OpenLocked(const FString& Path, int Flags) {
  const int Fd = ::open(Path.c_str(), Flags | O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (Fd < 0) return errno == ELOOP || errno == ENXIO || errno == EISDIR ? NotAPlainFile : -1;
  struct stat Info {};
  if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_nlink != 1) {
    ::close(Fd);
    return NotAPlainFile;
  }
  ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(Fd);
    return -1;
  }
  return Fd;
}

// The current file of Name, locked by this process and empty, with the earlier one moved to
// the backups; -1 when another process holds it or it cannot be made.
int TakeLogFile(const FString& Folder, const FString& Name) {
  const FString Current = LogFilePath(Folder, Name, 0);
  // A process that is rotating may move the file between the open and the lock: try again.
  for (int32 Attempt = 0; Attempt < 4; ++Attempt) {
    const int Fd = OpenLocked(Current, O_CREAT);
    if (Fd == NotAPlainFile) {
      // Only the name goes (what it names is left as it is); a fresh file takes its place.
      struct stat Info {};
      if (::lstat(Current.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode)) return -1;
      ::unlink(Current.c_str());
      continue;
    }
    if (Fd < 0) return -1;
    if (!IsSameFile(Fd, Current)) {
      ::close(Fd);
      continue;
    }
    struct stat Info {};
    if (::fstat(Fd, &Info) == 0 && Info.st_size == 0) return Fd;
    // Held by this process, the earlier run's file moves aside and a new one takes its place.
    ShiftBackups(Folder, Name);
    const int Fresh = OpenLocked(Current, O_CREAT | O_EXCL);
    ::close(Fd);
    if (Fresh >= 0) return Fresh;
  }
  return -1;
}
}  // namespace

std::unique_ptr<FLogFileOutput> FLogFileOutput::Open(const FString& Folder, const FString& BaseName,
                                                     FLogStampSource Stamps, FString* OutError, int64 MaxFileBytes) {
  FString Error;
  FString Dir = Folder;
  while (Dir.size() > 1 && Dir.EndsWith("/")) Dir.pop_back();
  if (BaseName.IsEmpty() || BaseName.find('/') != std::string::npos) {
    Error = "the log file name is not a file name";
  } else if (MakeFolders(Dir, Error)) {
    for (int32 Run = 1; Run <= MaxConcurrentRuns; ++Run) {
      const FString Name = Run == 1 ? BaseName : FString::Printf("%s_%d", *BaseName, Run);
      const int Fd = TakeLogFile(Dir, Name);
      if (Fd >= 0) {
        return std::unique_ptr<FLogFileOutput>(new FLogFileOutput(Dir, Name, Fd, std::move(Stamps), MaxFileBytes));
      }
    }
    Error = FString::Printf("no log file in '%s' could be opened (%d runs hold one, or the files are links)", *Dir,
                            MaxConcurrentRuns);
  }
  if (OutError) *OutError = Error;
  return nullptr;
}

FLogFileOutput::FLogFileOutput(FString InFolder, FString InName, int InFd, FLogStampSource InStamps,
                               int64 InMaxFileBytes)
    : Folder(std::move(InFolder)),
      Name(std::move(InName)),
      Path(LogFilePath(Folder, Name, 0)),
      Fd(InFd),
      MaxFileBytes(InMaxFileBytes > 0 ? InMaxFileBytes : DefaultMaxFileBytes),
      Stamps(std::move(InStamps)) {}

FLogFileOutput::~FLogFileOutput() {
  if (Fd >= 0) ::close(Fd);
}

void FLogFileOutput::WriteText(const FString& Text) {
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t Count = ::write(Fd, Text.data() + Done, Text.size() - Done);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) return;  // a full disk loses log lines, never the game
    Done += static_cast<std::size_t>(Count);
  }
  Written += static_cast<int64>(Done);
}

void FLogFileOutput::Serialize(const FLogLine& Line) {
  const FString Text = FormatStampedLogLine(Line, Stamps.GetTime(), Stamps.GetFrame());
  std::lock_guard Guard(Lock);
  if (Fd < 0) return;
  if (Written > 0 && Written + static_cast<int64>(Text.size()) > MaxFileBytes) {
    // The full file becomes the first backup while this process still holds it.
    ShiftBackups(Folder, Name);
    const int Fresh = OpenLocked(Path, O_CREAT | O_EXCL);
    if (Fresh >= 0) {
      ::close(Fd);
      Fd = Fresh;
      Written = 0;
    }
  }
  WriteText(Text);
}

FFilteredConsoleOutput::FFilteredConsoleOutput(FFilter InFilter, FLogStampSource InStamps, std::FILE* InStream)
    : Filter(std::move(InFilter)), Stamps(std::move(InStamps)), Stream(InStream ? InStream : stderr) {}

void FFilteredConsoleOutput::Serialize(const FLogLine& Line) {
  if (Filter && !Filter(Line)) return;
  const FString Text = FormatStampedLogLine(Line, Stamps.GetTime(), Stamps.GetFrame());
  std::fputs(Text.c_str(), Stream);
  std::fflush(Stream);
}
