// Stands in for the application in the relaunch test: appends its process id and the time it
// started to the file named by VANTO_RELAUNCH_RECORD, then exits.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main()
{
    const char *record = std::getenv("VANTO_RELAUNCH_RECORD");
    if (!record)
        return 2;
    std::FILE *file = std::fopen(record, "a");
    if (!file)
        return 3;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::fprintf(file, "%ld %lld\n", long(::getpid()), static_cast<long long>(now));
    std::fclose(file);
    return 0;
}
