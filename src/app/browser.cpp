#include "app/browser.h"

#include "platform/keyboard.h"
#include "ui/dialogs.h"

int16_t topArea = 1;
uint8_t cursorRow = 1;
uint16_t taggedCount = 0;

void RunBrowser() {
    while (ReadKeyCode() != key::Esc) {
    }
}
