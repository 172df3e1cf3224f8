#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <variant>

namespace vanto {

// Looks user-visible texts up by key in the English table and falls back to the
// default written at the point of use. The application is English only.
class LocalizationManager {
public:
    // One formatting argument: integers, floating-point numbers and texts.
    class Argument {
    public:
        template <typename T>
            requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool>)
        Argument(T value)
            : m_value(static_cast<qlonglong>(value))
        {
        }
        template <typename T>
            requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
        Argument(T value)
            : m_value(static_cast<qulonglong>(value))
        {
        }
        Argument(double value)
            : m_value(value)
        {
        }
        Argument(const QString &value)
            : m_value(value)
        {
        }
        Argument(const char *value)
            : m_value(QString::fromUtf8(value))
        {
        }

        const std::variant<qlonglong, qulonglong, double, QString> &value() const { return m_value; }

    private:
        std::variant<qlonglong, qulonglong, double, QString> m_value;
    };

    static LocalizationManager &shared();

    // Reads the table from a JSON object of key/text pairs; a missing or malformed
    // table leaves every text at its default.
    explicit LocalizationManager(const QString &tablePath);
    explicit LocalizationManager(QHash<QString, QString> table);

    QString effectiveLanguageCode() const { return QStringLiteral("en"); }

    // The table's text for `key`; the default when the key is missing or its text is
    // the key itself; the key when there is no default either.
    QString localized(const QString &key, const std::optional<QString> &defaultText) const;

    // printf-style formatting ("%d", "%@", "%.1f", "%1$@", "%%") with en_US conventions.
    static QString format(const QString &templ, const QList<Argument> &arguments);

private:
    QHash<QString, QString> m_table;
};

QString L10n(const QString &key, const std::optional<QString> &defaultText = std::nullopt);

template <typename... Args>
QString L10nFormat(const QString &key, const std::optional<QString> &defaultText, const Args &...args)
{
    return LocalizationManager::format(LocalizationManager::shared().localized(key, defaultText),
                                       QList<LocalizationManager::Argument>{LocalizationManager::Argument(args)...});
}

} // namespace vanto
