#include "app/startup.h"

#include "app/screen_template.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/screen_primitives.h"

int RunProgram() {
    InitScreen();
    SetCursorShape(0);
    ClearScreen();
    ShowScreenTemplate();
    while (WaitKeyCode() != key::Esc) {
    }
    SetCursorShape(1);
    textAttr = 0x07;
    ClearScreen();
    return 0;
}

int RunDaxor() {
    if (!StartTerminalBackend()) return 1;
    const int code = RunProgram();
    ExitProgram(code);
}
