#pragma once

class QObject;

namespace vanto {

// Preview inputs (the editors' text and canvas views) carry this identifier as their object
// name, so that the panel's keyboard handling leaves keys to them.
namespace PreviewFocus {

inline constexpr const char *inputIdentifier = "NimbraCore.PreviewInput";

// Whether the object, or one of its ancestors, is a preview input.
bool ownsInput(const QObject *responder);

} // namespace PreviewFocus
} // namespace vanto
