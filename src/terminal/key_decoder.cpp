// The input decoder. Terminals send a key as a character, a control byte, a
// UTF-8 sequence, or an escape sequence of one of several families (ECMA-48
// CSI "Esc [", SS3 "Esc O", the Linux console's "Esc [ [", rxvt's own
// endings); Alt arrives as an Esc in front of the key. Everything is decoded
// from the front of a byte queue, so sequences split across reads and
// several keys in one read come out the same. The queue is kept here; what
// a look at its front finds is decoded in key_sequences.cpp, with the
// codes and characters of key_characters.cpp.
#include "terminal/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "terminal/key_codes.h"
#include "terminal/key_decoder_internal.h"

void AddKeySequence(KeyDecoder& d, const std::string& sequence, uint16_t code) {
    if (sequence.empty()) return;
    for (auto& e : d.extra) {
        if (e.first == sequence) {
            e.second = code;
            return;
        }
    }
    d.extra.emplace_back(sequence, code);
}

namespace {

std::string_view TailIntroducer(Tail t) {
    switch (t) {
        case Tail::AfterCsi: return "\x1b[";
        case Tail::AfterSs3: return "\x1bO";
        default: return "\x1b";
    }
}

// The bytes at the front as the rest of the sequence whose start went out
// as a key (see NextKey), decoded as if that start were still there.
Decoded ParseTail(const KeyDecoder& d) {
    std::string joined(TailIntroducer(d.tail));
    joined += d.pending;
    return ParseEsc(joined, 0, false);
}

}  // namespace

void FeedBytes(KeyDecoder& d, const char* bytes, size_t count, int64_t nowMs) {
    if (d.tail != Tail::None) {
        if (nowMs > d.tailUntilMs) {
            // Too late to be the rest of that key. A tail begun in time and
            // not ended goes; these bytes are keys of their own.
            if (!d.pending.empty() && ParseTail(d).kind == Decoded::Incomplete) d.pending.clear();
            if (d.pending.empty()) d.tail = Tail::None;
        } else {
            d.tailUntilMs = nowMs + kTailWindowMs;
        }
    }
    if (d.inPaste && nowMs - d.lastByteMs > kPasteIdleMs) d.inPaste = false;
    d.lastByteMs = nowMs;
    d.pending.append(bytes, count);
}

namespace {

// Drops the bytes of an overlong sequence as they come, by the rules that
// would have ended it had it come whole (ParseCsi, ParseSs3). False while
// the sequence goes on past the bytes at hand.
bool DropRestOfOverlong(KeyDecoder& d) {
    std::string& s = d.pending;
    size_t i = 0;
    auto within = [&](uint8_t lo, uint8_t hi) { return i < s.size() && ByteAt(s, i) >= lo && ByteAt(s, i) <= hi; };
    switch (d.discard) {
        case Discard::None:
            return true;
        case Discard::CsiParameters:
        case Discard::CsiParametersDollar:
            while (within(0x30, 0x3F)) ++i;
            if (i < s.size() && d.discard == Discard::CsiParametersDollar && ByteAt(s, i) == '$') {
                s.erase(0, i + 1);
                d.discard = Discard::None;
                return true;
            }
            if (i >= s.size()) break;
            d.discard = Discard::CsiIntermediates;
            [[fallthrough]];
        case Discard::CsiIntermediates:
        case Discard::Ss3Parameters:
            if (d.discard == Discard::Ss3Parameters) {
                while (i < s.size() && ((ByteAt(s, i) >= '0' && ByteAt(s, i) <= '9') || ByteAt(s, i) == ';')) ++i;
            } else {
                while (within(0x20, 0x2F)) ++i;
            }
            if (i >= s.size()) break;
            // A final byte ends the sequence and goes with it; any other
            // byte ends it too and is a key of its own.
            if (within(0x40, 0x7E)) ++i;
            s.erase(0, i);
            d.discard = Discard::None;
            return true;
    }
    s.clear();
    return false;
}

}  // namespace

