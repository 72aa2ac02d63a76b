/*
 * Checks the way from a named host input to the scan code bytes the PC program receives. Binding
 * lines are parsed into Bindings, bindingsInForce lays these over a key set's defaults, and a
 * KeyTranslator made from the result turns presses and releases into bytes. The same translator
 * also tells which host keys a web page must take from the browser. The translator remembers what
 * is held, so the order of the presses in a case matters. Most tests are tables of cases run by
 * one loop at their end.
 */
#include "host/shared/bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::HostInput;
using Kind = host::HostInput::Kind;

// A host input by name; "touch:PCKEY" for a touch control.
HostInput key(const char* name)
{
    // rfind from position 0 finds the prefix only at the very start. The rest, after its 6
    // characters, is a PC key name: "touch:up" looks up "up". An unknown name gives code -1.
    if (std::string(name).rfind("touch:", 0) == 0) {
        return HostInput{Kind::Touch, host::pcKeyFromName(name + 6).value_or(-1)};
    }
    const std::optional<HostInput> input = host::hostInputFromName(name);
    EXPECT_TRUE(input.has_value()) << name;
    // An unknown name fails the test above but still returns a default input, so the remaining
    // steps run.
    return input.value_or(HostInput{});
}

// Collects the lines in one set of bindings, in the order given; a line that does not parse fails
// the test with the parser's reason.
host::Bindings user(std::initializer_list<const char*> lines)
{
    host::Bindings b;
    for (const char* line : lines) {
        std::string why;
        std::string note;
        EXPECT_TRUE(host::parseBinding(line, b, why, note)) << line << ": " << why;
    }
    return b;
}

