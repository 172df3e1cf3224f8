#pragma once

#include <QThreadPool>

namespace vanto {

// The program's own threads for its jobs that may run long: colouring a long text, decoding an
// image, giving freed memory back, a queue's work while it has no thread of its own. Qt's shared
// pool stays Qt's: the GUI thread waits on it for pieces of its own painting and image scaling,
// and a long job of ours there would hold the GUI thread for as long as it runs.
class LongJobPool {
public:
    // Its threads (as many as Qt's shared pool keeps) are started and kept from the first call:
    // make that call at launch, while the system still gives threads. Never destroyed: a job may
    // still run while the program ends.
    static QThreadPool &shared();
};

} // namespace vanto
