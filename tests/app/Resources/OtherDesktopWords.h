#pragma once

#include <QRegularExpression>
#include <QString>

namespace vanto::test {

// Words that name what this desktop does not have: the other desktop's file manager, preview,
// settings, authentication, password store, menu bar and its Command and Option key symbols.
inline QString otherDesktopWord(const QString &text)
{
    static const QRegularExpression words(QString::fromUtf8(
        "\\bFinder\\b|\\bQuick Look\\b|\\bmacOS\\b|\\bMac\\b|\\bSystem Settings\\b|\\bTouch ID\\b|Keychain"
        "|(?i:\\bmenu bar\\b)|\u2318|\u2325"));
    const QRegularExpressionMatch match = words.match(text);
    return match.hasMatch() ? match.captured() : QString();
}

} // namespace vanto::test
