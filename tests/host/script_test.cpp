/*
 * Checks the text format for input events tied to frame numbers: parsing it, recording it and
 * loading a recording back. The parsing tests hand parseScript a stream in memory and look at the
 * events, or at the line and text of the ScriptError. The file tests take a ScriptRecorder through
 * open, header, record and close in that order, then compare the file's text or give it to
 * loadScript. Their files lie in a temporary folder, apart from one device that must be refused.
 * Messages are compared word for word, so rewording one in the host code breaks a test here.
 */
#include "host/shared/script.h"
#include "tests/common/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Kind = host::ScriptEvent::Kind;

// A file that cannot be opened gives an empty string rather than an error, so a missing file shows
// up as a failed text comparison in the caller.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ScriptFile : public ::testing::Test {
protected:
    // Has to stay declared before dir_: members are initialised in the order of declaration, and
    // dir_ takes its value from temp_.path().
    kit::TempDir temp_;
    const fs::path dir_{temp_.path()};
};

TEST(Script, ReadsEveryEventKindInFrameOrder)
{
    // The frames are deliberately out of order (5, 2, 5, 3, 4), with a comment line, an empty line
    // and a comment behind an event. Seven lines must therefore give five events, sorted by frame.
    std::istringstream in("# a walk\n"
                          "\n"
                          "5 key down up\n"
                          "2 key tap 0x21   # F\n"
                          "5 key up 0x48\n"
                          "3 mouse -4 7 2\n"
                          "4 joy -1.0 0.5\n");
    host::ScriptError error;
    const auto script = host::parseScript(in, error);
    ASSERT_TRUE(script.has_value());
    ASSERT_EQ(script->events.size(), 5u);
    EXPECT_TRUE(script->usesJoystick);

    const auto& e = script->events;
    EXPECT_EQ(e[0].frame, 2u);
    EXPECT_EQ(e[0].kind, Kind::KeyTap);
    EXPECT_EQ(e[0].code, 0x21);
    EXPECT_EQ(e[1].kind, Kind::Mouse);
    EXPECT_EQ(e[1].dx, -4);
    EXPECT_EQ(e[1].dy, 7);
    EXPECT_EQ(e[1].buttons, 2);
    EXPECT_EQ(e[2].kind, Kind::Joy);
    EXPECT_DOUBLE_EQ(e[2].x, -1.0);
    EXPECT_DOUBLE_EQ(e[2].y, 0.5);
    // Within a frame the file order stays.
    EXPECT_EQ(e[3].kind, Kind::KeyDown);
    EXPECT_EQ(e[3].code, 0x48);
    EXPECT_EQ(e[4].kind, Kind::KeyUp);
    EXPECT_EQ(e[4].code, 0x48);
}

TEST(Script, KeyNamesAreTheProgramsKeys)
{
    struct Case {
        const char* name;
        uint8_t code;
    };
    // clang-format off
    const Case cases[] = {{"esc", 0x01},  {"up", 0x48},       {"down", 0x50},    {"left", 0x4B},
                          {"right", 0x4D}, {"home", 0x47},    {"end", 0x4F},     {"pgup", 0x49},
                          {"pgdn", 0x51},  {"pad5", 0x4C},    {"padminus", 0x4A}, {"padplus", 0x4E},
                          {"f", 0x21},     {"s", 0x1F},       {"h", 0x23},       {"j", 0x24},
                          {"comma", 0x33}, {"period", 0x34}};
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(host::keyNameCode(c.name), c.code) << c.name;
    }
    // A word that is not in the table gives no value instead of some default code; the parser's
    // message for an unknown key depends on telling the two apart.
    EXPECT_FALSE(host::keyNameCode("space").has_value());
}

