#include "terminal/tty.h"

#include <gtest/gtest.h>

namespace {

// What "stty sane" gives a terminal, the modes the program is started in.
termios SaneModes() {
    termios t{};
    t.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS7 | PARENB | CREAD;
    t.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VQUIT] = 0x1C;
    t.c_cc[VSUSP] = 0x1A;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 5;
    return t;
}

TEST(TermTty, RawModes) {
    termios found = SaneModes();
    found.c_lflag &= ~ISIG;  // the shell left signals off: the program wants Ctrl+Z
    for (const termios& from : {SaneModes(), found}) {
        const termios raw = RawModesFrom(from);
        // Ctrl+C is a byte the program reads as Esc, not SIGINT ...
        EXPECT_EQ(raw.c_cc[VINTR], static_cast<cc_t>(_POSIX_VDISABLE));
        // ... while Ctrl+Z and Ctrl+\ still suspend and quit.
        EXPECT_TRUE(raw.c_lflag & ISIG);
        EXPECT_EQ(raw.c_cc[VQUIT], 0x1C);
        EXPECT_EQ(raw.c_cc[VSUSP], 0x1A);
        EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | IEXTEN));
        EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON | BRKINT | ISTRIP));
        EXPECT_FALSE(raw.c_oflag & OPOST);
        EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_FALSE(raw.c_cflag & PARENB);
        EXPECT_TRUE(raw.c_cflag & CREAD);
        EXPECT_TRUE(raw.c_iflag & IUTF8);
        EXPECT_EQ(raw.c_cc[VMIN], 1);
        EXPECT_EQ(raw.c_cc[VTIME], 0);
    }
}

}  // namespace