// Each name is looked up and then turned back, so the two directions cannot drift apart.
TEST(HostInputNames, KeysMouseAndPadByName)
{
    struct Case {
        const char* name;
        Kind kind;
        int code;
    };
    // Letters run on from KeyA at 0x04, so KeyW is 0x04 + 22 = 0x1A and KeyZ is 0x04 + 25 = 0x1D.
    // Mouse and pad codes count separately, which is why the kind is checked as well.
    const Case cases[] = {
        {"KeyA", Kind::Key, 0x04},
        {"KeyW", Kind::Key, 0x1A},
        {"KeyZ", Kind::Key, 0x1D},
        {"Digit0", Kind::Key, 0x27},
        {"ShiftLeft", Kind::Key, 0xE1},
        {"Numpad5", Kind::Key, 0x5D},
        {"ArrowUp", Kind::Key, 0x52},
        {"NumpadEnter", Kind::Key, 0x58},
        {"MetaRight", Kind::Key, 0xE7},
        {"MouseLeft", Kind::Mouse, 0},
        {"MouseMiddle", Kind::Mouse, 2},
        {"PadA", Kind::Pad, host::kPadA},
        {"PadRight", Kind::Pad, host::kPadRight},
        {"PadLeftShoulder", Kind::Pad, host::kPadLeftShoulder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<HostInput> input = host::hostInputFromName(c.name);
        // An assertion that stops the test, because the lines after it read the value.
        ASSERT_TRUE(input.has_value());
        EXPECT_EQ(input->kind, c.kind);
        EXPECT_EQ(input->code, c.code);
        EXPECT_EQ(host::hostInputName(*input), c.name);
    }
    // Names must match whole and in their exact case: a bare prefix, a doubled letter or a small
    // letter is no name.
    for (const char* bad :
         {"", "Key", "Keyw", "KeyAA", "W", "shiftleft", "Numpad", "Mouse4", "PadZ", "F13"}) {
        EXPECT_FALSE(host::hostInputFromName(bad).has_value()) << bad;
    }
}

// Host inputs in, set-1 bytes out.
struct Step {
    // A name as key() takes it, so a step can also be a touch control.
    const char* input;
    bool down;
    // In set 1 a release is the press code with its top bit set: 0x1F pressed is 0x9F let go. For
    // a grey key 0xE0 goes first and only the second byte changes, 0x48 to 0xC8.
    std::vector<uint8_t> bytes;
    // True with no bytes means that the input was dealt with but there is nothing to send, as for
    // a key bound to none. False means that the input stands for no PC key at all.
    bool sends = true;   // press()'s answer
};

// The steps of a case go to one translator in turn, so what an earlier step holds down affects the
// later ones.
struct TranslationCase {
    const char* what;
    host::KeySet set;
    std::vector<const char*> binds;
    std::vector<Step> steps;
};

// press() is checked for both its answer and its bytes. The least obvious cases are about sharing:
// in the wasd set KeyW and ArrowUp both hold the PC's up key. Letting go of KeyW sends nothing
// while ArrowUp is down, and the break 0xE0 0xC8 comes with the last release. A repeated press
// sends the make again but counts as one hold, so a single release ends it.
TEST(KeyTranslator, HostInputsToTheKeysOfThePc)
{
    // A set's default gives way to the user's binding for that key alone: with KeyW=eye-up under
    // wasd, KeyW sends 0x4A and KeyS still walks back. In the last case no press came first: KeyH,
    // unbound, sends its break 0x23 + 0x80 = 0xA3, while KeyW, bound, held nothing and sends
    // nothing.
    const TranslationCase cases[] = {
        {"unbound keys send their own codes, grey ones after E0",
         host::KeySet::Pc,
         {},
         {{"KeyS", true, {0x1F}},
          {"KeyS", false, {0x9F}},
          {"ArrowUp", true, {0xE0, 0x48}},
          {"ArrowUp", false, {0xE0, 0xC8}},
          {"Numpad8", true, {0x48}}}},
        {"a key the PC has not, a mouse button and a pad button unbound send nothing",
         host::KeySet::Pc,
         {},
         {{"F12", true, {}, false}, {"MouseLeft", true, {}, false}, {"PadBack", true, {}, false}}},
        {"wasd: W walks, S walks back, A and D step, Q and E turn, K sky, L floor",
         host::KeySet::Wasd,
         {},
         {{"KeyW", true, {0xE0, 0x48}},
          {"KeyW", false, {0xE0, 0xC8}},
          {"KeyS", true, {0xE0, 0x50}},
          {"KeyA", true, {0xE0, 0x4F}},
          {"KeyD", true, {0xE0, 0x51}},
          {"KeyQ", true, {0xE0, 0x4B}},
          {"KeyE", true, {0xE0, 0x4D}},
          {"KeyK", true, {0x1F}},
          {"KeyL", true, {0x21}},
          {"KeyF", true, {0x21}},
          {"ArrowLeft", true, {0xE0, 0x4B}}}},
        {"the pc set leaves W and S as the PC's",
         host::KeySet::Pc,
         {},
         {{"KeyW", true, {0x11}}, {"KeyS", true, {0x1F}}}},
        {"a held key repeats its makes; one break when let go",
         host::KeySet::Wasd,
         {},
         {{"KeyW", true, {0xE0, 0x48}}, {"KeyW", true, {0xE0, 0x48}}, {"KeyW", false, {0xE0, 0xC8}}}},
        {"two host keys on one PC key: it stays down until both are let go",
         host::KeySet::Wasd,
         {},
         {{"KeyW", true, {0xE0, 0x48}},
          {"ArrowUp", true, {0xE0, 0x48}},
          {"KeyW", false, {}},
          {"ArrowUp", false, {0xE0, 0xC8}}}},
        {"a binding of several keys presses and lets go of all",
         host::KeySet::Pc,
         {"Space=floor,sky"},
         {{"Space", true, {0x21, 0x1F}}, {"Space", false, {0xA1, 0x9F}}}},
        {"a bound key no longer sends its own",
         host::KeySet::Pc,
         {"KeyF=help"},
         {{"KeyF", true, {0x23}}, {"KeyF", false, {0xA3}}}},
        {"the user's binding over the set's",
         host::KeySet::Wasd,
         {"KeyW=eye-up"},
         {{"KeyW", true, {0x4A}}, {"KeyS", true, {0xE0, 0x50}}}},
        {"none: the key sends nothing, and is not passed on",
         host::KeySet::Pc,
         {"Escape=none"},
         {{"Escape", true, {}, true}, {"Escape", false, {}, true}}},
        {"a bound mouse button presses keys",
         host::KeySet::Pc,
         {"MouseRight=up"},
         {{"MouseRight", true, {0xE0, 0x48}},
          {"MouseRight", false, {0xE0, 0xC8}},
          {"MouseLeft", true, {}, false}}},
        {"the pad's defaults: face buttons floor, sky, help, esc; shoulders the eye",
         host::KeySet::Pc,
         {},
         {{"PadA", true, {0x21}},
          {"PadB", true, {0x1F}},
          {"PadX", true, {0x23}},
          {"PadY", true, {0x01}},
          {"PadLeftShoulder", true, {0x4A}},
          {"PadRightShoulder", true, {0x4E}},
          {"PadA", false, {0xA1}}}},
        {"a pad button bound anew",
         host::KeySet::Pc,
         {"PadA=calibrate", "PadUp=up"},
         {{"PadA", true, {0x24}}, {"PadUp", true, {0xE0, 0x48}}}},
        {"a touch control and a key on one PC key: it stays down until both are let go",
         host::KeySet::Wasd,
         {},
         {{"touch:up", true, {0xE0, 0x48}},
          {"KeyW", true, {0xE0, 0x48}},
          {"touch:up", false, {}},
          {"KeyW", false, {0xE0, 0xC8}},
          {"touch:floor", true, {0x21}},
          {"touch:floor", false, {0xA1}}}},
        {"a let-go with no press seen: an unbound key's break, a bound one's nothing",
         host::KeySet::Wasd,
         {},
         {{"KeyH", false, {0xA3}}, {"KeyW", false, {}}}},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Bindings and translator are new for each case, so no binding or held key leaks into the
        // next.
        host::Bindings b;
        for (const char* line : c.binds) {
            std::string why;
            std::string note;
            ASSERT_TRUE(host::parseBinding(line, b, why, note)) << why;
        }
        // The user's lines must all be parsed before this, as the translator is made from the
        // combined bindings.
        host::KeyTranslator translator(host::bindingsInForce(c.set, b));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(s.input) + (s.down ? " down" : " up"));
            // Emptied for each step, so the comparison sees only what this press added.
            std::vector<uint8_t> bytes;
            EXPECT_EQ(translator.press(key(s.input), s.down, bytes), s.sends);
            EXPECT_EQ(bytes, s.bytes);
        }
    }
}