TEST(Script, BadLinesGiveTheirNumberAndTheFault)
{
    // In the last case the literal is split after \x9b because a hex escape takes every hex digit
    // that follows: written in one piece, the 2 of "2J" would become part of the escape.
    struct Case {
        const char* line;
        const char* fault;
    };
    // clang-format off
    const Case cases[] = {
        {"x key tap f", "'x' is not a frame number"},
        {"-1 key tap f", "'-1' is not a frame number"},
        {"3", "an event is missing after the frame number"},
        {"3 key press f", "'press' is not down, up or tap"},
        {"3 key tap space", "'space' is not a key name or a scan code 0x01..0x7f"},
        {"3 key tap 0x80", "'0x80' is not a key name or a scan code 0x01..0x7f"},
        {"3 key tap", "expected: <frame> key down|up|tap <code>"},
        {"3 mouse 1 2", "expected: <frame> mouse <dx> <dy> <buttons 0..7>"},
        {"3 mouse 1 2 8", "expected: <frame> mouse <dx> <dy> <buttons 0..7>"},
        {"3 mouse 1.5 2 0", "expected: <frame> mouse <dx> <dy> <buttons 0..7>"},
        {"3 joy 1.5 0", "expected: <frame> joy <x -1.0..1.0> <y -1.0..1.0>"},
        {"3 joy nan 0", "expected: <frame> joy <x -1.0..1.0> <y -1.0..1.0>"},
        {"3 wheel 1", "'wheel' is not key, mouse or joy"},
        // What the line holds reaches a terminal: its control bytes are quoted.
        {"3 \x1b]0;owned\x07 1", "'\\x1B]0;owned\\x07' is not key, mouse or joy"},
        {"\x1b[2J key tap f", "'\\x1B[2J' is not a frame number"},
        {"3 key tap \x9b" "2J", "'\\x9B2J' is not a key name or a scan code 0x01..0x7f"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The bad line is always the third, behind a good event and a comment and before another
        // good event. The expected number 3 thus shows that comment lines are counted, and that a
        // good line afterwards does not hide the fault.
        std::istringstream in(std::string("1 key tap h\n# fine so far\n") + c.line + "\n2 key tap f\n");
        host::ScriptError error;
        EXPECT_FALSE(host::parseScript(in, error).has_value()) << c.line;
        EXPECT_EQ(error.line, 3) << c.line;
        EXPECT_EQ(error.what, c.fault) << c.line;
    }
}

TEST(Script, EventsOutOfFrameOrderAreRefusedOnlyWhereOrderIsAsked)
{
    // Two events in frame 2 are allowed in either order mode; only the step back from 5 to 3 on
    // the fourth line is a fault. Each parse gets its own stream, since reading uses a stream up.
    const std::string text = "2 key tap h\n2 key tap f\n5 key tap s\n3 key tap f\n";
    host::ScriptError error;
    std::istringstream any(text);
    EXPECT_TRUE(host::parseScript(any, error, host::FrameOrder::Any).has_value());
    std::istringstream ascending(text);
    EXPECT_FALSE(host::parseScript(ascending, error, host::FrameOrder::Ascending).has_value());
    EXPECT_EQ(error.line, 4);
    EXPECT_EQ(error.what, "frame 3 comes after frame 5: a recording lists its events in frame order");
}

// What a recorder writes reads back as the events it was given, a make code followed at once by
// its own break code as one tap, and the first line names the mode.
TEST_F(ScriptFile, ARecordingReadsBackAsWhatWasRecorded)
{
    // The event's frame is left unset here: record() is given the frame number separately, and the
    // events read back must carry that number.
    auto key = [](Kind kind, uint8_t code) {
        host::ScriptEvent e;
        e.kind = kind;
        e.code = code;
        return e;
    };
    host::ScriptEvent mouse;
    mouse.kind = Kind::Mouse;
    mouse.dx = -32768;
    mouse.dy = 7;
    mouse.buttons = 2;
    host::ScriptEvent joy;
    joy.kind = Kind::Joy;
    joy.x = 0.1 + 0.2;   // no short decimal: the text must still give this very number
    joy.y = -1.0;
    const std::vector<host::ScriptEvent> frame0 = {key(Kind::KeyDown, 0x60), key(Kind::KeyDown, 0x48), mouse};
    // Only the first two events are neighbours with the same code, so only they become a tap. Code
    // 0x10 has the press of 0x1E between its down and up and stays two events, and the release of
    // 0x48 belongs to a press in frame 0. These seven events come back as six, which with the
    // three of frame 0 makes the nine in want.
    const std::vector<host::ScriptEvent> frame7 = {key(Kind::KeyDown, 0x21),
                                                   key(Kind::KeyUp, 0x21),
                                                   key(Kind::KeyDown, 0x10),
                                                   key(Kind::KeyDown, 0x1E),
                                                   key(Kind::KeyUp, 0x10),
                                                   key(Kind::KeyUp, 0x48),
                                                   joy};
    const fs::path path = dir_ / "walk.txt";
    {
        host::ScriptRecorder recorder;
        std::string message;
        ASSERT_TRUE(recorder.open(path.string(), false, message)) << message;
        recorder.header("1.5", 3, "320x240");
        recorder.record(0, frame0);
        // A frame without input adds no line to the file, so no event with frame 3 may appear in
        // want.
        recorder.record(3, {});
        recorder.record(7, frame7);
        ASSERT_TRUE(recorder.close(message)) << message;
    }
    const std::string text = readAll(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), "# velmora 1.5 recording, mode 3 (320x240)");
    // Searching for both lines in one string also checks that they are adjacent. A code with a
    // name is written by that name, and one without is written in hex.
    EXPECT_NE(text.find("7 key tap f\n7 key down 0x10\n"), std::string::npos) << text;

    std::string message;
    const auto script = host::loadScript(path.string(), host::FrameOrder::Ascending, message);
    ASSERT_TRUE(script.has_value()) << message;
    EXPECT_EQ(script->mode, 3);
    EXPECT_TRUE(script->usesJoystick);
    const struct {
        uint32_t frame;
        Kind kind;
        // Mouse and joystick events have no key, so their code must still be 0 after reading.
        uint8_t code;
    } want[] = {{0, Kind::KeyDown, 0x60}, {0, Kind::KeyDown, 0x48}, {0, Kind::Mouse, 0},
                {7, Kind::KeyTap, 0x21},  {7, Kind::KeyDown, 0x10}, {7, Kind::KeyDown, 0x1E},
                {7, Kind::KeyUp, 0x10},   {7, Kind::KeyUp, 0x48},   {7, Kind::Joy, 0}};
    ASSERT_EQ(script->events.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(script->events[i].frame, want[i].frame) << i;
        EXPECT_EQ(script->events[i].kind, want[i].kind) << i;
        EXPECT_EQ(script->events[i].code, want[i].code) << i;
    }
    EXPECT_EQ(script->events[2].dx, -32768);
    EXPECT_EQ(script->events[2].dy, 7);
    EXPECT_EQ(script->events[2].buttons, 2);
    // Compared for exact equality, not nearness: a recording that rounded the joystick position
    // would not replay the same input.
    EXPECT_EQ(script->events[8].x, 0.1 + 0.2);
    EXPECT_EQ(script->events[8].y, -1.0);
}

