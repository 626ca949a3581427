/*
 * Creates a folder path part by part, in two stages of different strictness. The part the user
 * chose is made with plain mkdir, which accepts an existing link; what lies below the root goes
 * through MakeOne, which refuses links. The first failure ends the walk, and folders made before
 * it stay.
 */
#include "Core/SavedFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace QD {
namespace {
// A lone "/" is kept, so the file system's root does not turn into an empty path.
FString WithoutTrailingSlashes(FString Path) {
  while (Path.size() > 1 && Path.EndsWith("/")) Path.pop_back();
  return Path;
}

// Makes the folder when it is missing; false when it is a link, no folder or cannot be made.
bool MakeOne(const FString& Path, FString* OutError) {
  struct stat Info {};
  // lstat describes the link itself, where stat would follow it and report the folder behind it.
  if (::lstat(Path.c_str(), &Info) != 0) {
    // EEXIST means the path appeared after the first lstat; the second one then fetches what is
    // really there for the check below.
    if (errno != ENOENT || (::mkdir(Path.c_str(), 0755) != 0 && errno != EEXIST) || ::lstat(Path.c_str(), &Info) != 0) {
      if (OutError) *OutError = FString::Printf("cannot create the folder '%s': %s", *Path, std::strerror(errno));
      return false;
    }
  }
  if (S_ISLNK(Info.st_mode) || !S_ISDIR(Info.st_mode)) {
    if (OutError) *OutError = FString::Printf("'%s' is a link or no folder", *Path);
    return false;
  }
  return true;
}
}  // namespace

bool MakeFolderWithoutLinks(const FString& Root, const FString& Path, FString* OutError) {
  const FString Base = WithoutTrailingSlashes(Root);
  const FString Target = WithoutTrailingSlashes(Path);
  if (Target.IsEmpty()) {
    if (OutError) *OutError = "no folder is named";
    return false;
  }
  // The slash test keeps siblings out: "/a/bc" begins with the text of root "/a/b" but is not
  // below it.
  const bool bBelowRoot = !Base.IsEmpty() && Target.size() > Base.size() && Target.StartsWith(Base) && Target[Base.size()] == '/';
  // The root, or outside it the parents, are where the user chose: made as asked.
  const size_t Slash = Target.rfind('/');
  const FString UsersPart = bBelowRoot ? Base : (Slash != FString::npos && Slash > 0 ? Target.Left(static_cast<int32>(Slash)) : FString());
  // Starting at 1 skips a leading slash: "/a/b" gives "/a", then "/a/b".
  for (size_t Next = 1; Next <= UsersPart.size(); ++Next) {
    if (Next < UsersPart.size() && UsersPart[Next] != '/') continue;
    const FString Prefix = UsersPart.Left(static_cast<int32>(Next));
    if (::mkdir(Prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      if (OutError) *OutError = FString::Printf("cannot create the folder '%s': %s", *Prefix, std::strerror(errno));
      return false;
    }
  }
  if (!bBelowRoot) return MakeOne(Target, OutError);
  for (size_t Next = Base.size() + 1; Next <= Target.size(); ++Next) {
    if (Next < Target.size() && Target[Next] != '/') continue;
    if (!MakeOne(Target.Left(static_cast<int32>(Next)), OutError)) return false;
  }
  return true;
}
}  // namespace QD
