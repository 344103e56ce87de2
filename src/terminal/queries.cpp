#include "terminal/queries.h"

namespace {

constexpr char kEsc = '\x1b';
// Longer than any answer to this question; a "reply" that runs on past it
// is someone's typing.
constexpr size_t kMaxReply = 64;

struct Match {
    enum Kind { Incomplete, NoReply, Attributes, Status } kind;
    size_t len = 0;
    int style = -1;  // Status: the style reported, -1 when the answer names none
};

bool Digit(char c) { return c >= '0' && c <= '9'; }

// "Esc [ ? Ps ; ... c" at the front of s.
Match DeviceAttributes(const std::string& s) {
    if (s.size() < 3) return {Match::Incomplete};
    if (s[2] != '?') return {Match::NoReply};
    for (size_t i = 3; i < s.size() && i < kMaxReply; ++i) {
        if (s[i] == 'c') return {Match::Attributes, i + 1};
        if (!Digit(s[i]) && s[i] != ';') return {Match::NoReply};
    }
    return {s.size() < kMaxReply ? Match::Incomplete : Match::NoReply};
}

// "Esc P Ps $ r Pt Esc \" at the front of s; Ps 1 says that Pt is the
// setting asked for, here "N SP q". Another Ps (the request was not
// understood) is an answer too, only without a style.
Match StatusString(const std::string& s) {
    size_t i = 2;
    while (i < s.size() && Digit(s[i]) && i < 6) ++i;
    const std::string ps = s.substr(2, i - 2);
    for (const char want : {'$', 'r'}) {
        if (i >= s.size()) return {Match::Incomplete};
        if (s[i] != want) return {Match::NoReply};
        ++i;
    }
    const size_t text = i;
    for (; i < s.size() && i < kMaxReply; ++i) {
        if (s[i] == kEsc) {
            if (i + 1 >= s.size()) return {Match::Incomplete};
            if (s[i + 1] != '\\') return {Match::NoReply};
            Match m{Match::Status, i + 2};
            const std::string pt = s.substr(text, i - text);
            size_t n = 0;
            while (n < pt.size() && Digit(pt[n])) ++n;
            if (ps == "1" && n >= 1 && n <= 2 && pt.substr(n) == " q") m.style = std::stoi(pt.substr(0, n));
            return m;
        }
        if (s[i] < 0x20 || s[i] > 0x7E) return {Match::NoReply};
    }
    return {s.size() < kMaxReply ? Match::Incomplete : Match::NoReply};
}

Match AnswerAt(const std::string& s) {
    if (s.size() < 2) return {Match::Incomplete};
    if (s[1] == '[') return DeviceAttributes(s);
    if (s[1] == 'P') return StatusString(s);
    return {Match::NoReply};
}

}  // namespace

void ScanReplies(ReplyScan& scan, const char* bytes, size_t count) {
    std::string s = std::move(scan.pending);
    s.append(bytes, count);
    scan.pending.clear();
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != kEsc) {
            scan.typed += s[i++];
            continue;
        }
        const Match m = AnswerAt(s.substr(i, kMaxReply));
        if (m.kind == Match::Incomplete) {
            scan.pending = s.substr(i);
            return;
        }
        if (m.kind == Match::NoReply) {
            // The Esc of a key; its other bytes follow it as they are.
            scan.typed += s[i++];
            continue;
        }
        if (m.kind == Match::Attributes) scan.attributesSeen = true;
        if (m.kind == Match::Status && m.style >= 0) scan.cursorStyle = m.style;
        i += m.len;
    }
}

void EndReplies(ReplyScan& scan) {
    scan.typed += scan.pending;
    scan.pending.clear();
}