TEST_F(ScriptFile, ARecordingNamesItsLevelAndTheDigest)
{
    const fs::path path = dir_ / "maze-walk.txt";
    host::ScriptRecorder recorder;
    std::string message;
    ASSERT_TRUE(recorder.open(path.string(), false, message)) << message;
    // A file name with a space: the digest is the last word.
    recorder.header("1.5", 2, "320x200", host::RecordedLevel{"my maze.lvl", "00ff00ff00ff00ff"});
    recorder.record(4, {});
    ASSERT_TRUE(recorder.close(message)) << message;
    EXPECT_EQ(readAll(path),
              "# velmora 1.5 recording, mode 2 (320x200), level my maze.lvl 00ff00ff00ff00ff\n");
    const auto script = host::loadScript(path.string(), host::FrameOrder::Ascending, message);
    ASSERT_TRUE(script.has_value()) << message;
    EXPECT_EQ(script->mode, 2);
    ASSERT_TRUE(script->level.has_value());
    EXPECT_EQ(script->level->name, "my maze.lvl");
    EXPECT_EQ(script->level->digest, "00ff00ff00ff00ff");

    // The built-in room's recordings name no level, as before there were levels.
    std::ofstream(dir_ / "room.txt") << "# velmora 1.0 recording, mode 2 (320x200)\n3 key tap f\n";
    // The stream that wrote room.txt was a temporary, closed at the end of its statement, so the
    // whole text is on disk before it is loaded.
    const auto room = host::loadScript((dir_ / "room.txt").string(), host::FrameOrder::Ascending, message);
    ASSERT_TRUE(room.has_value()) << message;
    EXPECT_FALSE(room->level.has_value());
}

TEST_F(ScriptFile, ARecordingNeverOverwritesUnasked)
{
    const fs::path path = dir_ / "kept.txt";
    std::ofstream(path) << "0 key tap f\n";
    host::ScriptRecorder recorder;
    std::string message;
    // The refusal must come before anything is truncated; the old event read back below shows that
    // the file was not touched.
    EXPECT_FALSE(recorder.open(path.string(), false, message));
    EXPECT_EQ(message, path.string() + ": File exists (--force overwrites it)");
    EXPECT_EQ(readAll(path), "0 key tap f\n");

    // The same recorder is used again, so a refused open must leave it able to open a file. With
    // force the old event is gone and only the header remains.
    ASSERT_TRUE(recorder.open(path.string(), true, message)) << message;
    recorder.header("1.5", 2, "320x200");
    ASSERT_TRUE(recorder.close(message)) << message;
    EXPECT_EQ(readAll(path), "# velmora 1.5 recording, mode 2 (320x200)\n");
}