// Looks for a part of the message only, so the wording around it may change. The bindings must
// stay empty after a refusal, even for "KeyW=up,", whose first key is good: a line is taken whole
// or not at all.
TEST(Bindings, ParseNamesWhatIsWrong)
{
    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {"KeyW", "is not HOSTKEY=PCKEY"},
        {"=up", "names no host key"},
        {"KeyW=", "has an empty PC key name"},
        {"KeyW=up,", "has an empty PC key name"},
        {"KeyW=none,up", "has none among other keys"},
        {"KeyW=Up", "names no PC key \"Up\""},
        {"F12=help", "F12, which saves the window's screenshots"},
        {"Mouse4=up", "names no host key, mouse button or pad button \"Mouse4\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host::Bindings b;
        std::string why;
        std::string note;
        EXPECT_FALSE(host::parseBinding(c.text, b, why, note));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(b.empty());
    }
    // The same PC key twice in one binding is pressed once.
    host::Bindings b = user({"KeyX = floor , floor"});
    // The text comes back in one form whatever spaces were typed, and the second "floor" is gone.
    EXPECT_EQ(host::Bindings::text(b.all()[0]), "KeyX = floor");
}

// The keys the page leaves to the browser are those whose PC keys the program does nothing with.
TEST(Bindings, KeysTheProgramUses)
{
    // Press codes without the 0xE0. Among them are those the translation cases send for floor
    // (0x21), sky (0x1F), help (0x23), calibrate (0x24) and esc (0x01).
    for (const uint8_t used :
         {0x01, 0x02, 0x0B, 0x21, 0x1F, 0x23, 0x24, 0x33, 0x34, 0x47, 0x48, 0x4C, 0x51}) {
        EXPECT_TRUE(host::programUsesKey(used)) << int(used);
    }
    // Tab, Backspace, Space, F1, F5, F11, Enter, W.
    for (const uint8_t unused : {0x0F, 0x0E, 0x39, 0x3B, 0x3F, 0x57, 0x1C, 0x11}) {
        EXPECT_FALSE(host::programUsesKey(unused)) << int(unused);
    }
}

// The host keys the page takes from the browser: those whose PC keys the program acts on.
TEST(Bindings, HostKeysThePageTakes)
{
    struct Case {
        host::KeySet set;
        std::vector<const char*> binds;
        // Name and decimal host code, as in KeyS:22; a wrong code counts as missing.
        std::vector<const char*> taken;
        // The name and its colon only, so the key must be absent whatever its code. The colon also
        // keeps F1 from matching F11.
        std::vector<const char*> left;
    };
    const Case cases[] = {
        {host::KeySet::Pc,
         {},
         {"KeyS:22", "KeyF:9", "KeyH:11", "KeyJ:13", "Escape:41", "ArrowUp:82", "Numpad5:93", "Digit7:36",
          "Comma:54", "Home:74"},
         {"KeyW:", "Tab:", "F5:", "F11:", "F1:", "Space:", "Backspace:", "Enter:", "F12:"}},
        {host::KeySet::Wasd, {}, {"KeyW:26", "KeyA:4", "KeyD:7", "KeyK:14", "KeyL:15", "KeyS:22"}, {"Tab:"}},
        {host::KeySet::Pc, {"Space=floor", "KeyS=none"}, {"Space:44"}, {"KeyS:"}},
    };
    for (const Case& c : cases) {
        host::Bindings b;
        for (const char* line : c.binds) {
            std::string why;
            std::string note;
            ASSERT_TRUE(host::parseBinding(line, b, why, note)) << why;
        }
        // Spaces at both ends let the first and last entries be found as whole words, like those
        // in the middle.
        const std::string used =
            " " + host::usedHostKeys(host::KeyTranslator(host::bindingsInForce(c.set, b))) + " ";
        for (const char* k : c.taken) {
            EXPECT_NE(used.find(std::string(" ") + k + " "), std::string::npos) << k << " not in" << used;
        }
        for (const char* k : c.left) {
            EXPECT_EQ(used.find(std::string(" ") + k), std::string::npos) << k << " in" << used;
        }
    }
}

}   // namespace
