// The keyboard layer between the back end's key queue and the program's
// readers: what reaches a reader while a field is edited and otherwise.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "support/key_script.h"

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

// A mouse event reaches only a reader that wants the mouse, whole and in
// its place among the keys; for any other reader it is not there at all,
// not even as a key pressed, so that a click never counts as "any key".
TEST_F(Keyboard, MouseEventsReachOnlyAReaderThatWantsThem) {
    KeyBatch batch = {KeyCodeForChar('a')};
    const KeyBatch press = MouseBatch(MouseKind::Press, 12, 25, MouseButton::Right, true);
    batch.insert(batch.end(), press.begin(), press.end());
    batch.push_back(KeyCodeForChar('b'));
    {
        StartHeadlessBackend({batch});
        MouseSetting wanted(true);
        EXPECT_EQ(ReadBatch(false), (std::vector<uint16_t>{KeyCodeForChar('a'), key::Mouse, KeyCodeForChar('b')}));
        const MouseEvent e = LastMouseEvent();
        EXPECT_EQ(e.kind, MouseKind::Press);
        EXPECT_EQ(e.button, MouseButton::Right);
        EXPECT_TRUE(e.doubleClick);
        EXPECT_EQ(e.col, 12);
        EXPECT_EQ(e.row, 25);
        // The byte-wise reader gets it as an extended key.
        StartHeadlessBackend({press});
        MouseSetting stillWanted(true);
        EXPECT_EQ(ReadKey(), 0);
        EXPECT_EQ(ReadKey(), ScanOf(key::Mouse));
    }
    StartHeadlessBackend({batch, press, {key::Esc}});
    EXPECT_EQ(ReadBatch(false), (std::vector<uint16_t>{KeyCodeForChar('a'), KeyCodeForChar('b')}));
    WaitUntilKeyAvailable();  // a batch of only a click is no key: the wait goes on to Esc
    EXPECT_EQ(WaitKeyCode(), key::Esc);
}

}  // namespace
