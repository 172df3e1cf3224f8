#include "core/RichText/OfflineHtmlNesting.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace vanto::OfflineHtmlNesting {

namespace {

// How far down the open elements an end tag looks for its start: an end tag that matches none
// of these is left to Qt, so that no end tag costs more than this.
constexpr int endTagReach = 256;

// A run of at least this many line-break tags goes to the import as one element.
constexpr qsizetype lineBreakRun = 64;

bool isNestingNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_' || c == u'.';
}

bool nameIsOneOf(QStringView name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [name](const char *candidate) {
        return name.compare(QLatin1StringView(candidate), Qt::CaseInsensitive) == 0;
    });
}

bool isVoidElement(QStringView name)
{
    return nameIsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta",
                              "param", "source", "track", "wbr"});
}

bool isRawTextElement(QStringView name)
{
    return nameIsOneOf(name, {"script", "style", "textarea", "title"});
}

// An element whose end tag may be left out ends where `next` starts.
bool endsBefore(QStringView open, QStringView next)
{
    if (nameIsOneOf(open, {"p"}))
        return nameIsOneOf(next, {"p", "div", "ul", "ol", "dl", "table", "h1", "h2", "h3", "h4", "h5", "h6",
                                  "blockquote", "pre", "section", "article", "header", "footer", "nav", "form",
                                  "address", "fieldset", "figure", "menu"});
    if (nameIsOneOf(open, {"li"}))
        return nameIsOneOf(next, {"li"});
    if (nameIsOneOf(open, {"dt", "dd"}))
        return nameIsOneOf(next, {"dt", "dd"});
    if (nameIsOneOf(open, {"td", "th"}))
        return nameIsOneOf(next, {"td", "th", "tr"});
    if (nameIsOneOf(open, {"tr"}))
        return nameIsOneOf(next, {"tr"});
    if (nameIsOneOf(open, {"option"}))
        return nameIsOneOf(next, {"option"});
    return false;
}

// Open elements; a run of dropped elements of one name is one entry.
struct OpenElements {
    struct Entry {
        QStringView name;
        bool kept = true;
        qsizetype count = 1;
    };

    QList<Entry> entries;
    qsizetype depth = 0;

    void push(QStringView name, bool kept)
    {
        ++depth;
        if (!kept && !entries.isEmpty() && !entries.last().kept
            && entries.last().name.compare(name, Qt::CaseInsensitive) == 0) {
            ++entries.last().count;
            return;
        }
        entries.append({name, kept, 1});
    }

    void popOne()
    {
        if (entries.isEmpty())
            return;
        --depth;
        if (--entries.last().count == 0)
            entries.removeLast();
    }

    // Closes the nearest open element of that name and every element opened inside it; tells
    // whether it was kept, or none when no open element near the top has that name.
    std::optional<bool> close(QStringView name)
    {
        const qsizetype lowest = std::max<qsizetype>(0, entries.size() - endTagReach);
        for (qsizetype i = entries.size() - 1; i >= lowest; --i) {
            if (entries.at(i).name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const bool kept = entries.at(i).kept;
            while (entries.size() - 1 > i) {
                depth -= entries.last().count;
                entries.removeLast();
            }
            popOne();
            return kept;
        }
        return std::nullopt;
    }
};

// The end of a line-break tag without attributes (<br>, <br/>, <br />) starting at `at`, or -1.
qsizetype lineBreakTagEnd(QStringView html, qsizetype at)
{
    if (at + 4 > html.size() || html.at(at) != u'<' || html.at(at + 1).toLower() != u'b' || html.at(at + 2).toLower() != u'r')
        return -1;
    for (qsizetype i = at + 3; i < std::min(html.size(), at + 8); ++i) {
        if (html.at(i) == u'>')
            return i + 1;
        if (html.at(i) != u' ' && html.at(i) != u'/')
            return -1;
    }
    return -1;
}

} // namespace

