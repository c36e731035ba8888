/*
 * Feeds raw terminal bytes to a KeyDecoder and compares the keys that come out with the expected
 * ones, mostly written as text by key_notation(). The table-driven cases go through decode(),
 * which feeds the whole string, ends the input and drains the queue. The timing tests drive the
 * decoder by hand instead: the caller passes in the clock with feed() and timeout(), so nothing
 * sleeps. Bytes that may still start a sequence are held as pending until more bytes, the timeout,
 * the end of input or a reset settles them.
 */
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_notation.hpp"

namespace corvamel {
namespace {

using testing::key_notation;

// All bytes arrive at time 0 and no timeout is ever reported, so an unfinished sequence is settled
// by end_of_input() alone. Without that call a trailing ESC would stay pending and its key would
// be missing from the result.
std::vector<Key> decode(std::string_view bytes, KeyDecoder::Input input = KeyDecoder::Input::terminal) {
    KeyDecoder decoder(input);
    decoder.feed(bytes, 0.0);
    decoder.end_of_input();
    std::vector<Key> keys;
    while (std::optional<Key> key = decoder.next_key()) keys.push_back(*key);
    return keys;
}

// The bytes are a std::string so that an entry can be put together at run time, as the over-long
// sequence with its 200 digits is.
struct Case {
    const char* what;
    std::string bytes;
    std::string keys;  // as key_notation() writes them
};

// What each terminal family sends for the keys of the console, and what the
// decoder must make of it.
const Case families[] = {
    // tmux and xterm-likes: SS3 function keys, CSI for the rest
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "<f1><f2><f3><f4>"},
    {"F5-F10 CSI ~", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "<f5><f6><f7><f8><f9><f10>"},
    {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", "<up><down><right><left>"},
    {"arrows SS3 (DECCKM)", "\x1bOA\x1bOB\x1bOC\x1bOD", "<up><down><right><left>"},
    {"tmux Home/End", "\x1b[1~\x1b[4~", "<home><end>"},
    {"xterm Home/End", "\x1b[H\x1b[F", "<home><end>"},
    {"xterm Home/End SS3", "\x1bOH\x1bOF", "<home><end>"},
    {"Ctrl+arrows", "\x1b[1;5D\x1b[1;5C", "<c-left><c-right>"},
    {"Ctrl+End", "\x1b[1;5F", "<c-end>"},
    {"Ins/Del", "\x1b[2~\x1b[3~", "<ins><del>"},
    {"Backspace 7f and 08", "\x7f\x08", "<bs><bs>"},
    {"Enter 0d, keypad Enter 0a", "\r", "<enter>"},
    {"Esc Tab Ctrl+T Ctrl+C", "\x1b", "<esc>"},
    {"Tab Ctrl+T Ctrl+C", "\t\x14\x03", "<tab><c-t><c-c>"},
    // rxvt
    {"rxvt F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "<f1><f2><f3><f4>"},
    {"rxvt Home/End", "\x1b[7~\x1b[8~", "<home><end>"},
    {"rxvt Ctrl+arrows", "\x1bOd\x1bOc", "<c-left><c-right>"},
    {"rxvt Ctrl+End", "\x1b[8^", "<c-end>"},
    {"rxvt Shift+Home is Home", "\x1b[7$", "<home>"},
    {"rxvt Shift+arrows", "\x1b[d\x1b[c", "<left><right>"},
    // Linux console
    {"Linux F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "<f1><f2><f3><f4><f5>"},
    // modifiers: Shift leaves an editing key alone, the rest are keys without a character
    {"Shift+Left", "\x1b[1;2D", "<left>"},
    {"Ctrl+Shift+Left", "\x1b[1;6D", "<c-left>"},
    {"Alt+Left", "\x1b[1;3D", "<other>"},
    {"Shift+F1", "\x1b[1;2P", "<other>"},
    {"Ctrl+F5", "\x1b[15;5~", "<other>"},
    {"Ctrl+Home", "\x1b[1;5H", "<other>"},
    {"Ctrl+Del", "\x1b[3;5~", "<other>"},
    {"SS3 with a modifier", "\x1bO5D", "<c-left>"},
    // consumed whole, naming no key
    {"Page Up/Down", "\x1b[5~\x1b[6~", "<other><other>"},
    {"F11 F12", "\x1b[23~\x1b[24~", "<other><other>"},
    {"focus in/out", "\x1b[I\x1b[O", "<other><other>"},
    {"bracketed paste marks", "\x1b[200~ab\x1b[201~", "<other>ab<other>"},
    {"device attributes reply", "\x1b[?62;22c", "<other>"},
    {"a cursor report's shape is no key of ours", "\x1b[12;40R", "<other>"},
    {"kitty CSI u", "\x1b[97;5u", "<other>"},
    {"intermediate byte", "\x1b[1 q", "<other>"},
    {"over-long sequence", "\x1b[" + std::string(200, '1') + "~x", "<other>x"},
    // Esc on its own and before other bytes
    {"ESC ESC", "\x1b\x1b", "<esc><esc>"},
    {"ESC ESC [A", "\x1b\x1b[A", "<esc><up>"},
    {"ESC and a letter", "\x1bx", "<esc>x"},
    {"ESC and Enter", "\x1b\r", "<esc><enter>"},
    {"unfinished CSI at the end", "\x1b[1;5", "<esc>[1;5"},
    {"unfinished SS3 at the end", "\x1bO", "<esc>O"},
    {"CSI cut by a control byte", "\x1b[1\r", "<esc>[1<enter>"},
    {"SS3 cut by ESC", "\x1bO\x1b[B", "<esc>O<down>"},
    // UTF-8 to code page 437
    {"e acute", "\xc3\xa9", "<x82>"},
    {"pound sign", "\xc2\xa3", "<x9c>"},
    {"full block", "\xe2\x96\x88", "<xdb>"},
    {"smiley", "\xe2\x98\xba", "<x01>"},
    {"no glyph: euro sign", "\xe2\x82\xac", "<other>"},
    {"no glyph: emoji", "\xf0\x9f\x98\x80", "<other>"},
    {"overlong encoding", "\xc0\xaf", "<other><other>"},
    {"stray continuation", "\x80" "a", "<other>a"},
    {"lead byte then ASCII", "\xc3" "a", "<other>a"},
    {"encoded surrogate", "\xed\xa0\x80", "<other>"},
    {"cut at the end", "\xe2\x96", "<other>"},
    {"byte never in UTF-8", "\xff", "<other>"},
};

TEST(KeyDecoder, DecodesEveryFamily) {
    for (const Case& c : families) EXPECT_EQ(key_notation(decode(c.bytes)), c.keys) << c.what;
}

TEST(KeyDecoder, EnterAndLineFeed) {
    // On a terminal each byte is a key of its own (Enter, then Ctrl+J or keypad Enter).
    EXPECT_EQ(key_notation(decode("\r\n\n")), "<enter><enter><enter>");
    // On a pipe CR LF is one line end; a lone LF or CR is one too.
    EXPECT_EQ(key_notation(decode("a\r\nb\nc\rd\r\r\n", KeyDecoder::Input::stream)),
              "a<enter>b<enter>c<enter>d<enter><enter>");
    // The ESC between them keeps CR and LF from being one line end, so the LF counts as an Enter
    // of its own.
    EXPECT_EQ(key_notation(decode("\r\x1b\n", KeyDecoder::Input::stream)), "<enter><esc><enter>");
}

TEST(KeyDecoder, LoneEscapeIsSettledByTheTimeout) {
    KeyDecoder decoder;
    decoder.feed(0x1b, 10.0);
    EXPECT_EQ(decoder.next_key(), std::nullopt);
    ASSERT_TRUE(decoder.pending_deadline());
    // The deadline counts from the time given to feed(), here 10.0. The two timeout() calls below,
    // at 49 and 51 ms, pin the limit between those values.
    EXPECT_DOUBLE_EQ(*decoder.pending_deadline(), 10.0 + KeyDecoder::escape_timeout_seconds);
    decoder.timeout(10.049);
    EXPECT_EQ(decoder.next_key(), std::nullopt) << "before the timeout ESC may still start a sequence";
    decoder.timeout(10.051);
    EXPECT_EQ(decoder.next_key(), Key::character(key_escape));
    EXPECT_FALSE(decoder.pending());
    // What comes after the timeout is ordinary keys.
    decoder.feed("[A", 10.2);
    // ESC has already gone out as a key, so these bytes no longer complete a sequence; fed in time
    // they would have made the Up key.
    EXPECT_EQ(decoder.next_key(), Key::character('['));
    EXPECT_EQ(decoder.next_key(), Key::character('A'));
}

// The wait starts again with each read. At 1.06 the ESC is 60 ms old but the last byte only 30 ms,
// so the half sequence must be kept. Then "5D" completes ESC [1;5D, which is Ctrl+Left.
TEST(KeyDecoder, SequenceSplitAcrossReadsWithinTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 1.0);
    decoder.feed("[1;", 1.03);
    decoder.timeout(1.06);  // 30 ms after the last byte: still waiting
    EXPECT_EQ(decoder.next_key(), std::nullopt);
    decoder.feed("5D", 1.07);
    EXPECT_EQ(decoder.next_key(), Key::named(Special::ctrl_left));
    EXPECT_EQ(decoder.next_key(), std::nullopt);
    // With nothing pending there is no deadline, so a caller has no reason to wake up early.
    EXPECT_FALSE(decoder.pending_deadline());
}

TEST(KeyDecoder, UnfinishedSequenceTimesOutIntoKeys) {
    KeyDecoder decoder;
    decoder.feed("\x1b[1", 5.0);
    decoder.timeout(5.1);
    // Calls in a braced list run from left to right, so the keys are taken in queue order. The ESC
    // comes out as a key and the bytes held behind it as plain characters.
    EXPECT_EQ(key_notation({*decoder.next_key(), *decoder.next_key(), *decoder.next_key()}), "<esc>[1");
    EXPECT_EQ(decoder.next_key(), std::nullopt);
}

// E2 96 88 is the UTF-8 form of the full block, code DB in code page 437. No key may appear after
// two of its three bytes, not even one for a bad character.
TEST(KeyDecoder, SplitUtf8Character) {
    KeyDecoder decoder;
    decoder.feed(0xe2, 0);
    decoder.feed(0x96, 0.01);
    EXPECT_EQ(decoder.next_key(), std::nullopt);
    decoder.feed(0x88, 0.02);
    EXPECT_EQ(decoder.next_key(), Key::character(0xdb));
}

// Input can be pending here without a deadline, and even timeout(1000) settles nothing. The held
// ESC then joins "OS" into the SS3 form of F4, although the bytes came 2000 seconds later.
TEST(KeyDecoder, StreamInputHasNoTiming) {
    KeyDecoder decoder(KeyDecoder::Input::stream);
    decoder.feed(0x1b, 0);
    EXPECT_TRUE(decoder.pending());
    EXPECT_FALSE(decoder.pending_deadline());
    decoder.timeout(1000);
    EXPECT_EQ(decoder.next_key(), std::nullopt) << "a pipe decides by what follows, not by time";
    decoder.feed("OS", 2000);
    EXPECT_EQ(decoder.next_key(), Key::function_key(4));
}

TEST(KeyDecoder, ResetDropsKeysAndHalfSequences) {
    KeyDecoder decoder;
    // This leaves two finished keys in the queue and half a sequence behind them; reset() must
    // drop both. Were the half kept, the "A" fed next would end that sequence instead of being a
    // letter.
    decoder.feed("ab\x1b[1;", 0);
    decoder.reset();
    EXPECT_EQ(decoder.next_key(), std::nullopt);
    EXPECT_FALSE(decoder.pending());
    decoder.feed("A", 0);
    EXPECT_EQ(decoder.next_key(), Key::character('A'));
}

TEST(KeyDecoder, GarbageNeverStopsTheDecoder) {
    // Every byte sequence decodes to some keys and leaves the decoder ready.
    std::uint32_t seed = 12345;
    // The seed is fixed, so a failing round fails again on the next run. Even rounds decode as a
    // terminal, odd ones as a pipe.
    for (int round = 0; round < 2000; ++round) {
        KeyDecoder decoder(round % 2 ? KeyDecoder::Input::stream : KeyDecoder::Input::terminal);
        std::string bytes;
        for (int i = 0; i < 24; ++i) {
            // The unsigned arithmetic wraps at 32 bits by definition. The index below uses the
            // upper bits, as the low bits of such a generator repeat after few steps.
            seed = seed * 1103515245u + 12345u;
            const char alphabet[] = "\x1b[O;0159~^$@ARDPu\x7f\r\n\xc3\xa9\xe2\x96\x88\xff";
            // The -1 leaves out the literal's closing zero byte, so NUL is never drawn.
            bytes += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        decoder.feed(bytes, 0);
        decoder.end_of_input();
        while (decoder.next_key()) {
        }
        EXPECT_FALSE(decoder.pending());
        // A plain letter coming out as itself shows that no state of the garbage was left behind,
        // and that a decoder can be fed again after end_of_input().
        decoder.feed("z", 1);
        EXPECT_EQ(decoder.next_key(), Key::character('z'));
    }
}

TEST(KeyDecoderTest, TakeRemovesOneKeyFromAnywhereInTheQueue) {
    // Ctrl+Z or Ctrl+C picked out of type-ahead; the keys around them stay in order.
    KeyDecoder decoder;
    // The literal is split because a hex escape takes in every hex digit that follows: "\x1ab"
    // would be one escape and not Ctrl+Z and a "b".
    decoder.feed("a\x1a" "b\x1a", 0);
    EXPECT_TRUE(decoder.take(Key::character(key_ctrl_z)));
    EXPECT_FALSE(decoder.take(Key::character(key_ctrl_c)));
    // Of the two Ctrl+Z the first was taken: the queue a, ^Z, b, ^Z became a, b, ^Z. The failed
    // take of Ctrl+C changed nothing.
    EXPECT_EQ(key_notation({*decoder.next_key(), *decoder.next_key(), *decoder.next_key()}), "ab<x1a>");
    EXPECT_FALSE(decoder.take(Key::character(key_ctrl_z)));
}

TEST(KeyDecoderTest, KeysReadAreGoneAndKeysFedLaterQueueBehind) {
    KeyDecoder decoder;
    decoder.feed("\x1a" "a", 0);
    EXPECT_EQ(decoder.next_key(), Key::character(key_ctrl_z));
    EXPECT_FALSE(decoder.take(Key::character(key_ctrl_z))) << "a key read is not taken again";
    decoder.feed("b\x1a", 0);
    EXPECT_EQ(decoder.next_key(), Key::character('a'));
    // The Ctrl+Z lies behind the unread "b", after one key was already read from the front; taking
    // it must not disturb the "b".
    EXPECT_TRUE(decoder.take(Key::character(key_ctrl_z)));
    EXPECT_EQ(decoder.next_key(), Key::character('b'));
    EXPECT_EQ(decoder.next_key(), std::nullopt);
    decoder.feed("c", 0);
    EXPECT_EQ(decoder.next_key(), Key::character('c')) << "after all were read, the queue starts again";
}

}  // namespace
}  // namespace corvamel
