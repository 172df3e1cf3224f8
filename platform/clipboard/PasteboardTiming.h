#pragma once

#include <chrono>

namespace vanto::PasteboardTiming {

// How long capture waits on another program's copy. Everything here follows from how long one
// owner may take to answer, so the reader, the monitor and the history panel agree.

// One answer of a clipboard owner: its type list, one representation, or the next piece of one
// handed over in pieces. Owners answer in milliseconds; a representation that takes longer (a
// spreadsheet renders the HTML of a large range in seconds) is absent, and the copy is kept from
// the others.
inline constexpr std::chrono::milliseconds answerTimeout{1000};

// The type list takes two answers at most: TARGETS, then the password-manager hint.
inline constexpr int answersPerTypeList = 2;
// A representation handed over in pieces, and all representations of one copy together, get
// the time of this many answers: they share one time budget as they share one byte budget.
inline constexpr int answersPerContents = 10;

constexpr std::chrono::milliseconds typesFetchLimit(std::chrono::milliseconds answer = answerTimeout)
{
    return answersPerTypeList * answer;
}
constexpr std::chrono::milliseconds contentsFetchLimit(std::chrono::milliseconds answer = answerTimeout)
{
    return answersPerContents * answer;
}

// The monitor hears of a finished fetch through the event loop; it waits this much beyond the
// fetch's own limit before it gives the copy up by itself.
inline constexpr std::chrono::milliseconds reportMargin = answerTimeout;

// An owner that empties the clipboard and is gone within this long was quitting (GIMP does so):
// its copy is taken back as if it had left with it. One that stays longer cleared it on purpose.
inline constexpr std::chrono::milliseconds quitAfterClearLimit{2000};

// How often the monitor looks at a pasteboard that does not report its changes.
inline constexpr std::chrono::milliseconds pollInterval{300};

// Keys pressed at the panel's opening wait for a copy being taken in as long as an owner that
// answers in time needs: its type list, then its text and the text's two rich forms, one answer
// each (5 s). A slower copy is still taken in, but the keys act without it.
inline constexpr std::chrono::milliseconds keyWaitLimit = typesFetchLimit() + 3 * answerTimeout;

} // namespace vanto::PasteboardTiming
