// The keyboard layer between the back end's key queue and the program's
// readers: what reaches a reader while a field is edited and otherwise.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void TearDown() override { StopHeadlessBackend(); }
};

// Everything a reader gets from one batch of keys: the first key waits, the
// rest are taken while one is pressed.
std::vector<uint16_t> ReadBatch(bool textEntry) {
    const bool was = SetTextEntry(textEntry);
    std::vector<uint16_t> got;
    do got.push_back(WaitKeyCode());
    while (KeyPressed());
    SetTextEntry(was);
    return got;
}

TEST_F(Keyboard, PastedAndUntypeableKeysReachOnlyAFieldBeingEdited) {
    const KeyBatch batch = {PastedKey('a'), key::Untypeable, KeyCodeForChar('b'), PastedKey(0x82), PastedKey('c')};
    const struct {
        bool textEntry;
        std::vector<uint16_t> keys;
    } cases[] = {
        // Pasted characters come as the keys that type them.
        {true, {KeyCodeForChar('a'), key::Untypeable, KeyCodeForChar('b'), 0x0082, KeyCodeForChar('c')}},
        {false, {KeyCodeForChar('b')}},
    };
    for (const auto& c : cases) {
        StartHeadlessBackend({batch});
        EXPECT_EQ(ReadBatch(c.textEntry), c.keys) << "text entry " << c.textEntry;
    }
}

TEST_F(Keyboard, KeysNoOneTakesNeverCountAsPressed) {
    // Only dropped keys wait: a flush ends and a key-available test says no,
    // where either would otherwise hang on a key that never comes.
    StartHeadlessBackend({{KeyCodeForChar('x'), PastedKey('a'), key::Untypeable}, {key::Esc}});
    EXPECT_EQ(WaitKeyCode(), KeyCodeForChar('x'));
    EXPECT_FALSE(KeyPressed());
    WaitUntilKeyAvailable();  // skips them and waits for the next batch
    EXPECT_EQ(WaitKeyCode(), key::Esc);
}

}  // namespace
