/*
 * Turns the outcome of a file export into a localized message, chosen by its kind, with the file
 * counts filled in where the message has them.
 */
#include "app/Models/FileExportResult.h"

#include "app/Models/LocalizationManager.h"

namespace vanto {

QString FileExportResult::message() const
{
    switch (m_kind) {
    case Kind::complete:
        return L10nFormat(QStringLiteral("files.copied_count"), QStringLiteral("Copied %d files"), m_copied);
    case Kind::partial:
        // The arguments follow the order of the placeholders: 2 copied of 5 gives "Copied 2 of 5
        // files".
        return L10nFormat(QStringLiteral("files.copied_partial"), QStringLiteral("Copied %d of %d files"), m_copied,
                          m_total);
    case Kind::unavailable:
        return L10n(QStringLiteral("files.none_available"),
                    QStringLiteral("These files are missing or cannot be accessed. The clipboard was kept unchanged."));
    case Kind::invalidReferences:
        return L10n(QStringLiteral("files.invalid_references"),
                    QStringLiteral("The saved file references cannot be read. The clipboard was kept unchanged."));
    case Kind::writeFailed:
        return L10n(QStringLiteral("files.write_failed"),
                    QStringLiteral("The files could not be copied to the clipboard. Try again."));
    }
    // Reached only if the kind holds a value outside the enumerators.
    return {};
}

} // namespace vanto