TEST_F(ScriptFile, FilesThatCannotBeUsedAreNamedInTheMessage)
{
    // The folder itself is missing, so creating the file fails as well as reading it. The two
    // messages differ: only the recorder's says "cannot be written".
    const std::string missing = (dir_ / "no-such-folder" / "walk.txt").string();
    host::ScriptRecorder recorder;
    std::string message;
    EXPECT_FALSE(recorder.open(missing, false, message));
    EXPECT_EQ(message, missing + ": cannot be written: No such file or directory");

    EXPECT_FALSE(host::loadScript(missing, host::FrameOrder::Any, message).has_value());
    EXPECT_EQ(message, missing + ": No such file or directory");

    // For a fault inside a file, loadScript puts the path and the line number in front of the
    // parser's text, so the reader of the message can find the place.
    const fs::path bad = dir_ / "bad.txt";
    std::ofstream(bad) << "0 key tap f\n1 key smash f\n";
    EXPECT_FALSE(host::loadScript(bad.string(), host::FrameOrder::Any, message).has_value());
    EXPECT_EQ(message, bad.string() + " line 2: 'smash' is not down, up or tap");
}

// Neither a device nor a link is replaced by a recording, even with --force.
TEST_F(ScriptFile, ARecordingReplacesOnlyARegularFile)
{
    // The link is made before its target exists, which a symbolic link permits. Its relative
    // target is resolved from the link's own folder and so means the kept.txt written next.
    fs::create_symlink("kept.txt", dir_ / "link.txt");
    std::ofstream(dir_ / "kept.txt") << "kept\n";
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/dev/full", "/dev/full: is a device, not a regular file; it is left as it is"},
        {(dir_ / "link.txt").string(),
         (dir_ / "link.txt").string() + ": is a symbolic link, not a regular file; it is left as it is"},
        {dir_.string(), dir_.string() + ": is a directory, not a regular file; it is left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        host::ScriptRecorder recorder;
        std::string message;
        // Force is on in each case, so the refusal rests on the kind of file alone.
        EXPECT_FALSE(recorder.open(c.path, true, message));
        EXPECT_EQ(message, c.message);
    }
    // Writing through the link would have changed this file, and replacing the link would have
    // made it a regular file; the two checks rule out both.
    EXPECT_EQ(readAll(dir_ / "kept.txt"), "kept\n");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
}

