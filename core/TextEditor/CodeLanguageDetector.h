#pragma once

#include <QString>

namespace vanto {

// Guesses the language of a text from its beginning by 31 ordered rules; the first rule that
// matches anywhere in the sample names the language, and "plain-text" when none does.
// Callable from any thread; the rules are compiled once and shared.
namespace CodeLanguageDetector {

// The sample is the text's first `sampleByteLimit` UTF-8 bytes (none for 0 or less), a
// character cut at the limit becoming one replacement character.
QString detect(const QString &text, qint64 sampleByteLimit);

// The prefix of `text` that encodes to at most `byteLimit` UTF-8 bytes, plus U+FFFD when a
// character is cut by the limit; what detect() reads.
QString sample(const QString &text, qint64 byteLimit);

// The two rules that the engine would run in quadratic time on some samples ("sql" and
// "xml"), as linear matchers that give their patterns' results; exposed for their tests.
bool matchesSqlRule(const QString &sample);
bool matchesXmlRule(const QString &sample);

} // namespace CodeLanguageDetector
} // namespace vanto
