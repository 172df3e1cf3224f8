#pragma once

#include <QHash>
#include <QString>

namespace vanto {

class LocalizationManager;

// Label providers of the two editors: a short label key is looked up under "editor." (image
// editor) or "text_editor." (text editor) and falls back to a built-in English table, so the
// editors read complete without any entries.
namespace ImageEditorLocalization {
const QHash<QString, QString> &english();
QString text(const QString &key);
QString text(const QString &key, const LocalizationManager &manager);
} // namespace ImageEditorLocalization

namespace TextEditorLocalization {
const QHash<QString, QString> &english();
// Besides its table it answers "language_" followed by a language identifier with the
// language's display name.
QString text(const QString &key);
QString text(const QString &key, const LocalizationManager &manager);
} // namespace TextEditorLocalization

} // namespace vanto
