// The application-icon lookup that every painted history row makes for its source application,
// at the size a row draws it (12 points at a device ratio of 2):
//  - an entry whose icon is in no theme (a miss) and one whose icon is found, over a generated
//    theme of 15 size folders by 8 context folders, with 20 or 200 files in each (the second
//    is the size of a large desktop theme);
//  - the same miss over this machine's own data folders and its desktop theme;
//  - the first lookup of a fresh helper, which reads the theme folders.

#include "core/Views/Row/AppIconHelper.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace vanto {
namespace {

constexpr int drawnSize = 24;

void writeFile(const QString &path, const QByteArray &contents = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

void writeEntry(const QString &dataFolder, const QString &id, const QString &icon)
{
    writeFile(dataFolder + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/false\nIcon=%2\n")
                  .arg(id, icon)
                  .toUtf8());
}

// A data folder with a "hicolor" theme of `filesPerFolder` icons in each size and context folder,
// and two entries: one naming an icon of the theme, one naming an icon that is nowhere.
struct GeneratedTheme {
    explicit GeneratedTheme(int filesPerFolder)
    {
        const QString theme = data.filePath(QStringLiteral("icons/hicolor"));
        const QStringList sizes{"8x8",   "16x16", "22x22",   "24x24",   "32x32",   "36x36",   "48x48",   "64x64",
                                "72x72", "96x96", "128x128", "192x192", "256x256", "512x512", "scalable"};
        const QStringList contexts{"actions", "apps",   "categories", "devices",
                                   "emblems", "mimetypes", "places", "status"};
        for (const QString &size : sizes) {
            for (const QString &context : contexts) {
                const QString suffix = size == QLatin1String("scalable") ? QStringLiteral(".svg") : QStringLiteral(".png");
                for (int n = 0; n < filesPerFolder; ++n)
                    writeFile(QStringLiteral("%1/%2/%3/icon-%4%5").arg(theme, size, context).arg(n).arg(suffix));
            }
        }
        for (const int side : {24, 48}) {
            QImage square(side, side, QImage::Format_ARGB32);
            square.fill(Qt::blue);
            square.save(QStringLiteral("%1/%2x%2/apps/org.example.Themed.png").arg(theme).arg(side));
        }
        writeEntry(data.path(), QStringLiteral("org.example.Themed"), QStringLiteral("org.example.Themed"));
        writeEntry(data.path(), QStringLiteral("org.example.Missing"), QStringLiteral("no-such-icon"));
    }

    QTemporaryDir data;
};

void lookUpAsARowPaints(benchmark::State &state, AppIconHelper &helper, const QString &id)
{
    helper.icon(id, drawnSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(helper.icon(id, drawnSize));
}

void BM_RowIconMissing(benchmark::State &state)
{
    GeneratedTheme theme(int(state.range(0)));
    AppIconHelper helper({theme.data.path()});
    lookUpAsARowPaints(state, helper, QStringLiteral("org.example.Missing"));
}
BENCHMARK(BM_RowIconMissing)->Arg(20)->Arg(200)->ArgName("files_per_folder")->Unit(benchmark::kMicrosecond);

void BM_RowIconFound(benchmark::State &state)
{
    GeneratedTheme theme(int(state.range(0)));
    AppIconHelper helper({theme.data.path()});
    lookUpAsARowPaints(state, helper, QStringLiteral("org.example.Themed"));
}
BENCHMARK(BM_RowIconFound)->Arg(20)->Arg(200)->ArgName("files_per_folder")->Unit(benchmark::kMicrosecond);

// This machine's data folders under a data home of our own that holds the entry.
void BM_RowIconMissingSystemTheme(benchmark::State &state)
{
    QTemporaryDir home;
    writeEntry(home.path(), QStringLiteral("org.example.Missing"), QStringLiteral("no-such-icon"));
    QStringList folders{home.path()};
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    folders << dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    AppIconHelper helper(folders);
    lookUpAsARowPaints(state, helper, QStringLiteral("org.example.Missing"));
}
BENCHMARK(BM_RowIconMissingSystemTheme)->Unit(benchmark::kMicrosecond);

void BM_FirstLookupOfAFreshHelper(benchmark::State &state)
{
    GeneratedTheme theme(int(state.range(0)));
    for (auto _ : state) {
        AppIconHelper helper({theme.data.path()});
        benchmark::DoNotOptimize(helper.icon(QStringLiteral("org.example.Missing"), drawnSize));
    }
}
BENCHMARK(BM_FirstLookupOfAFreshHelper)->Arg(20)->Arg(200)->ArgName("files_per_folder")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vanto

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The theme a desktop would name, where this machine has it.
    if (QFileInfo::exists(QStringLiteral("/usr/share/icons/Adwaita")))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