// A disk that fills up: the recorder knows at the frame it happens, writes nothing more, and
// what is on disk plays up to the line the disk cut.
TEST_F(ScriptFile, ARecordingCutByAFullDiskStopsAtOnceAndPlaysUpToTheCut)
{
    for (const rlim_t limit : {rlim_t{0}, rlim_t{50}, rlim_t{200}, rlim_t{333}}) {
        SCOPED_TRACE(limit);
        const fs::path path = dir_ / ("walk-" + std::to_string(limit) + ".txt");
        host::ScriptRecorder recorder;
        std::string message;
        std::vector<std::string> lines;   // every line the recorder was given, after the header
        uint32_t failedAt = 0;
        {
            // The limit is in force while the recorder opens and writes, and the guard's life ends
            // with this block. The close below therefore has to report a failure the recorder
            // remembered, not one it meets there.
            const kit::FileSizeLimit sizeLimit(limit);
            ASSERT_TRUE(recorder.open(path.string(), false, message)) << message;
            recorder.header("1.5", 2, "320x200");
            // The bound of 40 frames is only a stop for a recorder that never notices the failure;
            // their 80 lines far exceed the largest limit, 333 bytes, so the loop is expected to
            // end through failed().
            for (uint32_t frame = 0; frame < 40 && !recorder.failed(); ++frame) {
                host::ScriptEvent down;
                down.kind = Kind::KeyDown;
                // The code and the mouse movement change with the frame, so a lost, repeated or
                // swapped line cannot pass as its neighbour. The codes run from 0x10 to 0x37 at
                // most, inside the range the parser accepts.
                down.code = static_cast<uint8_t>(0x10 + frame);
                host::ScriptEvent mouse;
                mouse.kind = Kind::Mouse;
                mouse.dx = -static_cast<int>(frame) * 37;
                recorder.record(frame, {down, mouse});
                failedAt = frame;
                // formatEvent takes the frame from the event itself, whereas record() got it as an
                // argument, so it is filled in before the expected lines are made.
                down.frame = mouse.frame = frame;
                lines.push_back(host::formatEvent(down));
                lines.push_back(host::formatEvent(mouse));
            }
        }
        ASSERT_TRUE(recorder.failed());
        EXPECT_EQ(recorder.failure(), path.string() + ": the recording stopped at frame " +
                                          std::to_string(limit == 0 ? 0 : failedAt) + ": File too large");
        EXPECT_FALSE(recorder.close(message));
        EXPECT_EQ(message, path.string() + ": the recording could not be written completely: File too large");
        // The file holds exactly as many bytes as the limit allowed: the part that fitted is kept,
        // and closing adds nothing to it.
        EXPECT_EQ(fs::file_size(path), limit);

        const std::string text = readAll(path);
        const auto script = host::loadScript(path.string(), host::FrameOrder::Ascending, message);
        // The header "# velmora 1.5 recording, mode 2 (320x200)" is 41 characters and a line end,
        // 42 bytes in all. Of the limits used, only 0 falls below that.
        if (limit < 42) {
            // Not even the first line is whole: nothing to play, and nothing cut after it.
            ASSERT_TRUE(script.has_value()) << message;
            EXPECT_TRUE(script->events.empty());
            continue;
        }
        ASSERT_TRUE(script.has_value()) << message;
        // Counts the line ends and takes one off for the header. At a limit of 50, 8 bytes follow
        // the 42 of the header: one line end, so no whole event.
        const size_t whole = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
        // The lines of the frame that failed are in the list too, so it may be longer than what
        // reached the disk, but never shorter.
        ASSERT_LE(whole, lines.size());
        ASSERT_EQ(script->events.size(), whole);
        for (size_t i = 0; i < whole; ++i) {
            EXPECT_EQ(host::formatEvent(script->events[i]), lines[i]) << i;
        }
        EXPECT_EQ(script->cutLine, text.back() == '\n' ? 0 : static_cast<int>(whole) + 2);
        EXPECT_EQ(host::cutNotice("walk.txt", *script),
                  text.back() == '\n'
                      ? ""
                      : "walk.txt line " + std::to_string(whole + 2) +
                            " has no line end: the recording was cut there; the lines before it are played");
    }
}

// The last line of a recording without its line end was cut while it was written: it is left
// out whatever of it reads as an event. Every other bad line is still refused, and a script
// written by hand may end without a line end.
TEST(Script, ARecordingsCutLastLineIsLeftOutAndOnlyThat)
{
    // The first line marks the text as a recording, and the leniency towards a cut last line
    // depends on it: the hand-written cases below lack it and are judged like any other script.
    const std::string head = "# velmora 1.0 recording, mode 2 (320x200)\n0 key down up\n";
    const struct {
        const char* what;
        std::string text;
        // Where the script is accepted, 0 says that nothing was left out. Otherwise it is the
        // number of the line dropped: after the header and one event in head, that is 3.
        int cutLine;     // -1: refused
        size_t events;   // or the refused line
    } cases[] = {
        {"cut inside a key code", head + "253 key up 0x", 3, 1},
        {"cut where the rest reads as another key", head + "253 key up 0x4", 3, 1},
        {"cut after a whole event", head + "253 key up up", 3, 1},
        {"cut inside the frame number", head + "25", 3, 1},
        {"a bad line before the cut",
         "# velmora 1.0 recording, mode 2 (320x200)\n0 key smash up\n253 key up 0x", -1, 2},
        {"a bad last line with its end", head + "253 key up 0x\n", -1, 3},
        {"whole", head + "253 key up up\n", 0, 2},
        {"a hand-written script without the last line end", "0 key down up\n5 key up up", 0, 2},
        {"a hand-written script cut in a key code", "0 key down up\n5 key up 0x", -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        host::ScriptError error;
        const auto script = host::parseScript(in, error, host::FrameOrder::Ascending);
        if (c.cutLine < 0) {
            ASSERT_FALSE(script.has_value());
            // For a refused script the events column holds the line of the fault: 2 where a bad
            // line stands before the cut, which shows that the cut does not excuse earlier faults.
            EXPECT_EQ(static_cast<size_t>(error.line), c.events);
            continue;
        }
        ASSERT_TRUE(script.has_value()) << error.what;
        EXPECT_EQ(script->cutLine, c.cutLine);
        EXPECT_EQ(script->events.size(), c.events);
    }
}

}   // namespace
