// The long-text surface of the code editor on 1 MB of 61-character lines, on one line of 20 MB and
// (memory only) on 130,000 characters in lines of 4000:
//  - what showing the text costs in memory beyond the text itself: the mirror's indexes and the
//    surface (its rows and the layouts of the rows in view), as the resident peak above the text,
//    beside the text's own size (target: the whole showing at most three times the text);
//  - one paint of the viewport at a place not painted before (every row in view laid out anew),
//    also over 200 KB of those lines coloured as C, and one paint of rows already laid out;
//  - one typed character: the mirror's edit, the rows rebuilt and the caret put after it.
// Run a release build.

#include "bench/ProcessMemory.h"
#include "core/TextEditor/CodeColourMap.h"
#include "core/TextEditor/CodeTextMirror.h"
#include "core/TextEditor/CodeTextSurface.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>

#include <memory>

namespace vanto {
namespace {

QString lines1MB()
{
    // 60 characters and a line break.
    const QString line = QStringLiteral("int value = compute(first, second) + offset; // keep it short\n").left(60)
        + QChar(u'\n');
    QString text;
    text.reserve(1'000'000 + line.size());
    while (text.size() < 1'000'000)
        text += line;
    return text;
}

QString oneLine20MB()
{
    QString text;
    text.reserve(20'000'000 + 16);
    for (int i = 0; text.size() < 20'000'000; ++i)
        text += QStringLiteral("word%1 ").arg(i % 1000);
    text.truncate(20'000'000);
    return text;
}

// Just past the length from which the editor shows a text on the surface, in rows as long as
// rows get: the layouts of a screenful weigh most against the text here.
QString longLines130K()
{
    QString text;
    while (text.size() < 130'000)
        text += QString(3999, QChar(u'x')) + QChar(u'\n');
    return text;
}

const QString &textFor(int which)
{
    static const QString lines = lines1MB();
    static const QString line = oneLine20MB();
    static const QString longLines = longLines130K();
    return which == 0 ? lines : which == 1 ? line : longLines;
}

// Paints the viewport as the window would, into an image of its size.
void paint(CodeTextSurface &surface)
{
    static QImage image;
    if (image.size() != surface.viewport()->size())
        image = QImage(surface.viewport()->size(), QImage::Format_RGB32);
    surface.viewport()->render(&image);
}

void BM_ShowingMemory(benchmark::State &state)
{
    const QString &text = textFor(int(state.range(0)));
    {
        // Fonts, glyph caches and the image painted into, which any text would need first.
        CodeTextMirror mirror;
        mirror.reset(QStringLiteral("warm up\n"));
        CodeTextSurface surface;
        surface.resize(800, 600);
        surface.setMirror(&mirror);
        paint(surface);
    }
    for (auto _ : state) {
        const qint64 before = bench::startPeak();
        {
            CodeTextMirror mirror;
            mirror.reset(text);
            state.counters["mirror_peak_MB"] = double(bench::statusBytes("VmHWM:") - before) / (1 << 20);
            CodeTextSurface surface;
            surface.resize(800, 600);
            surface.setMirror(&mirror);
            paint(surface);
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(&surface, &end);
            paint(surface);
            surface.verticalScrollBar()->setValue(surface.verticalScrollBar()->maximum() / 2);
            paint(surface);
            state.counters["peak_MB_above_text"] = double(bench::statusBytes("VmHWM:") - before) / (1 << 20);
        }
        state.counters["text_MB"] = double(text.size() * 2) / (1 << 20);
        state.counters["peak_per_text"] = state.counters["peak_MB_above_text"] / state.counters["text_MB"];
    }
}
BENCHMARK(BM_ShowingMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

struct Shown {
    explicit Shown(const QString &text)
    {
        mirror.reset(text);
        surface.resize(800, 600);
        surface.setMirror(&mirror);
        paint(surface);
    }
    CodeTextMirror mirror;
    CodeTextSurface surface;
};

void paintNewRows(benchmark::State &state, Shown &shown)
{
    QScrollBar *bar = shown.surface.verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    int at = 0;
    for (auto _ : state) {
        // A screen further on each time, wrapping round at the end: no row in view is laid out yet.
        at += 4 * page;
        if (at > bar->maximum())
            at = (at - bar->maximum()) % (3 * page);
        bar->setValue(at);
        paint(shown.surface);
    }
}

void BM_PaintNewRows(benchmark::State &state)
{
    Shown shown(textFor(int(state.range(0))));
    paintNewRows(state, shown);
}
BENCHMARK(BM_PaintNewRows)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// Within the highlighter's byte limit, a keyword, a number and a comment on every line.
void BM_PaintNewColouredRows(benchmark::State &state)
{
    const QString text = textFor(0).left(200'000);
    Shown shown(text);
    shown.surface.setColours(CodeColourMap::build(text, u"c", 250'000), false);
    paintNewRows(state, shown);
}
BENCHMARK(BM_PaintNewColouredRows)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_PaintLaidOutRows(benchmark::State &state)
{
    Shown shown(textFor(int(state.range(0))));
    for (auto _ : state)
        paint(shown.surface);
}
BENCHMARK(BM_PaintLaidOutRows)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// One typed character in the middle: the mirror's edit and the surface's rebuilt rows, as the
// owner does for each key.
void BM_TypeOneCharacter(benchmark::State &state)
{
    Shown shown(textFor(int(state.range(0))));
    const qsizetype at = shown.mirror.text().size() / 2;
    for (auto _ : state) {
        shown.mirror.replace(at, 0, QStringLiteral("x"));
        shown.surface.textChanged(at);
        shown.surface.setSelection(at + 1, at + 1);
    }
}
BENCHMARK(BM_TypeOneCharacter)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vanto
