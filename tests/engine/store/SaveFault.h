#pragma once
/// A save that fails for real: files may not grow beyond 64 KiB while it runs, so the commit of a
/// large change cannot write its log. The limit and the signal it raises are restored after.

#include <sys/resource.h>

#include <csignal>

#include "engine/store/PreferenceStore.h"

namespace Engine::Testing {

inline PreferenceSave SaveWithFilesCapped(PreferenceStore& store) {
    rlimit original{};
    if (getrlimit(RLIMIT_FSIZE, &original) != 0) return {{}, {}, "getrlimit failed"};
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    PreferenceSave save = store.Save();
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);
    return save;
}

}  // namespace Engine::Testing
