#pragma once
// Which host key, mouse button or pad button presses which key of the PC. The program keeps its
// own key table; the front ends only choose what reaches it. A host key with no binding sends
// its own PC key (host/shared/keymap.h); a bound one sends the keys of its binding instead.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/shared/keymap.h"

namespace host {

// A host input that can be bound.
struct HostInput {
    // Touch: a control of the page's touch screen that presses one PC key of its own; it has no
    // name and takes no binding.
    enum class Kind : uint8_t { Key, Mouse, Pad, Touch };
    Kind kind = Kind::Key;
    // Key: the USB usage code (SDL's scan code); Mouse: 0 left, 1 right, 2 middle (the bits of
    // the mouse's button state); Pad: the pad button's number (PadButton); Touch: the index in
    // pcKeys() of the PC key it presses.
    int code = 0;
    bool operator==(const HostInput&) const = default;
};

// A pad's buttons, numbered as SDL's game controller numbers them.
enum PadButton : int {
    kPadA = 0,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadUp,
    kPadDown,
    kPadLeft,
    kPadRight,
    kPadButtons,
};

// A host input by the name the browser's KeyboardEvent.code gives a key (KeyW, ShiftLeft,
// Numpad5, ArrowUp), MouseLeft / MouseRight / MouseMiddle, or PadA, PadLeftShoulder and so on.
std::optional<HostInput> hostInputFromName(const std::string& name);
std::string hostInputName(const HostInput& input);
// The USB usage code of a KeyboardEvent.code name; 0 for a name that is not a key's.
int usbFromKeyName(const std::string& name);

// A key of the PC: its name (the program's meaning of it where it has one, else the key's own
// name), its set-1 code and what the program does with it.
struct PcKey {
    const char* name;
    Set1Key key;
    const char* does;   // nullptr for a key the walk does not act on
};
const std::vector<PcKey>& pcKeys();
// Index into pcKeys(); nullopt for an unknown name.
std::optional<int> pcKeyFromName(const std::string& name);

// The sets of bindings a setting chooses from: the PC's own keys, or W A S D.
enum class KeySet : uint8_t { Pc, Wasd };
std::optional<KeySet> keySetFromName(const std::string& name);
const char* keySetName(KeySet set);

struct Binding {
    HostInput input;
    std::vector<int> pcKeys;   // indices into pcKeys(); empty: the input sends nothing
};

// Bindings in the order given; binding an input again replaces its earlier binding.
class Bindings {
public:
    // True when the input was bound already (the new binding wins).
    bool bind(const HostInput& input, std::vector<int> pcKeys);
    const Binding* find(const HostInput& input) const;
    const std::vector<Binding>& all() const { return bindings_; }
    bool empty() const { return bindings_.empty(); }

    // "HOSTKEY = PCKEY, PCKEY", as a settings line after "bind " writes it.
    static std::string text(const Binding& binding);

private:
    std::vector<Binding> bindings_;
};

// Reads "HOSTKEY=PCKEY[, PCKEY...]" (blanks around the names allowed) into bindings; false with
// the reason. note gets a line when the host input was bound before.
bool parseBinding(const std::string& text, Bindings& bindings, std::string& why, std::string& note);

// What is in force: the pads' defaults, the set's, and the user's bindings over them.
Bindings bindingsInForce(KeySet set, const Bindings& user);

// Turns host input changes into the PC's set-1 bytes through the bindings in force. Two host
// inputs bound to one PC key hold it down until both are let go.
class KeyTranslator {
public:
    explicit KeyTranslator(Bindings inForce);

    // A host input went down (again, for a key's repeat) or up; the set-1 bytes to send are
    // appended. An unbound key sends its own PC key. False when the input sends no key: an
    // unbound mouse button (it stays a mouse button), pad button or key the PC does not have.
    bool press(const HostInput& input, bool down, std::vector<uint8_t>& bytes);
    bool bound(const HostInput& input) const { return inForce_.find(input) != nullptr; }
    const Bindings& inForce() const { return inForce_; }
    // The PC keys a host input sends: its binding's, or for an unbound key its own.
    std::vector<Set1Key> keysOf(const HostInput& input) const;

private:
    Bindings inForce_;
    std::vector<HostInput> held_;
    uint8_t pcHeld_[128] = {};   // host inputs holding each PC key down
};

// Whether the program acts on this set-1 code: the walk's keys and the menu's digits.
bool programUsesKey(uint8_t code);

// The host keys by name whose PC keys the program acts on, through these bindings: "NAME:USB"
// with the USB usage code in decimal, separated by blanks. The page takes these keys from the
// browser and leaves it all others.
std::string usedHostKeys(const KeyTranslator& keys);

// The PC key names and their meanings, for --help and the manual.
std::string pcKeyHelp();

}   // namespace host
