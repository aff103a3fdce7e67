#include "cli/Interruption.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "jet/api/Writing.h"

namespace velunder::cli {
namespace {

constexpr int kStoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signals that stop the process as it was started: one its starter set to be ignored (nohup,
// a background job of a script) stays ignored.
sigset_t stoppingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStoppingSignals) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
            sigaddset(&set, signal);
        }
    }
    return set;
}

}  // namespace

void removeTemporariesWhenInterrupted() {
    const sigset_t set = stoppingSignals();
    if (sigisemptyset(&set)) {
        return;
    }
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
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStoppingSignals) {
        sigaddset(&set, signal);
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace velunder::cli