namespace {

// The next character of a paste. False when the paste needs more bytes, or
// when its end mark has been taken (inPaste is then false).
bool NextPasted(KeyDecoder& d, uint16_t& code) {
    static constexpr std::string_view kEndMark = "\x1b[201~";
    std::string& s = d.pending;
    while (!s.empty()) {
        const uint8_t b = ByteAt(s, 0);
        if (b == kEsc) {
            const size_t n = std::min(s.size(), kEndMark.size());
            if (std::string_view(s).substr(0, n) == kEndMark.substr(0, n)) {
                if (n < kEndMark.size()) return false;  // the rest of the mark is on its way
                s.erase(0, n);
                d.inPaste = false;
                return false;
            }
            s.erase(0, 1);  // an Esc inside the text is a control character like the others
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            s.erase(0, 1);  // line breaks, tabs and other controls never act as keys
            continue;
        }
        if (b < 0x80) {
            s.erase(0, 1);
            code = PastedKey(b);
            return true;
        }
        Utf8Char u = ReadUtf8(s, 0);
        if (u.kind == Utf8Char::Incomplete) return false;
        s.erase(0, u.len);
        if (u.kind == Utf8Char::Bad || u.cp < 0xA0) continue;  // no character, or a C1 control
        uint8_t c = UnicodeToCp437(u.cp);
        code = c ? PastedKey(c) : key::Untypeable;
        return true;
    }
    return false;
}

// Drops the rest of a sequence whose Esc went out as a key before the rest
// came (see NextKey). False while that rest may go on past the bytes at
// hand.
bool DropLateTail(KeyDecoder& d) {
    std::string& s = d.pending;
    if (d.tail == Tail::None || s.empty()) return true;
    if (d.tail == Tail::AfterEsc && s[0] != '[' && s[0] != 'O') {
        d.tail = Tail::None;
        return true;
    }
    Decoded r = ParseTail(d);
    if (r.kind == Decoded::Incomplete) return false;
    const size_t introducer = TailIntroducer(d.tail).size();
    d.tail = Tail::None;
    s.erase(0, std::max(r.len, introducer) - introducer);
    if (r.kind == Decoded::PasteStart) d.inPaste = true;
    d.discard = r.discard;
    return true;
}

// The longest sequence terminfo names at the front of the bytes, and
// whether the bytes may still grow into a longer one.
struct TerminfoMatch {
    size_t len = 0;  // 0: none
    uint16_t code = 0;
    bool prefixOfLonger = false;
};

TerminfoMatch MatchTerminfo(const KeyDecoder& d, const std::string& s) {
    TerminfoMatch m;
    for (const auto& [seq, c] : d.extra) {
        if (seq.size() <= s.size()) {
            if (seq.size() > m.len && s.compare(0, seq.size(), seq) == 0) {
                m.len = seq.size();
                m.code = c;
            }
        } else if (seq.compare(0, s.size(), s) == 0) {
            m.prefixOfLonger = true;
        }
    }
    return m;
}

// The key at the front: a sequence terminfo names wins over the built-in
// decoding when it is at least as long, and bytes that may still become a
// longer one wait (Incomplete) until the Esc wait is over.
Decoded DecodeFront(const KeyDecoder& d, const std::string& s, bool escTimedOut) {
    const TerminfoMatch named = MatchTerminfo(d, s);
    if (named.prefixOfLonger && !escTimedOut) return MakeIncomplete();
    const Decoded r = ParseFront(s, escTimedOut);
    if (named.len == 0) return r;
    if (r.kind == Decoded::Incomplete) return escTimedOut ? MakeKey(named.len, named.code) : r;
    return r.len <= named.len ? MakeKey(named.len, named.code) : r;
}

// The wait ran out on a sequence's start, which went out as a key: what
// comes next may be its rest.
void AwaitTail(KeyDecoder& d, const std::string& start) {
    const Tail t = start == "\x1b"    ? Tail::AfterEsc
                   : start == "\x1b[" ? Tail::AfterCsi
                   : start == "\x1bO" ? Tail::AfterSs3
                                      : Tail::None;
    if (t == Tail::None) return;
    d.tail = t;
    d.tailUntilMs = d.lastByteMs + kTailWindowMs;
}

}  // namespace

bool NextKey(KeyDecoder& d, bool escTimedOut, uint16_t& code) {
    std::string& s = d.pending;
    for (;;) {
        if (!DropRestOfOverlong(d)) {
            if (escTimedOut) d.discard = Discard::None;
            return false;
        }
        if (d.inPaste) {
            if (NextPasted(d, code)) return true;
            if (d.inPaste) return false;
            continue;
        }
        if (!DropLateTail(d)) return false;
        if (d.inPaste || d.discard != Discard::None) continue;
        if (s.empty()) return false;

        const Decoded r = DecodeFront(d, s, escTimedOut);
        if (r.kind == Decoded::Incomplete) return false;
        if (escTimedOut && r.kind == Decoded::Key && r.len == s.size()) AwaitTail(d, s);
        s.erase(0, std::max<size_t>(r.len, 1));
        if (r.kind == Decoded::PasteStart) {
            d.inPaste = true;
            continue;
        }
        if (r.discard != Discard::None) {
            d.discard = r.discard;
            continue;
        }
        if (r.kind == Decoded::Key && r.code != 0) {
            if (r.code == key::Mouse) d.mice.push_back(r.mouse);
            code = r.code;
            return true;
        }
    }
}
