#include "cli/Interruption.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "jet/page/TempFile.h"

namespace velunder::cli {
namespace {

sigset_t stoppingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void removeTemporariesWhenInterrupted() {
    const sigset_t set = stoppingSignals();
    // Blocked here, before any other thread exists, they stay blocked in every thread but the
    // one that waits for them.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
        return;
    }
    try {
        std::thread([set] {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) {
                return;
            }
            jet::removeOpenTempFiles();
            // Ends the process the way the signal would have, exit status included.
            ::signal(signal, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            ::raise(signal);
            ::_exit(128 + signal);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the signals act as they would have, temporaries stay.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

void restoreSignalsForChild() noexcept {
    const sigset_t set = stoppingSignals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace velunder::cli
