#pragma once
// Folders of the saved folder (logs, saves, settings, profiles) are made and entered only as
// real folders: a link among them could send the game's writes anywhere the user can write.

#include "Core/String.h"

namespace QD {
// Makes Path and its missing parents. Each part of Path below Root (and Path itself) must be a
// folder, not a link to one; false, with OutError naming the first part that is not, when one
// is a link or no folder. A Path outside Root has only its own last part checked.
bool MakeFolderWithoutLinks(const FString& Root, const FString& Path, FString* OutError = nullptr);
}  // namespace QD
