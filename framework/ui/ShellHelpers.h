// The window-side services of the folder and shell helpers: opening a
// document or page with the desktop's own program, the error box with the
// system error code, and keeping the windows alive while long work runs on
// the user-interface thread.
#pragma once

#include <functional>

class QWidget;

namespace framework::ui {

// Opens a file, or an http or https address, with the program the desktop
// chooses for it; nothing is ever run through a shell. A path is made
// absolute against the working folder. When that fails, or target is null or
// empty, says what could not be opened and why (the file is missing or
// unreadable, or no program on this desktop opens its kind) and returns
// false.
bool OpenWithShell(QWidget* owner, const char* target);

// Shows "<text>\nError code is <errno>." or, without text, "Error code <errno>
// encountered." with an OK button. errno is read on entry.
void ShowLastErrorBox(const char* text);

// Handles every waiting event. True when the program has been asked to quit
// (now or before), so that a long render can stop; otherwise runs the idle
// handler with the counts 0 and 1 and returns false.
bool PumpMessages();

// Runs on idle: by PumpMessages, with the counts 0 and 1. Null for none.
void SetIdleHandler(std::function<void(int idleCount)> handler);

// The program-wide quit flag. Set by the application when it is asked to
// quit and by the main window when it closes; cleared only for tests.
void NoteQuitRequested();
bool QuitRequested();
void ClearQuitRequested();

// From now on a quit that the application object accepts sets the quit flag
// (one that a window refuses by staying open does not). Called by the
// application base; harmless to call again.
void WatchForQuit();

}  // namespace framework::ui
