#include "app/Views/ListSymbols.h"
#include "app/Views/PanelSymbols.h"
#include "app/Views/Settings/GeneralSymbols.h"
#include "app/Views/Settings/SettingsWidgets.h"
#include "core/Preview/PreviewSymbols.h"
#include "core/Views/ClipboardGuidanceStyle.h"
#include "core/Views/SymbolImage.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

using namespace vanto;

namespace {

// Every name the program's sources write as SymbolName("..."), collected at build time.
constexpr SymbolName namesInSources[] = {
#include "SymbolNamesInSources.inc"
};

void loadEveryDrawing()
{
    ensureListSymbols();
    ensurePanelSymbols();
    ensureSettingsSymbols();
    ensureGeneralSymbols();
    PreviewSymbols::load();
    ClipboardGuidanceStyle::loadSymbols();
}

int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) >= 128 ? 1 : 0;
    return count;
}

// The characters above ASCII that a source writes in its string and character literals, from
// universal character names and from UTF-8 alike; comments are skipped.
std::set<char32_t> literalCharacters(const QString &source)
{
    std::set<char32_t> found;
    const QList<uint> text = source.toUcs4();
    const qsizetype n = text.size();
    const auto hex = [&](qsizetype from, int digits) -> std::optional<char32_t> {
        if (from + digits > n)
            return std::nullopt;
        bool ok = false;
        const uint value = QString::fromUcs4(reinterpret_cast<const char32_t *>(text.constData() + from), digits)
                               .toUInt(&ok, 16);
        return ok ? std::optional<char32_t>(value) : std::nullopt;
    };
    qsizetype i = 0;
    while (i < n) {
        const uint c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/'))
                ++i;
            i += 2;
            continue;
        }
        if (c == '\'') {
            // A digit separator (1'000) follows a number, never a prefix letter.
            qsizetype start = i;
            while (start > 0 && (QChar::isLetterOrNumber(char32_t(text[start - 1])) || text[start - 1] == '_'))
                --start;
            if (start < i && QChar::isDigit(char32_t(text[start]))) {
                ++i;
                continue;
            }
        }
        if (c == '"' && i > 0 && text[i - 1] == 'R') {
            // A raw literal: R"delimiter( ... )delimiter".
            qsizetype paren = i + 1;
            while (paren < n && text[paren] != '(')
                ++paren;
            QList<uint> close{')'};
            close.append(text.mid(i + 1, paren - i - 1));
            close.append('"');
            i = paren + 1;
            while (i < n && text.mid(i, close.size()) != close) {
                if (text[i] > 127)
                    found.insert(text[i]);
                ++i;
            }
            i += close.size();
            continue;
        }
        if (c == '"' || c == '\'') {
            const uint quote = c;
            ++i;
            while (i < n && text[i] != quote && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n) {
                    const uint kind = text[i + 1];
                    const int digits = kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
                    if (const auto value = digits ? hex(i + 2, digits) : std::nullopt; value && *value > 127)
                        found.insert(*value);
                    i += 2 + digits;
                    continue;
                }
                if (text[i] > 127)
                    found.insert(text[i]);
                ++i;
            }
            ++i;
            continue;
        }
        ++i;
    }
    found.erase(0);
    return found;
}

void addJsonCharacters(const QJsonValue &value, std::set<char32_t> &found)
{
    if (value.isString()) {
        for (const uint c : value.toString().toUcs4())
            if (c > 127)
                found.insert(c);
    } else if (value.isObject()) {
        for (const QJsonValue &child : value.toObject())
            addJsonCharacters(child, found);
    } else if (value.isArray()) {
        for (const QJsonValue &child : value.toArray())
            addJsonCharacters(child, found);
    }
}

// Every character above ASCII the program's sources and its strings table write, with the files
// that write it.
QMap<char32_t, QStringList> charactersTheProgramWrites()
{
    QMap<char32_t, QStringList> written;
    const QString root = qEnvironmentVariable("VANTO_SOURCE_DIR");
    for (const QString &layer : {QStringLiteral("app"), QStringLiteral("core"), QStringLiteral("platform"),
                                 QStringLiteral("base")}) {
        QDirIterator files(root + QLatin1Char('/') + layer, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const char32_t c : literalCharacters(QString::fromUtf8(file.readAll())))
                written[c] << file.fileName().mid(root.size() + 1);
        }
    }
    QFile table(root + QStringLiteral("/app/Resources/en.json"));
    if (table.open(QIODevice::ReadOnly)) {
        std::set<char32_t> found;
        addJsonCharacters(QJsonDocument::fromJson(table.readAll()).object(), found);
        for (const char32_t c : found)
            written[c] << QStringLiteral("app/Resources/en.json");
    }
    return written;
}

} // namespace

// Each symbol the program names is one of our drawings, paints something, and is drawn in one
// colour: the tint replaces every painted pixel, so a second colour inside a drawing (a white
// cross on a filled circle) would vanish into a blob.
TEST(SymbolDrawingsTest, EveryNameInTheSourcesIsDrawnInOneColour)
{
    loadEveryDrawing();
    ASSERT_GE(std::size(namesInSources), 60u) << "the scan of the sources found too few names";
    constexpr int side = 24;
    for (const SymbolName name : namesInSources) {
        const std::string label(name.view());
        SCOPED_TRACE(label);
        if (!SymbolImage::exists(name)) {
            ADD_FAILURE() << "no drawing";
            continue;
        }
        const QImage tinted = SymbolImage::pixmap(name, side, Qt::black).toImage();
        ASSERT_FALSE(tinted.isNull());
        EXPECT_GE(paintedPixels(tinted), side) << "a drawing with (almost) nothing painted";

        QImage raw(side, side, QImage::Format_ARGB32);
        raw.fill(Qt::transparent);
        QPainter painter(&raw);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(":/symbols/%1.svg").arg(name.toString())).render(&painter, QRectF(0, 0, side, side));
        painter.end();
        int otherColour = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb pixel = raw.pixel(x, y);
                if (qAlpha(pixel) >= 64 && std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 64)
                    ++otherColour;
            }
        }
        EXPECT_EQ(otherColour, 0) << "pixels painted in a colour other than black";
    }
}

// A label shows its characters in the fonts every Debian desktop has (DejaVu Sans, with DejaVu
// Sans Mono behind it); a character neither holds comes out as an empty box, so a mark that
// needs another font is drawn as a symbol instead. Every literal counts: a text reaches a label
// from wherever it is written.
TEST(SymbolDrawingsTest, EveryCharacterTheProgramWritesIsInTheDesktopsFonts)
{
    QList<QRawFont> fonts;
    for (const QString &family : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono")}) {
        const QRawFont font = QRawFont::fromFont(QFont(family));
        ASSERT_EQ(font.familyName(), family);
        fonts << font;
    }
    const QMap<char32_t, QStringList> written = charactersTheProgramWrites();
    // The arrows, the ellipsis and the middle dot of the labels at least.
    ASSERT_GE(written.size(), 30) << "the scan of the sources found too few characters";
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const char32_t c = it.key();
        const bool held = std::any_of(fonts.cbegin(), fonts.cend(), [c](const QRawFont &font) {
            return font.supportsCharacter(uint(c));
        });
        EXPECT_TRUE(held) << "U+" << std::hex << std::uppercase << std::uint32_t(c) << " in "
                          << it.value().join(QStringLiteral(", ")).toStdString();
    }
}