QString flattened(const QString &html, int depth)
{
    const QStringView view(html);
    OpenElements open;
    QString result;
    bool changed = false;
    qsizetype copiedTo = 0;
    const auto replaceTags = [&](qsizetype start, qsizetype end, QStringView replacement) {
        if (!changed) {
            result.reserve(html.size());
            changed = true;
        }
        result.append(view.sliced(copiedTo, start - copiedTo));
        result.append(replacement);
        copiedTo = end;
    };
    const auto dropTag = [&](qsizetype start, qsizetype end) { replaceTags(start, end, {}); };

    // Past the last ">" no tag closes.
    const qsizetype lastClose = html.lastIndexOf(u'>');
    // The first ">" after the "<" looked at last: the first after any "<" before it as well, so
    // that a flood of "<" is not searched to the same ">" from each of them.
    qsizetype knownClose = -1;
    // Where the last empty element seen ended, and its name: one just like it right after shows
    // nothing more.
    qsizetype emptyPairEnd = -1;
    QStringView emptyPairName;
    qsizetype position = html.indexOf(u'<');
    while (position >= 0 && position < lastClose) {
        if (view.sliced(position).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(QLatin1StringView("-->"), position + 4);
            if (end < 0)
                break;
            position = html.indexOf(u'<', end + 3);
            continue;
        }
        if (knownClose <= position)
            knownClose = html.indexOf(u'>', position + 1);
        const qsizetype close = knownClose;
        const qsizetype next = close + 1;
        const bool isEndTag = view.at(position + 1) == u'/';
        const qsizetype nameStart = position + (isEndTag ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < close && isNestingNameCharacter(view.at(nameEnd)))
            ++nameEnd;
        // A declaration, a processing instruction or a stray "<": nothing opens or closes.
        if (nameEnd == nameStart || !view.at(nameStart).isLetter()) {
            position = html.indexOf(u'<', position + 1);
            continue;
        }
        const QStringView name = view.sliced(nameStart, nameEnd - nameStart);
        if (isEndTag) {
            const std::optional<bool> kept = open.close(name);
            if (kept && !*kept)
                dropTag(position, next);
            position = html.indexOf(u'<', next);
            continue;
        }
        if (isVoidElement(name) || view.at(close - 1) == u'/') {
            qsizetype runEnd = next;
            qsizetype breaks = 0;
            if (lineBreakTagEnd(view, position) == next) {
                for (qsizetype end = next; end >= 0; end = lineBreakTagEnd(view, runEnd)) {
                    runEnd = end;
                    ++breaks;
                }
            }
            if (breaks >= lineBreakRun) {
                // Line separators where white space is kept read as the line breaks they stand
                // for, in one element.
                replaceTags(position, runEnd,
                            QString(QLatin1StringView("<span style=\"white-space:pre-wrap\">"))
                                + QString(breaks, QChar::LineSeparator) + QLatin1StringView("</span>"));
            }
            position = html.indexOf(u'<', runEnd);
            continue;
        }
        if (!open.entries.isEmpty() && endsBefore(open.entries.last().name, name))
            open.popOne();
        const bool keep = open.depth < depth;
        if (keep && close == nameEnd && nameIsOneOf(name, {"p", "div"})) {
            // An empty one without attributes ends where its end tag follows at once.
            const QString endTag = QLatin1StringView("</") + name.toString() + u'>';
            if (view.sliced(next).startsWith(endTag, Qt::CaseInsensitive)) {
                const qsizetype pairEnd = next + endTag.size();
                if (position == emptyPairEnd && name.compare(emptyPairName, Qt::CaseInsensitive) == 0)
                    dropTag(position, pairEnd);
                emptyPairEnd = pairEnd;
                emptyPairName = name;
                position = html.indexOf(u'<', pairEnd);
                continue;
            }
        }
        if (!keep)
            dropTag(position, next);
        open.push(name, keep);
        position = html.indexOf(u'<', next);
        if (isRawTextElement(name)) {
            // Its text holds no tags: the next tag is its end tag.
            const QString endTag = QLatin1StringView("</") + name.toString();
            position = html.indexOf(endTag, next, Qt::CaseInsensitive);
        }
    }
    if (!changed)
        return html;
    result.append(view.sliced(copiedTo));
    return result;
}

} // namespace vanto::OfflineHtmlNesting
