/*
 * Names host inputs and PC keys and turns presses of the former into set-1 bytes for the latter.
 * The text of a binding is parsed into a HostInput and a list of indices into the table behind
 * pcKeys(). bindingsInForce lays the pad defaults, the chosen set and the user's bindings over one
 * another, and a KeyTranslator built from the result appends bytes for each press and release. An
 * index is a position in that table, so its order must not change once indices exist. A release is
 * judged by the presses recorded before it, so both must go through the same translator.
 */
#include "host/shared/bindings.h"

#include <algorithm>

#include "platform/scan_codes.h"

namespace host {

namespace {

// One row of kKeyNames, read both ways: name to code in usbFromKeyName, code to name in
// hostInputName. Letters have no rows because their codes are computed.
struct NamedKey {
    const char* name;
    // Must not be 0, which usbFromKeyName returns for an unknown name.
    int usb;
};

// KeyboardEvent.code names and their USB usage codes (SDL's scan codes).
// clang-format off
constexpr NamedKey kKeyNames[] = {
    {"Digit1", 0x1E}, {"Digit2", 0x1F}, {"Digit3", 0x20}, {"Digit4", 0x21}, {"Digit5", 0x22},
    {"Digit6", 0x23}, {"Digit7", 0x24}, {"Digit8", 0x25}, {"Digit9", 0x26}, {"Digit0", 0x27},
    {"Enter", 0x28}, {"Escape", 0x29}, {"Backspace", 0x2A}, {"Tab", 0x2B}, {"Space", 0x2C},
    {"Minus", 0x2D}, {"Equal", 0x2E}, {"BracketLeft", 0x2F}, {"BracketRight", 0x30},
    {"Backslash", 0x31}, {"Semicolon", 0x33}, {"Quote", 0x34}, {"Backquote", 0x35},
    {"Comma", 0x36}, {"Period", 0x37}, {"Slash", 0x38}, {"CapsLock", 0x39},
    {"F1", 0x3A}, {"F2", 0x3B}, {"F3", 0x3C}, {"F4", 0x3D}, {"F5", 0x3E}, {"F6", 0x3F},
    {"F7", 0x40}, {"F8", 0x41}, {"F9", 0x42}, {"F10", 0x43}, {"F11", 0x44}, {"F12", 0x45},
    {"PrintScreen", 0x46}, {"ScrollLock", 0x47}, {"Pause", 0x48}, {"Insert", 0x49},
    {"Home", 0x4A}, {"PageUp", 0x4B}, {"Delete", 0x4C}, {"End", 0x4D}, {"PageDown", 0x4E},
    {"ArrowRight", 0x4F}, {"ArrowLeft", 0x50}, {"ArrowDown", 0x51}, {"ArrowUp", 0x52},
    {"NumLock", 0x53}, {"NumpadDivide", 0x54}, {"NumpadMultiply", 0x55},
    {"NumpadSubtract", 0x56}, {"NumpadAdd", 0x57}, {"NumpadEnter", 0x58},
    {"Numpad1", 0x59}, {"Numpad2", 0x5A}, {"Numpad3", 0x5B}, {"Numpad4", 0x5C},
    {"Numpad5", 0x5D}, {"Numpad6", 0x5E}, {"Numpad7", 0x5F}, {"Numpad8", 0x60},
    {"Numpad9", 0x61}, {"Numpad0", 0x62}, {"NumpadDecimal", 0x63}, {"IntlBackslash", 0x64},
    {"ContextMenu", 0x65},
    {"ControlLeft", 0xE0}, {"ShiftLeft", 0xE1}, {"AltLeft", 0xE2}, {"MetaLeft", 0xE3},
    {"ControlRight", 0xE4}, {"ShiftRight", 0xE5}, {"AltRight", 0xE6}, {"MetaRight", 0xE7},
};

// The position is the code of a Mouse input, so the order is fixed. The loop and the range check
// that read this array use a literal 3 and must change with its length.
constexpr const char* kMouseNames[] = {"MouseLeft", "MouseRight", "MouseMiddle"};

// The position is the PadButton number, so the order must follow that enum. The array has
// kPadButtons entries whatever is listed, so a button added to the enum without a name here leaves
// a null pointer for hostInputFromName to compare with.
constexpr const char* kPadNames[kPadButtons] = {
    "PadA", "PadB", "PadX", "PadY", "PadBack", "PadGuide", "PadStart", "PadLeftStick",
    "PadRightStick", "PadLeftShoulder", "PadRightShoulder", "PadUp", "PadDown", "PadLeft",
    "PadRight",
};
// clang-format on

// F12 takes the window's screenshots and never reaches the program.
constexpr int kUsbF12 = 0x45;

// A key sent as its code alone, without the extended prefix.
Set1Key plain(uint8_t code)
{
    return {code, false};
}

// A key sent with the extended prefix, which is what tells it from the keypad key of the same
// code: grey 0x48 is the up arrow, plain 0x48 is keypad 8.
Set1Key grey(uint8_t code)
{
    return {code, true};
}

// One PC key may stand here under several names, as 0x33 does under "smaller" and "comma", but a
// name must occur once, since pcKeyFromName stops at the first match. Entries with a meaning get a
// help line of their own in pcKeyHelp; those with nullptr are only listed by name.
std::vector<PcKey> makePcKeys()
{
    // The program's names first, in the order --help lists them; then every key by its own name.
    std::vector<PcKey> keys = {
        {"up", grey(0x48), "walk forward"},
        {"down", grey(0x50), "walk back"},
        {"left", grey(0x4B), "turn left"},
        {"right", grey(0x4D), "turn right"},
        {"turn-left-slow", grey(0x47), "turn left a little (Home)"},
        {"turn-right-slow", grey(0x49), "turn right a little (PgUp)"},
        {"strafe-left", grey(0x4F), "step left (End)"},
        {"strafe-right", grey(0x51), "step right (PgDn)"},
        {"turn-around", plain(0x4C), "turn round (keypad 5)"},
        {"eye-up", plain(0x4A), "raise the eye (keypad -)"},
        {"eye-down", plain(0x4E), "lower the eye (keypad +)"},
        {"floor", plain(0x21), "floor on and off (F)"},
        {"sky", plain(0x1F), "sky on and off (S)"},
        {"help", plain(0x23), "help on and off (H)"},
        {"smaller", plain(0x33), "shrink the view (,)"},
        {"larger", plain(0x34), "enlarge the view (.)"},
        {"calibrate", plain(0x24), "calibrate and use the gamepad (J)"},
        {"esc", plain(0x01), "end the walk"},
    };
    // PcKey keeps only a pointer to its name, so the names have to be literals that outlive the
    // table, not strings built in the loop.
    static const char* const kLetters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                             "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    // USB codes run through the alphabet from 0x04, while set-1 codes follow the rows of the
    // keyboard, hence the conversion: i = 22 is "w", USB 0x1A.
    for (int i = 0; i < 26; ++i) {
        keys.push_back({kLetters[i], set1FromUsb(0x04 + i), nullptr});
    }
    // The 0 comes last because USB places it after the 9: 0x1E is "1" and 0x27 is "0".
    static const char* const kDigits[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    for (int i = 0; i < 10; ++i) {
        keys.push_back({kDigits[i], set1FromUsb(0x1E + i), nullptr});
    }
    // The run ends at USB 0x44, F11, so no binding can name F12 as a PC key either.
    static const char* const kFunction[11] = {"f1", "f2", "f3", "f4",  "f5", "f6",
                                              "f7", "f8", "f9", "f10", "f11"};
    for (int i = 0; i < 11; ++i) {
        keys.push_back({kFunction[i], set1FromUsb(0x3A + i), nullptr});
    }
    // As with the digits, 0 follows 9: 0x59 is "kp1" and 0x62 is "kp0".
    static const char* const kKeypad[10] = {"kp1", "kp2", "kp3", "kp4", "kp5",
                                            "kp6", "kp7", "kp8", "kp9", "kp0"};
    for (int i = 0; i < 10; ++i) {
        keys.push_back({kKeypad[i], set1FromUsb(0x59 + i), nullptr});
    }
    const PcKey rest[] = {
        {"enter", plain(0x1C), nullptr},        {"space", plain(0x39), nullptr},
        {"tab", plain(0x0F), nullptr},          {"backspace", plain(0x0E), nullptr},
        {"minus", plain(0x0C), nullptr},        {"equal", plain(0x0D), nullptr},
        {"bracket-left", plain(0x1A), nullptr}, {"bracket-right", plain(0x1B), nullptr},
        {"backslash", plain(0x2B), nullptr},    {"semicolon", plain(0x27), nullptr},
        {"quote", plain(0x28), nullptr},        {"backquote", plain(0x29), nullptr},
        {"comma", plain(0x33), nullptr},        {"period", plain(0x34), nullptr},
        {"slash", plain(0x35), nullptr},        {"ctrl", plain(0x1D), nullptr},
        {"shift-left", plain(0x2A), nullptr},   {"shift-right", plain(0x36), nullptr},
        {"alt", plain(0x38), nullptr},          {"home", grey(0x47), nullptr},
        {"end", grey(0x4F), nullptr},           {"page-up", grey(0x49), nullptr},
        {"page-down", grey(0x51), nullptr},     {"kp-minus", plain(0x4A), nullptr},
        {"kp-plus", plain(0x4E), nullptr},      {"kp-period", plain(0x53), nullptr},
    };
    keys.insert(keys.end(), std::begin(rest), std::end(rest));
    return keys;
}

// Strips blanks and tabs from both ends and keeps those inside: " up " has its first other
// character at 1 and its last at 2, so two characters are kept.
std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    // Without this return, substr would be given npos as its start and throw.
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Both lookups are dereferenced unchecked, so the names must be spelled exactly as in the tables.
// It suits only names written in the code; text from a user goes through parseBinding, which
// reports unknown ones.
void bindNames(Bindings& bindings, const char* host, std::initializer_list<const char*> pc)
{
    std::vector<int> keys;
    for (const char* name : pc) {
        keys.push_back(*pcKeyFromName(name));
    }
    bindings.bind(*hostInputFromName(host), std::move(keys));
}

// Appends one make or break. The break is the make code with the top bit set, and the prefix
// precedes both: esc released is 81, the up arrow released is E0 C8.
void sendKey(const Set1Key& key, bool down, std::vector<uint8_t>& bytes)
{
    if (key.extended) {
        bytes.push_back(platform::scan::kExtendedPrefix);
    }
    bytes.push_back(down ? key.code : static_cast<uint8_t>(key.code | platform::scan::kBreakBit));
}

}   // namespace

// Tries keys, then mouse buttons, then pad buttons. The match is exact, so "keyw" is not found,
// and a Touch input never comes out of here.
std::optional<HostInput> hostInputFromName(const std::string& name)
{
    if (name.size() == 4 && name.compare(0, 3, "Key") == 0 && name[3] >= 'A' && name[3] <= 'Z') {
        return HostInput{HostInput::Kind::Key, 0x04 + (name[3] - 'A')};
    }
    if (const int usb = usbFromKeyName(name); usb != 0) {
        return HostInput{HostInput::Kind::Key, usb};
    }
    for (int i = 0; i < 3; ++i) {
        if (name == kMouseNames[i]) {
            return HostInput{HostInput::Kind::Mouse, i};
        }
    }
    for (int i = 0; i < kPadButtons; ++i) {
        if (name == kPadNames[i]) {
            return HostInput{HostInput::Kind::Pad, i};
        }
    }
    return std::nullopt;
}

// Letters are computed, KeyA as 0x04 and KeyZ as 0x1D; the other keys are looked up in kKeyNames.
int usbFromKeyName(const std::string& name)
{
    if (name.size() == 4 && name.compare(0, 3, "Key") == 0 && name[3] >= 'A' && name[3] <= 'Z') {
        return 0x04 + (name[3] - 'A');
    }
    for (const NamedKey& k : kKeyNames) {
        if (name == k.name) {
            return k.usb;
        }
    }
    return 0;
}

// Undoes hostInputFromName for inputs that have a name. A Touch input or a code outside the tables
// gives "?", which cannot be read back.
std::string hostInputName(const HostInput& input)
{
    switch (input.kind) {
    case HostInput::Kind::Key:
        if (input.code >= 0x04 && input.code <= 0x1D) {
            return std::string("Key") + static_cast<char>('A' + input.code - 0x04);
        }
        for (const NamedKey& k : kKeyNames) {
            if (k.usb == input.code) {
                return k.name;
            }
        }
        break;
    case HostInput::Kind::Mouse:
        if (input.code >= 0 && input.code < 3) {
            return kMouseNames[input.code];
        }
        break;
    case HostInput::Kind::Pad:
        if (input.code >= 0 && input.code < kPadButtons) {
            return kPadNames[input.code];
        }
        break;
    case HostInput::Kind::Touch: break;
    }
    return "?";
}

// Built on the first call and constant from then on, so indices into it and references to its
// entries stay good until the program ends.
const std::vector<PcKey>& pcKeys()
{
    static const std::vector<PcKey> keys = makePcKeys();
    return keys;
}

std::optional<int> pcKeyFromName(const std::string& name)
{
    const std::vector<PcKey>& keys = pcKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (name == keys[i].name) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<KeySet> keySetFromName(const std::string& name)
{
    if (name == "pc") {
        return KeySet::Pc;
    }
    if (name == "wasd") {
        return KeySet::Wasd;
    }
    return std::nullopt;
}

const char* keySetName(KeySet set)
{
    return set == KeySet::Wasd ? "wasd" : "pc";
}

// Replaces in place, so an input bound again keeps its position in all(), and there is at most one
// entry for each input. That is why find may stop at the first match.
bool Bindings::bind(const HostInput& input, std::vector<int> pcKeys)
{
    for (Binding& b : bindings_) {
        if (b.input == input) {
            b.pcKeys = std::move(pcKeys);
            return true;
        }
    }
    // Growing the vector can move the entries, which invalidates pointers that find gave out
    // earlier.
    bindings_.push_back({input, std::move(pcKeys)});
    return false;
}

const Binding* Bindings::find(const HostInput& input) const
{
    for (const Binding& b : bindings_) {
        if (b.input == input) {
            return &b;
        }
    }
    return nullptr;
}

// Gives "KeyW = up" or "KeyK = none", forms that parseBinding reads back. The indices are used
// unchecked, so they must come from pcKeyFromName.
std::string Bindings::text(const Binding& binding)
{
    std::string text = hostInputName(binding.input) + " =";
    if (binding.pcKeys.empty()) {
        return text + " none";
    }
    for (size_t i = 0; i < binding.pcKeys.size(); ++i) {
        text += (i == 0 ? " " : ", ") + std::string(pcKeys()[binding.pcKeys[i]].name);
    }
    return text;
}

// The binding is stored only after every check has passed, so a false return leaves bindings as it
// was.
bool parseBinding(const std::string& text, Bindings& bindings, std::string& why, std::string& note)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        why = "is not HOSTKEY=PCKEY";
        return false;
    }
    const std::string hostName = trimmed(text.substr(0, eq));
    const std::optional<HostInput> input = hostInputFromName(hostName);
    if (!input.has_value()) {
        why = "names no host key, mouse button or pad button \"" + hostName +
              "\" (keys by their KeyboardEvent.code names: KeyW, ShiftLeft, Numpad5)";
        return false;
    }
    if (input->kind == HostInput::Kind::Key && input->code == kUsbF12) {
        why = "binds F12, which saves the window's screenshots";
        return false;
    }
    std::vector<std::string> names;
    const std::string list = text.substr(eq + 1);
    // Splits at commas and keeps empty pieces, so that the loop below can refuse them: "up," gives
    // "up" and "". A list with no text at all gives one empty name, so "KeyW=" is refused too, and
    // "none" is the way to silence a key.
    for (size_t start = 0;;) {
        const size_t comma = list.find(',', start);
        names.push_back(
            trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    std::vector<int> keys;
    for (const std::string& name : names) {
        if (name.empty()) {
            why = "has an empty PC key name";
            return false;
        }
        // Alone, "none" leaves keys empty, which a Binding takes as sending nothing. Even "none,
        // none" is refused, because the size counts names before any are dropped.
        if (name == "none") {
            if (names.size() != 1) {
                why = "has none among other keys";
                return false;
            }
            continue;
        }
        const std::optional<int> k = pcKeyFromName(name);
        if (!k.has_value()) {
            why = "names no PC key \"" + name + "\" (--help lists them)";
            return false;
        }
        // A name given twice is kept once; otherwise a single press would send its make twice.
        if (std::find(keys.begin(), keys.end(), *k) == keys.end()) {
            keys.push_back(*k);
        }
    }
    // Taken before bind overwrites the old list. The empty string never reaches the note, since
    // bind returns false for an input that was not bound.
    const std::string previous =
        bindings.find(*input) != nullptr ? Bindings::text(*bindings.find(*input)) : "";
    if (bindings.bind(*input, std::move(keys))) {
        note = hostInputName(*input) + " is bound again: " + Bindings::text(*bindings.find(*input)) +
               " replaces " + previous;
    }
    return true;
}

// Later layers win because bind replaces. The pad defaults hold for both sets, and the Pc set adds
// nothing, since an unbound key already sends its own PC key.
Bindings bindingsInForce(KeySet set, const Bindings& user)
{
    Bindings b;
    // A pad's face buttons and shoulders, for a player who walks with its stick.
    bindNames(b, "PadA", {"floor"});
    bindNames(b, "PadB", {"sky"});
    bindNames(b, "PadX", {"help"});
    bindNames(b, "PadY", {"esc"});
    bindNames(b, "PadLeftShoulder", {"eye-up"});
    bindNames(b, "PadRightShoulder", {"eye-down"});
    // KeyS now walks back and no longer sends the program's sky key, so KeyK does that here.
    if (set == KeySet::Wasd) {
        bindNames(b, "KeyW", {"up"});
        bindNames(b, "KeyS", {"down"});
        bindNames(b, "KeyA", {"strafe-left"});
        bindNames(b, "KeyD", {"strafe-right"});
        bindNames(b, "KeyQ", {"left"});
        bindNames(b, "KeyE", {"right"});
        bindNames(b, "KeyK", {"sky"});
        bindNames(b, "KeyL", {"floor"});
    }
    // Bindings with an empty list are copied too. They have to be present, or the key would fall
    // back to the set's binding or to its own PC key.
    for (const Binding& binding : user.all()) {
        b.bind(binding.input, binding.pcKeys);
    }
    return b;
}

// No member changes the bindings after this, so a release finds the same keys as its press did.
KeyTranslator::KeyTranslator(Bindings inForce) : inForce_(std::move(inForce)) { }

// A binding decides alone, even an empty one; only without one does a key or a touch control send
// its own PC key. Unbound mouse and pad buttons give an empty list.
std::vector<Set1Key> KeyTranslator::keysOf(const HostInput& input) const
{
    std::vector<Set1Key> keys;
    if (const Binding* b = inForce_.find(input); b != nullptr) {
        for (const int k : b->pcKeys) {
            keys.push_back(pcKeys()[k].key);
        }
        return keys;
    }
    if (input.kind == HostInput::Kind::Key) {
        // A code of 0 stands for a host key that has no counterpart on the PC.
        if (const Set1Key own = set1FromUsb(input.code); own.code != 0) {
            keys.push_back(own);
        }
    } else if (input.kind == HostInput::Kind::Touch && input.code >= 0 &&
               static_cast<size_t>(input.code) < pcKeys().size()) {
        keys.push_back(pcKeys()[static_cast<size_t>(input.code)].key);
    }
    return keys;
}

// held_ lists each input that is down once, and pcHeld_ counts the inputs holding each PC code.
// With KeyW bound to "up" and the up arrow also pressed, the count for 0x48 is 2: letting go of
// one leaves 1 and sends nothing, letting go of the other reaches 0 and sends the break. An input
// bound to "none" returns true with no bytes, so the caller can tell it from one that has no key.
bool KeyTranslator::press(const HostInput& input, bool down, std::vector<uint8_t>& bytes)
{
    const Binding* binding = inForce_.find(input);
    const std::vector<Set1Key> keys = keysOf(input);
    if (binding == nullptr && keys.empty()) {
        return false;
    }
    const auto held = std::find(held_.begin(), held_.end(), input);
    if (down) {
        // A repeat sends the makes again, as the keyboard's typematic does.
        const bool repeat = held != held_.end();
        if (!repeat) {
            held_.push_back(input);
        }
        for (const Set1Key& k : keys) {
            // Only the first press counts, since many repeats end in one release. The count stops
            // at 0xFF so that it cannot wrap to 0, and the mask keeps the index inside the 128
            // entries.
            if (!repeat && pcHeld_[k.code & 0x7F] < 0xFF) {
                ++pcHeld_[k.code & 0x7F];
            }
            sendKey(k, true, bytes);
        }
        return true;
    }
    if (held == held_.end()) {
        // Let go of without a press seen (held as the window opened): the key's own break, so
        // that nothing stays down; a bound input has nothing held to let go.
        if (binding == nullptr) {
            for (const Set1Key& k : keys) {
                sendKey(k, false, bytes);
            }
        }
        return true;
    }
    held_.erase(held);
    for (const Set1Key& k : keys) {
        uint8_t& count = pcHeld_[k.code & 0x7F];
        // The count is unsigned, so taking 1 from 0 would wrap to 255 and hold back the break.
        if (count > 0) {
            --count;
        }
        if (count == 0) {
            sendKey(k, false, bytes);
        }
    }
    return true;
}

// Takes the code without its prefix, so 0x48 stands for the up arrow and keypad 8 alike. A key
// given a meaning in makePcKeys must be covered here as well, or usedHostKeys will not report it.
bool programUsesKey(uint8_t code)
{
    // The menu's digits (the keypad's too, through the BIOS) and the walk's keys.
    if ((code >= 0x02 && code <= 0x0B) || (code >= 0x47 && code <= 0x53)) {
        return true;
    }
    for (const uint8_t k : {0x01, 0x21, 0x1F, 0x23, 0x33, 0x34, 0x24}) {
        if (code == k) {
            return true;
        }
    }
    return false;
}

// A key is listed when at least one of the PC keys it sends is used. KeyW is absent under the Pc
// set, where it sends a plain W, and appears as "KeyW:26" under Wasd, where it sends "up".
std::string usedHostKeys(const KeyTranslator& keys)
{
    std::string text;
    auto add = [&](int usb) {
        const HostInput input{HostInput::Kind::Key, usb};
        for (const Set1Key& k : keys.keysOf(input)) {
            if (programUsesKey(k.code)) {
                text += (text.empty() ? "" : " ") + hostInputName(input) + ":" + std::to_string(usb);
                // Leaves only the lambda, so that a key bound to several used PC keys is listed
                // once.
                return;
            }
        }
    };
    for (int usb = 0x04; usb <= 0x1D; ++usb) {
        add(usb);
    }
    for (const NamedKey& k : kKeyNames) {
        add(k.usb);
    }
    return text;
}

std::string pcKeyHelp()
{
    std::string text;
    std::string others;
    for (const PcKey& k : pcKeys()) {
        if (k.does != nullptr) {
            std::string left = std::string("  ") + k.name;
            // Meanings start at column 20, or one blank after a name too long for that: "  up"
            // grows from 4 characters to 20.
            left.resize(std::max<size_t>(left.size() + 1, 20), ' ');
            text += left + k.does + "\n";
        } else {
            others += (others.empty() ? "" : " ") + std::string(k.name);
        }
    }
    // The plain names, wrapped.
    std::string wrapped = "  and every key by its name:";
    size_t lineStart = 0;
    size_t start = 0;
    while (start < others.size()) {
        size_t end = others.find(' ', start);
        // The last name has no blank after it; taking the end of the string moves start past it
        // and ends the loop.
        if (end == std::string::npos) {
            end = others.size();
        }
        const std::string word = others.substr(start, end - start);
        // The 1 is the blank before the word, so no line grows beyond 96 characters through a
        // name.
        if (wrapped.size() - lineStart + 1 + word.size() > 96) {
            wrapped += "\n   ";
            // Steps back over the three blanks of the indent, so that they count towards the width
            // of the new line.
            lineStart = wrapped.size() - 3;
        }
        wrapped += " " + word;
        start = end + 1;
    }
    return text + wrapped + "; none sends nothing\n";
}

}   // namespace host
