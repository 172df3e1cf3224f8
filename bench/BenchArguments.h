#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace vanto::bench {

// Takes the benchmark's own option out of the command line before Google Benchmark reads the
// rest: the value of the last "--name=value", or "" for a bare "--name" when `prefix` has no '='.
inline std::optional<std::string> takeArgument(int &argc, char **argv, const char *prefix)
{
    const std::size_t length = std::strlen(prefix);
    const bool hasValue = length > 0 && prefix[length - 1] == '=';
    std::optional<std::string> value;
    for (int i = 1; i < argc; ++i) {
        const bool match = hasValue ? std::strncmp(argv[i], prefix, length) == 0 : std::strcmp(argv[i], prefix) == 0;
        if (!match)
            continue;
        value = std::string(argv[i] + (hasValue ? length : std::strlen(argv[i])));
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        --i;
    }
    return value;
}

} // namespace vanto::bench
