#pragma once
// Text that came from a peer (player names, reasons, object names a server chose): what may be
// kept as a name, and how it is printed so that it can never steer a terminal or forge a line.

#include <cstddef>

#include "Core/CoreMinimal.h"

namespace QD::Net {
// Valid UTF-8 (shortest forms, no surrogates) holding no control character (C0, DEL, C1), no
// line or paragraph separator and no format character (bidi overrides and isolates,
// zero-width characters, soft hyphen, byte order mark, tags).
bool IsPlainText(std::string_view Text);
// Peer text fit for a log line or standard output: printable ASCII is kept; every other byte,
// '\' and '"' become "\xNN"; cut after MaxLength bytes shown, with "..." after the cut.
FString EscapePeerText(std::string_view Text, std::size_t MaxLength = 64);
}  // namespace QD::Net
