#pragma once
/// Quitting by a signal: SIGTERM and SIGINT become a quit request that the run loop polls, so the
/// application quits through its normal path and its save points run.
///
/// The handlers only record the signal. A second signal while a request is pending ends the
/// process at once with the default action, so a run that does not get to quit can still be
/// stopped with a second Ctrl-C.
///
/// SDL installs handlers of its own for the same signals when it starts; install these after it
/// (or tell SDL not to), whichever was installed last receives the signals.

namespace Engine {

/// Installs the SIGTERM and SIGINT handlers. Calling it again is harmless.
void InstallQuitSignalHandlers();

/// Puts back the handlers that were there before `InstallQuitSignalHandlers()`.
void RemoveQuitSignalHandlers();

/// Whether SIGTERM or SIGINT arrived since the handlers were installed or the request was cleared.
bool QuitSignalReceived();

/// The signal that asked to quit (SIGTERM or SIGINT), or 0 when none did.
int QuitSignalNumber();

/// Forgets a received request, so that a later signal is again a request and not the second one.
void ClearQuitSignal();

}  // namespace Engine
